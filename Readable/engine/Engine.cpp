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
    if (detail::barycentricStart(frame, start)) {
        start.resize(g.nodeCount());
    } else {
        // The doubles could not hold the barycentric drawing apart; Kessan's grid drawing is
        // plane exactly, only crowded, and the refinement spreads it out.
        start = fallback;
    }
    detail::RefineResult refined = detail::refine(g, std::move(start), isPlane);
    // Some graphs (deeply stacked triangulations) have no plane drawing near what stress asks
    // for; there the refinement can end worse than Kessan's drawing, which is then kept.
    if (refined.isVerified && refined.stress < detail::sparseStress(g, fallback)) {
        return std::move(refined.points);
    }
    return fallback;
}

} // namespace svl::readable
