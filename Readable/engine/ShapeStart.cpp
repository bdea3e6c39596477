// The shape-preserving start: Floater's parametrization ("Parametrization and smooth
// approximation of surface triangulations", 1997) of a triangulated supergraph, with mean
// value coordinates (Floater, "Mean value coordinates", 2003) taken from a model drawing, the
// unconstrained stress layout. Each inner node sits at a convex combination of its
// neighbours; any positive weights give an embedding when the outer face is convex (Tutte,
// Floater), so the exact drawing is plane whatever the model. Mean value coordinates of a node
// with respect to its neighbours, taken in the model in angular order, reproduce the model's
// position of the node whenever every angle between consecutive neighbours is below a half
// turn, so where the model is plane locally the start keeps it; elsewhere inverse distances
// stand in. The uniform weights of barycentricStart pull a stacked triangulation's deep
// nodes into a point, these keep the model's spacing.
//
// The layered start below shares the solve: a Tutte drawing whose weights space nested rings
// evenly, for the graphs whose rings every other start shrinks to nothing.
//
// The weights are not symmetric, so the solve is BiCGSTAB (van der Vorst, 1992) on both
// coordinates stacked, the fixed nodes' rows the identity; it starts from the model.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

/// x - lambda x for the free nodes, x for the fixed ones.
void applyRows(const Supergraph::Rows& r, const std::vector<double>& lambda,
               const std::vector<char>& isFixed, const std::vector<Point>& in,
               std::vector<Point>& out) {
    const std::size_t n = in.size();
    for (std::size_t v = 0; v < n; ++v) {
        double ax = in[v].x, ay = in[v].y;
        if (!isFixed[v]) {
            for (std::uint32_t q = r.start[v]; q < r.start[v + 1]; ++q) {
                const Point& o = in[r.column[q]];
                ax -= lambda[q] * o.x;
                ay -= lambda[q] * o.y;
            }
        }
        out[v] = {ax, ay};
    }
}

double dot(const std::vector<Point>& a, const std::vector<Point>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        s += a[i].x * b[i].x + a[i].y * b[i].y;
    }
    return s;
}

/// Solves (I - lambda) x = b, b the fixed nodes' positions (already in x) and zero elsewhere.
void solveRows(const Supergraph::Rows& r, const std::vector<double>& lambda,
               const std::vector<char>& isFixed, std::vector<Point>& x,
               std::uint32_t maxIterations) {
    const std::size_t n = x.size();
    std::vector<Point> res(n), hat(n), p(n), v(n), s(n), t(n);
    applyRows(r, lambda, isFixed, x, res);
    double bNorm = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point b = isFixed[i] ? x[i] : Point{};
        bNorm += b.x * b.x + b.y * b.y;
        res[i] = {b.x - res[i].x, b.y - res[i].y};
    }
    hat = res;
    const double tolerance = 1e-26 * std::max(bNorm, 1e-300);
    double rho = 1, alpha = 1, omega = 1;
    for (std::uint32_t it = 0; it < maxIterations; ++it) {
        if (dot(res, res) <= tolerance) {
            break;
        }
        const double rhoNext = dot(hat, res);
        if (rhoNext == 0 || omega == 0) {
            break; // breakdown: the iterate so far is what there is
        }
        const double beta = (rhoNext / rho) * (alpha / omega);
        rho = rhoNext;
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = {res[i].x + beta * (p[i].x - omega * v[i].x),
                    res[i].y + beta * (p[i].y - omega * v[i].y)};
        }
        applyRows(r, lambda, isFixed, p, v);
        const double hv = dot(hat, v);
        if (hv == 0) {
            break;
        }
        alpha = rho / hv;
        for (std::size_t i = 0; i < n; ++i) {
            s[i] = {res[i].x - alpha * v[i].x, res[i].y - alpha * v[i].y};
        }
        applyRows(r, lambda, isFixed, s, t);
        const double tt = dot(t, t);
        omega = tt > 0 ? dot(t, s) / tt : 0;
        for (std::size_t i = 0; i < n; ++i) {
            x[i].x += alpha * p[i].x + omega * s[i].x;
            x[i].y += alpha * p[i].y + omega * s[i].y;
            res[i] = {s[i].x - omega * t[i].x, s[i].y - omega * t[i].y};
        }
    }
}

