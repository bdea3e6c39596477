#include <sorvel/LayoutProperty.h>

#include <GraphBuilders.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "Engine.h"
#include "EngineParts.h"
#include "EngineTesting.h"
#include "KessanTesting.h"

namespace {

using svl::readable::EmbeddedGraph;
using svl::readable::Point;
using svl::test::EdgeList;
using svl::test::Family;

/// A connected planar graph with what the frame hands the engine: its embedding and Kessan's
/// drawing as the fallback.
struct Prepared {
    EdgeList list;
    EmbeddedGraph g;
    std::vector<Point> fallback;
};

Prepared prepare(const EdgeList& list) {
    auto built = svl::test::build(list);
    svl::LayoutProperty layout(built.graph.get());
    Kessan kessan = svl::test::kessanFor(built.graph.get(), &layout);
    EXPECT_TRUE(kessan.run());
    std::vector<svl::test::Point> grid;
    std::string why;
    EXPECT_TRUE(svl::test::gridPoints(*built.graph, layout, built.nodes, grid, why)) << why;
    Prepared p{list, svl::readable::test::embeddingOf(list, grid), {}};
    for (const auto& q : grid) {
        p.fallback.push_back({static_cast<double>(q.x), static_cast<double>(q.y)});
    }
    return p;
}

/// n / 3 triangles, each inside the last, joined as an octahedron's rings are: the family on
/// which barycentric drawings collapse fastest in doubles.
EdgeList nestedTriangles(unsigned levels) {
    EdgeList g{3 * levels, {}};
    for (unsigned i = 0; i < levels; ++i) {
        for (unsigned k = 0; k < 3; ++k) {
            g.edges.emplace_back(3 * i + k, 3 * i + (k + 1) % 3);
            if (i > 0) {
                g.edges.emplace_back(3 * (i - 1) + k, 3 * i + k);
                g.edges.emplace_back(3 * (i - 1) + k, 3 * i + (k + 1) % 3);
            }
        }
    }
    return g;
}

bool isSameDrawing(const std::vector<Point>& a, const std::vector<Point>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& p, auto& q) {
               return p.x == q.x && p.y == q.y;
           });
}

struct Outcome {
    std::vector<Point> points;
    unsigned checks = 0;
    bool isAlwaysChecked = true; // every returned drawing came from a check that passed
};

Outcome layOut(const Prepared& p) {
    Outcome run;
    std::vector<std::vector<Point>> passed{p.fallback};
    run.points = svl::readable::layoutReadable(p.g, p.fallback, [&](const std::vector<Point>& x) {
        ++run.checks;
        std::string why;
        const bool ok = svl::readable::test::isPlaneAfterSnap(x, p.list, why);
        if (ok) {
            passed.push_back(x);
        }
        return ok;
    });
    run.isAlwaysChecked = false;
    for (const auto& x : passed) {
        run.isAlwaysChecked = run.isAlwaysChecked || isSameDrawing(x, run.points);
    }
    return run;
}

struct Shape {
    std::string label;
    EdgeList list;
};

std::vector<Shape> shapes() {
    std::vector<Shape> out;
    for (Family f : {Family::Triangulation, Family::Grid, Family::Tree, Family::Path, Family::Star,
                     Family::Cycle, Family::Outerplanar, Family::Wheel}) {
        for (unsigned n : {3u, 4u, 5u, 7u, 12u, 33u, 120u, 400u}) {
            for (std::uint64_t seed = 0; seed < (n <= 33 ? 3u : 1u); ++seed) {
                out.push_back({svl::test::caseLabel(f, n, seed),
                               svl::test::relabel(svl::test::planarFamily(f, n, seed), seed)});
            }
        }
    }
    for (unsigned levels : {2u, 5u, 40u}) {
        out.push_back(
            {"Nested triangles levels=" + std::to_string(levels), nestedTriangles(levels)});
    }
    return out;
}

TEST(ReadableEngine, EveryShapeGetsAPlaneDrawingThatPassedTheCheck) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.label);
        ASSERT_EQ(svl::test::componentCount(s.list), 1u);
        const Prepared p = prepare(s.list);
        const Outcome run = layOut(p);
        ASSERT_EQ(run.points.size(), s.list.nodes);
        EXPECT_TRUE(run.isAlwaysChecked);
        std::string why;
        EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(run.points, s.list, why)) << why;
    }
}

// The refinement's step rule alone keeps the drawing plane: from a start that is plane by
// construction (Kessan's, the barycentric one) and with a check that accepts anything, the
// last drawing is still plane on a grid fine enough to show the doubles. The engine itself
// also asks the check about starts that are plane only by luck (the stress layout), so it is
// the refinement that runs here.
TEST(ReadableEngine, StepsKeepTheDrawingPlaneWithoutTheCheck) {
    namespace detail = svl::readable::detail;
    for (const Shape& s : shapes()) {
        if (s.list.nodes > 150) {
            continue;
        }
        SCOPED_TRACE(s.label);
        const Prepared p = prepare(s.list);
        std::vector<std::vector<Point>> starts{p.fallback};
        detail::Supergraph frame = detail::buildSupergraph(p.g, detail::traceFaces(p.g));
        std::vector<Point> start;
        if (detail::barycentricStart(frame, start)) {
            start.resize(p.g.nodeCount());
            starts.push_back(start);
        }
        for (const auto& from : starts) {
            const detail::RefineResult result =
                detail::refine(p.g, from, [](const std::vector<Point>&) { return true; });
            ASSERT_TRUE(result.isVerified);
            std::string why;
            EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(result.points, s.list, why, 1e6))
                << why;
        }
    }
}

