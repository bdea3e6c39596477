#include <kessan/PlanarGraph.h>
#include <sorvel/BiconnectedTest.h>
#include <sorvel/Iterator.h>
#include <sorvel/PlanarConMap.h>

#include <BoostOracle.h>
#include <Generators.h>
#include <GraphBuilders.h>
#include <MapChecks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iostream>
#include <list>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using svl::edge;
using svl::Graph;
using svl::node;
using svl::test::EdgeList;
using FaceList = std::vector<std::list<node>>;
using Pair = std::pair<std::uint32_t, std::uint32_t>;

const char* const STAR_WARNING = "[ERROR] : void svl::triangulate2(svl::Graph*, "
                                 "std::vector<svl::node>&, std::vector<svl::edge>&) : the graph "
                                 "must be planar\n";
const char* const CHORD_WARNING = "[ERROR] : void svl::triangulate(svl::Graph*, "
                                  "std::vector<svl::edge>&) : the graph must be planar\n";

/// Sends std::cerr into a string for the life of the object.
class CapturedStderr {
public:
    CapturedStderr() : m_old(std::cerr.rdbuf(m_out.rdbuf())) {}
    ~CapturedStderr() { std::cerr.rdbuf(m_old); }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    std::string text() const { return m_out.str(); }

private:
    std::ostringstream m_out;
    std::streambuf* m_old;
};

Pair unordered(node a, node b) {
    return a.id < b.id ? Pair(a.id, b.id) : Pair(b.id, a.id);
}

std::vector<Pair> endsOf(const Graph& g, const std::vector<edge>& edges, std::size_t from = 0) {
    std::vector<Pair> ends;
    for (std::size_t i = from; i < edges.size(); ++i) {
        ends.emplace_back(g.sourceOf(edges[i]).id, g.targetOf(edges[i]).id);
    }
    return ends;
}

FaceList facesOf(Graph* g) {
    FaceList faces;
    std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(g));
    if (map) {
        saveNodesOfFaces(map.get(), faces);
    }
    return faces;
}

/// What the triangulations start from: the same graph built again and made biconnected, with
/// its face list and the pairs its edges join. The framework is deterministic, so the ids are
/// those of the graph under test.
struct Start {
    std::vector<Pair> biconnectionEnds;
    FaceList faces;
    std::set<Pair> joined;
};

Start startOf(const EdgeList& list) {
    std::unique_ptr<Graph> twin = svl::test::toGraph(list);
    std::vector<edge> added;
    svl::BiconnectedTest::makeBiconnected(twin.get(), added);
    Start start{endsOf(*twin, added), facesOf(twin.get()), {}};
    for (edge e : svl::iterate(twin->allEdges())) {
        start.joined.insert(unordered(twin->sourceOf(e), twin->targetOf(e)));
    }
    return start;
}

/// The corner cutting written out on a plain deque: join the first and third node when they
/// are distinct and not yet joined and drop the second, else rotate by one.
std::vector<Pair> literalCuts(const FaceList& faces, std::set<Pair> joined) {
    std::vector<Pair> cuts;
    for (const std::list<node>& face : faces) {
        std::deque<node> f(face.begin(), face.end());
        std::size_t idle = 0;
        while (f.size() > 3 && idle < f.size()) {
            if (f[0] != f[2] && joined.insert(unordered(f[0], f[2])).second) {
                cuts.emplace_back(f[0].id, f[2].id);
                f.erase(f.begin() + 1);
                idle = 0;
            } else {
                ++idle;
            }
            std::rotate(f.begin(), f.begin() + 1, f.end());
        }
    }
    return cuts;
}

/// The graph after a triangulation: planar by Boost, simple, and, from three nodes on, every
/// face of its planar map a triangle.
void expectTriangulated(Graph* g) {
    const EdgeList list = svl::test::fromGraph(*g);
    EXPECT_TRUE(svl::test::boostIsPlanar(list));
    EXPECT_TRUE(svl::test::isSimple(list));
    if (g->nodeCount() < 3) {
        return;
    }
    const FaceList faces = facesOf(g);
    ASSERT_FALSE(faces.empty());
    for (const std::list<node>& face : faces) {
        ASSERT_EQ(face.size(), 3u);
    }
}

