#pragma once

#include <sorvel/Graph.h>
#include <sorvel/SorvelExport.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace svl {

/// The connected components of a graph, each as a range of nodes and a range of edges:
/// component k's nodes are nodes[nodeBegin[k] .. nodeBegin[k + 1]), in allNodes order, and its
/// edges are edges[edgeBegin[k] .. edgeBegin[k + 1]), in allEdges order, each as the positions
/// of its source and target within that node range. Components are numbered by their first node
/// in allNodes order.
struct GraphComponents {
    std::vector<node> nodes;
    std::vector<std::uint32_t> nodeBegin;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<std::uint32_t> edgeBegin;
    std::uint32_t count() const { return static_cast<std::uint32_t>(nodeBegin.size() - 1); }
};

/// The components of `g`, which is only read. O(n + m) besides the walks of g's iterators and
/// O(nodeIdBound) memory; no recursion.
SVL_EXPORT GraphComponents splitComponents(const Graph& g);

} // namespace svl
