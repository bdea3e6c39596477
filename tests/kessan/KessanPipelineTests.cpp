/*
 * Lays out whole graphs with Kessan, reads the coordinates back as integer grid points and checks
 * that no edges cross and that the graph is left unchanged. Most tests go through run, directly or
 * by plugin name. One test instead performs triangulation, map, ordering and drawing by hand,
 * because run removes its working nodes again and their positions could not be checked afterwards.
 */
#include <kessan/PlanarGraph.h>
#include <sorvel/Algorithm.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PluginLoader.h>

#include <Generators.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CanonicalCheck.h"
#include "Kessan.h"
#include "KessanTesting.h"

namespace {

using svl::Coord;
using svl::edge;
using svl::node;
using svl::test::EdgeList;
using svl::test::Point;

// Drawn coordinates are never negative, so an x below 0 after a run marks a node that got no
// position.
const Coord UNSET(-1, -1, -1);

struct Layout {
    bool ran = false;
    std::vector<Point> points;
};

// Fills the layout with UNSET, runs check and then run, and copies the points out before the local
// layout is destroyed. The points are read even if run returned false, so callers must test ran
// before they rely on them.
Layout layOut(svl::test::BuiltGraph& built) {
    svl::LayoutProperty layout(built.graph.get());
    layout.setAllNodeValue(UNSET);
    Kessan kessan = svl::test::kessanFor(built.graph.get(), &layout);
    std::string message;
    EXPECT_TRUE(kessan.check(message)) << message;
    Layout result;
    result.ran = kessan.run();
    std::string why;
    EXPECT_TRUE(svl::test::gridPoints(*built.graph, layout, built.nodes, result.points, why))
        << why;
    return result;
}

struct FamilyCase {
    svl::test::Family family;
    unsigned nodes;
    std::uint64_t seed;
};

std::vector<FamilyCase> familyCases() {
    std::vector<FamilyCase> cases;
    for (svl::test::Family family : svl::test::allPlanarFamilies()) {
        // The six sizes up to 120 get four seeds and the two larger ones a single seed, which
        // makes 26 cases per family.
        for (unsigned n : {4u, 5u, 7u, 12u, 33u, 120u, 700u, 2000u}) {
            // Small graphs are cheap: several shapes of each.
            const unsigned seeds = n <= 120 ? 4 : 1;
            for (unsigned s = 0; s < seeds; ++s) {
                // The seed mixes size, repetition and family, so cases differ in more than their
                // size. For n = 4 and s = 1 it is 31676 + 131 plus the family's value.
                cases.push_back(
                    {family, n, n * 7919ull + s * 131ull + static_cast<unsigned>(family)});
            }
        }
    }
    return cases;
}

std::string describe(const FamilyCase& c) {
    return svl::test::caseLabel(c.family, c.nodes, c.seed);
}

// After run the caller's graph is exactly as it was, every node sits on the grid, and the
// user's edges do not cross.
TEST(KessanPipeline, DrawsEveryFamilyCrossingFreeAndRestoresTheGraph) {
    for (const FamilyCase& c : familyCases()) {
        SCOPED_TRACE(describe(c));
        const EdgeList list =
            svl::test::relabel(svl::test::planarFamily(c.family, c.nodes, c.seed), c.seed);
        auto built = svl::test::build(list);
        // Must come before layOut, which adds working elements to this same graph and removes them
        // again.
        const auto before = svl::test::snapshot(*built.graph);
        const Layout layout = layOut(built);
        ASSERT_TRUE(layout.ran);
        EXPECT_EQ(before.diff(svl::test::snapshot(*built.graph)), "");
        for (std::size_t i = 0; i < layout.points.size(); ++i) {
            ASSERT_GE(layout.points[i].x, 0) << "node " << i << " has no coordinate";
        }
        std::string why;
        // The check uses the original edge list, so only the user's edges count, not those added
        // to triangulate.
        EXPECT_TRUE(svl::test::isPlaneDrawing(layout.points, list, why)) << why;
    }
}

// The whole triangulated map, as the pipeline builds it: canonical order, and a plane
// drawing that fills exactly the grid of its size.
TEST(KessanPipeline, DrawsTheTriangulatedMapWithinTheGridOfItsSize) {
    for (const FamilyCase& c : familyCases()) {
        // The 2000-node cases are drawn only through run, in the test above.
        if (c.nodes > 700) {
            continue;
        }
        SCOPED_TRACE(describe(c));
        auto built = svl::test::build(
            svl::test::relabel(svl::test::planarFamily(c.family, c.nodes, c.seed), c.seed));
        std::vector<node> addedNodes;
        std::vector<edge> addedEdges;
        svl::triangulate2(built.graph.get(), addedNodes, addedEdges);
        std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(built.graph.get()));
        ASSERT_NE(map, nullptr);
        std::vector<node> order;
        // The invalid edge lets the ordering pick its own start. The grid and the corners checked
        // below do not depend on which edge that is.
        svl::canonicalOrdering(map.get(), order, edge());
        std::string why;
        ASSERT_TRUE(svl::test::isCanonicalOrdering(map.get(), order, why)) << why;

        svl::LayoutProperty layout(built.graph.get());
        Kessan kessan = svl::test::kessanFor(built.graph.get(), &layout);
        ASSERT_TRUE(kessan.drawFPP(map.get(), order));

        // Every node of the map by index, and its edges between those indices.
        std::vector<node> nodes;
        // Map ids need not be consecutive, so this table turns them into positions in nodes.
        // Points and edges must use the same positions for the crossing check to pair them
        // correctly.
        std::unordered_map<std::uint32_t, unsigned> index;
        for (node n : svl::iterate(map->allNodes())) {
            index.emplace(n.id, static_cast<unsigned>(nodes.size()));
            nodes.push_back(n);
        }
        EdgeList mapEdges{static_cast<unsigned>(nodes.size()), {}};
        for (edge e : svl::iterate(map->allEdges())) {
            mapEdges.edges.emplace_back(index.at(map->sourceOf(e).id),
                                        index.at(map->targetOf(e).id));
        }
        std::vector<Point> points;
        ASSERT_TRUE(svl::test::gridPoints(*map, layout, nodes, points, why)) << why;
        const std::int64_t n = static_cast<std::int64_t>(nodes.size());
        for (const Point& p : points) {
            // For n nodes the grid is 2n - 4 wide and n - 2 high: 6 by 3 for five nodes.
            ASSERT_TRUE(0 <= p.x && p.x <= 2 * n - 4 && 0 <= p.y && p.y <= n - 2)
                << "(" << p.x << ", " << p.y << ") outside the grid of " << n << " nodes";
        }
        // The first two nodes of the order are the ends of the base and the last one is the tip.
        // With five nodes they sit at (0, 0), (6, 0) and (3, 3): the sides rise with slope 1 and
        // -1, so the tip is half as high as the base is wide.
        EXPECT_EQ(points[index.at(order[0].id)], (Point{0, 0}));
        EXPECT_EQ(points[index.at(order[1].id)], (Point{2 * n - 4, 0}));
        EXPECT_EQ(points[index.at(order.back().id)], (Point{n - 2, n - 2}));
        EXPECT_TRUE(svl::test::isPlaneDrawing(points, mapEdges, why)) << why;
    }
}