/// The reported elements are new, distinct and all that was added: removing them gives back
/// the graph exactly as it was.
void expectOnlyReportedAdditions(Graph* g, const svl::test::GraphSnapshot& before,
                                 const std::vector<node>& addedNodes,
                                 const std::vector<edge>& addedEdges) {
    std::set<std::uint32_t> nodeIds;
    for (node n : addedNodes) {
        ASSERT_TRUE(g->isElement(n));
        ASSERT_TRUE(nodeIds.insert(n.id).second) << "node " << n.id << " reported twice";
    }
    std::set<std::uint32_t> edgeIds;
    for (edge e : addedEdges) {
        ASSERT_TRUE(g->isElement(e));
        ASSERT_TRUE(edgeIds.insert(e.id).second) << "edge " << e.id << " reported twice";
    }
    ASSERT_EQ(g->nodeCount(), before.nodes.size() + addedNodes.size());
    ASSERT_EQ(g->edgeCount(), before.edges.size() + addedEdges.size());
    for (edge e : addedEdges) {
        g->removeEdge(e, true);
    }
    for (node n : addedNodes) {
        g->removeNode(n, true);
    }
    const std::string diff = svl::test::snapshot(*g).diff(before);
    EXPECT_TRUE(diff.empty()) << diff;
}

const node NODE_BEFORE(123456);
const edge EDGE_BEFORE(654321);

void checkStarTriangulation(const EdgeList& list) {
    const Start start = startOf(list);
    std::unique_ptr<Graph> g = svl::test::toGraph(list);
    const svl::test::GraphSnapshot before = svl::test::snapshot(*g);
    std::vector<node> addedNodes = {NODE_BEFORE};
    std::vector<edge> addedEdges = {EDGE_BEFORE};
    {
        CapturedStderr err;
        svl::triangulate2(g.get(), addedNodes, addedEdges);
        EXPECT_EQ(err.text(), "");
    }
    ASSERT_GE(addedNodes.size(), 1u);
    ASSERT_GE(addedEdges.size(), 1u);
    EXPECT_EQ(addedNodes.front(), NODE_BEFORE);
    EXPECT_EQ(addedEdges.front(), EDGE_BEFORE);
    addedNodes.erase(addedNodes.begin());
    addedEdges.erase(addedEdges.begin());

    // Biconnection edges first, then per face of four or more nodes its centre joined to the
    // face's nodes in list order.
    std::vector<Pair> expected = start.biconnectionEnds;
    std::size_t centres = 0;
    for (const std::list<node>& face : start.faces) {
        if (face.size() <= 3) {
            continue;
        }
        ASSERT_LT(centres, addedNodes.size());
        for (node v : face) {
            expected.emplace_back(addedNodes[centres].id, v.id);
        }
        ++centres;
    }
    EXPECT_EQ(addedNodes.size(), centres);
    EXPECT_EQ(endsOf(*g, addedEdges), expected);
    expectTriangulated(g.get());
    expectOnlyReportedAdditions(g.get(), before, addedNodes, addedEdges);
}

void checkChordTriangulation(const EdgeList& list) {
    const Start start = startOf(list);
    std::unique_ptr<Graph> g = svl::test::toGraph(list);
    const svl::test::GraphSnapshot before = svl::test::snapshot(*g);
    std::vector<edge> addedEdges = {EDGE_BEFORE};
    {
        CapturedStderr err;
        svl::triangulate(g.get(), addedEdges);
        EXPECT_EQ(err.text(), "");
    }
    ASSERT_GE(addedEdges.size(), 1u);
    EXPECT_EQ(addedEdges.front(), EDGE_BEFORE);
    addedEdges.erase(addedEdges.begin());

    std::vector<Pair> expected = start.biconnectionEnds;
    for (const Pair& cut : literalCuts(start.faces, start.joined)) {
        expected.push_back(cut);
    }
    EXPECT_EQ(endsOf(*g, addedEdges), expected);
    EXPECT_EQ(g->nodeCount(), before.nodes.size());
    expectTriangulated(g.get());
    expectOnlyReportedAdditions(g.get(), before, {}, addedEdges);
}

