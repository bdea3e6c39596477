#include <sorvel/PlaneDrawing.h>

#include <algorithm>
#include <cmath>

#include "Frame.h"

namespace svl::readable {
namespace {

// How far a component may stretch: a float holds integers exactly below 2^24, and the packing
// puts other components beside this one.
constexpr double COMPONENT_LIMIT = 0x1p22;
// A drawing whose closest node comes within 1e-4 of a mean edge of a foreign edge needs a mean
// edge of about 10^4 units to survive the rounding. Each retry costs one exact check, so the
// scale grows fourfold per retry, up to 256 times the target.
constexpr int RETRIES = 4;
constexpr double GROWTH = 4;

/// snapPlane; with isKnownPlane the first scale is taken without the check.
bool snap(const std::vector<Point>& points, const LocalEdges& edges, std::vector<GridPoint>& out,
          bool isKnownPlane) {
    if (points.empty()) {
        out.clear();
        return true;
    }
    double minX = points[0].x;
    double minY = points[0].y;
    double maxX = minX;
    double maxY = minY;
    for (const Point& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            return false;
        }
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    double total = 0;
    for (auto [u, v] : edges) {
        if (u >= points.size() || v >= points.size()) {
            return false;
        }
        total += std::hypot(points[u].x - points[v].x, points[u].y - points[v].y);
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    if (!std::isfinite(extent) || !std::isfinite(total)) {
        return false;
    }
    // A whole factor, at least 1: integer input is then stretched exactly, so a plane drawing
    // on a grid of its own (Kessan's) stays plane whatever its mean edge.
    const double mean = edges.empty() ? 0 : total / static_cast<double>(edges.size());
    double scale = mean > 0 ? std::max(1.0, std::round(TARGET_EDGE / mean)) : 1.0;
    if (extent > 0) {
        scale = std::min(scale, std::max(1.0, std::floor(COMPONENT_LIMIT / extent)));
    }
    out.resize(points.size());
    for (int attempt = 0; attempt <= RETRIES; ++attempt) {
        if (attempt > 0) {
            scale *= GROWTH;
            if (scale * extent > COMPONENT_LIMIT) {
                break;
            }
        }
        // Far inside what the exact check takes, so that no difference overflows.
        const double left = std::round(minX * scale);
        const double bottom = std::round(minY * scale);
        if (!(std::fabs(left) < 0x1p59 && std::fabs(bottom) < 0x1p59 &&
              std::fabs(maxX * scale) < 0x1p59 && std::fabs(maxY * scale) < 0x1p59)) {
            return false;
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            out[i] = {static_cast<std::int64_t>(std::round(points[i].x * scale) - left),
                      static_cast<std::int64_t>(std::round(points[i].y * scale) - bottom)};
        }
        if ((attempt == 0 && isKnownPlane) ||
            checkPlaneDrawing(out, edges).kind == DrawingFault::Kind::NONE) {
            return true;
        }
    }
    return false;
}

} // namespace

bool snapPlane(const std::vector<Point>& points, const LocalEdges& edges,
               std::vector<GridPoint>& out) {
    return snap(points, edges, out, false);
}

void snapCheckedGrid(const std::vector<GridPoint>& plane, const LocalEdges& edges,
                     std::vector<Point>& points, std::vector<GridPoint>& out) {
    points.resize(plane.size());
    for (std::size_t i = 0; i < plane.size(); ++i) {
        points[i] = {static_cast<double>(plane[i].x), static_cast<double>(plane[i].y)};
    }
    if (!snap(points, edges, out, true)) {
        out = plane;
    }
}

} // namespace svl::readable
