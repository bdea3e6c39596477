// The left-right planarity test of de Fraysseix and Rosenstiehl, in the formulation of
// U. Brandes, "The Left-Right Planarity Test" (2009): a DFS orientation with lowpoints and
// nesting depths, a testing phase that keeps return edges as conflict pairs of intervals, and
// an embedding phase that turns the resulting sides into a rotation system. The names follow
// the paper (lowpt, lowpt2, nesting_depth, ref, side, lowpt_edge, stack_bottom).
//
// The phases run on the simple graph underneath the input: loops and parallel edges do not
// change planarity, so they are dropped for the test and put back into the rotation beside
// their twin. Every depth-first walk keeps its own stack.
//
// Memory layout: on large graphs with scattered ids the time goes into cache misses, not
// arithmetic. So each element's fields sit together in one record, and after the orientation
// the nodes are renumbered in DFS preorder and the edges in the order the testing phase reads
// them (by source, then nesting depth): the later phases then walk their arrays nearly in
// sequence. The orientation, which cannot avoid scattered reads, asks for them ahead, and
// finds a node's first edges in the cache line of the node itself. Each dart carries the input
// end it stands for, so the rotation is written in preorder without going back to the input's
// numbering but for one read per node. Every phase frees what the later ones do not read,
// which keeps the peak near the largest single phase.

#include "planarity/LeftRight.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "ArrayAllocator.h"

namespace svl::detail::planarity {
namespace {

using u32 = std::uint32_t;

// For the large arrays read at scattered places: on huge pages where the system allows it, so
// that a random read costs a cache miss without a page-table walk on top. Each lives for one
// phase only, so below a few huge pages the zeroing would cost more than the walks save.
template <class T>
using LargeArray = Array<T, 4 * HUGE_PAGE>;

struct Interval {
    u32 low = NONE;
    u32 high = NONE;
    bool empty() const { return high == NONE; }
};

struct ConflictPair {
    Interval left;
    Interval right;
};

class LeftRight {
public:
    explicit LeftRight(const Adjacency& g) : m_g(g), m_endCount(g.ends.size()) {}
    /// For a caller that reads nothing of g but `first` afterwards: its ends and their nodes
    /// go as soon as the engine has its own simple graph, before the larger arrays come.
    LeftRight(Adjacency& g, bool releaseEnds) : LeftRight(static_cast<const Adjacency&>(g)) {
        m_releasable = releaseEnds ? &g : nullptr;
    }

    bool run(IdArray* rotation);
    /// Where the test stopped on a non-planar graph, the input edges it had taken in, as ends at
    /// their sources. Euler's bound does not cut the test short then.
    void setFailureSink(IdArray* taken) { m_taken = taken; }

private:
    void recordTaken(const IdArray& pos);
    void simplify();
    void orient();
    void finishEdge(u32 ei, u32 e);
    void renumber();
    bool test();
    bool addConstraints(u32 ei, u32 e, u32 stackBottom);
    void trimBackEdges(u32 u);
    u32 lowest(const ConflictPair& p) const;
    bool conflicting(const Interval& i, u32 b) const {
        return !i.empty() && m_e[i.high].lowpt > m_e[b].lowpt;
    }
    int sign(u32 e);
    void embedSimple();
    void writeRotation(IdArray& rotation) const;

    const Adjacency& m_g;
    std::size_t m_endCount;
    Adjacency* m_releasable = nullptr;
    IdArray* m_taken = nullptr;
    u32 m_n = 0;
    u32 m_m = 0;

    // The simple graph, under the input's node ids: simple edge s joins m_endA[s] < m_endB[s]
    // (kept only while the walk records are filled). A half is 2s at m_endA[s], 2s + 1 at
    // m_endB[s].
    IdArray m_endA, m_endB;
    // Nodes of the simple graph with at least one edge.
    u32 m_touched = 0;
    // Parallel input edges, as lists of their ends at m_endA per simple edge, in input order;
    // the heads sit in the edge records.
    IdArray m_twinNext, m_twinEnd;
    // Loops, as lists of their source ends per node.
    IdArray m_loopFirst, m_loopNext, m_loopEnd;

