#include <kessan/PlanarGraph.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/MutableContainer.h>
#include <sorvel/NodeMapIterator.h>
#include <sorvel/PlanarConMap.h>

#include <Generators.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Kessan.h"
#include "KessanTesting.h"

namespace {

using svl::Coord;
using svl::node;
using svl::test::EdgeList;
using svl::test::Point;

struct DrawingCase {
    const char* name;
    EdgeList graph;
    std::vector<unsigned> order; // node indices of the edge list
    std::vector<Point> expected; // per node index
};

void PrintTo(const DrawingCase& c, std::ostream* os) {
    *os << c.name;
}

const DrawingCase DRAWING_CASES[] = {
    {"Triangle", {3, {{0, 1}, {1, 2}, {2, 0}}}, {0, 1, 2}, {{0, 0}, {2, 0}, {1, 1}}},
    // c (2) inside the triangle a, b, d: d has no later neighbour and w = (a, c, b).
    {"K4", svl::test::complete(4), {0, 1, 2, 3}, {{0, 0}, {4, 0}, {2, 1}, {2, 2}}},
    // d (3) has the two earlier neighbours c, b only: it covers nothing and b gains 2.
    {"FiveNodes",
     {5, {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {1, 3}, {4, 0}, {4, 2}, {4, 3}, {4, 1}}},
     {0, 1, 2, 3, 4},
     {{0, 0}, {6, 0}, {2, 1}, {3, 2}, {3, 3}}},
};

class DrawFPP : public ::testing::TestWithParam<DrawingCase> {};

// The map's rotation decides which side is left. When the map came out mirrored, the same
// order with its two base nodes swapped gives the mirror image of the drawing.
TEST_P(DrawFPP, PlacesTheWorkedCases) {
    const DrawingCase& c = GetParam();
    auto built = svl::test::build(c.graph);
    std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(built.graph.get()));
    ASSERT_NE(map, nullptr);
    std::vector<node> order;
    for (unsigned i : c.order) {
        order.push_back(built.nodes[i]);
    }
    const std::size_t n = order.size();
    bool mirrored = false;
    if (n > 3) {
        svl::NodeMapIterator around(map.get(), order[1], order[n - 1]);
        ASSERT_TRUE(around.hasNext());
        mirrored = around.next() != order[0];
        if (mirrored) {
            std::swap(order[0], order[1]);
        }
    }
    svl::LayoutProperty layout(built.graph.get());
    Kessan kessan = svl::test::kessanFor(built.graph.get(), &layout);
    ASSERT_TRUE(kessan.drawFPP(map.get(), order));
    const std::int64_t width = 2 * static_cast<std::int64_t>(n) - 4;
    for (std::size_t i = 0; i < n; ++i) {
        Point expected = c.expected[i];
        if (mirrored) {
            expected.x = width - expected.x;
        }
        EXPECT_EQ(layout.getNodeValue(built.nodes[i]),
                  Coord(static_cast<float>(expected.x), static_cast<float>(expected.y), 0))
            << "node " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, DrawFPP, ::testing::ValuesIn(DRAWING_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// An order that is not canonical for the map would break the offset tree; it is refused and
// nothing is written.
TEST(DrawFPPRefuses, OrdersThatAreNotCanonicalForTheMap) {
    const EdgeList five = DRAWING_CASES[2].graph;
    auto built = svl::test::build(five);
    std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(built.graph.get()));
    ASSERT_NE(map, nullptr);
    std::vector<node> good;
    svl::canonicalOrdering(map.get(), good, svl::edge());
    const auto& v = good;
    const struct {
        const char* name;
        std::vector<node> order;
    } broken[] = {
        {"Empty", {}},
        {"TooShort", {v[0], v[1], v[2]}},
        {"Repeated", {v[0], v[1], v[2], v[3], v[3]}},
        {"Invalid", {v[0], v[1], v[2], v[3], node()}},
        {"Foreign", {v[0], v[1], v[2], v[3], node(999)}},
        // The last node first: its earlier neighbours are the base only, then the others
        // find theirs off the contour.
        {"LastTooEarly", {v[0], v[1], v[4], v[2], v[3]}},
        {"BaseSwapped", {v[1], v[0], v[2], v[3], v[4]}},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        svl::LayoutProperty layout(built.graph.get());
        const Coord unset(-1, -1, -1);
        layout.setAllNodeValue(unset);
        Kessan kessan = svl::test::kessanFor(built.graph.get(), &layout);
        EXPECT_FALSE(kessan.drawFPP(map.get(), b.order));
        for (node n : built.nodes) {
            EXPECT_EQ(layout.getNodeValue(n), unset);
        }
    }
}

// Without a planar map there is no rotation to read the neighbours in.
TEST(DrawFPPRefuses, AGraphThatIsNotAPlanarMap) {
    auto built = svl::test::build(DRAWING_CASES[2].graph);
    std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(built.graph.get()));
    ASSERT_NE(map, nullptr);
    std::vector<node> order;
    svl::canonicalOrdering(map.get(), order, svl::edge());
    svl::LayoutProperty layout(built.graph.get());
    Kessan kessan = svl::test::kessanFor(built.graph.get(), &layout);
    EXPECT_FALSE(kessan.drawFPP(built.graph.get(), order));
    EXPECT_TRUE(kessan.drawFPP(map.get(), order));
}

TEST(AccumulateOffset, AddsEveryParentsAbsoluteXDownATree) {
    // 0 -> right 1, 0 -> left 2, 2 -> right 3, 3 -> left 4.
    svl::MutableContainer<int> deltaX;
    svl::MutableContainer<node> left;
    svl::MutableContainer<node> right;
    deltaX.setAll(0);
    left.setAll(node());
    right.setAll(node());
    const int offsets[] = {5, 2, -1, 3, 4};
    for (unsigned i = 0; i < 5; ++i) {
        deltaX.set(i, offsets[i]);
    }
    right.set(0, node(1));
    left.set(0, node(2));
    right.set(2, node(3));
    left.set(3, node(4));
    Kessan kessan(nullptr);
    kessan.accumulateOffset(node(0), 10, deltaX, left, right);
    const int expected[] = {15, 17, 14, 17, 21};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(deltaX.get(i), expected[i]) << "node " << i;
    }
    kessan.accumulateOffset(node(), 100, deltaX, left, right);
    EXPECT_EQ(deltaX.get(0), 15);
}

// A contour that grows by one node per step makes the tree as deep as the graph.
TEST(AccumulateOffset, WalksAChainOfAMillionNodesWithoutRecursion) {
    const unsigned depth = 1000000;
    svl::MutableContainer<int> deltaX;
    svl::MutableContainer<node> left;
    svl::MutableContainer<node> right;
    deltaX.setAll(0);
    left.setAll(node());
    right.setAll(node());
    for (unsigned i = 0; i < depth; ++i) {
        deltaX.set(i, 1);
        if (i + 1 < depth) {
            (i % 2 == 0 ? right : left).set(i, node(i + 1));
        }
    }
    Kessan kessan(nullptr);
    kessan.accumulateOffset(node(0), 0, deltaX, left, right);
    EXPECT_EQ(deltaX.get(0), 1);
    EXPECT_EQ(deltaX.get(depth / 2), static_cast<int>(depth / 2 + 1));
    EXPECT_EQ(deltaX.get(depth - 1), static_cast<int>(depth));
}

} // namespace
