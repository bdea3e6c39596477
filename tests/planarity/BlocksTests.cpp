/*
 * Checks the split of a graph into blocks, and the edges that make a planar graph biconnected.
 * Block results are compared with Boost's on simple graphs and with counts made by hand where
 * loops and parallel edges occur. For biconnection, a graph is embedded, its blocks are found, and
 * the added edges and resulting rotation are folded into one number that must equal a recorded
 * one. The node order is an input to both algorithms, so the tests pass it in explicitly, either
 * ascending or shuffled from a seed.
 */
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/biconnected_components.hpp>
#include <boost/graph/connected_components.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Generators.h"
#include "RotationCheck.h"
#include "planarity/Biconnect.h"
#include "planarity/Blocks.h"
#include "planarity/LeftRight.h"

namespace svl::test {
namespace {

namespace pl = detail::planarity;
using u32 = std::uint32_t;

// A permutation of 0 to n - 1 drawn from the seed alone, so a failing case can be repeated. n must
// equal the graph's node count, since the result serves as its full node order.
detail::IdArray shuffledNodes(unsigned n, std::uint64_t seed) {
    detail::IdArray nodes(n);
    std::iota(nodes.begin(), nodes.end(), 0u);
    std::mt19937_64 rng = makeRng(seed);
    std::shuffle(nodes.begin(), nodes.end(), rng);
    return nodes;
}

// Boost's blocks, articulation points and components of g's simple edges, against which ours
// must give the same partition of the edges, whatever the numbers.
void expectBlocksAsBoost(const EdgeList& g, const detail::IdArray& nodes) {
    using BoostGraph =
        boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                              boost::property<boost::edge_index_t, std::size_t>>;
    BoostGraph bg(g.nodes);
    // Each edge carries its position in g.edges as its index, so boostBlock[i] and blockOfEdge[i]
    // below speak of the same edge.
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        boost::add_edge(g.edges[i].first, g.edges[i].second, i, bg);
    }
    std::vector<std::size_t> boostBlock(g.edges.size());
    const auto edgeIndex = boost::get(boost::edge_index, bg);
    boost::biconnected_components(bg,
                                  boost::make_iterator_property_map(boostBlock.begin(), edgeIndex));
    std::vector<std::size_t> cuts;
    boost::articulation_points(bg, std::back_inserter(cuts));
    std::vector<int> component(g.nodes);
    const int components = g.nodes == 0 ? 0 : boost::connected_components(bg, component.data());

    const pl::Blocks blocks = pl::findBlocks(toAdjacency(g), nodes);
    EXPECT_EQ(blocks.componentCount, static_cast<u32>(components));
    EXPECT_EQ(blocks.cutVertexCount, cuts.size());
    // Block numbers may differ between the two, so equality is tested as a one-to-one mapping kept
    // in both directions. If Boost gives edges 0, 1, 2 the blocks 1, 1, 0 and ours are 0, 0, 1,
    // both maps stay consistent. Ours being 0, 1, 1 would fail at edge 1, because Boost's block 1
    // is already tied to our 0.
    std::map<std::size_t, u32> ours;
    std::map<u32, std::size_t> theirs;
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        const u32 b = blocks.blockOfEdge[i];
        ASSERT_LT(b, blocks.blockCount) << "edge " << i;
        const auto [o, newOurs] = ours.emplace(boostBlock[i], b);
        const auto [t, newTheirs] = theirs.emplace(b, boostBlock[i]);
        ASSERT_EQ(o->second, b) << "edge " << i << " leaves Boost's block";
        ASSERT_EQ(t->second, boostBlock[i]) << "edge " << i << " joins two of Boost's blocks";
    }
    // Each of our numbers met on an edge is a key of theirs, so this also rules out a block that
    // holds no edge.
    EXPECT_EQ(blocks.blockCount, theirs.size());
    // One root per component, the first of its nodes in `nodes` order.
    std::set<int> seen;
    detail::IdArray firsts;
    // The insertion succeeds only for the first node met of a component, so firsts follows the
    // order of nodes and not that of the ids.
    for (u32 v : nodes) {
        if (seen.insert(component[v]).second) {
            firsts.push_back(v);
        }
    }
    EXPECT_EQ(blocks.roots, firsts);
}

