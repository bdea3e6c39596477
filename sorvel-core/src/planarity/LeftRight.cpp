// The left-right planarity test of de Fraysseix and Rosenstiehl, in the formulation of
// U. Brandes, "The Left-Right Planarity Test" (2009): a DFS orientation with lowpoints and
// nesting depths, a testing phase that keeps return edges as conflict pairs of intervals, and
// an embedding phase that turns the resulting sides into a rotation system. The names follow
// the paper (lowpt, lowpt2, nesting_depth, ref, side, lowpt_edge, stack_bottom).
//
// The phases run on the simple graph underneath the input: loops and parallel edges do not
// change planarity, so they are dropped for the test and put back into the rotation beside
// their twin. Every depth-first walk keeps its own stack.

#include "planarity/LeftRight.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace svl::detail::planarity {
namespace {

using u32 = std::uint32_t;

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
    explicit LeftRight(const Adjacency& g) : m_g(g) {}

    bool run(std::vector<u32>* rotation);

private:
    void simplify();
    void orient();
    void finishEdge(u32 ei, u32 e);
    void sortByNesting(const std::vector<int>& key, int minKey, int maxKey);
    bool test();
    bool addConstraints(u32 ei, u32 e);
    void trimBackEdges(u32 u);
    u32 lowest(const ConflictPair& p) const;
    bool conflicting(const Interval& i, u32 b) const {
        return !i.empty() && m_lowpt[i.high] > m_lowpt[b];
    }
    int sign(u32 e);
    void embedSimple();
    void writeRotation(std::vector<u32>& rotation) const;

    u32 other(u32 e, u32 v) const { return m_endA[e] == v ? m_endB[e] : m_endA[e]; }

    const Adjacency& m_g;
    u32 m_n = 0;
    u32 m_m = 0;

    // The simple graph: edge e joins m_endA[e] < m_endB[e]; m_origEnd[e] is the input end at
    // m_endA[e] it stands for.
    std::vector<u32> m_endA, m_endB, m_origEnd;
    std::vector<u32> m_adjStart, m_adjEdge;
    // Parallel input edges, as lists of their ends at m_endA per simple edge, in input order.
    std::vector<u32> m_twinFirst, m_twinLast, m_twinNext, m_twinEnd;
    // Loops, as lists of their source ends per node.
    std::vector<u32> m_loopFirst, m_loopNext, m_loopEnd;

    // Orientation: edge e runs from m_src[e] to m_dst[e].
    std::vector<u32> m_src, m_dst;
    std::vector<u32> m_height, m_parentEdge, m_roots;
    std::vector<u32> m_lowpt, m_lowpt2;
    std::vector<int> m_nesting;
    // Outgoing edges of each node, ordered by nesting depth.
    std::vector<u32> m_outStart, m_out;

    std::vector<u32> m_ref, m_lowptEdge, m_stackBottom;
    std::vector<signed char> m_side;
    std::vector<ConflictPair> m_s;

    // Rotation of the simple graph as circular lists of darts (2e at m_src[e], 2e + 1 at
    // m_dst[e]).
    std::vector<u32> m_head, m_next, m_prev;

    std::vector<u32> m_stack;
};

void LeftRight::simplify() {
    const Adjacency& g = m_g;
    m_n = g.nodeCount;
    std::vector<u32> mark(m_n, NONE);
    std::vector<u32> slot(m_n, NONE);
    std::vector<u32> degree(m_n, 0);
    m_loopFirst.assign(m_n, NONE);
    for (u32 v = 0; v < m_n; ++v) {
        for (u32 i = g.first[v]; i < g.first[v + 1]; ++i) {
            const u32 x = g.ends[i];
            const u32 u = g.endNode[x ^ 1u];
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
            if (mark[u] != v) {
                mark[u] = v;
                slot[u] = static_cast<u32>(m_endA.size());
                m_endA.push_back(v);
                m_endB.push_back(u);
                m_origEnd.push_back(x);
                ++degree[v];
                ++degree[u];
                continue;
            }
            const u32 s = slot[u];
            if (m_twinFirst.size() < m_endA.size()) {
                m_twinFirst.resize(m_endA.size(), NONE);
                m_twinLast.resize(m_endA.size(), NONE);
            }
            const u32 rec = static_cast<u32>(m_twinEnd.size());
            m_twinEnd.push_back(x);
            m_twinNext.push_back(NONE);
            if (m_twinFirst[s] == NONE) {
                m_twinFirst[s] = rec;
            } else {
                m_twinNext[m_twinLast[s]] = rec;
            }
            m_twinLast[s] = rec;
        }
    }
    m_m = static_cast<u32>(m_endA.size());
    m_twinFirst.resize(m_m, NONE);
    m_twinLast.resize(m_m, NONE);

    m_adjStart.assign(m_n + 1, 0);
    for (u32 v = 0; v < m_n; ++v) {
        m_adjStart[v + 1] = m_adjStart[v] + degree[v];
    }
    m_adjEdge.resize(2 * static_cast<std::size_t>(m_m));
    std::vector<u32>& fill = mark; // reused as insertion cursor
    std::copy(m_adjStart.begin(), m_adjStart.end() - 1, fill.begin());
    for (u32 e = 0; e < m_m; ++e) {
        m_adjEdge[fill[m_endA[e]]++] = e;
        m_adjEdge[fill[m_endB[e]]++] = e;
    }
}

