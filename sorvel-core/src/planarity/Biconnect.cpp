#include "planarity/Biconnect.h"

#include <numeric>
#include <utility>

#include "planarity/Blocks.h"

namespace svl::detail::planarity {

namespace {

using u32 = std::uint32_t;

// A rotation system that grows with the edges the biconnection adds: per node a circular
// list of its ends, in the sense of the embedding (faces leave a node, entered at end x, along
// the end after x).
class GrowingRotation {
public:
    GrowingRotation(const Adjacency& g, const std::vector<u32>& rotation)
        : m_endNode(g.endNode), m_next(g.endNode.size(), NONE), m_prev(g.endNode.size(), NONE),
          m_any(g.nodeCount, NONE), m_degree(g.nodeCount, 0) {
        for (u32 v = 0; v < g.nodeCount; ++v) {
            const u32 begin = g.first[v];
            const u32 end = g.first[v + 1];
            m_degree[v] = end - begin;
            for (u32 i = begin; i < end; ++i) {
                const u32 x = rotation[i];
                m_next[x] = rotation[i + 1 == end ? begin : i + 1];
                m_prev[x] = rotation[i == begin ? end - 1 : i - 1];
            }
            m_any[v] = begin < end ? rotation[begin] : NONE;
        }
    }

    u32 nodeOf(u32 x) const { return m_endNode[x]; }
    u32 next(u32 x) const { return m_next[x]; }
    u32 prev(u32 x) const { return m_prev[x]; }
    u32 any(u32 v) const { return m_any[v]; }
    bool isLoopEnd(u32 x) const { return m_endNode[x] == m_endNode[x ^ 1u]; }

    /// Records edge e = (s, t) with its source end right after sAfter at s and its target end
    /// right after tAfter at t; NONE stands for "anywhere that keeps loops closed".
    void add(u32 e, u32 s, u32 sAfter, u32 t, u32 tAfter) {
        const std::size_t size = 2 * (std::size_t{e} + 1);
        if (m_endNode.size() < size) {
            m_endNode.resize(size, NONE);
            m_next.resize(size, NONE);
            m_prev.resize(size, NONE);
        }
        m_endNode[2 * e] = s;
        m_endNode[2 * e + 1] = t;
        place(2 * e, s, sAfter);
        place(2 * e + 1, t, tAfter);
    }

    /// The adjacency array of the current graph, each node's ends in rotation order.
    Adjacency toAdjacency() const {
        Adjacency a;
        const u32 n = static_cast<u32>(m_any.size());
        a.nodeCount = n;
        a.endNode = m_endNode;
        a.first.assign(std::size_t{n} + 1, 0);
        for (u32 v = 0; v < n; ++v) {
            a.first[v + 1] = a.first[v] + m_degree[v];
        }
        a.ends.resize(a.first[n]);
        for (u32 v = 0; v < n; ++v) {
            u32 i = a.first[v];
            if (m_any[v] == NONE) {
                continue;
            }
            u32 x = m_any[v];
            do {
                a.ends[i++] = x;
                x = m_next[x];
            } while (x != m_any[v]);
        }
        return a;
    }

private:
    void place(u32 x, u32 v, u32 after) {
        ++m_degree[v];
        if (m_any[v] == NONE) {
            m_any[v] = x;
            m_next[x] = m_prev[x] = x;
            return;
        }
        // Just before m_any[v]: a loop's two ends are never both there, as the engine and
        // every later insertion keep them side by side and m_any[v] is the first of them.
        if (after == NONE) {
            after = m_prev[m_any[v]];
        }
        const u32 following = m_next[after];
        m_next[after] = x;
        m_prev[x] = after;
        m_next[x] = following;
        m_prev[following] = x;
    }

