#pragma once

#include <sorvel/Graph.h>

#include <vector>

namespace svl {

class SVL_EXPORT BiconnectedTest {
public:
    /// True when g is connected and has no cut vertex. Graphs of at most two nodes count as
    /// biconnected when connected (a single edge is a block). O(n + m), no recursion.
    static bool isBiconnected(const Graph* g);
    /// Adds edges so that a planar g becomes connected and biconnected while it stays planar
    /// and (if it was) simple; appends each new edge to `added`. An already biconnected graph
    /// gains nothing. A non-planar g is left unchanged. O(n + m).
    static void makeBiconnected(Graph* g, std::vector<edge>& added);
};

} // namespace svl
