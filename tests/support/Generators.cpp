/*
 * Builds random and fixed graphs as plain edge lists over nodes 0 to n - 1, and checks such lists.
 * The random builders make their own engine from the seed they are given and draw through
 * uniformBelow and uniformUnit, so no state passes from one call to the next. Triangulations grow
 * in a half-edge mesh by face splits, are stirred by edge flips and then read out as edges; trees
 * and forests share one appending routine. planarFamily picks a builder by family, and other
 * functions take finished lists and join, relabel or spoil them.
 */
#include "Generators.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace svl::test {

namespace {

// Each step (adding a constant, xor with a right shift, multiplying by an odd number) can be
// undone modulo 2^64, so different inputs give different outputs. deriveSeed relies on this.
std::uint64_t splitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The result is below an unsigned bound, so the narrowing cast loses nothing. A bound of 0 gives
// 0.
unsigned below(std::mt19937_64& rng, unsigned bound) {
    return static_cast<unsigned>(uniformBelow(rng, bound));
}

// uniformUnit stays below 1, so a probability of 1 always succeeds and 0 never does. Either way
// one value is drawn.
bool coin(std::mt19937_64& rng, double probability) {
    return uniformUnit(rng) < probability;
}

// Gives both directions of an edge one key, with the smaller id in the upper 32 bits: (5, 2) and
// (2, 5) both become 2 * 2^32 + 5. randomGraph splits the key again the same way.
std::uint64_t pairKey(unsigned a, unsigned b) {
    if (a > b) {
        std::swap(a, b);
    }
    return (std::uint64_t{a} << 32) | b;
}

// A triangulated sphere as triangles of half-edges: half-edge h lies in face h / 3, and the face's
// boundary runs h0 -> h0 + 1 -> h0 + 2. Only the origin and the twin are stored, which keeps a
// triangulation of 10^7 nodes within a few hundred megabytes.
class TriangleMesh {
public:
    // Needs n >= 3. It starts with 3 nodes and 2 faces, and each split adds 1 node and 2 faces, so
    // n nodes end with 2 + 2(n - 3) = 2n - 4 faces, the size reserved here.
    explicit TriangleMesh(unsigned n) {
        const std::size_t faces = 2 * std::size_t{n} - 4;
        m_origin.reserve(3 * faces);
        m_twin.reserve(3 * faces);
        m_out.resize(n);
        m_degree.assign(n, 0);
        // Two faces glued along the triangle 0, 1, 2: one on each side.
        m_origin = {0, 1, 2, 1, 0, 2};
        // Twins run along the same edge in opposite directions: half-edge 1 goes from 1 to 2, and
        // its twin 5 goes from 2 back to 1.
        m_twin = {3, 5, 4, 0, 2, 1};
        m_out[0] = 0;
        m_out[1] = 1;
        m_out[2] = 2;
        m_degree[0] = m_degree[1] = m_degree[2] = 2;
        m_nodes = 3;
    }

    std::size_t halfEdgeCount() const { return m_origin.size(); }
    std::size_t faceCount() const { return m_origin.size() / 3; }

