#include "planarity/Biconnect.h"

#include <sorvel/Assert.h>

#include <numeric>

#include "planarity/Blocks.h"

namespace svl::detail::planarity {

namespace {

using u32 = std::uint32_t;

// A place in the rotation of one node. Places 0 .. L-1 are g's ends where `rotation` puts
// them, so a node's places are contiguous and the walk over them reads in sequence; the k-th
// new edge takes places L + 2k (at its source) and L + 2k + 1 (at its target). Each place
// holds what the walk asks of its edge, gathered beforehand in passes without dependent
// loads, which the processor overlaps, rather than one cache miss after another in the walk.
struct Place {
    u32 opposite;
    // The edge's block at the start, or its union's root when it was added; NONE for loops.
    u32 block;
    // The place of the edge's other end.
    u32 mate;
    u32 next;
    u32 prev;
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
    /// Joins the classes of two roots; returns the root of the union.
    u32 uniteRoots(u32 a, u32 b) {
        m_parent[b] = a;
        return a;
    }

private:
    IdArray m_parent;
};

// The rotation system of g growing with the new edges, as circular lists of places.
class GrowingRotation {
public:
    GrowingRotation(const Adjacency& g, const IdArray& rotation, const IdArray& blockOfEdge,
                    std::size_t newEdgeBound)
        : m_g(g), m_rotation(rotation), m_base(g.first[g.nodeCount]), m_head(g.nodeCount, NONE) {
        m_places.reserve(m_base + 2 * newEdgeBound);
        m_newEdges.reserve(newEdgeBound);
        m_places.resize(m_base);
        const u32* block = blockOfEdge.data();
        const u32* rot = rotation.data();
        // Indexed by end, so that one scattered read yields both facts about the other end;
        // entries of ends that are not in g are never written or read.
        struct EndAt {
            u32 node;
            u32 place;
        };
        Array<EndAt> where(g.endNode.size());
        for (u32 v = 0; v < g.nodeCount; ++v) {
            for (u32 i = g.first[v]; i < g.first[v + 1]; ++i) {
                where[rot[i]] = {v, i};
            }
        }
        for (u32 v = 0; v < g.nodeCount; ++v) {
            const u32 begin = g.first[v];
            const u32 end = g.first[v + 1];
            if (begin == end) {
                continue;
            }
            m_head[v] = begin;
            for (u32 i = begin; i < end; ++i) {
                const u32 x = rot[i];
                const EndAt across = where[x ^ 1u];
                m_places[i] = {across.node, block[x >> 1], across.place, i + 1, i - 1};
            }
            m_places[end - 1].next = begin;
            m_places[begin].prev = end - 1;
        }
    }

    u32 head(u32 v) const { return m_head[v]; }
    const Place& operator[](u32 p) const { return m_places[p]; }

    /// Records edge e = (s, t) in block `block`, its source end right after place sAfter at
    /// s and its target end right after tAfter at t; NONE puts an end last in its rotation.
    void add(u32 e, u32 s, u32 sAfter, u32 t, u32 tAfter, u32 block) {
        const auto p = static_cast<u32>(m_places.size());
        m_places.push_back({t, block, p + 1, NONE, NONE});
        m_places.push_back({s, block, p, NONE, NONE});
        m_newEdges.push_back(e);
        place(p, s, sAfter);
        place(p + 1, t, tAfter);
    }

    /// The adjacency array of the current graph, each node's ends in rotation order.
    Adjacency toAdjacency() const {
        Adjacency a;
        const u32 n = m_g.nodeCount;
        a.nodeCount = n;
        a.endNode = m_g.endNode;
        for (std::size_t k = 0; k < m_newEdges.size(); ++k) {
            const u32 e = m_newEdges[k];
            if (a.endNode.size() < 2 * (std::size_t{e} + 1)) {
                a.endNode.resize(2 * (std::size_t{e} + 1), NONE);
            }
            a.endNode[2 * e] = m_places[m_base + 2 * k + 1].opposite;
            a.endNode[2 * e + 1] = m_places[m_base + 2 * k].opposite;
        }
        a.first.assign(std::size_t{n} + 1, 0);
        a.ends.reserve(m_places.size());
        for (u32 v = 0; v < n; ++v) {
            const u32 h = m_head[v];
            if (h != NONE) {
                u32 p = h;
                do {
                    a.ends.push_back(endAt(p));
                    p = m_places[p].next;
                } while (p != h);
            }
            a.first[v + 1] = static_cast<u32>(a.ends.size());
        }
        return a;
    }

private:
    u32 endAt(u32 p) const {
        if (p < m_base) {
            return m_rotation[p];
        }
        return 2 * m_newEdges[(p - m_base) / 2] + ((p - m_base) & 1u);
    }

