#include <sorvel/Assert.h>
#include <sorvel/PlanarityTest.h>

#include "planarity/GraphAdjacency.h"
#include "planarity/LeftRight.h"

namespace svl {

bool PlanarityTest::isPlanar(const Graph* g) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return true;
    }
    detail::planarity::GraphAdjacency ga;
    detail::planarity::buildAdjacency(*g, ga);
    return detail::planarity::isPlanar(ga.adjacency);
}

} // namespace svl