    // Puts a new node into face f and joins it to the face's three corners.
    void splitFace(std::size_t f) {
        // m_out and m_degree hold the n entries set by the constructor, so at most n - 3 splits
        // may be made.
        const unsigned p = m_nodes++;
        const std::size_t f0 = 3 * f, f1 = f0 + 1, f2 = f0 + 2;
        const unsigned a = m_origin[f0], b = m_origin[f1], c = m_origin[f2];
        // The old edges b-c and c-a move to the new faces g and h. Their outer twins must be read
        // before f1 and f2 are reused for the edges to p. Half-edge f0 keeps both its ends and its
        // twin.
        const unsigned t1 = m_twin[f1], t2 = m_twin[f2];
        const auto g0 = static_cast<unsigned>(m_origin.size());
        const unsigned g1 = g0 + 1, g2 = g0 + 2, h0 = g0 + 3, h1 = g0 + 4, h2 = g0 + 5;
        // f = (a, b, p), g = (b, c, p), h = (c, a, p).
        m_origin[f1] = b;
        m_origin[f2] = p;
        m_origin.insert(m_origin.end(), {b, c, p, c, a, p});
        m_twin.insert(m_twin.end(),
                      {t1, h2, static_cast<unsigned>(f1), t2, static_cast<unsigned>(f2), g1});
        m_twin[t1] = g0;
        m_twin[t2] = h0;
        m_twin[f1] = g2;
        m_twin[f2] = h1;
        m_out[a] = static_cast<unsigned>(f0);
        m_out[b] = g0;
        // This update is needed: the old entry of c may have been f2, which now leaves p.
        m_out[c] = h0;
        m_out[p] = static_cast<unsigned>(f2);
        ++m_degree[a];
        ++m_degree[b];
        ++m_degree[c];
        m_degree[p] = 3;
    }

    // Replaces the edge of half-edge h by the other diagonal of its two faces, unless that would
    // leave a node of degree below 3 or duplicate an edge. Checking adjacency walks the rotation
    // of the diagonal's end of smaller degree, and gives up on two hubs, so a flip costs O(1).
    bool tryFlip(unsigned h) {
        // Before the flip, face a is (u, v, w) and face b is (v, u, x). The edge u-v goes and w-x
        // comes.
        const unsigned a0 = h, b0 = m_twin[h];
        const unsigned a1 = next(a0), a2 = next(a1), b1 = next(b0), b2 = next(b1);
        const unsigned u = m_origin[a0], v = m_origin[b0], w = m_origin[a2], x = m_origin[b2];
        // u and v each lose one edge, so they need at least 4 now to keep 3. If w and x were the
        // same node, the new edge would be a loop.
        if (m_degree[u] <= 3 || m_degree[v] <= 3 || w == x) {
            return false;
        }
        const unsigned probe = m_degree[w] <= m_degree[x] ? w : x;
        const unsigned other = probe == w ? x : w;
        constexpr unsigned MAX_WALK = 64;
        if (m_degree[probe] > MAX_WALK) {
            return false;
        }
        // prev(around) enters the probe node, so its twin is the next half-edge leaving it. As
        // many steps as the degree make one full turn and meet each neighbour.
        unsigned around = m_out[probe];
        for (unsigned i = 0; i < m_degree[probe]; ++i) {
            if (m_origin[next(around)] == other) {
                return false;
            }
            around = m_twin[prev(around)];
        }
        // The four outer twins are saved first, since the links below overwrite the entries they
        // come from. Up to this point nothing has been changed, so a refused flip leaves the mesh
        // as it was.
        const unsigned tA1 = m_twin[a1], tA2 = m_twin[a2], tB1 = m_twin[b1], tB2 = m_twin[b2];
        // Face a becomes (u, x, w), face b becomes (w, x, v).
        m_origin[a0] = u;
        m_origin[a1] = x;
        m_origin[a2] = w;
        m_origin[b0] = w;
        m_origin[b1] = x;
        m_origin[b2] = v;
        link(a0, tB1);
        // Half-edges a1 and b0 are now the two sides of the new edge between x and w.
        link(a1, b0);
        link(a2, tA2);
        link(b1, tB2);
        link(b2, tA1);
        // All four entries are renewed because some half-edges changed their origin: b0 left v
        // before and leaves w now, so an old entry could point to the wrong node.
        m_out[u] = a0;
        m_out[x] = a1;
        m_out[w] = a2;
        m_out[v] = b2;
        --m_degree[u];
        --m_degree[v];
        ++m_degree[w];
        ++m_degree[x];
        return true;
    }

