#include "Engine.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "EngineParts.h"

namespace svl::readable {

std::vector<Point> layoutReadable(const EmbeddedGraph& g, const std::vector<Point>& fallback,
                                  const PlaneCheck& isPlane) {
    if (g.nodeCount() < 3) {
        return fallback;
    }
    const detail::Darts darts = detail::traceFaces(g);
    detail::Supergraph frame = detail::buildSupergraph(g, darts);
    std::vector<Point> start;
    detail::RefineResult refined;
    if (detail::barycentricStart(frame, start)) {
        refined = detail::refine(g, &frame, std::move(start), isPlane);
    } else if (frame.nodeCount == g.nodeCount() && frame.outer.size() == 3) {
        // A triangulation whose barycentric drawing collapsed in doubles: Kessan's drawing has
        // the same triangles, all turned correctly and exactly, so they can guard the moves.
        refined = detail::refine(g, &frame, fallback, isPlane);
    } else {
        refined = detail::refine(g, nullptr, fallback, isPlane);
    }
    if (refined.isVerified) {
        return std::move(refined.points);
    }
    return fallback;
}

} // namespace svl::readable
