#include <sorvel/PlanarityTest.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoostOracle.h"
#include "Generators.h"
#include "GraphBuilders.h"
#include "KuratowskiCheck.h"
#include "MapChecks.h"

namespace svl::test {
namespace {

using Pairs = std::vector<std::pair<unsigned, unsigned>>;

/// The core's witness for g as it sees it, in g's node ids.
Pairs witnessOf(const Graph& g) {
    Pairs out;
    for (edge e : PlanarityTest::kuratowskiSubdivision(&g)) {
        EXPECT_TRUE(g.isElement(e));
        out.emplace_back(g.sourceOf(e).id, g.targetOf(e).id);
    }
    return out;
}

/// The whole property: our answer agrees with Boost's test, and a witness is a subdivision inside
/// the input by the structural checker and, independently of it, by Boost: non-planar, and
/// planar once any one of its edges goes (a minimal non-planar graph is a Kuratowski
/// subdivision). Boost's own kuratowski_subgraph is no second witness here: it sometimes writes
/// edges beside the subdivision (a hanging path, a fourth edge at a K3,3 node).
void expectWitnessAgrees(const EdgeList& input, const std::string& label) {
    SCOPED_TRACE(label);
    std::unique_ptr<Graph> g = toGraph(input);
    Pairs witness = witnessOf(*g);
    const bool boostPlanar = boostIsPlanar(input);
    ASSERT_EQ(witness.empty(), boostPlanar);
    EXPECT_EQ(PlanarityTest::isPlanarCached(g.get()), boostPlanar);
    if (boostPlanar) {
        return;
    }
    std::string why;
    EXPECT_NE(kuratowskiKindIn(input, witness, why), "") << why;
    EdgeList alone{input.nodes, {witness.begin(), witness.end()}};
    EXPECT_FALSE(boostIsPlanar(alone));
    if (witness.size() > 120) {
        return;
    }
    for (std::size_t i = 0; i < witness.size(); ++i) {
        EdgeList less = alone;
        less.edges.erase(less.edges.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_TRUE(boostIsPlanar(less)) << "edge " << i << " of the witness is not needed";
    }
}

struct SmallCase {
    const char* name;
    EdgeList graph;
    const char* kind; // "" when planar
};

EdgeList petersen() {
    EdgeList g{10, {}};
    for (unsigned i = 0; i < 5; ++i) {
        g.edges.push_back({i, (i + 1) % 5});
        g.edges.push_back({i, i + 5});
        g.edges.push_back({i + 5, (i + 2) % 5 + 5});
    }
    return g;
}

EdgeList subdivided(const EdgeList& g, unsigned extra) {
    EdgeList out{g.nodes, {}};
    for (auto [s, t] : g.edges) {
        unsigned previous = s;
        for (unsigned i = 0; i < extra; ++i) {
            out.edges.push_back({previous, out.nodes});
            previous = out.nodes++;
        }
        out.edges.push_back({previous, t});
    }
    return out;
}

class SmallGraphs : public ::testing::TestWithParam<SmallCase> {};

TEST_P(SmallGraphs, WitnessHasTheExpectedKind) {
    const SmallCase& c = GetParam();
    std::unique_ptr<Graph> g = toGraph(c.graph);
    Pairs witness = witnessOf(*g);
    if (std::string(c.kind).empty()) {
        EXPECT_TRUE(witness.empty());
        return;
    }
    std::string why;
    EXPECT_EQ(kuratowskiKindIn(c.graph, witness, why), c.kind) << why;
}

const SmallCase SMALL[] = {
    {"Empty", {0, {}}, ""},
    {"K4", complete(4), ""},
    {"K5", complete(5), "K5"},
    {"K33", completeBipartite(3, 3), "K3,3"},
    {"K33Subdivided", subdivided(completeBipartite(3, 3), 3), "K3,3"},
    {"K5Subdivided", subdivided(complete(5), 2), "K5"},
    // Contains no K5 subdivision, and its K3,3 needs paths of several edges.
    {"Petersen", petersen(), "K3,3"},
    {"K5WithLoopsAndRepeats", withMultiEdges(complete(5), 7), "K5"},
};

INSTANTIATE_TEST_SUITE_P(Kuratowski, SmallGraphs, ::testing::ValuesIn(SMALL),
                         [](const auto& p) { return std::string(p.param.name); });

/// A planar graph of the family with random extra edges, enough to make most of them
/// non-planar.
EdgeList plusRandomEdges(const EdgeList& planar, unsigned extra, std::uint64_t seed) {
    EdgeList g = planar;
    auto rng = makeRng(seed);
    for (unsigned i = 0; i < extra && g.nodes >= 2; ++i) {
        auto s = static_cast<unsigned>(uniformBelow(rng, g.nodes));
        auto t = static_cast<unsigned>(uniformBelow(rng, g.nodes));
        g.edges.push_back({s, t});
    }
    return g;
}

TEST(Kuratowski, PlanarFamiliesPlusEdgesAgreeWithBoost) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : {12u, 60u, 250u}) {
            for (std::uint64_t seed = 1; seed <= 6; ++seed) {
                EdgeList planar = planarFamily(f, n, seed);
                EdgeList g = relabel(plusRandomEdges(planar, 1 + seed % 4, seed), seed);
                expectWitnessAgrees(g, caseLabel(f, n, seed) + " plus " +
                                           std::to_string(1 + seed % 4) + " edges");
            }
        }
    }
}