    EdgeList edges() const {
        EdgeList g;
        g.nodes = m_nodes;
        g.edges.reserve(m_origin.size() / 2);
        for (unsigned h = 0; h < m_origin.size(); ++h) {
            // An edge has two half-edges, and only the one with the lower index writes it out, so
            // each edge appears once.
            if (h < m_twin[h]) {
                g.edges.emplace_back(m_origin[h], m_origin[m_twin[h]]);
            }
        }
        return g;
    }

private:
    // Both steps stay inside the face, which owns three consecutive indices: next(5) is 3 and
    // prev(3) is 5.
    static unsigned next(unsigned h) { return h % 3 == 2 ? h - 2 : h + 1; }
    static unsigned prev(unsigned h) { return h % 3 == 0 ? h + 2 : h - 1; }
    // Writes both directions, which keeps the rule that the twin of a half-edge's twin is that
    // half-edge itself.
    void link(unsigned h, unsigned t) {
        m_twin[h] = t;
        m_twin[t] = h;
    }

    // m_origin[h] is the node where half-edge h starts; its end is the origin of next(h), which
    // equals the origin of its twin.
    std::vector<unsigned> m_origin;
    std::vector<unsigned> m_twin;
    std::vector<unsigned> m_out; // some half-edge leaving each node
    // Number of half-edges leaving each node. tryFlip uses it as the length of its walk, so it
    // must stay exact.
    std::vector<unsigned> m_degree;
    // Nodes placed so far, which is also the id the next split will use.
    unsigned m_nodes = 0;
};

// The ways appendTree picks the parent of node i. Each picks among nodes 0 to i - 1, which is what
// keeps the result connected and free of cycles.
enum class TreeShape { RECURSIVE, DEEP, BUSHY, PREFERENTIAL };

// Appends a tree on nodes first .. first + n - 1.
void appendTree(EdgeList& g, unsigned first, unsigned n, std::uint64_t seed) {
    auto rng = makeRng(seed);
    // The 4 is the number of enumerators, so a new shape is drawn only once this bound is raised.
    const auto shape = static_cast<TreeShape>(uniformBelow(rng, 4));
    const unsigned hubs = 1 + below(rng, 4);
    const unsigned window = 1 + below(rng, 3);
    // The list may already hold earlier trees. Random picks of an earlier edge must start here to
    // stay within this tree.
    const std::size_t start = g.edges.size();
    for (unsigned i = 1; i < n; ++i) {
        unsigned parent = 0;
        switch (shape) {
        case TreeShape::RECURSIVE:
            parent = below(rng, i);
            break;
        case TreeShape::DEEP:
            // Picks one of the last `window` nodes, which gives long thin trees. With i = 5 and
            // window 3 the parent is 4, 3 or 2; the min keeps it from dropping below 0 when i is
            // small.
            parent = i - 1 - below(rng, std::min(i, window));
            break;
        case TreeShape::BUSHY:
            // Mostly hubs, sometimes anyone, so the tree is broad but not a plain star.
            parent = coin(rng, 0.8) ? below(rng, std::min(i, hubs)) : below(rng, i);
            break;
        case TreeShape::PREFERENTIAL:
            // An end of a random earlier edge: picked with probability proportional to degree.
            if (i == 1) {
                parent = 0;
            } else {
                // Nodes 1 to i - 1 have added one edge each, so i - 1 edges are there to choose
                // from. The ends are stored with `first` added, hence the subtraction that
                // follows.
                const auto& e = g.edges[start + below(rng, i - 1)];
                parent = (coin(rng, 0.5) ? e.first : e.second) - first;
            }
            break;
        }
        g.edges.emplace_back(first + parent, first + i);
    }
}

// n nodes in rows of `width`, the last row possibly partial.
EdgeList partialGrid(unsigned n, unsigned width) {
    EdgeList g;
    g.nodes = n;
    if (width == 0) {
        return g;
    }
    g.edges.reserve(2 * std::size_t{n});
    for (unsigned i = 0; i < n; ++i) {
        // No edge to the right from the end of a row or from the last node. Seven nodes at width 3
        // form rows 0-2, 3-5 and 6, with 8 edges in all.
        if ((i + 1) % width != 0 && i + 1 < n) {
            g.edges.emplace_back(i, i + 1);
        }
        // The second test fails when i + width wraps around, which would otherwise look like a
        // small valid id.
        if (i + width < n && i + width > i) {
            g.edges.emplace_back(i, i + width);
        }
    }
    return g;
}

} // namespace

