/*
 * Runs the planarity, connectivity and biconnectivity tests on generated graphs and on small
 * tables, and compares the answers with independent oracles or with values written down by hand.
 * The sweeps pass each edge list through views, which gives three graphs: a root, a sub-graph with
 * random nodes removed, and a foreign implementation. Root and foreign share one expected answer,
 * while the sub-graph needs its own, computed from the edge list read back from it.
 */
#include <sorvel/BiconnectedTest.h>
#include <sorvel/ConnectedTest.h>
#include <sorvel/PlanarityTest.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BoostOracle.h"
#include "Generators.h"
#include "GraphBuilders.h"
#include "MapChecks.h"

namespace svl::test {
namespace {

// The three ways a graph reaches the tests: a root of ours, a sub-graph of ours with holes in
// its ids (nodes removed), and a foreign implementation seen only through its interface.
struct Views {
    // Keeps the graph that sub was cloned from alive while sub is in use. Moving a Views leaves
    // the graph at its address, so sub stays valid when views returns.
    std::unique_ptr<Graph> root;
    Graph* sub;
    // The sub-graph as it stands after the removals, as input for the oracles.
    EdgeList subEdges;
    std::unique_ptr<Graph> foreign;
};

Views views(const EdgeList& g, std::uint64_t seed) {
    Views v{toGraph(g), nullptr, {}, foreignGraph(g)};
    v.sub = v.root->cloneSubGraph("part");
    auto rng = makeRng(seed);
    std::vector<node> doomed;
    for (node n : iterate(v.sub->allNodes())) {
        // Each node goes with a chance of one in five, repeatably for a given seed. A small graph
        // may lose no node at all, or every one.
        if (uniformBelow(rng, 5) == 0) {
            doomed.push_back(n);
        }
    }
    for (node n : doomed) {
        v.sub->removeNode(n);
    }
    // Must follow the removals, or the oracles would judge a larger graph than the tests see.
    v.subEdges = fromGraph(*v.sub);
    return v;
}

TEST(PlanarityTest, AgreesWithBoostOnEveryView) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : {1u, 5u, 40u, 300u}) {
            for (std::uint64_t seed = 0; seed < 4; ++seed) {
                SCOPED_TRACE(caseLabel(f, n, seed));
                const EdgeList planar = relabel(planarFamily(f, n, seed), seed);
                const EdgeList bad = relabel(plusKuratowski(planar, seed, seed % 2 == 0), seed);
                for (const EdgeList& g : {planar, bad}) {
                    // Boost is asked for the spoiled list as well, so the expected value does not
                    // depend on plusKuratowski doing its work.
                    const bool expected = boostIsPlanar(g);
                    Views v = views(g, seed);
                    EXPECT_EQ(PlanarityTest::isPlanar(v.root.get()), expected);
                    EXPECT_EQ(PlanarityTest::isPlanar(v.foreign.get()), expected);
                    // Removing nodes can break up the non-planar part, so the sub-graph of a
                    // non-planar graph may well be planar and is judged on its own.
                    EXPECT_EQ(PlanarityTest::isPlanar(v.sub), boostIsPlanar(v.subEdges));
                }
            }
        }
    }
}

TEST(PlanarityTest, LoopsAndParallelEdgesDoNotChangeTheAnswer) {
    const EdgeList k5 = complete(5);
    // Without its first edge K5 has 9 edges, exactly the limit of 3 * 5 - 6 for a simple planar
    // graph on 5 nodes. The four edges added below bring it to 13, so an edge count that included
    // loops and parallels would wrongly reject it.
    EdgeList k5Minus{5, {k5.edges.begin() + 1, k5.edges.end()}};
    for (const auto& [g, planar] : {std::pair{k5Minus, true}, std::pair{k5, false}}) {
        EdgeList noisy = g;
        noisy.edges.emplace_back(0, 0);
        noisy.edges.emplace_back(2, 2);
        // One parallel edge in the same direction, then one in the opposite direction.
        noisy.edges.push_back(g.edges[1]);
        noisy.edges.emplace_back(g.edges[2].second, g.edges[2].first);
        EXPECT_EQ(PlanarityTest::isPlanar(toGraph(noisy).get()), planar);
        EXPECT_EQ(PlanarityTest::isPlanar(foreignGraph(noisy).get()), planar);
    }
}

