#pragma once

// Shared by the engine's tests and its driver: the embedding of a plane drawing, and the snap
// and exact check the engine's PlaneCheck stands for.

#include <Geometry.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Engine.h"

namespace svl::readable::test {

/// The rotation system of a plane straight-line drawing: each node's neighbours
/// counter-clockwise. The drawing must have integer coordinates below 2^26, so that distinct
/// directions from one node get distinct doubles from atan2.
inline EmbeddedGraph embeddingOf(const svl::test::EdgeList& list,
                                 const std::vector<svl::test::Point>& drawing) {
    std::vector<std::vector<std::uint32_t>> around(list.nodes);
    for (auto [a, b] : list.edges) {
        around[a].push_back(b);
        around[b].push_back(a);
    }
    EmbeddedGraph g;
    g.offsets.push_back(0);
    for (std::uint32_t v = 0; v < list.nodes; ++v) {
        auto angle = [&](std::uint32_t u) {
            return std::atan2(static_cast<double>(drawing[u].y - drawing[v].y),
                              static_cast<double>(drawing[u].x - drawing[v].x));
        };
        std::sort(around[v].begin(), around[v].end(),
                  [&](std::uint32_t a, std::uint32_t b) { return angle(a) < angle(b); });
        g.adjacency.insert(g.adjacency.end(), around[v].begin(), around[v].end());
        g.offsets.push_back(static_cast<std::uint32_t>(g.adjacency.size()));
    }
    return g;
}

/// The drawing scaled to a mean edge of `meanEdge` and rounded. A drawing already on the
/// grid is scaled by a whole number only (at least 1), which keeps a plane one plane.
inline std::vector<svl::test::Point> snap(const std::vector<Point>& p,
                                          const svl::test::EdgeList& list, double meanEdge = 100) {
    double sum = 0;
    bool isIntegral = true;
    for (const Point& q : p) {
        isIntegral = isIntegral && q.x == std::round(q.x) && q.y == std::round(q.y);
    }
    for (auto [a, b] : list.edges) {
        sum += std::hypot(p[a].x - p[b].x, p[a].y - p[b].y);
    }
    double scale = sum > 0 ? meanEdge * static_cast<double>(list.edges.size()) / sum : 1;
    if (isIntegral) {
        scale = std::max(std::floor(scale), 1.0);
    }
    std::vector<svl::test::Point> out(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        out[i] = {std::llround(p[i].x * scale), std::llround(p[i].y * scale)};
    }
    return out;
}

/// Whether the snapped drawing is plane, decided exactly; on failure `why` says where.
inline bool isPlaneAfterSnap(const std::vector<Point>& p, const svl::test::EdgeList& list,
                             std::string& why, double meanEdge = 100) {
    for (const Point& q : p) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || std::abs(q.x) > 1e15 ||
            std::abs(q.y) > 1e15) {
            why = "a coordinate is not a finite number of reasonable size";
            return false;
        }
    }
    const auto snapped = snap(p, list, meanEdge);
    for (const auto& q : snapped) {
        if (std::abs(q.x) >= (1ll << 31) || std::abs(q.y) >= (1ll << 31)) {
            why = "a snapped coordinate does not fit in 32 bits";
            return false;
        }
    }
    return svl::test::isPlaneDrawing(snapped, list, why);
}

} // namespace svl::readable::test
