#include <sorvel/Assert.h>
#include <sorvel/PlanarityTest.h>

#include "GraphImpl.h"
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
    const bool planar = detail::planarity::isPlanar(ga.adjacency);
    if (const detail::GraphCore* core = detail::coreOf(g)) {
        core->recordPlanarity(planar);
    }
    return planar;
}

bool PlanarityTest::isPlanarCached(const Graph* g) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return true;
    }
    bool planar = false;
    if (const detail::GraphCore* core = detail::coreOf(g); core != nullptr &&
                                                           core->knownPlanarity(planar)) {
        return planar;
    }
    return isPlanar(g);
}

} // namespace svl
