/*
 * Runs the planarity test, the map construction and makeBiconnected on a path and a star of a
 * million nodes, the deepest and the widest tree of that size. Finishing without a stack overflow
 * is itself part of what is tested.
 */
#include <sorvel/BiconnectedTest.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlanarityTest.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Generators.h"
#include "GraphBuilders.h"

namespace svl::test {
namespace {

// A walk that recursed once per node would overflow the stack long before a million nodes.
constexpr unsigned N = 1'000'000;

class LongAndWide : public ::testing::TestWithParam<const char*> {
protected:
    // The parameter is a C string, so it is turned into a std::string to compare text rather than
    // addresses.
    EdgeList input() const { return std::string(GetParam()) == "Path" ? path(N) : star(N); }
};

TEST_P(LongAndWide, IsPlanarNeedsNoRecursion) {
    auto g = toGraph(input());
    EXPECT_TRUE(PlanarityTest::isPlanar(g.get()));
}

TEST_P(LongAndWide, MapNeedsNoRecursion) {
    auto g = toGraph(input());
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(g.get()));
    ASSERT_NE(map, nullptr);
    // A tree has one face, walking every edge twice.
    ASSERT_EQ(map->faceCount(), 1u);
    unsigned walked = 0;
    for ([[maybe_unused]] edge e : iterate(map->getFaceEdges(Face(0)))) {
        ++walked;
    }
    // A tree on N nodes has N - 1 edges, so the walk takes 1,999,998 steps.
    EXPECT_EQ(walked, 2 * (N - 1));
}

TEST_P(LongAndWide, MakeBiconnectedNeedsNoRecursion) {
    auto g = toGraph(input());
    std::vector<edge> added;
    BiconnectedTest::makeBiconnected(g.get(), added);
    // Both trees have cut nodes, so at least one edge must be added.
    EXPECT_FALSE(added.empty());
    EXPECT_TRUE(BiconnectedTest::isBiconnected(g.get()));
    EXPECT_TRUE(PlanarityTest::isPlanar(g.get()));
}

INSTANTIATE_TEST_SUITE_P(Scale, LongAndWide, ::testing::Values("Path", "Star"),
                         [](const auto& p) { return std::string(p.param); });

} // namespace
} // namespace svl::test
