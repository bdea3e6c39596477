/*
 * Decides whether a graph is planar and, when asked, names the edges that show it is not. Each
 * full test first copies the graph into flat arrays, runs an algorithm from planarity/ on them and
 * records the verdict on the graph's GraphCore, if it has one. isPlanarCached reads that record
 * back and runs a new test only when there is none.
 */
#include <sorvel/Assert.h>
#include <sorvel/PlanarityTest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "GraphImpl.h"
#include "planarity/GraphAdjacency.h"
#include "planarity/Kuratowski.h"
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
    // With no core there is nowhere to keep an embedding. A null g lands here too and gets
    // isPlanar's answer, true.
    if (core == nullptr) {
        return isPlanar(g);
    }
    detail::planarity::GraphAdjacency ga;
    detail::planarity::buildAdjacency(*g, ga, false);
    detail::IdArray rotation;
    const bool planar = detail::planarity::embedReleasing(ga.adjacency, rotation);
    core->recordPlanarity(planar);
    if (planar) {
        // The arrays are moved out, so neither ga nor rotation may be read after this.
        core->keepEmbedding(std::move(ga.nodes), std::move(ga.adjacency.first),
                            std::move(rotation));
    }
    return planar;
}

std::vector<edge> PlanarityTest::kuratowskiSubdivision(const Graph* g) {
    SVL_ASSERT(g != nullptr);
    std::vector<edge> subdivision;
    if (g == nullptr) {
        return subdivision;
    }
    // ends and edgeAt are filled in step, so one index serves both: if the walk yields edges 4 and
    // 9, witness index 1 means edge 9.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    std::vector<edge> edgeAt;
    ends.reserve(g->edgeCount());
    edgeAt.reserve(g->edgeCount());
    for (edge e : iterate(g->allEdges())) {
        ends.emplace_back(g->sourceOf(e).id, g->targetOf(e).id);
        edgeAt.push_back(e);
    }
    std::vector<std::uint32_t> witness;
    // The ends are raw node ids, hence the id bound here and not the node count.
    const bool planar = detail::planarity::findKuratowski(g->nodeIdBound(), ends, witness);
    if (const detail::GraphCore* core = detail::coreOf(g)) {
        core->recordPlanarity(planar);
    }
    subdivision.reserve(witness.size());
    for (std::uint32_t i : witness) {
        subdivision.push_back(edgeAt[i]);
    }
    std::sort(subdivision.begin(), subdivision.end(), [](edge a, edge b) { return a.id < b.id; });
    return subdivision;
}

} // namespace svl
