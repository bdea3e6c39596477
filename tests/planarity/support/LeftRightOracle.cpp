// A frozen copy of the left-right engine as it stood before its memory layout was reworked for
// large graphs. The property tests compare the engine against it: the rotation it returns for
// every input, and so every drawing made from it, must not change.

#include "LeftRightOracle.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace svl::test::leftright_oracle {
namespace {

using detail::planarity::Adjacency;
using detail::planarity::NONE;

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
    void finishEdge(u32 ei, u32 srcHeight, u32 e);
    void renumber();
    bool test();
    bool addConstraints(u32 ei, u32 e);
    void trimBackEdges(u32 u);
    u32 lowest(const ConflictPair& p) const;
    bool conflicting(const Interval& i, u32 b) const {
        return !i.empty() && m_e[i.high].lowpt > m_e[b].lowpt;
    }
    int sign(u32 e);
    void embedSimple();
    void writeRotation(std::vector<u32>& rotation) const;

    const Adjacency& m_g;
    u32 m_n = 0;
    u32 m_m = 0;

    // The simple graph, under the input's node ids: edge s joins m_endA[s] < m_endB[s] and
    // stands for the input end m_origEnd[s] at m_endA[s].
    std::vector<u32> m_endA, m_endB, m_origEnd;
    struct Half {
        u32 to;
        u32 edge;
    };
    std::vector<u32> m_adjStart;
    std::vector<Half> m_adj;
    // Parallel input edges, as lists of their ends at m_endA per simple edge, in input order.
    std::vector<u32> m_twinFirst, m_twinLast, m_twinNext, m_twinEnd;
    // Loops, as lists of their source ends per node.
    std::vector<u32> m_loopFirst, m_loopNext, m_loopEnd;

    // Orientation phase, under the input's node ids and simple edge ids; the ends of an
    // oriented edge are already given by their preorder numbers, which renumber() needs.
    struct OrientedEdge {
        u32 src;
        u32 dst;
        u32 lowpt;
        u32 lowpt2;
        int nesting;
    };
    struct DfsNode {
        u32 height;
        u32 parentEdge;
        u32 parent;
        u32 pos;
        u32 pre;
        bool done;
    };
    std::vector<OrientedEdge> m_oe;
    std::vector<DfsNode> m_on;
    u32 m_rootCount = 0;

    // Testing and embedding phases: node v is the v-th in preorder, and the edges leaving v are
    // m_outStart[v] .. m_outStart[v + 1] - 1, by increasing nesting depth.
    struct Edge {
        u32 src;
        u32 dst;
        u32 lowpt;
        u32 ref;
        u32 lowptEdge;
        u32 stackBottom;
        int nesting;
        int side;
    };
    std::vector<Edge> m_e;
    std::vector<u32> m_simpleOf; // edge -> simple edge
    std::vector<u32> m_height, m_parentEdge, m_outStart;
    std::vector<ConflictPair> m_s;