/// The smallest distance from a node to an edge not at it, by brute force.
double narrowestGap(const EdgeList& list, const std::vector<Point>& x) {
    double best = 1e300;
    for (std::uint32_t v = 0; v < list.nodes; ++v) {
        for (const auto& [a, b] : list.edges) {
            if (a == v || b == v) {
                continue;
            }
            const double ex = x[b].x - x[a].x, ey = x[b].y - x[a].y;
            const double len2 = ex * ex + ey * ey;
            const double t = std::clamp(
                len2 > 0 ? ((x[v].x - x[a].x) * ex + (x[v].y - x[a].y) * ey) / len2 : 0, 0.0, 1.0);
            best = std::min(best, std::hypot(x[a].x + t * ex - x[v].x, x[a].y + t * ey - x[v].y));
        }
    }
    return best;
}

// Widening the narrow gaps keeps the drawing plane by its step rule alone and never narrows
// the narrowest gap, from Kessan's drawing (whose gaps are all of a grid step) and from the
// refined one (which leaves a few narrow ones).
TEST(ReadableEngine, WideningGapsKeepsTheDrawingPlaneAndTheNarrowestGapWide) {
    namespace detail = svl::readable::detail;
    const auto anything = [](const std::vector<Point>&) { return true; };
    for (const Shape& s : shapes()) {
        if (s.list.nodes > 150) {
            continue;
        }
        SCOPED_TRACE(s.label);
        const Prepared p = prepare(s.list);
        std::vector<std::vector<Point>> drawings{p.fallback};
        if (detail::RefineResult r = detail::refine(p.g, p.fallback, anything); r.isVerified) {
            drawings.push_back(r.points);
        }
        for (const auto& from : drawings) {
            std::vector<Point> x = from;
            detail::widenGaps(p.g, x, anything);
            std::string why;
            EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(x, s.list, why, 1e6)) << why;
            EXPECT_GE(narrowestGap(s.list, x), (1 - 1e-9) * narrowestGap(s.list, from));
        }
    }
}

/// Each node's smallest angle between consecutive edges, in radians; 2 pi for a leaf.
std::vector<double> smallestAngles(const EdgeList& list, const std::vector<Point>& x) {
    std::vector<std::vector<double>> around(list.nodes);
    for (const auto& [a, b] : list.edges) {
        around[a].push_back(std::atan2(x[b].y - x[a].y, x[b].x - x[a].x));
        around[b].push_back(std::atan2(x[a].y - x[b].y, x[a].x - x[b].x));
    }
    std::vector<double> least(list.nodes, 2 * M_PI);
    for (std::uint32_t v = 0; v < list.nodes; ++v) {
        std::sort(around[v].begin(), around[v].end());
        for (std::size_t i = 0; i + 1 < around[v].size(); ++i) {
            least[v] = std::min(least[v], around[v][i + 1] - around[v][i]);
        }
        if (around[v].size() > 1) {
            least[v] = std::min(least[v], 2 * M_PI - (around[v].back() - around[v].front()));
        }
    }
    return least;
}

// The leaves' pass checks its own moves, so even unchecked its result is plane; no parent's
// smallest angle shrinks, and the narrow fans at the rim of a radial drawing of a complete
// binary tree open up. A check that fails leaves the drawing as it was.
TEST(ReadableEngine, SpreadingLeavesKeepsTreesPlaneAndOpensTheirAngles) {
    namespace detail = svl::readable::detail;
    const auto anything = [](const std::vector<Point>&) { return true; };
    const auto nothing = [](const std::vector<Point>&) { return false; };
    EdgeList binary{255, {}};
    for (unsigned v = 1; v < 255; ++v) {
        binary.edges.emplace_back((v - 1) / 2, v);
    }
    std::vector<Shape> trees{{"complete binary tree", binary},
                             {"star", svl::test::star(40)},
                             {"path", svl::test::path(30)}};
    for (const unsigned n : {3u, 4u, 9u, 60u, 300u}) {
        for (std::uint64_t seed = 0; seed < 3; ++seed) {
            trees.push_back({svl::test::caseLabel(Family::Tree, n, seed),
                             svl::test::relabel(svl::test::randomTree(n, seed), seed)});
        }
    }
    for (const Shape& s : trees) {
        SCOPED_TRACE(s.label);
        const Prepared p = prepare(s.list);
        std::vector<std::vector<Point>> drawings{p.fallback};
        if (std::vector<Point> radial; detail::radialTreeStart(p.g, radial)) {
            std::string why;
            if (svl::readable::test::isPlaneAfterSnap(radial, s.list, why, 1e6)) {
                drawings.push_back(radial);
                if (detail::RefineResult r = detail::refine(p.g, radial, anything); r.isVerified) {
                    drawings.push_back(r.points);
                }
            }
        }
        for (std::size_t i = 0; i < drawings.size(); ++i) {
            const std::vector<Point>& from = drawings[i];
            std::vector<Point> x = from;
            EXPECT_FALSE(detail::spreadLeaves(p.g, x, nothing));
            EXPECT_TRUE(isSameDrawing(x, from));
            const bool isMoved = detail::spreadLeaves(p.g, x, anything);
            std::string why;
            EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(x, s.list, why, 1e6)) << why;
            const std::vector<double> before = smallestAngles(s.list, from);
            const std::vector<double> after = smallestAngles(s.list, x);
            double gain = 0;
            for (std::uint32_t v = 0; v < s.list.nodes; ++v) {
                EXPECT_GE(after[v], before[v] - 1e-9) << "node " << v;
                gain += after[v] - before[v];
            }
            if (s.label == "complete binary tree" && i == 1) {
                EXPECT_TRUE(isMoved);
                EXPECT_GT(gain, 0.1 * s.list.nodes);
            }
        }
    }
}

