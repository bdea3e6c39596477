// The multilevel start for triangulations. A stacked triangulation nests triangles in
// triangles, and every single-level start draws its deep nodes crowded far below the grid:
// Tutte's weights pull them to their triangles' centres, the model's weights to wherever the
// model put them, which is seldom inside. Here the graph is coarsened by taking out
// independent inner nodes of degree five or less (a polygon of five corners or fewer always
// has a point that sees all of it) and closing each hole with a fan; the coarsest graph is
// drawn as the shape-preserving start draws; then each level goes back in, its nodes inside
// the kernels of their holes, and the level is smoothed by moving nodes part way to their
// kernels' centroids. A node that stays inside the kernel of its neighbours' polygon keeps
// every triangle around it turned the right way, so each move is plane by itself, and the
// centroid of the kernel is the point with the most room, which is what the crowded corners
// lack.
//
// Rotations are vectors per node, edited in place: taking out v replaces v, in the rotation of
// each neighbour n_j, by the fan diagonals that reach n_j; putting it back replaces the run
// between n_{j+1} and n_{j-1} by v again, so the levels are undone in the reverse order.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

using Rotations = std::vector<std::vector<std::uint32_t>>;

bool isEdge(const Rotations& rot, std::uint32_t u, std::uint32_t w) {
    return std::find(rot[u].begin(), rot[u].end(), w) != rot[u].end();
}

/// The kernel of the polygon `corners` (at most MAX_KERNEL_DEGREE corners, either turning),
/// as a convex polygon in `kernel`; false when it is empty or has no area to speak of.
bool kernelOf(const std::vector<Point>& corners, std::vector<Point>& kernel,
              std::vector<Point>& scratch) {
    const std::size_t k = corners.size();
    double area = 0;
    double lo = 1e300, hi = -1e300, left = 1e300, right = -1e300;
    // Areas and centroids about a corner: the holes are small and far from the origin.
    const Point o = corners[0];
    for (std::size_t i = 0; i < k; ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % k];
        area += (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
        left = std::min(left, a.x);
        right = std::max(right, a.x);
        lo = std::min(lo, a.y);
        hi = std::max(hi, a.y);
    }
    if (!(std::abs(area) > 0)) {
        return false;
    }
    const double sense = area > 0 ? 1.0 : -1.0;
    kernel = {{left, lo}, {right, lo}, {right, hi}, {left, hi}};
    for (std::size_t i = 0; i < k && kernel.size() >= 3; ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % k];
        auto side = [&](const Point& p) {
            return sense * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x));
        };
        scratch.clear();
        for (std::size_t j = 0; j < kernel.size(); ++j) {
            const Point& p = kernel[j];
            const Point& q = kernel[(j + 1) % kernel.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) {
                scratch.push_back(p);
            }
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                scratch.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
        std::swap(kernel, scratch);
    }
    if (kernel.size() < 3) {
        return false;
    }
    double kernelArea = 0;
    for (std::size_t j = 0; j < kernel.size(); ++j) {
        const Point& a = kernel[j];
        const Point& b = kernel[(j + 1) % kernel.size()];
        kernelArea += (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    }
    return std::abs(kernelArea) > 1e-9 * std::abs(area);
}

Point centroidOf(const std::vector<Point>& polygon) {
    const Point o = polygon[0];
    double a = 0, cx = 0, cy = 0;
    for (std::size_t j = 0; j < polygon.size(); ++j) {
        const Point p{polygon[j].x - o.x, polygon[j].y - o.y};
        const Point& next = polygon[(j + 1) % polygon.size()];
        const Point q{next.x - o.x, next.y - o.y};
        const double c = p.x * q.y - p.y * q.x;
        a += c;
        cx += (p.x + q.x) * c;
        cy += (p.y + q.y) * c;
    }
    return {o.x + cx / (3 * a), o.y + cy / (3 * a)};
}

/// A node this busy is left where it is while smoothing: its kernel costs degree squared.
constexpr std::size_t MAX_KERNEL_DEGREE = 200;
/// Sweeps per level: many where few nodes are present, where the drawing's overall shape and
/// the room of every deeper level are decided, few on the fine levels, so that the sweeps
/// cost a bounded number of node moves per level.
constexpr std::size_t MAX_SWEEPS = 120;
constexpr std::size_t MOVES_PER_LEVEL = 12000;
constexpr std::size_t MIN_SWEEPS = 4;
/// How far toward the kernel's centroid a node moves in one sweep.
constexpr double PULL = 0.5;

