/*
 * Checks the planarity engine's two entry points, embed and isPlanar, against an answer obtained
 * elsewhere. Generated graphs go through expectAgreement, which takes Boost's verdict as the truth
 * and has isPlanarRotation examine the rotation embed returns. The hand-written cases carry their
 * own verdict, and the two huge graphs are planar by construction, so neither asks Boost.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoostOracle.h"
#include "Generators.h"
#include "RotationCheck.h"
#include "planarity/LeftRight.h"

namespace svl::test {
namespace {

namespace lr = detail::planarity;

const unsigned SIZES[] = {1, 2, 3, 4, 7, 12, 30, 100, 400};

// Runs both entry points, checks they agree with Boost and each other, and that every
// embedding they return is planar.
void expectAgreement(const EdgeList& g) {
    const lr::Adjacency a = toAdjacency(g);
    detail::IdArray rotation;
    const bool embedded = lr::embed(a, rotation);
    const bool expected = boostIsPlanar(g);
    // An ASSERT in a helper leaves only the helper, so the loops that call it go on to their next
    // graph after a failure.
    ASSERT_EQ(embedded, expected);
    ASSERT_EQ(lr::isPlanar(a), expected);
    if (embedded) {
        std::string why;
        ASSERT_TRUE(isPlanarRotation(a, rotation, why)) << why;
    } else {
        ASSERT_TRUE(rotation.empty());
    }
}

TEST(LeftRight, EmbedsEveryPlanarFamily) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : SIZES) {
            for (std::uint64_t seed = 0; seed < 8; ++seed) {
                SCOPED_TRACE(caseLabel(f, n, seed));
                const EdgeList g = relabel(planarFamily(f, n, seed), seed);
                // Guards the generator: were a family to yield a non-planar graph, Boost and the
                // engine would agree on refusing it and no embedding would be checked.
                ASSERT_TRUE(boostIsPlanar(g));
                expectAgreement(g);
                expectAgreement(relabel(withMultiEdges(g, seed), seed));
            }
        }
    }
}

TEST(LeftRight, RejectsPlanarGraphsPlusAKuratowskiSubdivision) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : SIZES) {
            for (std::uint64_t seed = 0; seed < 4; ++seed) {
                SCOPED_TRACE(caseLabel(f, n, seed));
                const EdgeList g = planarFamily(f, n, seed);
                for (bool k5 : {false, true}) {
                    const EdgeList bad = relabel(plusKuratowski(g, seed, k5), seed);
                    // Without this, a planar graph would pass expectAgreement just as well and no
                    // rejection would be shown.
                    ASSERT_FALSE(boostIsPlanar(bad));
                    expectAgreement(bad);
                    expectAgreement(relabel(withMultiEdges(bad, seed), seed));
                }
            }
        }
    }
}

TEST(LeftRight, AgreesWithBoostOnRandomGraphs) {
    // For n = 20 the step is 20 / 4 + 1 = 6, so m runs 10, 16, ... 58, just past the 3 * 20 - 6 =
    // 54 edges that a simple planar graph on 20 nodes can have.
    for (unsigned n : {5u, 9u, 20u, 60u, 200u}) {
        // From sparse to dense: the answer flips somewhere in between.
        for (unsigned m = n / 2; m <= 3 * n; m += n / 4 + 1) {
            for (std::uint64_t seed = 0; seed < 6; ++seed) {
                SCOPED_TRACE("n=" + std::to_string(n) + " m=" + std::to_string(m) +
                             " seed=" + std::to_string(seed));
                expectAgreement(randomGraph(n, m, seed));
            }
        }
    }
}

// A triangulation with a tenth of its edges gone and a few random ones added: the hardest
// inputs, planar or not by a single edge.
TEST(LeftRight, AgreesWithBoostOnNearlyPlanarGraphs) {
    for (std::uint64_t seed = 0; seed < 1500; ++seed) {
        const unsigned n = 5 + static_cast<unsigned>(seed % 250);
        SCOPED_TRACE("n=" + std::to_string(n) + " seed=" + std::to_string(seed));
        const EdgeList t = randomTriangulation(n, seed);
        auto rng = makeRng(seed);
        EdgeList g{n, {}};
        for (const auto& e : t.edges) {
            if (uniformBelow(rng, 10) != 0) {
                g.edges.push_back(e);
            }
        }
        const auto extra = uniformBelow(rng, 4);
        for (std::uint64_t k = 0; k < extra; ++k) {
            // Two statements fix the order of the draws, which would be unspecified between the
            // arguments of one call. s may equal u or repeat an edge; such a loop or parallel
            // leaves planarity as it was.
            const auto s = static_cast<unsigned>(uniformBelow(rng, n));
            const auto u = static_cast<unsigned>(uniformBelow(rng, n));
            g.edges.emplace_back(s, u);
        }
        expectAgreement(relabel(g, seed));
    }
}

TEST(LeftRight, AgreesWithBoostOnEveryGraphUpToSixNodes) {
    for (unsigned n = 0; n <= 6; ++n) {
        std::vector<std::pair<unsigned, unsigned>> pairs;
        for (unsigned i = 0; i < n; ++i) {
            for (unsigned j = i + 1; j < n; ++j) {
                pairs.emplace_back(i, j);
            }
        }
        // Bit k of mask decides whether pairs[k] is present: for n = 3 the pairs are 01, 02, 12,
        // so mask 5 gives the path 0-1-2. Six nodes make 15 pairs and 32768 graphs; n = 0 still
        // runs once, with the empty graph.
        for (unsigned long mask = 0; mask < (1ul << pairs.size()); ++mask) {
            EdgeList g{n, {}};
            for (std::size_t k = 0; k < pairs.size(); ++k) {
                if ((mask >> k) & 1ul) {
                    g.edges.push_back(pairs[k]);
                }
            }
            SCOPED_TRACE("n=" + std::to_string(n) + " mask=" + std::to_string(mask));
            expectAgreement(g);
        }
    }
}

// A graph with its verdict written by hand. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct SmallCase {
    const char* name;
    EdgeList graph;
    bool planar;
};

void PrintTo(const SmallCase& c, std::ostream* os) {
    *os << c.name;
}

class LeftRightSmall : public ::testing::TestWithParam<SmallCase> {};

TEST_P(LeftRightSmall, AnswerAndEmbedding) {
    const SmallCase& c = GetParam();
    const lr::Adjacency a = toAdjacency(c.graph);
    detail::IdArray rotation;
    ASSERT_EQ(lr::embed(a, rotation), c.planar);
    EXPECT_EQ(lr::isPlanar(a), c.planar);
    if (!c.planar) {
        return;
    }
    std::string why;
    EXPECT_TRUE(isPlanarRotation(a, rotation, why)) << why;
}

EdgeList withEdges(EdgeList g, const std::vector<std::pair<unsigned, unsigned>>& more) {
    g.edges.insert(g.edges.end(), more.begin(), more.end());
    return g;
}

const SmallCase SMALL_CASES[] = {
    {"Empty", {0, {}}, true},
    {"IsolatedNodes", {3, {}}, true},
    {"SingleLoop", {1, {{0, 0}}}, true},
    {"TwoLoopsOnOneNode", {1, {{0, 0}, {0, 0}}}, true},
    {"Digon", {2, {{0, 1}, {1, 0}}}, true},
    {"TripleEdge", {2, {{0, 1}, {0, 1}, {1, 0}}}, true},
    {"TriangleWithLoopsAndDoubledSide",
     {3, {{0, 1}, {1, 2}, {2, 0}, {1, 1}, {2, 1}, {0, 0}}},
     true},
    {"K4WithEveryEdgeDoubled", withEdges(complete(4), complete(4).edges), true},
    {"K5", complete(5), false},
    {"K33", completeBipartite(3, 3), false},
    {"K5WithLoops", withEdges(complete(5), {{0, 0}, {3, 3}}), false},
    {"K33WithParallels", withEdges(completeBipartite(3, 3), {{0, 3}, {4, 1}}), false},
    {"K5MinusAnEdge",
     {5, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}}},
     true},
};

INSTANTIATE_TEST_SUITE_P(LeftRight, LeftRightSmall, ::testing::ValuesIn(SMALL_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(LeftRight, LongPathAndWideStarNeedNoRecursion) {
    // Code that recursed once per node could go about as deep as the path is long and exhaust the
    // stack; the star instead gathers 1,999,999 ends at its centre.
    for (const EdgeList& g : {path(2'000'000), star(2'000'000)}) {
        const lr::Adjacency a = toAdjacency(g);
        detail::IdArray rotation;
        ASSERT_TRUE(lr::embed(a, rotation));
        std::string why;
        EXPECT_TRUE(isPlanarRotation(a, rotation, why)) << why;
    }
}

} // namespace
} // namespace svl::test
