#include <sorvel/Assert.h>
#include <sorvel/PlanarityTest.h>

#include <cstdint>
#include <utility>
#include <vector>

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
    detail::planarity::buildAdjacency(*g, ga, false);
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
    if (const detail::GraphCore* core = detail::coreOf(g);
        core != nullptr && core->knownPlanarity(planar)) {
        return planar;
    }
    return isPlanar(g);
}

bool PlanarityTest::isPlanarKeepingEmbedding(const Graph* g) {
    SVL_ASSERT(g != nullptr);
    const detail::GraphCore* core = g != nullptr ? detail::coreOf(g) : nullptr;
    if (core == nullptr) {
        return isPlanar(g);
    }
    detail::planarity::GraphAdjacency ga;
    detail::planarity::buildAdjacency(*g, ga, false);
    detail::IdArray rotation;
    const bool planar = detail::planarity::embedReleasing(ga.adjacency, rotation);
    core->recordPlanarity(planar);
    if (planar) {
        core->keepEmbedding(std::move(ga.nodes), std::move(ga.adjacency.first),
                            std::move(rotation));
    }
    return planar;
}

} // namespace svl
