/*
 * Reduces a graph to simple edges in two steps: one function picks the edge indices to keep, the
 * other copies the graph with just those edges. Nodes are added again in index order, which the
 * copied endpoints rely on.
 */
#include "Simplify.h"

#include <algorithm>

namespace svl::cli {

std::vector<std::uint32_t>
simpleEdgeIndices(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        auto [u, v] = edges[e];
        if (u != v) {
            // The smaller end fills the high half, so both directions share a key: 5-2 and 2-5
            // both give 2 * 2^32 + 5.
            std::uint64_t key = (std::uint64_t{std::min(u, v)} << 32) | std::max(u, v);
            keyed.emplace_back(key, static_cast<std::uint32_t>(e));
        }
    }
    // Sorting the pairs puts each node pair's first edge first among its copies.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> kept;
    kept.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || keyed[i].first != keyed[i - 1].first) {
            kept.push_back(keyed[i].second);
        }
    }
    // The indices are in node-pair order here; this brings back file order.
    std::sort(kept.begin(), kept.end());
    return kept;
}

InputGraph withEdges(const InputGraph& g, const std::vector<std::uint32_t>& kept) {
    InputGraph s;
    s.reserve(g.nodeCount(), kept.size());
    for (std::uint32_t n = 0; n < g.nodeCount(); ++n) {
        s.addTwin(g.nameOf(n));
    }
    for (std::uint32_t e : kept) {
        s.addEdge(g.edges[e].first, g.edges[e].second, g.edgeLines[e]);
    }
    s.graphName = g.graphName;
    s.isDirected = g.isDirected;
    return s;
}

} // namespace svl::cli