// The starts built from the stress layout succeed, plane in exact terms, on the families they
// are there for: Floater's drawing on small triangulations, its ringed variant on trees and
// cycles, whose one long walk the uniform barycentric drawing crowds toward the ring; on the
// others they may decline, never crash.
TEST(ReadableEngine, StartsFromTheStressLayoutArePlane) {
    namespace detail = svl::readable::detail;
    struct Case {
        Family family;
        unsigned n;
        bool isRinged;
        bool mustSucceed;
    };
    const Case cases[] = {
        {Family::Triangulation, 60, false, true}, {Family::Outerplanar, 150, true, false},
        {Family::Tree, 150, true, true},          {Family::Grid, 100, false, false},
        {Family::Outerplanar, 150, false, false}, {Family::Wheel, 40, true, false},
        {Family::Cycle, 30, true, true},          {Family::Triangulation, 300, false, false},
    };
    for (const Case& c : cases) {
        for (std::uint64_t seed = 0; seed < 3; ++seed) {
            const EdgeList list =
                svl::test::relabel(svl::test::planarFamily(c.family, c.n, seed), seed);
            SCOPED_TRACE(svl::test::caseLabel(c.family, c.n, seed) + (c.isRinged ? " ringed" : ""));
            const Prepared p = prepare(list);
            const detail::StressModel model = detail::stressLayout(p.g);
            ASSERT_EQ(model.points.size(), list.nodes);
            std::vector<Point> start;
            const bool isMade = detail::shapePreservingStart(p.g, detail::traceFaces(p.g),
                                                             model.points, c.isRinged, start);
            EXPECT_TRUE(isMade || !c.mustSucceed);
            // Elsewhere a start may still crowd below the grid of the check; the refinement
            // spreads it or the engine passes it over.
            if (isMade && c.mustSucceed) {
                std::string why;
                EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(start, list, why, 1e6)) << why;
            }
        }
    }
}

/// A stacked triangulation: each new node in a random face of the last triangulation, joined
/// to its three corners. With `isDeep`, nearly always in a face of the node before it, which
/// nests about n triangles in each other.
EdgeList stackedTriangulation(unsigned n, std::uint64_t seed, bool isDeep) {
    EdgeList g{n, {{0, 1}, {1, 2}, {0, 2}}};
    std::vector<std::array<unsigned, 3>> faces = {{0, 1, 2}, {0, 1, 2}};
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (unsigned v = 3; v < n; ++v) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const std::size_t at = isDeep && faces.size() > 3 ? faces.size() - 1 - (state >> 33) % 3
                                                          : (state >> 33) % (faces.size() - 1) + 1;
        const auto [a, b, c] = faces[at];
        g.edges.insert(g.edges.end(), {{a, v}, {b, v}, {c, v}});
        faces[at] = {a, b, v};
        faces.push_back({b, c, v});
        faces.push_back({a, c, v});
    }
    return g;
}

TEST(ReadableEngine, MultilevelStartsOfTriangulationsArePlane) {
    namespace detail = svl::readable::detail;
    // Deeply stacked ones may crowd below the grid of the check; the engine passes those over.
    const struct {
        EdgeList list;
        bool mustBePlane;
    } cases[] = {
        {svl::test::planarFamily(Family::Triangulation, 60, 1), true},
        {svl::test::planarFamily(Family::Triangulation, 400, 2), true},
        {stackedTriangulation(300, 3, false), true},
        {stackedTriangulation(2000, 4, false), true},
        {stackedTriangulation(60, 5, true), false},
    };
    for (const auto& c : cases) {
        const EdgeList list = svl::test::relabel(c.list, 7);
        SCOPED_TRACE(std::to_string(list.nodes) + " nodes");
        const Prepared p = prepare(list);
        const detail::StressModel model = detail::stressLayout(p.g);
        // Rooms by what they hold, with and without the levels' lengths evened, and with the
        // biggest hubs' face outside; shared evenly.
        const detail::Darts darts = detail::traceFaces(p.g);
        const std::uint32_t hubs = detail::faceOfLargestDegree(p.g, darts);
        const struct {
            bool isWeighted;
            std::uint32_t levelSteps, outerFace;
        } forms[] = {{true, 0, UINT32_MAX},
                     {true, 50, UINT32_MAX},
                     {true, 50, hubs},
                     {false, 0, UINT32_MAX}};
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(form.isWeighted ? "rooms by what they hold" : "rooms even") +
                         ", level steps " + std::to_string(form.levelSteps) +
                         (form.outerFace == hubs ? ", the hubs' face outside" : ""));
            std::vector<Point> start;
            ASSERT_TRUE(detail::multilevelStart(p.g, darts, model.points, start, form.isWeighted,
                                                form.levelSteps, form.outerFace));
            std::string why;
            const bool isPlane = svl::readable::test::isPlaneAfterSnap(start, list, why, 1e6);
            EXPECT_TRUE(isPlane || !c.mustBePlane) << why;
        }
    }
    std::vector<Point> start;
    const Prepared grid = prepare(svl::test::grid(6, 6));
    EXPECT_FALSE(detail::multilevelStart(grid.g, detail::traceFaces(grid.g), grid.fallback, start));
}

