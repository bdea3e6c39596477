/*
 * Tests that a planar graph can be given edges until it is biconnected while staying planar. Many
 * tests go through expectBiconnectedAfterwards, which snapshots the graph, lets makeBiconnected
 * change it, and judges the result with both Boost and the library's own test. One test calls the
 * inner biconnect directly to get at the rotation it maintains. The others pin down the limits:
 * nothing added to a biconnected or a non-planar graph, and exact counts for tiny ones.
 */
#include <sorvel/BiconnectedTest.h>
#include <sorvel/SimpleTest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "BoostOracle.h"
#include "Generators.h"
#include "GraphBuilders.h"
#include "MapChecks.h"
#include "RotationCheck.h"
#include "planarity/Biconnect.h"
#include "planarity/Blocks.h"

namespace svl::test {
namespace {

// Runs makeBiconnected on g and checks everything it promises: a biconnected, planar result,
// simple when g was, g's own elements untouched, and `added` holding exactly the new edges
// after what it held before.
void expectBiconnectedAfterwards(Graph& g) {
    const GraphSnapshot before = snapshot(g);
    const bool wasSimple = SimpleTest::isSimple(&g);
    const edge marker(123456789u);
    std::vector<edge> added{marker};
    BiconnectedTest::makeBiconnected(&g, added);

    ASSERT_FALSE(added.empty());
    ASSERT_EQ(added.front(), marker);
    const EdgeList after = fromGraph(g);
    EXPECT_TRUE(boostIsBiconnected(after));
    EXPECT_TRUE(BiconnectedTest::isBiconnected(&g));
    EXPECT_TRUE(boostIsPlanar(after));
    if (wasSimple) {
        EXPECT_TRUE(SimpleTest::isSimple(&g));
    }
    // The 1 taken off is the marker: 5 old edges and 3 new ones give added.size() = 4, and 5 + 4 -
    // 1 = 8.
    ASSERT_EQ(g.edgeCount(), before.edges.size() + added.size() - 1);
    ASSERT_EQ(g.nodeCount(), before.nodes.size());
    for (const auto& e : before.edges) {
        ASSERT_TRUE(g.isElement(edge(e.id)));
        ASSERT_EQ(g.sourceOf(edge(e.id)).id, e.source);
        ASSERT_EQ(g.targetOf(edge(e.id)).id, e.target);
    }
    for (std::size_t i = 1; i < added.size(); ++i) {
        ASSERT_TRUE(g.isElement(added[i]));
        const bool old = std::any_of(before.edges.begin(), before.edges.end(),
                                     [&](const auto& e) { return e.id == added[i].id; });
        ASSERT_FALSE(old);
    }
}

TEST(MakeBiconnected, EveryPlanarFamilyBecomesBiconnectedPlanarAndSimple) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : {1u, 2u, 3u, 4u, 9u, 40u, 300u}) {
            for (std::uint64_t seed = 0; seed < 6; ++seed) {
                SCOPED_TRACE(caseLabel(f, n, seed));
                auto graph = toGraph(relabel(planarFamily(f, n, seed), seed));
                expectBiconnectedAfterwards(*graph);
            }
        }
    }
}

// The embedding the chords are placed in must stay planar after each one, or later chords land
// in faces that do not exist; the final graph alone can hide that, so the rotation is checked.
TEST(Biconnect, KeepsItsEmbeddingPlanar) {
    namespace pl = detail::planarity;
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
        const unsigned n = 3 + static_cast<unsigned>(seed % 60);
        const Family f = allPlanarFamilies()[seed % allPlanarFamilies().size()];
        SCOPED_TRACE(caseLabel(f, n, seed));
        // Odd seeds take the second branch, where seed % 8 is 1, 3, 5 or 7 and the fraction is
        // therefore 0.35, 0.45, 0.55 or 0.65.
        EdgeList g = seed % 2 == 0
                         ? planarFamily(f, n, seed)
                         : triangulationMinusEdges(n, 0.3 + 0.05 * double(seed % 8), seed);
        g = relabel(g, seed);
        const pl::Adjacency a = toAdjacency(g);
        detail::IdArray rotation;
        ASSERT_TRUE(pl::embed(a, rotation));
        detail::IdArray nodes(g.nodes);
        std::iota(nodes.begin(), nodes.end(), 0u);
        // New ids carry on after the existing ones; the callback captures this counter by
        // reference, so each chord gets an id of its own.
        auto nextId = static_cast<std::uint32_t>(g.edges.size());
        pl::Adjacency result;
        pl::biconnect(
            a, nodes, rotation, [&nextId](std::uint32_t, std::uint32_t) { return nextId++; },
            &result);
        std::string why;
        // The result's own end lists serve as its rotation, so biconnect has to write each node's
        // ends in embedding order, new chords included.
        ASSERT_TRUE(isPlanarRotation(result, result.ends, why)) << why;
        // Both counts are needed: zero cut vertices alone would admit two separate triangles, and
        // one component alone two triangles that share a node.
        const pl::Blocks blocks = pl::findBlocks(result, nodes);
        EXPECT_EQ(blocks.componentCount, 1u);
        EXPECT_EQ(blocks.cutVertexCount, 0u);
    }
}

