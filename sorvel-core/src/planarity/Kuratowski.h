#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace svl::detail::planarity {

/// True when the graph of `edges` on nodes 0 .. nodeCount-1 is planar; `witness` is then
/// empty. Otherwise `witness` receives, in increasing order, the indices of edges that form a
/// subdivision of K5 or K3,3; loops and all but one of a group of repeated edges are never
/// among them. No recursion. See Kuratowski.cpp for the method and its cost.
bool findKuratowski(std::uint32_t nodeCount,
                    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges,
                    std::vector<std::uint32_t>& witness);

} // namespace svl::detail::planarity
