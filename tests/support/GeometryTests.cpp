/*
 * Tests isPlaneDrawing and isPlaneDrawingSlow, first on hand-made drawings with known verdicts,
 * then against each other on random input, and last the sweep alone on a grid too large for
 * comparing pairs. The table pins down what both must say, so the pairwise check can then serve as
 * the reference where the verdict is not known beforehand. The helpers draw from the generator
 * that the test passes in, so the seed and the order of the draws decide a run: a draw added or
 * moved changes the trials after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Geometry.h"

namespace svl::test {
namespace {

struct DrawingCase {
    const char* name;
    std::vector<Point> pos;
    std::vector<std::pair<unsigned, unsigned>> edges;
    // Empty for a plane drawing, else a part of the reason both checks must give.
    const char* reason;
};

// The largest coordinate that fits in a signed 32-bit integer. Two coordinates can then differ by
// 2^32 - 2, and the product of two such differences is just under 2^64, too big for signed 64-bit
// arithmetic.
constexpr std::int64_t BIG = 2147483647; // 2^31 - 1

// The two checks may meet different faults first, so a reason has to fit whichever is named: in
// CollinearOverlapWithoutCommonEnd node 2 lies on edge 0 and node 1 on edge 1. The near misses
// test exactness. In NodeJustOffTheEdge the edge is at y = 0.5 where node 2 has y = 1, and in
// HugeCoordinatesJustMiss it passes x = 0 at y = -0.5, half a unit below node 2.
const DrawingCase DRAWINGS[] = {
    {"NoNodes", {}, {}, ""},
    {"OneNode", {{5, -3}}, {}, ""},
    {"Triangle", {{0, 0}, {4, 0}, {2, 3}}, {{0, 1}, {1, 2}, {2, 0}}, ""},
    {"K4WithInnerNode",
     {{0, 0}, {6, 0}, {3, 6}, {3, 2}},
     {{0, 1}, {1, 2}, {2, 0}, {3, 0}, {3, 1}, {3, 2}},
     ""},
    {"K4AsSquareWithDiagonals",
     {{0, 0}, {2, 0}, {2, 2}, {0, 2}},
     {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}},
     "meet outside"},
    {"CrossingAtNonGridPoint", {{0, 0}, {3, 1}, {0, 1}, {3, 0}}, {{0, 1}, {2, 3}}, "meet outside"},
    {"VerticalCrossesHorizontal", {{0, 2}, {4, 2}, {2, 0}, {2, 4}}, {{0, 1}, {2, 3}}, "meet"},
    {"EndTouchesInterior", {{0, 0}, {4, 0}, {2, 0}, {2, 3}}, {{0, 1}, {2, 3}}, "lies on"},
    {"IsolatedNodeOnEdge", {{0, 0}, {4, 2}, {2, 1}}, {{0, 1}}, "node 2 at (2, 1) lies on edge 0"},
    {"IsolatedNodeOnVerticalEdge", {{1, 0}, {1, 4}, {1, 3}}, {{1, 0}}, "lies on"},
    {"NodeBeyondTheEnd", {{0, 0}, {2, 0}, {3, 0}}, {{0, 1}}, ""},
    {"NodeJustOffTheEdge", {{0, 0}, {10, 1}, {5, 1}, {6, 5}}, {{0, 1}, {2, 3}}, ""},
    {"CollinearOverlapWithoutCommonEnd", {{0, 0}, {4, 0}, {2, 0}, {6, 0}}, {{0, 1}, {2, 3}}, "on"},
    {"VerticalOverlap", {{0, 0}, {0, 4}, {0, 2}, {0, 6}}, {{0, 1}, {3, 2}}, "on"},
    {"CollinearDisjoint", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 1}, {3, 2}}, ""},
    {"CommonEndOppositeDirections", {{0, 0}, {2, 0}, {-3, 0}}, {{0, 1}, {0, 2}}, ""},
    {"CommonEndSameDirection", {{0, 0}, {4, 2}, {2, 1}}, {{0, 1}, {0, 2}}, "edge 0 (0-1)"},
    {"VerticalChain", {{0, 0}, {0, 2}, {0, 4}}, {{0, 1}, {1, 2}}, ""},
    {"FanFromOneNode",
     {{0, 0}, {5, 0}, {5, 1}, {5, 5}, {1, 5}, {0, 5}, {-5, 5}, {-5, -5}},
     {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}},
     ""},
    {"SharedPoint", {{1, 1}, {3, 0}, {1, 1}}, {{0, 1}}, "nodes 0 and 2 share the point (1, 1)"},
    {"SharedPointIsolated", {{7, 7}, {7, 7}}, {}, "share the point"},
    {"Loop", {{0, 0}, {1, 0}}, {{1, 1}}, "loop"},
    {"RepeatedEdge", {{0, 0}, {1, 0}}, {{0, 1}, {1, 0}}, "meet outside"},
    {"EndOutOfRange", {{0, 0}, {1, 0}}, {{0, 2}}, "not a node"},
    // Two edges that cross between two long ones that span the whole drawing.
    {"CrossingBetweenLongEdges",
     {{0, 0}, {100, 0}, {0, 10}, {100, 10}, {1, 5}, {99, 6}, {2, 6}, {98, 4}},
     {{0, 1}, {2, 3}, {4, 5}, {6, 7}},
     "edge 2 (4-5) and edge 3 (6-7) meet outside"},
    {"HugeCoordinatesJustMiss",
     {{-BIG, -BIG}, {BIG, BIG - 1}, {0, 0}, {0, 5}},
     {{0, 1}, {2, 3}},
     ""},
    {"HugeCoordinatesTouch", {{-BIG, -BIG}, {BIG, BIG}, {0, 0}, {BIG, 0}}, {{0, 1}, {2, 3}}, "on"},
};

void PrintTo(const DrawingCase& c, std::ostream* os) {
    *os << c.name;
}

class SmallDrawings : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(SmallDrawings, BothChecksGiveTheExpectedVerdictAndReason) {
    const DrawingCase& c = GetParam();
    // The node count comes from the positions, so a point that no edge uses is still a node and
    // can spoil the drawing, as node 2 does in IsolatedNodeOnEdge.
    const EdgeList g{static_cast<unsigned>(c.pos.size()), c.edges};
    const std::string expected = c.reason;
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "sweep" : "slow");
        std::string why;
        const bool plane = fast ? isPlaneDrawing(c.pos, g, why) : isPlaneDrawingSlow(c.pos, g, why);
        EXPECT_EQ(plane, expected.empty()) << why;
        if (!expected.empty()) {
            EXPECT_NE(why.find(expected), std::string::npos) << why;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Geometry, SmallDrawings, ::testing::ValuesIn(DRAWINGS),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Geometry, TooFewPositionsIsNotPlane) {
    std::string why;
    // One point for two nodes: the check has to compare the sizes before it reads a position for
    // node 1.
    EXPECT_FALSE(isPlaneDrawing({{0, 0}}, EdgeList{2, {}}, why));
    EXPECT_FALSE(why.empty());
}

std::vector<Point> randomPoints(std::mt19937_64& rng, unsigned n, unsigned side) {
    std::vector<Point> pos(n);
    for (auto& p : pos) {
        p = {static_cast<std::int64_t>(uniformBelow(rng, side)),
             static_cast<std::int64_t>(uniformBelow(rng, side))};
    }
    return pos;
}

// Distinct points on a small grid, so that many of them still share lines; side^2 >= 16 > n.
std::vector<Point> distinctPoints(std::mt19937_64& rng, unsigned n, unsigned side) {
    std::vector<Point> pos;
    // A point already taken is drawn again. With n > side * side the loop would never end; the
    // caller asks for at most 14 points on a grid of at least 16.
    while (pos.size() < n) {
        const Point p = randomPoints(rng, 1, side)[0];
        if (std::find(pos.begin(), pos.end(), p) == pos.end()) {
            pos.push_back(p);
        }
    }
    return pos;
}

std::pair<unsigned, unsigned> randomEdge(std::mt19937_64& rng, unsigned n) {
    const auto s = static_cast<unsigned>(uniformBelow(rng, n));
    // Drawing from n - 1 values and stepping over s gives an end other than s, so no loop arises.
    // With n = 4 and s = 1 the draws 0, 1, 2 become 0, 2, 3. n must be at least 2.
    auto t = static_cast<unsigned>(uniformBelow(rng, n - 1));
    return {s, t >= s ? t + 1 : t};
}

// Small grids make collinear points, shared lines and touching ends common.
TEST(Geometry, SweepAgreesWithPairwiseCheckOnRandomSegments) {
    auto rng = makeRng(2024);
    unsigned plane = 0, notPlane = 0;
    for (unsigned trial = 0; trial < 20000; ++trial) {
        const unsigned n = 2 + static_cast<unsigned>(uniformBelow(rng, 9));
        const unsigned side = 2 + static_cast<unsigned>(uniformBelow(rng, 6));
        EdgeList g{n, {}};
        const std::vector<Point> pos = randomPoints(rng, n, side);
        const auto m = uniformBelow(rng, 2 * n);
        for (std::uint64_t i = 0; i < m; ++i) {
            g.edges.push_back(randomEdge(rng, n));
        }
        std::string whyFast, whySlow;
        const bool slow = isPlaneDrawingSlow(pos, g, whySlow);
        ASSERT_EQ(isPlaneDrawing(pos, g, whyFast), slow)
            << "trial " << trial << ": sweep '" << whyFast << "', pairwise '" << whySlow << "'";
        ++(slow ? plane : notPlane);
    }
    // Agreement proves little if nearly every trial has the same verdict, so both verdicts must
    // turn up often.
    EXPECT_GT(plane, 1000u);
    EXPECT_GT(notPlane, 1000u);
}

// Plane drawings grown edge by edge, then one more edge, which may or may not break them.
TEST(Geometry, SweepAgreesWithPairwiseCheckOnGrownPlaneDrawings) {
    auto rng = makeRng(77);
    unsigned broken = 0;
    for (unsigned trial = 0; trial < 2000; ++trial) {
        const unsigned n = 3 + static_cast<unsigned>(uniformBelow(rng, 12));
        const std::vector<Point> pos =
            distinctPoints(rng, n, 4 + static_cast<unsigned>(uniformBelow(rng, 6)));
        EdgeList g{n, {}};
        std::string why;
        for (unsigned attempt = 0; attempt < 4 * n; ++attempt) {
            // Only an edge that keeps the drawing plane stays, so g is plane after each attempt. A
            // repeat of a kept edge is dropped too, since the two would overlap.
            g.edges.push_back(randomEdge(rng, n));
            if (!isPlaneDrawingSlow(pos, g, why)) {
                g.edges.pop_back();
            }
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_TRUE(isPlaneDrawing(pos, g, why)) << why;
        g.edges.push_back(randomEdge(rng, n));
        std::string whySlow;
        const bool slow = isPlaneDrawingSlow(pos, g, whySlow);
        ASSERT_EQ(isPlaneDrawing(pos, g, why), slow) << why << " / " << whySlow;
        broken += slow ? 0 : 1;
    }
    EXPECT_GT(broken, 500u);
}

// A triangulated 300 x 300 grid: about 270000 edges, far too many for the pairwise check.
TEST(Geometry, LargeTriangulatedGridIsPlaneUntilOneCellGetsBothDiagonals) {
    const unsigned side = 300;
    EdgeList g = grid(side, side);
    std::vector<Point> pos(g.nodes);
    for (unsigned v = 0; v < g.nodes; ++v) {
        pos[v] = {v % side, v / side};
    }
    auto rng = makeRng(5);
    for (unsigned y = 0; y + 1 < side; ++y) {
        for (unsigned x = 0; x + 1 < side; ++x) {
            const unsigned v = y * side + x;
            if (rng() & 1) {
                g.edges.emplace_back(v, v + side + 1);
            } else {
                g.edges.emplace_back(v + 1, v + side);
            }
        }
    }
    std::string why;
    EXPECT_TRUE(isPlaneDrawing(pos, g, why)) << why;

    EdgeList crossed = g;
    const unsigned v = 150 * side + 150;
    // The search needs the ends in the order they were added, v first. Whichever diagonal the cell
    // lacks is added next, and the two cross at (150.5, 150.5).
    const bool hasMain =
        std::find(g.edges.begin(), g.edges.end(), std::pair{v, v + side + 1}) != g.edges.end();
    crossed.edges.emplace_back(hasMain ? std::pair{v + 1, v + side} : std::pair{v, v + side + 1});
    EXPECT_FALSE(isPlaneDrawing(pos, crossed, why));
    // The added edge is the last one and crosses nothing but the cell's other diagonal, so the
    // first fault met has to name it.
    EXPECT_NE(why.find("edge " + std::to_string(crossed.edges.size() - 1)), std::string::npos)
        << why;

    // A node nudged onto the middle of a grid edge.
    std::vector<Point> doubled(pos.size());
    for (unsigned u = 0; u < pos.size(); ++u) {
        // Doubling keeps the drawing plane and turns edge midpoints into grid points: the edge
        // from (77, 200) to (78, 200) now has its middle at (155, 400), where the extra node goes.
        doubled[u] = {2 * pos[u].x, 2 * pos[u].y};
    }
    EdgeList withNode = g;
    withNode.nodes += 1;
    doubled.push_back({2 * 77 + 1, 2 * 200});
    EXPECT_FALSE(isPlaneDrawing(doubled, withNode, why));
    EXPECT_NE(why.find("node " + std::to_string(g.nodes) + " at"), std::string::npos) << why;
}

} // namespace
} // namespace svl::test