TEST(MakeBiconnected, SparseTriangulationsAndForests) {
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        // Since 7 and 200 share no factor, the 60 seeds give 60 different sizes between 10 and
        // 209.
        const unsigned n = 10 + static_cast<unsigned>(seed * 7 % 200);
        SCOPED_TRACE("n=" + std::to_string(n) + " seed=" + std::to_string(seed));
        const double keep = 0.2 + 0.1 * static_cast<double>(seed % 7);
        auto graph = toGraph(relabel(triangulationMinusEdges(n, keep, seed), seed));
        expectBiconnectedAfterwards(*graph);
        auto forest = toGraph(relabel(randomForest(n, 1 + n / 10, seed), seed));
        expectBiconnectedAfterwards(*forest);
    }
}

TEST(MakeBiconnected, LoopsParallelsSubGraphsAndForeignGraphs) {
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        SCOPED_TRACE("seed=" + std::to_string(seed));
        EdgeList g = planarFamily(Family::Mixed, 60, seed);
        // Read before the loop, since push_back makes the vector grow and the loop would otherwise
        // go on to double some of the copies.
        const std::size_t m = g.edges.size();
        for (std::size_t i = 0; i < m; i += 4) {
            g.edges.push_back(g.edges[i]);
        }
        for (unsigned v = 0; v < g.nodes; v += 5) {
            g.edges.emplace_back(v, v);
        }
        g = relabel(g, seed);
        auto graph = toGraph(g);
        expectBiconnectedAfterwards(*graph);

        // Built afresh from g, because the call above has already changed the first graph.
        auto foreign = foreignGraph(g);
        expectBiconnectedAfterwards(*foreign);

        auto root = toGraph(relabel(planarFamily(Family::Tree, 50, seed), seed));
        Graph* sub = root->cloneSubGraph("part");
        sub->removeNode(sub->anyNode());
        expectBiconnectedAfterwards(*sub);
        // The new edges reach the root as well.
        EXPECT_EQ(root->edgeCount(), sub->edgeCount() + root->degreeOf(root->anyNode()));
    }
}

TEST(MakeBiconnected, BiconnectedGraphsGainNothing) {
    for (Family f : {Family::Triangulation, Family::Cycle, Family::Outerplanar, Family::Wheel}) {
        for (unsigned n : {3u, 5u, 50u}) {
            SCOPED_TRACE(std::string(familyName(f)) + " n=" + std::to_string(n));
            auto graph = toGraph(relabel(planarFamily(f, n, n), n));
            ASSERT_TRUE(BiconnectedTest::isBiconnected(graph.get()));
            std::vector<edge> added;
            BiconnectedTest::makeBiconnected(graph.get(), added);
            EXPECT_TRUE(added.empty());
        }
    }
}

TEST(MakeBiconnected, NonPlanarGraphsAreLeftAlone) {
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        auto graph = toGraph(
            relabel(plusKuratowski(planarFamily(Family::Forest, 30, seed), seed, seed % 2), seed));
        const GraphSnapshot before = snapshot(*graph);
        std::vector<edge> added;
        BiconnectedTest::makeBiconnected(graph.get(), added);
        EXPECT_TRUE(added.empty());
        EXPECT_EQ(snapshot(*graph).diff(before), "");
    }
}

// `added` is the exact number of new edges expected. The unnamed namespace keeps this type apart
// from the different SmallCase in LeftRightTests.cpp.
struct SmallCase {
    const char* name;
    EdgeList graph;
    std::size_t added;
};

void PrintTo(const SmallCase& c, std::ostream* os) {
    *os << c.name;
}

// In a tree of three or more nodes each leaf needs another edge, and one new edge serves two
// leaves, so the star's three leaves take 2. Three isolated nodes need the whole triangle, 3. Two
// nodes joined by an edge already count as biconnected, 0.
const SmallCase SMALL_CASES[] = {
    {"Empty", {0, {}}, 0},
    {"OneNode", {1, {}}, 0},
    {"OneNodeWithLoops", {1, {{0, 0}, {0, 0}}}, 0},
    {"TwoIsolatedNodes", {2, {}}, 1},
    {"SingleEdge", {2, {{0, 1}}}, 0},
    {"ThreeIsolatedNodes", {3, {}}, 3},
    {"PathOfThree", {3, {{0, 1}, {1, 2}}}, 1},
    {"StarOfFour", star(4), 2},
    {"EdgeAndIsolatedNode", {3, {{0, 1}}}, 2},
    {"TwoTrianglesAtOneNode", {5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 2}}}, 1},
};

class SmallBiconnection : public ::testing::TestWithParam<SmallCase> {};

TEST_P(SmallBiconnection, AddsTheFewestEdges) {
    const SmallCase& c = GetParam();
    auto graph = toGraph(c.graph);
    std::vector<edge> added;
    BiconnectedTest::makeBiconnected(graph.get(), added);
    // A graph with more edges than needed would still pass the checks below, so only this line
    // catches a wasted edge.
    EXPECT_EQ(added.size(), c.added);
    EXPECT_TRUE(BiconnectedTest::isBiconnected(graph.get()));
    EXPECT_TRUE(boostIsBiconnected(fromGraph(*graph)));
    EXPECT_TRUE(boostIsPlanar(fromGraph(*graph)));
}

INSTANTIATE_TEST_SUITE_P(MakeBiconnected, SmallBiconnection, ::testing::ValuesIn(SMALL_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace svl::test