struct FamilyRun {
    svl::test::Family family;
    unsigned nodes;
    std::uint64_t seed;
};

std::vector<FamilyRun> familyRuns() {
    std::vector<FamilyRun> runs;
    for (svl::test::Family f : svl::test::allPlanarFamilies()) {
        for (unsigned n : {0u, 1u, 2u, 3u}) {
            runs.push_back({f, n, 1});
        }
        for (unsigned n : {4u, 5u, 7u, 12u, 31u, 90u}) {
            for (std::uint64_t seed = 1; seed <= 4; ++seed) {
                runs.push_back({f, n, seed * 7919 + n});
            }
        }
    }
    return runs;
}

EdgeList graphOf(const FamilyRun& run) {
    return svl::test::relabel(svl::test::planarFamily(run.family, run.nodes, run.seed),
                              run.seed + 1);
}

TEST(StarTriangulation, TriangulatesRandomPlanarGraphsAddingExactlyWhatItReports) {
    for (const FamilyRun& run : familyRuns()) {
        SCOPED_TRACE(svl::test::caseLabel(run.family, run.nodes, run.seed));
        checkStarTriangulation(graphOf(run));
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The map of the star-triangulated graph is the biconnected graph's map with the centres
// spliced into their faces, not a fresh embedding: a centre's spokes put in the wrong order,
// or a spoke beside the wrong end of its node, still gives triangles to trace but a rotation
// of the wrong genus or turned the wrong way. Our graphs, a sub-graph with holes in its ids,
// and a foreign implementation, which takes the embedding route.
TEST(StarTriangulation, MapOfTheResultIsAPlanarEmbeddingThatFollowsTheOrientationRule) {
    for (const FamilyRun& run : familyRuns()) {
        if (run.nodes < 4) {
            continue;
        }
        SCOPED_TRACE(svl::test::caseLabel(run.family, run.nodes, run.seed));
        const EdgeList list = graphOf(run);
        std::unique_ptr<Graph> graph = svl::test::toGraph(list);
        std::unique_ptr<Graph> withHoles = svl::test::toGraph(list);
        Graph* sub = withHoles->cloneSubGraph("part");
        sub->removeNode(sub->anyNode());
        std::unique_ptr<Graph> foreign = svl::test::foreignGraph(list);
        for (Graph* g : {graph.get(), sub, foreign.get()}) {
            if (g->nodeCount() < 4) {
                continue;
            }
            std::vector<node> addedNodes;
            std::vector<edge> addedEdges;
            svl::triangulate2(g, addedNodes, addedEdges);
            std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(g));
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->nodeCount(), g->nodeCount());
            EXPECT_EQ(map->edgeCount(), g->edgeCount());
            EXPECT_EQ(map->faceCount(), 2 * g->nodeCount() - 4);
            std::string why;
            ASSERT_TRUE(svl::test::hasPlanarFaces(*map, why)) << why;
            ASSERT_TRUE(svl::test::followsOrientationRule(*map, why)) << why;
        }
    }
}

TEST(ChordAvoidingTriangulation, TriangulatesRandomPlanarGraphsWithoutNewNodesOrRepeatedEdges) {
    for (const FamilyRun& run : familyRuns()) {
        SCOPED_TRACE(svl::test::caseLabel(run.family, run.nodes, run.seed));
        checkChordTriangulation(graphOf(run));
        if (HasFatalFailure()) {
            return;
        }
    }
}

struct WorkedCase {
    const char* name;
    EdgeList graph;
    unsigned starCentres;
    unsigned starEdges; // centre edges, without those of the biconnection
    unsigned chordEdges;
};

