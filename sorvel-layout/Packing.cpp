/*
 * Draws each component of a graph separately with the named algorithm, then places the drawings
 * together in one layout. The graph is split first, and each part is rebuilt as a small graph of
 * its own for the plugin to lay out. The resulting points give each part a bounding box on the
 * integer grid and add to a mean edge length; the packer turns both into one offset per part. Node
 * values are written to the caller's layout only after every part has been drawn, so a refusal
 * midway leaves that layout as it was.
 */
#include "Packing.h"

#include <sorvel/Algorithm.h>
#include <sorvel/DrawingPacking.h>
#include <sorvel/GraphComponents.h>
#include <sorvel/Iterator.h>
#include <sorvel/PluginLister.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace svl::cli {
namespace {

/// Component k's nodes and edges as the core splits them: positions within its node range.
struct Component {
    // Held by reference, so the split result must outlive every Component made from it.
    const GraphComponents& all;
    std::uint32_t k;
    std::size_t nodeCount() const { return all.nodeBegin[k + 1] - all.nodeBegin[k]; }
    node nodeAt(std::size_t i) const { return all.nodes[all.nodeBegin[k] + i]; }
    auto edges() const {
        return std::span(all.edges).subspan(all.edgeBegin[k],
                                            all.edgeBegin[k + 1] - all.edgeBegin[k]);
    }
};

/// The component drawn by `algorithm` on a graph of its own; false when it refuses or fails.
bool drawComponent(const Component& part, const std::string& algorithm,
                   std::vector<std::pair<double, double>>& points) {
    points.assign(part.nodeCount(), {0.0, 0.0});
    // A lone node stays at the origin and the plugin is never asked, so an algorithm that would
    // refuse a single node cannot fail the whole graph here.
    if (part.nodeCount() == 1) {
        return true;
    }
    std::unique_ptr<Graph> copy(newGraph());
    std::vector<node> nodes;
    for (std::size_t i = 0; i < part.nodeCount(); ++i) {
        nodes.push_back(copy->newNode());
    }
    // Edge ends are positions within the component, and the copies were made in that same order,
    // so they index `nodes` directly.
    for (auto [u, v] : part.edges()) {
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
    // Clamping before the cast keeps the conversion defined, and at 2^60 the difference of two
    // corners is at most 2^61, which still fits 64 bits.
    constexpr double LIMIT = 0x1p60;
    if (!std::isfinite(v)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(v, -LIMIT, LIMIT));
}

} // namespace

bool layOutEachComponent(const Graph& graph, const std::string& algorithm, LayoutProperty& layout) {
    const GraphComponents components = splitComponents(graph);
    std::vector<Component> parts;
    for (std::uint32_t k = 0; k < components.count(); ++k) {
        parts.push_back({components, k});
    }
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
        // Starts inside out, so that the first point sets all four sides.
        b = {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(),
             std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()};
        // Rounding outwards keeps fractional points inside: x from 0.4 to 2.6 gives a box from 0
        // to 3.
        for (auto [x, y] : points) {
            b.minX = std::min(b.minX, gridValue(std::floor(x)));
            b.minY = std::min(b.minY, gridValue(std::floor(y)));
            b.maxX = std::max(b.maxX, gridValue(std::ceil(x)));
            b.maxY = std::max(b.maxY, gridValue(std::ceil(y)));
        }
        for (auto [u, v] : parts[k].edges()) {
            total +=
                std::hypot(points[u].first - points[v].first, points[u].second - points[v].second);
        }
        edgeCount += parts[k].edges().size();
    }
    // Edges of lengths 5 and 10 have mean 7.5 and pass 8 to the packer; with no edges, or a mean
    // that is not finite, it gets 1.
    const double mean = edgeCount == 0 ? 1.0 : total / static_cast<double>(edgeCount);
    const std::vector<GridPoint> offsets =
        packDrawings(boxes, std::isfinite(mean) ? gridValue(std::round(mean)) : 1);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        for (std::size_t i = 0; i < parts[k].nodeCount(); ++i) {
            const double x = drawings[k][i].first + static_cast<double>(offsets[k].x);
            const double y = drawings[k][i].second + static_cast<double>(offsets[k].y);
            layout.setNodeValue(parts[k].nodeAt(i),
                                Coord(static_cast<float>(x), static_cast<float>(y), 0));
        }
    }
    return true;
}

} // namespace svl::cli