TEST(KessanPipeline, GivesTheSameCoordinatesForTheSameGraphBuiltTheSameWay) {
    for (const FamilyCase& c : {FamilyCase{svl::test::Family::Mixed, 300, 11},
                                FamilyCase{svl::test::Family::Triangulation, 300, 12},
                                FamilyCase{svl::test::Family::Tree, 300, 13}}) {
        SCOPED_TRACE(describe(c));
        const EdgeList list =
            svl::test::relabel(svl::test::planarFamily(c.family, c.nodes, c.seed), c.seed);
        // Two separate graphs, so the second layout cannot gain from anything the first one left
        // in its graph. Ids and insertion order are the same in both.
        auto first = svl::test::build(list);
        auto second = svl::test::build(list);
        const Layout a = layOut(first);
        const Layout b = layOut(second);
        ASSERT_TRUE(a.ran && b.ran);
        EXPECT_EQ(a.points, b.points);
    }
}

// A graph far deeper than any call stack: nothing on the way recurses on its size.
TEST(KessanPipeline, LaysOutALongPath) {
    const EdgeList list = svl::test::path(200000);
    auto built = svl::test::build(list);
    const Layout layout = layOut(built);
    ASSERT_TRUE(layout.ran);
    // Only the counts are compared here, which shows that no working node or edge stayed behind.
    EXPECT_EQ(built.graph->nodeCount(), list.nodes);
    EXPECT_EQ(built.graph->edgeCount(), list.edges.size());
}