    // Orientation phase, under the input's node ids and simple edge ids; the ends of an
    // oriented edge are already given by their preorder numbers, which renumber() needs. The
    // nesting depth follows from the lowpoints and the source's height, so it is not kept.
    struct OrientedEdge {
        u32 src;
        u32 dst;
        u32 lowpt;
        u32 lowpt2;
        // The input end at m_endA until oriented, then the one at the source.
        u32 end;
        // NONE, or 2 * (first twin record) + (1 when the source is m_endA).
        u32 twins;
    };
    // The orientation walk's records, one per node in input order, each a header followed by
    // the node's halves: a node entered brings its first edges in the same cache line, and a
    // half names the record across it by its place in m_walk, so a step of the walk waits for
    // one scattered read instead of a node record and then its adjacency. A header is
    // WALK_HEADER words (height, preorder number, next half, end of the halves, input id); a
    // half is two (the far record, the half's id). Unvisited while height is NONE, finished
    // once the next half is NONE.
    enum WalkField : u32 { HEIGHT, PRE, POS, END, ID, WALK_HEADER };
    LargeArray<u32> m_walk;
    LargeArray<OrientedEdge> m_oe;
    // The input node of each preorder number.
    IdArray m_origOf;

    // Testing and embedding phases: node v is the v-th in preorder, and the edges leaving v are
    // m_outStart[v] .. m_outStart[v + 1] - 1, by increasing nesting depth. An edge's source is
    // the node whose range holds it, or the node below its target on a walk's stack.
    struct Edge {
        u32 dst;
        u32 lowpt;
        u32 ref;
        u32 lowptEdge;
        int nesting;
        int side;
        // As in OrientedEdge: for the rotation only.
        u32 end;
        u32 twins;
    };
    LargeArray<Edge> m_e;
    // Per edge, its twins field, kept for the rotation past m_e when the input has parallels.
    IdArray m_twinsOf;
    IdArray m_height, m_parentEdge, m_outStart;
    std::vector<ConflictPair> m_s;

    // Rotation of the simple graph as circular lists of darts (2e at its source, 2e + 1 at its
    // target), per node in preorder numbering. Each dart carries the input end it stands for,
    // so the rotation is written without going back to the edge records.
    struct Dart {
        u32 next;
        u32 prev;
        u32 end;
    };
    IdArray m_head;
    LargeArray<Dart> m_dart;

