// Every allocation a graph operation makes is made to fail in turn; the hierarchy must then be
// exactly as it was before the call.

#include <sorvel/Graph.h>

#include <AllocationFaults.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "CoreTesting.h"
#include "GraphImpl.h"

namespace svl::test {
namespace {

struct Snapshot {
    std::vector<std::vector<unsigned>> parts;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The lists stand in a fixed order: nodes, edges, then one incidence list per node. Comparison is
// by position, so a changed order counts as a change just like a missing element.
Snapshot snapshot(const Graph* g) {
    Snapshot s;
    s.parts.push_back(ids(g->allNodes()));
    s.parts.push_back(ids(g->allEdges()));
    for (node n : iterate(g->allNodes())) {
        s.parts.push_back(ids(g->incidentEdges(n)));
    }
    // The id bounds reveal an id used up by a failed call, and the sub-graph count reveals a
    // half-made clone still attached.
    s.parts.push_back(
        {g->nodeIdBound(), g->edgeIdBound(), static_cast<unsigned>(subGraphsOf(g).size())});
    return s;
}

struct FaultCase {
    const char* name;
    std::function<void(Graph& root, Graph& sub)> run;
    // Removal runs in clean-up code after a failure, so it must not allocate at all.
    bool allocates = true;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

const FaultCase CASES[] = {
    {"NewNodeOnASubGraph", [](Graph&, Graph& sub) { sub.newNode(); }},
    {"NewEdgeOnASubGraph", [](Graph&, Graph& sub) { sub.newEdge(node(3), node(5)); }},
    {"CloneSubGraph", [](Graph&, Graph& sub) { sub.cloneSubGraph("clone"); }},
    {"CloneSibling", [](Graph&, Graph& sub) { sub.cloneSubGraph("sibling", true); }},
    {"RemoveNodeEverywhere", [](Graph& root, Graph&) { root.removeNode(node(0), true); }, false},
    {"RemoveEdgeBelowTheRoot", [](Graph& root, Graph&) { root.removeEdge(edge(7)); }, false},
};
class AllocationFailure : public ::testing::TestWithParam<FaultCase> {};

TEST_P(AllocationFailure, LeavesTheHierarchyAsItWas) {
    const FaultCase& c = GetParam();
    // The loop has no end condition. An operation with three allocations throws for k = 0, 1 and
    // 2, gets through at k = 3, and that pass ends the loop.
    for (std::uint64_t k = 0;; ++k) {
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        // 64 nodes and edges fill the root's arrays; a clone's arrays are exactly full too.
        EdgeList list{64, {}};
        // Since 7 is odd, the targets are a permutation of the 64 nodes: each node has one
        // outgoing and one incoming edge. Edge 7, which one case removes, runs from 7 to 50.
        for (unsigned i = 0; i < 64; ++i) {
            list.edges.emplace_back(i, (i * 7 + 1) % 64);
        }
        auto root = graphFrom(list);
        Graph* sub = root->cloneSubGraph("sub");
        sub->cloneSubGraph("leaf");
        const Snapshot rootBefore = snapshot(root.get());
        const Snapshot subBefore = snapshot(sub);
        bool threw = false;
        // Faults are armed only around the operation. The set-up before it and the checks after it
        // allocate too, so arming earlier or disarming later would make them fail instead.
        AllocationFaults::failAt(k);
        try {
            c.run(*root, *sub);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        AllocationFaults::disarm();
        if (!threw) {
            if (c.allocates) {
                EXPECT_GT(k, 0u) << "the operation allocates nothing, so nothing was tested";
            } else {
                // An operation that must not allocate has to get through on the very first pass.
                EXPECT_EQ(k, 0u) << "the operation allocated";
            }
            break;
        }
        EXPECT_TRUE(c.allocates) << "the operation allocated";
        EXPECT_EQ(snapshot(root.get()), rootBefore);
        EXPECT_EQ(snapshot(sub), subBefore);
        std::string why;
        EXPECT_TRUE(detail::coreOf(root.get())->checkInvariants(why)) << why;
        // The hierarchy is already wrong at this point, and further passes would mostly repeat the
        // same report.
        if (HasFailure()) {
            break;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Graph, AllocationFailure, ::testing::ValuesIn(CASES),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace svl::test