/// Model positions for the supergraph's added nodes: a face centre at the mean of its
/// corners, a ring node between the edge it sits on and its ring's centre.
void placeAddedNodes(const Supergraph& s, std::uint32_t n, std::vector<Point>& y) {
    const Supergraph::Rows& r = s.rows;
    auto meanOf = [&](std::uint32_t v, bool originalOnly) {
        Point m;
        double count = 0;
        for (std::uint32_t q = r.start[v]; q < r.start[v + 1]; ++q) {
            const std::uint32_t u = r.column[q];
            if (!originalOnly || u < n) {
                m.x += y[u].x;
                m.y += y[u].y;
                count += 1;
            }
        }
        return count > 0 ? Point{m.x / count, m.y / count} : m;
    };
    std::vector<char> isRingCentre(s.nodeCount, 0);
    for (std::uint32_t v = n; v < s.nodeCount; ++v) {
        bool hasOriginal = false;
        for (std::uint32_t q = r.start[v]; q < r.start[v + 1]; ++q) {
            hasOriginal = hasOriginal || r.column[q] < n;
        }
        isRingCentre[v] = !hasOriginal;
        if (hasOriginal) {
            y[v] = meanOf(v, true);
        }
    }
    for (std::uint32_t v = n; v < s.nodeCount; ++v) {
        if (isRingCentre[v]) {
            y[v] = meanOf(v, false);
        }
    }
    for (std::uint32_t v = n; v < s.nodeCount; ++v) {
        for (std::uint32_t q = r.start[v]; q < r.start[v + 1]; ++q) {
            if (isRingCentre[r.column[q]]) {
                const Point& c = y[r.column[q]];
                y[v] = {0.7 * y[v].x + 0.3 * c.x, 0.7 * y[v].y + 0.3 * c.y};
            }
        }
    }
}

} // namespace

