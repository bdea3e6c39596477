#pragma once

#include <sorvel/Graph.h>

namespace svl {

class SVL_EXPORT PlanarityTest {
public:
    /// True when g has a planar embedding. Loops and repeated edges do not change the answer;
    /// disconnected graphs are fine. Linear time (left-right test), no recursion.
    static bool isPlanar(const Graph* g);
};

} // namespace svl