void LeftRight::finishEdge(u32 ei, u32 e) {
    m_nesting[ei] = 2 * static_cast<int>(m_lowpt[ei]);
    if (m_lowpt2[ei] < m_height[m_src[ei]]) {
        m_nesting[ei] += 1; // chordal
    }
    if (e == NONE) {
        return;
    }
    if (m_lowpt[ei] < m_lowpt[e]) {
        m_lowpt2[e] = std::min(m_lowpt[e], m_lowpt2[ei]);
        m_lowpt[e] = m_lowpt[ei];
    } else if (m_lowpt[ei] > m_lowpt[e]) {
        m_lowpt2[e] = std::min(m_lowpt2[e], m_lowpt[ei]);
    } else {
        m_lowpt2[e] = std::min(m_lowpt2[e], m_lowpt2[ei]);
    }
}

void LeftRight::orient() {
    m_src.assign(m_m, NONE);
    m_dst.assign(m_m, NONE);
    m_lowpt.assign(m_m, 0);
    m_lowpt2.assign(m_m, 0);
    m_nesting.assign(m_m, 0);
    m_height.assign(m_n, NONE);
    m_parentEdge.assign(m_n, NONE);
    std::vector<u32> pos(m_adjStart.begin(), m_adjStart.end() - 1);
    for (u32 r = 0; r < m_n; ++r) {
        if (m_height[r] != NONE) {
            continue;
        }
        m_height[r] = 0;
        m_roots.push_back(r);
        m_stack.push_back(r);
        while (!m_stack.empty()) {
            const u32 v = m_stack.back();
            const u32 e = m_parentEdge[v];
            bool descended = false;
            while (pos[v] < m_adjStart[v + 1]) {
                const u32 ei = m_adjEdge[pos[v]++];
                if (m_src[ei] != NONE) {
                    continue;
                }
                const u32 w = other(ei, v);
                m_src[ei] = v;
                m_dst[ei] = w;
                m_lowpt[ei] = m_height[v];
                m_lowpt2[ei] = m_height[v];
                if (m_height[w] == NONE) {
                    m_parentEdge[w] = ei;
                    m_height[w] = m_height[v] + 1;
                    m_stack.push_back(w);
                    descended = true;
                    break;
                }
                m_lowpt[ei] = m_height[w];
                finishEdge(ei, e);
            }
            if (descended) {
                continue;
            }
            m_stack.pop_back();
            if (e != NONE) {
                // The tree edge into v is complete once v is: its lowpoints feed its parent.
                finishEdge(e, m_parentEdge[m_src[e]]);
            }
        }
    }
}

void LeftRight::sortByNesting(const std::vector<int>& key, int minKey, int maxKey) {
    // Counting sort of all edges by key, then a stable split by source node: each node's
    // outgoing edges come out in increasing key order in linear time.
    const std::size_t range = static_cast<std::size_t>(maxKey - minKey) + 2;
    std::vector<u32> count(range, 0);
    for (u32 e = 0; e < m_m; ++e) {
        ++count[static_cast<std::size_t>(key[e] - minKey) + 1];
    }
    for (std::size_t k = 1; k < range; ++k) {
        count[k] += count[k - 1];
    }
    std::vector<u32> sorted(m_m);
    for (u32 e = 0; e < m_m; ++e) {
        sorted[count[static_cast<std::size_t>(key[e] - minKey)]++] = e;
    }
    m_outStart.assign(m_n + 1, 0);
    for (u32 e = 0; e < m_m; ++e) {
        ++m_outStart[m_src[e] + 1];
    }
    for (u32 v = 0; v < m_n; ++v) {
        m_outStart[v + 1] += m_outStart[v];
    }
    std::vector<u32> fill(m_outStart.begin(), m_outStart.end() - 1);
    m_out.resize(m_m);
    for (u32 e : sorted) {
        m_out[fill[m_src[e]]++] = e;
    }
}

u32 LeftRight::lowest(const ConflictPair& p) const {
    if (p.left.empty()) {
        return m_lowpt[p.right.low];
    }
    if (p.right.empty()) {
        return m_lowpt[p.left.low];
    }
    return std::min(m_lowpt[p.left.low], m_lowpt[p.right.low]);
}

