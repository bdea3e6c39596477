#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Generators.h"
#include "Witness.h"

namespace svl::cli {
namespace {

EdgeVector edgesOf(const test::EdgeList& g) {
    EdgeVector out;
    for (auto [u, v] : g.edges) {
        out.emplace_back(u, v);
    }
    return out;
}

// A stand-in for planarity with the same monotonicity: "non-planar" exactly when every edge of
// some forbidden set is present. The search must then return one forbidden set, whole.
TEST(Witness, FindsExactlyAForbiddenSetWithAnyMonotoneOracle) {
    EdgeVector edges;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        edges.emplace_back(i, i + 1);
    }
    const std::vector<std::vector<std::uint32_t>> forbidden = {{3, 900, 901, 4999}, {10, 20}};
    unsigned calls = 0;
    auto oracle = [&](const EdgeVector& present) {
        ++calls;
        for (const auto& set : forbidden) {
            bool hasAll = std::all_of(set.begin(), set.end(), [&](std::uint32_t e) {
                return std::find(present.begin(), present.end(), edges[e]) != present.end();
            });
            if (hasAll) {
                return false;
            }
        }
        return true;
    };
    std::vector<std::uint32_t> witness = findKuratowskiWitness(edges, oracle);
    EXPECT_TRUE(witness == forbidden[0] || witness == forbidden[1]);
    EXPECT_LT(calls, 200u); // k log m, not m
}

struct KuratowskiCase {
    const char* name;
    test::EdgeList graph;
    const char* kind;
};

void PrintTo(const KuratowskiCase& c, std::ostream* os) {
    *os << c.name;
}

class Kuratowski : public ::testing::TestWithParam<KuratowskiCase> {};

TEST_P(Kuratowski, FrameworkSearchFindsAMinimalSubdivision) {
    const KuratowskiCase& c = GetParam();
    EdgeVector edges = edgesOf(c.graph);
    FrameworkPlanarity isPlanar(c.graph.nodes);
    ASSERT_FALSE(isPlanar(edges));
    std::vector<std::uint32_t> witness = findKuratowskiWitness(edges, std::ref(isPlanar));
    EdgeVector found;
    for (std::uint32_t e : witness) {
        found.push_back(edges[e]);
    }
    EXPECT_FALSE(isPlanar(found));
    for (std::size_t skip = 0; skip < found.size(); ++skip) {
        EdgeVector less = found;
        less.erase(less.begin() + static_cast<std::ptrdiff_t>(skip));
        EXPECT_TRUE(isPlanar(less)) << "edge " << skip << " is not needed";
    }
    if (c.kind != nullptr) {
        EXPECT_STREQ(kuratowskiKind(found), c.kind);
    } else {
        EXPECT_STRNE(kuratowskiKind(found), "");
    }
}

const KuratowskiCase KURATOWSKI[] = {
    {"K5", test::complete(5), "K5"},
    {"K33", test::completeBipartite(3, 3), "K3,3"},
    {"K6HasAK5OrK33", test::complete(6), nullptr},
    {"TriangulationPlusK5", test::plusKuratowski(test::randomTriangulation(300, 7), 7, true), "K5"},
    {"GridPlusK33", test::plusKuratowski(test::grid(20, 20), 3, false), "K3,3"},
};

INSTANTIATE_TEST_SUITE_P(Witness, Kuratowski, ::testing::ValuesIn(KURATOWSKI),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Witness, KindOfSubdivisions) {
    EdgeVector k5 = edgesOf(test::complete(5));
    EXPECT_STREQ(kuratowskiKind(k5), "K5");
    // Subdividing an edge keeps the kind; a path is neither.
    k5[0] = {k5[0].first, 9};
    k5.emplace_back(9, edgesOf(test::complete(5))[0].second);
    EXPECT_STREQ(kuratowskiKind(k5), "K5");
    EXPECT_STREQ(kuratowskiKind(edgesOf(test::path(5))), "");
}

TEST(Witness, BlocksSplitAtCutNodesAndLeaveLoopsOut) {
    // Two triangles sharing node 2, a bridge 4-5, a loop at 5 and an isolated node 6.
    EdgeVector edges = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 2}, {4, 5}, {5, 5}};
    std::vector<std::vector<std::uint32_t>> blocks = blocksOf(edges, 7);
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(blocks, (std::vector<std::vector<std::uint32_t>>{{0, 1, 2}, {3, 4, 5}, {6}}));
    test::EdgeList grid = test::grid(30, 30);
    EXPECT_EQ(blocksOf(edgesOf(grid), grid.nodes).size(), 1u);
}

TEST(Witness, PicturePutsEveryNodeOnItsOwnPoint) {
    // K3,3 on 0..5 with the edge 0-3 subdivided three times by 6, 7, 8.
    EdgeVector edges = edgesOf(test::completeBipartite(3, 3));
    std::erase(edges, std::make_pair(0u, 3u));
    edges.insert(edges.end(), {{0, 6}, {6, 7}, {7, 8}, {8, 3}});
    auto at = witnessPicture(edges, 9).at;
    std::sort(at.begin(), at.end());
    EXPECT_EQ(std::adjacent_find(at.begin(), at.end()), at.end());
    auto path = witnessPicture(edgesOf(test::path(4)), 4).at;
    std::sort(path.begin(), path.end());
    EXPECT_EQ(std::adjacent_find(path.begin(), path.end()), path.end());
}

TEST(Witness, SimplicityFaultsListLoopsAndRepeatsInInputOrder) {
    EdgeVector edges = {{0, 1}, {2, 2}, {1, 0}, {3, 4}, {0, 1}, {4, 3}, {5, 5}};
    SimplicityFaults f = findSimplicityFaults(edges);
    EXPECT_EQ(f.loops, (std::vector<std::uint32_t>{1, 6}));
    ASSERT_EQ(f.repeats.size(), 2u);
    EXPECT_EQ(f.repeats[0], (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_EQ(f.repeats[1], (std::vector<std::uint32_t>{3, 5}));
}

} // namespace
} // namespace svl::cli