    void place(u32 p, u32 v, u32 after) {
        Place& x = m_places[p];
        // A chord names its neighbour, and v's head is not read: for a chord that would be one
        // more cache miss.
        if (after == NONE) {
            if (m_head[v] == NONE) {
                m_head[v] = p;
                x.next = x.prev = p;
                return;
            }
            after = m_places[m_head[v]].prev;
        }
        const u32 following = m_places[after].next;
        m_places[after].next = p;
        x.prev = after;
        x.next = following;
        m_places[following].prev = p;
    }

    const Adjacency& m_g;
    const IdArray& m_rotation;
    const u32 m_base;
    IdArray m_head;
    Array<Place> m_places;
    IdArray m_newEdges;
};

} // namespace

// Every new edge goes into a face of the current embedding, so the graph stays planar:
// first a chain of bridges between components, each placed last at its ends; then, around
// every node v, a chord u-w across each angle between edges (v,u), (v,w) of different blocks,
// which closes the triangle u, v, w inside that angle's face and merges the two blocks.
// Such u and w are never adjacent already (an edge u-w would put both edges on a cycle, in
// one block), so a simple graph stays simple. A node whose angles all lie within one block is
// no cut vertex, and later chords keep that, as each lands beside an edge of its own block.
//
// Only which edges share a block decides anything, never a block's number. A bridge between
// two components is a block of its own and leaves the others as they were, so the blocks of
// g, each bridge added as one more, are the blocks of the connected graph.
void biconnect(const Adjacency& g, const IdArray& nodes, const IdArray& rotation,
               const std::function<u32(u32, u32)>& newEdge, Adjacency* result,
               const Blocks* blocksOfG) {
    Blocks own;
    if (blocksOfG == nullptr) {
        own = findBlocks(g, nodes);
        blocksOfG = &own;
    }
    const IdArray& roots = blocksOfG->roots;
    SVL_ASSERT(roots.size() == blocksOfG->componentCount);
    const u32 bridgeCount = roots.empty() ? 0u : static_cast<u32>(roots.size() - 1);
    const u32 blockCount = blocksOfG->blockCount + bridgeCount;
    // Each chord joins two classes, so there are fewer chords than blocks.
    GrowingRotation rot(g, rotation, blocksOfG->blockOfEdge, std::size_t{bridgeCount} + blockCount);
    for (u32 i = 0; i < bridgeCount; ++i) {
        const u32 e = newEdge(roots[i], roots[i + 1]);
        rot.add(e, roots[i], NONE, roots[i + 1], NONE, blocksOfG->blockCount + i);
    }

    UnionFind sameBlock(blockCount);
    IdArray around;
    for (u32 v : nodes) {
        // The rotation at v stays as it is while v is walked: chords only touch u and w.
        const u32 h = rot.head(v);
        if (h == NONE) {
            continue;
        }
        around.clear();
        u32 p = h;
        do {
            if (rot[p].opposite != v) {
                around.push_back(p);
            }
            p = rot[p].next;
        } while (p != h);
        if (around.size() < 2) {
            continue;
        }
        // The class of the end before the angle, carried from one angle to the next.
        u32 bx = sameBlock.find(rot[around[0]].block);
        for (std::size_t i = 0; i < around.size(); ++i) {
            const u32 px = around[i];
            const u32 py = around[i + 1 == around.size() ? 0 : i + 1];
            u32 by = sameBlock.find(rot[py].block);
            if (bx != by) {
                const u32 u = rot[px].opposite;
                const u32 w = rot[py].opposite;
                const u32 e = newEdge(u, w);
                by = sameBlock.uniteRoots(bx, by);
                // The source end right before (u,v) at u, the target end right after (w,v).
                rot.add(e, u, rot[rot[px].mate].prev, w, rot[py].mate, by);
            }
            bx = by;
        }
    }
    if (result != nullptr) {
        *result = rot.toAdjacency();
    }
}

} // namespace svl::detail::planarity