TEST(FindBlocks, AgreesWithBoostOnSimplePlanarAndNonPlanarGraphs) {
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        for (Family f : allPlanarFamilies()) {
            for (unsigned n : {0u, 1u, 2u, 5u, 30u, 400u}) {
                SCOPED_TRACE(caseLabel(f, n, seed));
                const EdgeList g = relabel(planarFamily(f, n, seed), seed);
                expectBlocksAsBoost(g, shuffledNodes(g.nodes, seed));
            }
        }
        SCOPED_TRACE("seed=" + std::to_string(seed));
        // The second argument grows from 260 at seed 0 to 540 at seed 7, so the sweep runs from
        // sparse to denser graphs.
        expectBlocksAsBoost(relabel(randomGraph(200, 260 + 40 * seed, seed), seed),
                            shuffledNodes(200, seed));
        // The parts have 50, 30, 4 and 9 nodes, which is the 93 given to shuffledNodes. The four
        // edgeless nodes must each count as a component with a root but no block.
        expectBlocksAsBoost(disjointUnion({star(50), path(30), EdgeList{4, {}}, cycle(9)}),
                            shuffledNodes(93, seed));
    }
}

// Boost's blocks are for simple graphs: these are counted by hand.
TEST(FindBlocks, LoopsBelongToNoBlockAndParallelEdgesShareOne) {
    // The blocks are edges {0, 1}, {3} and {4, 5}, and nodes 1 and 2 are the cut vertices between
    // them. Node 4 has only a loop, so it forms a second component and a root without adding a
    // block.
    const EdgeList g{5, {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 2}, {3, 3}, {4, 4}}};
    detail::IdArray nodes(5);
    std::iota(nodes.begin(), nodes.end(), 0u);
    const pl::Blocks blocks = pl::findBlocks(toAdjacency(g), nodes);
    EXPECT_EQ(blocks.blockCount, 3u);
    EXPECT_EQ(blocks.componentCount, 2u);
    EXPECT_EQ(blocks.cutVertexCount, 2u);
    EXPECT_EQ(blocks.blockOfEdge[0], blocks.blockOfEdge[1]);
    EXPECT_EQ(blocks.blockOfEdge[4], blocks.blockOfEdge[5]);
    EXPECT_NE(blocks.blockOfEdge[0], blocks.blockOfEdge[3]);
    EXPECT_NE(blocks.blockOfEdge[3], blocks.blockOfEdge[4]);
    for (std::size_t loop : {2u, 6u, 7u}) {
        EXPECT_EQ(blocks.blockOfEdge[loop], pl::NONE);
    }
    EXPECT_EQ(blocks.roots, (detail::IdArray{0, 4}));
}

// The new edges of biconnect, in order, and the rotation it leaves, folded into one number.
struct Biconnection {
    std::size_t added = 0;
    std::uint64_t fingerprint = 14695981039346656037ull;

    // Folds in the eight bytes of x, lowest first, taken by shifts so that the machine's byte
    // order plays no part. The xor comes before the multiplication, which wraps modulo 2^64, so
    // the result depends on the order of the values as well as on the values.
    void mix(std::uint64_t x) {
        for (int i = 0; i < 8; ++i) {
            fingerprint = (fingerprint ^ ((x >> (8 * i)) & 0xFFu)) * 1099511628211ull;
        }
    }
};

