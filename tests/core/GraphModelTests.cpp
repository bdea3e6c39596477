// Long random sequences of changes on a three-level hierarchy, compared after every step with
// a model made of plain vectors.

#include <sorvel/Graph.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "CoreTesting.h"
#include "GraphImpl.h"

namespace svl::test {
namespace {

using Ids = std::vector<unsigned>;

// The keys of incidence double as the set of nodes on this level. A node without edges therefore
// needs an entry with an empty list.
struct ModelLevel {
    Ids nodes;
    Ids edges;
    std::map<unsigned, Ids> incidence; // node -> incident edges in order, a loop twice
};

// Ids are shared by the whole hierarchy, so ends and nodeBound exist once, while each level keeps
// its own orders.
struct Model {
    std::vector<std::pair<unsigned, unsigned>> ends; // by edge id
    unsigned nodeBound = 0;
    ModelLevel levels[3]; // root, its child, the child's child

    // A new node goes to the given level and all levels above it, not to those below: adding at
    // level 1 changes levels 0 and 1.
    void addNode(int level) {
        const unsigned n = nodeBound++;
        for (int l = 0; l <= level; ++l) {
            levels[l].nodes.push_back(n);
            // The lookup alone creates the empty list that marks the node as present.
            levels[l].incidence[n];
        }
    }
    void addEdge(int level, unsigned s, unsigned t) {
        // Entries of ends stay after a removal, so its size is the next edge id.
        const auto e = static_cast<unsigned>(ends.size());
        ends.emplace_back(s, t);
        for (int l = 0; l <= level; ++l) {
            levels[l].edges.push_back(e);
            levels[l].incidence[s].push_back(e);
            levels[l].incidence[t].push_back(e);
        }
    }
    // Keeps the order of the remaining values and drops all copies of x. For a loop the first call
    // clears both entries and the second finds nothing.
    static void erase(Ids& v, unsigned x) { v.erase(std::remove(v.begin(), v.end(), x), v.end()); }
    void dropEdge(int l, unsigned e) {
        // A lower level may have lost the edge earlier. Without this return, the lookups below
        // could create an entry for a node the level no longer has, and the node would count as
        // present again.
        if (std::find(levels[l].edges.begin(), levels[l].edges.end(), e) == levels[l].edges.end()) {
            return;
        }
        erase(levels[l].edges, e);
        erase(levels[l].incidence[ends[e].first], e);
        erase(levels[l].incidence[ends[e].second], e);
    }
    void dropNode(int l, unsigned n) {
        if (levels[l].incidence.count(n) == 0) {
            return;
        }
        // A copy, because dropEdge shortens the very list being walked. A loop occurs twice in it,
        // and its second turn returns early.
        const Ids incident = levels[l].incidence[n];
        for (unsigned e : incident) {
            dropEdge(l, e);
        }
        erase(levels[l].nodes, n);
        levels[l].incidence.erase(n);
    }
};

// A failed assertion leaves only this function, so the caller has to ask HasFatalFailure before it
// goes on.
void expectSame(const Model& model, Graph* const graphs[3], unsigned step) {
    for (int l = 0; l < 3; ++l) {
        SCOPED_TRACE("level " + std::to_string(l) + " after step " + std::to_string(step));
        const ModelLevel& m = model.levels[l];
        const Graph* g = graphs[l];
        ASSERT_EQ(ids(g->allNodes()), m.nodes);
        ASSERT_EQ(ids(g->allEdges()), m.edges);
        ASSERT_EQ(g->nodeCount(), m.nodes.size());
        ASSERT_EQ(g->edgeCount(), m.edges.size());
        ASSERT_EQ(g->anyNode(), m.nodes.empty() ? node() : node(m.nodes.front()));
        for (const auto& [n, incident] : m.incidence) {
            ASSERT_EQ(ids(g->incidentEdges(node(n))), incident) << "node " << n;
            ASSERT_EQ(g->degreeOf(node(n)), incident.size());
        }
        for (unsigned e : m.edges) {
            ASSERT_EQ(g->sourceOf(edge(e)).id, model.ends[e].first);
            ASSERT_EQ(g->targetOf(edge(e)).id, model.ends[e].second);
        }
        // Goes through all ids handed out so far, so removed nodes are checked to be gone as well.
        for (unsigned n = 0; n < model.nodeBound; ++n) {
            ASSERT_EQ(g->isElement(node(n)), m.incidence.count(n) != 0);
        }
    }
    std::string why;
    ASSERT_TRUE(detail::coreOf(graphs[0])->checkInvariants(why)) << why;
}

class RandomOperations : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(RandomOperations, MatchAPlainModelOnEveryLevel) {
    const std::uint64_t seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto rng = makeRng(seed);
    std::unique_ptr<Graph> root(newGraph());
    Model model;
    for (int i = 0; i < 8; ++i) {
        root->newNode();
        model.addNode(0);
    }
    Graph* child = root->cloneSubGraph("child");
    Graph* grandChild = child->cloneSubGraph("grandChild");
    // At this moment the levels hold the same eight nodes and no edges, so the clones can be
    // modelled by plain copies.
    model.levels[1] = model.levels[0];
    model.levels[2] = model.levels[0];
    Graph* const graphs[3] = {root.get(), child, grandChild};

    // The list must not be empty; each case below checks that before it picks.
    const auto pick = [&rng](const Ids& v) { return v[uniformBelow(rng, v.size())]; };
    for (unsigned step = 0; step < 1500; ++step) {
        const auto level = static_cast<int>(uniformBelow(rng, 3));
        Graph* g = graphs[level];
        ModelLevel& m = model.levels[level];
        const bool inAll = uniformBelow(rng, 3) == 0;
        // Removal runs from this level down to the last one. With inAll it starts at the root,
        // whichever graph received the call.
        const int first = inAll ? 0 : level;
        // Of ten draws, two add a node, four add an edge, two remove an edge and two remove a
        // node. Edges are favoured because each removed node takes its edges along.
        switch (uniformBelow(rng, 10)) {
        case 0:
        case 1:
            g->newNode();
            model.addNode(level);
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            if (!m.nodes.empty()) {
                const unsigned s = pick(m.nodes);
                // One draw in eight forces a loop; the others may still hit the same node by
                // chance.
                const unsigned t = uniformBelow(rng, 8) == 0 ? s : pick(m.nodes);
                // The id is compared before the model adds its own edge, while the size of ends is
                // still the id expected next.
                ASSERT_EQ(g->newEdge(node(s), node(t)).id, model.ends.size());
                model.addEdge(level, s, t);
            }
            break;
        case 6:
        case 7:
            if (!m.edges.empty()) {
                const unsigned e = pick(m.edges);
                g->removeEdge(edge(e), inAll);
                for (int l = first; l < 3; ++l) {
                    model.dropEdge(l, e);
                }
            }
            break;
        default:
            if (!m.nodes.empty()) {
                const unsigned n = pick(m.nodes);
                g->removeNode(node(n), inAll);
                for (int l = first; l < 3; ++l) {
                    model.dropNode(l, n);
                }
            }
            break;
        }
        expectSame(model, graphs, step);
        if (HasFatalFailure()) {
            return;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Graph, RandomOperations, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace
} // namespace svl::test
