#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "Generators.h"
#include "planarity/LeftRight.h"
#include "support/LeftRightOracle.h"

// Every drawing is built on the rotation the engine returns, so a faster engine must return
// exactly the rotation the old one did, not just some planar rotation: these tests hold it to a
// frozen copy of the old engine on the inputs whose handling a rework of its memory layout could
// break (loops, parallels in both directions, isolated nodes, sparse edge ids, ends listed out of
// edge order, with and without the opposite-node column).
namespace svl::test {
namespace {

namespace lr = detail::planarity;

struct Layout {
    bool withOpposite;
    bool sparseIds;
    bool shuffledEnds;
};

// g as an adjacency array whose shape is drawn from `layout`: edge i gets id i, or a sparse
// id with gaps below it; each node lists its ends in edge order or shuffled. A loop lists
// both its ends at its node, the target end first at times.
lr::Adjacency adjacencyOf(const EdgeList& g, const Layout& layout, std::uint64_t seed) {
    auto rng = makeRng(seed);
    const std::size_t m = g.edges.size();
    std::vector<std::uint32_t> id(m);
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < m; ++i) {
        next += layout.sparseIds ? static_cast<std::uint32_t>(uniformBelow(rng, 3)) : 0u;
        id[i] = next++;
    }
    lr::Adjacency a;
    a.nodeCount = g.nodes;
    a.first.assign(std::size_t{g.nodes} + 1, 0);
    a.endNode.assign(2 * std::size_t{next} + (layout.sparseIds ? 4 : 0), lr::NONE);
    for (std::size_t i = 0; i < m; ++i) {
        ++a.first[g.edges[i].first + 1];
        ++a.first[g.edges[i].second + 1];
        a.endNode[2 * id[i]] = g.edges[i].first;
        a.endNode[2 * id[i] + 1] = g.edges[i].second;
    }
    std::partial_sum(a.first.begin(), a.first.end(), a.first.begin());
    std::vector<std::uint32_t> fill(a.first.begin(), a.first.end() - 1);
    a.ends.resize(2 * m);
    for (std::size_t i = 0; i < m; ++i) {
        const bool flip = g.edges[i].first == g.edges[i].second && uniformBelow(rng, 2) == 0;
        const std::uint32_t x = 2 * id[i];
        a.ends[fill[g.edges[i].first]++] = flip ? x + 1 : x;
        a.ends[fill[g.edges[i].second]++] = flip ? x : x + 1;
    }
    if (layout.shuffledEnds) {
        for (std::uint32_t v = 0; v < g.nodes; ++v) {
            for (std::uint32_t i = a.first[v] + 1; i < a.first[v + 1]; ++i) {
                const auto j = a.first[v] + uniformBelow(rng, i - a.first[v] + 1);
                std::swap(a.ends[i], a.ends[j]);
            }
        }
    }
    if (layout.withOpposite) {
        a.opposite.resize(a.ends.size());
        for (std::size_t i = 0; i < a.ends.size(); ++i) {
            a.opposite[i] = a.endNode[a.ends[i] ^ 1u];
        }
    }
    return a;
}

void expectSameAsOracle(const EdgeList& g, std::uint64_t seed) {
    for (unsigned shape = 0; shape < 8; ++shape) {
        const Layout layout{(shape & 1u) != 0, (shape & 2u) != 0, (shape & 4u) != 0};
        SCOPED_TRACE("layout " + std::to_string(shape));
        const lr::Adjacency a = adjacencyOf(g, layout, deriveSeed(seed, shape));
        std::vector<std::uint32_t> expected;
        detail::IdArray actual{7, 7, 7};
        const bool planar = leftright_oracle::embed(a, expected);
        ASSERT_EQ(lr::embed(a, actual), planar);
        ASSERT_EQ(lr::isPlanar(a), planar);
        ASSERT_EQ(std::vector<std::uint32_t>(actual.begin(), actual.end()), expected);
        // The releasing form must not depend on the ends it throws away early.
        lr::Adjacency spent = a;
        detail::IdArray released{7};
        ASSERT_EQ(lr::embedReleasing(spent, released), planar);
        ASSERT_EQ(std::vector<std::uint32_t>(released.begin(), released.end()), expected);
        ASSERT_EQ(spent.first, a.first);
    }
}

TEST(LeftRightOracle, SameRotationOnEveryPlanarFamily) {
    const unsigned sizes[] = {0, 1, 2, 3, 4, 5, 8, 13, 30, 77, 200, 600};
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : sizes) {
            for (std::uint64_t seed = 0; seed < 6; ++seed) {
                SCOPED_TRACE(caseLabel(f, n, seed));
                const EdgeList g = relabel(planarFamily(f, n, seed), seed);
                expectSameAsOracle(g, seed);
                expectSameAsOracle(relabel(withMultiEdges(g, seed), seed + 1), seed);
            }
        }
    }
}

// Non-planar inputs must be refused by both entry points, and the graphs around the density
// where the answer flips take every path through the testing phase.
TEST(LeftRightOracle, SameAnswerAroundThePlanarityThreshold) {
    for (unsigned n : {6u, 11u, 25u, 70u, 250u}) {
        for (unsigned m = n / 2; m <= 3 * n; m += n / 5 + 1) {
            for (std::uint64_t seed = 0; seed < 5; ++seed) {
                SCOPED_TRACE("n=" + std::to_string(n) + " m=" + std::to_string(m) +
                             " seed=" + std::to_string(seed));
                const EdgeList g = randomGraph(n, m, seed);
                expectSameAsOracle(g, seed);
                expectSameAsOracle(withMultiEdges(g, seed), seed);
            }
        }
    }
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
        const unsigned n = 5 + static_cast<unsigned>(seed % 150);
        SCOPED_TRACE("n=" + std::to_string(n) + " seed=" + std::to_string(seed));
        const EdgeList t = randomTriangulation(n, seed);
        auto rng = makeRng(seed);
        EdgeList g{n, {}};
        for (const auto& e : t.edges) {
            if (uniformBelow(rng, 12) != 0) {
                g.edges.push_back(e);
            }
        }
        const auto extra = uniformBelow(rng, 3);
        for (std::uint64_t k = 0; k < extra; ++k) {
            g.edges.emplace_back(static_cast<unsigned>(uniformBelow(rng, n)),
                                 static_cast<unsigned>(uniformBelow(rng, n)));
        }
        expectSameAsOracle(relabel(g, seed), seed);
        expectSameAsOracle(relabel(plusKuratowski(g, seed, seed % 2 == 0), seed), seed);
    }
}

// Large enough that the engine's arrays are far apart in memory and its walks run deep.
TEST(LeftRightOracle, SameRotationOnLargeGraphs) {
    for (Family f : {Family::Triangulation, Family::Grid, Family::Tree, Family::Mixed,
                     Family::TriangulationMinusEdges, Family::Path, Family::Wheel, Family::Star}) {
        SCOPED_TRACE(caseLabel(f, 30000, 3));
        const EdgeList g = relabel(planarFamily(f, 30000, 3), 3);
        expectSameAsOracle(withMultiEdges(g, 3), 3);
    }
}

} // namespace
} // namespace svl::test