TEST(ConnectedTest, CountsComponentsOnEveryView) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : {0u, 1u, 2u, 9u, 120u}) {
            for (std::uint64_t seed = 0; seed < 3; ++seed) {
                SCOPED_TRACE(caseLabel(f, n, seed));
                const EdgeList g = relabel(planarFamily(f, n, seed), seed);
                Views v = views(g, seed);
                const unsigned expected = componentCount(g);
                EXPECT_EQ(ConnectedTest::numberOfConnectedComponents(v.root.get()), expected);
                EXPECT_EQ(ConnectedTest::numberOfConnectedComponents(v.foreign.get()), expected);
                // An empty graph has zero components and counts as connected, hence <= 1 rather
                // than == 1.
                EXPECT_EQ(ConnectedTest::isConnected(v.root.get()), expected <= 1);
                EXPECT_EQ(ConnectedTest::isConnected(v.foreign.get()), expected <= 1);
                EXPECT_EQ(ConnectedTest::numberOfConnectedComponents(v.sub),
                          componentCount(v.subEdges));
            }
        }
    }
}

TEST(BiconnectedTest, AgreesWithBoostOnEveryView) {
    for (Family f : allPlanarFamilies()) {
        // The sizes 0 to 3 surround the point where cut nodes become possible: a connected graph
        // needs at least three nodes to have one.
        for (unsigned n : {0u, 1u, 2u, 3u, 8u, 60u, 250u}) {
            for (std::uint64_t seed = 0; seed < 4; ++seed) {
                SCOPED_TRACE(caseLabel(f, n, seed));
                const EdgeList g = relabel(planarFamily(f, n, seed), seed);
                Views v = views(g, seed);
                const bool expected = boostIsBiconnected(g);
                EXPECT_EQ(BiconnectedTest::isBiconnected(v.root.get()), expected);
                EXPECT_EQ(BiconnectedTest::isBiconnected(v.foreign.get()), expected);
                EXPECT_EQ(BiconnectedTest::isBiconnected(v.sub), boostIsBiconnected(v.subEdges));
            }
        }
    }
}

struct BlockCase {
    const char* name;
    EdgeList graph;
    bool connected;
    bool biconnected;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

// Loops and parallel edges must not affect the answers. In PathOfThreeWithDoubledEdges no single
// edge is a bridge any more, yet node 1 still separates 0 from 2; in TwoTrianglesAtOneNode the cut
// node is 2.
const BlockCase BLOCK_CASES[] = {
    {"Empty", {0, {}}, true, true},
    {"OneNode", {1, {}}, true, true},
    {"OneNodeWithLoop", {1, {{0, 0}}}, true, true},
    {"TwoIsolatedNodes", {2, {}}, false, false},
    {"SingleEdge", {2, {{0, 1}}}, true, true},
    {"DoubledEdge", {2, {{0, 1}, {1, 0}}}, true, true},
    {"PathOfThree", {3, {{0, 1}, {1, 2}}}, true, false},
    {"PathOfThreeWithDoubledEdges", {3, {{0, 1}, {1, 0}, {1, 2}, {2, 1}}}, true, false},
    {"Triangle", {3, {{0, 1}, {1, 2}, {2, 0}}}, true, true},
    {"TriangleAndIsolatedNode", {4, {{0, 1}, {1, 2}, {2, 0}}}, false, false},
    {"TwoTrianglesAtOneNode", {5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 2}}}, true, false},
    {"CycleWithLoop", {4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {2, 2}}}, true, true},
};

class SmallBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(SmallBlocks, MatchTheTable) {
    const BlockCase& c = GetParam();
    // The braced list keeps both graphs alive for the whole loop. Its elements are const and a
    // unique_ptr cannot be copied, so they have to be bound by reference.
    for (const auto& g : {toGraph(c.graph), foreignGraph(c.graph)}) {
        EXPECT_EQ(ConnectedTest::isConnected(g.get()), c.connected);
        EXPECT_EQ(BiconnectedTest::isBiconnected(g.get()), c.biconnected);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, SmallBlocks, ::testing::ValuesIn(BLOCK_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace svl::test