    std::vector<u32> m_endNode, m_next, m_prev;
    std::vector<u32> m_any, m_degree;
};

class UnionFind {
public:
    explicit UnionFind(u32 count) : m_parent(count) {
        std::iota(m_parent.begin(), m_parent.end(), 0u);
    }
    u32 find(u32 x) {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }
    u32 unite(u32 a, u32 b) {
        a = find(a);
        b = find(b);
        m_parent[b] = a;
        return a;
    }

private:
    std::vector<u32> m_parent;
};

// First node of each connected component, in `nodes` order.
std::vector<u32> componentRoots(const Adjacency& g, const std::vector<u32>& nodes) {
    std::vector<char> seen(g.nodeCount, 0);
    std::vector<u32> roots;
    std::vector<u32> stack;
    for (u32 r : nodes) {
        if (seen[r]) {
            continue;
        }
        roots.push_back(r);
        seen[r] = 1;
        stack.push_back(r);
        while (!stack.empty()) {
            const u32 v = stack.back();
            stack.pop_back();
            for (u32 i = g.first[v]; i < g.first[v + 1]; ++i) {
                const u32 u = g.oppositeAt(i);
                if (!seen[u]) {
                    seen[u] = 1;
                    stack.push_back(u);
                }
            }
        }
    }
    return roots;
}

} // namespace

// Every new edge goes into a face of the current embedding, so the graph stays planar:
// first a chain of bridges between components, each placed anywhere at its ends; then, around
// every node v, a chord u-w across each angle between edges (v,u), (v,w) of different blocks,
// which closes the triangle u, v, w inside that angle's face and merges the two blocks.
// Such u and w are never adjacent already (an edge u-w would put both edges on a cycle, in
// one block), so a simple graph stays simple. A node whose angles all lie within one block is
// no cut vertex, and later chords keep that, as each lands beside an edge of its own block.
void biconnect(const Adjacency& g, const std::vector<u32>& nodes, const std::vector<u32>& rotation,
               const std::function<u32(u32, u32)>& newEdge, Adjacency* result,
               const Blocks* blocksOfG) {
    GrowingRotation rot(g, rotation);
    const std::vector<u32> roots = componentRoots(g, nodes);
    for (std::size_t i = 1; i < roots.size(); ++i) {
        const u32 e = newEdge(roots[i - 1], roots[i]);
        rot.add(e, roots[i - 1], NONE, roots[i], NONE);
    }

    // Without bridges the grown graph is still g, and g's own array will do.
    Blocks blocks;
    if (roots.size() > 1) {
        blocks = findBlocks(rot.toAdjacency(), nodes);
    } else if (blocksOfG != nullptr) {
        blocks = *blocksOfG;
    } else {
        blocks = findBlocks(g, nodes);
    }
    std::vector<u32> blockOfEdge = std::move(blocks.blockOfEdge);
    UnionFind sameBlock(blocks.blockCount);

    std::vector<u32> around;
    for (u32 v : nodes) {
        // The rotation at v stays as it is while v is walked: chords only touch u and w.
        around.clear();
        if (rot.any(v) != NONE) {
            u32 x = rot.any(v);
            do {
                if (!rot.isLoopEnd(x)) {
                    around.push_back(x);
                }
                x = rot.next(x);
            } while (x != rot.any(v));
        }
        if (around.size() < 2) {
            continue;
        }
        for (std::size_t i = 0; i < around.size(); ++i) {
            const u32 x = around[i];
            const u32 y = around[i + 1 == around.size() ? 0 : i + 1];
            const u32 bx = sameBlock.find(blockOfEdge[x >> 1]);
            const u32 by = sameBlock.find(blockOfEdge[y >> 1]);
            if (bx == by) {
                continue;
            }
            const u32 u = rot.nodeOf(x ^ 1u);
            const u32 w = rot.nodeOf(y ^ 1u);
            const u32 e = newEdge(u, w);
            // The source end right before (u,v) at u, the target end right after (w,v).
            rot.add(e, u, rot.prev(x ^ 1u), w, y ^ 1u);
            if (blockOfEdge.size() <= e) {
                blockOfEdge.resize(std::size_t{e} + 1, NONE);
            }
            blockOfEdge[e] = sameBlock.unite(bx, by);
        }
    }
    if (result != nullptr) {
        *result = rot.toAdjacency();
    }
}

} // namespace svl::detail::planarity
