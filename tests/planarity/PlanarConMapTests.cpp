/*
 * Computes planar maps of generated and hand-made graphs and checks them from several sides: the
 * elements match the source, the faces form a planar embedding, the source stays as it was, and
 * navigation along rotations and faces agrees with the links. Inputs start as edge lists, become
 * graphs through toGraph or foreignGraph, and go to computePlanarConMap; the resulting map is then
 * read through its public interface and handed to the helpers of MapChecks.h. Random inputs come
 * from fixed seeds, so a failing case can be run again.
 */
#include <sorvel/NodeMapIterator.h>
#include <sorvel/PlanarConMap.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoostOracle.h"
#include "Generators.h"
#include "GraphBuilders.h"
#include "MapChecks.h"
#include "PlanarConMapImpl.h"

namespace svl::test {
namespace {

// The order is the one the graph iterates in, which for a map is the rotation around n.
// Comparisons that only ask which edges are present must sort the result first.
std::vector<edge> incidence(const Graph& g, node n) {
    std::vector<edge> out;
    for (edge e : iterate(g.incidentEdges(n))) {
        out.push_back(e);
    }
    return out;
}

// The same nodes and edges under the same handles, with the same ends; the incidence order of
// each node a rearrangement of g's.
void expectSameElements(const Graph& g, const Graph& map) {
    // Nodes and edges are compared first because the loop below looks up g's nodes in map by the
    // same handles. A failed ASSERT leaves only this function, so the calling test still goes on
    // to its next check.
    const GraphSnapshot a = snapshot(g);
    const GraphSnapshot b = snapshot(map);
    ASSERT_EQ(a.nodes, b.nodes);
    ASSERT_EQ(a.edges, b.edges);
    for (node n : iterate(g.allNodes())) {
        std::vector<edge> before = incidence(g, n);
        std::vector<edge> after = incidence(map, n);
        // Sorting drops the order but keeps repeats, so an edge listed twice at a node in one
        // graph and once in the other still fails.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        ASSERT_EQ(before, after) << "incidence of node " << n.id;
    }
}

// Loops and parallel edges only on some graphs: the orientation rule is about simple maps.
EdgeList withLoopsAndParallels(EdgeList g) {
    // The count is taken before the list grows, so the added edges get no twins of their own. With
    // 7 edges, edges 0, 3 and 6 each gain a twin running the other way.
    const std::size_t m = g.edges.size();
    for (std::size_t i = 0; i < m; i += 3) {
        g.edges.emplace_back(g.edges[i].second, g.edges[i].first);
    }
    // With 6 nodes the loops sit at nodes 0 and 4.
    for (unsigned v = 0; v < g.nodes; v += 4) {
        g.edges.emplace_back(v, v);
    }
    return g;
}

TEST(PlanarConMap, EveryMapIsAPlanarEmbeddingOfItsGraph) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : {1u, 2u, 3u, 6u, 25u, 150u}) {
            for (std::uint64_t seed = 0; seed < 4; ++seed) {
                const EdgeList plain = relabel(planarFamily(f, n, seed), seed);
                for (const EdgeList& g : {plain, relabel(withLoopsAndParallels(plain), seed)}) {
                    SCOPED_TRACE(caseLabel(f, n, seed) +
                                 " edges=" + std::to_string(g.edges.size()));
                    auto graph = toGraph(g);
                    // A sub-graph with holes in its ids, and a foreign implementation.
                    Graph* sub = graph->cloneSubGraph("part");
                    // Where the sub-graph has just one node, this empties it, so the map of an
                    // empty graph is covered as well.
                    sub->removeNode(sub->anyNode());
                    auto foreign = foreignGraph(g);
                    for (Graph* source : {graph.get(), sub, foreign.get()}) {
                        // Taken anew for each source and compared only after map.reset(), so a
                        // change made while building the map or while destroying it shows up.
                        const GraphSnapshot before = snapshot(*source);
                        std::unique_ptr<PlanarConMap> map(computePlanarConMap(source));
                        ASSERT_NE(map, nullptr);
                        expectSameElements(*source, *map);
                        std::string why;
                        ASSERT_TRUE(hasPlanarFaces(*map, why)) << why;
                        // The cast gives access to checkInvariants of the implementation class;
                        // null would mean that computePlanarConMap returned an object of another
                        // class.
                        auto* ours = dynamic_cast<detail::PlanarConMapImpl*>(map.get());
                        ASSERT_NE(ours, nullptr);
                        ASSERT_TRUE(ours->checkInvariants(why)) << why;
                        map.reset();
                        ASSERT_EQ(snapshot(*source).diff(before), "");
                    }
                }
            }
        }
    }
}

