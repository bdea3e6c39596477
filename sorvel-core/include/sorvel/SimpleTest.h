#pragma once

#include <sorvel/Graph.h>

namespace svl {

class SVL_EXPORT SimpleTest {
public:
    /// False when g has a loop, or two edges join the same two nodes in either direction.
    /// O(n + m).
    static bool isSimple(const Graph* g);
};

} // namespace svl
