#include <sorvel/Algorithm.h>
#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlaneDrawing.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "Frame.h"
#include "Kessan.h"

namespace svl::readable {
namespace {

constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

/// The root of x's set, halving the path on the way: no recursion, near-constant time.
std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

} // namespace

Components splitComponents(const Graph& g) {
    Components c;
    const std::uint32_t bound = g.nodeIdBound();
    c.nodes.reserve(g.nodeCount());
    for (node n : iterate(g.allNodes())) {
        c.nodes.push_back(n);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    ends.reserve(g.edgeCount());
    for (edge e : iterate(g.allEdges())) {
        ends.emplace_back(g.sourceOf(e).id, g.targetOf(e).id);
    }

    // Union by id, then every set is named after the first of its nodes in allNodes order.
    std::vector<std::uint32_t> parent(bound, NONE);
    for (node n : c.nodes) {
        parent[n.id] = n.id;
    }
    for (auto [u, v] : ends) {
        const std::uint32_t a = findRoot(parent, u);
        const std::uint32_t b = findRoot(parent, v);
        if (a != b) {
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
    // componentOf and the position of each node in its component, by id; parent's room is
    // reused for the component of each root.
    std::vector<std::uint32_t> componentOf(bound, NONE);
    std::vector<std::uint32_t> local(bound, NONE);
    std::vector<std::uint32_t> sizes;
    for (node n : c.nodes) {
        const std::uint32_t root = findRoot(parent, n.id);
        if (componentOf[root] == NONE) {
            componentOf[root] = static_cast<std::uint32_t>(sizes.size());
            sizes.push_back(0);
        }
        componentOf[n.id] = componentOf[root];
        local[n.id] = sizes[componentOf[n.id]]++;
    }
    std::vector<std::uint32_t>().swap(parent);

    const auto count = static_cast<std::uint32_t>(sizes.size());
    c.nodeBegin.assign(count + 1, 0);
    for (std::uint32_t k = 0; k < count; ++k) {
        c.nodeBegin[k + 1] = c.nodeBegin[k] + sizes[k];
    }
    std::vector<node> byComponent(c.nodes.size());
    for (node n : c.nodes) {
        byComponent[c.nodeBegin[componentOf[n.id]] + local[n.id]] = n;
    }
    c.nodes.swap(byComponent);

    c.edgeBegin.assign(count + 1, 0);
    for (auto [u, v] : ends) {
        ++c.edgeBegin[componentOf[u] + 1];
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        c.edgeBegin[k + 1] += c.edgeBegin[k];
    }
    c.edges.resize(ends.size());
    std::vector<std::uint32_t> next(c.edgeBegin.begin(), c.edgeBegin.end() - 1);
    for (auto [u, v] : ends) {
        c.edges[next[componentOf[u]]++] = {local[u], local[v]};
    }
    return c;
}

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

    {
        std::unique_ptr<PlanarConMap> map(computePlanarConMap(copy.get()));
        if (map == nullptr) {
            return false;
        }
        std::vector<unsigned> begin;
        std::vector<node> neighbours;
        map->getAllNeighbours(begin, neighbours);
        EmbeddedGraph& g = out.embedded;
        g.offsets.assign(nodeCount + 1, 0);
        g.adjacency.resize(neighbours.size());
        for (std::uint32_t i = 0; i < nodeCount; ++i) {
            const std::uint32_t id = nodes[i].id;
            g.offsets[i + 1] = g.offsets[i] + (begin[id + 1] - begin[id]);
        }
        for (std::uint32_t i = 0; i < nodeCount; ++i) {
            const std::uint32_t id = nodes[i].id;
            std::uint32_t* to = g.adjacency.data() + g.offsets[i];
            for (unsigned k = begin[id]; k < begin[id + 1]; ++k) {
                *to++ = local[neighbours[k].id];
            }
        }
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