// The seed is scrambled first, so that neighbouring seeds such as 1 and 2 start the engine from
// unrelated values.
std::mt19937_64 makeRng(std::uint64_t seed) {
    return std::mt19937_64(splitMix(seed));
}

// Works on the engine's raw output, which the C++ standard fixes, whereas the results of
// std::uniform_int_distribution may differ between libraries.
std::uint64_t uniformBelow(std::mt19937_64& rng, std::uint64_t bound) {
    if (bound == 0) {
        return 0;
    }
    // Reject the top partial block of the 64-bit range, so every residue is equally likely.
    const std::uint64_t limit = std::uint64_t(0) - (std::uint64_t(0) - bound) % bound;
    for (;;) {
        const std::uint64_t r = rng();
        // The limit is 2^64 minus 2^64 mod bound. For bound 3 only the topmost value is rejected;
        // for bound 8 nothing is left over, the limit wraps to 0, and every value is accepted.
        if (limit == 0 || r < limit) {
            return r % bound;
        }
    }
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
// is at least 0 and at most 1 - 2^-53.
double uniformUnit(std::mt19937_64& rng) {
    return static_cast<double>(rng() >> 11) * 0x1.0p-53;
}

// For one seed, different indices give different results, because the multiplier is odd and
// splitMix maps no two inputs to the same value. Parts built from one seed thus get their own
// streams.
std::uint64_t deriveSeed(std::uint64_t seed, std::uint64_t index) {
    return splitMix(splitMix(seed) ^ (index * 0xD1B54A32D192ED03ull + 1));
}

EdgeList complete(unsigned n) {
    EdgeList g;
    g.nodes = n;
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = i + 1; j < n; ++j) {
            g.edges.emplace_back(i, j);
        }
    }
    return g;
}

EdgeList completeBipartite(unsigned a, unsigned b) {
    EdgeList g;
    g.nodes = a + b;
    for (unsigned i = 0; i < a; ++i) {
        for (unsigned j = 0; j < b; ++j) {
            g.edges.emplace_back(i, a + j);
        }
    }
    return g;
}

EdgeList randomTriangulation(unsigned n, std::uint64_t seed) {
    // The mesh needs three nodes to begin with. Smaller graphs are a single edge, a single node or
    // nothing.
    if (n < 3) {
        return complete(n);
    }
    auto rng = makeRng(seed);
    TriangleMesh mesh(n);
    // Most insertions go into one of the latest faces and the flips sweep the half-edges in
    // order, so that nodes close in id are close in memory: uniform choices cost a cache miss
    // per access and took twice as long on 10^7 nodes.
    constexpr std::size_t RECENT_FACES = 4096;
    for (unsigned i = 3; i < n; ++i) {
        // New faces are appended at the end, so the highest indices are the latest ones. Three
        // draws in four choose among the last 4096 faces, or among all of them while there are
        // fewer.
        const std::size_t faces = mesh.faceCount();
        const bool recent = (rng() & 3) != 0;
        mesh.splitFace(recent ? faces - 1 - uniformBelow(rng, std::min(faces, RECENT_FACES))
                              : uniformBelow(rng, faces));
    }
    constexpr std::size_t FLIP_WINDOW = 192;
    const std::size_t halfEdges = mesh.halfEdgeCount();
    for (unsigned i = 0; i < n; ++i) {
        // Spreads n attempts evenly over the 6n - 12 half-edges, each moved on by 0 to 191. The
        // product is taken in size_t because it passes 32 bits for large n, and the min below
        // holds the last attempts inside the array.
        const std::size_t around = std::size_t{i} * halfEdges / n + uniformBelow(rng, FLIP_WINDOW);
        mesh.tryFlip(static_cast<unsigned>(std::min(halfEdges - 1, around)));
    }
    return mesh.edges();
}