// Everything a map shows, in the order it shows it: elements, ends, rotations, faces.
struct MapView {
    GraphSnapshot graph;
    std::vector<unsigned> faceBegin;
    std::vector<node> faceNodes;
    // One flat list, face after face, with no mark between two faces.
    std::vector<edge> faceEdges;
    // Vectors compare element by element, so two maps with equal faces listed in another order, or
    // with a face begun at another edge, count as different.
    friend bool operator==(const MapView&, const MapView&) = default;
};

MapView viewOf(PlanarConMap& map) {
    MapView v{snapshot(map), {}, {}, {}};
    map.getAllFaceNodes(v.faceBegin, v.faceNodes);
    for (Face f : iterate(map.getFaces())) {
        for (edge e : iterate(map.getFaceEdges(f))) {
            v.faceEdges.push_back(e);
        }
    }
    return v;
}

// A map of one of our graphs is built straight from the rotation; a map of any other
// implementation is copied through the interface and then reordered node by node. Both see
// the same adjacency, so they get the same rotation and must come out the same, also once
// the maps have changed and their faces are traced along the links.
TEST(PlanarConMap, MapsOfOurGraphsMatchMapsOfForeignCopies) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : {1u, 4u, 30u, 200u}) {
            for (std::uint64_t seed = 0; seed < 3; ++seed) {
                const EdgeList plain = relabel(planarFamily(f, n, seed), seed);
                for (const EdgeList& g : {plain, relabel(withLoopsAndParallels(plain), seed)}) {
                    SCOPED_TRACE(caseLabel(f, n, seed) +
                                 " edges=" + std::to_string(g.edges.size()));
                    auto ours = toGraph(g);
                    auto foreign = foreignGraph(g);
                    // Holes in the node and edge ids.
                    for (unsigned v = 1; v < g.nodes; v += 5) {
                        // Both graphs must lose the same nodes, or their maps could not be equal.
                        // In a list of 30 nodes these are 1, 6, 11, 16, 21 and 26.
                        ours->removeNode(node(v));
                        foreign->removeNode(node(v));
                    }
                    std::unique_ptr<PlanarConMap> a(computePlanarConMap(ours.get()));
                    std::unique_ptr<PlanarConMap> b(computePlanarConMap(foreign.get()));
                    ASSERT_NE(a, nullptr);
                    ASSERT_NE(b, nullptr);
                    ASSERT_EQ(viewOf(*a), viewOf(*b));
                    // A map without edges has nothing to remove, so the second comparison is
                    // skipped for it.
                    if (a->edgeCount() != 0) {
                        for (PlanarConMap* map : {a.get(), b.get()}) {
                            // Each map picks its own edge and node, so the views can match
                            // afterwards only if anyEdge and anyNode choose alike in both.
                            map->removeEdge(map->anyEdge());
                            // The target is read from a in both rounds. In a itself source and
                            // target are therefore the same node and the new edge is a loop; b
                            // gets the same loop when its anyNode names the same node.
                            map->newEdge(map->anyNode(), node(a->anyNode().id));
                        }
                        ASSERT_EQ(viewOf(*a), viewOf(*b));
                    }
                }
            }
        }
    }
}

TEST(PlanarConMap, TriangulatedMapsFollowTheOrientationRule) {
    for (unsigned n : {3u, 4u, 5u, 10u, 60u, 400u}) {
        for (std::uint64_t seed = 0; seed < 6; ++seed) {
            SCOPED_TRACE("n=" + std::to_string(n) + " seed=" + std::to_string(seed));
            auto graph = toGraph(relabel(randomTriangulation(n, seed), seed));
            std::unique_ptr<PlanarConMap> map(computePlanarConMap(graph.get()));
            ASSERT_NE(map, nullptr);
            // A simple triangulation with n >= 3 nodes has 3n - 6 edges, and Euler's formula then
            // gives 2n - 4 faces: 2 for n = 3, 116 for n = 60.
            EXPECT_EQ(map->faceCount(), 2 * n - 4);
            std::string why;
            EXPECT_TRUE(followsOrientationRule(*map, why)) << why;
        }
    }
}

