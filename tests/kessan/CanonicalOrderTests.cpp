/*
 * Runs canonicalOrdering on planar maps and compares the order with answers worked out by hand on
 * tiny graphs and with a literal peeling on larger ones. Edge lists become graphs, graphs become
 * maps, and a map is then ordered from several start edges. Where the map is triangulated, the
 * order must put every node in place; on other maps it may stop early, and the literal peeling
 * must stop on the same inputs. Snapshots taken before the ordering show whether a call left
 * something behind in the map.
 */
#include <kessan/PlanarGraph.h>
#include <sorvel/Iterator.h>
#include <sorvel/PlanarConMap.h>

#include <Generators.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CanonicalCheck.h"
#include "KessanTesting.h"
#include "LiteralCanonicalOrder.h"

namespace {

using svl::edge;
using svl::node;
using svl::test::EdgeList;

// Takes ownership of the map that computePlanarConMap returns. The result can be null, so callers
// assert on it before they use the map. The map must not be used after the graph it was made from
// is gone.
std::unique_ptr<svl::PlanarConMap> mapOf(svl::Graph* g) {
    return std::unique_ptr<svl::PlanarConMap>(svl::computePlanarConMap(g));
}

// Copies the edges out first, so that callers can order the same map inside their loop with no
// iterator open on it.
std::vector<edge> edgesOf(const svl::Graph* g) {
    std::vector<edge> edges;
    for (edge e : svl::iterate(g->allEdges())) {
        edges.push_back(e);
    }
    return edges;
}

// Steps from e to the next edge of the face at e's target and returns that edge's far end. For a
// face a, b, c and e = a -> b this is c. It is the third corner only when the face is a triangle;
// on a longer face it is just the node after b.
node thirdOfFaceAfter(svl::Graph* map, edge e) {
    const node b = map->targetOf(e);
    return map->oppositeOf(svl::nextFaceEdge(map, e, b), b);
}

TEST(CanonicalOrdering, TriangleIsItsStartEdgeAndTheThirdNode) {
    auto built = svl::test::build({3, {{0, 1}, {1, 2}, {2, 0}}});
    auto map = mapOf(built.graph.get());
    ASSERT_NE(map, nullptr);
    for (edge e : edgesOf(map.get())) {
        // Earlier contents, longer or shorter, do not matter.
        for (std::size_t length : {0u, 2u, 7u}) {
            // No node of the map has this id, so an entry that is not overwritten shows up in the
            // comparison. The vector must also end with exactly three entries, whether it grew
            // from 0 or 2 or shrank from 7.
            std::vector<node> order(length, node(12345));
            svl::canonicalOrdering(map.get(), order, e);
            const std::vector<node> expected = {map->sourceOf(e), map->targetOf(e),
                                                thirdOfFaceAfter(map.get(), e)};
            EXPECT_EQ(order, expected);
        }
    }
}

// With four nodes the answer is forced. The start edge a, b and the third corner c of its face
// form the outer triangle, and d lies inside. The order is filled from the back: c is peeled first
// and so comes last, which leaves d for the third place. With start edge 0 -> 1 and c = 2, the
// order is 0, 1, 3, 2.
TEST(CanonicalOrdering, CompleteGraphOnFourNodesPutsTheFaceAfterTheStartEdgeLast) {
    auto built = svl::test::build(svl::test::complete(4));
    auto map = mapOf(built.graph.get());
    ASSERT_NE(map, nullptr);
    for (edge e : edgesOf(map.get())) {
        const node a = map->sourceOf(e);
        const node b = map->targetOf(e);
        const node c = thirdOfFaceAfter(map.get(), e);
        node d;
        // Exactly one of the four nodes is none of a, b and c, so d is valid after the loop.
        for (node n : built.nodes) {
            if (n != a && n != b && n != c) {
                d = n;
            }
        }
        std::vector<node> order;
        svl::canonicalOrdering(map.get(), order, e);
        EXPECT_EQ(order, (std::vector<node>{a, b, d, c}));
    }
}

TEST(CanonicalOrdering, TheInvalidStartEdgeMeansAnyEdge) {
    auto built = svl::test::build(svl::test::relabel(svl::test::randomTriangulation(40, 3), 4));
    auto map = mapOf(built.graph.get());
    ASSERT_NE(map, nullptr);
    std::vector<node> fromInvalid;
    std::vector<node> fromAny;
    svl::canonicalOrdering(map.get(), fromInvalid, edge());
    // The two orders must be identical, not just both canonical, so another choice of default
    // start edge fails here.
    svl::canonicalOrdering(map.get(), fromAny, map->anyEdge());
    EXPECT_EQ(fromInvalid, fromAny);
}

struct MapCase {
    std::string name;
    EdgeList graph;
};

std::vector<MapCase> triangulatedCases() {
    std::vector<MapCase> cases;
    // Nine sizes with four seeds give 36 random triangulations. The name carries size and seed, so
    // a failing case can be built again by itself.
    for (unsigned n : {4u, 5u, 6u, 8u, 13u, 30u, 75u, 160u, 400u}) {
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            cases.push_back({"Triangulation" + std::to_string(n) + "Seed" + std::to_string(seed),
                             svl::test::relabel(svl::test::randomTriangulation(n, seed), seed)});
        }
    }
    // Nodes 0 and 5 are the poles and 1 to 4 the ring between them. The 12 edges are 3 * 6 - 6,
    // the most a simple planar graph on six nodes can have, so every face is a triangle.
    cases.push_back({"Octahedron",
                     {6,
                      {{0, 1},
                       {0, 2},
                       {0, 3},
                       {0, 4},
                       {5, 1},
                       {5, 2},
                       {5, 3},
                       {5, 4},
                       {1, 2},
                       {2, 3},
                       {3, 4},
                       {4, 1}}}});
    cases.push_back({"Wheel", svl::test::wheel(4)});
    return cases;
}

