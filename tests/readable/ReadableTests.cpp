/*
 * Applies Readable to generated, hand-made and refused graphs and checks the drawings with
 * geometry code of the tests' own. Most tests build an EdgeList, pass it to `apply`, which lays
 * out a fresh graph, and hand the result to expectReadableDrawing. A second group replaces the
 * engine through readable::setEngineForTesting, to inspect the embedding and fallback it is given
 * or to return chosen points. That hook is shared by the whole process, so the fixtures reset it
 * in TearDown before another test runs.
 */
#include <sorvel/Algorithm.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <Generators.h>
#include <Geometry.h>
#include <GraphBuilders.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "Readable.h"
#include "ReadableTesting.h"

namespace svl::test {
namespace {

using readable::EmbeddedGraph;
using readable::PlaneCheck;
using ReadablePoint = readable::Point;

/// The components of g as lists of nodes, each in increasing order, by a walk of their own.
std::vector<std::vector<unsigned>> componentsOf(const EdgeList& g) {
    // Both ends list each other, so the walk below can follow an edge either way. Edge ends must
    // be below g.nodes.
    std::vector<std::vector<unsigned>> near(g.nodes);
    for (auto [u, v] : g.edges) {
        near[u].push_back(v);
        near[v].push_back(u);
    }
    std::vector<int> seen(g.nodes, 0);
    std::vector<std::vector<unsigned>> parts;
    for (unsigned s = 0; s < g.nodes; ++s) {
        if (seen[s] != 0) {
            continue;
        }
        parts.emplace_back();
        std::vector<unsigned> stack{s};
        // Nodes are marked when pushed, not when popped, so a node reached along several edges
        // enters the stack once and its component once.
        seen[s] = 1;
        while (!stack.empty()) {
            const unsigned v = stack.back();
            stack.pop_back();
            parts.back().push_back(v);
            for (unsigned w : near[v]) {
                if (seen[w] == 0) {
                    seen[w] = 1;
                    stack.push_back(w);
                }
            }
        }
        // Starts are tried in increasing order, so the components themselves are ordered by their
        // smallest node; sorting gives the same order inside each.
        std::sort(parts.back().begin(), parts.back().end());
    }
    return parts;
}

/// Empty when the boxes of the components' drawings are pairwise disjoint.
std::string overlappingComponents(const EdgeList& g, const std::vector<Point>& p) {
    struct Box {
        std::int64_t minX, minY, maxX, maxY;
    };
    std::vector<Box> boxes;
    for (const auto& part : componentsOf(g)) {
        // A component holds at least the node its walk started from, so part[0] exists. An
        // isolated node gives a box that is a single point.
        Box b{p[part[0]].x, p[part[0]].y, p[part[0]].x, p[part[0]].y};
        for (unsigned v : part) {
            b = {std::min(b.minX, p[v].x), std::min(b.minY, p[v].y), std::max(b.maxX, p[v].x),
                 std::max(b.maxY, p[v].y)};
        }
        boxes.push_back(b);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            // The comparisons include equality, so boxes that merely touch count as overlapping: x
            // ranges 0 to 10 and 10 to 20 with a common y are reported.
            if (a.maxX >= b.minX && b.maxX >= a.minX && a.maxY >= b.minY && b.maxY >= a.minY) {
                return "components " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
            }
        }
    }
    return "";
}

/// Everything a Readable drawing promises, against the test support's own exact sweep.
void expectReadableDrawing(const EdgeList& g, const Applied& a) {
    // The points are filled only for a drawing that succeeded and lies on the grid, so these two
    // conditions are asserted before the points are indexed. A failed ASSERT leaves this helper
    // only; the calling test goes on.
    ASSERT_TRUE(a.isDrawn) << a.message;
    EXPECT_EQ(a.graphChange, "");
    ASSERT_EQ(a.offGrid, "");
    std::string why;
    EXPECT_TRUE(isPlaneDrawing(a.points, g, why)) << why;
    EXPECT_EQ(overlappingComponents(g, a.points), "");
}

struct FamilyCase {
    Family family;
    unsigned nodes;
    std::uint64_t seed;
};

std::vector<FamilyCase> familyCases() {
    std::vector<FamilyCase> cases;
    for (Family family : allPlanarFamilies()) {
        // The frame's paths show at small sizes; the engine's own tests go large.
        for (unsigned n : {4u, 5u, 8u, 13u, 40u, 150u}) {
            // Sizes up to 40 get three seeds and 150 gets one, which limits the running time.
            // Size, repetition and family all enter the seed: n = 4, s = 1 and a family of value 0
            // give 418916 + 7 = 418923.
            const unsigned seeds = n <= 40 ? 3 : 1;
            for (unsigned s = 0; s < seeds; ++s) {
                cases.push_back(
                    {family, n, n * 104729ull + s * 7ull + static_cast<unsigned>(family)});
            }
        }
    }
    return cases;
}

TEST(Readable, DrawsEveryFamilyPlaneOnTheGridAndLeavesTheGraphAlone) {
    for (const FamilyCase& c : familyCases()) {
        SCOPED_TRACE(caseLabel(c.family, c.nodes, c.seed));
        // Node numbers are shuffled, so the layout cannot profit from the order in which a
        // generator creates its nodes.
        const EdgeList g = relabel(planarFamily(c.family, c.nodes, c.seed), c.seed + 1);
        const Applied a = apply(g);
        expectReadableDrawing(g, a);
        // The helper's fatal assertions do not end this test, so the loop stops itself at the
        // first bad case, whose label holds the family, size and seed to repeat it.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(Readable, DisconnectedGraphsArePackedWithoutOverlap) {
    for (std::uint64_t seed = 0; seed < 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The mix holds large components, trees, five isolated nodes and components of two and
        // three nodes, so that the different ways of placing a component meet in one packing. The
        // triangulation grows from 30 to 41 nodes with the seed.
        const EdgeList g = relabel(
            disjointUnion({randomTriangulation(30 + static_cast<unsigned>(seed), seed),
                           EdgeList{5, {}}, path(2), path(3), cycle(3), grid(4, 3),
                           randomForest(40, 6, seed), star(7), randomOuterplanar(12, seed)}),
            seed);
        expectReadableDrawing(g, apply(g));
    }
}

TEST(Readable, SameGraphGivesTheSameDrawing) {
    for (Family family : {Family::Triangulation, Family::Mixed, Family::Tree}) {
        SCOPED_TRACE(familyName(family));
        const EdgeList g = planarFamily(family, 120, 11);
        const Applied first = apply(g);
        // Two failed layouts would both have empty points and compare equal, so success is
        // required first.
        ASSERT_TRUE(first.isDrawn) << first.message;
        EXPECT_EQ(apply(g).points, first.points);
    }
}

struct SmallCase {
    const char* name;
    EdgeList graph;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SmallCase& c, std::ostream* os) {
    *os << c.name;
}

// Covers components of one, two and three nodes, alone or together, and the graph without nodes,
// for which success with no points is expected. K4 is the one case past the three-node limit used
// below.
const SmallCase SMALL_CASES[] = {
    {"Empty", {0, {}}},
    {"OneNode", {1, {}}},
    {"TwoIsolated", {2, {}}},
    {"OneEdge", {2, {{1, 0}}}},
    {"PathOfThree", {3, {{0, 2}, {2, 1}}}},
    {"Triangle", {3, {{0, 1}, {1, 2}, {2, 0}}}},
    {"EdgeAndIsolated", {3, {{2, 0}}}},
    {"FourIsolated", {4, {}}},
    {"K4", {4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}}},
};

class SmallGraphs : public ::testing::TestWithParam<SmallCase> {};

TEST_P(SmallGraphs, AreDrawnPlaneWithTargetEdges) {
    const SmallCase& c = GetParam();
    const Applied a = apply(c.graph);
    expectReadableDrawing(c.graph, a);
    if (c.graph.nodes > 3) {
        return; // larger components are the engine's, with lengths of its own
    }
    for (auto [u, v] : c.graph.edges) {
        const double length = std::hypot(static_cast<double>(a.points[u].x - a.points[v].x),
                                         static_cast<double>(a.points[u].y - a.points[v].y));
        // The band is a factor of two either side of 100, which leaves room for rounding and for
        // the unequal sides of a triangle on the integer grid.
        EXPECT_GE(length, 50.0);
        EXPECT_LE(length, 200.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Readable, SmallGraphs, ::testing::ValuesIn(SMALL_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

struct RefusedCase {
    const char* name;
    EdgeList graph;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// Works on its own copy and accepts loops and repeated edges unchecked, which is what the refused
// cases need.
EdgeList withEdge(EdgeList g, unsigned u, unsigned v) {
    g.edges.emplace_back(u, v);
    return g;
}

// Two kinds of input must be refused: graphs that are not planar, and graphs that are planar but
// have a loop or a repeated edge. Several cases put the faulty component beside good ones, so
// checking only one component, or only the large ones, would not pass. The edges 0-1 and 1-0 count
// as a repetition.
const RefusedCase REFUSED[] = {
    {"K5", complete(5)},
    {"K33", completeBipartite(3, 3)},
    {"K5BesidePlanarParts", disjointUnion({cycle(5), complete(5), {3, {}}})},
    {"KuratowskiHangingOffATriangulation", plusKuratowski(randomTriangulation(20, 3), 3, false)},
    {"LoopOnABigComponent", withEdge(grid(3, 3), 4, 4)},
    {"LoopInASmallComponent", disjointUnion({grid(3, 3), {1, {{0, 0}}}})},
    {"RepeatedEdgeOfTwoNodes", disjointUnion({cycle(6), {2, {{0, 1}, {1, 0}}}})},
    {"RepeatedEdgeOnAWheel", withEdge(wheel(8), 0, 3)},
};

class RefusedGraphs : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedGraphs, AreRefusedLikeKessanAndLeftAlone) {
    const RefusedCase& c = GetParam();
    // Kessan gets its own fresh graph from the same edge list, so its message can be compared
    // without one run influencing the other.
    const Applied kessan = apply(c.graph, "Kessan");
    const Applied readable = apply(c.graph);
    EXPECT_FALSE(readable.isDrawn);
    EXPECT_EQ(readable.message, "The graph must be planar simple");
    EXPECT_EQ(readable.message, kessan.message);
    EXPECT_EQ(readable.graphChange, "");

    // run without check refuses as well, writes nothing and changes nothing.
    std::unique_ptr<Graph> graph = toGraph(c.graph);
    const GraphSnapshot before = snapshot(*graph);
    LayoutProperty layout(graph.get());
    AlgorithmContext context;
    context.graph = graph.get();
    context.result = &layout;
    // The plugin is built directly from the context, so nothing calls `check` before `run`.
    Readable plugin(&context);
    EXPECT_FALSE(plugin.run());
    EXPECT_EQ(snapshot(*graph).diff(before), "");
    for (node n : iterate(graph->allNodes())) {
        // Nothing has set a value in this layout, so its nodes still read as the origin; another
        // value would mean that `run` wrote before refusing.
        EXPECT_EQ(layout.getNodeValue(n), Coord(0, 0, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Readable, RefusedGraphs, ::testing::ValuesIn(REFUSED),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Readable, ASubGraphIsDrawnAloneAndItsRootKeepsItsElements) {
    std::unique_ptr<Graph> root = toGraph(randomTriangulation(60, 4));
    Graph* part = root->cloneSubGraph("part");
    // The nodes are collected first because removing them while iterating would change the
    // sequence being walked.
    std::vector<node> removed;
    for (node n : iterate(part->allNodes())) {
        // Dropping the ids divisible by three leaves gaps, so a layout that took node ids as
        // consecutive indices would go wrong here.
        if (n.id % 3 == 0) {
            removed.push_back(n);
        }
    }
    for (node n : removed) {
        part->removeNode(n);
    }
    // Both snapshots are taken after the removals, so a later difference can come only from the
    // layout.
    const GraphSnapshot rootBefore = snapshot(*root);
    const GraphSnapshot partBefore = snapshot(*part);
    LayoutProperty layout(part);
    std::string message;
    ASSERT_TRUE(applyLayoutAlgorithm(part, "Readable", &layout, message)) << message;
    EXPECT_EQ(snapshot(*root).diff(rootBefore), "");
    EXPECT_EQ(snapshot(*part).diff(partBefore), "");
    std::string why;
    EXPECT_TRUE(isPlaneLayout(*part, layout, why)) << why;
}

TEST(Readable, IsRegisteredBesideKessan) {
    const PluginInfo* info = PluginLister::pluginInformation("Readable");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->category, "Layout");
    EXPECT_EQ(info->group, "Planar");
    EXPECT_EQ(info->sorvelRelease, "4.8");
    EXPECT_TRUE(PluginLister::pluginExists("Kessan"));
}

/// An embedding is planar when tracing its faces finds as many as Euler's formula demands of
/// a connected plane graph. Empty when it is, else what is wrong.
std::string embeddingFault(const EmbeddedGraph& g) {
    const std::uint32_t n = g.nodeCount();
    // The neighbours of v occupy the slots offsets[v] to offsets[v + 1] - 1 in their order around
    // v. The total is compared first because the loops below index adjacency through these
    // offsets.
    if (g.adjacency.size() != g.offsets[n]) {
        return "offsets and adjacency disagree";
    }
    // position of w in v's rotation, to step from the edge (v, w) to the next around w.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> slot;
    for (std::uint32_t v = 0; v < n; ++v) {
        for (std::uint32_t k = g.offsets[v]; k < g.offsets[v + 1]; ++k) {
            if (!slot.emplace(std::make_pair(v, g.adjacency[k]), k).second) {
                return "a repeated neighbour";
            }
        }
    }
    for (const auto& [vw, k] : slot) {
        // Each edge must be listed at both ends; the face walk looks up the reverse direction with
        // `at`, which would throw if it were missing.
        if (slot.count({vw.second, vw.first}) == 0) {
            return "an edge seen from one end only";
        }
    }
    std::vector<char> used(g.adjacency.size(), 0);
    std::size_t faces = 0;
    for (std::uint32_t v = 0; v < n; ++v) {
        for (std::uint32_t k = g.offsets[v]; k < g.offsets[v + 1]; ++k) {
            if (used[k] != 0) {
                continue;
            }
            ++faces;
            std::uint32_t at = v;
            std::uint32_t dart = k;
            // One face is walked until it returns to a direction already used. Each direction of
            // an edge belongs to one face, so the walks together visit every slot once.
            while (used[dart] == 0) {
                used[dart] = 1;
                const std::uint32_t w = g.adjacency[dart];
                const std::uint32_t back = slot.at({w, at});
                // The walk arrives at w, finds the slot leading back and takes the one after it,
                // wrapping at the end of w's range. If w owns slots 3 to 5, slot 4 leads to 5 and
                // slot 5 back to 3.
                const std::uint32_t next = back + 1 == g.offsets[w + 1] ? g.offsets[w] : back + 1;
                at = w;
                dart = next;
            }
        }
    }
    const std::size_t m = g.adjacency.size() / 2;
    // Written as a sum to keep the unsigned arithmetic from going below zero. A triangle has 2
    // faces, 3 nodes and 3 edges, 2 + 3 = 3 + 2; K4 has 4 + 4 = 6 + 2. A disconnected graph would
    // fail even with planar parts.
    return faces + n == m + 2 ? "" : "Euler's formula fails: " + std::to_string(faces) + " faces";
}

/// Restores the real engine when a test ends, however it ends.
class EngineSwap : public ::testing::Test {
protected:
    // Engines set by the tests may capture locals by reference, and those are gone once the body
    // returns, so the hook must be emptied before the next layout.
    void TearDown() override { readable::setEngineForTesting({}); }
};

TEST_F(EngineSwap, TheEngineGetsAPlanarEmbeddingAndAFallbackThatPassesItsCheck) {
    std::size_t calls = 0;
    // Findings inside the engine are collected as text and asserted once at the end, so the
    // callback itself can finish and return a usable drawing.
    std::string problems;
    readable::setEngineForTesting([&](const EmbeddedGraph& g,
                                      const std::vector<ReadablePoint>& fallback,
                                      const PlaneCheck& isPlane) {
        ++calls;
        if (std::string fault = embeddingFault(g); !fault.empty()) {
            problems += fault + "; ";
        }
        // The fallback has one point per node of the component, and components below four nodes
        // are not expected to reach the engine.
        if (fallback.size() != g.nodeCount() || g.nodeCount() < 4) {
            problems += "the fallback or the component has the wrong size; ";
        }
        if (!isPlane(fallback)) {
            problems += "the fallback fails the check; ";
        }
        // A counterexample for the check itself: if it accepted everything, the test of the
        // fallback above would prove nothing.
        std::vector<ReadablePoint> same(fallback.size(), ReadablePoint{1, 1});
        if (isPlane(same)) {
            problems += "all nodes on one point pass the check; ";
        }
        return fallback;
    });
    for (Family family : allPlanarFamilies()) {
        SCOPED_TRACE(familyName(family));
        const EdgeList g = relabel(planarFamily(family, 60, 5), 6);
        expectReadableDrawing(g, apply(g));
    }
    // Without this, an engine that was never called would leave `problems` empty and the test
    // would pass.
    EXPECT_GT(calls, 0u);
    EXPECT_EQ(problems, "");
}

/// The most distinct nodes on one face of the embedding.
std::size_t largestFaceNodes(const EmbeddedGraph& g) {
    // Same face walk as in embeddingFault, but without its validation: the embedding must already
    // list each edge once at both ends.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> slot;
    for (std::uint32_t v = 0; v < g.nodeCount(); ++v) {
        for (std::uint32_t k = g.offsets[v]; k < g.offsets[v + 1]; ++k) {
            slot[{v, g.adjacency[k]}] = k;
        }
    }
    std::vector<char> used(g.adjacency.size(), 0);
    std::size_t largest = 0;
    for (std::uint32_t v = 0; v < g.nodeCount(); ++v) {
        for (std::uint32_t k = g.offsets[v]; k < g.offsets[v + 1]; ++k) {
            std::vector<std::uint32_t> face;
            // If slot k was used by an earlier face, the loop does not start and the empty face
            // counts as zero. `at` is updated last because the lookup of the reverse direction
            // still needs the old node.
            for (std::uint32_t at = v, dart = k; used[dart] == 0;) {
                used[dart] = 1;
                face.push_back(at);
                const std::uint32_t w = g.adjacency[dart];
                const std::uint32_t back = slot.at({w, at});
                dart = back + 1 == g.offsets[w + 1] ? g.offsets[w] : back + 1;
                at = w;
            }
            // A walk passes a cut node more than once, so duplicates are removed before counting:
            // on the path a-b-c it visits a, b, c, b, which is four steps but three nodes.
            std::sort(face.begin(), face.end());
            largest = std::max<std::size_t>(
                largest,
                static_cast<std::size_t>(std::unique(face.begin(), face.end()) - face.begin()));
        }
    }
    return largest;
}

TEST_F(EngineSwap, AnOuterplanarComponentComesWithEveryNodeOnOneFace) {
    // Two outerplanar blocks sharing a node, and a tree hanging off the first: still
    // outerplanar, though no longer biconnected.
    EdgeList blocks = randomOuterplanar(25, 3);
    // Node 0 is shared and the other 19 nodes become 25 to 43, following the 25 nodes of the first
    // block.
    for (auto [u, v] : randomOuterplanar(20, 4).edges) {
        blocks.edges.emplace_back(u == 0 ? 0 : u + 24, v == 0 ? 0 : v + 24);
    }
    // The tree's root is merged into node 7 and its other 14 nodes become 44 to 57, which gives
    // the total of 25 + 19 + 14 = 58 set below.
    for (auto [u, v] : randomTree(15, 5).edges) {
        blocks.edges.emplace_back(u == 0 ? 7 : u + 43, v == 0 ? 7 : v + 43);
    }
    blocks.nodes = 25 + 19 + 14;
    const EdgeList cases[] = {blocks, planarFamily(Family::Outerplanar, 80, 1),
                              planarFamily(Family::Tree, 60, 2), cycle(40)};
    std::string problems;
    readable::setEngineForTesting(
        [&](const EmbeddedGraph& g, const std::vector<ReadablePoint>& fallback, const PlaneCheck&) {
            // In an outerplanar graph all nodes can share a face, but not every planar embedding
            // of it achieves this, so planarity alone would not be enough here.
            if (largestFaceNodes(g) != g.nodeCount()) {
                problems += std::to_string(g.nodeCount()) + " nodes, largest face " +
                            std::to_string(largestFaceNodes(g)) + "; ";
            }
            return fallback;
        });
    for (const EdgeList& c : cases) {
        const EdgeList g = relabel(c, 9);
        expectReadableDrawing(g, apply(g));
    }
    EXPECT_EQ(problems, "");
}

/// Engines that hand back what the frame must not trust.
struct BadEngine {
    const char* name;
    // A plain function pointer, so the engines listed below cannot capture anything. They index up
    // to the third point and rely on the engine being called only for components of at least four
    // nodes.
    std::vector<ReadablePoint> (*drawing)(const std::vector<ReadablePoint>& fallback);
};

void PrintTo(const BadEngine& c, std::ostream* os) {
    *os << c.name;
}

const BadEngine BAD_ENGINES[] = {
    {"AllOnOnePoint",
     [](const std::vector<ReadablePoint>& f) {
         // The size is right and the numbers are finite, so only a check of the geometry can
         // reject this one.
         return std::vector<ReadablePoint>(f.size(), ReadablePoint{3, 4});
     }},
    {"OneNodeShort",
     [](const std::vector<ReadablePoint>& f) {
         // One point is missing, so the size has to be compared before the result is indexed by
         // node.
         return std::vector<ReadablePoint>(f.begin(), f.end() - 1);
     }},
    {"NotANumber",
     [](const std::vector<ReadablePoint>& f) {
         std::vector<ReadablePoint> p = f;
         p[1].x = std::nan("");
         return p;
     }},
    {"Infinite",
     [](const std::vector<ReadablePoint>& f) {
         std::vector<ReadablePoint> p = f;
         p[0].y = HUGE_VAL;
         return p;
     }},
    // Two nodes a hair apart: no scale the frame tries separates them.
    {"NodesAHairApart",
     [](const std::vector<ReadablePoint>& f) {
         std::vector<ReadablePoint> p = f;
         p[1] = {p[0].x + 1e-9, p[0].y};
         return p;
     }},
    // Beyond any grid a float could hold: no scale brings it back.
    {"FarBeyondTheGrid",
     [](const std::vector<ReadablePoint>& f) {
         std::vector<ReadablePoint> p = f;
         p[2].x = 1e30;
         return p;
     }},
    {"Empty", [](const std::vector<ReadablePoint>&) { return std::vector<ReadablePoint>{}; }},
};

class FailingEngines : public ::testing::TestWithParam<BadEngine> {
protected:
    void TearDown() override { readable::setEngineForTesting({}); }
};

TEST_P(FailingEngines, FallBackToKessansDrawingSnapped) {
    // What an engine that keeps the fallback gives: the drawing a failing one must end with.
    readable::setEngineForTesting([](const EmbeddedGraph&, const std::vector<ReadablePoint>& f,
                                     const PlaneCheck&) { return f; });
    std::vector<EdgeList> graphs;
    std::vector<Applied> fallbacks;
    for (Family family : allPlanarFamilies()) {
        graphs.push_back(relabel(planarFamily(family, 50, 9), 10));
        // The reference drawings are made before the failing engine is installed, and from the
        // same edge lists, so the points can be compared one by one.
        fallbacks.push_back(apply(graphs.back()));
    }
    std::size_t calls = 0;
    readable::setEngineForTesting(
        [&](const EmbeddedGraph&, const std::vector<ReadablePoint>& f, const PlaneCheck&) {
            ++calls;
            return GetParam().drawing(f);
        });
    for (std::size_t i = 0; i < graphs.size(); ++i) {
        // The graphs were added in the order of allPlanarFamilies, so the same index names the
        // family.
        SCOPED_TRACE(familyName(allPlanarFamilies()[i]));
        const Applied a = apply(graphs[i]);
        expectReadableDrawing(graphs[i], a);
        // A plane drawing is not enough: the points must equal the fallback's exactly, so no part
        // of the engine's bad result may survive.
        EXPECT_EQ(a.points, fallbacks[i].points);
    }
    EXPECT_GT(calls, 0u);
}

INSTANTIATE_TEST_SUITE_P(Readable, FailingEngines, ::testing::ValuesIn(BAD_ENGINES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(EngineSwap, APlaneDrawingOfTheEngineIsTakenAtTheTargetScale) {
    // The fallback turned a quarter and shrunk to a mean edge near 0.37: plane, off the grid.
    readable::setEngineForTesting(
        [](const EmbeddedGraph&, const std::vector<ReadablePoint>& f, const PlaneCheck& isPlane) {
            std::vector<ReadablePoint> p;
            for (const ReadablePoint& q : f) {
                // (x, y) goes to (-y, x), a quarter turn, which together with uniform scaling
                // keeps a plane drawing plane. The factor makes the coordinates fractional, so the
                // frame has to scale and round them itself.
                p.push_back({-q.y * 0.0137, q.x * 0.0137});
            }
            return isPlane(p) ? p : f;
        });
    const EdgeList g = randomTriangulation(200, 8);
    const Applied a = apply(g);
    expectReadableDrawing(g, a);
    readable::setEngineForTesting({});
    // With the hook emptied, this is the real engine's drawing of the same graph, and it must
    // differ from the one made by the engine above.
    const Applied standIn = apply(g);
    ASSERT_TRUE(standIn.isDrawn);
    EXPECT_NE(a.points, standIn.points);
    double total = 0;
    for (auto [u, v] : g.edges) {
        total += std::hypot(static_cast<double>(a.points[u].x - a.points[v].x),
                            static_cast<double>(a.points[u].y - a.points[v].y));
    }
    const double mean = total / static_cast<double>(g.edges.size());
    // The target, or a few times it where the rounding needed a finer grid.
    EXPECT_GE(mean, 60.0);
    // The upper bound is 38400. Its factor 256 is 4 to the power 4, so it admits four fourfold
    // refinements of the grid, and 1.5 leaves some slack.
    EXPECT_LE(mean, 100.0 * 256 * 1.5);
}

// A node a hair above a foreign edge lands on it at the target scale (factor 95: d at
// (47.5, 0.38) rounds onto a--b), so the grid grows fourfold instead of dropping the drawing.
TEST_F(EngineSwap, ANodeCloseToAForeignEdgeGetsAFinerGrid) {
    readable::setEngineForTesting(
        [](const EmbeddedGraph&, const std::vector<ReadablePoint>&, const PlaneCheck&) {
            // Points follow the node numbers: a, b and c form a triangle and d hangs from c, just
            // above the edge a--b to which it does not belong. The mean edge is about 1.058, and
            // 100 / 1.058 is about 94.5, close to the factor 95.
            return std::vector<ReadablePoint>{{0, 0}, {1, 0}, {0.5, 1}, {0.5, 0.004}};
        });
    const EdgeList g{4, {{0, 1}, {1, 2}, {2, 0}, {2, 3}}};
    const Applied a = apply(g);
    expectReadableDrawing(g, a);
    // Four times 95 is 380, so d becomes (190, 1.52) and rounds to (190, 2), clear of a--b at y =
    // 0. Exact points show that one refinement was enough and that the engine's drawing was kept.
    EXPECT_EQ(a.points, (std::vector<Point>{{0, 0}, {380, 0}, {190, 380}, {190, 2}}));
}

} // namespace
} // namespace svl::test
