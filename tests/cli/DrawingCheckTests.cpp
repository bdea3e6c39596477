/*
 * Tests checkDrawing with a table of small drawings, with random drawings and with two drawings
 * whose faulty elements are known. The table compares only the kind of fault, and the random test
 * only whether there is one, judged against the pairwise isPlaneSlowly. The last test is the one
 * that checks the reported indices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DrawingCheck.h"

namespace svl::cli {
namespace {

using Kind = DrawingFault::Kind;
using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Edges hold indices into points. The name becomes part of the test's name, so it must be unique
// and made of characters GoogleTest accepts there.
struct DrawingCase {
    const char* name;
    std::vector<GridPoint> points;
    Edges edges;
    Kind expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the case.
void PrintTo(const DrawingCase& c, std::ostream* os) {
    *os << c.name;
}

// An end lying on another edge counts as THROUGH_NODE, not CROSSING: in EndTouchesAnotherEdge,
// (2,2) lies inside the edge from (0,0) to (4,4). Edges that merely share an end are no fault, but
// an overlap from that end is one, as it puts a node inside the longer edge.
const DrawingCase CASES[] = {
    {"Empty", {}, {}, Kind::NONE},
    {"PlaneTriangleWithPendant",
     {{0, 0}, {4, 0}, {2, 3}, {2, 1}},
     {{0, 1}, {1, 2}, {2, 0}, {0, 3}},
     Kind::NONE},
    {"StarSharingOneEnd",
     {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}},
     {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
     Kind::NONE},
    {"CollinearPathAtItsJoint", {{0, 0}, {1, 1}, {2, 2}}, {{0, 1}, {1, 2}}, Kind::NONE},
    {"VerticalBesideOthers", {{0, 0}, {0, 5}, {1, 2}, {3, 2}}, {{0, 1}, {2, 3}}, Kind::NONE},
    {"SamePoint", {{1, 1}, {2, 0}, {1, 1}}, {}, Kind::SAME_POINT},
    {"ProperCrossing", {{0, 0}, {2, 2}, {0, 2}, {2, 0}}, {{0, 1}, {2, 3}}, Kind::CROSSING},
    {"IsolatedNodeOnAnEdge", {{0, 0}, {4, 0}, {2, 0}}, {{0, 1}}, Kind::THROUGH_NODE},
    {"NodeOnAVerticalEdge", {{0, 0}, {0, 4}, {0, 2}, {3, 3}}, {{0, 1}, {2, 3}}, Kind::THROUGH_NODE},
    {"EndTouchesAnotherEdge",
     {{0, 0}, {4, 4}, {2, 2}, {5, 0}},
     {{0, 1}, {2, 3}},
     Kind::THROUGH_NODE},
    {"OverlapFromACommonEnd", {{0, 0}, {4, 0}, {2, 0}}, {{0, 1}, {0, 2}}, Kind::THROUGH_NODE},
    {"CrossingVertical", {{1, -1}, {1, 1}, {0, 0}, {2, 0}}, {{0, 1}, {2, 3}}, Kind::CROSSING},
    {"CrossingFarRightOfTheStart",
     {{0, 0}, {100, 1}, {0, 1}, {100, 0}, {50, 10}},
     {{0, 1}, {2, 3}, {0, 4}},
     Kind::CROSSING},
};

class Drawings : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(Drawings, FaultMatchesTheTable) {
    const DrawingCase& c = GetParam();
    EXPECT_EQ(checkDrawing(c.points, c.edges).kind, c.expected);
}

INSTANTIATE_TEST_SUITE_P(DrawingCheck, Drawings, ::testing::ValuesIn(CASES),
                         [](const auto& p) { return std::string(p.param.name); });

__extension__ typedef __int128 Int;

// The sign of the cross product of b - a and c - a: 1 when c lies left of the way from a to b with
// y upward, -1 right of it, 0 on the line. For (0,0), (4,0), (2,3) it is 4 * 3 - 0 * 2 = 12, so 1.
int orient(GridPoint a, GridPoint b, GridPoint c) {
    Int v = Int(b.x - a.x) * Int(c.y - a.y) - Int(b.y - a.y) * Int(c.x - a.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Both ends count as on the segment, so a caller must leave out an edge's own nodes. The y range
// is what limits a vertical edge, where the x range is a single value.
bool onSegment(GridPoint a, GridPoint b, GridPoint p) {
    return orient(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

/// The literal definition, pair by pair.
bool isPlaneSlowly(const std::vector<GridPoint>& p, const Edges& edges) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (std::size_t j = i + 1; j < p.size(); ++j) {
            if (p[i] == p[j]) {
                return false;
            }
        }
    }
    for (auto [u, v] : edges) {
        for (std::uint32_t n = 0; n < p.size(); ++n) {
            if (n != u && n != v && onSegment(p[u], p[v], p[n])) {
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            auto [a, b] = edges[i];
            auto [c, d] = edges[j];
            bool isShared = a == c || a == d || b == c || b == d;
            if (isShared) {
                // Sharing an end, two edges meet elsewhere only when collinear and overlapping,
                // which puts an end of one on the other: caught above.
                continue;
            }
            int o1 = orient(p[a], p[b], p[c]), o2 = orient(p[a], p[b], p[d]);
            int o3 = orient(p[c], p[d], p[a]), o4 = orient(p[c], p[d], p[b]);
            // Each edge must have the other's ends strictly on opposite sides. A touching end
            // gives a zero product and is not counted here, because the loop over nodes has
            // already caught it.
            if (o1 * o2 < 0 && o3 * o4 < 0) {
                return false;
            }
        }
    }
    return true;
}

// Small coordinates make ties (collinear points, shared x, vertical edges) common, which is where
// a sweep goes wrong.
TEST(DrawingCheck, AgreesWithThePairwiseCheckOnRandomDrawings) {
    for (std::uint64_t seed = 0; seed < 3000; ++seed) {
        // A generator per seed lets one failing drawing be rebuilt from the seed in the trace
        // alone.
        std::mt19937_64 rng(seed);
        auto below = [&](std::uint64_t n) { return static_cast<std::int64_t>(rng() % n); };
        std::size_t n = 2 + static_cast<std::size_t>(below(8));
        std::int64_t range = 2 + below(6);
        std::vector<GridPoint> points;
        for (std::size_t i = 0; i < n; ++i) {
            GridPoint q{below(static_cast<std::uint64_t>(range)),
                        below(static_cast<std::uint64_t>(range))};
            // A repeated point is kept about once in 20 times, so SAME_POINT occurs without
            // swamping the other faults. Dropped points can leave fewer than n, even a single one,
            // which is why the edge loop checks the size.
            if (std::find(points.begin(), points.end(), q) == points.end() || below(20) == 0) {
                points.push_back(q);
            }
        }
        Edges edges;
        std::size_t m = static_cast<std::size_t>(below(7));
        for (std::size_t i = 0; i < m && points.size() > 1; ++i) {
            auto u = static_cast<std::uint32_t>(below(points.size()));
            auto v = static_cast<std::uint32_t>(below(points.size()));
            bool isNew =
                std::find(edges.begin(), edges.end(), std::make_pair(u, v)) == edges.end() &&
                std::find(edges.begin(), edges.end(), std::make_pair(v, u)) == edges.end();
            if (u != v && isNew) {
                edges.emplace_back(u, v);
            }
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        bool isPlane = checkDrawing(points, edges).kind == Kind::NONE;
        ASSERT_EQ(isPlane, isPlaneSlowly(points, edges));
    }
}

// Edge 0 shares node 3 with edge 2 and is not at fault; edges 1 and 2 cross at (1,1). Their order
// in a and b is left open, hence min and max. For THROUGH_NODE, a is the edge and b the node.
TEST(DrawingCheck, ReportsTheElementsAtFault) {
    DrawingFault f =
        checkDrawing({{0, 0}, {2, 2}, {0, 2}, {2, 0}, {5, 5}}, {{3, 4}, {0, 1}, {2, 3}});
    EXPECT_EQ(f.kind, Kind::CROSSING);
    EXPECT_EQ(std::min(f.a, f.b), 1u);
    EXPECT_EQ(std::max(f.a, f.b), 2u);
    DrawingFault g = checkDrawing({{0, 0}, {4, 0}, {2, 0}}, {{0, 1}});
    EXPECT_EQ(g.kind, Kind::THROUGH_NODE);
    EXPECT_EQ(g.a, 0u);
    EXPECT_EQ(g.b, 2u);
}

} // namespace
} // namespace svl::cli
