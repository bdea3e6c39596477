#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

/// The edge lengths' standard deviation over their mean. O(m).
double lengthSpread(const EmbeddedGraph& g, const std::vector<Point>& x) {
    double sum = 0, squares = 0;
    for (std::uint32_t v = 0; v < g.nodeCount(); ++v) {
        for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
            const Point& a = x[v];
            const Point& b = x[g.adjacency[p]];
            const double l = std::hypot(a.x - b.x, a.y - b.y);
            sum += l;
            squares += l * l;
        }
    }
    const double darts = static_cast<double>(g.adjacency.size());
    const double mean = sum / darts;
    return mean > 0 ? std::sqrt(std::max(0.0, squares / darts - mean * mean)) / mean : 0;
}

/// How many distinct nodes the walk of the face with the most darts meets. O(n + m).
std::uint32_t nodesOnLargestFace(const detail::Darts& darts, std::uint32_t n) {
    if (darts.faceSize.empty()) {
        return 0;
    }
    std::uint32_t largest = 0;
    for (std::uint32_t f = 1; f < darts.faceSize.size(); ++f) {
        if (darts.faceSize[f] > darts.faceSize[largest]) {
            largest = f;
        }
    }
    std::vector<char> isMet(n, 0);
    std::uint32_t met = 0;
    for (std::uint32_t i = 0, p = darts.faceStart[largest]; i < darts.faceSize[largest];
         ++i, p = darts.next[p]) {
        met += isMet[darts.source[p]] == 0 ? 1u : 0u;
        isMet[darts.source[p]] = 1;
    }
    return met;
}

} // namespace