/// The start edges to try on a map: every edge of a small one, a seeded few of a large one,
/// and the invalid edge.
std::vector<edge> startEdges(const svl::Graph* map, std::uint64_t seed) {
    std::vector<edge> all = edgesOf(map);
    std::vector<edge> chosen{edge()};
    // A simple triangulation of n >= 3 nodes has 3n - 6 edges. With 8 nodes that is 18, and every
    // edge is tried; with 13 nodes it is 33, and the draws below are used.
    if (all.size() <= 30) {
        chosen.insert(chosen.end(), all.begin(), all.end());
        return chosen;
    }
    auto rng = svl::test::makeRng(seed);
    // Six draws with replacement: an edge can come up twice, so the result holds seven entries but
    // perhaps fewer distinct edges. The fixed seed repeats the same choice in each run.
    for (int i = 0; i < 6; ++i) {
        chosen.push_back(all[svl::test::uniformBelow(rng, all.size())]);
    }
    return chosen;
}

TEST(CanonicalOrdering, IsCanonicalAndEqualsTheLiteralPeelingOnTriangulations) {
    for (const MapCase& c : triangulatedCases()) {
        SCOPED_TRACE(c.name);
        auto built = svl::test::build(c.graph);
        auto map = mapOf(built.graph.get());
        ASSERT_NE(map, nullptr);
        // Taken once before the loop and compared after each start edge, when both orderings have
        // run, so a change made by either one is caught.
        const auto before = svl::test::snapshot(*map);
        for (edge e : startEdges(map.get(), c.graph.nodes)) {
            SCOPED_TRACE("start edge " + std::to_string(e.id));
            std::vector<node> fast;
            svl::canonicalOrdering(map.get(), fast, e);
            std::string why;
            // A map can have several canonical orders. This checks that the result is one of them;
            // the comparison with the literal peeling checks that it is the expected one.
            EXPECT_TRUE(svl::test::isCanonicalOrdering(map.get(), fast, why)) << why;
            std::vector<node> literal;
            ASSERT_TRUE(svl::test::literalCanonicalOrdering(map.get(), literal, e));
            EXPECT_EQ(fast, literal);
            EXPECT_EQ(before.diff(svl::test::snapshot(*map)), "");
        }
    }
}

// The maps the layout builds: every family triangulated by centre nodes, the start edge at
// the centre of the largest face, as the pipeline chooses it.
TEST(CanonicalOrdering, IsCanonicalAndEqualsTheLiteralPeelingOnStarTriangulatedFamilies) {
    for (svl::test::Family family : svl::test::allPlanarFamilies()) {
        for (unsigned n : {4u, 9u, 40u, 300u}) {
            const std::uint64_t seed = n * 31 + static_cast<unsigned>(family);
            SCOPED_TRACE(std::string(svl::test::familyName(family)) + " n=" + std::to_string(n) +
                         " seed=" + std::to_string(seed));
            auto built = svl::test::build(
                svl::test::relabel(svl::test::planarFamily(family, n, seed), seed));
            std::vector<node> addedNodes;
            std::vector<edge> addedEdges;
            // This adds nodes and edges to the graph itself, so the map has to be computed
            // afterwards to contain them.
            svl::triangulate2(built.graph.get(), addedNodes, addedEdges);
            auto map = mapOf(built.graph.get());
            ASSERT_NE(map, nullptr);
            node largest;
            unsigned degree = 0;
            for (node v : addedNodes) {
                // The strict comparison keeps the first of equal centres: degrees 4, 6, 6 pick the
                // second node. If no node was added, largest stays invalid, start does too, and
                // the ordering falls back to any edge.
                if (map->degreeOf(v) > degree) {
                    largest = v;
                    degree = map->degreeOf(v);
                }
            }
            edge start;
            if (largest.isValid()) {
                // Takes the first edge the iterator gives. It is read from the graph but used on
                // the map, which relies on both using the same edge ids.
                for (edge e : svl::iterate(built.graph->incidentEdges(largest))) {
                    start = e;
                    break;
                }
            }
            std::vector<node> fast;
            svl::canonicalOrdering(map.get(), fast, start);
            std::string why;
            EXPECT_TRUE(svl::test::isCanonicalOrdering(map.get(), fast, why)) << why;
            std::vector<node> literal;
            ASSERT_TRUE(svl::test::literalCanonicalOrdering(map.get(), literal, start));
            EXPECT_EQ(fast, literal);
        }
    }
}