bool shapePreservingStart(const EmbeddedGraph& g, const Darts& darts,
                          const std::vector<Point>& model, bool isOuterRinged,
                          std::vector<Point>& points, std::uint32_t outerFace) {
    const std::uint32_t n = g.nodeCount();
    const std::uint32_t faces = static_cast<std::uint32_t>(darts.faceStart.size());
    std::vector<double> area(faces, 0);
    for (std::uint32_t p = 0; p < darts.source.size(); ++p) {
        const Point& a = model[darts.source[p]];
        const Point& b = model[g.adjacency[p]];
        area[darts.faceOf[p]] += a.x * b.y - a.y * b.x;
    }
    // The ring is for a long walk that the model draws folded (an outerplanar graph's, a
    // tree's): ringed, the face with the most corners is the outer one, else the one whose
    // model polygon is largest. A long walk ringed inside would need its centre to see every
    // corner, which a folded model cannot give.
    std::uint32_t outer = outerFace < faces ? outerFace : 0;
    for (std::uint32_t f = 1; f < faces && outerFace >= faces; ++f) {
        const bool isLarger = std::abs(area[f]) > std::abs(area[outer]);
        if (isOuterRinged ? darts.faceSize[f] > darts.faceSize[outer] ||
                                (darts.faceSize[f] == darts.faceSize[outer] && isLarger)
                          : isLarger) {
            outer = f;
        }
    }
    Supergraph s = buildSupergraph(g, darts, outer, isOuterRinged);
    const Supergraph::Rows& r = s.rows;
    std::vector<Point> y(s.nodeCount);
    std::copy(model.begin(), model.end(), y.begin());
    placeAddedNodes(s, n, y);

    // The outer walk on a circle, spaced as its model polygon's sides and turning its way.
    std::vector<char> isFixed(s.nodeCount, 0);
    std::vector<Point> x = y;
    {
        const std::size_t k = s.outer.size();
        std::vector<double> along(k + 1, 0);
        double signedArea = 0;
        Point centre;
        for (std::size_t i = 0; i < k; ++i) {
            const Point& a = y[s.outer[i]];
            const Point& b = y[s.outer[(i + 1) % k]];
            along[i + 1] = along[i] + std::hypot(b.x - a.x, b.y - a.y);
            signedArea += a.x * b.y - a.y * b.x;
            centre.x += a.x / static_cast<double>(k);
            centre.y += a.y / static_cast<double>(k);
        }
        const double perimeter = along[k];
        if (!(perimeter > 0)) {
            return false;
        }
        // No side shorter than a fifth of its even share, so no two fixed nodes crowd.
        const double floor = 0.2 * perimeter / static_cast<double>(k);
        for (std::size_t i = 0; i < k; ++i) {
            const Point& a = y[s.outer[i]];
            const Point& b = y[s.outer[(i + 1) % k]];
            along[i + 1] = along[i] + std::max(std::hypot(b.x - a.x, b.y - a.y), floor);
        }
        const double sense = signedArea < 0 ? -1.0 : 1.0;
        const Point& first = y[s.outer[0]];
        const double turn0 = std::atan2(first.y - centre.y, first.x - centre.x);
        double radius = perimeter / (2 * std::numbers::pi);
        if (isOuterRinged) {
            // The ring stands around the whole model, so the outer walk keeps its shape inside.
            centre = {};
            for (std::uint32_t v = 0; v < n; ++v) {
                centre.x += y[v].x / n;
                centre.y += y[v].y / n;
            }
            radius = 0;
            for (std::uint32_t v = 0; v < n; ++v) {
                radius = std::max(radius, std::hypot(y[v].x - centre.x, y[v].y - centre.y));
            }
            radius *= 1.15;
        }
        for (std::size_t i = 0; i < k; ++i) {
            const double turn = turn0 + sense * 2 * std::numbers::pi * along[i] / along[k];
            x[s.outer[i]] = {centre.x + radius * std::cos(turn),
                             centre.y + radius * std::sin(turn)};
            isFixed[s.outer[i]] = 1;
            if (isOuterRinged) {
                y[s.outer[i]] = x[s.outer[i]];
            }
        }
    }

    // The weights in row order, each row summing to one.
    std::vector<double> lambda(r.column.size(), 0);
    std::vector<std::pair<double, std::uint32_t>> around;
    std::vector<double> w;
    for (std::uint32_t v = 0; v < s.nodeCount; ++v) {
        if (isFixed[v]) {
            continue;
        }
        const std::uint32_t first = r.start[v], degree = r.start[v + 1] - first;
        around.clear();
        double meanLength = 0;
        for (std::uint32_t q = first; q < first + degree; ++q) {
            const Point& o = y[r.column[q]];
            around.push_back({std::atan2(o.y - y[v].y, o.x - y[v].x), q});
            meanLength += std::hypot(o.x - y[v].x, o.y - y[v].y) / degree;
        }
        std::sort(around.begin(), around.end());
        w.assign(degree, 0);
        bool isInKernel = meanLength > 0;
        for (std::uint32_t i = 0; i < degree && isInKernel; ++i) {
            const double gap = i + 1 < degree
                                   ? around[i + 1].first - around[i].first
                                   : around[0].first + 2 * std::numbers::pi - around[i].first;
            const Point& o = y[r.column[around[i].second]];
            const double len = std::hypot(o.x - y[v].x, o.y - y[v].y);
            // Near a half turn the tangent explodes and the doubles lose the others.
            isInKernel = gap < 0.9 * std::numbers::pi && len > 1e-9 * meanLength;
            const double half = std::tan(0.5 * gap);
            w[i] += half;
            w[(i + 1) % degree] += half;
        }
        double sum = 0;
        for (std::uint32_t i = 0; i < degree; ++i) {
            const Point& o = y[r.column[around[i].second]];
            const double len = std::hypot(o.x - y[v].x, o.y - y[v].y);
            w[i] = isInKernel ? w[i] / len : 1.0 / std::max(len, 0.1 * meanLength + 1e-300);
            sum += w[i];
        }
        for (std::uint32_t i = 0; i < degree; ++i) {
            // A share of the uniform weights keeps every weight well away from zero, so no
            // node leans on one neighbour so hard that the doubles fold a triangle.
            lambda[around[i].second] = 0.9 * w[i] / sum + 0.1 / degree;
        }
    }
    // Most solves stop at the tolerance well before this; the limit is for the few that would
    // not. A quarter of it left a sparse planar graph of 20000 nodes short of converged, both
    // drawings folded, where converged they are plane (its final stress 0.437 -> 0.258).
    const auto steps = static_cast<std::uint32_t>(400 + 8 * std::sqrt(s.nodeCount));
    solveRows(r, lambda, isFixed, x, steps);
    if (!trianglesAgree(s, x)) {
        return false;
    }
    x.resize(n);
    points = std::move(x);
    return true;
}