void PrintTo(const WorkedCase& c, std::ostream* os) {
    *os << c.name;
}

const WorkedCase WORKED[] = {
    {"Triangle", svl::test::cycle(3), 0, 0, 0},
    {"K4", svl::test::complete(4), 0, 0, 0},
    {"Square", svl::test::cycle(4), 2, 8, 2},
    {"Pentagon", svl::test::cycle(5), 2, 10, 4},
    {"Hexagon", svl::test::cycle(6), 2, 12, 6},
    {"Cycle40", svl::test::cycle(40), 2, 80, 74},
    // A square whose diagonal 0-2 already exists: only the other diagonal can be added.
    {"SquareWithDiagonal", {4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}}, 1, 4, 1},
    {"Wheel", svl::test::wheel(7), 1, 6, 3},
};

class WorkedCases : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedCases, StarAddsOneCentrePerFaceOfFourOrMoreNodes) {
    const WorkedCase& c = GetParam();
    std::unique_ptr<Graph> g = svl::test::toGraph(c.graph);
    std::vector<node> addedNodes;
    std::vector<edge> addedEdges;
    svl::triangulate2(g.get(), addedNodes, addedEdges);
    EXPECT_EQ(addedNodes.size(), c.starCentres);
    EXPECT_EQ(addedEdges.size(), c.starEdges); // all are biconnected already
    for (node centre : addedNodes) {
        EXPECT_GE(g->degreeOf(centre), 4u);
    }
    checkStarTriangulation(c.graph);
}

TEST_P(WorkedCases, ChordsCutOneCornerAtATime) {
    const WorkedCase& c = GetParam();
    std::unique_ptr<Graph> g = svl::test::toGraph(c.graph);
    const FaceList faces = facesOf(g.get());
    std::vector<edge> addedEdges;
    svl::triangulate(g.get(), addedEdges);
    EXPECT_EQ(addedEdges.size(), c.chordEdges);
    // The first face of four or more nodes of a cycle is cut from its first node on:
    // f0-f2, f2-f4, f4-f6, ..., each step cutting the corner that follows.
    const std::string name = c.name;
    if (name == "Square" || name == "Pentagon" || name == "Hexagon") {
        const std::vector<node> f(faces.front().begin(), faces.front().end());
        const std::size_t k = f.size();
        for (std::size_t i = 0; i + 3 < k; ++i) {
            ASSERT_LT(i, addedEdges.size());
            EXPECT_EQ(g->sourceOf(addedEdges[i]), f[(2 * i) % k]) << i;
            EXPECT_EQ(g->targetOf(addedEdges[i]), f[(2 * i + 2) % k]) << i;
        }
    }
    if (name == "Square") {
        // The second face takes the other diagonal, rotating once when its own first and
        // third nodes are the pair already joined.
        ASSERT_EQ(addedEdges.size(), 2u);
        const std::vector<node> f(faces[1].begin(), faces[1].end());
        const bool isJoined = unordered(f[0], f[2]) ==
                              unordered(g->sourceOf(addedEdges[0]), g->targetOf(addedEdges[0]));
        EXPECT_EQ(g->sourceOf(addedEdges[1]), isJoined ? f[1] : f[0]);
        EXPECT_EQ(g->targetOf(addedEdges[1]), isJoined ? f[3] : f[2]);
    }
    if (name == "SquareWithDiagonal") {
        ASSERT_EQ(addedEdges.size(), 1u);
        EXPECT_EQ(unordered(g->sourceOf(addedEdges[0]), g->targetOf(addedEdges[0])), Pair(1, 3));
    }
    checkChordTriangulation(c.graph);
}

