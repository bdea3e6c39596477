#pragma once

#include <sorvel/Graph.h>

#include <cstdint>
#include <vector>

#include "ArrayAllocator.h"
#include "planarity/LeftRight.h"

namespace svl::detail::planarity {

/// A graph of the framework as an adjacency array under its own ids: node v of the array is
/// the node with id v (ids that are not nodes of the graph get empty ranges), and the ends are
/// the graph's edge ends 2 * edgeId + side, each node's in its incidence order.
struct GraphAdjacency {
    Adjacency adjacency;
    /// The nodes of the graph in allNodes() order.
    IdArray nodes;
};

/// O(node id bound + edge id bound + m); reads our graphs' structure directly, any other
/// implementation through its iterators.
/// With `endNodes` false, endNode stays empty whenever `opposite` is filled: for callers that
/// find the node across an entry through oppositeAt alone (the planarity engine), which then
/// need not hold a copy of the graph's end array.
void buildAdjacency(const Graph& g, GraphAdjacency& out, bool endNodes = true);

} // namespace svl::detail::planarity