namespace {

/// Hop distances from the nodes of face f of g.
void faceDistances(const EmbeddedGraph& g, const Darts& darts, std::uint32_t f,
                   std::vector<std::uint32_t>& dist, std::vector<std::uint32_t>& queue) {
    dist.assign(g.nodeCount(), UINT32_MAX);
    queue.clear();
    std::uint32_t p = darts.faceStart[f];
    do {
        if (dist[darts.source[p]] == UINT32_MAX) {
            dist[darts.source[p]] = 0;
            queue.push_back(darts.source[p]);
        }
        p = darts.next[p];
    } while (p != darts.faceStart[f]);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t v = queue[head];
        for (std::uint32_t q = g.offsets[v]; q < g.offsets[v + 1]; ++q) {
            if (dist[g.adjacency[q]] == UINT32_MAX) {
                dist[g.adjacency[q]] = dist[v] + 1;
                queue.push_back(g.adjacency[q]);
            }
        }
    }
}

/// The face whose corners have the largest mean key; among equals the first.
std::uint32_t faceOfLargestMean(const Darts& darts, const std::vector<std::uint32_t>& key) {
    const std::uint32_t faces = static_cast<std::uint32_t>(darts.faceStart.size());
    std::vector<std::uint64_t> total(faces, 0);
    for (std::uint32_t p = 0; p < darts.source.size(); ++p) {
        total[darts.faceOf[p]] += key[darts.source[p]];
    }
    // total / size compared without dividing: a / b > c / d as a d > c b.
    std::uint32_t best = 0;
    for (std::uint32_t f = 1; f < faces; ++f) {
        if (total[f] * darts.faceSize[best] > total[best] * darts.faceSize[f]) {
            best = f;
        }
    }
    return best;
}

} // namespace

std::vector<Layering> nestLayerings(const EmbeddedGraph& g, const Darts& darts) {
    // Two sweeps find the ends of a long shortest path; a node's hop eccentricity is about the
    // larger of its distances to them, and the face of the largest mean eccentricity is one
    // end of the graph. The face farthest from it is the other end.
    const std::uint32_t n = g.nodeCount();
    // Past a few thousand nodes the levels are too many for the ring weight below, and the
    // solve would cost what the time allows no more.
    if (n > 2000) {
        return {};
    }
    std::vector<std::uint32_t> from, to, queue;
    auto farthest = [&](const std::vector<std::uint32_t>& d) {
        std::uint32_t far = 0;
        for (std::uint32_t v = 1; v < n; ++v) {
            far = d[v] > d[far] ? v : far;
        }
        return far;
    };
    from.resize(n);
    to.resize(n);
    hopDistances(g, 0, from.data(), queue);
    hopDistances(g, farthest(from), from.data(), queue);
    const std::uint32_t end = farthest(from);
    // Graphs of the benchmark set measured 0.16 to 2.5 diameters per square root of n, all
    // drawn better by the other starts; nested triangles, 5.8.
    if (static_cast<double>(from[end]) < 3 * std::sqrt(static_cast<double>(n))) {
        return {};
    }
    hopDistances(g, end, to.data(), queue);
    for (std::uint32_t v = 0; v < n; ++v) {
        to[v] = std::max(from[v], to[v]);
    }
    std::vector<Layering> out(2);
    // Rings around one end, that end outside.
    out[0].outerFace = faceOfLargestMean(darts, to);
    faceDistances(g, darts, out[0].outerFace, out[0].level, queue);
    // Rings around both ends, the face between them outside: two nests of half the depth.
    faceDistances(g, darts, faceOfLargestMean(darts, out[0].level), from, queue);
    out[1].level = out[0].level;
    for (std::uint32_t v = 0; v < n; ++v) {
        out[1].level[v] = std::min(out[1].level[v], from[v]);
    }
    out[1].outerFace = faceOfLargestMean(darts, out[1].level);
    return out;
}

