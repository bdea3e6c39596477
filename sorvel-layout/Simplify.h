#pragma once

#include <cstdint>
#include <vector>

#include "InputGraph.h"

namespace svl::cli {

/// The edges --simplify hands to the layout, as indices into `edges`: no loop, and of all the
/// edges between two nodes (in either direction) only the first in file order. The indices
/// increase. O(m log m) time, 16 bytes per edge for the while.
std::vector<std::uint32_t>
simpleEdgeIndices(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges);

/// A copy of `g`'s nodes with only the edges at `kept`, their lines kept, so that a refusal of
/// the simplified graph points into the user's file as any other does.
InputGraph withEdges(const InputGraph& g, const std::vector<std::uint32_t>& kept);

} // namespace svl::cli