struct Removal {
    std::uint32_t node;
    std::uint32_t level;
    std::vector<std::uint32_t> around; // its neighbours in rotation order when taken out
};

} // namespace

bool multilevelStart(const EmbeddedGraph& g, const Darts& darts, const std::vector<Point>& model,
                     std::vector<Point>& points) {
    const std::uint32_t n = g.nodeCount();
    if (n < 8 || g.adjacency.size() != 6 * static_cast<std::size_t>(n) - 12) {
        return false;
    }
    const auto faces = static_cast<std::uint32_t>(darts.faceStart.size());
    std::vector<double> area(faces, 0);
    for (std::uint32_t p = 0; p < darts.source.size(); ++p) {
        const Point& a = model[darts.source[p]];
        const Point& b = model[g.adjacency[p]];
        area[darts.faceOf[p]] += a.x * b.y - a.y * b.x;
    }
    std::uint32_t outer = 0;
    for (std::uint32_t f = 1; f < faces; ++f) {
        if (std::abs(area[f]) > std::abs(area[outer])) {
            outer = f;
        }
    }
    std::vector<char> isOuter(n, 0);
    const std::uint32_t outerDart = darts.faceStart[outer];
    for (std::uint32_t p = outerDart, i = 0; i < 3; ++i, p = darts.next[p]) {
        isOuter[darts.source[p]] = 1;
    }

    Rotations rot(n);
    for (std::uint32_t v = 0; v < n; ++v) {
        rot[v].assign(g.adjacency.begin() + g.offsets[v], g.adjacency.begin() + g.offsets[v + 1]);
    }
    std::vector<char> isPresent(n, 1);
    std::vector<char> isBlocked(n, 0);
    std::vector<Removal> removals;
    std::uint32_t present = n;
    std::uint32_t levels = 0;
    std::vector<std::uint32_t> targets;
    while (present > 40) {
        std::fill(isBlocked.begin(), isBlocked.end(), 0);
        const std::size_t before = removals.size();
        for (std::uint32_t v = 0; v < n; ++v) {
            const std::size_t k = rot[v].size();
            if (isPresent[v] == 0 || isBlocked[v] != 0 || isOuter[v] != 0 || k > 5) {
                continue;
            }
            const std::vector<std::uint32_t>& around = rot[v];
            // A fan from a corner none of whose diagonals is an edge already (one exists for
            // four corners; for five it may not, and v stays).
            std::size_t apex = k;
            for (std::size_t f = 0; f < k && apex == k; ++f) {
                bool isFree = true;
                for (std::size_t d = 2; d + 1 < k && isFree; ++d) {
                    isFree = !isEdge(rot, around[f], around[(f + d) % k]);
                }
                if (isFree) {
                    apex = f;
                }
            }
            if (apex == k) {
                continue;
            }
            removals.push_back({v, levels, around});
            const std::vector<std::uint32_t>& ring = removals.back().around;
            for (std::size_t j = 0; j < k; ++j) {
                // The diagonals at n_j, in the order that runs from n_{j+1} to n_{j-1}.
                targets.clear();
                if (j == apex) {
                    for (std::size_t d = 2; d + 1 < k; ++d) {
                        targets.push_back(ring[(j + d) % k]);
                    }
                } else {
                    const std::size_t offset = (apex + k - j) % k;
                    if (offset >= 2 && offset + 1 < k) {
                        targets.push_back(ring[apex]);
                    }
                }
                std::vector<std::uint32_t>& r = rot[ring[j]];
                const auto at = std::find(r.begin(), r.end(), v);
                const auto pos = r.erase(at);
                r.insert(pos, targets.begin(), targets.end());
                isBlocked[ring[j]] = 1;
            }
            isPresent[v] = 0;
            --present;
        }
        const std::size_t taken = removals.size() - before;
        ++levels;
        if (taken * 50 < present) {
            break;
        }
    }
    if (removals.empty()) {
        return false;
    }

    // The coarsest graph, drawn with the same outer face.
    std::vector<std::uint32_t> local(n, UINT32_MAX);
    std::vector<std::uint32_t> coarseNodes;
    for (std::uint32_t v = 0; v < n; ++v) {
        if (isPresent[v] != 0) {
            local[v] = static_cast<std::uint32_t>(coarseNodes.size());
            coarseNodes.push_back(v);
        }
    }
    EmbeddedGraph coarse;
    coarse.offsets.assign(coarseNodes.size() + 1, 0);
    std::vector<Point> coarseModel(coarseNodes.size());
    std::uint32_t coarseOuterDart = UINT32_MAX;
    const std::uint32_t outerFrom = darts.source[outerDart];
    const std::uint32_t outerTo = g.adjacency[outerDart];
    for (std::uint32_t i = 0; i < coarseNodes.size(); ++i) {
        const std::uint32_t v = coarseNodes[i];
        coarseModel[i] = model[v];
        for (const std::uint32_t u : rot[v]) {
            if (v == outerFrom && u == outerTo) {
                coarseOuterDart = static_cast<std::uint32_t>(coarse.adjacency.size());
            }
            coarse.adjacency.push_back(local[u]);
        }
        coarse.offsets[i + 1] = static_cast<std::uint32_t>(coarse.adjacency.size());
    }
    const Darts coarseDarts = traceFaces(coarse);
    std::vector<Point> coarseDrawing;
    if (coarseOuterDart == UINT32_MAX ||
        !shapePreservingStart(coarse, coarseDarts, coarseModel, false, coarseDrawing,
                              coarseDarts.faceOf[coarseOuterDart])) {
        return false;
    }
    std::vector<Point> x(n);
    for (std::uint32_t i = 0; i < coarseNodes.size(); ++i) {
        x[coarseNodes[i]] = coarseDrawing[i];
    }

    std::vector<Point> corners, kernel, scratch;
    std::vector<std::uint32_t> level;
    std::size_t k = removals.size();
    for (std::uint32_t l = levels; l-- > 0;) {
        level.clear();
        for (; k > 0 && removals[k - 1].level == l; --k) {
            const Removal& r = removals[k - 1];
            const std::size_t d = r.around.size();
            corners.clear();
            for (std::size_t j = 0; j < d; ++j) {
                const std::uint32_t nj = r.around[j];
                corners.push_back(x[nj]);
                // Undo: the run strictly between n_{j+1} and n_{j-1} becomes v.
                std::vector<std::uint32_t>& rj = rot[nj];
                const std::uint32_t after = r.around[(j + 1) % d];
                const std::uint32_t before = r.around[(j + d - 1) % d];
                std::rotate(rj.begin(), std::find(rj.begin(), rj.end(), after), rj.end());
                const auto end = std::find(rj.begin() + 1, rj.end(), before);
                rj.insert(rj.erase(rj.begin() + 1, end), r.node);
            }
            if (!kernelOf(corners, kernel, scratch)) {
                return false;
            }
            x[r.node] = centroidOf(kernel);
            isPresent[r.node] = 1;
        }
        // Every node present moves, not only the new ones and theirs: a deep level crowds
        // because the levels above left it too little room, which only they can give.
        for (std::uint32_t v = 0; v < n; ++v) {
            if (isPresent[v] != 0 && isOuter[v] == 0) {
                level.push_back(v);
            }
        }
        const std::size_t sweeps = std::min(
            MAX_SWEEPS, MIN_SWEEPS + MOVES_PER_LEVEL / std::max<std::size_t>(level.size(), 1));
        for (std::size_t sweep = 0; sweep < sweeps; ++sweep) {
            for (const std::uint32_t v : level) {
                if (rot[v].size() > MAX_KERNEL_DEGREE) {
                    continue;
                }
                corners.clear();
                for (const std::uint32_t u : rot[v]) {
                    corners.push_back(x[u]);
                }
                if (kernelOf(corners, kernel, scratch)) {
                    const Point c = centroidOf(kernel);
                    x[v] = {x[v].x + PULL * (c.x - x[v].x), x[v].y + PULL * (c.y - x[v].y)};
                }
            }
        }
    }
    points = std::move(x);
    return true;
}

} // namespace svl::readable::detail