INSTANTIATE_TEST_SUITE_P(Triangulation, WorkedCases, ::testing::ValuesIn(WORKED),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StarTriangulation, BiconnectionEdgesComeBeforeAllCentreEdges) {
    for (const EdgeList& list :
         {svl::test::path(6), svl::test::star(5), svl::test::randomForest(20, 4, 3)}) {
        std::unique_ptr<Graph> g = svl::test::toGraph(list);
        const unsigned ownNodes = g->nodeCount();
        std::vector<node> addedNodes;
        std::vector<edge> addedEdges;
        svl::triangulate2(g.get(), addedNodes, addedEdges);
        std::size_t firstCentreEdge = 0;
        while (firstCentreEdge < addedEdges.size() &&
               g->sourceOf(addedEdges[firstCentreEdge]).id < ownNodes) {
            ++firstCentreEdge;
        }
        EXPECT_GT(firstCentreEdge, 0u);
        for (std::size_t i = firstCentreEdge; i < addedEdges.size(); ++i) {
            EXPECT_GE(g->sourceOf(addedEdges[i]).id, ownNodes) << i;
        }
    }
}

TEST(FaceLists, OneListPerFaceInTheMapsOrderAppendedBehindWhatWasThere) {
    for (const EdgeList& list :
         {svl::test::grid(4, 3), svl::test::wheel(6), svl::test::randomTriangulation(20, 5)}) {
        std::unique_ptr<Graph> g = svl::test::toGraph(list);
        std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(g.get()));
        ASSERT_NE(map, nullptr);
        FaceList faces = {{node(77)}};
        saveNodesOfFaces(map.get(), faces);
        ASSERT_EQ(faces.size(), map->faceCount() + 1);
        EXPECT_EQ(faces[0], std::list<node>{node(77)});
        std::size_t i = 1;
        for (svl::Face f : svl::iterate(map->getFaces())) {
            std::list<node> walk;
            for (node n : svl::iterate(map->getFaceNodes(f))) {
                walk.push_back(n);
            }
            EXPECT_EQ(faces[i++], walk);
        }
    }
}

// Without a planar map there are no faces to split: after the warning both functions stop,
// and a non-planar graph is one the biconnection step leaves alone.
TEST(Triangulation, NonPlanarGraphsGetOneWarningAndNothingElse) {
    const EdgeList graphs[] = {svl::test::complete(5), svl::test::completeBipartite(3, 3),
                               svl::test::plusKuratowski(svl::test::randomTree(12, 4), 9, true),
                               svl::test::plusKuratowski(svl::test::grid(3, 3), 2, false)};
    for (const EdgeList& list : graphs) {
        for (bool isStar : {true, false}) {
            std::unique_ptr<Graph> g = svl::test::toGraph(list);
            const svl::test::GraphSnapshot before = svl::test::snapshot(*g);
            std::vector<node> addedNodes;
            std::vector<edge> addedEdges;
            CapturedStderr err;
            if (isStar) {
                svl::triangulate2(g.get(), addedNodes, addedEdges);
            } else {
                svl::triangulate(g.get(), addedEdges);
            }
            EXPECT_EQ(err.text(), isStar ? STAR_WARNING : CHORD_WARNING);
            EXPECT_TRUE(addedNodes.empty());
            EXPECT_TRUE(addedEdges.empty());
            const std::string diff = svl::test::snapshot(*g).diff(before);
            EXPECT_TRUE(diff.empty()) << diff;
        }
    }
}

// A loop inside a triangle gives a face 0, 0, 1, 2 whose every (first, third) pair is joined
// or equal: the corner cutting must give up on it after one turn.
TEST(Regression, Issue4_ChordTriangulationEndsOnAFaceNoRotationCanCut) {
    std::unique_ptr<Graph> g = svl::test::toGraph({3, {{0, 1}, {1, 2}, {2, 0}, {0, 0}}});
    std::vector<edge> addedEdges;
    CapturedStderr err;
    svl::triangulate(g.get(), addedEdges);
    EXPECT_TRUE(addedEdges.empty());
    EXPECT_EQ(g->edgeCount(), 4u);
    EXPECT_EQ(err.text(), "[ERROR] : void svl::triangulate(svl::Graph*, std::vector<svl::edge>&) "
                          ": a face of 4 nodes cannot be split without joining two nodes twice\n");
}

} // namespace