// Ids far apart (most of the ids handed out were removed again) take the ranked path.
TEST(CanonicalOrdering, EqualsTheLiteralPeelingWhenIdsAreSparse) {
    const EdgeList list = svl::test::relabel(svl::test::randomTriangulation(120, 9), 9);
    std::unique_ptr<svl::Graph> graph(svl::newGraph());
    std::vector<node> nodes;
    for (unsigned i = 0; i < list.nodes; ++i) {
        // Each kept node follows 20 that are created and deleted. As long as deleted ids are not
        // handed out again at once, kept ids lie 21 apart and 120 nodes span about 2520 ids.
        for (int spare = 0; spare < 20; ++spare) {
            graph->removeNode(graph->newNode(), true);
        }
        // Positions in the edge list no longer match node ids, so the edges below are looked up
        // through this vector.
        nodes.push_back(graph->newNode());
    }
    for (const auto& [s, t] : list.edges) {
        graph->newEdge(nodes[s], nodes[t]);
    }
    auto map = mapOf(graph.get());
    ASSERT_NE(map, nullptr);
    for (edge e : startEdges(map.get(), 9)) {
        std::vector<node> fast;
        std::vector<node> literal;
        svl::canonicalOrdering(map.get(), fast, e);
        ASSERT_TRUE(svl::test::literalCanonicalOrdering(map.get(), literal, e));
        EXPECT_EQ(fast, literal);
    }
}

// Outside the contract a pass can find no chord-free candidate. The peeling then stops, the
// entries it could not fill stay invalid, and the map keeps no sub-graph; where the literal
// peeling gets through, both agree.
TEST(CanonicalOrdering, StopsWithInvalidEntriesOnMapsThatAreNotTriangulated) {
    const MapCase cases[] = {
        {"Cycle", svl::test::cycle(7)},
        {"Grid", svl::test::grid(4, 4)},
        {"Wheel", svl::test::wheel(8)},
        {"Outerplanar", svl::test::randomOuterplanar(12, 5)},
        {"TriangulationMinusEdges", svl::test::triangulationMinusEdges(30, 0.8, 2)},
    };
    unsigned stopped = 0;
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = svl::test::build(c.graph);
        auto map = mapOf(built.graph.get());
        ASSERT_NE(map, nullptr);
        const auto before = svl::test::snapshot(*map);
        for (edge e : startEdges(map.get(), 5)) {
            std::vector<node> fast;
            svl::canonicalOrdering(map.get(), fast, e);
            EXPECT_EQ(before.diff(svl::test::snapshot(*map)), "");
            // The order has one entry per node even when the peeling stops early; the gaps are
            // invalid nodes, not missing entries.
            ASSERT_EQ(fast.size(), map->nodeCount());
            const bool complete =
                std::none_of(fast.begin(), fast.end(), [](node n) { return !n.isValid(); });
            std::vector<node> literal;
            // The literal peeling must succeed exactly when the fast order has no gap. Its own
            // entries are compared only in that case.
            EXPECT_EQ(svl::test::literalCanonicalOrdering(map.get(), literal, e), complete);
            if (complete) {
                EXPECT_EQ(fast, literal);
            } else {
                ++stopped;
                // The source of the start edge is in place even after an early stop. An invalid
                // start edge has to be resolved to anyEdge first, as the ordering does.
                EXPECT_EQ(fast[0], map->sourceOf(e.isValid() ? e : map->anyEdge()));
            }
        }
    }
    // Without at least one early stop over all the cases, the branch for incomplete orders would
    // pass untested.
    EXPECT_GT(stopped, 0u);
}

} // namespace

namespace {

// Below three nodes, or without an edge to start from, nothing is written but invalid nodes.
TEST(CanonicalOrdering, LeavesOnlyInvalidEntriesWithoutAStartTriangle) {
    const svl::test::EdgeList lists[] = {{0, {}}, {2, {{0, 1}}}, {5, {}}};
    for (const auto& list : lists) {
        SCOPED_TRACE(std::to_string(list.nodes) + " nodes");
        auto built = svl::test::build(list);
        auto map = mapOf(built.graph.get());
        ASSERT_NE(map, nullptr);
        // Three stale entries must become 0, 2 or 5 invalid ones, so both the length and the old
        // contents have to be replaced. The two-node case does have an edge, but no third node.
        std::vector<node> order(3, node(7));
        svl::canonicalOrdering(map.get(), order, svl::edge());
        EXPECT_EQ(order, std::vector<node>(list.nodes, node()));
    }
}

} // namespace