// A triangulation is simple, so a neighbour stands for exactly one edge and the node given to the
// iterator fixes where its walk starts. Parallel edges would make that start ambiguous.
TEST(PlanarConMap, NodeMapIteratorWalksTheRotationFromTheNodeAfterTheGivenOne) {
    auto graph = toGraph(relabel(randomTriangulation(80, 7), 7));
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(graph.get()));
    ASSERT_NE(map, nullptr);
    for (node n : iterate(map->allNodes())) {
        for (edge start : iterate(map->incidentEdges(n))) {
            std::vector<node> expected;
            // The walk stops on its return to start, so the neighbour across start is left out: a
            // node of degree 5 yields 4 nodes. The loop also checks on the way that predCycleEdge
            // undoes succCycleEdge.
            for (edge e = map->succCycleEdge(start, n); e != start; e = map->succCycleEdge(e, n)) {
                expected.push_back(map->oppositeOf(e, n));
                ASSERT_EQ(map->predCycleEdge(map->succCycleEdge(e, n), n), e);
            }
            std::vector<node> got;
            // The arguments are the map, the neighbour to start after, and last the node whose
            // rotation is walked.
            for (node m :
                 iterate<node>(new NodeMapIterator(map.get(), map->oppositeOf(start, n), n))) {
                got.push_back(m);
            }
            ASSERT_EQ(got, expected);
        }
    }
}

TEST(PlanarConMap, NonPlanarGraphsGiveNoMapAndStayAsTheyWere) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        // The modulus needs at least 11 families in the list. Seeds 0 to 10 take each of these
        // once and seeds 11 to 19 take the first nine again, while seed % 2 alternates the last
        // argument of plusKuratowski.
        const EdgeList g = relabel(
            plusKuratowski(planarFamily(allPlanarFamilies()[seed % 11], 30, seed), seed, seed % 2),
            seed);
        auto graph = toGraph(g);
        const GraphSnapshot before = snapshot(*graph);
        EXPECT_EQ(computePlanarConMap(graph.get()), nullptr);
        EXPECT_EQ(snapshot(*graph).diff(before), "");
    }
}

struct FaceCase {
    const char* name;
    EdgeList graph;
    // Each size counts edge sides, so an edge with the same face on both sides counts twice, and
    // the sizes add up to twice the number of edges.
    std::vector<unsigned> faceSizes; // sorted
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const FaceCase& c, std::ostream* os) {
    *os << c.name;
}

// An isolated node contributes no face, hence the empty lists at the top. PathOfThree has two
// edges and a single face that runs along both sides of each, giving 4. Faces are counted per
// component, so two separate triangles have four faces, not three.
const FaceCase FACE_CASES[] = {
    {"Empty", {0, {}}, {}},
    {"OneNode", {1, {}}, {}},
    {"SingleEdge", {2, {{0, 1}}}, {2}},
    {"Triangle", {3, {{0, 1}, {1, 2}, {2, 0}}}, {3, 3}},
    {"PathOfThree", {3, {{0, 1}, {1, 2}}}, {4}},
    {"Loop", {1, {{0, 0}}}, {1, 1}},
    {"Digon", {2, {{0, 1}, {0, 1}}}, {2, 2}},
    {"TwoTriangles", {6, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}}}, {3, 3, 3, 3}},
    {"K4", complete(4), {3, 3, 3, 3}},
};

class SmallMaps : public ::testing::TestWithParam<FaceCase> {};

TEST_P(SmallMaps, FacesMatchTheTable) {
    const FaceCase& c = GetParam();
    auto graph = toGraph(c.graph);
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(graph.get()));
    ASSERT_NE(map, nullptr);
    std::vector<unsigned> sizes;
    for (Face f : iterate(map->getFaces())) {
        unsigned size = 0;
        for ([[maybe_unused]] edge e : iterate(map->getFaceEdges(f))) {
            ++size;
        }
        sizes.push_back(size);
    }
    // The table lists sizes in ascending order, while the map may number its faces in any order.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, c.faceSizes);
    std::string why;
    EXPECT_TRUE(hasPlanarFaces(*map, why)) << why;
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores and requires them to be unique.
INSTANTIATE_TEST_SUITE_P(PlanarConMap, SmallMaps, ::testing::ValuesIn(FACE_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PlanarConMap, SubGraphOfAMapKeepsItsCyclicOrder) {
    auto graph = toGraph(relabel(randomTriangulation(60, 3), 3));
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(graph.get()));
    ASSERT_NE(map, nullptr);
    const unsigned faces = map->faceCount();
    Graph* sub = map->cloneSubGraph("unnamed");
    std::vector<node> doomed;
    unsigned i = 0;
    for (node n : iterate(sub->allNodes())) {
        // Positions 0, 3, 6 and so on are taken, 20 of the 60 nodes. They are collected first and
        // removed afterwards, so the sub-graph does not change under its own iterator.
        if (i++ % 3 == 0) {
            doomed.push_back(n);
        }
    }
    for (node n : doomed) {
        sub->removeNode(n, false);
    }
    for (node n : iterate(sub->allNodes())) {
        // The expected order is the map's rotation with the lost edges left out. The lists are
        // compared as they stand, so the first edge must match too, not just the cyclic order.
        std::vector<edge> expected;
        for (edge e : incidence(*map, n)) {
            if (sub->isElement(e)) {
                expected.push_back(e);
            }
        }
        ASSERT_EQ(incidence(*sub, n), expected);
    }
    // The map itself did not change, so neither did its faces.
    EXPECT_EQ(map->nodeCount(), 60u);
    EXPECT_EQ(map->faceCount(), faces);
    map->removeSubGraph(sub);
}