/// A random triangulation thinned to a spanning tree and a quarter of its other edges: a
/// sparse connected planar graph with faces of every size.
EdgeList sparsePlanar(unsigned n, std::uint64_t seed) {
    const EdgeList full = svl::test::planarFamily(Family::Triangulation, n, seed);
    std::vector<unsigned> parent(full.nodes);
    std::iota(parent.begin(), parent.end(), 0u);
    auto root = [&](unsigned v) {
        while (parent[v] != v) {
            v = parent[v] = parent[parent[v]];
        }
        return v;
    };
    EdgeList g{full.nodes, {}};
    std::uint64_t state = seed;
    for (const auto& [a, b] : full.edges) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const unsigned ra = root(a), rb = root(b);
        if (ra != rb || (state >> 62) == 0) {
            parent[ra] = rb;
            g.edges.emplace_back(a, b);
        }
    }
    return g;
}

// A graph that is not a triangulation is closed into one (its faces fanned, one node beyond
// the outer face) and drawn level by level; what is kept is the graph's own nodes' places,
// which must be plane whatever the faces were: big ones, a cycle's two, a walk that meets a
// cut vertex twice, a tree's single face.
TEST(ReadableEngine, ClosedMultilevelStartsArePlane) {
    namespace detail = svl::readable::detail;
    EdgeList bowties{81, {}}; // 40 triangles in a row, each sharing a corner with the next
    for (unsigned i = 0; i < 40; ++i) {
        bowties.edges.insert(bowties.edges.end(),
                             {{2 * i, 2 * i + 1}, {2 * i + 1, 2 * i + 2}, {2 * i, 2 * i + 2}});
    }
    // A long chain of blocks may coarsen too little for the coarsest graph's solve, and the
    // start then declines; what it does return must still be plane.
    const struct {
        EdgeList list;
        bool mustDraw;
    } cases[] = {
        {svl::test::grid(7, 9), true},
        {svl::test::cycle(40), true},
        {svl::test::planarFamily(Family::Outerplanar, 300, 4), true},
        {svl::test::randomTree(200, 5), true},
        {bowties, false},
        {sparsePlanar(3000, 6), true},
    };
    for (const auto& c : cases) {
        const EdgeList list = svl::test::relabel(c.list, 8);
        SCOPED_TRACE(std::to_string(list.nodes) + " nodes, " + std::to_string(list.edges.size()) +
                     " edges");
        const Prepared p = prepare(list);
        const detail::StressModel model = detail::stressLayout(p.g);
        std::vector<Point> start;
        const bool isDrawn = detail::closedMultilevelStart(p.g, detail::traceFaces(p.g),
                                                           model.points, start, true, 100);
        ASSERT_TRUE(isDrawn || !c.mustDraw);
        if (!isDrawn) {
            continue;
        }
        ASSERT_EQ(start.size(), list.nodes);
        std::string why;
        EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(start, list, why, 1e6)) << why;
    }
}

// Uniform weights shrink each ring of a nest by a constant factor, so 100 nested triangles
// joined corner to corner leave nothing of the inner ones on any grid; the layered starts
// must space the rings so that they survive one as fine as the frame's finest retry.
TEST(ReadableEngine, LayeredStartsKeepDeepNestsOnTheGrid) {
    namespace detail = svl::readable::detail;
    EdgeList squares{300, {}};
    for (unsigned i = 0; i < 100; ++i) {
        for (unsigned k = 0; k < 3; ++k) {
            squares.edges.emplace_back(3 * i + k, 3 * i + (k + 1) % 3);
            if (i > 0) {
                squares.edges.emplace_back(3 * (i - 1) + k, 3 * i + k);
            }
        }
    }
    {
        const EdgeList list = svl::test::relabel(squares, 5);
        const Prepared p = prepare(list);
        const detail::Darts darts = detail::traceFaces(p.g);
        const std::vector<detail::Layering> layerings = detail::nestLayerings(p.g, darts);
        ASSERT_EQ(layerings.size(), 2u);
        for (const detail::Layering& layering : layerings) {
            std::vector<Point> start;
            ASSERT_TRUE(detail::layeredStart(p.g, darts, layering, start));
            std::string why;
            EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(start, list, why, 1e4)) << why;
        }
    }
    // Not long enough to nest deep: no layerings, no solves.
    const Prepared grid = prepare(svl::test::grid(12, 12));
    EXPECT_TRUE(detail::nestLayerings(grid.g, detail::traceFaces(grid.g)).empty());
}

