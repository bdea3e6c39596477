#pragma once

#include <sorvel/Graph.h>

#include <cstddef>

namespace svl {

/// Removes the edges edges[0] .. edges[count - 1] of g, as removeEdge(e, inAllGraphs) would one
/// by one, in one pass that reads ahead: for an algorithm that takes back many edges it added.
/// True when done; false, with g unchanged, when g is not our implementation or the removal
/// would reach sub-graphs, which the caller then does edge by edge. An edge that is no longer
/// in g is skipped (asserted). O(count), allocates nothing.
SVL_EXPORT bool removeEdgesAtOnce(Graph* g, const edge* edges, std::size_t count, bool inAllGraphs);

} // namespace svl
