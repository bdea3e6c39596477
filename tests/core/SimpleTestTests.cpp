/*
 * Checks the test for simple graphs, those without loops and without two edges joining the same
 * pair of nodes in either direction. A fixed table covers the basic shapes, random multigraphs are
 * compared with a separate check on the edge list, and a sequence of edits probes the remembered
 * answers in a root and its sub-graph.
 */
#include <sorvel/SimpleTest.h>

#include <gtest/gtest.h>

#include <string>

#include "CoreTesting.h"

namespace svl::test {
namespace {

struct SimpleCase {
    const char* name;
    EdgeList graph;
    bool simple;
};

void PrintTo(const SimpleCase& c, std::ostream* os) {
    *os << c.name;
}

const SimpleCase CASES[] = {
    {"Empty", {0, {}}, true},
    {"IsolatedNodes", {3, {}}, true},
    {"Triangle", {3, {{0, 1}, {1, 2}, {2, 0}}}, true},
    {"Loop", {2, {{0, 1}, {1, 1}}}, false},
    {"TwoEdgesSameDirection", {3, {{0, 1}, {1, 2}, {0, 1}}}, false},
    {"TwoEdgesOppositeDirections", {3, {{0, 1}, {1, 2}, {1, 0}}}, false},
    {"CommonNeighbourIsNoRepeat", {4, {{0, 1}, {2, 1}, {3, 1}, {0, 2}}}, true},
};
class SimpleTable : public ::testing::TestWithParam<SimpleCase> {};

TEST_P(SimpleTable, MatchesTheTable) {
    const SimpleCase& c = GetParam();
    // The temporary graph lives until the end of the full expression, so the raw pointer stays
    // valid during the call.
    EXPECT_EQ(SimpleTest::isSimple(graphFrom(c.graph).get()), c.simple);
}
INSTANTIATE_TEST_SUITE_P(SimpleTest, SimpleTable, ::testing::ValuesIn(CASES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SimpleTest, MatchesTheEdgeListOracleOnRandomMultigraphs) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        auto rng = makeRng(seed);
        // At least one node keeps the bound n of the endpoint draws above zero.
        const auto n = static_cast<unsigned>(1 + uniformBelow(rng, 40));
        const auto m = static_cast<unsigned>(uniformBelow(rng, 2 * n));
        EdgeList list{n, {}};
        for (unsigned i = 0; i < m; ++i) {
            list.edges.emplace_back(uniformBelow(rng, n), uniformBelow(rng, n));
        }
        SCOPED_TRACE("n " + std::to_string(n) + " m " + std::to_string(m) + " seed " +
                     std::to_string(seed));
        auto g = graphFrom(list);
        EXPECT_EQ(SimpleTest::isSimple(g.get()), isSimple(list));
        // A sub-graph without the repeats is simple even though its root is not.
        Graph* sub = g->cloneSubGraph();
        // Walking the root's edges while removing from the sub-graph leaves the sequence being
        // walked unchanged.
        for (edge e : iterate(g->allEdges())) {
            if (sub->sourceOf(e) == sub->targetOf(e)) {
                sub->removeEdge(e);
            }
        }
        std::vector<unsigned> seen(n * n, 0);
        for (edge e : iterate(g->allEdges())) {
            if (!sub->isElement(e)) {
                continue;
            }
            const unsigned s = sub->sourceOf(e).id;
            const unsigned t = sub->targetOf(e).id;
            // Both directions are marked. With n = 3, edge 0-1 finds cells 1 and 3 at zero, marks
            // them and stays; a later 1-0 finds cell 3 set and is removed.
            if (seen[s * n + t]++ != 0 || seen[t * n + s]++ != 0) {
                sub->removeEdge(e);
            }
        }
        EXPECT_TRUE(SimpleTest::isSimple(sub));
    }
}

// The answer is remembered per graph until its structure changes: every change below must be
// seen, in the graph it was made in and in those above or below that it reaches.
TEST(SimpleTest, AnswerFollowsEveryChangeOfTheGraphAndItsSubGraphs) {
    auto g = graphFrom({4, {{0, 1}, {1, 2}, {2, 3}}});
    Graph* sub = g->cloneSubGraph();
    auto expectSimple = [&](bool root, bool inSub) {
        // Asking twice checks the remembered answer as well as the fresh one.
        for (int asked = 0; asked < 2; ++asked) {
            EXPECT_EQ(SimpleTest::isSimple(g.get()), root);
            EXPECT_EQ(SimpleTest::isSimple(sub), inSub);
        }
    };
    expectSimple(true, true);
    // An edge added to the root does not enter the sub-graph, so only the root now repeats the
    // pair 0-1.
    const edge inRoot = g->newEdge(node(1), node(0));
    expectSimple(false, true);
    g->removeEdge(inRoot);
    expectSimple(true, true);
    // An edge added to the sub-graph enters the root too, but removing it from the sub-graph
    // leaves it in the root.
    const edge inBoth = sub->newEdge(node(0), node(1));
    expectSimple(false, false);
    sub->removeEdge(inBoth);
    expectSimple(false, true);
    g->removeEdge(inBoth);
    expectSimple(true, true);
    sub->newEdge(node(3), node(3));
    expectSimple(false, false);
    // Removing node 3 from the root takes its loop out of both graphs.
    g->removeNode(node(3));
    expectSimple(true, true);
}

} // namespace
} // namespace svl::test
