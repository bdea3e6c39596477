#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "ArrayAllocator.h"
#include "planarity/LeftRight.h"

namespace svl::detail::planarity {

/// The blocks (biconnected components) of a graph given as an adjacency array.
struct Blocks {
    /// The block of each edge, indexed by edge id; NONE for loops and ids without edges.
    IdArray blockOfEdge;
    std::uint32_t blockCount = 0;
    /// The number of connected components among `nodes`.
    std::uint32_t componentCount = 0;
    std::uint32_t cutVertexCount = 0;
    /// The first node of each connected component in `nodes` order, where its search began.
    IdArray roots;
};

/// Hopcroft and Tarjan's lowpoint method with an edge stack, run from each of `nodes` not yet
/// reached, in that order. Loops belong to no block; parallel edges share one. Blocks are
/// numbered in the order they close. O(n + m), no recursion; besides the result it keeps 5
/// bytes per node and 24 per node on the current search path.
Blocks findBlocks(const Adjacency& g, const IdArray& nodes);

} // namespace svl::detail::planarity