std::vector<Point> layoutReadable(const EmbeddedGraph& g, const std::vector<Point>& fallback,
                                  const PlaneCheck& isPlane) {
    if (!isWellFormed(g, fallback)) {
        return fallback;
    }
    const detail::StressModel model = detail::stressLayout(g);
    // Some graphs (deeply stacked triangulations) have no plane drawing near what stress asks
    // for; a refinement that ends worse than Kessan's drawing is not taken. Starts and results
    // are judged by the model's stress, which samples hop distances from spread-out sources as
    // a reader's eye (and the quality benchmark) does; the refinement's own sparse stress
    // weighs regions, not pairs, and ranked Kessan's crowded drawings too well.
    double bestStress = detail::modelStress(g, model, fallback);
    double bestSpread = lengthSpread(g, fallback);
    // The model's stress comes from a few dozen far-apart sources and misjudges by a few
    // percent: on a random triangulation of 2000 nodes it ranked a refined Kessan drawing 2%
    // below a refined multilevel one, which over all pairs ended 6% lower, at half the
    // spread. Within that much, the more even drawing is taken.
    constexpr double STRESS_TIE = 0.04;
    auto isBetter = [&](double stress, double spread) {
        return stress < bestStress * (1 - STRESS_TIE) ||
               (stress < bestStress * (1 + STRESS_TIE) && spread < bestSpread);
    };
    std::vector<Point> best;
    bool isHubDrawn = false;

    // The starts, each plane in exact terms or checked to be. The unconstrained stress layout
    // is the picture to aim for; where it is plane already no other start comes near it.
    struct Start {
        std::vector<Point> points;
        double stress;
    };
    std::vector<Start> starts;
    auto add = [&](std::vector<Point> points) {
        const double stress = detail::modelStress(g, model, points);
        starts.push_back({std::move(points), stress});
    };
    const detail::Darts darts = detail::traceFaces(g);
    bool hasMultilevel = false; // a big triangulation's multilevel start, taken as it is
    bool isHopeless = false;    // a triangulation too big for any start but Kessan's drawing
    const bool isTriangulation =
        g.adjacency.size() == 6 * static_cast<std::size_t>(g.nodeCount()) - 12;
    std::vector<Point> start;
    if (isPlane(model.points)) {
        add(model.points);
    } else {
        // Around a hub the other starts crowd or fold, and refining them costs the most where
        // it gains the least (the spokes' length fills every neighbour query). A hub with
        // nothing but its neighbours' paths around it is drawn as well as it can be: refined
        // starts of wheels and fans came within 3% of its stress, with their smallest angles
        // narrowed a hundredfold (0.75 to 0.005 at 20000 nodes), and a star's was 0.61 to its
        // 0.19 at 1000. A hub over the rest is kept as it is when it beats every other drawing,
        // as the layered starts are (refined, a bipyramid's spokes bunch: 0.33 to 0.49 at 1000
        // nodes), with a sixth of stress to spare: Kessan's drawing, refined or not, presses
        // the rim against the spokes, which the sampled stress hardly sees (a triangulation
        // under an apex, 10^5 nodes: closest node-edge 7e-10 of the mean edge against 8e-5
        // here, for 9% less stress). Past 10^4 nodes nothing else is refined once it is kept:
        // on bipyramids and that triangulation the refined drawings never won, after seconds.
        constexpr double HUB_SPARE = 1.15;
        const detail::HubShape hub = detail::hubStart(g, start);
        if ((hub == detail::HubShape::Wheel || hub == detail::HubShape::Apex) && isPlane(start)) {
            const double stress = detail::modelStress(g, model, start) /
                                  (hub == detail::HubShape::Apex ? HUB_SPARE : 1.0);
            if (hub == detail::HubShape::Wheel || stress < bestStress) {
                bestStress = stress;
                bestSpread = lengthSpread(g, start);
                best = start;
                isHubDrawn = hub == detail::HubShape::Wheel || g.nodeCount() > 10000;
            }
            if (hub == detail::HubShape::Apex && g.nodeCount() <= 2000) {
                add(std::move(start));
            }
        }
        // Past 10^4 nodes a hub's Floater and barycentric drawings collapsed in doubles on
        // every family tried (bipyramids, two rims, planar graphs under an apex, at 20000 and
        // 10^5 nodes), after solves that took four fifths of the time (13 s at 10^5), unless
        // one face holds every node: an outerplanar graph whose hub has a third of the nodes,
        // 20000 in all, got Kessan's drawing (stress 0.44) and now a refined Floater one
        // (0.18). A hub's drawing taken as it is leaves nothing for these to do.
        const bool isOnOneFace =
            g.nodeCount() > 10000 && nodesOnLargestFace(darts, g.nodeCount()) == g.nodeCount();
        const bool isSolved =
            !isHubDrawn &&
            (hub == detail::HubShape::None || g.nodeCount() <= 10000 || isOnOneFace);
        // There, at 10^5 nodes, the hub's neighbours crowd below the grid, and a refinement
        // from such a start failed its check after seconds; past 20000 nodes only a start that
        // passes is kept. At 20000 the refinement opened such a start (an outerplanar graph
        // with a hub: stress 0.44 to 0.18).
        auto isWorthRefining = [&](const std::vector<Point>& points) {
            return hub == detail::HubShape::None || g.nodeCount() <= 20000 || isPlane(points);
        };
        // Floater's drawing keeps the model where it can, the barycentric one spreads evenly
        // where the model folds, the layered one suits deep trees. The ringed variant frees
        // the outer face, whose walk the model of an outerplanar graph or a tree does not draw
        // convex; a triangulation's outer face is a triangle either way.
        const bool isTree = g.adjacency.size() == 2 * (static_cast<std::size_t>(g.nodeCount()) - 1);
        // On trees of many shapes Floater's drawings came within reach of the radial start
        // (a fifth above it, where a second refinement is tried) only where that start's stress
        // was above 0.18 (caterpillars, hubs on paths, stars); below 0.14 they never did, and
        // skipping their two solves saves a tenth of a 5000-node tree's time.
        constexpr double RADIAL_GOOD = 0.15;
        double radialStress = std::numeric_limits<double>::infinity();
        if (detail::radialTreeStart(g, start) && isPlane(start)) {
            add(std::move(start));
            radialStress = starts.back().stress;
        }
        // Past 20000 nodes both collapsed in doubles on sparse planar graphs, Delaunay
        // triangulations and cycles with chords (at 10^5 nodes, after 3 to 10 s, two thirds of
        // a sparse graph's time), and the ringed one passed only where one face holds every
        // node, as an outerplanar graph's does. Given the solve's present steps, the sparse
        // graph's ringed one held, after 30 s, and refined to nothing better.
        const bool isShaped = g.nodeCount() <= 20000 || isOnOneFace;
        std::uint32_t solved = 0; // Floater's and barycentric drawings kept
        for (const bool isRinged : {false, true}) {
            // Past a thousand nodes a stacked triangulation's drawing collapses in doubles (or
            // refines to nothing that verifies) as the barycentric one does, after a long solve.
            if (isSolved && isShaped && (!isRinged || !isTriangulation) &&
                (!isTriangulation || g.nodeCount() <= 1000) && !(radialStress <= RADIAL_GOOD) &&
                detail::shapePreservingStart(g, darts, model.points, isRinged, start) &&
                isWorthRefining(start)) {
                add(std::move(start));
                ++solved;
            }
        }
        // A graph far longer than wide nests rings (triangles inside triangles): every start
        // above shrinks each ring by a constant factor until the inner ones vanish on the grid,
        // and the refinement, which cannot pass one ring through another, keeps that. Rings
        // spaced evenly, the whole stretched to the stress's liking, are also kept as they are
        // when they beat every other drawing: refined, they crowd again and the stress rises
        // (nested triangles: 0.836 to 0.856 in the model's terms).
        for (const detail::Layering& layering : detail::nestLayerings(g, darts)) {
            if (!detail::layeredStart(g, darts, layering, start)) {
                continue;
            }
            const double stress = detail::stretchForStress(g, model, start);
            if (isPlane(start)) {
                if (stress < bestStress) {
                    bestStress = stress;
                    bestSpread = lengthSpread(g, start);
                    best = start;
                }
                add(std::move(start));
            }
        }
        // A stacked triangulation nests triangles too deep for any single-level start to
        // leave its inner levels room on the grid; coarsened and drawn back level by level it
        // keeps them. Past two thousand nodes the refinement gains it next to nothing and
        // costs what the time allows no more, so the start is taken as it is, checked.
        //
        // Past 2000 nodes its levels' lengths are evened as they are drawn back: on random
        // triangulations of 3000 to 8000 nodes that took their final spread from 1.36-1.63 to
        // 1.24-1.49 and their stress down by 6-15%, for a tenth of a second at 5000. Its rooms
        // shared by what each triangle will hold starved the triangles that hold nothing, and
        // on random triangulations of 10^5 nodes closed them below the grid; the evened levels
        // keep them open, so past 20000 nodes a fifth of the steps serve: on two of 10^5
        // nodes, stress 0.27-0.30 instead of 0.32 (and Kessan's drawing, the rooms shared
        // evenly having failed the check on one), 2.9 s instead of 2.2 and 6.5. The even form
        // is what is tried when both faces below fail. At 5*10^5 and 10^6 nodes every form
        // failed the check, the weighted ones adding a third to the time: past 3*10^5, where
        // they still passed (stress 0.275 and spread 2.0 against Kessan's 0.293 and 12, in half
        // its time), only the even form is tried, and where it fails too no other start is
        // solved or refined: the barycentric one collapsed and the refinement found nothing in
        // the tens of seconds they took.
        //
        // The outer face matters. Where the one the model draws largest gives a start the
        // model ranks below Kessan's drawing (a hub's drawing kept above is not worth another
        // try), or none that survives the grid, the face of the biggest hubs, whose spokes
        // then fan inward, often does better: on a random triangulation of 20000 nodes, stress
        // 0.284 and spread 1.55 at the end instead of 0.353 and 1.93 (the model's 0.458
        // instead of 0.547).
        //
        // Past 2000 nodes a plane multilevel start is then taken whatever the model says of
        // Kessan's drawing: it misjudged the two by 4-10% on random triangulations of 6000 and
        // 20000 nodes, where Kessan's drawing (spread 4 and 5.7) measured worse over sampled
        // pairs as well (0.284 and 0.294 against 0.248 and 0.284). A hub's drawing kept above
        // it must still beat.
        const std::uint32_t levelSteps = g.nodeCount() <= 2000    ? 0
                                         : g.nodeCount() <= 20000 ? 100
                                                                  : 20;
        double multilevelStress = std::numeric_limits<double>::infinity();
        std::vector<Point> multilevel;
        auto tryMultilevel = [&](bool weighted, std::uint32_t outerFace) {
            if (!isTriangulation ||
                !detail::multilevelStart(g, darts, model.points, start, weighted,
                                         weighted ? levelSteps : 0, outerFace) ||
                !isPlane(start)) {
                return;
            }
            if (const double stress = detail::modelStress(g, model, start);
                stress < multilevelStress) {
                multilevelStress = stress;
                multilevel = std::move(start);
            }
        };
        const bool isWeighted = g.nodeCount() <= 300000;
        if (isWeighted) {
            tryMultilevel(true, UINT32_MAX);
        }
        // Past 20000 nodes a graph around a hub gets no second try: on two rims between two
        // hubs, bipyramids and graphs under an apex of 10^5 nodes it changed no drawing and
        // took up to a fifth more time.
        const bool isRetried = hub == detail::HubShape::None || g.nodeCount() <= 20000;
        if (isRetried && isWeighted && best.empty() && !(multilevelStress < bestStress)) {
            tryMultilevel(true, detail::faceOfLargestDegree(g, darts));
        }
        if (multilevel.empty() && (isRetried || !isWeighted)) {
            tryMultilevel(false, UINT32_MAX);
        }
        if (!multilevel.empty()) {
            if (g.nodeCount() <= 2000) {
                add(std::move(multilevel));
            } else if (const double spread = lengthSpread(g, multilevel);
                       best.empty() || isBetter(multilevelStress, spread)) {
                bestStress = multilevelStress;
                bestSpread = spread;
                best = std::move(multilevel);
                hasMultilevel = true;
            }
        }
        // A tree has one face, so its barycentric drawing crowds every node toward the ring;
        // the layered and radial starts serve it, and the solve is not worth its time. A big
        // triangulation's multilevel start, taken as it is, places nodes in their triangles as
        // a barycentric drawing does, level by level so the deep ones keep room; the one-level
        // solve collapses on stacked triangulations, after a second at 10^5.
        isHopeless = isTriangulation && !isWeighted && !hasMultilevel;
        if (!isTree && !hasMultilevel && isSolved && !isHopeless) {
            detail::Supergraph frame = detail::buildSupergraph(g, darts);
            if (detail::barycentricStart(frame, start)) {
                start.resize(g.nodeCount());
                if (isWorthRefining(start)) {
                    add(std::move(start));
                    ++solved;
                }
            }
        }
        // Where neither solve gave a drawing that holds, the graph's faces are closed into a
        // triangulation and drawn level by level as a stacked one is: sparse planar graphs
        // of 10^5 and 3*10^5 nodes, which got Kessan's drawing refined or not (0.53, 0.43),
        // then ended at stress 0.32 and 0.23, spread 1.8 and 2.4 (8.6 s and 36 s instead of
        // 5.5 s and 15 s); a triangulation of 20000 nodes with half its edges taken out at
        // 0.29 instead of 0.39. Past 3*10^5 nodes it is not tried: the rooms shared by what
        // each triangle holds failed for triangulations there, and the even form ended at
        // 0.47 on the sparse graph of 10^5 nodes.
        if (!isTriangulation && !isTree && hub == detail::HubShape::None && solved == 0 &&
            g.nodeCount() <= 300000 &&
            detail::closedMultilevelStart(g, darts, model.points, start, true, levelSteps) &&
            isPlane(start)) {
            add(std::move(start));
        }
        if (detail::layeredTreeStart(g, start)) {
            add(std::move(start));
        }
    }
    add(fallback);
    // A start's stress foretells its refined stress well but not perfectly: small graphs,
    // cheap to refine, try the two best; every graph goes on down the list until one verifies.
    std::stable_sort(starts.begin(), starts.end(),
                     [](const Start& a, const Start& b) { return a.stress < b.stress; });
    // A refinement costs seconds at 10^5 nodes, so big graphs stop after two attempts.
    const std::size_t tries = g.nodeCount() <= 2000 ? 2 : 1;
    const std::size_t attempts = g.nodeCount() <= 20000 ? starts.size() : 2;
    std::size_t verified = 0;
    for (std::size_t i = 0;
         i < starts.size() && i < attempts && !hasMultilevel && !isHubDrawn && !isHopeless; ++i) {
        // With a checked drawing in hand (a nest's layered start, a hub over the rest), a start
        // far above it would need the refinement to gain more than it does on big graphs.
        if (!best.empty() && starts[i].stress > 1.2 * bestStress) {
            break;
        }
        // On random triangulations of 300 to 2000 nodes the second start refined better only
        // when its stress was within 4% of the first's; past that it won nothing in 15 graphs
        // and cost as long as the first.
        if (isTriangulation && i > 0 && starts[i].stress > 1.04 * starts[0].stress) {
            break;
        }
        detail::RefineResult refined = detail::refine(g, std::move(starts[i].points), isPlane);
        if (!refined.isVerified) {
            continue;
        }
        const double stress = detail::modelStress(g, model, refined.points);
        const double spread = lengthSpread(g, refined.points);
        if (isBetter(stress, spread)) {
            bestStress = stress;
            bestSpread = spread;
            best = std::move(refined.points);
        }
        if (++verified == tries) {
            break;
        }
    }
    // A triangulation whose refined starts all scored worse than Kessan's drawing still gets
    // the last passes, from that drawing: on random triangulations of 300 and 500 nodes they
    // took its spread from 1.8-2.2 to 1.0 and its stress from 0.31-0.33 to 0.22.
    if (best.empty()) {
        if (!isTriangulation) {
            return fallback;
        }
        best = fallback;
    }
    // The refinement weighs stress, and a stacked triangulation's deep nests and long outer
    // edges cost it little: evened over the whole drawing, the lengths of random
    // triangulations of 100 to 2000 nodes spread 0.87-1.19 instead of 1.02-1.34, at lower
    // stress. Past that the method needs more steps than the time allows to gain as much on
    // its own; after a start whose levels were evened, a few steps keep its closest pairs
    // from closing (the edge barrier pushes the shortest edges apart).
    if (isTriangulation && g.nodeCount() <= 20000) {
        detail::LengthSettings settings;
        settings.iterations = g.nodeCount() <= 2000 ? 1000 : 100;
        detail::evenTriangleLengths(g, darts, best, isPlane, settings);
    }
    // A stacked triangulation's hubs and nests keep thin wedges that stress has no reason to
    // open; each node's kernel leaves room to open them. Its moves never close a gap below the
    // narrowest, which is what the gap-widening pass would open: after it that pass found next
    // to nothing and cost a sixth of the time.
    if (!isTriangulation || !detail::polishTriangulation(g, darts, best, isPlane)) {
        detail::widenGaps(g, best, isPlane);
    }
    // After the gaps are opened, so the leaves' moves keep what that pass won. Past 20000
    // nodes its queries cost seconds in a crowded drawing (a random tree of 10^5 nodes doubled
    // its time), more than the few leaves it can turn are worth there.
    if (g.nodeCount() <= 20000) {
        detail::spreadLeaves(g, best, isPlane);
    }
    return best;
}

} // namespace svl::readable
