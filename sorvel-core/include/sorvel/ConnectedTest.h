#pragma once

#include <sorvel/Graph.h>

namespace svl {

class SVL_EXPORT ConnectedTest {
public:
    /// True when every node of g reaches every other; a graph of 0 or 1 node is connected.
    /// O(n + m), no recursion.
    static bool isConnected(const Graph* g);
    /// The number of connected components; 0 for an empty graph.
    static unsigned numberOfConnectedComponents(const Graph* g);
};

} // namespace svl
