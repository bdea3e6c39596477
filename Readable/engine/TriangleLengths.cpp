// A pass for triangulations that evens edge lengths over the whole drawing. A stacked
// triangulation drawn with its rooms shared by what each triangle holds still has long edges
// (the outer triangle, the slivers along its sides, the hubs' spokes) next to nests of short
// ones, and no move of one node inside its own star can shrink an edge that spans the
// drawing: that needs every node between to move together, which a quasi-Newton method over
// all coordinates at once does.
//
// The energy is the squared spread of edge lengths (variance over squared mean, the measure a
// reader sees), plus two barriers, each scale-free: per inner face the mean of log(sum of
// squared sides / twice the area), infinite where a face flips, which keeps faces from
// flattening while the lengths even out; and per edge the mean of -log(length / mean
// length), which keeps the nests' short edges from shrinking further as the long ones do.
//
// Exactness: a drawing of a triangulation whose inner faces all turn one way is an
// embedding, so no step is taken that turns a face over or flattens it. The closest pairs are
// kept apart by choice of the result, not by the steps: the method runs on, and the result is
// its last point at which the spread is below the drawing's and no face's height, no edge and
// no pair of nodes fell below a floor (the drawing's own narrowest, or a set share of the mean
// edge when that is less). Refusing the steps instead stalled the method within fifty of them,
// as soon as one floor touched. The frame's exact check decides in the end, and the old
// drawing stays if it fails.
//
// The multilevel start uses the same method on its levels, where a face stands for the edges
// its nodes still to come will bring (see evenLengths).
//
// O(n + m) per evaluation, and the memory of the method (a few pairs of vectors of all the
// coordinates) is allocated once.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

struct Faces {
    std::vector<std::uint32_t> corners; // three per inner face, each turning the positive way
    std::vector<std::uint32_t> ids;     // the face of the darts each is
};

/// The inner faces of a plane drawing x of a triangulation, turned positive; empty when x has
/// a face that turns the wrong way or has no area (the doubles disagree with the drawing).
Faces innerFaces(const Darts& darts, const std::vector<Point>& x) {
    const auto faces = static_cast<std::uint32_t>(darts.faceStart.size());
    std::vector<double> cross(faces);
    std::uint32_t outer = 0;
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint32_t p = darts.faceStart[f];
        const Point& a = x[darts.source[p]];
        const Point& b = x[darts.source[darts.next[p]]];
        const Point& c = x[darts.source[darts.next[darts.next[p]]]];
        cross[f] = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::abs(cross[f]) > std::abs(cross[outer])) {
            outer = f;
        }
    }
    Faces out;
    const bool isReversed = cross[outer] > 0; // inner faces turn against the outer one
    out.corners.reserve(3 * static_cast<std::size_t>(faces));
    for (std::uint32_t f = 0; f < faces; ++f) {
        if (f == outer) {
            continue;
        }
        if (!(isReversed ? cross[f] < 0 : cross[f] > 0)) {
            return {};
        }
        const std::uint32_t p = darts.faceStart[f];
        std::uint32_t a = darts.source[p];
        const std::uint32_t b = darts.source[darts.next[p]];
        std::uint32_t c = darts.source[darts.next[darts.next[p]]];
        if (isReversed) {
            std::swap(a, c);
        }
        out.corners.insert(out.corners.end(), {a, b, c});
        out.ids.push_back(f);
    }
    return out;
}

