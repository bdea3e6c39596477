/*
 * Checks the search that shrinks a non-planar edge list to a minimal non-planar part, along with
 * the helpers that name, draw and split graphs or list loops and repeated edges. The search
 * answers with indices into the list it was given, so the tests turn them back into edges before
 * classifying or drawing. The planarity oracle is passed in as a callable, which lets one test use
 * a cheap one and count the calls. Pictures are judged by pictureFault, which recomputes the
 * crossings from the coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "Generators.h"
#include "Geometry.h"
#include "Witness.h"

namespace svl::cli {
namespace {

// Keeps the order of g.edges, so index i in the result is edge i of the generator; witness indices
// are looked up on that basis. The node count is dropped and has to be passed separately.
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
    // Which of the two sets comes back is up to the search, but the comparison is element by
    // element, so the indices must come in ascending order.
    std::vector<std::uint32_t> witness = findKuratowskiWitness(edges, oracle);
    EXPECT_TRUE(witness == forbidden[0] || witness == forbidden[1]);
    // With k = 4 and log2 of 5000 near 12.3, k log m is about 50, so 200 leaves room for a
    // constant factor, while one call per edge would need 5000.
    EXPECT_LT(calls, 200u); // k log m, not m
}

// kind is the exact string expected, or null when any non-empty kind will do.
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
    // Dropping one edge at a time is enough to prove minimality: any smaller subset lies inside
    // one of these, and a subgraph of a planar graph is planar.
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

// Test names may hold only letters, digits and underscores, which is why a case is called K33
// while its kind reads K3,3.
INSTANTIATE_TEST_SUITE_P(Witness, Kuratowski, ::testing::ValuesIn(KURATOWSKI),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Witness, KindOfSubdivisions) {
    EdgeVector k5 = edgesOf(test::complete(5));
    EXPECT_STREQ(kuratowskiKind(k5), "K5");
    // Subdividing an edge keeps the kind; a path is neither.
    k5[0] = {k5[0].first, 9};
    // k5[0] has lost its old second end by now, so that end is read from a fresh K5. Node numbers
    // 5 to 8 stay unused, which must not matter.
    k5.emplace_back(9, edgesOf(test::complete(5))[0].second);
    EXPECT_STREQ(kuratowskiKind(k5), "K5");
    EXPECT_STREQ(kuratowskiKind(edgesOf(test::path(5))), "");
}

TEST(Witness, BlocksSplitAtCutNodesAndLeaveLoopsOut) {
    // Two triangles sharing node 2, a bridge 4-5, a loop at 5 and an isolated node 6.
    EdgeVector edges = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 2}, {4, 5}, {5, 5}};
    std::vector<std::vector<std::uint32_t>> blocks = blocksOf(edges, 7);
    std::sort(blocks.begin(), blocks.end());
    // Only the order of the blocks was sorted, so the indices inside each must already be
    // ascending. The bridge, edge 6, is a block of its own; the loop, edge 7, is in none.
    EXPECT_EQ(blocks, (std::vector<std::vector<std::uint32_t>>{{0, 1, 2}, {3, 4, 5}, {6}}));
    test::EdgeList grid = test::grid(30, 30);
    EXPECT_EQ(blocksOf(edgesOf(grid), grid.nodes).size(), 1u);
}

/// Checks a witness picture exactly: every node on its own point, branch nodes in convex
/// position around the polygon (a K3,3's sides alternating), no node on an edge but its own, no
/// two edges touching or overlapping, and two paths crossing exactly once when their chords
/// cross on the polygon and never otherwise. Empty when all holds, else what broke.
std::string pictureFault(const EdgeVector& edges, std::size_t nodeCount, const WitnessPicture& p) {
    using test::orientation;
    using test::Point;
    std::vector<Point> at;
    for (auto [x, y] : p.at) {
        at.push_back({x, y});
    }
    for (std::size_t a = 0; a < nodeCount; ++a) {
        for (std::size_t b = a + 1; b < nodeCount; ++b) {
            if (at[a] == at[b]) {
                return "nodes " + std::to_string(a) + " and " + std::to_string(b) +
                       " share a point";
            }
        }
    }
    std::string kind = kuratowskiKind(edges);
    // Any kind other than K5 is taken as K3,3, so the caller must pass a subdivision of one of the
    // two.
    std::size_t k = kind == "K5" ? 5 : 6;
    if (p.branches.size() != k) {
        return "expected " + std::to_string(k) + " branch nodes";
    }
    // The branch nodes by angle around their centre of mass, then each edge's path.
    double cx = 0, cy = 0;
    // Doubles are good enough here because the centre only serves to order the corners; convexity
    // itself is then tested with orientation.
    for (std::uint32_t b : p.branches) {
        cx += static_cast<double>(at[b].x) / static_cast<double>(k);
        cy += static_cast<double>(at[b].y) / static_cast<double>(k);
    }
    std::vector<std::uint32_t> ring = p.branches;
    auto angle = [&](std::uint32_t b) {
        return std::atan2(static_cast<double>(at[b].y) - cy, static_cast<double>(at[b].x) - cx);
    };
    std::sort(ring.begin(), ring.end(), [&](auto a, auto b) { return angle(a) < angle(b); });
    std::vector<int> place(nodeCount, -1);
    for (std::size_t i = 0; i < k; ++i) {
        place[ring[i]] = static_cast<int>(i);
        // The ring goes once around the centre, so a strict left turn at each corner makes it
        // convex. A zero, meaning three corners on one line, is refused too.
        if (orientation(at[ring[i]], at[ring[(i + 1) % k]], at[ring[(i + 2) % k]]) <= 0) {
            return "branch nodes not in convex position";
        }
    }
    std::vector<std::vector<std::uint32_t>> around(nodeCount);
    for (std::uint32_t e = 0; e < edges.size(); ++e) {
        around[edges[e].first].push_back(e);
        around[edges[e].second].push_back(e);
    }
    // -1 marks an edge not walked yet. Each path is reached from both of its branch nodes, and
    // this keeps the second visit from entering it again.
    std::vector<int> pathOf(edges.size(), -1);
    std::vector<std::pair<int, int>> chord;
    for (std::uint32_t b : ring) {
        for (std::uint32_t e0 : around[b]) {
            if (pathOf[e0] >= 0) {
                continue;
            }
            auto id = static_cast<int>(chord.size());
            std::uint32_t node = b, e = e0;
            // Inner nodes of a subdivision have exactly two edges, so the way on is the one not
            // just used. The path 0-6-3 starts with (0,6), finds 6 without a place, takes (6,3)
            // and stops at branch node 3.
            for (;;) {
                pathOf[e] = id;
                node = edges[e].first == node ? edges[e].second : edges[e].first;
                if (place[node] >= 0) {
                    break;
                }
                e = around[node][0] == e ? around[node][1] : around[node][0];
            }
            chord.emplace_back(place[b], place[node]);
        }
    }
    if (k == 6) {
        for (auto [a, b] : chord) {
            // Sides alternate around the hexagon, so a path must join an even and an odd position:
            // (0,3) sums to 3 and passes, (0,2) sums to 2 and fails.
            if ((a + b) % 2 == 0) {
                return "a K3,3 path joins neighbours of one side on the hexagon";
            }
        }
    }
    // Two chords cross when exactly one end of t lies strictly between the ends of s: (0,3) and
    // (1,4) do, (0,3) and (1,2) do not. A shared end has to be ruled out separately, since (0,3)
    // and (3,1) would otherwise count as crossing.
    auto interleaved = [&](std::pair<int, int> s, std::pair<int, int> t) {
        auto inside = [&](int c) {
            int lo = std::min(s.first, s.second), hi = std::max(s.first, s.second);
            return c > lo && c < hi;
        };
        bool sharesEnd = s.first == t.first || s.first == t.second || s.second == t.first ||
                         s.second == t.second;
        return !sharesEnd && inside(t.first) != inside(t.second);
    };
    std::vector<std::vector<int>> crossings(chord.size(), std::vector<int>(chord.size(), 0));
    auto onSegment = [](const Point& a, const Point& b, const Point& c) {
        return orientation(a, b, c) == 0 && std::min(a.x, b.x) <= c.x &&
               c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y && c.y <= std::max(a.y, b.y);
    };
    for (std::uint32_t e = 0; e < edges.size(); ++e) {
        auto [u, v] = edges[e];
        for (std::size_t w = 0; w < nodeCount; ++w) {
            if (w != u && w != v && onSegment(at[u], at[v], at[w])) {
                return "node " + std::to_string(w) + " lies on edge " + std::to_string(e);
            }
        }
        for (std::uint32_t f = e + 1; f < edges.size(); ++f) {
            auto [s, t] = edges[f];
            // Edges with a common end may meet there. They overlap only when they leave it in the
            // same direction, so that one far end lies on the other edge.
            if (s == u || s == v || t == u || t == v) {
                std::uint32_t common = (s == u || s == v) ? s : t;
                std::uint32_t a = common == u ? v : u, b = common == s ? t : s;
                if (orientation(at[common], at[a], at[b]) == 0 &&
                    (onSegment(at[common], at[a], at[b]) || onSegment(at[common], at[b], at[a]))) {
                    return "edges " + std::to_string(e) + " and " + std::to_string(f) + " overlap";
                }
                continue;
            }
            int o1 = orientation(at[u], at[v], at[s]), o2 = orientation(at[u], at[v], at[t]);
            int o3 = orientation(at[s], at[t], at[u]), o4 = orientation(at[s], at[t], at[v]);
            // Both products are negative only for a proper crossing. A node that merely touches
            // the other edge makes a product zero and is reported as a node on an edge when the
            // outer loop reaches that edge.
            if (o1 * o2 < 0 && o3 * o4 < 0) {
                // Counted in both orders to keep the table symmetric. Two edges of one path add 2
                // to the diagonal, where 0 is expected, so a path crossing itself is a fault.
                ++crossings[static_cast<std::size_t>(pathOf[e])]
                           [static_cast<std::size_t>(pathOf[f])];
                ++crossings[static_cast<std::size_t>(pathOf[f])]
                           [static_cast<std::size_t>(pathOf[e])];
            }
        }
    }
    for (std::size_t i = 0; i < chord.size(); ++i) {
        for (std::size_t j = 0; j < chord.size(); ++j) {
            // For K5 the five diagonals of the pentagon give five crossing pairs; for K3,3 the
            // chords (0,3), (1,4) and (2,5) give three.
            int expected = i != j && interleaved(chord[i], chord[j]) ? 1 : 0;
            if (crossings[i][j] != expected) {
                return "paths " + std::to_string(i) + " and " + std::to_string(j) + " cross " +
                       std::to_string(crossings[i][j]) + " times, not " + std::to_string(expected);
            }
        }
    }
    return "";
}

/// The witness the tool would find in `g`, on nodes of its own numbered from 0.
std::pair<EdgeVector, std::size_t> witnessOf(const test::EdgeList& g) {
    EdgeVector edges = edgesOf(g);
    FrameworkPlanarity isPlanar(g.nodes);
    std::vector<std::uint32_t> local(g.nodes, UINT32_MAX);
    std::uint32_t next = 0;
    EdgeVector witness;
    for (std::uint32_t e : findKuratowskiWitness(edges, std::ref(isPlanar))) {
        auto [u, v] = edges[e];
        // u and v are copies, so renumbering them through the pointers leaves edges alone. Numbers
        // go out in order of first appearance, so next ends up as the count of nodes used.
        for (std::uint32_t* n : {&u, &v}) {
            if (local[*n] == UINT32_MAX) {
                local[*n] = next++;
            }
            *n = local[*n];
        }
        witness.emplace_back(u, v);
    }
    return {witness, next};
}

// Random non-planar graphs of several kinds, each witness's picture checked exactly; among
// them the K3,3s whose three long chords once met, with nodes at their common point.
TEST(Witness, EveryPictureShowsOnlyTheCrossingsItsKuratowskiGraphHas) {
    unsigned kinds[2] = {0, 0};
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        test::EdgeList g;
        std::string shape;
        // The first case gets seeds 0, 3, 6 and so on, whose parity alternates, so its flag does
        // too. The last gets 2, 5, 8, 11 and so on, of which every fourth is divisible by 4.
        switch (seed % 3) {
        case 0:
            g = test::plusKuratowski(test::randomTree(30, seed), seed, seed % 2 == 0);
            shape = "tree plus Kuratowski";
            break;
        case 1:
            g = test::randomGraph(14 + static_cast<unsigned>(seed % 7),
                                  30 + static_cast<unsigned>(seed % 11), seed);
            shape = "random graph";
            break;
        default:
            g = test::plusKuratowski(test::randomTriangulation(40, seed), seed, seed % 4 == 0);
            shape = "triangulation plus Kuratowski";
        }
        g = test::relabel(g, seed);
        SCOPED_TRACE(shape + ", seed " + std::to_string(seed));
        FrameworkPlanarity isPlanar(g.nodes);
        // A planar graph has no witness to draw. The counts checked at the end keep such skipped
        // seeds from hollowing out the test.
        if (isPlanar(edgesOf(g))) {
            continue;
        }
        auto [witness, nodeCount] = witnessOf(g);
        WitnessPicture picture = witnessPicture(witness, nodeCount);
        ++kinds[std::string(kuratowskiKind(witness)) == "K5" ? 0 : 1];
        EXPECT_EQ(pictureFault(witness, nodeCount, picture), "");
        EXPECT_NE(picture.caption.find(kuratowskiKind(witness)), std::string::npos);
    }
    EXPECT_GT(kinds[0], 5u);
    EXPECT_GT(kinds[1], 5u);
}

TEST(Witness, PictureOfLongPathsAndOfOtherGraphs) {
    // K3,3 whose long chords are subdivided 1, 2 and 40 times: nodes at the middle of each.
    EdgeVector edges = edgesOf(test::completeBipartite(3, 3));
    std::uint32_t next = 6;
    // New nodes are numbered from 6 on: the paths become 0-6-3, 1-7-8-4 and 2-9-...-48-5, so next
    // ends at 49, the node count passed below.
    for (auto [a, b, count] : {std::tuple{0u, 3u, 1u}, {1u, 4u, 2u}, {2u, 5u, 40u}}) {
        std::erase(edges, std::make_pair(a, b));
        std::uint32_t previous = a;
        for (unsigned i = 0; i < count; ++i, ++next) {
            edges.emplace_back(previous, next);
            previous = next;
        }
        edges.emplace_back(previous, b);
    }
    EXPECT_EQ(pictureFault(edges, next, witnessPicture(edges, next)), "");
    // Not a subdivision: all on a circle, each on its own point, no caption.
    for (const test::EdgeList& g :
         {test::path(4), test::disjointUnion({test::complete(5), test::cycle(4)})}) {
        WitnessPicture p = witnessPicture(edgesOf(g), g.nodes);
        std::sort(p.at.begin(), p.at.end());
        EXPECT_EQ(std::adjacent_find(p.at.begin(), p.at.end()), p.at.end());
        EXPECT_EQ(p.caption, "");
    }
}

TEST(Witness, SimplicityFaultsListLoopsAndRepeatsInInputOrder) {
    EdgeVector edges = {{0, 1}, {2, 2}, {1, 0}, {3, 4}, {0, 1}, {4, 3}, {5, 5}};
    // Direction does not matter: (0,1) and (1,0) are the same edge. A group includes its first
    // occurrence, hence 0, 2, 4, and the groups follow the order of their first members.
    SimplicityFaults f = findSimplicityFaults(edges);
    EXPECT_EQ(f.loops, (std::vector<std::uint32_t>{1, 6}));
    ASSERT_EQ(f.repeats.size(), 2u);
    EXPECT_EQ(f.repeats[0], (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_EQ(f.repeats[1], (std::vector<std::uint32_t>{3, 5}));
}

} // namespace
} // namespace svl::cli