bool layeredStart(const EmbeddedGraph& g, const Darts& darts, const Layering& layering,
                  std::vector<Point>& points) {
    const std::uint32_t n = g.nodeCount();
    const std::vector<std::uint32_t>& level = layering.level;
    Supergraph s = buildSupergraph(g, darts, layering.outerFace, false);
    const Supergraph::Rows& r = s.rows;
    std::vector<char> isFixed(s.nodeCount, 0);
    std::vector<Point> x(s.nodeCount);
    const std::size_t k = s.outer.size();
    for (std::size_t i = 0; i < k; ++i) {
        const double turn = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(k);
        x[s.outer[i]] = {std::cos(turn), std::sin(turn)};
        isFixed[s.outer[i]] = 1;
    }
    // Equal weights on every edge make each ring of a nest shrink by a constant factor, so
    // ring d lands at about 4.8^-d of the outer radius: gone in doubles at a depth of twenty.
    // A ring's own edges (between nodes of one level) and the face centres barely pull, so a
    // node sits midway between its neighbours a level up and a level down and the rings are
    // spaced evenly; that pull must stay below one over the square of the depth, or the
    // shrinking comes back as (1 + sqrt(3 * weight))^-d.
    constexpr double RING_WEIGHT = 1e-5;
    // The innermost ring's own pull sets the radius it keeps, about depth / (3 * HOLE_PULL)
    // ring spacings: at full weight it closes to a point, and the rings then span every radius
    // from nothing to the outer one, their edges with them, while the edges between rings stay
    // one spacing long. Held open at about a quarter of the outer radius, the rings' edges vary
    // by a factor of four, not without bound (nested triangles: length std/mean 1.38 -> 1.19,
    // stress 0.666 -> 0.658). A weaker pull opens the hole wider and evens the lengths more
    // (0.5: 1.13), but squeezes the rings into a narrower band, and on nests of 200 rings the
    // edges between them fell below a hundredth of the mean edge. Turning each ring against the
    // next cannot do this: a ring must stay inside the one around it, which allows a turn of
    // about half a spacing over the radius, and lengthens the edges between rings by a few
    // percent.
    constexpr double HOLE_PULL = 0.9;
    const bool isOuterDeepest = s.outer[0] < n && level[s.outer[0]] > 0;
    const double depth = std::max(1u, *std::max_element(level.begin(), level.end()));
    std::vector<double> lambda(r.column.size(), 0);
    for (std::uint32_t v = 0; v < s.nodeCount; ++v) {
        if (isFixed[v]) {
            continue;
        }
        // A ring with no level beyond it on one side (the innermost, or the one next to the
        // outer face between two nests) has nothing there to hold it, so its own edges pull,
        // or it would slide onto its neighbouring ring.
        bool hasLower = false, hasHigher = false;
        for (std::uint32_t q = r.start[v]; q < r.start[v + 1] && v < n; ++q) {
            const std::uint32_t u = r.column[q];
            hasLower = hasLower || (u < n && level[u] < level[v]);
            hasHigher = hasHigher || (u < n && level[u] > level[v]);
        }
        const bool isInnermost = isOuterDeepest ? hasHigher && !hasLower : hasLower && !hasHigher;
        const double ringWeight = hasLower && hasHigher ? RING_WEIGHT
                                  : isInnermost         ? HOLE_PULL / depth
                                                        : 1.0;
        double sum = 0;
        for (std::uint32_t q = r.start[v]; q < r.start[v + 1]; ++q) {
            const std::uint32_t u = r.column[q];
            lambda[q] = v >= n                 ? 1.0
                        : u >= n               ? RING_WEIGHT
                        : level[u] == level[v] ? ringWeight
                                               : 1.0;
            sum += lambda[q];
        }
        for (std::uint32_t q = r.start[v]; q < r.start[v + 1]; ++q) {
            lambda[q] /= sum;
        }
    }
    const auto steps = static_cast<std::uint32_t>(100 + 2 * std::sqrt(s.nodeCount));
    solveRows(r, lambda, isFixed, x, 4 * steps);
    if (!trianglesAgree(s, x)) {
        return false;
    }
    x.resize(n);
    points = std::move(x);
    return true;
}