/// The distance between the closest two of the points z (x and y in turn) when it is below r,
/// else r: the points are hashed into cells of side r, and each is compared with those in its
/// own cell and the eight around it. `cells` is scratch. O(n log n).
double closestBelow(const std::vector<double>& z, double r,
                    std::vector<std::pair<std::uint64_t, std::uint32_t>>& cells) {
    const auto n = static_cast<std::uint32_t>(z.size() / 2);
    auto cellOf = [r](double c) {
        return static_cast<std::uint64_t>(std::clamp(std::floor(c / r) + 0x1p31, 1.0, 0x1p32 - 2));
    };
    cells.resize(n);
    for (std::uint32_t v = 0; v < n; ++v) {
        cells[v] = {cellOf(z[2 * v]) << 32 | cellOf(z[2 * v + 1]), v};
    }
    std::sort(cells.begin(), cells.end());
    double best = r * r;
    for (std::uint32_t v = 0; v < n; ++v) {
        const std::uint64_t cx = cellOf(z[2 * v]), cy = cellOf(z[2 * v + 1]);
        for (std::uint64_t x = cx - 1; x <= cx + 1; ++x) {
            const auto from = std::lower_bound(cells.begin(), cells.end(),
                                               std::make_pair(x << 32 | (cy - 1), 0u));
            for (auto it = from; it != cells.end() && it->first <= (x << 32 | (cy + 1)); ++it) {
                const std::uint32_t u = it->second;
                if (u <= v) {
                    continue; // each pair once
                }
                const double dx = z[2 * u] - z[2 * v], dy = z[2 * u + 1] - z[2 * v + 1];
                best = std::min(best, dx * dx + dy * dy);
            }
        }
    }
    return std::sqrt(best);
}

/// A sum of logarithms taken as one product, its exponent split off every few factors so it
/// neither overflows nor underflows (a factor is a length in mean edges or a face's shape
/// ratio, far inside 1e±70): one logarithm per evaluation instead of one per edge and per
/// face, which were a third of its time.
class LogSum {
public:
    void add(double v) {
        mantissa_ *= v;
        if (++pending_ == 4) {
            normalize();
        }
    }
    double total() {
        normalize();
        return std::log(mantissa_) + static_cast<double>(exponent_) * 0.6931471805599453;
    }

private:
    void normalize() {
        int e = 0;
        mantissa_ = std::frexp(mantissa_, &e);
        exponent_ += e;
        pending_ = 0;
    }
    double mantissa_ = 1;
    std::int64_t exponent_ = 0;
    std::uint32_t pending_ = 0;
};

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        s += a[i] * b[i];
    }
    return s;
}

