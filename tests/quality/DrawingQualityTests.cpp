/*
 * Tests the figures measured on straight-line drawings (crossings, contacts, distance ratios,
 * angles, stress) and the reader that turns graph and position text into a Drawing. Geometric
 * tests describe a picture as integer points and index pairs, and drawing() turns them into the
 * Drawing under test. Expected values come from hand-worked tables, from closed formulas, or from
 * the slow helpers bruteNodeEdge, bruteNodeNode and meanEdge, which serve as a second opinion on
 * random input. The input tests go through parseDrawing or readDrawing and check the message text
 * or the scaled integers. Each random test seeds its own generator, so no state passes between
 * tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DrawingQuality.h"
#include "Geometry.h"

namespace svl::quality {
namespace {

struct P {
    std::int64_t x, y;
};
using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Names each node after its index, so edges can refer to positions in pts. Ends are stored smaller
// index first: the closing edge {3, 0} of a square becomes (0, 3). Loops and repeated edges are
// not filtered here, so callers that could produce them must drop them first.
Drawing drawing(const std::vector<P>& pts, const Edges& edges) {
    Drawing d;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        d.names.push_back(std::to_string(i));
        d.x.push_back(pts[i].x);
        d.y.push_back(pts[i].y);
    }
    for (auto [u, v] : edges) {
        d.edges.emplace_back(std::min(u, v), std::max(u, v));
    }
    return d;
}

// One picture with its expected counts. A crossing is a pair of edges meeting at a point interior
// to both and not overlapping. The contacts expected here are pairs of nodes on one point, pairs
// of edges that touch or overlap beyond a common end node, and nodes without edges lying inside an
// edge.
struct ContactCase {
    const char* name;
    std::vector<P> pts;
    Edges edges;
    std::uint64_t crossings, contacts;
};

// Meetings are counted per pair, not per place. Three edges through (2, 2) give 3 crossings, and
// three isolated nodes on (5, 5) give 3 contacts. IdenticalSegmentsOfFourNodes gives 3: two pairs
// of coinciding nodes plus the pair of overlapping edges. A node that has edges is counted through
// them, so the degree-two node on a foreign edge gives 2. In HugeCoordinatesJustMiss the cross
// product that decides the side is only about MAX_COORDINATE / 2, the difference of two products
// near half of MAX_COORDINATE squared, so rounded arithmetic could lose it.
const ContactCase CONTACT_CASES[] = {
    {"SquareWithBothDiagonals",
     {{0, 0}, {2, 0}, {2, 2}, {0, 2}},
     {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}},
     1,
     0},
    {"CrossingOffTheGrid", {{0, 0}, {3, 1}, {0, 1}, {3, 0}}, {{0, 1}, {2, 3}}, 1, 0},
    {"TJunction", {{0, 0}, {4, 0}, {2, 0}, {2, 3}}, {{0, 1}, {2, 3}}, 0, 1},
    {"CollinearOverlap", {{0, 0}, {4, 0}, {2, 0}, {6, 0}}, {{0, 1}, {2, 3}}, 0, 1},
    {"CollinearDisjoint", {{0, 0}, {4, 0}, {5, 0}, {6, 0}}, {{0, 1}, {2, 3}}, 0, 0},
    {"CollinearEndsAtOnePoint", {{0, 0}, {4, 0}, {4, 0}, {8, 0}}, {{0, 1}, {2, 3}}, 0, 2},
    {"IdenticalSegmentsOfFourNodes", {{0, 0}, {4, 0}, {0, 0}, {4, 0}}, {{0, 1}, {2, 3}}, 0, 3},
    // The shared point, and the two edges meeting there.
    {"SharedPoint", {{0, 0}, {4, 4}, {4, 4}, {9, 0}}, {{0, 1}, {2, 3}}, 0, 2},
    {"AdjacentFolded", {{0, 0}, {4, 0}, {2, 0}}, {{0, 1}, {0, 2}}, 0, 1},
    {"AdjacentFoldedFarEndsTogether", {{0, 0}, {4, 0}, {4, 0}}, {{0, 1}, {0, 2}}, 0, 2},
    {"AdjacentOpposite", {{0, 0}, {4, 0}, {-3, 0}}, {{0, 1}, {0, 2}}, 0, 0},
    {"ThreeEdgesOnOneRay", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 1}, {0, 2}, {0, 3}}, 0, 3},
    {"ZeroLengthEdgeFoldsNothing", {{0, 0}, {0, 0}, {1, 0}}, {{0, 1}, {1, 2}}, 0, 1},
    {"IsolatedNodeInsideEdge", {{0, 0}, {4, 4}, {1, 1}}, {{0, 1}}, 0, 1},
    {"IsolatedNodeOffEdge", {{0, 0}, {4, 4}, {1, 2}}, {{0, 1}}, 0, 0},
    {"IsolatedNodeOnAnEnd", {{0, 0}, {4, 0}, {4, 0}}, {{0, 1}}, 0, 1},
    {"ThreeIsolatedNodesOnOnePoint", {{0, 0}, {1, 0}, {5, 5}, {5, 5}, {5, 5}}, {{0, 1}}, 0, 3},
    {"NodeOfDegreeTwoOnAForeignEdge",
     {{0, 0}, {4, 0}, {2, 0}, {2, 5}, {3, 5}},
     {{0, 1}, {2, 3}, {2, 4}},
     0,
     2},
    {"ThreeEdgesThroughOnePoint",
     {{0, 0}, {4, 4}, {0, 4}, {4, 0}, {2, 0}, {2, 4}},
     {{0, 1}, {2, 3}, {4, 5}},
     3,
     0},
    {"ThreeCollinearOverlapping",
     {{0, 0}, {4, 0}, {1, 0}, {5, 0}, {2, 0}, {3, 0}},
     {{0, 1}, {2, 3}, {4, 5}},
     0,
     3},
    {"HugeCoordinatesJustMiss",
     {{0, 0},
      {MAX_COORDINATE, MAX_COORDINATE - 1},
      {MAX_COORDINATE / 2, MAX_COORDINATE / 2},
      {0, MAX_COORDINATE}},
     {{0, 1}, {2, 3}},
     0,
     0},
    {"HugeCoordinatesJustTouch",
     {{-MAX_COORDINATE, -MAX_COORDINATE}, {MAX_COORDINATE, MAX_COORDINATE}, {7, 7}, {0, 100}},
     {{0, 1}, {2, 3}},
     0,
     1},
};

class Contacts : public ::testing::TestWithParam<ContactCase> {};

TEST_P(Contacts, FastAndLiteralCountsMatchTheTable) {
    const ContactCase& c = GetParam();
    const Drawing d = drawing(c.pts, c.edges);
    // Both counters must match the table on their own; comparing them only with each other would
    // let a shared misreading of the contact rules pass.
    for (const ContactCounts got : {countContacts(d), countContactsSlow(d)}) {
        EXPECT_EQ(got.crossings, c.crossings);
        EXPECT_EQ(got.contacts, c.contacts);
    }
}

// The case name becomes part of the test name, so it must be unique within the table and hold only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(DrawingQuality, Contacts, ::testing::ValuesIn(CONTACT_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// Random drawings: on a tiny grid (collinear points, shared points, touching edges everywhere)
// or spread wide (proper crossings); some with long edges through crowds and a hub.
Drawing randomDrawing(std::mt19937_64& rng, std::uint32_t n, std::uint32_t m, std::int64_t span) {
    std::vector<P> pts(n);
    std::uniform_int_distribution<std::int64_t> coord(0, span);
    for (P& p : pts) {
        p = {coord(rng), coord(rng)};
    }
    Edges edges;
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
    std::uniform_int_distribution<std::uint32_t> pick(0, n - 1);
    for (std::uint32_t k = 0; k < m; ++k) {
        // Every third edge from node 0, so node 0 is a hub.
        const std::uint32_t u = k % 3 == 0 ? 0 : pick(rng), v = pick(rng);
        // The key is the ordered pair, so (5, 2) after (2, 5) counts as a repeat and is dropped.
        if (u != v && seen.insert({std::min(u, v), std::max(u, v)}).second) {
            edges.emplace_back(u, v);
        }
    }
    return drawing(pts, edges);
}

// Smallest distance from a node to an edge it does not belong to, by trying each pair. Ends are
// recognised by index, not position, so a foreign node lying on an edge's end gives 0. The result
// is infinity when no node has a foreign edge.
double bruteNodeEdge(const Drawing& d) {
    double best = std::numeric_limits<double>::infinity();
    for (std::uint32_t v = 0; v < d.nodeCount(); ++v) {
        for (auto [a, b] : d.edges) {
            if (a == v || b == v) {
                continue;
            }
            // Differences are taken in integers and only then converted, so nearby points far from
            // the origin keep their exact offset.
            const double px = static_cast<double>(d.x[v] - d.x[a]);
            const double py = static_cast<double>(d.y[v] - d.y[a]);
            const double dx = static_cast<double>(d.x[b] - d.x[a]);
            const double dy = static_cast<double>(d.y[b] - d.y[a]);
            const double len2 = dx * dx + dy * dy;
            // t is the foot of the perpendicular along the edge, clamped to stay on the segment.
            // For the edge (0, 0)-(4, 0) and a node at (6, 0), t = 24 / 16 is cut to 1 and the
            // distance is 2, not 0. A zero-length edge takes t = 0, which avoids 0 / 0 and
            // measures to its single point.
            const double t = len2 == 0 ? 0 : std::clamp((px * dx + py * dy) / len2, 0.0, 1.0);
            best = std::min(best, std::hypot(px - t * dx, py - t * dy));
        }
    }
    return best;
}

// Starting w at v + 1 visits each pair once and keeps a node from being compared with itself,
// which would always give 0. With fewer than two nodes the result is infinity.
double bruteNodeNode(const Drawing& d) {
    double best = std::numeric_limits<double>::infinity();
    for (std::uint32_t v = 0; v < d.nodeCount(); ++v) {
        for (std::uint32_t w = v + 1; w < d.nodeCount(); ++w) {
            best = std::min(best, std::hypot(static_cast<double>(d.x[v] - d.x[w]),
                                             static_cast<double>(d.y[v] - d.y[w])));
        }
    }
    return best;
}

// The unit by which the distance ratios are divided. The drawing needs at least one edge,
// otherwise this is 0 / 0.
double meanEdge(const Drawing& d) {
    double sum = 0;
    for (auto [a, b] : d.edges) {
        sum +=
            std::hypot(static_cast<double>(d.x[a] - d.x[b]), static_cast<double>(d.y[a] - d.y[b]));
    }
    return sum / static_cast<double>(d.edges.size());
}

TEST(DrawingQuality, RandomDrawingsAgreeWithTheLiteralCountsAndThePlaneCheck) {
    // One generator runs through all shapes and trials, so adding or reordering a shape changes
    // the drawings of those after it. The checks compare independent computations on the same
    // drawing and hold no fixed counts, so such a change does not invalidate them.
    std::mt19937_64 rng(7);
    struct Shape {
        std::uint32_t n, m;
        std::int64_t span;
    };
    // Sizes past a leaf of the quadtree, so the tree splits; spans from crowded to sparse.
    const Shape shapes[] = {{12, 20, 4},         {60, 90, 8},   {300, 400, 30},
                            {400, 300, 1000000}, {800, 900, 3}, {400, 1200, 1LL << 40}};
    for (const Shape& s : shapes) {
        for (int trial = 0; trial < 3; ++trial) {
            SCOPED_TRACE("n=" + std::to_string(s.n) + " m=" + std::to_string(s.m) +
                         " span=" + std::to_string(s.span) + " trial=" + std::to_string(trial));
            const Drawing d = randomDrawing(rng, s.n, s.m, s.span);
            const ContactCounts fast = countContacts(d), slow = countContactsSlow(d);
            EXPECT_EQ(fast.crossings, slow.crossings);
            EXPECT_EQ(fast.contacts, slow.contacts);

            svl::test::EdgeList g;
            g.nodes = d.nodeCount();
            std::vector<svl::test::Point> pos;
            for (std::uint32_t v = 0; v < d.nodeCount(); ++v) {
                pos.push_back({d.x[v], d.y[v]});
            }
            for (auto [a, b] : d.edges) {
                g.edges.emplace_back(a, b);
            }
            std::string why;
            // Checked in both directions: a drawing without any crossing or contact must pass the
            // plane check, and one with any must fail it. Crossings alone would not do, as shared
            // points and overlaps also spoil a plane drawing.
            EXPECT_EQ(fast.crossings + fast.contacts == 0, svl::test::isPlaneDrawing(pos, g, why));

            const Quality q = measureDrawing(d);
            const double mean = meanEdge(d);
            // Rounding differs between the two formulas by about 1e-16 of the longest edge.
            EXPECT_NEAR(q.neRatio, bruteNodeEdge(d) / mean, 1e-12);
            EXPECT_DOUBLE_EQ(q.nnRatio, bruteNodeNode(d) / mean);
        }
    }
}

// The fan lies at x >= 0 and y >= 0, the hub's edges at x < -4000000 and y <= 0, so the two groups
// cannot meet each other.
TEST(DrawingQuality, PlaneDrawingsWithLongEdgesAndAHubHaveNoMeeting) {
    // A fan from a far node onto a long row, as a grid method draws it, plus a hub of 1000
    // edges: no meeting at all, and one more edge crossing the fan crosses every fan edge it
    // passes.
    const std::int64_t k = 1500;
    std::vector<P> pts;
    Edges edges;
    for (std::int64_t i = 0; i < k; ++i) {
        pts.push_back({i, 0});
    }
    pts.push_back({1000000, 1000000});
    for (std::uint32_t i = 0; i + 1 < k; ++i) {
        edges.emplace_back(i, i + 1);
    }
    for (std::uint32_t i = 0; i < k; ++i) {
        edges.emplace_back(i, static_cast<std::uint32_t>(k));
    }
    const auto hub = static_cast<std::uint32_t>(pts.size());
    pts.push_back({-5000000, 0});
    for (std::uint32_t i = 0; i < 1000; ++i) {
        pts.push_back({-5000000 + 1000 * std::int64_t{i} + 1, -1000000});
        edges.emplace_back(hub, hub + 1 + i);
    }
    Drawing d = drawing(pts, edges);
    EXPECT_EQ(countContacts(d).crossings, 0u);
    EXPECT_EQ(countContacts(d).contacts, 0u);

    // One edge across the fan, one across the hub's edges close to the hub.
    const auto a = d.nodeCount();
    d.names.insert(d.names.end(), {"a", "b", "c", "e"});
    d.x.insert(d.x.end(), {1000, 1001, -4999990, -4990000});
    d.y.insert(d.y.end(), {-1, 2000, -100, -100});
    d.edges.emplace_back(a, a + 1);
    d.edges.emplace_back(a + 2, a + 3);
    const ContactCounts got = countContacts(d), slow = countContactsSlow(d);
    EXPECT_EQ(got.crossings, slow.crossings);
    EXPECT_EQ(got.contacts, slow.contacts);
    // The bound is deliberately loose. The first edge crosses the row between nodes 1000 and 1001
    // and the fan edges of nodes 0 to 1000, 1002 crossings. At y = -100 hub edge i is 0.1 * i +
    // 0.0001 right of the hub, so the second edge, from 10 to 10000, crosses those with i from 100
    // to 999, another 900.
    EXPECT_GT(got.crossings, 300u + 800u);
}

TEST(DrawingQuality, AnglesOfARegularPolygonAndAStar) {
    // A regular 12-gon: every node's smallest angle is the interior one, 150 degrees.
    const int k = 12;
    std::vector<P> pts;
    Edges cycle;
    for (int i = 0; i < k; ++i) {
        const double t = 2 * M_PI * i / k;
        // Corners are rounded to integers, so the large radius matters: an error of half a unit on
        // sides of about 5.2e8 turns an angle by roughly 1e-7 degrees, well inside the tolerances
        // below.
        pts.push_back({std::llround(1e9 * std::cos(t)), std::llround(1e9 * std::sin(t))});
        cycle.emplace_back(i, (i + 1) % k);
    }
    const Quality polygon = measureDrawing(drawing(pts, cycle));
    EXPECT_NEAR(polygon.angMin, 150, 1e-6);
    EXPECT_NEAR(polygon.angMean, 150, 1e-6);
    // The ratio compares the smallest angle with the best possible at that degree, 360 / 2 = 180
    // here and 360 / 4 = 90 for the star's hub.
    EXPECT_NEAR(polygon.angRatio, 150.0 / 180, 1e-8);
    EXPECT_NEAR(polygon.lenCv, 0, 1e-8);

    // A star of four edges at right angles: the hub's ratio is 1; leaves have degree 1.
    const Quality star = measureDrawing(
        drawing({{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}));
    EXPECT_DOUBLE_EQ(star.angMin, 90);
    EXPECT_DOUBLE_EQ(star.angRatio, 1);
    EXPECT_DOUBLE_EQ(star.nnRatio, 1);
    EXPECT_DOUBLE_EQ(star.neRatio, 1); // a leaf to the edge of the opposite leaf, through the hub
    // The bounding box is 2 by 2, divided by the squared mean edge length of 1 and by the 5 nodes.
    EXPECT_DOUBLE_EQ(star.area, 4.0 / 5);
    EXPECT_DOUBLE_EQ(star.aspect, 1);
}

// With r as drawn distance over hop distance for each connected pair, the expected stress is 1 -
// (sum of r)^2 / (pairs * sum of r^2). It does not depend on scale: the straight path has r = 7
// for every pair and gives 0.
TEST(DrawingQuality, StressOfKnownDrawings) {
    // An evenly spaced straight path: distances are hop distances times the step.
    std::vector<P> pts;
    Edges path;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        pts.push_back({7 * std::int64_t{i}, 0});
        if (i > 0) {
            path.emplace_back(i - 1, i);
        }
    }
    const Drawing straight = drawing(pts, path);
    EXPECT_NEAR(normalizedStress(straight), 0, 1e-15); // sampled: 2000 > 1500 nodes
    const Quality q = measureDrawing(straight);
    EXPECT_NEAR(q.lenCv, 0, 1e-15);
    EXPECT_DOUBLE_EQ(q.nnRatio, 1);
    EXPECT_DOUBLE_EQ(q.neRatio, 1);
    // The path has no height, so width over height is infinite.
    EXPECT_TRUE(std::isinf(q.aspect));

    // The path a-b-c folded back, c between a and b: ratios 2, 1 and 1/2 give 1 - 3.5^2/(3 *
    // 5.25) = 2/9.
    EXPECT_NEAR(normalizedStress(drawing({{0, 0}, {2, 0}, {1, 0}}, {{0, 1}, {1, 2}})), 2.0 / 9,
                1e-15);
    // Two components: only pairs within one count (ratios 1 and 2: 1 - 9 / (2 * 5) = 0.1).
    EXPECT_NEAR(normalizedStress(drawing({{0, 0}, {1, 0}, {5, 0}, {7, 0}}, {{0, 1}, {2, 3}})), 0.1,
                1e-15);
    // Without edges no pair has a hop distance, leaving nothing to average.
    EXPECT_TRUE(std::isnan(normalizedStress(drawing({{0, 0}, {1, 0}}, {}))));
    // With all nodes on one point every ratio is 0 and the formula becomes 0 / 0; this case is
    // defined as 1, the worst value.
    EXPECT_EQ(normalizedStress(drawing({{3, 3}, {3, 3}, {3, 3}}, {{0, 1}, {1, 2}})), 1);
}

TEST(DrawingQuality, SampledStressEstimatesTheFullValue) {
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<std::int64_t> jitter(-40, 40);
    const std::uint32_t w = 30;
    std::vector<P> pts;
    Edges grid;
    for (std::uint32_t v = 0; v < w * w; ++v) {
        // Jitter of at most 40 on a step of 100 keeps neighbours at least 20 apart along their
        // grid direction, so the stress is moderate but clearly not zero.
        pts.push_back(
            {100 * std::int64_t{v % w} + jitter(rng), 100 * std::int64_t{v / w} + jitter(rng)});
        if (v % w + 1 < w) {
            grid.emplace_back(v, v + 1);
        }
        if (v + w < w * w) {
            grid.emplace_back(v, v + w);
        }
    }
    const Drawing d = drawing(pts, grid);
    const double full = normalizedStress(d);
    // The tolerance below is relative to full, so a value near 0 would make it meaningless.
    ASSERT_GT(full, 0.001);
    StressOptions sampled;
    // The grid has 900 nodes, which the default limit handles with all pairs. Lowering the limit
    // to 100 forces sampling, and the inequality below confirms that it took place.
    sampled.allPairsUpTo = 100;
    sampled.sources = 150;
    const double estimate = normalizedStress(d, sampled);
    EXPECT_NE(estimate, full);
    EXPECT_NEAR(estimate, full, 0.15 * full);
    EXPECT_EQ(normalizedStress(d, sampled), estimate); // the same seed, the same sources
    sampled.sources = w * w;
    EXPECT_DOUBLE_EQ(normalizedStress(d, sampled), full); // every node a source
}

TEST(DrawingQuality, FiguresWithoutMeaningAreNaNOrInfinite) {
    const Quality one = measureDrawing(drawing({{0, 0}}, {}));
    EXPECT_TRUE(std::isnan(one.angRatio));
    EXPECT_TRUE(std::isnan(one.lenCv));
    EXPECT_TRUE(std::isnan(one.nnRatio));
    EXPECT_TRUE(std::isnan(one.neRatio));
    EXPECT_TRUE(std::isnan(one.stress));

    const Quality edge = measureDrawing(drawing({{0, 0}, {3, 4}}, {{0, 1}}));
    EXPECT_TRUE(std::isinf(edge.neRatio)); // no node beside a foreign edge
    // The box is 3 by 4 and the only edge has length 5: 12 / 25, divided by 2 nodes.
    EXPECT_DOUBLE_EQ(edge.area, 12.0 / 25 / 2);
    EXPECT_DOUBLE_EQ(edge.aspect, 4.0 / 3);

    // Far apart: no leaf holds a node beside a foreign edge, so the bound comes from elsewhere.
    std::vector<P> pts;
    Edges matching;
    for (std::uint32_t i = 0; i < 400; ++i) {
        pts.push_back({1000000 * std::int64_t{i}, 0});
        pts.push_back({1000000 * std::int64_t{i} + 1, 1});
        matching.emplace_back(2 * i, 2 * i + 1);
    }
    const Drawing far = drawing(pts, matching);
    const double want = bruteNodeEdge(far) / meanEdge(far);
    // The closest foreign node is about 999999 away and the mean edge is the square root of 2, so
    // the ratio is near 707000 and the tolerance has to scale with it.
    EXPECT_NEAR(measureDrawing(far).neRatio, want, 1e-12 * want);
}

// Both inputs are file contents, not paths; the test supplies the names g.edges and d.csv that
// appear in the messages.
struct BadInput {
    const char* name;
    const char* graph;
    const char* drawing;
    const char* error; // a part of the message
};

// Line numbers in the messages start at 1. TooLargeOnceScaled fails only through the common scale:
// 0.001 needs a factor of 1000, which lifts 1e16 to 1e19, beyond 2^61 (about 2.3e18), though 1e16
// alone would fit.
const BadInput BAD_INPUTS[] = {
    {"MissingPosition", "a b\nb c\n", "a,0,0\nb,1,1\n", "d.csv: 1 of the 3 nodes of g.edges"},
    {"NotANumber", "a b\n", "a,0,0\nb,1,x\n", "d.csv:2: 'x' is not a number"},
    {"TrailingGarbage", "a b\n", "a,0,0\nb,1.5.2,0\n", "d.csv:2: '1.5.2'"},
    {"EmptyExponent", "a b\n", "a,0,0\nb,1e,0\n", "empty exponent"},
    {"PlacedTwice", "a b\n", "a,0,0\nb,1,1\na,2,2\n", "d.csv:3: node 'a' already placed on line 1"},
    {"TooManyDigits", "a b\n", "a,0,0\nb,1.2345678901234567890,0\n", "18 significant digits"},
    {"TooLargeOnceScaled", "a b\n", "a,0.001,0\nb,1e16,0\n", "exceeds 2^61"},
    {"RawBytesShownEscaped", "a b\n", "a,0,0\nb,\xff\x01,0\n", "d.csv:2: '\\xFF\\x01' is not"},
};

class Inputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(Inputs, BadFilesNameTheLineAndTheReason) {
    const BadInput& c = GetParam();
    Drawing d;
    std::string error, notes;
    EXPECT_FALSE(parseDrawing(c.graph, c.drawing, "g.edges", "d.csv", d, error, notes));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

TEST(DrawingQuality, FilesThatCannotBeReadAreNamed) {
    Drawing d;
    std::string error, notes;
    EXPECT_FALSE(readDrawing(::testing::TempDir(), "x.csv", d, error, notes));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_FALSE(readDrawing("/nonexistent/g.edges", "x.csv", d, error, notes));
    // Compared in full, so the message must name the graph file and nothing about x.csv.
    EXPECT_EQ(error, "/nonexistent/g.edges: cannot open");
}

INSTANTIATE_TEST_SUITE_P(DrawingQuality, Inputs, ::testing::ValuesIn(BAD_INPUTS),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DrawingQuality, DecimalsAreReadAsExactFixedPoint) {
    // 0.2 lies exactly on the segment from 0.1 to 0.3 as decimals, though not as doubles.
    const char* graph = "# comment\n% another\na b\nc d e f\nb a\nc c\nlone\n";
    const char* text = "node,x,y\n\"a\",0.1,0.1\nb,0.3,0.3\nc , 2E-1 , 0.20\nd,-1.5e1,+3\n"
                       "lone,4,4\nextra,5,5\nshort,1\n";
    Drawing d;
    std::string error, notes;
    ASSERT_TRUE(parseDrawing(graph, text, "g.edges", "d.csv", d, error, notes)) << error;
    // Nodes come in order of first appearance in the graph, then those found only in the
    // positions. The further columns e and f create no nodes, and neither do the header or the row
    // "short,1", which lacks a coordinate.
    EXPECT_EQ(d.names, (std::vector<std::string>{"a", "b", "c", "d", "lone", "extra"}));
    EXPECT_EQ(d.edges.size(), 2u);
    // "c c" is the loop, and "b a" repeats "a b" because direction is ignored.
    EXPECT_EQ(notes, "g.edges: dropped 1 loops, 1 repeated edges");
    // One digit is enough for all values, as the trailing zero of 0.20 does not count. Everything
    // is scaled by 10: 2E-1 becomes 2 and -1.5e1 becomes -150.
    EXPECT_EQ(d.scaleDigits, 1);
    EXPECT_EQ(d.x, (std::vector<std::int64_t>{1, 3, 2, -150, 40, 50}));
    EXPECT_EQ(d.y, (std::vector<std::int64_t>{1, 3, 2, 30, 40, 50}));
    EXPECT_EQ(countContacts(d).contacts, 1u); // c's edge ends on a-b
}

} // namespace
} // namespace svl::quality
