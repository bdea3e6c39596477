/*
 * Checks the seeded graph generators by their counts, their structure and their planarity. A
 * parameterized suite runs a table of families over many sizes and seeds, and the plain tests pin
 * down single generators and their corner cases. Edge lists go straight from a generator into
 * degrees, componentCount, isSimple and boostIsPlanar, so a wrong answer from one of those shows
 * up as a generator failure. The last test checks boostIsPlanar itself against graphs with known
 * answers. Seeds are fixed and the tests share no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "BoostOracle.h"
#include "Generators.h"

namespace svl::test {
namespace {

// Indexes by edge end without a check, so both ends must be below g.nodes. A loop adds two to its
// node.
std::vector<unsigned> degrees(const EdgeList& g) {
    std::vector<unsigned> d(g.nodes, 0);
    for (const auto& [s, t] : g.edges) {
        ++d[s];
        ++d[t];
    }
    return d;
}

// Compares edge order and direction too, which is stricter than equality as graphs: 0-1 and 1-0
// count as different.
bool sameEdges(const EdgeList& a, const EdgeList& b) {
    return a.nodes == b.nodes && a.edges == b.edges;
}

// Whether repeatedly deleting nodes of degree 3 shrinks g to a triangle: true exactly for stacked
// triangulations, which point insertion alone would produce.
bool peelsToTriangle(const EdgeList& g) {
    // Assumes a simple graph: a parallel edge would list a neighbour twice and lower its degree
    // twice for one deletion.
    std::vector<std::vector<unsigned>> adj(g.nodes);
    for (const auto& [s, t] : g.edges) {
        adj[s].push_back(t);
        adj[t].push_back(s);
    }
    std::vector<unsigned> deg = degrees(g);
    std::vector<bool> gone(g.nodes, false);
    std::deque<unsigned> queue;
    for (unsigned v = 0; v < g.nodes; ++v) {
        if (deg[v] == 3) {
            queue.push_back(v);
        }
    }
    unsigned left = g.nodes;
    while (!queue.empty() && left > 3) {
        const unsigned v = queue.front();
        queue.pop_front();
        // A queued node may have lost a neighbour while it waited and dropped below degree 3. In
        // K4 all four nodes start in the queue, and peeling the first leaves the others at degree
        // 2.
        if (gone[v] || deg[v] != 3) {
            continue;
        }
        gone[v] = true;
        --left;
        for (unsigned w : adj[v]) {
            // Degrees only fall, so a node reaches 3 from above at most once and is not queued
            // again.
            if (!gone[w] && --deg[w] == 3) {
                queue.push_back(w);
            }
        }
    }
    // A graph that starts with three nodes passes without any peeling, and one with fewer fails.
    return left == 3;
}

struct FamilyExpectation {
    Family family;
    // False makes no claim: the component count is then not checked, and the graph may still be
    // connected.
    bool connected;
    // The edge count for n nodes, or -1 where only a range is known.
    long long (*edgeCount)(long long n);
};

// Small n need their own formulas because the shapes degrade: a cycle on 2 nodes is a path with 1
// edge, and a wheel on 3 nodes is a triangle with 3. A new family needs a row here as well as an
// entry in allPlanarFamilies, whose size is compared with this table.
const FamilyExpectation FAMILIES[] = {
    {Family::Triangulation, true, [](long long n) { return n < 3 ? n * (n - 1) / 2 : 3 * n - 6; }},
    {Family::TriangulationMinusEdges, false, [](long long) { return -1LL; }},
    {Family::Grid, true, [](long long) { return -1LL; }},
    {Family::Tree, true, [](long long n) { return n == 0 ? 0 : n - 1; }},
    {Family::Forest, false, [](long long) { return -1LL; }},
    {Family::Path, true, [](long long n) { return n == 0 ? 0 : n - 1; }},
    {Family::Star, true, [](long long n) { return n == 0 ? 0 : n - 1; }},
    {Family::Cycle, true, [](long long n) { return n < 3 ? (n == 0 ? 0 : n - 1) : n; }},
    {Family::Outerplanar, true, [](long long) { return -1LL; }},
    {Family::Wheel, true, [](long long n) { return n < 4 ? n * (n - 1) / 2 : 2 * (n - 1); }},
    {Family::Mixed, false, [](long long) { return -1LL; }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FamilyExpectation. Failure messages then show the family's name instead of raw bytes.
void PrintTo(const FamilyExpectation& e, std::ostream* os) {
    *os << familyName(e.family);
}

class EveryFamily : public ::testing::TestWithParam<FamilyExpectation> {};

// The sizes start at 0 to reach the degenerate shapes. The edge bound treats n < 3 separately
// because 3u * n - 6 is unsigned and would wrap around for n = 0 or 1.
TEST_P(EveryFamily, IsSimplePlanarAndOfTheAnnouncedSize) {
    const FamilyExpectation& e = GetParam();
    for (unsigned n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 12u, 40u, 333u, 2000u}) {
        for (std::uint64_t seed = 0; seed < 6; ++seed) {
            SCOPED_TRACE(caseLabel(e.family, n, seed));
            const EdgeList g = planarFamily(e.family, n, seed);
            ASSERT_EQ(g.nodes, n);
            EXPECT_TRUE(isSimple(g));
            EXPECT_TRUE(boostIsPlanar(g));
            if (e.connected) {
                // The empty graph has no component at all, so it cannot be expected to have one.
                EXPECT_EQ(componentCount(g), n == 0 ? 0u : 1u);
            }
            const long long m = e.edgeCount(n);
            if (m >= 0) {
                EXPECT_EQ(static_cast<long long>(g.edges.size()), m);
            }
            // Simple planar graphs have at most 3n - 6 edges.
            EXPECT_LE(g.edges.size(), n < 3 ? 3u : 3u * n - 6);
        }
    }
}

// GoogleTest needs test name suffixes that are unique and made of letters, digits or underscores,
// so familyName must keep to that.
INSTANTIATE_TEST_SUITE_P(Generators, EveryFamily, ::testing::ValuesIn(FAMILIES),
                         [](const auto& p) { return std::string(familyName(p.param.family)); });

TEST(Generators, FamilyListCoversEveryFamilyOnceWithDistinctNames) {
    const std::vector<Family> all = allPlanarFamilies();
    EXPECT_EQ(all.size(), std::size(FAMILIES));
    std::vector<std::string> names;
    for (Family f : all) {
        names.emplace_back(familyName(f));
    }
    std::sort(names.begin(), names.end());
    // Sorting puts equal names side by side, where std::unique finds them; it returns the end only
    // when there are none.
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST(Generators, SameSeedGivesSameGraphAndOtherSeedsDiffer) {
    for (Family f : allPlanarFamilies()) {
        SCOPED_TRACE(familyName(f));
        EXPECT_TRUE(sameEdges(planarFamily(f, 300, 11), planarFamily(f, 300, 11)));
    }
    // Differing output is asked only of generators that take a seed and draw from it; path(n), for
    // one, has nothing to vary.
    EXPECT_FALSE(sameEdges(randomTriangulation(300, 11), randomTriangulation(300, 12)));
    EXPECT_FALSE(sameEdges(randomTree(300, 11), randomTree(300, 12)));
    EXPECT_FALSE(sameEdges(randomOuterplanar(300, 11), randomOuterplanar(300, 12)));
    EXPECT_FALSE(sameEdges(relabel(path(300), 11), relabel(path(300), 12)));
}

TEST(Generators, TriangulationIsNotJustStackedAndHasVariedDegrees) {
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        SCOPED_TRACE("seed=" + std::to_string(seed));
        const EdgeList g = randomTriangulation(500, seed);
        EXPECT_FALSE(peelsToTriangle(g));
        const std::vector<unsigned> d = degrees(g);
        EXPECT_GE(*std::min_element(d.begin(), d.end()), 3u);
        // The average degree is 2 * 1494 / 500, just under 6, so this asks for a hub of about
        // twice the average.
        EXPECT_GE(*std::max_element(d.begin(), d.end()), 12u);
    }
    // The check itself: a stacked triangulation does peel.
    EdgeList stacked = complete(4);
    // One node and three edges per step keep the count at 3n - 6: K4 has 6 edges, and 46
    // insertions bring it to 144 = 3 * 50 - 6. Peeling can undo the insertions from the last node
    // back.
    for (unsigned v = 4; v < 50; ++v) {
        // Into the face (0, v-1, v-2), which the previous insertion created.
        stacked.nodes = v + 1;
        stacked.edges.insert(stacked.edges.end(), {{0, v}, {v - 1, v}, {v - 2, v}});
    }
    ASSERT_TRUE(boostIsPlanar(stacked));
    ASSERT_EQ(stacked.edges.size(), 3u * stacked.nodes - 6);
    EXPECT_TRUE(peelsToTriangle(stacked));
}

// Simple, planar and exactly 3n - 6 edges, here 599994, together mean that no edge can be added
// without losing planarity.
TEST(Generators, LargeTriangulationStaysMaximalPlanar) {
    const EdgeList g = randomTriangulation(200000, 3);
    EXPECT_EQ(g.edges.size(), 3u * g.nodes - 6);
    EXPECT_TRUE(isSimple(g));
    EXPECT_TRUE(boostIsPlanar(g));
}

TEST(Generators, TriangulationMinusEdgesKeepsAboutTheFractionAndAllNodes) {
    for (double keep : {0.0, 0.3, 0.9, 1.0}) {
        SCOPED_TRACE("keep=" + std::to_string(keep));
        const EdgeList g = triangulationMinusEdges(1000, keep, 5);
        EXPECT_EQ(g.nodes, 1000u);
        const double full = 3.0 * 1000 - 6;
        // The tolerance is 5% of 2994, about 150 edges. For keep = 0.3 independent choices have a
        // standard deviation near 25, so the margin is about six of them.
        EXPECT_NEAR(static_cast<double>(g.edges.size()), keep * full, 0.05 * full);
        EXPECT_TRUE(boostIsPlanar(g));
    }
    // The tolerance above would let a few lost edges pass at keep = 1, so this asks for the exact
    // count, 144.
    EXPECT_EQ(triangulationMinusEdges(50, 1.0, 2).edges.size(), 3u * 50 - 6);
}

TEST(Generators, TreeShapesIncludeDeepAndBushy) {
    const unsigned n = 2000;
    // Maxima over all the seeds, since the shape depends on the seed and a single tree need not be
    // both deep and bushy.
    unsigned deepest = 0, widest = 0;
    for (std::uint64_t seed = 0; seed < 24; ++seed) {
        const EdgeList g = randomTree(n, seed);
        ASSERT_EQ(componentCount(g), 1u);
        std::vector<unsigned> depth(n, 0);
        for (const auto& [parent, child] : g.edges) {
            ASSERT_LT(parent, child);
            // One pass is enough only if the edge into a node is listed before the edges out of
            // it; otherwise depth[parent] would still be 0 here.
            depth[child] = depth[parent] + 1;
        }
        const std::vector<unsigned> d = degrees(g);
        deepest = std::max(deepest, *std::max_element(depth.begin(), depth.end()));
        widest = std::max(widest, *std::max_element(d.begin(), d.end()));
    }
    EXPECT_GE(deepest, n / 4);
    EXPECT_GE(widest, n / 10);
}

TEST(Generators, ForestHasTheRequestedNumberOfTrees) {
    struct Case {
        unsigned n, trees, expected;
    };
    // Covers both ends of the clamp: 0 trees become 1, and 20 trees on 10 nodes become 10. With no
    // nodes the result has no trees.
    for (const Case c : {Case{0, 3, 0}, Case{1, 5, 1}, Case{10, 0, 1}, Case{10, 10, 10},
                         Case{10, 20, 10}, Case{1000, 1, 1}, Case{1000, 37, 37}}) {
        SCOPED_TRACE("n=" + std::to_string(c.n) + " trees=" + std::to_string(c.trees));
        const EdgeList g = randomForest(c.n, c.trees, 9);
        EXPECT_EQ(g.nodes, c.n);
        EXPECT_EQ(componentCount(g), c.expected);
        // Each tree has one edge fewer than nodes, so 1000 nodes in 37 trees have 963 edges.
        EXPECT_EQ(g.edges.size(), c.n - c.expected);
        EXPECT_TRUE(isSimple(g));
    }
}

TEST(Generators, FixedShapesHaveTheirTextbookCounts) {
    struct Case {
        const char* name;
        EdgeList g;
        unsigned nodes, edges;
    };
    // Counts are written out by hand. Grid 4x3 has 3 * 3 horizontal and 4 * 2 vertical edges, 17
    // in all; Wheel 9 has 8 spokes and 8 rim edges.
    const Case cases[] = {
        {"Grid 0x5", grid(0, 5), 0, 0},
        {"Grid 1x1", grid(1, 1), 1, 0},
        {"Grid 1x6", grid(1, 6), 6, 5},
        {"Grid 4x3", grid(4, 3), 12, 17},
        {"Path 1", path(1), 1, 0},
        {"Star 6", star(6), 6, 5},
        {"Cycle 2", cycle(2), 2, 1},
        {"Cycle 3", cycle(3), 3, 3},
        {"Wheel 3", wheel(3), 3, 3},
        {"Wheel 4", wheel(4), 4, 6},
        {"Wheel 9", wheel(9), 9, 16},
        {"K5", complete(5), 5, 10},
        {"K3,3", completeBipartite(3, 3), 6, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.g.nodes, c.nodes);
        EXPECT_EQ(c.g.edges.size(), c.edges);
        EXPECT_TRUE(isSimple(c.g));
    }
    // Swapping width and height would leave 12 nodes and 17 edges, but node 5 would then lie on
    // the border with degree 3.
    const EdgeList g = grid(4, 3);
    EXPECT_EQ(degrees(g)[5], 4u); // an inner node: (1, 1)
}

TEST(Generators, OuterplanarStaysPlanarWithAnExtraNodeSeeingTheWholeCycle) {
    // A graph is outerplanar exactly when adding a node joined to every node keeps it planar.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        for (unsigned n : {4u, 9u, 100u}) {
            SCOPED_TRACE("n=" + std::to_string(n) + " seed=" + std::to_string(seed));
            EdgeList g = randomOuterplanar(n, seed);
            EXPECT_TRUE(isSimple(g));
            // The cycle has n edges and a polygon has room for at most n - 3 non-crossing chords;
            // for n = 9 that is 9 + 6 = 15. This has to run before the extra node's edges are
            // added.
            EXPECT_LE(g.edges.size(), 2u * n - 3);
            for (unsigned v = 0; v < n; ++v) {
                g.edges.emplace_back(v, n);
            }
            // The new edges already use id n, so the node count must grow before the graph is
            // handed to boostIsPlanar.
            g.nodes = n + 1;
            EXPECT_TRUE(boostIsPlanar(g));
        }
    }
}

TEST(Generators, DisjointUnionShiftsEachPartAndKeepsIsolatedNodes) {
    const EdgeList g = disjointUnion({path(3), EdgeList{2, {}}, cycle(3), EdgeList{}});
    EXPECT_EQ(g.nodes, 8u);
    // The path takes nodes 0 to 2 and the isolated pair 3 and 4, so the cycle starts at 5.
    // Components are 1 + 2 + 1 = 4, as the empty part adds none.
    const std::vector<std::pair<unsigned, unsigned>> expected = {
        {0, 1}, {1, 2}, {5, 6}, {6, 7}, {7, 5}};
    EXPECT_EQ(g.edges, expected);
    EXPECT_EQ(componentCount(g), 4u);
}

TEST(Generators, RelabelKeepsTheGraphUpToIsomorphism) {
    const EdgeList g = planarFamily(Family::Mixed, 500, 4);
    const EdgeList r = relabel(g, 8);
    EXPECT_EQ(r.nodes, g.nodes);
    EXPECT_EQ(r.edges.size(), g.edges.size());
    std::vector<unsigned> dg = degrees(g), dr = degrees(r);
    std::sort(dg.begin(), dg.end());
    std::sort(dr.begin(), dr.end());
    // Node ids change under relabelling, so the degrees are compared as sorted lists, which
    // isomorphic graphs must share.
    EXPECT_EQ(dg, dr);
    EXPECT_EQ(componentCount(r), componentCount(g));
    EXPECT_TRUE(isSimple(r));
    EXPECT_FALSE(sameEdges(r, g));
    // Some edges must have been turned around.
    std::size_t backwards = 0;
    // With random labels and directions about half the edges should have s > t; the bounds of a
    // quarter and three quarters leave wide room around that.
    for (const auto& [s, t] : r.edges) {
        backwards += s > t ? 1 : 0;
    }
    EXPECT_GT(backwards, r.edges.size() / 4);
    EXPECT_LT(backwards, 3 * r.edges.size() / 4);
}

TEST(Generators, KuratowskiAdditionIsNeverPlanar) {
    for (Family f : allPlanarFamilies()) {
        for (std::uint64_t seed = 0; seed < 4; ++seed) {
            for (bool k5 : {true, false}) {
                SCOPED_TRACE(std::string(familyName(f)) + " seed=" + std::to_string(seed) +
                             (k5 ? " K5" : " K3,3"));
                const EdgeList base = planarFamily(f, 60, seed);
                const EdgeList g = plusKuratowski(base, seed, k5);
                EXPECT_TRUE(isSimple(g));
                EXPECT_FALSE(boostIsPlanar(g));
                // Planarity does not depend on labels, edge order or direction, so the answer must
                // survive relabelling.
                EXPECT_FALSE(boostIsPlanar(relabel(g, seed)));
            }
        }
    }
    // With an empty base there is no node to attach to, and the added subdivision must be
    // non-planar alone.
    EXPECT_FALSE(boostIsPlanar(plusKuratowski(EdgeList{}, 1, true)));
    EXPECT_FALSE(boostIsPlanar(plusKuratowski(EdgeList{}, 1, false)));
}

TEST(Generators, RandomGraphIsSimpleWithExactlyTheRequestedEdges) {
    struct Case {
        unsigned n, m, expected;
    };
    // The expected count is the smaller of m and n(n-1)/2. Ten nodes allow 45 edges, so the cases
    // go from sparse through nearly full and exactly full to a request of 100 that is clamped.
    for (const Case c :
         {Case{0, 5, 0}, Case{1, 5, 0}, Case{2, 5, 1}, Case{10, 20, 20}, Case{10, 40, 40},
          Case{10, 45, 45}, Case{10, 100, 45}, Case{3000, 9000, 9000}}) {
        SCOPED_TRACE("n=" + std::to_string(c.n) + " m=" + std::to_string(c.m));
        const EdgeList g = randomGraph(c.n, c.m, 3);
        EXPECT_EQ(g.nodes, c.n);
        EXPECT_EQ(g.edges.size(), c.expected);
        EXPECT_TRUE(isSimple(g));
    }
}

TEST(BoostOracle, AgreesWithKnownSmallGraphs) {
    EdgeList k5MinusEdge = complete(5);
    // K5 has 10 edges and a simple planar graph on 5 nodes at most 9, so dropping any one edge
    // lands exactly on the limit.
    k5MinusEdge.edges.pop_back();
    EdgeList k33MinusEdge = completeBipartite(3, 3);
    k33MinusEdge.edges.pop_back();
    EdgeList loopsAndRepeats = complete(4);
    // Makes 10 edges on 4 nodes, above the simple-graph limit of 3 * 4 - 6 = 6. The graph is still
    // planar, so a verdict from the raw edge count would be wrong.
    loopsAndRepeats.edges.insert(loopsAndRepeats.edges.end(), {{0, 0}, {1, 0}, {0, 1}, {3, 3}});
    EdgeList k5WithLoops = complete(5);
    k5WithLoops.edges.insert(k5WithLoops.edges.end(), {{2, 2}, {4, 3}});
    struct Case {
        const char* name;
        EdgeList g;
        bool planar;
    };
    const Case cases[] = {
        {"Empty", EdgeList{}, true},
        {"Isolated nodes", EdgeList{7, {}}, true},
        {"K4", complete(4), true},
        {"K5", complete(5), false},
        {"K5 minus an edge", k5MinusEdge, true},
        {"K3,3", completeBipartite(3, 3), false},
        {"K3,3 minus an edge", k33MinusEdge, true},
        {"K4 with loops and repeated edges", loopsAndRepeats, true},
        {"K5 with loops", k5WithLoops, false},
        {"Grid 6x6", grid(6, 6), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boostIsPlanar(c.g), c.planar);
    }
}

} // namespace
} // namespace svl::test