/// Each node's smallest angle between edges next to each other around it, over the angle it
/// would have with its edges evenly spread, averaged over the nodes: from the coordinates
/// alone, the edges around a node sorted by direction.
double angleRatio(const EdgeList& list, const std::vector<Point>& x) {
    std::vector<std::vector<double>> around(list.nodes);
    for (const auto& [a, b] : list.edges) {
        around[a].push_back(std::atan2(x[b].y - x[a].y, x[b].x - x[a].x));
        around[b].push_back(std::atan2(x[a].y - x[b].y, x[a].x - x[b].x));
    }
    double sum = 0;
    for (auto& directions : around) {
        std::sort(directions.begin(), directions.end());
        double smallest = directions.front() + 2 * M_PI - directions.back();
        for (std::size_t i = 1; i < directions.size(); ++i) {
            smallest = std::min(smallest, directions[i] - directions[i - 1]);
        }
        sum += smallest * static_cast<double>(directions.size()) / (2 * M_PI);
    }
    return sum / list.nodes;
}

double extentOf(const std::vector<Point>& x) {
    return svl::readable::detail::boundingBox(x).extent();
}

/// A triangulation's drawings for a last pass to start from: Kessan's first, then the
/// multilevel start where it survives the grid.
struct PassStarts {
    Prepared p;
    svl::readable::detail::Darts darts;
    std::vector<std::vector<Point>> froms;
};

PassStarts passStarts(const EdgeList& list) {
    namespace detail = svl::readable::detail;
    PassStarts out{prepare(list), {}, {}};
    out.darts = detail::traceFaces(out.p.g);
    out.froms.push_back(out.p.fallback);
    const detail::StressModel model = detail::stressLayout(out.p.g);
    std::vector<Point> start;
    std::string why;
    if (detail::multilevelStart(out.p.g, out.darts, model.points, start) &&
        svl::readable::test::isPlaneAfterSnap(start, list, why, 1e6)) {
        out.froms.push_back(start);
    }
    return out;
}

/// What each last pass for triangulations promises beside its aim: a check that fails leaves
/// the drawing as it was, and a graph that is no triangulation is left alone.
template <typename Pass>
void expectLeftAloneWhenItCannot(const PassStarts& starts, const Pass& pass) {
    std::vector<Point> x = starts.p.fallback;
    EXPECT_FALSE(
        pass(starts.p.g, starts.darts, x, [](const std::vector<Point>&) { return false; }));
    EXPECT_TRUE(isSameDrawing(x, starts.p.fallback));
    const Prepared grid = prepare(svl::test::grid(6, 6));
    x = grid.fallback;
    EXPECT_FALSE(pass(grid.g, svl::readable::detail::traceFaces(grid.g), x,
                      [](const std::vector<Point>&) { return true; }));
    EXPECT_TRUE(isSameDrawing(x, grid.fallback));
}

/// The edge lengths' standard deviation over their mean, and the mean.
std::pair<double, double> lengthSpread(const EdgeList& list, const std::vector<Point>& x) {
    double sum = 0, squares = 0;
    for (const auto& [a, b] : list.edges) {
        const double l = std::hypot(x[a].x - x[b].x, x[a].y - x[b].y);
        sum += l;
        squares += l * l;
    }
    const double m = static_cast<double>(list.edges.size());
    const double mean = sum / m;
    return {std::sqrt(std::max(0.0, squares / m - mean * mean)) / mean, mean};
}

// The last pass for triangulations keeps the drawing plane by its kernel rule alone, opens
// angles, and closes no gap below the narrowest (or a fiftieth of the mean edge); its stretch
// is uniform, and the outer triangle, which holds the whole drawing, does not move, so the
// extent gives the stretch. From Kessan's drawing (gaps of a grid step) and from the
// multilevel start (deep, thin nests).
TEST(ReadableEngine, PolishingATriangulationKeepsItPlaneAndOpensItsAngles) {
    namespace detail = svl::readable::detail;
    const auto anything = [](const std::vector<Point>&) { return true; };
    const EdgeList lists[] = {
        svl::test::planarFamily(Family::Triangulation, 60, 1),
        svl::test::planarFamily(Family::Triangulation, 400, 2),
        stackedTriangulation(300, 3, false),
        stackedTriangulation(60, 5, true),
    };
    for (const EdgeList& original : lists) {
        const EdgeList list = svl::test::relabel(original, 7);
        SCOPED_TRACE(std::to_string(list.nodes) + " nodes");
        const PassStarts starts = passStarts(list);
        std::string why;
        for (const auto& from : starts.froms) {
            std::vector<Point> x = from;
            ASSERT_TRUE(detail::polishTriangulation(starts.p.g, starts.darts, x, anything));
            EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(x, list, why, 1e6)) << why;
            EXPECT_GT(angleRatio(list, x), angleRatio(list, from));
            const double floor =
                std::min(narrowestGap(list, from), 0.02 * lengthSpread(list, from).second);
            EXPECT_GE(narrowestGap(list, x) * extentOf(from) / extentOf(x), 0.99 * floor);
        }
        expectLeftAloneWhenItCannot(starts,
                                    [](auto&&... a) { return detail::polishTriangulation(a...); });
    }
}

