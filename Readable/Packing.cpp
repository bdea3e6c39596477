#include <sorvel/Coord.h>
#include <sorvel/DrawingPacking.h>
#include <sorvel/Error.h>
#include <sorvel/PlaneDrawing.h>

#include <cmath>
#include <ostream>

#include "Frame.h"

namespace svl::readable {

bool packAndWrite(const GraphComponents& components, std::vector<GridPoint> points,
                  LayoutProperty& layout) {
    const std::uint32_t count = components.count();
    std::vector<DrawingBox> boxes(count);
    double total = 0;
    for (std::uint32_t c = 0; c < count; ++c) {
        const std::uint32_t first = components.nodeBegin[c];
        const std::uint32_t last = components.nodeBegin[c + 1];
        DrawingBox& b = boxes[c];
        b = {points[first].x, points[first].y, points[first].x, points[first].y};
        for (std::uint32_t i = first + 1; i < last; ++i) {
            b.minX = std::min(b.minX, points[i].x);
            b.minY = std::min(b.minY, points[i].y);
            b.maxX = std::max(b.maxX, points[i].x);
            b.maxY = std::max(b.maxY, points[i].y);
        }
        for (std::uint32_t e = components.edgeBegin[c]; e < components.edgeBegin[c + 1]; ++e) {
            const GridPoint& p = points[first + components.edges[e].first];
            const GridPoint& q = points[first + components.edges[e].second];
            total += std::hypot(static_cast<double>(p.x - q.x), static_cast<double>(p.y - q.y));
        }
    }
    // A mean edge apart; the target edge when there are only isolated nodes.
    const std::size_t edgeCount = components.edges.size();
    const auto gap = static_cast<std::int64_t>(
        edgeCount == 0 ? TARGET_EDGE : std::round(total / static_cast<double>(edgeCount)));
    const std::vector<GridPoint> offsets = packDrawings(boxes, gap);

    LocalEdges edges(edgeCount);
    for (std::uint32_t c = 0; c < count; ++c) {
        const std::uint32_t first = components.nodeBegin[c];
        for (std::uint32_t i = first; i < components.nodeBegin[c + 1]; ++i) {
            points[i].x += offsets[c].x;
            points[i].y += offsets[c].y;
        }
        for (std::uint32_t e = components.edgeBegin[c]; e < components.edgeBegin[c + 1]; ++e) {
            edges[e] = {first + components.edges[e].first, first + components.edges[e].second};
        }
    }
    // Each component was checked on its own, and a whole shift keeps a lone one plane. Beside
    // others it is the packing that keeps them apart, so then the check is of the very drawing
    // that is written.
    const DrawingFault f = count > 1 ? checkPlaneDrawing(points, edges) : DrawingFault{};
    if (f.kind != DrawingFault::Kind::NONE) {
        error() << "Readable: the packed drawing failed the exact check; nothing written\n";
        return false;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        layout.setNodeValue(components.nodes[i], Coord(static_cast<float>(points[i].x),
                                                       static_cast<float>(points[i].y), 0));
    }
    return true;
}

} // namespace svl::readable
