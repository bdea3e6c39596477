/*
 * Starts pairs of graphs in the same state, gives one a list through a single addNodesAndEdges
 * call and the other through newNode and newEdge, and compares a text dump of both. The dump holds
 * orders, ends, incidence lists and id bounds, so a bulk path that numbers or links elements
 * differently shows up as a string mismatch. After a successful bulk call the core's own invariant
 * check runs as well, for links the public view does not reveal.
 */
#include <sorvel/Graph.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CoreTesting.h"
#include "GraphImpl.h"

namespace svl::test {
namespace {

/// Everything a caller can see of a graph: orders, ends, incidence lists, degrees, bounds.
std::string shape(const Graph* g) {
    std::string s = std::to_string(g->nodeIdBound()) + "/" + std::to_string(g->edgeIdBound());
    for (node n : iterate(g->allNodes())) {
        s += " n" + std::to_string(n.id) + "(" + std::to_string(g->degreeOf(n)) + ":";
        for (edge e : iterate(g->incidentEdges(n))) {
            s += " " + std::to_string(e.id);
        }
        s += ")";
    }
    for (edge e : iterate(g->allEdges())) {
        s += " e" + std::to_string(e.id) + "=" + std::to_string(g->sourceOf(e).id) + ">" +
             std::to_string(g->targetOf(e).id);
    }
    return s;
}

/// Adds `list` one element at a time.
void addOneByOne(Graph* g, const EdgeList& list) {
    // The ends in the list are positions, not ids. The graph may already hold elements, so
    // position 0 can be node 4, and this vector does the translation.
    std::vector<node> nodes;
    for (unsigned i = 0; i < list.nodes; ++i) {
        nodes.push_back(g->newNode());
    }
    for (const auto& [s, t] : list.edges) {
        g->newEdge(nodes[s], nodes[t]);
    }
}

TEST(AddNodesAndEdges, GivesTheGraphOfNewNodeAndNewEdgeOnEveryFamily) {
    // Loops and repeated edges too: the graph is a multigraph like any other.
    std::vector<std::pair<std::string, EdgeList>> cases = {
        {"empty", EdgeList{}},
        {"isolated", EdgeList{3, {}}},
        {"loops and repeats", EdgeList{3, {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {2, 2}, {2, 2}}}},
    };
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : {1u, 7u, 200u}) {
            cases.emplace_back(caseLabel(f, n, n), relabel(planarFamily(f, n, n), n + 1));
        }
    }
    for (const auto& [label, list] : cases) {
        SCOPED_TRACE(label);
        // A root that already holds elements, some removed, so ids do not start at 0.
        const EdgeList before{4, {{0, 1}, {1, 2}, {2, 3}, {3, 3}}};
        std::unique_ptr<Graph> bulk = graphFrom(before);
        std::unique_ptr<Graph> single = graphFrom(before);
        // Node 1 takes edges 0 and 1 with it. Both id ranges then have holes while their bounds
        // stay at 4.
        for (Graph* g : {bulk.get(), single.get()}) {
            g->removeNode(node(1));
        }
        const node first =
            addNodesAndEdges(bulk.get(), list.nodes, list.edges.data(), list.edges.size());
        addOneByOne(single.get(), list);
        // Ids 0 to 3 were handed out before, so the first new node is 4. With no nodes to add
        // there is no first one, and the answer is the invalid node.
        EXPECT_EQ(first, list.nodes == 0 ? node() : node(4));
        EXPECT_EQ(shape(bulk.get()), shape(single.get()));
        std::string why;
        EXPECT_TRUE(detail::coreOf(bulk.get())->checkInvariants(why)) << why;
    }
}

TEST(AddNodesAndEdges, ReachesTheAncestorsOfASubGraph) {
    const EdgeList list = randomTriangulation(30, 5);
    std::unique_ptr<Graph> bulk = graphFrom(EdgeList{2, {{0, 1}}});
    std::unique_ptr<Graph> single = graphFrom(EdgeList{2, {{0, 1}}});
    Graph* bulkSub = bulk->cloneSubGraph("a")->cloneSubGraph("b");
    Graph* singleSub = single->cloneSubGraph("a")->cloneSubGraph("b");
    EXPECT_EQ(addNodesAndEdges(bulkSub, list.nodes, list.edges.data(), list.edges.size()), node(2));
    addOneByOne(singleSub, list);
    EXPECT_EQ(shape(bulkSub), shape(singleSub));
    // The call went to the graph two levels down, so equal roots show that the elements were
    // passed up through the whole chain, in the same order.
    EXPECT_EQ(shape(bulk.get()), shape(single.get()));
    std::string why;
    EXPECT_TRUE(detail::coreOf(bulk.get())->checkInvariants(why)) << why;
}

TEST(AddNodesAndEdges, AnEndBeyondTheNewNodesChangesNothing) {
    std::unique_ptr<Graph> g = graphFrom(EdgeList{2, {{0, 1}}});
    const std::string was = shape(g.get());
    // The first pair is valid and the second names position 2 where only 0 and 1 exist. A call
    // that added edges while still checking them would leave the first one behind.
    const std::vector<std::pair<unsigned, unsigned>> bad = {{0, 1}, {1, 2}};
    EXPECT_EQ(addNodesAndEdges(g.get(), 2, bad.data(), bad.size()), node());
    EXPECT_EQ(shape(g.get()), was);
}

} // namespace
} // namespace svl::test