// Evening a triangulation's edge lengths keeps it plane with no check at all (every face keeps
// its turn), lowers the spread, and closes no gap, relative to the mean edge, below the
// narrowest (or 0.003 of the mean edge). Kessan's drawing, whose long edges span it, always
// gains; the multilevel start, whose nests are deep, may have nothing to give within the
// floors, and is then left as it is.
TEST(ReadableEngine, EvenedLengthsKeepATriangulationPlaneAndSpreadLess) {
    namespace detail = svl::readable::detail;
    const auto anything = [](const std::vector<Point>&) { return true; };
    const EdgeList lists[] = {
        svl::test::planarFamily(Family::Triangulation, 400, 2),
        stackedTriangulation(300, 3, false),
        stackedTriangulation(60, 5, true),
    };
    for (const EdgeList& original : lists) {
        const EdgeList list = svl::test::relabel(original, 7);
        SCOPED_TRACE(std::to_string(list.nodes) + " nodes");
        const PassStarts starts = passStarts(list);
        std::string why;
        for (const auto& from : starts.froms) {
            std::vector<Point> x = from;
            const bool isKessans = &from == &starts.froms.front();
            if (!detail::evenTriangleLengths(starts.p.g, starts.darts, x, anything)) {
                EXPECT_FALSE(isKessans);
                EXPECT_TRUE(isSameDrawing(x, from));
                continue;
            }
            EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(x, list, why, 1e6)) << why;
            const auto [spread, mean] = lengthSpread(list, x);
            const auto [fromSpread, fromMean] = lengthSpread(list, from);
            EXPECT_LT(spread, fromSpread);
            EXPECT_GE(narrowestGap(list, x) / mean,
                      0.99 * std::min(narrowestGap(list, from) / fromMean, 0.003));
        }
        expectLeftAloneWhenItCannot(starts,
                                    [](auto&&... a) { return detail::evenTriangleLengths(a...); });
    }
}

// On a level of the multilevel start a face stands for the edges its nodes to come will
// bring: the more it holds, the more of the drawing's area it gets, every face still turned
// the same way (no check is run there). Holdings that do not match the faces are refused.
TEST(ReadableEngine, EvenedLevelsGiveRoomToWhatFacesHold) {
    namespace detail = svl::readable::detail;
    const EdgeList list =
        svl::test::relabel(svl::test::planarFamily(Family::Triangulation, 200, 3), 7);
    const Prepared p = prepare(list);
    const detail::Darts darts = detail::traceFaces(p.g);
    const auto faces = darts.faceStart.size();
    auto doubledArea = [&](const std::vector<Point>& x, std::size_t f) {
        const std::uint32_t d = darts.faceStart[f];
        const Point& a = x[darts.source[d]];
        const Point& b = x[darts.source[darts.next[d]]];
        const Point& c = x[darts.source[darts.next[darts.next[d]]]];
        return std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    };
    // The face held: any inner one (the largest is the outer face).
    std::size_t largest = 0;
    for (std::size_t f = 1; f < faces; ++f) {
        if (doubledArea(p.fallback, f) > doubledArea(p.fallback, largest)) {
            largest = f;
        }
    }
    const std::size_t held = largest == 0 ? 1 : 0;
    detail::LengthSettings settings;
    settings.iterations = 200;
    double share[2] = {0, 0};
    for (const double holding : {0.0, 300.0}) {
        std::vector<double> holdings(faces, 0.0);
        holdings[held] = holding;
        std::vector<Point> x = p.fallback;
        ASSERT_TRUE(detail::evenLevelLengths(p.g, darts, x, holdings, settings));
        std::string why;
        EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(x, list, why, 1e6)) << why;
        double total = 0;
        for (std::size_t f = 0; f < faces; ++f) {
            total += doubledArea(x, f);
        }
        share[holding > 0] = doubledArea(x, held) / total;
    }
    EXPECT_GT(share[1], 10 * share[0]);
    std::vector<Point> x = p.fallback;
    EXPECT_FALSE(
        detail::evenLevelLengths(p.g, darts, x, std::vector<double>(faces - 1, 0.0), settings));
    EXPECT_TRUE(isSameDrawing(x, p.fallback));
}

/// A graph plus one node joined to every node of `cycle`, which must bound one of its faces.
EdgeList withApex(EdgeList g, const std::vector<unsigned>& cycle) {
    for (const unsigned v : cycle) {
        g.edges.emplace_back(g.nodes, v);
    }
    ++g.nodes;
    return g;
}

