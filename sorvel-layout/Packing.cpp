#include "Packing.h"

#include <sorvel/Algorithm.h>
#include <sorvel/DrawingPacking.h>
#include <sorvel/Iterator.h>
#include <sorvel/PluginLister.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace svl::cli {
namespace {

constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

/// One component's nodes (in allNodes order) and its edges as positions in that list.
struct Component {
    std::vector<node> nodes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

std::vector<Component> componentsOf(const Graph& g) {
    std::vector<node> nodes;
    for (node n : iterate(g.allNodes())) {
        nodes.push_back(n);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    for (edge e : iterate(g.allEdges())) {
        ends.emplace_back(g.sourceOf(e).id, g.targetOf(e).id);
    }
    std::vector<std::uint32_t> parent(g.nodeIdBound(), NONE);
    for (node n : nodes) {
        parent[n.id] = n.id;
    }
    for (auto [u, v] : ends) {
        const std::uint32_t a = findRoot(parent, u);
        const std::uint32_t b = findRoot(parent, v);
        if (a != b) {
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::vector<std::uint32_t> componentOf(g.nodeIdBound(), NONE);
    std::vector<std::uint32_t> local(g.nodeIdBound(), NONE);
    std::vector<Component> parts;
    for (node n : nodes) {
        const std::uint32_t root = findRoot(parent, n.id);
        if (componentOf[root] == NONE) {
            componentOf[root] = static_cast<std::uint32_t>(parts.size());
            parts.emplace_back();
        }
        componentOf[n.id] = componentOf[root];
        Component& part = parts[componentOf[n.id]];
        local[n.id] = static_cast<std::uint32_t>(part.nodes.size());
        part.nodes.push_back(n);
    }
    for (auto [u, v] : ends) {
        parts[componentOf[u]].edges.emplace_back(local[u], local[v]);
    }
    return parts;
}

/// The component drawn by `algorithm` on a graph of its own; false when it refuses or fails.
bool drawComponent(const Component& part, const std::string& algorithm,
                   std::vector<std::pair<double, double>>& points) {
    points.assign(part.nodes.size(), {0.0, 0.0});
    if (part.nodes.size() == 1) {
        return true;
    }
    std::unique_ptr<Graph> copy(newGraph());
    std::vector<node> nodes;
    for (std::size_t i = 0; i < part.nodes.size(); ++i) {
        nodes.push_back(copy->newNode());
    }
    for (auto [u, v] : part.edges) {
        copy->newEdge(nodes[u], nodes[v]);
    }
    LayoutProperty layout(copy.get());
    AlgorithmContext context;
    context.graph = copy.get();
    context.result = &layout;
    std::unique_ptr<Plugin> plugin(PluginLister::getPluginObject(algorithm, &context));
    auto* layoutAlgorithm = dynamic_cast<LayoutAlgorithm*>(plugin.get());
    std::string message;
    if (layoutAlgorithm == nullptr || !layoutAlgorithm->check(message) || !layoutAlgorithm->run()) {
        return false;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Coord c = layout.getNodeValue(nodes[i]);
        points[i] = {c.getX(), c.getY()};
    }
    return true;
}

/// A number the grid can take as a box corner: what no float coordinate reaches stays out.
std::int64_t gridValue(double v) {
    constexpr double LIMIT = 0x1p60;
    if (!std::isfinite(v)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(v, -LIMIT, LIMIT));
}

} // namespace

bool layOutEachComponent(const Graph& graph, const std::string& algorithm, LayoutProperty& layout) {
    const std::vector<Component> parts = componentsOf(graph);
    std::vector<std::vector<std::pair<double, double>>> drawings(parts.size());
    std::vector<DrawingBox> boxes(parts.size());
    double total = 0;
    std::size_t edgeCount = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::vector<std::pair<double, double>>& points = drawings[k];
        if (!drawComponent(parts[k], algorithm, points)) {
            return false;
        }
        // Boxes on the grid around whatever the layout wrote: off-grid or too large values
        // are moved by whole offsets and the tool's own checks name them later.
        DrawingBox& b = boxes[k];
        b = {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(),
             std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()};
        for (auto [x, y] : points) {
            b.minX = std::min(b.minX, gridValue(std::floor(x)));
            b.minY = std::min(b.minY, gridValue(std::floor(y)));
            b.maxX = std::max(b.maxX, gridValue(std::ceil(x)));
            b.maxY = std::max(b.maxY, gridValue(std::ceil(y)));
        }
        for (auto [u, v] : parts[k].edges) {
            total +=
                std::hypot(points[u].first - points[v].first, points[u].second - points[v].second);
        }
        edgeCount += parts[k].edges.size();
    }
    const double mean = edgeCount == 0 ? 1.0 : total / static_cast<double>(edgeCount);
    const std::vector<GridPoint> offsets =
        packDrawings(boxes, std::isfinite(mean) ? gridValue(std::round(mean)) : 1);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        for (std::size_t i = 0; i < parts[k].nodes.size(); ++i) {
            const double x = drawings[k][i].first + static_cast<double>(offsets[k].x);
            const double y = drawings[k][i].second + static_cast<double>(offsets[k].y);
            layout.setNodeValue(parts[k].nodes[i],
                                Coord(static_cast<float>(x), static_cast<float>(y), 0));
        }
    }
    return true;
}

} // namespace svl::cli
