#include "Engine.h"

#include <algorithm>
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
    const double fallbackStress = detail::sparseStress(g, fallback);
    double bestStress = fallbackStress;
    std::vector<Point> best;

    // The starts, each plane in exact terms or checked to be. The unconstrained stress layout
    // is the picture to aim for; where it is plane already no other start comes near it.
    struct Start {
        std::vector<Point> points;
        double stress;
        const char* name;
    };
    std::vector<Start> starts;
    auto add = [&](std::vector<Point> points, const char* name) {
        const double stress = detail::sparseStress(g, points);
        starts.push_back({std::move(points), stress, name});
    };
    const detail::Darts darts = detail::traceFaces(g);
    std::vector<Point> model = detail::stressLayout(g);
    std::vector<Point> start;
    if (isPlane(model)) {
        add(std::move(model), "model");
    } else {
        // Floater's drawing keeps the model where it can, the barycentric one spreads evenly
        // where the model folds, the layered one suits deep trees; the ringed variant frees the
        // outer face, whose walk an outerplanar graph's or a tree's model does not draw convex.
        for (const bool isRinged : {false, true}) {
            if (detail::shapePreservingStart(g, darts, model, isRinged, start)) {
                add(std::move(start), isRinged ? "ringed" : "floater");
            }
        }
        detail::Supergraph frame = detail::buildSupergraph(g, darts);
        if (detail::barycentricStart(frame, start)) {
            start.resize(g.nodeCount());
            add(std::move(start), "tutte");
        }
        if (detail::layeredTreeStart(g, start)) {
            add(std::move(start), "layered");
        }
    }
    add(fallback, "kessan");
    // A start's stress foretells its refined stress well but not perfectly: small graphs,
    // cheap to refine, try the two best; every graph goes on down the list until one verifies.
    std::stable_sort(starts.begin(), starts.end(),
                     [](const Start& a, const Start& b) { return a.stress < b.stress; });
    const std::size_t tries = g.nodeCount() <= 2000 ? 2 : 1;
    std::size_t verified = 0;
    for (Start& candidate : starts) {
        detail::RefineResult refined = detail::refine(g, std::move(candidate.points), isPlane);
        if (!refined.isVerified) {
            continue;
        }
        if (refined.stress < bestStress) {
            bestStress = refined.stress;
            best = std::move(refined.points);
        }
        if (++verified == tries) {
            break;
        }
    }
    return best.empty() ? fallback : best;
}

} // namespace svl::readable