TEST(KessanPipeline, AppliesThroughTheFrameworkByName) {
    const EdgeList list = svl::test::grid(6, 5);
    auto built = svl::test::build(list);
    svl::LayoutProperty layout(built.graph.get());
    std::string message;
    ASSERT_TRUE(svl::applyLayoutAlgorithm(built.graph.get(), "Kessan", &layout, message))
        << message;
    std::vector<Point> points;
    std::string why;
    ASSERT_TRUE(svl::test::gridPoints(*built.graph, layout, built.nodes, points, why)) << why;
    EXPECT_TRUE(svl::test::isPlaneDrawing(points, list, why)) << why;

    // Five nodes joined pairwise have 10 edges, one more than the 3 * 5 - 6 = 9 a simple planar
    // graph can have, so the algorithm must be refused. The same message string is passed again
    // and must then hold exactly the refusal.
    auto k5 = svl::test::build(svl::test::complete(5));
    svl::LayoutProperty k5Layout(k5.graph.get());
    EXPECT_FALSE(svl::applyLayoutAlgorithm(k5.graph.get(), "Kessan", &k5Layout, message));
    EXPECT_EQ(message, "The graph must be planar simple");
}

} // namespace

namespace {

// The layout of a sub-graph adds its working elements to the whole hierarchy and takes them
// out of the whole hierarchy again.
TEST(KessanPipeline, LaysOutASubGraphAndLeavesTheWholeHierarchyAsItWas) {
    const EdgeList list =
        svl::test::relabel(svl::test::planarFamily(svl::test::Family::Mixed, 80, 5), 5);
    auto built = svl::test::build(list);
    svl::Graph* sub = built.graph->cloneSubGraph("drawn", false);
    // The sub-graph leaves out a few nodes of the root.
    for (std::size_t i = 0; i < built.nodes.size(); i += 9) {
        // Takes out the nodes at positions 0, 9, 18 and so on, from the sub-graph only. The root
        // then has nodes and edges that the layout must neither draw nor disturb.
        sub->removeNode(built.nodes[i], false);
    }
    // Both snapshots follow the removals, so they describe the hierarchy just as run receives it.
    // Comparing the root as well catches working elements removed from the sub-graph but left in
    // its parent.
    const auto rootBefore = svl::test::snapshot(*built.graph);
    const auto subBefore = svl::test::snapshot(*sub);
    svl::LayoutProperty layout(sub);
    Kessan kessan = svl::test::kessanFor(sub, &layout);
    ASSERT_TRUE(kessan.run());
    EXPECT_EQ(rootBefore.diff(svl::test::snapshot(*built.graph)), "");
    EXPECT_EQ(subBefore.diff(svl::test::snapshot(*sub)), "");
    std::string why;
    // Edges are read from the sub-graph itself, because list still describes the whole root.
    EXPECT_TRUE(svl::test::isPlaneLayout(*sub, layout, why)) << why;
}

} // namespace
