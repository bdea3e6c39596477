#include "Engine.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "EngineParts.h"

namespace svl::readable {

namespace {

/// What the engine relies on and can afford to look at: at least three nodes, every range and
/// neighbour in bounds, one fallback point per node. The frame promises more (simple, planar,
/// connected, the rotation an embedding); that much it has checked itself.
bool isWellFormed(const EmbeddedGraph& g, const std::vector<Point>& fallback) {
    if (g.offsets.size() < 4 || g.offsets.front() != 0 || g.offsets.back() != g.adjacency.size() ||
        fallback.size() != g.offsets.size() - 1) {
        return false;
    }
    for (std::size_t v = 0; v + 1 < g.offsets.size(); ++v) {
        if (g.offsets[v] >= g.offsets[v + 1]) {
            return false; // a connected graph of three nodes or more has no isolated node
        }
    }
    for (const std::uint32_t u : g.adjacency) {
        if (u >= fallback.size()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<Point> layoutReadable(const EmbeddedGraph& g, const std::vector<Point>& fallback,
                                  const PlaneCheck& isPlane) {
    if (!isWellFormed(g, fallback)) {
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
