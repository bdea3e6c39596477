/*
 * Checks the bridges between edge lists and graphs by building graphs, changing them and comparing
 * the results with values worked out by hand. The cases in CHANGES edit a six-node cycle between
 * two snapshots, and the cases in LAYOUTS place the same four nodes in different ways. Nodes are
 * mostly reached through the idOf that fromGraph fills, not through assumed ids, so a test fills
 * it again after a removal.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GraphBuilders.h"

namespace svl::test {
namespace {

std::vector<svl::edge> edgesOf(const svl::Graph& g) {
    std::vector<svl::edge> edges;
    for (svl::edge e : iterate(g.allEdges())) {
        edges.push_back(e);
    }
    return edges;
}

TEST(GraphBuilders, EdgeListSurvivesTheRoundTripThroughAGraph) {
    for (Family f : allPlanarFamilies()) {
        SCOPED_TRACE(familyName(f));
        const EdgeList list = relabel(planarFamily(f, 200, 3), 4);
        const auto graph = toGraph(list);
        EXPECT_EQ(graph->nodeCount(), list.nodes);
        std::vector<svl::node> idOf;
        const EdgeList back = fromGraph(*graph, &idOf);
        EXPECT_EQ(back.nodes, list.nodes);
        // Vector equality covers order and direction: edge j must come back as edge j, from the
        // same source to the same target.
        EXPECT_EQ(back.edges, list.edges);
        ASSERT_EQ(idOf.size(), list.nodes);
        const std::vector<svl::edge> edges = edgesOf(*graph);
        ASSERT_EQ(edges.size(), list.edges.size());
        for (std::size_t j = 0; j < edges.size(); ++j) {
            EXPECT_EQ(graph->sourceOf(edges[j]), idOf[list.edges[j].first]);
            EXPECT_EQ(graph->targetOf(edges[j]), idOf[list.edges[j].second]);
        }
    }
}

TEST(GraphBuilders, FromGraphNumbersTheSurvivorsOfRemovalsCompactly) {
    const auto graph = toGraph(wheel(8));
    std::vector<svl::node> before;
    fromGraph(*graph, &before);
    graph->removeNode(before[0]); // the hub, with its seven spokes
    graph->removeNode(before[5]);
    std::vector<svl::node> idOf;
    const EdgeList list = fromGraph(*graph, &idOf);
    EXPECT_EQ(list.nodes, 6u);
    // Nodes 0 and 5 are gone, so 1, 2, 3, 4, 6, 7 become 0 to 5; the rim edge 6-7 turns into 4-5
    // and 7-1 into 5-0.
    const std::vector<svl::node> expectedIds = {before[1], before[2], before[3],
                                                before[4], before[6], before[7]};
    EXPECT_EQ(idOf, expectedIds);
    // What is left of the rim: 1-2-3-4 and 6-7-1, renumbered.
    const std::vector<std::pair<unsigned, unsigned>> expectedEdges = {
        {0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 0}};
    EXPECT_EQ(list.edges, expectedEdges);
    EXPECT_TRUE(fromGraph(*toGraph(EdgeList{})).edges.empty());
}

struct Change {
    const char* name;
    std::function<void(svl::Graph&)> apply;
    // Empty when the snapshot must not change, else a part of the difference it must report.
    const char* difference;
};

// Numbers the nodes afresh on each call, so i counts the nodes present at that moment; after a
// removal the same i can mean another node.
svl::node nodeAt(svl::Graph& g, unsigned i) {
    std::vector<svl::node> idOf;
    fromGraph(g, &idOf);
    return idOf[i];
}

const Change CHANGES[] = {
    {"Nothing", [](svl::Graph&) {}, ""},
    {"SubGraphAddedAndRemoved", [](svl::Graph& g) { g.removeSubGraph(g.cloneSubGraph("work")); },
     ""},
    {"NodeAddedAndRemoved", [](svl::Graph& g) { g.removeNode(g.newNode()); }, ""},
    {"NodeAdded", [](svl::Graph& g) { g.newNode(); }, "node count 6 vs 7"},
    {"EdgeRemoved", [](svl::Graph& g) { g.removeEdge(g.anyEdge()); }, "edge count"},
    {"EdgeReAdded",
     [](svl::Graph& g) {
         const svl::edge e = g.anyEdge();
         // The ends are read while e still exists. The new edge joins the same nodes in the same
         // direction, so the ids are what gives the change away.
         const svl::node s = g.sourceOf(e), t = g.targetOf(e);
         g.removeEdge(e);
         g.newEdge(s, t);
     },
     "edge #0: id"},
    {"SubGraphLeft", [](svl::Graph& g) { g.cloneSubGraph("work"); }, "sub-graphs [] vs [work]"},
    {"EdgeAddedAndNodeRemoved",
     [](svl::Graph& g) {
         // The chord makes 7 edges and node 5 takes its two with it, which leaves 5 where there
         // were 6. Both counts then differ, and diff names the nodes first.
         g.newEdge(nodeAt(g, 0), nodeAt(g, 3));
         g.removeNode(nodeAt(g, 5));
     },
     "node count"},
};

class SnapshotChanges : public ::testing::TestWithParam<Change> {};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(SnapshotChanges, SnapshotSeesExactlyTheChangesThatRemain) {
    const Change& c = GetParam();
    const auto graph = toGraph(cycle(6));
    const GraphSnapshot before = snapshot(*graph);
    // Two graphs built alike must get the same ids, or snapshots could not be compared across
    // graphs.
    EXPECT_EQ(before, snapshot(*toGraph(cycle(6))));
    c.apply(*graph);
    const GraphSnapshot after = snapshot(*graph);
    const std::string difference = c.difference;
    // Equality and diff are separate code, so both are held to the same verdict.
    EXPECT_EQ(before == after, difference.empty()) << before.diff(after);
    EXPECT_NE(before.diff(after).find(difference), std::string::npos) << before.diff(after);
    // Needed besides the search above, which finds an empty text in any string.
    EXPECT_EQ(before.diff(after).empty(), difference.empty());
}

INSTANTIATE_TEST_SUITE_P(GraphBuilders, SnapshotChanges, ::testing::ValuesIn(CHANGES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GraphBuilders, SnapshotSeesAChangedIncidenceOrder) {
    // Graph operations cannot turn a rotation without changing ids, so the change is made on a
    // copy of the snapshot: what an embedding step that forgot to restore the order would leave.
    const GraphSnapshot before = snapshot(*toGraph(star(4)));
    // Node 0 is the hub and owns entries 0 to 2, so the swap below stays inside its list and
    // leaves counts, ids and ends as they were.
    ASSERT_EQ(before.incidenceStart[1], 3u);
    GraphSnapshot after = before;
    std::swap(after.incidence[0], after.incidence[2]);
    EXPECT_NE(before, after);
    EXPECT_NE(before.diff(after).find("incidence of node " + std::to_string(before.nodes[0])),
              std::string::npos)
        << before.diff(after);
}

struct LayoutCase {
    const char* name;
    std::vector<svl::Coord> coords;
    const char* reason; // empty for a plane layout on the grid
};

// Without the grid test OffTheGrid would pass: (2, 0.5) rounds to (2, 1), the point node 3 has in
// Plane. In Crossing the edge 2-3 runs down x = 2 from y = 3 to y = -1 and meets edge 0-1 at (2,
// 0).
const LayoutCase LAYOUTS[] = {
    {"Plane", {{0, 0}, {4, 0}, {2, 3}, {2, 1}}, ""},
    {"NegativeCoordinates", {{-5, -5}, {4, -5}, {0, 3}, {0, 0}}, ""},
    {"Crossing", {{0, 0}, {4, 0}, {2, 3}, {2, -1}}, "meet outside"},
    {"NodeOnEdge", {{0, 0}, {4, 0}, {2, 3}, {1, 0}}, "lies on"},
    {"OffTheGrid", {{0, 0}, {4, 0}, {2, 3}, {2, 0.5f}}, "node 3 (id "},
    {"NonZeroDepth", {{0, 0}, {4, 0}, {2, 3, 1}, {2, 1}}, "node 2 (id "},
    {"Beyond32Bits", {{0, 0}, {4e9f, 0}, {2, 3}, {2, 1}}, "not on the integer grid"},
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// A triangle 0-1-2 with a pendant edge 2-3.
TEST_P(Layouts, LayoutCheckFindsWhatIsWrong) {
    const LayoutCase& c = GetParam();
    const auto graph = toGraph(EdgeList{4, {{0, 1}, {1, 2}, {2, 0}, {2, 3}}});
    svl::LayoutProperty layout(graph.get());
    std::vector<svl::node> idOf;
    fromGraph(*graph, &idOf);
    for (unsigned i = 0; i < 4; ++i) {
        layout.setNodeValue(idOf[i], c.coords[i]);
    }
    std::string why;
    const std::string reason = c.reason;
    EXPECT_EQ(isPlaneLayout(*graph, layout, why), reason.empty()) << why;
    EXPECT_NE(why.find(reason), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(GraphBuilders, Layouts, ::testing::ValuesIn(LAYOUTS),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GraphBuilders, PositionsFollowTheNumberingOfFromGraph) {
    const auto graph = toGraph(path(5));
    std::vector<svl::node> idOf;
    fromGraph(*graph, &idOf);
    graph->removeNode(idOf[1]);
    // Needed because idOf still holds the removed node, which is no longer an element of the graph
    // and would fail the assertion in positions.
    fromGraph(*graph, &idOf);
    svl::LayoutProperty layout(graph.get());
    for (unsigned i = 0; i < idOf.size(); ++i) {
        // For i = 0 this gives y = -0.0, which rounds to the integer 0.
        layout.setNodeValue(idOf[i],
                            svl::Coord(static_cast<float>(10 * i), -static_cast<float>(i)));
    }
    const std::vector<Point> expected = {{0, 0}, {10, -1}, {20, -2}, {30, -3}};
    EXPECT_EQ(positions(*graph, layout, idOf), expected);
}

} // namespace
} // namespace svl::test
