#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ArrayAllocator.h"
#include "planarity/Blocks.h"
#include "planarity/LeftRight.h"

namespace svl::detail::planarity {

/// Makes the planar graph g, embedded by `rotation` (as embed() returns it), connected and
/// biconnected by new edges that keep it planar, and simple if it was. `newEdge(s, t)` is
/// called for each new edge s -> t, in order, and returns the edge's id, which must be unused
/// in g. With `result`, receives the grown graph with each node's ends in the order of the
/// grown embedding (so result->ends is a planar rotation of it). `nodes` lists g's nodes; the
/// components are chained in their order. `blocksOfG`, when given, is findBlocks(g, nodes),
/// which saves computing it again. O(n + m) plus the calls.
void biconnect(const Adjacency& g, const IdArray& nodes, const IdArray& rotation,
               const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& newEdge,
               Adjacency* result = nullptr, const Blocks* blocksOfG = nullptr);

} // namespace svl::detail::planarity
