// The canonical ordering of de Fraysseix, Pach and Pollack, "How to draw a planar graph on a
// grid" (Combinatorica 10, 1990): the triangulated map is peeled from its outer face inwards,
// always removing the boundary node of smallest id that has no chord.
//
// The peeling keeps, per node, the number of its neighbours in the candidate set (the outer
// boundary of what is left), so the chord test is a lookup, and the chord-free candidates in a
// bit tree ordered by id, so finding the smallest costs a few word operations. A pass costs the
// degree of the removed node and of the nodes that join the boundary, instead of a scan of the
// whole boundary. The map is only read: what is left is the map less the removed nodes, as a
// sub-graph losing one node per pass would hold it, so no sub-graph is made.

#include <kessan/PlanarGraph.h>
#include <sorvel/Assert.h>
#include <sorvel/Iterator.h>
#include <sorvel/PlanarConMap.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace svl {
namespace {

/// An ordered set of indices below a bound with a cheap minimum: one bit per index, and above
/// each level a level with one bit per non-zero word.
class MinBitTree {
public:
    explicit MinBitTree(std::size_t bound) {
        std::size_t words = (bound + 63) / 64;
        do {
            words = std::max<std::size_t>(words, 1);
            m_levels.emplace_back(words, 0);
            words = (words + 63) / 64;
        } while (m_levels.back().size() > 1);
    }

    bool empty() const { return m_levels.back()[0] == 0; }

    void insert(std::size_t i) {
        for (auto& level : m_levels) {
            std::uint64_t& word = level[i / 64];
            const bool wasEmpty = word == 0;
            word |= std::uint64_t{1} << (i % 64);
            if (!wasEmpty) {
                return;
            }
            i /= 64;
        }
    }

    void erase(std::size_t i) {
        for (auto& level : m_levels) {
            std::uint64_t& word = level[i / 64];
            word &= ~(std::uint64_t{1} << (i % 64));
            if (word != 0) {
                return;
            }
            i /= 64;
        }
    }

    /// The smallest member; the set must not be empty.
    std::size_t min() const {
        std::size_t i = 0;
        for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level) {
            i = i * 64 + static_cast<std::size_t>(std::countr_zero((*level)[i]));
        }
        return i;
    }

private:
    std::vector<std::vector<std::uint64_t>> m_levels;
};

/// Node ids as indices when they are dense enough, otherwise their ranks among the map's ids,
/// which keep the id order the tie-break needs.
class NodeIndex {
public:
    explicit NodeIndex(const Graph* graph) {
        const unsigned count = graph->nodeCount();
        m_bound = graph->nodeIdBound();
        if (m_bound <= 4ull * count + 1024) {
            return;
        }
        std::vector<std::uint32_t> ids;
        ids.reserve(count);
        for (node n : iterate(graph->allNodes())) {
            ids.push_back(n.id);
        }
        std::sort(ids.begin(), ids.end());
        m_rank.reserve(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            m_rank.emplace(ids[i], static_cast<std::uint32_t>(i));
        }
        m_bound = ids.size();
        m_ids = std::move(ids);
    }

    std::size_t bound() const { return m_bound; }
    bool isIdentity() const { return m_ids.empty(); }
    std::size_t operator()(node n) const { return m_ids.empty() ? n.id : m_rank.at(n.id); }
    node nodeAt(std::size_t i) const {
        return node(m_ids.empty() ? static_cast<std::uint32_t>(i) : m_ids[i]);
    }

private:
    std::size_t m_bound = 0;
    std::vector<std::uint32_t> m_ids;
    std::unordered_map<std::uint32_t, std::uint32_t> m_rank;
};

enum class Peel : std::uint8_t { OUTSIDE, CANDIDATE, REMOVED };

/// A node's part of the peeling, kept together so that a visit costs one cache line.
struct NodeState {
    std::uint32_t count = 0;
    Peel peel = Peel::OUTSIDE;
};

/// The peeling state: which nodes are candidates or gone, and for every node how many of its
/// edges in what is left lead to a candidate. "What is left" is the map without the removed
/// nodes, which is what a sub-graph losing one node per pass would hold.
class Peeling {
public:
    Peeling(Graph* graph, node v0, node v1)
        : m_index(graph), m_nodes(m_index.bound()), m_chordFree(m_index.bound()), m_i0(m_index(v0)),
          m_i1(m_index(v1)) {
        // Every node's neighbours are read twice, when it joins the boundary and when it is
        // peeled off, as one stretch of memory each. A map hands out all its lists in one
        // call, by id, which are the indices when ids are dense.
        auto* map = dynamic_cast<PlanarConMap*>(graph);
        std::vector<unsigned> begin;
        std::vector<node> around;
        if (map != nullptr) {
            map->getAllNeighbours(begin, around);
            if (m_index.isIdentity()) {
                m_begin = std::move(begin);
                m_neighbours = std::move(around);
                return;
            }
        }
        const std::size_t bound = m_index.bound();
        m_begin.assign(bound + 1, 0);
        m_neighbours.reserve(2 * std::size_t{graph->edgeCount()});
        for (std::size_t i = 0; i < bound; ++i) {
            const node n = m_index.nodeAt(i);
            if (map != nullptr) {
                for (unsigned k = begin[n.id]; k < begin[n.id + 1]; ++k) {
                    m_neighbours.emplace_back(static_cast<std::uint32_t>(m_index(around[k])));
                }
            } else if (graph->isElement(n)) {
                for (node x : iterate(graph->neighbourNodes(n))) {
                    m_neighbours.emplace_back(static_cast<std::uint32_t>(m_index(x)));
                }
            }
            m_begin[i + 1] = static_cast<unsigned>(m_neighbours.size());
        }
    }