bool LeftRight::addConstraints(u32 ei, u32 e) {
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
        if (m_lowpt[q.right.low] > m_lowpt[e]) {
            if (p.right.empty()) {
                p.right.high = q.right.high;
            } else {
                m_ref[p.right.low] = q.right.high;
            }
            p.right.low = q.right.low;
        } else {
            // Returns to lowpt(e): it must lie on the side of lowpt_edge(e).
            m_ref[q.right.low] = m_lowptEdge[e];
        }
    } while (m_s.size() > m_stackBottom[ei]);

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
                m_ref[p.right.low] = q.right.high;
            }
            p.right.low = q.right.low;
        }
        if (p.left.empty()) {
            p.left.high = q.left.high;
        } else {
            m_ref[p.left.low] = q.left.high;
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
            m_side[p.left.low] = -1;
        }
        m_s.pop_back();
    }
    if (m_s.empty()) {
        return;
    }
    // In the one pair left on top, cut the edges returning to u off both intervals.
    ConflictPair& p = m_s.back();
    while (p.left.high != NONE && m_dst[p.left.high] == u) {
        p.left.high = m_ref[p.left.high];
    }
    if (p.left.high == NONE && p.left.low != NONE) {
        m_ref[p.left.low] = p.right.low;
        m_side[p.left.low] = -1;
        p.left.low = NONE;
    }
    while (p.right.high != NONE && m_dst[p.right.high] == u) {
        p.right.high = m_ref[p.right.high];
    }
    if (p.right.high == NONE && p.right.low != NONE) {
        m_ref[p.right.low] = p.left.low;
        m_side[p.right.low] = -1;
        p.right.low = NONE;
    }
}