// Runs embedding, block search and biconnection on g, which must be planar. The blocks are
// computed either way but passed on only when handBlocks is set; otherwise biconnect gets a null
// pointer.
Biconnection biconnection(const EdgeList& g, const detail::IdArray& nodes, bool handBlocks) {
    const pl::Adjacency a = toAdjacency(g);
    detail::IdArray rotation;
    EXPECT_TRUE(pl::embed(a, rotation));
    const pl::Blocks blocks = pl::findBlocks(a, nodes);
    Biconnection b;
    // Ids with gaps, as a graph hands out after removals.
    auto nextId = static_cast<u32>(g.edges.size()) + 5;
    pl::Adjacency result;
    pl::biconnect(
        a, nodes, rotation,
        [&](u32 s, u32 t) {
            // The callback stands in for a graph creating the edge: it records the ends in call
            // order and returns the new edge's id. Ids advance by 1 to 3: with one edge in g the
            // first new id is 6, and if its ends are 1 and 3 the next is 8.
            ++b.added;
            b.mix(s);
            b.mix(t);
            const u32 id = nextId;
            nextId += 1 + (s + t) % 3;
            return id;
        },
        &result, handBlocks ? &blocks : nullptr);
    // The final adjacency is mixed in after the new edges, so a change in where an edge sits in
    // the rotation shows even when the edges themselves agree.
    for (u32 x : result.first) {
        b.mix(x);
    }
    for (u32 x : result.ends) {
        b.mix(x);
    }
    for (u32 x : result.endNode) {
        b.mix(x);
    }
    return b;
}

// One input with its expected outcome. When shuffled is false the nodes are walked in ascending
// order, otherwise in the order shuffledNodes gives for seed 99.
struct RecordedCase {
    const char* name;
    EdgeList graph;
    bool shuffled;
    std::size_t added;
    std::uint64_t fingerprint;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const RecordedCase& c, std::ostream* os) {
    *os << c.name;
}

EdgeList withLoopsAndParallels(EdgeList g) {
    // The count is taken before anything is appended, so copies are not copied again. With 4 edges
    // and 5 nodes, edges 0 and 3 are doubled and nodes 0 and 4 get loops.
    const std::size_t m = g.edges.size();
    for (std::size_t i = 0; i < m; i += 3) {
        g.edges.push_back(g.edges[i]);
    }
    for (unsigned v = 0; v < g.nodes; v += 4) {
        g.edges.emplace_back(v, v);
    }
    return g;
}

// Recorded once from the biconnection as it was first written: later work on its speed must
// add the same edges in the same order at the same places of the rotation.
const RecordedCase RECORDED[] = {
    {"Tree", relabel(randomTree(3000, 1), 1), false, 2998, 14025539163821738107ull},
    {"TreeWalkedInOtherOrder", relabel(randomTree(3000, 2), 2), true, 2998,
     14922677600991046458ull},
    {"SparseTriangulation", relabel(triangulationMinusEdges(3000, 0.4, 3), 3), false, 2040,
     4729626921540358816ull},
    {"Forest", relabel(randomForest(2000, 40, 4), 4), true, 2037, 13548930744231705484ull},
    {"StarAndPath", relabel(disjointUnion({star(700), path(300)}), 5), false, 999,
     1955221986992482004ull},
    {"IsolatedNodes", EdgeList{6, {{1, 2}}}, false, 8, 6883173542873876535ull},
    {"LoopsAndParallels", relabel(withLoopsAndParallels(planarFamily(Family::Mixed, 500, 6)), 6),
     false, 221, 13322829606060895825ull},
    {"Grid", relabel(grid(40, 30), 7), false, 0, 4945241779916784936ull},
};

class RecordedBiconnection : public ::testing::TestWithParam<RecordedCase> {};

TEST_P(RecordedBiconnection, AddsTheRecordedEdgesWithOrWithoutTheBlocksOfG) {
    const RecordedCase& c = GetParam();
    detail::IdArray nodes(c.graph.nodes);
    std::iota(nodes.begin(), nodes.end(), 0u);
    if (c.shuffled) {
        nodes = shuffledNodes(c.graph.nodes, 99);
    }
    // Both rounds are held to the same recorded values: handing over the blocks may save work but
    // must not alter the outcome.
    for (bool handBlocks : {false, true}) {
        SCOPED_TRACE(handBlocks ? "blocks handed over" : "blocks found again");
        const Biconnection b = biconnection(c.graph, nodes, handBlocks);
        EXPECT_EQ(b.added, c.added);
        EXPECT_EQ(b.fingerprint, c.fingerprint);
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Biconnect, RecordedBiconnection, ::testing::ValuesIn(RECORDED),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace svl::test
