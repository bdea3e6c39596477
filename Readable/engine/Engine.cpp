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
    // Some graphs (deeply stacked triangulations) have no plane drawing near what stress asks
    // for; a refinement that ends worse than Kessan's drawing is not taken.
    const double fallbackStress = detail::sparseStress(g, fallback);
    auto tryFrom = [&](std::vector<Point> start, std::vector<Point>& out) {
        detail::RefineResult refined = detail::refine(g, std::move(start), isPlane);
        if (refined.isVerified && refined.stress < fallbackStress) {
            out = std::move(refined.points);
            return true;
        }
        return false;
    };

    // The starts in the order they tend to end best: barycentric (even, but crowded where the
    // doubles run out), for a tree its layered drawing, and Kessan's drawing itself, plane
    // exactly and only crowded.
    std::vector<Point> start, result;
    const detail::Darts darts = detail::traceFaces(g);
    detail::Supergraph frame = detail::buildSupergraph(g, darts);
    if (detail::barycentricStart(frame, start)) {
        start.resize(g.nodeCount());
        if (tryFrom(std::move(start), result)) {
            return result;
        }
    }
    if (detail::layeredTreeStart(g, start) && tryFrom(std::move(start), result)) {
        return result;
    }
    if (tryFrom(fallback, result)) {
        return result;
    }
    return fallback;
}

} // namespace svl::readable