/// The pass itself. With `isPlane` null it serves a level of the multilevel start: each face
/// f of the darts stands for 3 holding[f] edges more, those the nodes still to come inside it
/// will bring, as long as an even triangulation of its area into 2 holding[f] + 1 triangles
/// gives them; no floor is watched, the last point is taken, and it is neither stretched nor
/// checked (the start's drawing is, at the end).
bool evenLengths(const EmbeddedGraph& g, const Darts& darts, std::vector<Point>& x,
                 const PlaneCheck* isPlane, const std::vector<double>* holding,
                 const LengthSettings& settings) {
    const std::uint32_t n = g.nodeCount();
    if (n < 4 || g.adjacency.size() != 6 * static_cast<std::size_t>(n) - 12 ||
        settings.iterations == 0) {
        return false;
    }
    const Faces faces = innerFaces(darts, x);
    if (faces.corners.empty()) {
        return false;
    }
    // The faces that stand for edges to come, and how many.
    std::vector<std::uint32_t> heldFaces;
    std::vector<double> heldEdges;
    for (std::size_t f = 0; holding != nullptr && f < faces.ids.size(); ++f) {
        if ((*holding)[faces.ids[f]] > 0) {
            heldFaces.push_back(static_cast<std::uint32_t>(f));
            heldEdges.push_back(3 * (*holding)[faces.ids[f]]);
        }
    }
    std::vector<std::uint32_t> ends; // two per edge
    ends.reserve(g.adjacency.size());
    for (std::uint32_t p = 0; p < g.adjacency.size(); ++p) {
        if (darts.source[p] < g.adjacency[p]) {
            ends.push_back(darts.source[p]);
            ends.push_back(g.adjacency[p]);
        }
    }
    const std::size_t m = ends.size() / 2;
    const std::size_t faceCount = faces.corners.size() / 3;

    // Coordinates relative to the drawing's corner in units of its mean edge, so the energy's
    // terms and the method's first step have one scale whatever the input's.
    const Box box = boundingBox(x);
    const double left = box.left, low = box.low;
    double total = 0, shortest = std::numeric_limits<double>::infinity();
    for (std::size_t e = 0; e < m; ++e) {
        const Point& a = x[ends[2 * e]];
        const Point& b = x[ends[2 * e + 1]];
        const double l = std::hypot(a.x - b.x, a.y - b.y);
        total += l;
        shortest = std::min(shortest, l);
    }
    const double unit = total / static_cast<double>(m);
    if (!(unit > 0)) {
        return false;
    }
    std::vector<double> z(2 * static_cast<std::size_t>(n));
    for (std::uint32_t v = 0; v < n; ++v) {
        z[2 * v] = (x[v].x - left) / unit;
        z[2 * v + 1] = (x[v].y - low) / unit;
    }
    // The floors, as shares of the mean edge of the drawing being evaluated; a level watches
    // none.
    const double narrowest = isPlane != nullptr ? lowestFaceHeight(darts, x) / unit
                                                : std::numeric_limits<double>::infinity();
    const double heightFloor = std::min(settings.heightShare, 0.999 * narrowest);
    const double edgeFloor = std::min(settings.edgeShare, 0.999 * shortest / unit);
    // Two nodes across a thin face come closer than either's edges: the closest pair is
    // watched on its own. The coordinates are in mean edges here.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> cells;
    const double pairFloor =
        isPlane != nullptr ? 0.999 * closestBelow(z, settings.pairShare, cells) : 0.0;
    const double barrier = settings.barrierWeight / static_cast<double>(faceCount);
    double edges = static_cast<double>(m);
    for (const double e : heldEdges) {
        edges += e;
    }
    const double edgeBarrier = settings.edgeBarrier;
    // A held face's edges to come, each sqrt(2 doubled area / (sqrt 3 (2 h + 1))) long.
    std::vector<double> heldLength(heldFaces.size()), heldDoubled(heldFaces.size());
    constexpr double SQRT3 = 1.7320508075688772;

    // The energy at z and its gradient into grad; infinite where a face turns over or flattens.
    std::vector<double> length(m);
    bool isAboveFloors = false; // of the point last evaluated
    double lastMean = 1;        // of the point last evaluated
    double spread2 = 0;         // of the point last evaluated, squared
    auto energy = [&](const std::vector<double>& at, std::vector<double>& grad) {
        double sum = 0, squares = 0;
        LogSum edgeLogs, faceLogs;
        for (std::size_t e = 0; e < m; ++e) {
            const double* a = &at[2 * ends[2 * e]];
            const double* b = &at[2 * ends[2 * e + 1]];
            const double l =
                std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
            length[e] = l;
            sum += l;
            squares += l * l;
            edgeLogs.add(l);
        }
        double heldLogs = 0;
        for (std::size_t i = 0; i < heldFaces.size(); ++i) {
            const std::uint32_t f = heldFaces[i];
            const double* a = &at[2 * faces.corners[3 * f]];
            const double* b = &at[2 * faces.corners[3 * f + 1]];
            const double* c = &at[2 * faces.corners[3 * f + 2]];
            const double doubled = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
            if (!(doubled > 0)) {
                return std::numeric_limits<double>::infinity();
            }
            const double h = heldEdges[i] / 3;
            const double l = std::sqrt(2 * doubled / (SQRT3 * (2 * h + 1)));
            heldDoubled[i] = doubled;
            heldLength[i] = l;
            sum += heldEdges[i] * l;
            squares += heldEdges[i] * l * l;
            heldLogs += heldEdges[i] * std::log(l);
        }
        const double mean = sum / edges;
        double shortestEdge = std::numeric_limits<double>::infinity();
        double narrowest2 = std::numeric_limits<double>::infinity();
        std::fill(grad.begin(), grad.end(), 0.0);
        // d(m S2 / S1^2)/dl = 2 m (l / S1^2 - S2 / S1^3); the edge barrier, the mean of
        // -log(l / mean), adds edgeBarrier (1 / S1 - 1 / (m l)).
        const double k1 = 2 * edges / (sum * sum), k2 = 2 * edges * squares / (sum * sum * sum);
        const double k3 = edgeBarrier / sum, k4 = edgeBarrier / edges;
        for (std::size_t e = 0; e < m; ++e) {
            const double l = length[e];
            shortestEdge = std::min(shortestEdge, l);
            const std::uint32_t u = ends[2 * e], w = ends[2 * e + 1];
            const double s = (k1 * l - k2 + k3 - k4 / l) / l;
            const double gx = s * (at[2 * u] - at[2 * w]), gy = s * (at[2 * u + 1] - at[2 * w + 1]);
            grad[2 * u] += gx;
            grad[2 * u + 1] += gy;
            grad[2 * w] -= gx;
            grad[2 * w + 1] -= gy;
        }
        double value = edges * squares / (sum * sum) - 1;
        spread2 = value;
        value += edgeBarrier * (std::log(mean) - (edgeLogs.total() + heldLogs) / edges);
        // A held face's edges grow with the square root of its area: dl/d(doubled) = l / (2
        // doubled), along the area's own gradient at each corner.
        for (std::size_t i = 0; i < heldFaces.size(); ++i) {
            const std::uint32_t f = heldFaces[i];
            const std::uint32_t ia = faces.corners[3 * f], ib = faces.corners[3 * f + 1],
                                ic = faces.corners[3 * f + 2];
            const double l = heldLength[i];
            const double sa = heldEdges[i] * (k1 * l - k2 + k3 - k4 / l) * l / (2 * heldDoubled[i]);
            const double ax = at[2 * ia], ay = at[2 * ia + 1];
            const double bx = at[2 * ib], by = at[2 * ib + 1];
            const double cx = at[2 * ic], cy = at[2 * ic + 1];
            grad[2 * ia] += sa * (by - cy);
            grad[2 * ia + 1] += sa * (cx - bx);
            grad[2 * ib] += sa * (cy - ay);
            grad[2 * ib + 1] += sa * (ax - cx);
            grad[2 * ic] += sa * (ay - by);
            grad[2 * ic + 1] += sa * (bx - ax);
        }
        for (std::size_t f = 0; f < faceCount; ++f) {
            const std::uint32_t ia = faces.corners[3 * f], ib = faces.corners[3 * f + 1],
                                ic = faces.corners[3 * f + 2];
            const double ax = at[2 * ia], ay = at[2 * ia + 1];
            const double bx = at[2 * ib], by = at[2 * ib + 1];
            const double cx = at[2 * ic], cy = at[2 * ic + 1];
            const double doubled = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
            const double ab = (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
            const double bc = (bx - cx) * (bx - cx) + (by - cy) * (by - cy);
            const double ca = (cx - ax) * (cx - ax) + (cy - ay) * (cy - ay);
            if (!(doubled > 0)) {
                return std::numeric_limits<double>::infinity();
            }
            narrowest2 = std::min(narrowest2, doubled * doubled / std::max({ab, bc, ca}));
            const double q = ab + bc + ca;
            faceLogs.add(q / doubled);
            // d/d(corner) of log q - log(doubled area).
            const double sa = -barrier / doubled, sq = 2 * barrier / q;
            grad[2 * ia] += sa * (by - cy) + sq * (2 * ax - bx - cx);
            grad[2 * ia + 1] += sa * (cx - bx) + sq * (2 * ay - by - cy);
            grad[2 * ib] += sa * (cy - ay) + sq * (2 * bx - ax - cx);
            grad[2 * ib + 1] += sa * (ax - cx) + sq * (2 * by - ay - cy);
            grad[2 * ic] += sa * (ay - by) + sq * (2 * cx - ax - bx);
            grad[2 * ic + 1] += sa * (bx - ax) + sq * (2 * cy - ay - by);
        }
        value += barrier * faceLogs.total();
        isAboveFloors = shortestEdge >= edgeFloor * mean &&
                        narrowest2 >= heightFloor * heightFloor * mean * mean;
        lastMean = mean;
        return value;
    };

    // Limited-memory BFGS with a backtracking line search, which also backs off from steps that
    // turn a face over.
    const std::size_t dims = z.size();
    const std::uint32_t memory = std::max<std::uint32_t>(1, settings.memory);
    std::vector<std::vector<double>> s(memory, std::vector<double>(dims)),
        y(memory, std::vector<double>(dims));
    std::vector<double> rho(memory), alpha(memory);
    std::vector<double> grad(dims), trialGrad(dims), dir(dims), trial(dims);
    double value = energy(z, grad);
    if (!std::isfinite(value)) {
        return false;
    }
    const double startSpread2 = spread2;
    std::vector<double> kept;
    std::uint32_t keptAt = 0;
    bool hasMoved = false;
    std::uint32_t stored = 0, newest = 0;
    for (std::uint32_t it = 0; it < settings.iterations; ++it) {
        dir = grad;
        for (std::uint32_t j = 0; j < stored; ++j) {
            const std::uint32_t i = (newest + memory - j) % memory;
            alpha[i] = rho[i] * dot(s[i], dir);
            for (std::size_t d = 0; d < dims; ++d) {
                dir[d] -= alpha[i] * y[i][d];
            }
        }
        double gamma = 0;
        if (stored > 0) {
            gamma = dot(s[newest], y[newest]) / dot(y[newest], y[newest]);
        } else {
            double largest = 0;
            for (const double v : dir) {
                largest = std::max(largest, std::abs(v));
            }
            gamma = largest > 0 ? settings.firstStep / largest : 0;
        }
        for (double& d : dir) {
            d *= gamma;
        }
        for (std::uint32_t j = stored; j-- > 0;) {
            const std::uint32_t i = (newest + memory - j) % memory;
            const double beta = rho[i] * dot(y[i], dir);
            for (std::size_t d = 0; d < dims; ++d) {
                dir[d] += (alpha[i] - beta) * s[i][d];
            }
        }
        double slope = -dot(dir, grad);
        if (!(slope < 0)) {
            break;
        }
        double t = 1;
        double trialValue = 0;
        bool isTaken = false;
        for (std::uint32_t halving = 0; halving < 40; ++halving, t *= 0.5) {
            for (std::size_t d = 0; d < dims; ++d) {
                trial[d] = z[d] - t * dir[d];
            }
            trialValue = energy(trial, trialGrad);
            if (trialValue <= value + 1e-4 * t * slope) {
                isTaken = true;
                break;
            }
        }
        if (!isTaken) {
            break;
        }
        double sy = 0;
        for (std::size_t d = 0; d < dims; ++d) {
            sy += (trial[d] - z[d]) * (trialGrad[d] - grad[d]);
        }
        // A pair with no positive curvature would break the method's Hessian; it is dropped.
        if (sy > 0) {
            const std::uint32_t slot = stored == 0 ? 0 : (newest + 1) % memory;
            for (std::size_t d = 0; d < dims; ++d) {
                s[slot][d] = trial[d] - z[d];
                y[slot][d] = trialGrad[d] - grad[d];
            }
            rho[slot] = 1 / sy;
            newest = slot;
            stored = std::min(stored + 1, memory);
        }
        z.swap(trial);
        grad.swap(trialGrad);
        const double gain = value - trialValue;
        value = trialValue;
        if (isPlane == nullptr) {
            hasMoved = true; // a level takes its last point
        } else if (isAboveFloors && spread2 < startSpread2 &&
                   (it % settings.pairEvery == 0 || it + 1 == settings.iterations) &&
                   closestBelow(z, pairFloor * lastMean, cells) >= pairFloor * lastMean) {
            // The pair search costs a sort; the floors, free with the energy, go first.
            kept = z;
            keptAt = it;
        } else if (it - keptAt > settings.patience) {
            break;
        }
        if (gain < settings.tolerance * std::abs(value)) {
            break;
        }
    }
    if (isPlane != nullptr) {
        if (kept.empty()) {
            return false;
        }
        z.swap(kept);
    } else if (!hasMoved) {
        return false;
    }
    std::vector<Point> out(n);
    for (std::uint32_t v = 0; v < n; ++v) {
        out[v] = {left + z[2 * v] * unit, low + z[2 * v + 1] * unit};
    }
    if (isPlane != nullptr) {
        stretchForGrid(g, darts, out);
        if (!(*isPlane)(out)) {
            return false;
        }
    }
    x = std::move(out);
    return true;
}

} // namespace

bool evenTriangleLengths(const EmbeddedGraph& g, const Darts& darts, std::vector<Point>& x,
                         const PlaneCheck& isPlane, const LengthSettings& settings) {
    return evenLengths(g, darts, x, &isPlane, nullptr, settings);
}

bool evenLevelLengths(const EmbeddedGraph& g, const Darts& darts, std::vector<Point>& x,
                      const std::vector<double>& holding, const LengthSettings& settings) {
    return holding.size() == darts.faceStart.size() &&
           evenLengths(g, darts, x, nullptr, &holding, settings);
}

} // namespace svl::readable::detail