    IdArray m_stack;
};

template <class T, class A>
void release(std::vector<T, A>& v) {
    std::vector<T, A>().swap(v);
}

// Stable by an int key, for the runs of a node whose degree is near the graph's size (the
// centre of a long face): a least-significant-digit radix sort over the keys' span reads the
// run twice per 11 bits of it, where a merge sort would pass over it about twenty times.
template <class It, class Key>
void radixRun(It begin, It end, Key key) {
    using T = typename std::iterator_traits<It>::value_type;
    constexpr unsigned BITS = 11;
    constexpr std::size_t BUCKETS = std::size_t{1} << BITS;
    const std::size_t size = static_cast<std::size_t>(end - begin);
    std::int64_t low = key(*begin);
    std::int64_t high = low;
    for (It i = begin; i != end; ++i) {
        low = std::min<std::int64_t>(low, key(*i));
        high = std::max<std::int64_t>(high, key(*i));
    }
    const auto span = static_cast<std::uint64_t>(high - low);
    LargeArray<T> buffer(size);
    std::vector<std::size_t> place(BUCKETS);
    T* from = &*begin;
    T* to = buffer.data();
    for (unsigned shift = 0; (span >> shift) != 0; shift += BITS) {
        auto digit = [&](const T& x) {
            return static_cast<std::size_t>((static_cast<std::uint64_t>(key(x) - low) >> shift) &
                                            (BUCKETS - 1));
        };
        std::fill(place.begin(), place.end(), 0);
        for (std::size_t i = 0; i < size; ++i) {
            ++place[digit(from[i])];
        }
        std::size_t total = 0;
        for (std::size_t& p : place) {
            total += std::exchange(p, total);
        }
        for (std::size_t i = 0; i < size; ++i) {
            to[place[digit(from[i])]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != &*begin) {
        std::copy(from, from + size, &*begin);
    }
}

// A stable sort by an int key for the runs of one node: nearly always a handful of elements,
// sorted in place by insertion; long runs go to the library, the longest to radixRun.
template <class It, class Key>
void sortRun(It begin, It end, Key key) {
    constexpr std::ptrdiff_t SHORT_RUN = 32;
    constexpr std::ptrdiff_t HUB_RUN = 4096;
    if (end - begin > HUB_RUN) {
        radixRun(begin, end, key);
        return;
    }
    if (end - begin > SHORT_RUN) {
        std::stable_sort(begin, end,
                         [&key](const auto& x, const auto& y) { return key(x) < key(y); });
        return;
    }
    for (It i = begin + (begin != end ? 1 : 0); i < end; ++i) {
        if (!(key(*i) < key(*(i - 1)))) {
            continue;
        }
        auto x = std::move(*i);
        const auto k = key(x);
        It j = i;
        do {
            *j = std::move(*(j - 1));
            --j;
        } while (j != begin && k < key(*(j - 1)));
        *j = std::move(x);
    }
}

void LeftRight::simplify() {
    const Adjacency& g = m_g;
    m_n = g.nodeCount;
    // What the scan reads at the far node of an end, in one record: the last node that met it
    // (mark), the simple edge they share (slot) and its degree in the simple graph.
    struct Scratch {
        u32 mark;
        u32 slot;
        u32 degree;
    };
    LargeArray<Scratch> scratch(m_n, Scratch{NONE, NONE, 0});
    IdArray twinLast;
    m_loopFirst.assign(m_n, NONE);
    // At most one simple edge per input edge: reserved once, the arrays are never copied while
    // they grow.
    const std::size_t edgeBound = g.ends.size() / 2;
    m_endA.reserve(edgeBound);
    m_endB.reserve(edgeBound);
    m_oe.reserve(edgeBound);
    // The far nodes are scattered; they are asked for this many ends ahead.
    constexpr std::size_t AHEAD = 16;
    const std::size_t endCount = g.ends.size();
    for (u32 v = 0; v < m_n; ++v) {
        for (u32 i = g.first[v]; i < g.first[v + 1]; ++i) {
            if (i + AHEAD < endCount) {
                if (!g.opposite.empty()) {
                    __builtin_prefetch(&scratch[g.opposite[i + AHEAD]]);
                } else {
                    __builtin_prefetch(&g.endNode[g.ends[i + AHEAD] ^ 1u]);
                }
            }
            const u32 x = g.ends[i];
            const u32 u = g.oppositeAt(i);
            if (u == v) {
                if ((x & 1u) == 0) {
                    m_loopNext.push_back(m_loopFirst[v]);
                    m_loopEnd.push_back(x);
                    m_loopFirst[v] = static_cast<u32>(m_loopEnd.size() - 1);
                }
                continue;
            }
            if (u < v) {
                continue;
            }
            Scratch& su = scratch[u];
            if (su.mark != v) {
                su.mark = v;
                su.slot = static_cast<u32>(m_endA.size());
                m_endA.push_back(v);
                m_endB.push_back(u);
                m_oe.push_back(OrientedEdge{NONE, NONE, 0, 0, x, NONE});
                ++scratch[v].degree;
                ++su.degree;
                continue;
            }
            const u32 s = su.slot;
            if (twinLast.size() < m_endA.size()) {
                twinLast.resize(m_endA.size(), NONE);
            }
            const u32 rec = static_cast<u32>(m_twinEnd.size());
            m_twinEnd.push_back(x);
            m_twinNext.push_back(NONE);
            if (m_oe[s].twins == NONE) {
                m_oe[s].twins = rec;
            } else {
                m_twinNext[twinLast[s]] = rec;
            }
            twinLast[s] = rec;
        }
    }
    m_m = static_cast<u32>(m_endA.size());
    release(twinLast);
    // The input's ends are not read again: they go before the adjacency of the simple graph
    // comes, so the two never take room at the same time.
    if (m_releasable != nullptr) {
        release(m_releasable->ends);
        release(m_releasable->endNode);
        release(m_releasable->opposite);
    }

    // Each node's record and the next free place in it, read together at the far node.
    struct Place {
        u32 record;
        u32 fill;
    };
    const std::size_t words = WALK_HEADER * std::size_t{m_n} + 4 * std::size_t{m_m};
    // Places are 32-bit: past about 10^9 edges, far beyond what the graph core holds in memory
    // this side of hundreds of gigabytes, the records cannot be addressed.
    if (words > NONE) {
        throw std::bad_alloc();
    }
    LargeArray<Place> place(m_n);
    m_walk.resize(words);
    u32 at = 0;
    for (u32 v = 0; v < m_n; ++v) {
        const u32 halves = at + WALK_HEADER;
        const u32 end = halves + 2 * scratch[v].degree;
        m_touched += scratch[v].degree > 0 ? 1u : 0u;
        m_walk[at + HEIGHT] = NONE;
        m_walk[at + PRE] = NONE;
        m_walk[at + POS] = halves;
        m_walk[at + END] = end;
        m_walk[at + ID] = v;
        place[v] = Place{at, halves};
        at = end;
    }
    release(scratch);
    for (u32 e = 0; e < m_m; ++e) {
        if (e + 2 * AHEAD < m_m) {
            __builtin_prefetch(&place[m_endB[e + 2 * AHEAD]]);
        }
        if (e + AHEAD < m_m) {
            __builtin_prefetch(&m_walk[place[m_endB[e + AHEAD]].fill], 1);
        }
        Place& a = place[m_endA[e]];
        Place& b = place[m_endB[e]];
        m_walk[a.fill++] = b.record;
        m_walk[a.fill++] = 2 * e;
        m_walk[b.fill++] = a.record;
        m_walk[b.fill++] = 2 * e + 1;
    }
    release(m_endA);
    release(m_endB);
}

void LeftRight::finishEdge(u32 ei, u32 e) {
    const OrientedEdge& a = m_oe[ei];
    if (e == NONE) {
        return;
    }
    OrientedEdge& p = m_oe[e];
    if (a.lowpt < p.lowpt) {
        p.lowpt2 = std::min(p.lowpt, a.lowpt2);
        p.lowpt = a.lowpt;
    } else if (a.lowpt > p.lowpt) {
        p.lowpt2 = std::min(p.lowpt2, a.lowpt);
    } else {
        p.lowpt2 = std::min(p.lowpt2, a.lowpt2);
    }
}

void LeftRight::orient() {
    u32* const walk = m_walk.data();
    // Filled in preorder, so written in sequence: the height and input node of each node.
    m_height.resize(m_n);
    m_origOf.resize(m_n);
    // The walk reads the record of every neighbour at a scattered address; asking for them a
    // few edges ahead lets those misses overlap instead of queueing one behind the other.
    constexpr u32 AHEAD = 12;
    auto prefetch = [walk, this](u32 i) {
        __builtin_prefetch(walk + walk[i]);
        __builtin_prefetch(&m_oe[walk[i + 1] >> 1], 1);
    };
    // The records on the walk with the simple edge each was entered by.
    struct Entry {
        u32 record;
        u32 parentEdge;
    };
    std::vector<Entry> stack;
    u32 preorder = 0;
    for (u32 root = 0; root < m_walk.size(); root = walk[root + END]) {
        if (walk[root + HEIGHT] != NONE) {
            continue;
        }
        walk[root + HEIGHT] = 0;
        m_height[preorder] = 0;
        m_origOf[preorder] = walk[root + ID];
        walk[root + PRE] = preorder++;
        stack.push_back(Entry{root, NONE});
        while (!stack.empty()) {
            const Entry top = stack.back();
            u32* const nv = walk + top.record;
            const u32 end = nv[END];
            bool descended = false;
            while (nv[POS] < end) {
                const u32 i = nv[POS];
                if (i + 2 * AHEAD < end) {
                    prefetch(i + 2 * AHEAD);
                }
                nv[POS] = i + 2;
                const u32 to = walk[i];
                const u32 half = walk[i + 1];
                const u32 edge = half >> 1;
                u32* const nw = walk + to;
                // The graph is simple, so the edge to the parent is the tree edge, and an edge
                // to a finished node was oriented from there: only the node tells, and the
                // edge record is touched once, when it is oriented.
                if (edge == top.parentEdge || nw[POS] == NONE) {
                    continue;
                }
                OrientedEdge& a = m_oe[edge];
                a.lowpt = nv[HEIGHT];
                a.lowpt2 = nv[HEIGHT];
                a.end ^= half & 1u;
                if (a.twins != NONE) {
                    a.twins = 2 * a.twins + (1u - (half & 1u));
                }
                a.src = nv[PRE];
                if (nw[HEIGHT] == NONE) {
                    nw[HEIGHT] = nv[HEIGHT] + 1;
                    m_height[preorder] = nw[HEIGHT];
                    m_origOf[preorder] = nw[ID];
                    nw[PRE] = preorder++;
                    a.dst = nw[PRE];
                    for (u32 j = nw[POS]; j < nw[END] && j < nw[POS] + 2 * AHEAD; j += 2) {
                        prefetch(j);
                    }
                    stack.push_back(Entry{to, edge});
                    descended = true;
                    break;
                }
                a.dst = nw[PRE];
                a.lowpt = nw[HEIGHT];
                finishEdge(edge, top.parentEdge);
            }
            if (descended) {
                continue;
            }
            nv[POS] = NONE;
            stack.pop_back();
            if (top.parentEdge != NONE) {
                // The tree edge into v is complete once v is: its lowpoints feed its parent,
                // which is next on the stack.
                finishEdge(top.parentEdge, stack.back().parentEdge);
            }
        }
    }
    release(m_walk);
}

// The edges by source in preorder, each source's by nesting depth, ties in simple edge order;
// the position of an edge in the result becomes its id. Placed by source in simple edge order,
// the records are written once each and only the short runs of one source are sorted.
void LeftRight::renumber() {
    m_outStart.assign(m_n + 1, 0);
    for (const OrientedEdge& a : m_oe) {
        ++m_outStart[a.src + 1];
    }
    for (u32 v = 0; v < m_n; ++v) {
        m_outStart[v + 1] += m_outStart[v];
    }
    IdArray fill(m_outStart.begin(), m_outStart.end() - 1);
    m_e.resize(m_m);
    for (const OrientedEdge& a : m_oe) {
        const bool chordal = a.lowpt2 < m_height[a.src];
        const int nesting = 2 * static_cast<int>(a.lowpt) + (chordal ? 1 : 0);
        m_e[fill[a.src]++] = Edge{a.dst, a.lowpt, NONE, NONE, nesting, 1, a.end, a.twins};
    }
    release(fill);
    release(m_oe);
    auto byNesting = [](const Edge& x) { return x.nesting; };
    for (u32 v = 0; v < m_n; ++v) {
        sortRun(m_e.begin() + m_outStart[v], m_e.begin() + m_outStart[v + 1], byNesting);
    }
}

u32 LeftRight::lowest(const ConflictPair& p) const {
    if (p.left.empty()) {
        return m_e[p.right.low].lowpt;
    }
    if (p.right.empty()) {
        return m_e[p.left.low].lowpt;
    }
    return std::min(m_e[p.left.low].lowpt, m_e[p.right.low].lowpt);
}

bool LeftRight::addConstraints(u32 ei, u32 e, u32 stackBottom) {
    ConflictPair p;
    // Merge the return edges of ei into p.right.
    do {
        ConflictPair q = m_s.back();
        m_s.pop_back();
        if (!q.left.empty()) {
            std::swap(q.left, q.right);
        }
        if (!q.left.empty()) {
            return false;
        }
        if (m_e[q.right.low].lowpt > m_e[e].lowpt) {
            if (p.right.empty()) {
                p.right.high = q.right.high;
            } else {
                m_e[p.right.low].ref = q.right.high;
            }
            p.right.low = q.right.low;
        } else {
            // Returns to lowpt(e): it must lie on the side of lowpt_edge(e).
            m_e[q.right.low].ref = m_e[e].lowptEdge;
        }
    } while (m_s.size() > stackBottom);

    // Merge the return edges of earlier siblings that conflict with ei into p.left.
    while (!m_s.empty() &&
           (conflicting(m_s.back().left, ei) || conflicting(m_s.back().right, ei))) {
        ConflictPair q = m_s.back();
        m_s.pop_back();
        if (conflicting(q.right, ei)) {
            std::swap(q.left, q.right);
        }
        if (conflicting(q.right, ei)) {
            return false;
        }
        // The part of q below lowpt(ei) joins p.right.
        if (!q.right.empty()) {
            if (p.right.empty()) {
                p.right.high = q.right.high;
            } else {
                m_e[p.right.low].ref = q.right.high;
            }
            p.right.low = q.right.low;
        }
        if (p.left.empty()) {
            p.left.high = q.left.high;
        } else {
            m_e[p.left.low].ref = q.left.high;
        }
        p.left.low = q.left.low;
    }
    if (!p.left.empty() || !p.right.empty()) {
        m_s.push_back(p);
    }
    return true;
}

void LeftRight::trimBackEdges(u32 u) {
    // Pairs that return only to u are finished.
    while (!m_s.empty() && lowest(m_s.back()) == m_height[u]) {
        const ConflictPair& p = m_s.back();
        if (p.left.low != NONE) {
            m_e[p.left.low].side = -1;
        }
        m_s.pop_back();
    }
    if (m_s.empty()) {
        return;
    }
    // In the one pair left on top, cut the edges returning to u off both intervals.
    ConflictPair& p = m_s.back();
    while (p.left.high != NONE && m_e[p.left.high].dst == u) {
        p.left.high = m_e[p.left.high].ref;
    }
    if (p.left.high == NONE && p.left.low != NONE) {
        m_e[p.left.low].ref = p.right.low;
        m_e[p.left.low].side = -1;
        p.left.low = NONE;
    }
    while (p.right.high != NONE && m_e[p.right.high].dst == u) {
        p.right.high = m_e[p.right.high].ref;
    }
    if (p.right.high == NONE && p.right.low != NONE) {
        m_e[p.right.low].ref = p.left.low;
        m_e[p.right.low].side = -1;
        p.right.low = NONE;
    }
}

// The edges the testing walk has met when it fails: all of a finished node's, the ones before
// the current edge at an unfinished one, and the current edge at each node of the walk. The
// lowpoints the failed constraint read all come from these edges (a node's first edge has its
// lowest lowpoint), so they are usually a non-planar subgraph far smaller than the input; the
// caller checks, as this is not guaranteed.
void LeftRight::recordTaken(const IdArray& pos) {
    m_taken->clear();
    for (u32 v = 0; v < m_n; ++v) {
        for (u32 x = m_outStart[v]; x < pos[v]; ++x) {
            m_taken->push_back(m_e[x].end);
        }
    }
    for (u32 v : m_stack) {
        if (pos[v] < m_outStart[v + 1]) {
            m_taken->push_back(m_e[pos[v]].end);
        }
    }
}

bool LeftRight::test() {
    IdArray pos(m_outStart.begin(), m_outStart.end() - 1);
    // Set while v waits for the subtree of the tree edge at pos[v].
    std::vector<char> inChild(m_n, 0);
    // The size of the conflict stack when v took up the edge at pos[v].
    IdArray stackBottom(m_n, 0);
    // Edges run from a node to its children (later in preorder) or back to its ancestors, so
    // the tree edges tell themselves; the parent edges, in the new ids, are recorded on the way.
    m_parentEdge.assign(m_n, NONE);
    // Roots are the nodes of height 0; in preorder they start their trees.
    for (u32 r = 0; r < m_n; ++r) {
        if (m_height[r] != 0) {
            continue;
        }
        m_stack.push_back(r);
        while (!m_stack.empty()) {
            const u32 v = m_stack.back();
            const u32 e = m_parentEdge[v];
            const u32 end = m_outStart[v + 1];
            bool descended = false;
            while (pos[v] < end) {
                const u32 ei = pos[v];
                if (!inChild[v]) {
                    stackBottom[v] = static_cast<u32>(m_s.size());
                    const u32 w = m_e[ei].dst;
                    if (w > v) {
                        m_parentEdge[w] = ei;
                        inChild[v] = 1;
                        m_stack.push_back(w);
                        descended = true;
                        break;
                    }
                    m_e[ei].lowptEdge = ei;
                    m_s.push_back(ConflictPair{Interval{}, Interval{ei, ei}});
                }
                inChild[v] = 0;
                if (m_e[ei].lowpt < m_height[v]) {
                    if (ei == m_outStart[v]) {
                        m_e[e].lowptEdge = m_e[ei].lowptEdge;
                    } else if (!addConstraints(ei, e, stackBottom[v])) {
                        if (m_taken != nullptr) {
                            recordTaken(pos);
                        }
                        m_stack.clear();
                        return false;
                    }
                }
                ++pos[v];
            }
            if (descended) {
                continue;
            }
            m_stack.pop_back();
            if (e == NONE) {
                continue;
            }
            const u32 u = m_stack.back();
            trimBackEdges(u);
            // The side of e is the side of its highest return edge.
            if (m_e[e].lowpt < m_height[u]) {
                const u32 hl = m_s.back().left.high;
                const u32 hr = m_s.back().right.high;
                m_e[e].ref =
                    (hl != NONE && (hr == NONE || m_e[hl].lowpt > m_e[hr].lowpt)) ? hl : hr;
            }
        }
    }
    return true;
}

int LeftRight::sign(u32 e) {
    if (m_e[e].ref == NONE) {
        return m_e[e].side;
    }
    // sign(e) = side(e) * sign(ref(e)), resolved along the ref chain without recursion.
    const u32 start = e;
    const std::size_t base = m_stack.size();
    while (m_e[e].ref != NONE) {
        m_stack.push_back(e);
        e = m_e[e].ref;
    }
    while (m_stack.size() > base) {
        Edge& x = m_e[m_stack.back()];
        m_stack.pop_back();
        x.side *= m_e[x.ref].side;
        x.ref = NONE;
    }
    return m_e[start].side;
}

void LeftRight::embedSimple() {
    for (u32 e = 0; e < m_m; ++e) {
        sign(e);
    }
    for (Edge& a : m_e) {
        a.nesting *= a.side;
    }
    // Each node's edges in order of signed nesting depth, ties by id: their ids already sit in
    // their node's range in id order, so sorting each range stably is enough.
    IdArray out(m_m);
    for (u32 id = 0; id < m_m; ++id) {
        out[id] = id;
    }
    auto bySignedNesting = [this](u32 x) { return m_e[x].nesting; };
    for (u32 v = 0; v < m_n; ++v) {
        sortRun(out.begin() + m_outStart[v], out.begin() + m_outStart[v + 1], bySignedNesting);
    }
    // What the walk below reads of each edge, in the order it reads them; the edge records
    // go before the darts are made.
    struct Placed {
        u32 id;
        u32 dst;
        u32 end;
        int side;
    };
    LargeArray<Placed> placed(m_m);
    for (u32 i = 0; i < m_m; ++i) {
        const Edge& a = m_e[out[i]];
        placed[i] = Placed{out[i], a.dst, a.end, a.side};
    }
    release(out);
    if (!m_twinEnd.empty()) {
        m_twinsOf.resize(m_m);
        for (u32 id = 0; id < m_m; ++id) {
            m_twinsOf[id] = m_e[id].twins;
        }
    }
    release(m_e);

    m_head.assign(m_n, NONE);
    m_dart.resize(2 * static_cast<std::size_t>(m_m));
    for (u32 v = 0; v < m_n; ++v) {
        u32 last = NONE;
        for (u32 i = m_outStart[v]; i < m_outStart[v + 1]; ++i) {
            const u32 d = 2 * placed[i].id;
            m_dart[d].end = placed[i].end;
            if (last == NONE) {
                m_head[v] = d;
            } else {
                m_dart[last].next = d;
                m_dart[d].prev = last;
            }
            last = d;
        }
        if (last != NONE) {
            m_dart[last].next = m_head[v];
            m_dart[m_head[v]].prev = last;
        }
    }
    auto insertAfter = [this](u32 at, u32 d) {
        const u32 after = m_dart[at].next;
        m_dart[at].next = d;
        m_dart[d].prev = at;
        m_dart[d].next = after;
        m_dart[after].prev = d;
    };
    auto pushFront = [this, &insertAfter](u32 v, u32 d) {
        if (m_head[v] == NONE) {
            m_head[v] = d;
            m_dart[d].next = d;
            m_dart[d].prev = d;
            return;
        }
        insertAfter(m_dart[m_head[v]].prev, d);
        m_head[v] = d;
    };

    IdArray leftRef(m_n, NONE);
    IdArray rightRef(m_n, NONE);
    IdArray pos(m_outStart.begin(), m_outStart.end() - 1);
    for (u32 r = 0; r < m_n; ++r) {
        if (m_parentEdge[r] != NONE) {
            continue;
        }
        m_stack.push_back(r);
        while (!m_stack.empty()) {
            const u32 v = m_stack.back();
            bool descended = false;
            while (pos[v] < m_outStart[v + 1]) {
                const Placed& a = placed[pos[v]++];
                const u32 ei = a.id;
                const u32 w = a.dst;
                m_dart[2 * ei + 1].end = a.end ^ 1u;
                if (w > v) {
                    pushFront(w, 2 * ei + 1);
                    leftRef[v] = 2 * ei;
                    rightRef[v] = 2 * ei;
                    m_stack.push_back(w);
                    descended = true;
                    break;
                }
                if (a.side == 1) {
                    insertAfter(rightRef[w], 2 * ei + 1);
                } else {
                    insertAfter(m_dart[leftRef[w]].prev, 2 * ei + 1);
                    leftRef[w] = 2 * ei + 1;
                }
            }
            if (!descended) {
                m_stack.pop_back();
            }
        }
    }
    release(m_outStart);
    release(m_parentEdge);
    release(m_height);
}

void LeftRight::writeRotation(IdArray& rotation) const {
    const Adjacency& g = m_g;
    rotation.resize(m_endCount);
    // Loops open their node's range; the rest of it is filled from its end, below.
    if (!m_loopEnd.empty()) {
        for (u32 v = 0; v < m_n; ++v) {
            u32 out = g.first[v];
            for (u32 rec = m_loopFirst[v]; rec != NONE; rec = m_loopNext[rec]) {
                rotation[out++] = m_loopEnd[rec];
                rotation[out++] = m_loopEnd[rec] ^ 1u;
            }
        }
    }
    // In preorder, where the rings lie nearly in sequence; each ring is written backwards from
    // the end of its input node's range, so that the loops' share need not be known.
    constexpr u32 AHEAD = 8;
    for (u32 p = 0; p < m_n; ++p) {
        if (p + AHEAD < m_n) {
            __builtin_prefetch(&g.first[m_origOf[p + AHEAD] + 1]);
        }
        const u32 head = m_head[p];
        if (head == NONE) {
            continue;
        }
        u32 out = g.first[m_origOf[p] + 1];
        u32 d = head;
        do {
            d = m_dart[d].prev;
            const u32 end = m_dart[d].end;
            const u32 twins = m_twinsOf.empty() ? NONE : m_twinsOf[d >> 1];
            if (twins == NONE) {
                rotation[--out] = end;
                continue;
            }
            u32 count = 0;
            for (u32 rec = twins >> 1; rec != NONE; rec = m_twinNext[rec]) {
                ++count;
            }
            out -= count + 1;
            u32 rec = twins >> 1;
            if (((d & 1u) == 0) == ((twins & 1u) != 0)) {
                // At m_endA: the edge, then its twins in input order.
                rotation[out] = end;
                for (u32 k = 1; k <= count; ++k, rec = m_twinNext[rec]) {
                    rotation[out + k] = m_twinEnd[rec];
                }
            } else {
                // Parallel edges nest as digons only if their order at the far end is reversed.
                for (u32 k = 0; k < count; ++k, rec = m_twinNext[rec]) {
                    rotation[out + count - 1 - k] = m_twinEnd[rec] ^ 1u;
                }
                rotation[out + count] = end;
            }
        } while (d != head);
    }
}

bool LeftRight::run(IdArray* rotation) {
    simplify();
    // Euler's bound for simple planar graphs settles dense inputs at once, unless the caller
    // wants to know where the test proper fails.
    if (m_taken == nullptr && m_touched >= 3 &&
        static_cast<std::uint64_t>(m_m) > 3ull * m_touched - 6) {
        return false;
    }
    orient();
    renumber();
    if (!test()) {
        return false;
    }
    release(m_s);
    if (rotation != nullptr) {
        embedSimple();
        writeRotation(*rotation);
    }
    return true;
}

} // namespace

bool isPlanar(const Adjacency& g) {
    LeftRight lr(g);
    return lr.run(nullptr);
}

bool isPlanar(const Adjacency& g, IdArray& taken) {
    taken.clear();
    LeftRight lr(g);
    lr.setFailureSink(&taken);
    return lr.run(nullptr);
}

bool embed(const Adjacency& g, IdArray& rotation) {
    rotation.clear();
    LeftRight lr(g);
    if (!lr.run(&rotation)) {
        rotation.clear();
        return false;
    }
    return true;
}

bool embedReleasing(Adjacency& g, IdArray& rotation) {
    rotation.clear();
    LeftRight lr(g, true);
    if (!lr.run(&rotation)) {
        rotation.clear();
        return false;
    }
    return true;
}

} // namespace svl::detail::planarity
