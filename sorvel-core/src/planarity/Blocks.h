#pragma once

#include <cstdint>
#include <vector>

#include "planarity/LeftRight.h"

namespace svl::detail::planarity {

/// The blocks (biconnected components) of a graph given as an adjacency array.
struct Blocks {
    /// The block of each edge, indexed by edge id; NONE for loops and ids without edges.
    std::vector<std::uint32_t> blockOfEdge;
    std::uint32_t blockCount = 0;
    /// The number of connected components among `nodes`.
    std::uint32_t componentCount = 0;
    std::uint32_t cutVertexCount = 0;
};

/// Hopcroft and Tarjan's lowpoint method with an edge stack, run from each of `nodes` not yet
/// reached, in that order. Loops belong to no block; parallel edges share one. O(n + m), no
/// recursion.
Blocks findBlocks(const Adjacency& g, const std::vector<std::uint32_t>& nodes);

} // namespace svl::detail::planarity