TEST(PlanarConMap, FacesAreRetracedAfterTheMapChanges) {
    auto graph = toGraph(relabel(randomTriangulation(30, 5), 5));
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(graph.get()));
    ASSERT_NE(map, nullptr);
    // 2 * 30 - 4 faces, from 30 nodes and 84 edges. Reading the count here also means that faces
    // were already asked for before the map changes.
    ASSERT_EQ(map->faceCount(), 56u);
    // Removing an edge of a triangulation merges its two faces into one.
    map->removeEdge(map->anyEdge());
    // Euler's formula with 30 nodes and 83 edges: 30 - 83 + 55 = 2.
    EXPECT_EQ(map->faceCount(), 55u);
    std::string why;
    EXPECT_TRUE(hasPlanarFaces(*map, why)) << why;
    EXPECT_TRUE(dynamic_cast<detail::PlanarConMapImpl&>(*map).checkInvariants(why)) << why;
    // A new node with one edge adds no face but lengthens one.
    const node n = map->newNode();
    map->newEdge(n, map->anyNode());
    // One node and one edge more cancel out in Euler's formula: 31 - 84 + 55 = 2.
    EXPECT_EQ(map->faceCount(), 55u);
    EXPECT_TRUE(hasPlanarFaces(*map, why)) << why;
}

TEST(PlanarConMap, FaceNavigationRefusesWhatIsNotAMapOrNotIncident) {
    auto graph = toGraph(complete(4));
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(graph.get()));
    ASSERT_NE(map, nullptr);
    const edge e01 = map->anyEdge();
    const node n0 = map->sourceOf(e01);
    const node n1 = map->targetOf(e01);
    // Both start out invalid, which the loop relies on: the first node that is not an end of e01
    // goes to n2, and once n2 is valid the second goes to n3.
    node n2, n3;
    for (node n : iterate(map->allNodes())) {
        if (n != n0 && n != n1) {
            (n2.isValid() ? n3 : n2) = n;
        }
    }
    EXPECT_TRUE(nextFaceEdge(map.get(), e01, n1).isValid());
    // The same edge and node as in the call above, but on the plain graph, so only the kind of
    // graph can make the result invalid.
    EXPECT_FALSE(nextFaceEdge(graph.get(), e01, n1).isValid());
    EXPECT_FALSE(nextFaceEdge(map.get(), e01, n2).isValid());
    EXPECT_FALSE(map->succCycleEdge(e01, n3).isValid());
    EXPECT_FALSE(map->predCycleEdge(e01, n3).isValid());
    // In K4 the two nodes are neighbours, so the iterator is empty here only because the graph is
    // not a map.
    EXPECT_FALSE(NodeMapIterator(graph.get(), n1, n0).hasNext());

    // A node that is not a neighbour: nothing to walk.
    auto pathGraph = toGraph(path(3));
    std::unique_ptr<PlanarConMap> pathMap(computePlanarConMap(pathGraph.get()));
    ASSERT_NE(pathMap, nullptr);
    EXPECT_FALSE(NodeMapIterator(pathMap.get(), node(2), node(0)).hasNext());
    // Node 1 has the neighbours 0 and 2. Starting after 2, the iterator yields 0 and stops before
    // it reaches 2 again.
    NodeMapIterator fromEnd(pathMap.get(), node(2), node(1));
    ASSERT_TRUE(fromEnd.hasNext());
    EXPECT_EQ(fromEnd.next(), node(0));
    EXPECT_FALSE(fromEnd.hasNext());
}

TEST(PlanarConMap, MapsOfMapsAreMapsOfTheSameGraph) {
    auto graph = toGraph(relabel(planarFamily(Family::Mixed, 90, 11), 11));
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(graph.get()));
    ASSERT_NE(map, nullptr);
    std::unique_ptr<PlanarConMap> again(computePlanarConMap(map.get()));
    ASSERT_NE(again, nullptr);
    // Compared with the first graph rather than with the map in between, so the handles must
    // survive both rounds.
    expectSameElements(*graph, *again);
    std::string why;
    EXPECT_TRUE(hasPlanarFaces(*again, why)) << why;
}

} // namespace
} // namespace svl::test
