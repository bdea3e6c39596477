#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Generators.h"
#include "planarity/LeftRight.h"

namespace svl::test {

/// The adjacency array of g: edge i has ends 2i (at its source) and 2i + 1 (at its target);
/// each node lists its ends in the order the edges appear in g.
detail::planarity::Adjacency toAdjacency(const EdgeList& g);

/// Whether `rotation` is a planar rotation system of g: a permutation of each node's ends
/// whose faces (leave a node entered at end x along the end after x) satisfy Euler's formula
/// in every component. Names the broken property in `why`.
bool isPlanarRotation(const detail::planarity::Adjacency& g, const detail::IdArray& rotation,
                      std::string& why);

} // namespace svl::test