bool LeftRight::test() {
    m_ref.assign(m_m, NONE);
    m_side.assign(m_m, 1);
    m_lowptEdge.assign(m_m, NONE);
    m_stackBottom.assign(m_m, 0);
    std::vector<u32> pos(m_outStart.begin(), m_outStart.end() - 1);
    // Set while v waits for the subtree of the tree edge at pos[v].
    std::vector<char> inChild(m_n, 0);
    for (u32 r : m_roots) {
        m_stack.push_back(r);
        while (!m_stack.empty()) {
            const u32 v = m_stack.back();
            const u32 e = m_parentEdge[v];
            bool descended = false;
            while (pos[v] < m_outStart[v + 1]) {
                const u32 ei = m_out[pos[v]];
                if (!inChild[v]) {
                    m_stackBottom[ei] = static_cast<u32>(m_s.size());
                    const u32 w = m_dst[ei];
                    if (ei == m_parentEdge[w]) {
                        inChild[v] = 1;
                        m_stack.push_back(w);
                        descended = true;
                        break;
                    }
                    m_lowptEdge[ei] = ei;
                    m_s.push_back(ConflictPair{Interval{}, Interval{ei, ei}});
                }
                inChild[v] = 0;
                if (m_lowpt[ei] < m_height[v]) {
                    if (pos[v] == m_outStart[v]) {
                        m_lowptEdge[e] = m_lowptEdge[ei];
                    } else if (!addConstraints(ei, e)) {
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
            const u32 u = m_src[e];
            trimBackEdges(u);
            // The side of e is the side of its highest return edge.
            if (m_lowpt[e] < m_height[u]) {
                const u32 hl = m_s.back().left.high;
                const u32 hr = m_s.back().right.high;
                m_ref[e] = (hl != NONE && (hr == NONE || m_lowpt[hl] > m_lowpt[hr])) ? hl : hr;
            }
        }
    }
    return true;
}

int LeftRight::sign(u32 e) {
    if (m_ref[e] == NONE) {
        return m_side[e];
    }
    // sign(e) = side(e) * sign(ref(e)), resolved along the ref chain without recursion.
    const u32 start = e;
    const std::size_t base = m_stack.size();
    while (m_ref[e] != NONE) {
        m_stack.push_back(e);
        e = m_ref[e];
    }
    while (m_stack.size() > base) {
        const u32 x = m_stack.back();
        m_stack.pop_back();
        m_side[x] = static_cast<signed char>(m_side[x] * m_side[m_ref[x]]);
        m_ref[x] = NONE;
    }
    return m_side[start];
}

void LeftRight::embedSimple() {
    int maxKey = 0;
    for (u32 e = 0; e < m_m; ++e) {
        sign(e);
    }
    for (u32 e = 0; e < m_m; ++e) {
        m_nesting[e] *= m_side[e];
        maxKey = std::max(maxKey, std::abs(m_nesting[e]));
    }
    sortByNesting(m_nesting, -maxKey, maxKey);

    m_head.assign(m_n, NONE);
    m_next.assign(2 * static_cast<std::size_t>(m_m), NONE);
    m_prev.assign(2 * static_cast<std::size_t>(m_m), NONE);
    for (u32 v = 0; v < m_n; ++v) {
        u32 last = NONE;
        for (u32 i = m_outStart[v]; i < m_outStart[v + 1]; ++i) {
            const u32 d = 2 * m_out[i];
            if (last == NONE) {
                m_head[v] = d;
            } else {
                m_next[last] = d;
                m_prev[d] = last;
            }
            last = d;
        }
        if (last != NONE) {
            m_next[last] = m_head[v];
            m_prev[m_head[v]] = last;
        }
    }
    auto insertAfter = [this](u32 at, u32 d) {
        const u32 after = m_next[at];
        m_next[at] = d;
        m_prev[d] = at;
        m_next[d] = after;
        m_prev[after] = d;
    };
    auto pushFront = [this, &insertAfter](u32 v, u32 d) {
        if (m_head[v] == NONE) {
            m_head[v] = d;
            m_next[d] = d;
            m_prev[d] = d;
            return;
        }
        insertAfter(m_prev[m_head[v]], d);
        m_head[v] = d;
    };

    std::vector<u32> leftRef(m_n, NONE);
    std::vector<u32> rightRef(m_n, NONE);
    std::vector<u32> pos(m_outStart.begin(), m_outStart.end() - 1);
    for (u32 r : m_roots) {
        m_stack.push_back(r);
        while (!m_stack.empty()) {
            const u32 v = m_stack.back();
            bool descended = false;
            while (pos[v] < m_outStart[v + 1]) {
                const u32 ei = m_out[pos[v]++];
                const u32 w = m_dst[ei];
                if (ei == m_parentEdge[w]) {
                    pushFront(w, 2 * ei + 1);
                    leftRef[v] = 2 * ei;
                    rightRef[v] = 2 * ei;
                    m_stack.push_back(w);
                    descended = true;
                    break;
                }
                if (m_side[ei] == 1) {
                    insertAfter(rightRef[w], 2 * ei + 1);
                } else {
                    insertAfter(m_prev[leftRef[w]], 2 * ei + 1);
                    leftRef[w] = 2 * ei + 1;
                }
            }
            if (!descended) {
                m_stack.pop_back();
            }
        }
    }
}

void LeftRight::writeRotation(std::vector<u32>& rotation) const {
    const Adjacency& g = m_g;
    rotation.resize(g.ends.size());
    for (u32 v = 0; v < m_n; ++v) {
        u32 out = g.first[v];
        for (u32 rec = m_loopFirst[v]; rec != NONE; rec = m_loopNext[rec]) {
            rotation[out++] = m_loopEnd[rec];
            rotation[out++] = m_loopEnd[rec] ^ 1u;
        }
        if (m_head[v] == NONE) {
            continue;
        }
        u32 d = m_head[v];
        do {
            const u32 e = d >> 1;
            if (m_endA[e] == v) {
                rotation[out++] = m_origEnd[e];
                for (u32 rec = m_twinFirst[e]; rec != NONE; rec = m_twinNext[rec]) {
                    rotation[out++] = m_twinEnd[rec];
                }
            } else {
                // Parallel edges nest as digons only if their order at the far end is reversed.
                u32 count = 0;
                for (u32 rec = m_twinFirst[e]; rec != NONE; rec = m_twinNext[rec]) {
                    ++count;
                }
                u32 rec = m_twinFirst[e];
                for (u32 k = 0; k < count; ++k, rec = m_twinNext[rec]) {
                    rotation[out + count - 1 - k] = m_twinEnd[rec] ^ 1u;
                }
                out += count;
                rotation[out++] = m_origEnd[e] ^ 1u;
            }
            d = m_next[d];
        } while (d != m_head[v]);
    }
}

bool LeftRight::run(std::vector<u32>* rotation) {
    simplify();
    u32 touched = 0;
    for (u32 v = 0; v < m_n; ++v) {
        touched += m_adjStart[v + 1] > m_adjStart[v] ? 1u : 0u;
    }
    // Euler's bound for simple planar graphs settles dense inputs at once.
    if (touched >= 3 && static_cast<std::uint64_t>(m_m) > 3ull * touched - 6) {
        return false;
    }
    orient();
    int maxKey = 0;
    for (u32 e = 0; e < m_m; ++e) {
        maxKey = std::max(maxKey, m_nesting[e]);
    }
    sortByNesting(m_nesting, 0, maxKey);
    if (!test()) {
        return false;
    }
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

bool embed(const Adjacency& g, std::vector<std::uint32_t>& rotation) {
    rotation.clear();
    LeftRight lr(g);
    if (!lr.run(&rotation)) {
        rotation.clear();
        return false;
    }
    return true;
}

} // namespace svl::detail::planarity