TEST(Kuratowski, HiddenSubdivisionsAreFound) {
    for (Family f : allPlanarFamilies()) {
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            EdgeList planar = planarFamily(f, 80 + 40 * static_cast<unsigned>(seed), seed);
            for (bool k5 : {false, true}) {
                EdgeList g = relabel(plusKuratowski(planar, seed, k5), seed + 100);
                expectWitnessAgrees(g, caseLabel(f, planar.nodes, seed) +
                                           (k5 ? " plus a K5" : " plus a K3,3"));
            }
        }
    }
}

TEST(Kuratowski, DenseDisconnectedAndRepeatedAgreeWithBoost) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const unsigned n = 20 + 15 * static_cast<unsigned>(seed);
        expectWitnessAgrees(randomGraph(n, 3 * n, seed), "random n=" + std::to_string(n));
        expectWitnessAgrees(randomGraph(n, n + n / 2, seed),
                            "sparse random n=" + std::to_string(n));
        // Several blocks and components, the non-planar one in the middle, with loops and
        // repeated edges the witness must not use.
        EdgeList parts =
            disjointUnion({planarFamily(Family::Mixed, n, seed),
                           plusRandomEdges(planarFamily(Family::Wheel, n, seed), 3, seed),
                           planarFamily(Family::Triangulation, n, seed + 1)});
        parts.edges.push_back({0, n});
        parts.edges.push_back({n + 1, 2 * n});
        expectWitnessAgrees(relabel(withMultiEdges(parts, seed), seed),
                            "blocks n=" + std::to_string(n) + " seed=" + std::to_string(seed));
    }
}

TEST(Kuratowski, SubGraphsAndForeignGraphsAreReadThroughTheirIds) {
    EdgeList input = plusKuratowski(planarFamily(Family::Grid, 100, 3), 3, true);
    std::unique_ptr<Graph> root = toGraph(input);
    Graph* sub = root->cloneSubGraph("part");
    // Removing the grid's first nodes leaves holes in the ids; the K5 follows them and stays.
    for (unsigned v = 0; v < 30; ++v) {
        sub->removeNode(node(v));
    }
    std::string why;
    EdgeList subEdges{input.nodes, {}};
    for (edge e : iterate(sub->allEdges())) {
        subEdges.edges.emplace_back(sub->sourceOf(e).id, sub->targetOf(e).id);
    }
    EXPECT_EQ(kuratowskiKindIn(subEdges, witnessOf(*sub), why), "K5") << why;
    std::unique_ptr<Graph> foreign = foreignGraph(input);
    EXPECT_EQ(kuratowskiKindIn(input, witnessOf(*foreign), why), "K5") << why;
}

TEST(Kuratowski, LongPathsNeedNoRecursion) {
    // A K3,3 whose paths are 50000 edges long, inside a long cycle joined at one node.
    EdgeList g = disjointUnion({subdivided(completeBipartite(3, 3), 50000), cycle(200000)});
    g.edges.push_back({0, g.nodes - 1});
    std::unique_ptr<Graph> graph = toGraph(g);
    Pairs witness = witnessOf(*graph);
    std::string why;
    EXPECT_EQ(kuratowskiKindIn(g, witness, why), "K3,3") << why;
    EXPECT_EQ(witness.size(), 9u * 50001u);
}

} // namespace
} // namespace svl::test
