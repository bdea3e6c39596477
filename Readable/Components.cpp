#include <sorvel/Algorithm.h>
#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlaneDrawing.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Frame.h"
#include "Kessan.h"

namespace svl::readable {

namespace {

/// The rotation of each of the first nodeCount nodes in `map`, local numbers, without `skip`
/// (a node id beyond every local node when nothing is to be skipped). Dropping a node from a
/// planar rotation system leaves one of the rest: its edges' faces merge into one.
void readRotation(PlanarConMap& map, const std::vector<node>& nodes,
                  const std::vector<std::uint32_t>& local, std::uint32_t skip, EmbeddedGraph& g) {
    std::vector<unsigned> begin;
    std::vector<node> neighbours;
    map.getAllNeighbours(begin, neighbours);
    const auto nodeCount = static_cast<std::uint32_t>(nodes.size());
    g.offsets.assign(nodeCount + 1, 0);
    g.adjacency.clear();
    g.adjacency.reserve(neighbours.size());
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        const std::uint32_t id = nodes[i].id;
        for (unsigned k = begin[id]; k < begin[id + 1]; ++k) {
            if (neighbours[k].id != skip) {
                g.adjacency.push_back(local[neighbours[k].id]);
            }
        }
        g.offsets[i + 1] = static_cast<std::uint32_t>(g.adjacency.size());
    }
}

/// For an outerplanar component: an embedding with every node on one face, which the engine
/// then draws as its outer face (a convex polygon with the chords inside) instead of whatever
/// face the planarity test happened to leave outside. It embeds the component with one more
/// node joined to all others, planar exactly when the component is outerplanar, and drops it.
/// False, with `g` untouched, when the component is not outerplanar.
bool embedOuterplanar(std::uint32_t nodeCount, const LocalEdges& edges, EmbeddedGraph& g) {
    // An outerplanar graph has at most 2n - 3 edges; denser ones are not worth a second test.
    // Every embedding of a tree has its one face through every node already.
    if (edges.size() + 3 > 2 * static_cast<std::size_t>(nodeCount) || edges.size() < nodeCount) {
        return false;
    }
    std::unique_ptr<Graph> withApex(newGraph());
    std::vector<node> nodes;
    nodes.reserve(nodeCount);
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        nodes.push_back(withApex->newNode());
    }
    const node apex = withApex->newNode();
    for (auto [u, v] : edges) {
        withApex->newEdge(nodes[u], nodes[v]);
    }
    for (const node v : nodes) {
        withApex->newEdge(apex, v);
    }
    std::vector<std::uint32_t> local(withApex->nodeIdBound(), 0);
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        local[nodes[i].id] = i;
    }
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(withApex.get()));
    if (map == nullptr) {
        return false;
    }
    readRotation(*map, nodes, local, apex.id, g);
    return true;
}

} // namespace

bool prepareComponent(std::uint32_t nodeCount, const LocalEdges& edges, ComponentInput& out) {
    std::unique_ptr<Graph> copy(newGraph());
    std::vector<node> nodes;
    nodes.reserve(nodeCount);
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        nodes.push_back(copy->newNode());
    }
    for (auto [u, v] : edges) {
        copy->newEdge(nodes[u], nodes[v]);
    }
    // A fresh root numbers its nodes from 0, but nothing promises it; positions go by id.
    std::vector<std::uint32_t> local(copy->nodeIdBound(), 0);
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        local[nodes[i].id] = i;
    }

    if (!embedOuterplanar(nodeCount, edges, out.embedded)) {
        std::unique_ptr<PlanarConMap> map(computePlanarConMap(copy.get()));
        if (map == nullptr) {
            return false;
        }
        readRotation(*map, nodes, local, copy->nodeIdBound(), out.embedded);
    }

    // Kessan's own class, not whatever the registry holds under its name: this plugin cannot
    // be loaded without its fallback, and a rival registered first as "Kessan" cannot stand
    // in. run refuses what check would (it tests simplicity, and a graph that is not planar
    // gets no map), so the component is not tested twice.
    LayoutProperty layout(copy.get());
    AlgorithmContext context;
    context.graph = copy.get();
    context.result = &layout;
    Kessan kessan(&context);
    if (!kessan.run()) {
        return false;
    }
    out.kessan.resize(nodeCount);
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        const Coord c = layout.getNodeValue(nodes[i]);
        const double x = c.getX();
        const double y = c.getY();
        // Kessan promises integers; anything else is not a drawing this frame can vouch for.
        if (!(std::fabs(x) < 0x1p60 && std::fabs(y) < 0x1p60) || x != std::floor(x) ||
            y != std::floor(y)) {
            return false;
        }
        out.kessan[i] = {static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
    }
    return checkPlaneDrawing(out.kessan, edges).kind == DrawingFault::Kind::NONE;
}

std::vector<GridPoint> placeSmallComponent(std::uint32_t nodeCount, const LocalEdges& edges) {
    const auto unit = static_cast<std::int64_t>(TARGET_EDGE);
    if (nodeCount <= 1) {
        return std::vector<GridPoint>(nodeCount);
    }
    if (nodeCount == 2) {
        return {{0, 0}, {unit, 0}};
    }
    if (edges.size() == 3) {
        // As near equilateral as the grid allows: a height of 87 against a side of 100.
        return {{0, 0}, {unit, 0}, {unit / 2, (unit * 87) / 100}};
    }
    // A path: the node on both edges in the middle, the other two on a line through it.
    std::uint32_t middle = 0;
    for (std::uint32_t v = 0; v < 3; ++v) {
        if (std::count_if(edges.begin(), edges.end(),
                          [v](const auto& e) { return e.first == v || e.second == v; }) == 2) {
            middle = v;
        }
    }
    std::vector<GridPoint> p(3);
    std::int64_t x = 0;
    for (std::uint32_t v = 0; v < 3; ++v) {
        if (v != middle) {
            p[v] = {x, 0};
            x += 2 * unit;
        }
    }
    p[middle] = {unit, 0};
    return p;
}

} // namespace svl::readable
