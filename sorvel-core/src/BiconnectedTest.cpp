#include <sorvel/Assert.h>
#include <sorvel/BiconnectedTest.h>

#include <cstdint>
#include <vector>

#include "GraphImpl.h"
#include "planarity/Biconnect.h"
#include "planarity/Blocks.h"
#include "planarity/GraphAdjacency.h"
#include "planarity/LeftRight.h"

namespace svl {

namespace {

namespace pl = detail::planarity;
using u32 = std::uint32_t;

// Removes the edges this call added unless the call completes, so an allocation failure
// leaves the caller's graph and vector as they were.
class AddedEdges {
public:
    AddedEdges(Graph& g, std::vector<edge>& added) : m_g(g), m_added(added), m_mark(added.size()) {}
    AddedEdges(const AddedEdges&) = delete;
    AddedEdges& operator=(const AddedEdges&) = delete;
    ~AddedEdges() {
        if (m_done) {
            return;
        }
        while (m_added.size() > m_mark) {
            m_g.removeEdge(m_added.back(), true);
            m_added.pop_back();
        }
    }
    edge add(node s, node t) {
        // Room first, so that a new edge is never left out of `added` by a failed push_back.
        if (m_added.size() == m_added.capacity()) {
            m_added.reserve(2 * m_added.capacity() + 16);
        }
        const edge e = m_g.newEdge(s, t);
        m_added.push_back(e);
        return e;
    }
    void commit() { m_done = true; }

private:
    Graph& m_g;
    std::vector<edge>& m_added;
    std::size_t m_mark;
    bool m_done = false;
};

} // namespace

bool BiconnectedTest::isBiconnected(const Graph* g) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return true;
    }
    pl::GraphAdjacency ga;
    pl::buildAdjacency(*g, ga);
    const pl::Blocks blocks = pl::findBlocks(ga.adjacency, ga.nodes);
    return blocks.componentCount <= 1 && blocks.cutVertexCount == 0;
}

void BiconnectedTest::makeBiconnected(Graph* g, std::vector<edge>& added) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return;
    }
    const detail::GraphCore* core = detail::coreOf(g);
    // A simple planar graph of 3n - 6 edges is maximal planar, every face a triangle, so it is
    // biconnected: the answers its check recorded spare the block pass a triangulation.
    bool isPlanar = false;
    bool isSimple = false;
    if (core != nullptr && core->nodeCount() >= 3 &&
        std::uint64_t{core->edgeCount()} == 3 * std::uint64_t{core->nodeCount()} - 6 &&
        core->knownPlanarity(isPlanar) && isPlanar && core->knownSimplicity(isSimple) && isSimple) {
        return;
    }
    pl::GraphAdjacency ga;
    pl::buildAdjacency(*g, ga);
    // Nothing to add, planar or not; the block pass is much cheaper than an embedding.
    const pl::Blocks blocks = pl::findBlocks(ga.adjacency, ga.nodes);
    if (blocks.componentCount <= 1 && blocks.cutVertexCount == 0) {
        return;
    }
    // A rotation kept by the planarity test of this very graph comes in the layout of ga.
    detail::IdArray keptNodes;
    detail::IdArray keptFirst;
    detail::IdArray rotation;
    if ((core == nullptr || !core->takeEmbedding(keptNodes, keptFirst, rotation)) &&
        !pl::embed(ga.adjacency, rotation)) {
        return;
    }
    AddedEdges guard(*g, added);
    pl::Adjacency grown;
    pl::biconnect(
        ga.adjacency, ga.nodes, rotation,
        [&guard](u32 s, u32 t) { return guard.add(node(s), node(t)).id; },
        core != nullptr ? &grown : nullptr, &blocks);
    guard.commit();
    if (core != nullptr) {
        // The grown rotation is a planar embedding of the graph as it now is: the map that
        // usually follows takes it instead of embedding the biconnected graph from scratch.
        detail::IdArray().swap(rotation);
        detail::IdArray().swap(grown.endNode);
        core->keepEmbedding(std::move(ga.nodes), std::move(grown.first), std::move(grown.ends));
    }
}

} // namespace svl