double stretchForStress(const EmbeddedGraph& g, const StressModel& model,
                        std::vector<Point>& points) {
    // Stress is blind to scale and rotation, so a stretch by `ratio` across direction `turn`
    // is every shape an affine map can give. Coarse over both, then halving steps around the
    // best; each trial is one pass over the model's terms.
    std::vector<Point> trial(points.size());
    auto stretched = [&](double turn, double ratio, std::vector<Point>& out) {
        const double c = std::cos(turn), s = std::sin(turn);
        for (std::size_t v = 0; v < points.size(); ++v) {
            const double along = c * points[v].x + s * points[v].y;
            const double across = (-s * points[v].x + c * points[v].y) * ratio;
            out[v] = {c * along - s * across, s * along + c * across};
        }
    };
    double bestStress = modelStress(g, model, points);
    double bestTurn = 0, bestLog = 0;
    constexpr int TURNS = 12;
    for (int i = 0; i < TURNS; ++i) {
        for (const double log : {-2.4, -1.8, -1.2, -0.6, 0.6}) {
            const double turn = std::numbers::pi * i / TURNS;
            stretched(turn, std::exp(log), trial);
            if (const double stress = modelStress(g, model, trial); stress < bestStress) {
                bestStress = stress;
                bestTurn = turn;
                bestLog = log;
            }
        }
    }
    double turnStep = std::numbers::pi / TURNS, logStep = 0.3;
    for (int round = 0; round < 6 && bestLog != 0; ++round) {
        const double turn0 = bestTurn, log0 = bestLog;
        for (const auto& [dt, dl] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            const double turn = turn0 + dt * turnStep, log = log0 + dl * logStep;
            stretched(turn, std::exp(log), trial);
            if (const double stress = modelStress(g, model, trial); stress < bestStress) {
                bestStress = stress;
                bestTurn = turn;
                bestLog = log;
            }
        }
        turnStep *= 0.5;
        logStep *= 0.5;
    }
    // Past the best few percent, stress barely changes while every further stretch thins the
    // triangles and spreads the edge lengths (nested triangles: stress 0.664 at a fifth, 0.677
    // at two fifths, length std/mean 1.46 against 1.34), so the mildest stretch within 1% of
    // the best is taken.
    double stress = bestStress;
    for (double log = bestLog; std::abs(log) > 0.05;) {
        log -= std::copysign(0.05, log);
        stretched(bestTurn, std::exp(log), trial);
        const double next = modelStress(g, model, trial);
        if (next > 1.01 * bestStress) {
            break;
        }
        stress = next;
        bestLog = log;
    }
    if (std::abs(bestLog) > 0.05) {
        stretched(bestTurn, std::exp(bestLog), trial);
        points = std::move(trial);
    } else {
        stress = modelStress(g, model, points);
    }
    return stress;
}

} // namespace svl::readable::detail