    bool isRemoved(node n) const { return m_nodes[m_index(n)].peel == Peel::REMOVED; }
    bool hasChordFree() const { return !m_chordFree.empty(); }

    /// The chord-free candidate of smallest id, other than the two base nodes.
    node smallestChordFree() const { return m_index.nodeAt(m_chordFree.min()); }

    void addCandidate(node m) { addCandidate(m_index(m)); }

    /// Takes the candidate n out of what is left and makes its neighbours candidates, in one
    /// walk of its neighbours. The counts come out as if the neighbours had joined first and n
    /// had gone afterwards: a joining neighbour does not count n, as n is gone already, and
    /// every remaining neighbour stops counting n.
    void peel(node n) {
        const std::size_t in = m_index(n);
        m_nodes[in].peel = Peel::REMOVED;
        m_chordFree.erase(in);
        const unsigned first = m_begin[in];
        const unsigned last = m_begin[in + 1];
        // The neighbours' states and lists are scattered; asking for all of them first lets
        // the fetches overlap instead of following one another.
        for (unsigned k = first; k < last; ++k) {
            const std::size_t ix = m_neighbours[k].id;
            __builtin_prefetch(&m_nodes[ix]);
            __builtin_prefetch(&m_begin[ix]);
        }
        for (unsigned k = first; k < last; ++k) {
            const std::size_t ix = m_neighbours[k].id;
            NodeState& x = m_nodes[ix];
            if (x.peel == Peel::REMOVED) {
                continue;
            }
            if (x.count-- == 3 && isTracked(ix)) {
                m_chordFree.insert(ix);
            }
            addCandidate(ix);
        }
    }

private:
    void addCandidate(std::size_t im) {
        NodeState& m = m_nodes[im];
        if (m.peel != Peel::OUTSIDE) {
            return;
        }
        m.peel = Peel::CANDIDATE;
        const unsigned first = m_begin[im];
        const unsigned last = m_begin[im + 1];
        for (unsigned k = first; k < last; ++k) {
            __builtin_prefetch(&m_nodes[m_neighbours[k].id]);
        }
        for (unsigned k = first; k < last; ++k) {
            const std::size_t ix = m_neighbours[k].id;
            NodeState& x = m_nodes[ix];
            if (x.peel == Peel::REMOVED) {
                continue;
            }
            // A loop at m counts at both of its ends, as a walk of m's neighbours meets it.
            if (++x.count == 3 && ix != im && isTracked(ix)) {
                m_chordFree.erase(ix);
            }
        }
        if (m.count < 3 && isTracked(im)) {
            m_chordFree.insert(im);
        }
    }

    bool isTracked(std::size_t i) const {
        return m_nodes[i].peel == Peel::CANDIDATE && i != m_i0 && i != m_i1;
    }

    NodeIndex m_index;
    // The neighbours of index i, as indices in node handles: m_neighbours[m_begin[i]] ..
    // m_neighbours[m_begin[i + 1] - 1].
    std::vector<unsigned> m_begin;
    std::vector<node> m_neighbours;
    std::vector<NodeState> m_nodes;
    MinBitTree m_chordFree;
    std::size_t m_i0;
    std::size_t m_i1;
};

} // namespace

void canonicalOrdering(Graph* graph, std::vector<node>& order, edge e) {
    SVL_ASSERT(graph != nullptr);
    const unsigned nbNodes = graph->nodeCount();
    // Entries that a pass cannot fill stay invalid, which tells the caller that the map was
    // not triangulated.
    order.assign(nbNodes, node());
    SVL_ASSERT(!e.isValid() || graph->isElement(e));
    if (!e.isValid()) {
        e = graph->anyEdge();
    }
    // Fewer than three nodes, or no edge to start from: nothing is a canonical ordering.
    if (nbNodes < 3 || !e.isValid() || !graph->isElement(e)) {
        return;
    }

    const node v0 = graph->sourceOf(e);
    const node v1 = graph->targetOf(e);
    order[0] = v0;
    order[1] = v1;
    const edge e2 = nextFaceEdge(graph, e, v1);
    if (!e2.isValid()) {
        return;
    }
    order[nbNodes - 1] = graph->oppositeOf(e2, v1);

    Peeling peeling(graph, v0, v1);
    peeling.addCandidate(order[nbNodes - 1]);
    peeling.addCandidate(v0);
    peeling.addCandidate(v1);

    for (unsigned k = nbNodes - 1; k > 2; --k) {
        if (!peeling.hasChordFree()) {
            // Only a map that is not triangulated gets here; the rest of the order stays
            // invalid rather than guessed.
            std::fill(order.begin() + 2, order.begin() + k + 1, node());
            return;
        }
        const node n = peeling.smallestChordFree();
        order[k] = n;
        peeling.peel(n);
    }

    // The first node left besides the base, in creation order, as a shrinking sub-graph would
    // give it.
    for (node n : iterate(graph->allNodes())) {
        if (n != v0 && n != v1 && !peeling.isRemoved(n)) {
            order[2] = n;
            break;
        }
    }
}

} // namespace svl