    // Rotation of the simple graph as circular lists of darts (2e at its source, 2e + 1 at its
    // target), per node in preorder numbering.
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
    // At most one simple edge per input edge: reserved once, the arrays are never copied while
    // they grow.
    const std::size_t edgeBound = g.ends.size() / 2;
    m_endA.reserve(edgeBound);
    m_endB.reserve(edgeBound);
    m_origEnd.reserve(edgeBound);
    for (u32 v = 0; v < m_n; ++v) {
        for (u32 i = g.first[v]; i < g.first[v + 1]; ++i) {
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
    m_adj.resize(2 * static_cast<std::size_t>(m_m));
    std::vector<u32>& fill = mark; // reused as insertion cursor
    std::copy(m_adjStart.begin(), m_adjStart.end() - 1, fill.begin());
    for (u32 e = 0; e < m_m; ++e) {
        m_adj[fill[m_endA[e]]++] = Half{m_endB[e], e};
        m_adj[fill[m_endB[e]]++] = Half{m_endA[e], e};
    }
}

void LeftRight::finishEdge(u32 ei, u32 srcHeight, u32 e) {
    OrientedEdge& a = m_oe[ei];
    a.nesting = 2 * static_cast<int>(a.lowpt);
    if (a.lowpt2 < srcHeight) {
        a.nesting += 1; // chordal
    }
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
    m_oe.resize(m_m);
    m_on.resize(m_n);
    for (u32 v = 0; v < m_n; ++v) {
        m_on[v] = DfsNode{NONE, NONE, NONE, m_adjStart[v], NONE, false};
    }
    // Filled in preorder, so written in sequence: the height and (old) parent edge of each node.
    m_height.resize(m_n);
    m_parentEdge.resize(m_n);
    u32 preorder = 0;
    for (u32 r = 0; r < m_n; ++r) {
        if (m_on[r].height != NONE) {
            continue;
        }
        ++m_rootCount;
        m_on[r].height = 0;
        m_height[preorder] = 0;
        m_parentEdge[preorder] = NONE;
        m_on[r].pre = preorder++;
        m_stack.push_back(r);
        while (!m_stack.empty()) {
            const u32 v = m_stack.back();
            DfsNode& nv = m_on[v];
            const u32 end = m_adjStart[v + 1];
            bool descended = false;
            while (nv.pos < end) {
                const Half h = m_adj[nv.pos++];
                DfsNode& nw = m_on[h.to];
                // The graph is simple, so the edge to the parent is the tree edge, and an edge
                // to a finished node was oriented from there: only the node tells, and the
                // edge record is touched once, when it is oriented.
                if (h.to == nv.parent || nw.done) {
                    continue;
                }
                OrientedEdge& a = m_oe[h.edge];
                a.lowpt = nv.height;
                a.lowpt2 = nv.height;
                if (nw.height == NONE) {
                    nw.parentEdge = h.edge;
                    nw.parent = v;
                    nw.height = nv.height + 1;
                    m_height[preorder] = nw.height;
                    m_parentEdge[preorder] = h.edge;
                    nw.pre = preorder++;
                    a.src = nv.pre;
                    a.dst = nw.pre;
                    m_stack.push_back(h.to);
                    descended = true;
                    break;
                }
                a.src = nv.pre;
                a.dst = nw.pre;
                a.lowpt = nw.height;
                finishEdge(h.edge, nv.height, nv.parentEdge);
            }
            if (descended) {
                continue;
            }
            nv.done = true;
            m_stack.pop_back();
            const u32 e = nv.parentEdge;
            if (e != NONE) {
                // The tree edge into v is complete once v is: its lowpoints feed its parent.
                finishEdge(e, nv.height - 1, m_on[nv.parent].parentEdge);
            }
        }
    }
}

// Counting sort of the edges by nesting depth, then a stable split by source in preorder; the
// position of an edge in the result becomes its id.
void LeftRight::renumber() {
    int maxKey = 0;
    for (const OrientedEdge& a : m_oe) {
        maxKey = std::max(maxKey, a.nesting);
    }
    std::vector<u32> count(static_cast<std::size_t>(maxKey) + 2, 0);
    for (const OrientedEdge& a : m_oe) {
        ++count[static_cast<std::size_t>(a.nesting) + 1];
    }
    for (std::size_t k = 1; k < count.size(); ++k) {
        count[k] += count[k - 1];
    }
    std::vector<u32> byKey(m_m);
    for (u32 e = 0; e < m_m; ++e) {
        byKey[count[static_cast<std::size_t>(m_oe[e].nesting)]++] = e;
    }
    m_outStart.assign(m_n + 1, 0);
    for (const OrientedEdge& a : m_oe) {
        ++m_outStart[a.src + 1];
    }
    for (u32 v = 0; v < m_n; ++v) {
        m_outStart[v + 1] += m_outStart[v];
    }
    std::vector<u32> fill(m_outStart.begin(), m_outStart.end() - 1);
    std::vector<u32> newId(m_m);
    m_simpleOf.resize(m_m);
    for (u32 e : byKey) {
        const u32 id = fill[m_oe[e].src]++;
        newId[e] = id;
        m_simpleOf[id] = e;
    }
    m_e.resize(m_m);
    for (u32 id = 0; id < m_m; ++id) {
        const OrientedEdge& a = m_oe[m_simpleOf[id]];
        m_e[id] = Edge{a.src, a.dst, a.lowpt, NONE, NONE, 0, a.nesting, 1};
    }
    for (u32& e : m_parentEdge) {
        e = e == NONE ? NONE : newId[e];
    }
    m_oe = {};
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
    } while (m_s.size() > m_e[ei].stackBottom);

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

bool LeftRight::test() {
    std::vector<u32> pos(m_outStart.begin(), m_outStart.end() - 1);
    // Set while v waits for the subtree of the tree edge at pos[v].
    std::vector<char> inChild(m_n, 0);
    // Roots are the nodes without a parent edge; in preorder they start their trees.
    for (u32 r = 0; r < m_n; ++r) {
        if (m_parentEdge[r] != NONE) {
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
                    m_e[ei].stackBottom = static_cast<u32>(m_s.size());
                    const u32 w = m_e[ei].dst;
                    if (ei == m_parentEdge[w]) {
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
            const u32 u = m_e[e].src;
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
    int maxKey = 0;
    for (u32 e = 0; e < m_m; ++e) {
        sign(e);
    }
    for (Edge& a : m_e) {
        a.nesting *= a.side;
        maxKey = std::max(maxKey, std::abs(a.nesting));
    }
    // Each node's edges in order of signed nesting depth: a counting sort over all edges, then
    // placed back into their node's range, which they already occupy.
    std::vector<u32> count(2 * static_cast<std::size_t>(maxKey) + 2, 0);
    for (const Edge& a : m_e) {
        ++count[static_cast<std::size_t>(a.nesting + maxKey) + 1];
    }
    for (std::size_t k = 1; k < count.size(); ++k) {
        count[k] += count[k - 1];
    }
    std::vector<u32> byKey(m_m);
    for (u32 e = 0; e < m_m; ++e) {
        byKey[count[static_cast<std::size_t>(m_e[e].nesting + maxKey)]++] = e;
    }
    std::vector<u32> out(m_m);
    std::vector<u32> fill(m_outStart.begin(), m_outStart.end() - 1);
    for (u32 e : byKey) {
        out[fill[m_e[e].src]++] = e;
    }

    m_head.assign(m_n, NONE);
    m_next.assign(2 * static_cast<std::size_t>(m_m), NONE);
    m_prev.assign(2 * static_cast<std::size_t>(m_m), NONE);
    for (u32 v = 0; v < m_n; ++v) {
        u32 last = NONE;
        for (u32 i = m_outStart[v]; i < m_outStart[v + 1]; ++i) {
            const u32 d = 2 * out[i];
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
    for (u32 r = 0; r < m_n; ++r) {
        if (m_parentEdge[r] != NONE) {
            continue;
        }
        m_stack.push_back(r);
        while (!m_stack.empty()) {
            const u32 v = m_stack.back();
            bool descended = false;
            while (pos[v] < m_outStart[v + 1]) {
                const u32 ei = out[pos[v]++];
                const u32 w = m_e[ei].dst;
                if (ei == m_parentEdge[w]) {
                    pushFront(w, 2 * ei + 1);
                    leftRef[v] = 2 * ei;
                    rightRef[v] = 2 * ei;
                    m_stack.push_back(w);
                    descended = true;
                    break;
                }
                if (m_e[ei].side == 1) {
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
        const u32 head = m_head[m_on[v].pre];
        if (head == NONE) {
            continue;
        }
        u32 d = head;
        do {
            const u32 e = m_simpleOf[d >> 1];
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
        } while (d != head);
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
    renumber();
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

} // namespace svl::test::leftright_oracle