EdgeList triangulationMinusEdges(unsigned n, double keepFraction, std::uint64_t seed) {
    EdgeList g = randomTriangulation(n, seed);
    // A derived seed keeps these choices from replaying the draws that built the triangulation.
    // Nodes are not removed, so some may end up isolated.
    auto rng = makeRng(deriveSeed(seed, 1));
    std::erase_if(g.edges, [&](const auto&) { return !coin(rng, keepFraction); });
    return g;
}

EdgeList grid(unsigned width, unsigned height) {
    return partialGrid(width * height, width);
}

EdgeList randomTree(unsigned n, std::uint64_t seed) {
    EdgeList g;
    g.nodes = n;
    g.edges.reserve(n);
    appendTree(g, 0, n, seed);
    return g;
}

EdgeList randomForest(unsigned n, unsigned trees, std::uint64_t seed) {
    EdgeList g;
    g.nodes = n;
    // std::clamp needs its lower limit to be no larger than its upper one, which 1 and n = 0 would
    // break.
    if (n == 0) {
        return g;
    }
    trees = std::clamp(trees, 1u, n);
    auto rng = makeRng(seed);
    // Tree sizes: 1 each, plus the gaps between sorted random cuts of the remaining nodes.
    std::vector<unsigned> cuts(trees - 1);
    for (auto& c : cuts) {
        c = below(rng, n - trees + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    // The closing cut makes the sizes add up to n. With n = 10 and 3 trees, cuts 2 and 5 followed
    // by 7 give sizes 3, 4 and 3.
    cuts.push_back(n - trees);
    g.edges.reserve(n);
    unsigned first = 0, previousCut = 0;
    for (unsigned t = 0; t < trees; ++t) {
        const unsigned size = 1 + cuts[t] - previousCut;
        previousCut = cuts[t];
        appendTree(g, first, size, deriveSeed(seed, t));
        first += size;
    }
    return g;
}

EdgeList path(unsigned n) {
    EdgeList g;
    g.nodes = n;
    g.edges.reserve(n);
    for (unsigned i = 1; i < n; ++i) {
        g.edges.emplace_back(i - 1, i);
    }
    return g;
}

EdgeList star(unsigned n) {
    EdgeList g;
    g.nodes = n;
    g.edges.reserve(n);
    for (unsigned i = 1; i < n; ++i) {
        g.edges.emplace_back(0, i);
    }
    return g;
}

EdgeList cycle(unsigned n) {
    EdgeList g = path(n);
    // Closing a path of two nodes would repeat its edge, and closing one node would make a loop,
    // so these stay paths.
    if (n >= 3) {
        g.edges.emplace_back(n - 1, 0);
    }
    return g;
}

EdgeList randomOuterplanar(unsigned n, std::uint64_t seed) {
    EdgeList g = cycle(n);
    if (n < 4) {
        return g;
    }
    auto rng = makeRng(seed);
    const double keep = 0.15 + 0.85 * uniformUnit(rng);
    const double cutRate = 0.2 + 0.6 * uniformUnit(rng);
    // Cutting ears off a stack of polygon nodes yields nested, hence non-crossing, chords.
    std::vector<unsigned> stack;
    stack.reserve(n);
    // Cuts off the top of the stack by a chord from the node below it to v, so it needs two
    // entries. The pair 0 and n - 1 is skipped because the cycle already joins them. If every
    // other chord were kept there would be n - 3, a full triangulation of the polygon.
    auto cutEar = [&](unsigned v) {
        const unsigned a = stack[stack.size() - 2];
        stack.pop_back();
        if (!(a == 0 && v == n - 1) && coin(rng, keep)) {
            g.edges.emplace_back(a, v);
        }
    };
    for (unsigned v = 0; v < n; ++v) {
        while (stack.size() >= 2 && coin(rng, cutRate)) {
            cutEar(v);
        }
        stack.push_back(v);
    }
    // The rest of the polygon is fanned from its last node.
    stack.pop_back();
    // Node 0 stays at the bottom throughout. If n = 5 and nothing was cut earlier, the stack holds
    // 0, 1, 2, 3 and the cuts propose 2-4, 1-4 and finally 0-4, which is skipped.
    while (stack.size() >= 2) {
        cutEar(n - 1);
    }
    return g;
}

EdgeList wheel(unsigned n) {
    // From 4 nodes on, the rim has at least 3 and closes without repeating an edge.
    if (n < 4) {
        return complete(n);
    }
    EdgeList g;
    g.nodes = n;
    g.edges.reserve(2 * std::size_t{n});
    for (unsigned i = 1; i < n; ++i) {
        g.edges.emplace_back(0, i);
        g.edges.emplace_back(i, i + 1 < n ? i + 1 : 1);
    }
    return g;
}

EdgeList disjointUnion(const std::vector<EdgeList>& parts) {
    EdgeList g;
    std::size_t edges = 0;
    for (const auto& p : parts) {
        edges += p.edges.size();
    }
    g.edges.reserve(edges);
    for (const auto& p : parts) {
        for (const auto& [s, t] : p.edges) {
            // g.nodes is still the number of nodes in the earlier parts, so it must grow only
            // after this loop. After a part of 3 nodes, edge 0-1 of the next one becomes 3-4.
            g.edges.emplace_back(g.nodes + s, g.nodes + t);
        }
        g.nodes += p.nodes;
    }
    return g;
}

EdgeList withMultiEdges(EdgeList g, std::uint64_t seed) {
    auto rng = makeRng(seed);
    // The count is fixed before anything is added, so only original edges are visited. The ends
    // are copied out below because appending may move the vector's storage.
    const std::size_t m = g.edges.size();
    for (std::size_t i = 0; i < m; ++i) {
        const auto [s, t] = g.edges[i];
        switch (uniformBelow(rng, 8)) {
        case 0:
            g.edges.emplace_back(s, t);
            break;
        case 1:
            g.edges.emplace_back(t, s);
            g.edges.emplace_back(s, t);
            g.edges.emplace_back(t, s);
            break;
        case 2:
            g.edges.emplace_back(s, s);
            break;
        case 3:
            g.edges.emplace_back(t, t);
            g.edges.emplace_back(t, t);
            break;
        default:
            break;
        }
    }
    // Puts loops on nodes 0, 3, 6 and so on, which also reaches nodes without edges. About half of
    // the edges get no extras above.
    for (unsigned v = 0; v < g.nodes; v += 3) {
        g.edges.emplace_back(v, v);
    }
    return g;
}

EdgeList relabel(const EdgeList& g, std::uint64_t seed) {
    auto rng = makeRng(seed);
    std::vector<unsigned> perm(g.nodes);
    std::iota(perm.begin(), perm.end(), 0u);
    // Fisher-Yates shuffle: position i - 1 swaps with one of the positions 0 to i - 1, itself
    // included. Edge directions and edge order are randomised below as well, so the result is the
    // same graph under other ids.
    for (unsigned i = g.nodes; i > 1; --i) {
        std::swap(perm[i - 1], perm[below(rng, i)]);
    }
    EdgeList r;
    r.nodes = g.nodes;
    r.edges.reserve(g.edges.size());
    for (const auto& [s, t] : g.edges) {
        if (rng() & 1) {
            r.edges.emplace_back(perm[s], perm[t]);
        } else {
            r.edges.emplace_back(perm[t], perm[s]);
        }
    }
    for (std::size_t i = r.edges.size(); i > 1; --i) {
        std::swap(r.edges[i - 1], r.edges[uniformBelow(rng, i)]);
    }
    return r;
}

EdgeList plusKuratowski(const EdgeList& planar, std::uint64_t seed, bool k5) {
    auto rng = makeRng(seed);
    EdgeList g = planar;
    const unsigned base = g.nodes;
    const EdgeList core = k5 ? complete(5) : completeBipartite(3, 3);
    g.nodes += core.nodes;
    // Each edge of the core becomes a path through 0, 1 or 2 new nodes.
    for (const auto& [s, t] : core.edges) {
        unsigned from = base + s;
        // The number of inner nodes is drawn once, when the loop starts. With base 10 and K5, the
        // core takes ids 10 to 14 and the first inner node is 15. Such a subdivision is still not
        // planar, so neither is the whole graph.
        for (unsigned k = below(rng, 3); k > 0; --k) {
            const unsigned mid = g.nodes++;
            g.edges.emplace_back(from, mid);
            from = mid;
        }
        g.edges.emplace_back(from, base + t);
    }
    // One edge ties the core to the planar part; with no planar nodes there is nothing to tie it
    // to.
    if (base > 0) {
        g.edges.emplace_back(below(rng, base), base + below(rng, core.nodes));
    }
    return g;
}

EdgeList randomGraph(unsigned n, unsigned m, std::uint64_t seed) {
    auto rng = makeRng(seed);
    EdgeList g;
    g.nodes = n;
    // For n = 0 the inner condition keeps n - 1 from wrapping around. Requests above n(n - 1) / 2
    // are cut down to that number.
    const std::uint64_t maxEdges = std::uint64_t{n} * (n - (n > 0 ? 1 : 0)) / 2;
    const std::uint64_t want = std::min<std::uint64_t>(m, maxEdges);
    // Dense requests draw the complement instead, so rejection sampling stays cheap.
    const bool drawComplement = want > maxEdges / 2;
    const std::uint64_t draw = drawComplement ? maxEdges - want : want;
    std::unordered_set<std::uint64_t> chosen;
    chosen.reserve(draw);
    std::vector<std::uint64_t> order;
    order.reserve(draw);
    // Draws until enough distinct pairs are found, at most half of all pairs. With n = 5 and m =
    // 8, the 2 pairs to leave out are drawn and the other 8 are written. `order` records the
    // drawing order, since a hash set's own order depends on the library.
    while (order.size() < draw) {
        const auto a = below(rng, n), b = below(rng, n);
        if (a != b && chosen.insert(pairKey(a, b)).second) {
            order.push_back(pairKey(a, b));
        }
    }
    g.edges.reserve(want);
    if (drawComplement) {
        for (unsigned i = 0; i < n; ++i) {
            for (unsigned j = i + 1; j < n; ++j) {
                if (!chosen.contains(pairKey(i, j))) {
                    g.edges.emplace_back(i, j);
                }
            }
        }
    } else {
        for (const std::uint64_t key : order) {
            g.edges.emplace_back(static_cast<unsigned>(key >> 32), static_cast<unsigned>(key));
        }
    }
    return g;
}

// Rejects loops, ends outside the node range, and repeats in either direction; sorting the keys
// places equal ones side by side.
bool isSimple(const EdgeList& g) {
    std::vector<std::uint64_t> keys;
    keys.reserve(g.edges.size());
    for (const auto& [s, t] : g.edges) {
        if (s == t || s >= g.nodes || t >= g.nodes) {
            return false;
        }
        keys.push_back(pairKey(s, t));
    }
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

unsigned componentCount(const EdgeList& g) {
    std::vector<unsigned> parent(g.nodes);
    std::iota(parent.begin(), parent.end(), 0u);
    // Union-find with path halving: each step points a node at its grandparent, which shortens
    // later searches.
    auto find = [&](unsigned x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    };
    // Starts with each node alone, and an edge between two different roots removes one component.
    // Five nodes with the triangle 0-1, 1-2, 2-0 count 5, 4, 3, and the third edge changes
    // nothing.
    unsigned components = g.nodes;
    for (const auto& [s, t] : g.edges) {
        const unsigned a = find(s), b = find(t);
        if (a != b) {
            parent[a] = b;
            --components;
        }
    }
    return components;
}

EdgeList planarFamily(Family f, unsigned n, std::uint64_t seed) {
    auto rng = makeRng(deriveSeed(seed, 0xFA));
    switch (f) {
    case Family::Triangulation:
        return randomTriangulation(n, seed);
    case Family::TriangulationMinusEdges:
        return triangulationMinusEdges(n, 0.2 + 0.7 * uniformUnit(rng), seed);
    case Family::Grid: {
        // Anything from a square to a strip four times longer than wide.
        const auto side = static_cast<unsigned>(std::sqrt(static_cast<double>(n)));
        // For n = 100 the width is 5 to 15. The max matters for tiny n, where the sum can be 0 and
        // a grid of width 0 would have no edges.
        const unsigned width = std::max(1u, side / 2 + below(rng, side + 1));
        return partialGrid(n, width);
    }
    case Family::Tree:
        return randomTree(n, seed);
    case Family::Forest:
        return randomForest(n, 1 + below(rng, std::max(1u, n / 8)), seed);
    case Family::Path:
        return path(n);
    case Family::Star:
        return star(n);
    case Family::Cycle:
        return cycle(n);
    case Family::Outerplanar:
        return randomOuterplanar(n, seed);
    case Family::Wheel:
        return wheel(n);
    case Family::Mixed: {
        std::vector<EdgeList> parts;
        // The min lets n = 0 through with no nodes. Later parts have at least one node each, so
        // `left` reaches 0 and the loop ends.
        const unsigned isolated = std::min(n, 1 + below(rng, std::max(1u, n / 10)));
        parts.push_back(EdgeList{isolated, {}});
        unsigned left = n - isolated;
        for (std::uint64_t i = 1; left > 0; ++i) {
            const unsigned size = std::min(left, 1 + below(rng, std::max(1u, n / 3)));
            // Any family but Mixed itself.
            const auto kind = static_cast<Family>(below(rng, 10));
            // The kind is drawn from the values 0 to 9; a family with a higher value is not picked
            // unless that bound is raised. The index gives each part its own seed.
            parts.push_back(planarFamily(kind, size, deriveSeed(seed, i)));
            left -= size;
        }
        return disjointUnion(parts);
    }
    }
    // Reached only when f matches none of the cases; the result has n nodes and no edges.
    return EdgeList{n, {}};
}

// There is no default label, so compilers can warn when an enumerator is left out.
const char* familyName(Family f) {
    switch (f) {
    case Family::Triangulation:
        return "Triangulation";
    case Family::TriangulationMinusEdges:
        return "TriangulationMinusEdges";
    case Family::Grid:
        return "Grid";
    case Family::Tree:
        return "Tree";
    case Family::Forest:
        return "Forest";
    case Family::Path:
        return "Path";
    case Family::Star:
        return "Star";
    case Family::Cycle:
        return "Cycle";
    case Family::Outerplanar:
        return "Outerplanar";
    case Family::Wheel:
        return "Wheel";
    case Family::Mixed:
        return "Mixed";
    }
    return "Unknown";
}

// Holds the three arguments planarFamily needs to build the same graph again, for example "Grid
// n=100 seed=7".
std::string caseLabel(Family f, unsigned n, std::uint64_t seed) {
    return std::string(familyName(f)) + " n=" + std::to_string(n) + " seed=" + std::to_string(seed);
}

// Listed by hand: a new family must be added here as well as in planarFamily and familyName.
std::vector<Family> allPlanarFamilies() {
    return {Family::Triangulation, Family::TriangulationMinusEdges,
            Family::Grid,          Family::Tree,
            Family::Forest,        Family::Path,
            Family::Star,          Family::Cycle,
            Family::Outerplanar,   Family::Wheel,
            Family::Mixed};
}

} // namespace svl::test