// Around a hub every other start crowds or folds; this one is plane by its construction, with
// no check: the hub amid its neighbours' circle, spokes all as long, where nothing else is
// there (wheel, fan, star), and outside a convex polygon holding the rest where something is
// (bipyramid, two rims between two hubs, a grid under an apex on its border). A hub of less
// than a tenth of the nodes, or one whose removal leaves pieces hanging by one node, is not
// its graph. Through the engine, a check that fails still ends in a drawing it passed.
TEST(ReadableEngine, HubStartsArePlaneByConstruction) {
    namespace detail = svl::readable::detail;
    const auto cycleOf = [](unsigned from, unsigned k) {
        std::vector<unsigned> c(k);
        for (unsigned i = 0; i < k; ++i) {
            c[i] = from + i;
        }
        return c;
    };
    EdgeList fan = svl::test::path(40);
    fan = withApex(fan, cycleOf(0, 40));
    const EdgeList bipyramid = withApex(svl::test::wheel(60), cycleOf(1, 59));
    // A hub, a rim, a band of triangles to a second rim, and a hub outside that one.
    EdgeList rims = svl::test::wheel(31);
    for (unsigned i = 0; i < 30; ++i) {
        rims.edges.emplace_back(31 + i, 31 + (i + 1) % 30);
        rims.edges.emplace_back(1 + i, 31 + i);
        rims.edges.emplace_back(1 + (i + 1) % 30, 31 + i);
    }
    rims.nodes = 61;
    rims = withApex(rims, cycleOf(31, 30));
    std::vector<unsigned> border;
    for (unsigned x = 0; x < 9; ++x) {
        border.push_back(x);
    }
    for (unsigned y = 1; y < 9; ++y) {
        border.push_back(9 * y + 8);
    }
    for (unsigned x = 8; x-- > 0;) {
        border.push_back(9 * 8 + x);
    }
    for (unsigned y = 8; y-- > 1;) {
        border.push_back(9 * y);
    }
    const EdgeList apexOverGrid = withApex(svl::test::grid(9, 9), border);
    EdgeList starWithTail = svl::test::star(30);
    starWithTail.edges.emplace_back(29, 30);
    starWithTail.nodes = 31;
    using detail::HubShape;
    const struct {
        const char* label;
        EdgeList list;
        HubShape shape;
    } cases[] = {
        {"wheel", svl::test::wheel(50), HubShape::Wheel},
        {"fan", fan, HubShape::Wheel},
        {"star", svl::test::star(80), HubShape::Wheel},
        {"K4", svl::test::wheel(4), HubShape::Wheel},
        {"bipyramid", bipyramid, HubShape::Apex},
        {"two rims between two hubs", rims, HubShape::Apex},
        {"grid under an apex", apexOverGrid, HubShape::Apex},
        {"grid", svl::test::grid(12, 12), HubShape::None},
        {"star with a tail", starWithTail, HubShape::Undrawn},
    };
    for (const auto& c : cases) {
        for (std::uint64_t seed = 0; seed < 2; ++seed) {
            const EdgeList list = svl::test::relabel(c.list, seed);
            SCOPED_TRACE(std::string(c.label) + " seed " + std::to_string(seed));
            const Prepared p = prepare(list);
            std::vector<Point> start{{7, 7}};
            ASSERT_EQ(detail::hubStart(p.g, start), c.shape);
            if (c.shape == HubShape::None || c.shape == HubShape::Undrawn) {
                EXPECT_TRUE(isSameDrawing(start, {{7, 7}}));
                continue;
            }
            ASSERT_EQ(start.size(), list.nodes);
            std::string why;
            EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(start, list, why, 1e6)) << why;
            std::uint32_t hub = 0;
            for (std::uint32_t v = 0; v < list.nodes; ++v) {
                if (p.g.offsets[v + 1] - p.g.offsets[v] > p.g.offsets[hub + 1] - p.g.offsets[hub]) {
                    hub = v;
                }
            }
            double shortest = 1e300, longest = 0;
            for (std::uint32_t q = p.g.offsets[hub]; q < p.g.offsets[hub + 1]; ++q) {
                const Point& o = start[p.g.adjacency[q]];
                const double l = std::hypot(o.x - start[hub].x, o.y - start[hub].y);
                shortest = std::min(shortest, l);
                longest = std::max(longest, l);
            }
            EXPECT_LT(longest, (c.shape == HubShape::Wheel ? 1 + 1e-9 : 3.0) * shortest);
        }
    }
    // A path hanging from the rim into a wedge between two spokes, as an embedding may put
    // it: the hub's face then meets that rim node twice until the path is turned outward.
    {
        const EdgeList hanging{15, [] {
                                   EdgeList w = svl::test::wheel(13);
                                   w.edges.emplace_back(1, 13);
                                   w.edges.emplace_back(13, 14);
                                   return w.edges;
                               }()};
        std::vector<svl::test::Point> drawn(15, {0, 0});
        for (unsigned i = 0; i < 12; ++i) {
            drawn[1 + i] = {std::llround(1000 * std::cos(2 * M_PI * i / 12)),
                            std::llround(1000 * std::sin(2 * M_PI * i / 12))};
        }
        auto inWedge = [&](double a, double b) {
            const auto at = [&](std::int64_t p, std::int64_t q) {
                return std::llround(a * static_cast<double>(p) + b * static_cast<double>(q));
            };
            return svl::test::Point{at(drawn[1].x, drawn[2].x), at(drawn[1].y, drawn[2].y)};
        };
        drawn[13] = inWedge(0.8, 0.1);
        drawn[14] = inWedge(0.6, 0.15);
        const EmbeddedGraph g = svl::readable::test::embeddingOf(hanging, drawn);
        std::vector<Point> start;
        ASSERT_EQ(detail::hubStart(g, start), HubShape::Apex);
        std::string why;
        EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(start, hanging, why, 1e6)) << why;
    }
    for (const EdgeList& list : {bipyramid, svl::test::wheel(50)}) {
        const Prepared p = prepare(list);
        for (unsigned passes : {0u, 1u}) {
            unsigned calls = 0;
            std::vector<std::vector<Point>> passed{p.fallback};
            const auto result =
                svl::readable::layoutReadable(p.g, p.fallback, [&](const std::vector<Point>& x) {
                    if (++calls > passes) {
                        return false;
                    }
                    passed.push_back(x);
                    return true;
                });
            EXPECT_TRUE(std::any_of(passed.begin(), passed.end(),
                                    [&](const auto& x) { return isSameDrawing(x, result); }));
        }
    }
}

