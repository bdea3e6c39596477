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
    double bestStress = detail::sparseStress(g, fallback);
    std::vector<Point> best;
    auto tryFrom = [&](std::vector<Point> start) {
        detail::RefineResult refined = detail::refine(g, std::move(start), isPlane);
        if (refined.isVerified && refined.stress < bestStress) {
            bestStress = refined.stress;
            best = std::move(refined.points);
        }
    };

    // The starts in the order they tend to end best: barycentric (even, but crowded where the
    // doubles run out) and, for a tree, its layered drawing (plane exactly and spread out),
    // each as good as the other on some trees and cheap on all; Kessan's drawing itself, plane
    // exactly and only crowded, when neither gave a drawing.
    std::vector<Point> start;
    const detail::Darts darts = detail::traceFaces(g);
    detail::Supergraph frame = detail::buildSupergraph(g, darts);
    if (detail::barycentricStart(frame, start)) {
        start.resize(g.nodeCount());
        tryFrom(std::move(start));
    }
    if (detail::layeredTreeStart(g, start)) {
        tryFrom(std::move(start));
    }
    if (best.empty()) {
        tryFrom(fallback);
    }
    return best.empty() ? fallback : best;
}

} // namespace svl::readable
