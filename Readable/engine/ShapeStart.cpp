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
    const auto steps = static_cast<std::uint32_t>(100 + 2 * std::sqrt(s.nodeCount));
    solveRows(r, lambda, isFixed, x, steps);
    if (!trianglesAgree(s, x)) {
        return false;
    }
    x.resize(n);
    points = std::move(x);
    return true;
}

} // namespace svl::readable::detail