TEST(ReadableEngine, SameInputGivesTheSameDrawing) {
    for (Family f : {Family::Triangulation, Family::Tree, Family::Outerplanar}) {
        const EdgeList list = svl::test::planarFamily(f, 300, 11);
        SCOPED_TRACE(svl::test::caseLabel(f, 300, 11));
        const Prepared p = prepare(list);
        const Outcome first = layOut(p);
        const Outcome second = layOut(p);
        ASSERT_EQ(first.points.size(), second.points.size());
        for (std::size_t i = 0; i < first.points.size(); ++i) {
            ASSERT_EQ(first.points[i].x, second.points[i].x) << "node " << i;
            ASSERT_EQ(first.points[i].y, second.points[i].y) << "node " << i;
        }
    }
}

TEST(ReadableEngine, ReadableDrawingOfAGridIsNotKessans) {
    // A mesh is the easy case: the engine must really lay it out, not fall back.
    const Prepared p = prepare(svl::test::grid(12, 12));
    const Outcome run = layOut(p);
    bool isFallback = true;
    for (std::size_t i = 0; i < run.points.size(); ++i) {
        isFallback =
            isFallback && run.points[i].x == p.fallback[i].x && run.points[i].y == p.fallback[i].y;
    }
    EXPECT_FALSE(isFallback);
}

// A check that never passes, or passes only at first, must end in a drawing it passed (at
// worst the fallback), after a bounded number of calls.
TEST(ReadableEngine, FailingChecksGiveBackAVerifiedDrawing) {
    const Prepared p = prepare(svl::test::grid(10, 10));
    for (unsigned passes : {0u, 1u, 2u}) {
        SCOPED_TRACE("checks that pass: " + std::to_string(passes));
        unsigned calls = 0;
        std::vector<std::vector<Point>> passed{p.fallback};
        const auto result =
            svl::readable::layoutReadable(p.g, p.fallback, [&](const std::vector<Point>& x) {
                if (++calls > passes) {
                    return false;
                }
                passed.push_back(x);
                return true;
            });
        EXPECT_LT(calls, 1000u);
        bool isPassed = false;
        for (const auto& x : passed) {
            isPassed = isPassed || isSameDrawing(x, result);
        }
        EXPECT_TRUE(isPassed);
    }
}

// Run on a thread with a small stack: anything that recursed once per node would run out of
// it here, where the ten-million-node graphs of the scale tests would take too long.
// What the frame should never hand over still gives back the fallback, without a crash.
TEST(ReadableEngine, MalformedInputGivesTheFallback) {
    const std::vector<Point> three{{0, 0}, {2, 0}, {1, 1}};
    const EmbeddedGraph triangle{{0, 2, 4, 6}, {1, 2, 2, 0, 0, 1}};
    const auto noCheck = [](const std::vector<Point>&) { return true; };
    struct Bad {
        const char* what;
        EmbeddedGraph g;
        std::vector<Point> fallback;
    };
    const Bad cases[] = {
        {"no nodes", {}, {}},
        {"no offsets at all", {{}, {}}, {}},
        {"two nodes", {{0, 1, 2}, {1, 0}}, {{0, 0}, {1, 0}}},
        {"neighbour out of range", {{0, 2, 4, 6}, {1, 7, 2, 0, 0, 1}}, three},
        {"offsets past the end", {{0, 2, 4, 9}, {1, 2, 2, 0, 0, 1}}, three},
        {"isolated node", {{0, 1, 1, 2}, {2, 0}}, three},
        {"too few fallback points", triangle, {{0, 0}, {2, 0}}},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(
            isSameDrawing(svl::readable::layoutReadable(c.g, c.fallback, noCheck), c.fallback));
    }
}

TEST(ReadableEngine, LongPathAndBigStarNeedNoDeepStack) {
    for (const EdgeList& list : {svl::test::path(6000), svl::test::star(6000)}) {
        const Prepared p = prepare(list);
        struct Job {
            const Prepared* p;
            Outcome outcome;
        } job{&p, {}};
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_attr_init(&attributes), 0);
        ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
        pthread_t thread;
        ASSERT_EQ(pthread_create(
                      &thread, &attributes,
                      [](void* arg) -> void* {
                          auto* j = static_cast<Job*>(arg);
                          j->outcome = layOut(*j->p);
                          return nullptr;
                      },
                      &job),
                  0);
        ASSERT_EQ(pthread_join(thread, nullptr), 0);
        pthread_attr_destroy(&attributes);
        ASSERT_EQ(job.outcome.points.size(), list.nodes);
        std::string why;
        EXPECT_TRUE(svl::readable::test::isPlaneAfterSnap(job.outcome.points, list, why)) << why;
    }
}

} // namespace
