// The unconstrained stress layout X*, blind to crossings: the picture the later starts try to
// keep. Pivot MDS (Brandes and Pich, "Eigensolver methods for progressive multidimensional
// scaling of large data", 2006) for the first positions, then sparse stress majorization
// (Ortmann, Brandes and Wagner, "Sparse stress models", 2016): each node is held to its
// neighbours at one edge and to every pivot at its hop distance, a pivot's term weighted by the
// size of the region it stands for, updated one node at a time in place (Gansner, Koren and
// North's localized update), which converges in fewer sweeps than moving all nodes at once.
//
// Layout: the pivots' hop distances in one array, pivot-major (dist[i * n + v]); positions by
// node. Deterministic: the first pivot is a node of largest degree, each next one the node
// farthest from those chosen, ties to the smallest index.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

constexpr std::uint32_t NONE = UINT32_MAX;

// std::hypot guards against overflow that these coordinates never reach, at several times the
// cost; the sweeps below take a distance per term.
inline double distance(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}


} // namespace

void hopDistances(const EmbeddedGraph& g, std::uint32_t source, std::uint32_t* dist,
                  std::vector<std::uint32_t>& queue) {
    std::fill(dist, dist + g.nodeCount(), UINT32_MAX);
    queue.clear();
    dist[source] = 0;
    queue.push_back(source);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t v = queue[head];
        for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
            const std::uint32_t u = g.adjacency[p];
            if (dist[u] == UINT32_MAX) {
                dist[u] = dist[v] + 1;
                queue.push_back(u);
            }
        }
    }
}

StressModel stressLayout(const EmbeddedGraph& g) {
    const std::uint32_t n = g.nodeCount();
    // Fewer pivots and sweeps on big graphs: the model only has to be good enough to start
    // from, and at 10^5 nodes it may cost a share of a second, not seconds.
    const bool isBig = n > 20000;
    const std::uint32_t k = std::min<std::uint32_t>(n, isBig ? 24 : n > 2000 ? 32 : 48);
    StressModel model;
    std::vector<std::uint32_t>& dist = model.dist;
    std::vector<std::uint32_t>& pivots = model.pivots;
    dist.resize(static_cast<std::size_t>(k) * n);
    std::vector<std::uint32_t> queue;
    std::vector<std::uint32_t> nearest(n, 0), nearestDist(n, NONE);
    std::uint32_t next = 0;
    for (std::uint32_t v = 1; v < n; ++v) {
        if (g.offsets[v + 1] - g.offsets[v] > g.offsets[next + 1] - g.offsets[next]) {
            next = v;
        }
    }
    for (std::uint32_t i = 0; i < k; ++i) {
        pivots.push_back(next);
        std::uint32_t* d = dist.data() + static_cast<std::size_t>(i) * n;
        hopDistances(g, next, d, queue);
        std::uint32_t farthest = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            if (d[v] < nearestDist[v]) {
                nearestDist[v] = d[v];
                nearest[v] = i;
            }
            if (nearestDist[v] > nearestDist[farthest]) {
                farthest = v;
            }
        }
        next = farthest;
    }

    // Pivot MDS: the double-centred squared distances C (n x k); the two leading
    // eigenvectors of C^T C by power iteration give the coordinates C v.
    std::vector<double> c(static_cast<std::size_t>(k) * n);
    {
        std::vector<double> colMean(k, 0), rowMean(n, 0);
        double all = 0;
        for (std::uint32_t i = 0; i < k; ++i) {
            for (std::uint32_t v = 0; v < n; ++v) {
                const double d = dist[static_cast<std::size_t>(i) * n + v];
                const double sq = d * d;
                c[static_cast<std::size_t>(i) * n + v] = sq;
                colMean[i] += sq;
                rowMean[v] += sq;
                all += sq;
            }
        }
        for (auto& m : colMean)
            m /= n;
        for (auto& m : rowMean)
            m /= k;
        all /= static_cast<double>(n) * k;
        for (std::uint32_t i = 0; i < k; ++i) {
            for (std::uint32_t v = 0; v < n; ++v) {
                double& e = c[static_cast<std::size_t>(i) * n + v];
                e = -0.5 * (e - colMean[i] - rowMean[v] + all);
            }
        }
    }
    std::vector<double> ctc(static_cast<std::size_t>(k) * k, 0);
    for (std::uint32_t i = 0; i < k; ++i) {
        for (std::uint32_t j = i; j < k; ++j) {
            double s = 0;
            const double* a = c.data() + static_cast<std::size_t>(i) * n;
            const double* b = c.data() + static_cast<std::size_t>(j) * n;
            for (std::uint32_t v = 0; v < n; ++v) {
                s += a[v] * b[v];
            }
            ctc[i * k + j] = ctc[j * k + i] = s;
        }
    }
    std::vector<std::vector<double>> axes;
    for (int axis = 0; axis < 2; ++axis) {
        std::vector<double> e(k), f(k);
        for (std::uint32_t i = 0; i < k; ++i) {
            e[i] = 1.0 + 0.37 * ((i * 7 + static_cast<std::uint32_t>(axis) * 3) %
                                 11); // fixed, not random: determinism
        }
        for (int it = 0; it < 200; ++it) {
            for (const auto& prev : axes) {
                double dot = 0;
                for (std::uint32_t i = 0; i < k; ++i)
                    dot += prev[i] * e[i];
                for (std::uint32_t i = 0; i < k; ++i)
                    e[i] -= dot * prev[i];
            }
            double norm = 0;
            for (std::uint32_t i = 0; i < k; ++i) {
                double s = 0;
                for (std::uint32_t j = 0; j < k; ++j)
                    s += ctc[i * k + j] * e[j];
                f[i] = s;
                norm += s * s;
            }
            norm = std::sqrt(norm);
            if (!(norm > 0)) {
                break;
            }
            for (std::uint32_t i = 0; i < k; ++i)
                e[i] = f[i] / norm;
        }
        axes.push_back(e);
    }
    std::vector<Point>& x = model.points;
    x.assign(n, {});
    for (std::uint32_t i = 0; i < k; ++i) {
        const double* col = c.data() + static_cast<std::size_t>(i) * n;
        for (std::uint32_t v = 0; v < n; ++v) {
            x[v].x += col[v] * axes[0][i];
            x[v].y += col[v] * axes[1][i];
        }
    }
    c = {};
    // Pivot MDS puts nodes with the same distances to every pivot on one point; a tiny spread
    // by index lets the majorization tell them apart.
    for (std::uint32_t v = 0; v < n; ++v) {
        x[v].x += 1e-3 * std::cos(0.7 * v);
        x[v].y += 1e-3 * std::sin(0.7 * v);
    }

    // regionWithin[i][r]: the nodes nearest to pivot i, at most r hops from it.
    std::vector<std::vector<double>> regionWithin(k);
    for (std::uint32_t v = 0; v < n; ++v) {
        auto& counts = regionWithin[nearest[v]];
        if (counts.size() <= nearestDist[v]) {
            counts.resize(nearestDist[v] + 1, 0);
        }
        counts[nearestDist[v]] += 1;
    }
    for (auto& counts : regionWithin) {
        for (std::size_t r = 1; r < counts.size(); ++r) {
            counts[r] += counts[r - 1];
        }
    }
    // Scale the MDS drawing to the edges, so the first sweeps refine rather than rescale.
    {
        double sum = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
                const Point& o = x[g.adjacency[p]];
                sum += distance(x[v].x - o.x, x[v].y - o.y);
            }
        }
        const double scale = sum > 0 ? static_cast<double>(g.adjacency.size()) / sum : 1.0;
        for (Point& p : x) {
            p = {p.x * scale, p.y * scale};
        }
    }
    // Each sweep costs n (k + degree) terms; small graphs afford many, large ones converge
    // from the MDS drawing in few.
    const std::uint32_t sweeps = n <= 2000 ? 120 : isBig ? 20 : 30;
    const bool isFull = k == n; // every node a pivot: plain stress with weights 1 / d^2
    for (std::uint32_t sweep = 0; sweep < sweeps; ++sweep) {
        for (std::uint32_t v = 0; v < n; ++v) {
            double sx = 0, sy = 0, sw = 0;
            auto pull = [&](const Point& o, double d, double w) {
                const double dx = x[v].x - o.x, dy = x[v].y - o.y;
                const double len = std::sqrt(dx * dx + dy * dy);
                const double f = len > 1e-12 ? d / len : 0;
                sx += w * (o.x + f * dx);
                sy += w * (o.y + f * dy);
                sw += w;
            };
            for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1] && !isFull; ++p) {
                pull(x[g.adjacency[p]], 1.0, 1.0);
            }
            for (std::uint32_t i = 0; i < k; ++i) {
                const std::uint32_t u = pivots[i];
                const std::uint32_t d = dist[static_cast<std::size_t>(i) * n + v];
                if (u == v || (!isFull && d <= 1)) {
                    continue;
                }
                const double dd = d;
                // Ortmann et al.: the pivot stands for the part of its region nearer to it
                // than half the way to v.
                const auto& counts = regionWithin[i];
                const double share = isFull || counts.empty()
                                         ? 1.0
                                         : counts[std::min<std::size_t>(d / 2, counts.size() - 1)];
                const double w = std::max(share, 1.0) / (dd * dd);
                pull(x[u], dd, w);
            }
            if (sw > 0) {
                x[v] = {sx / sw, sy / sw};
            }
        }
    }
    return model;
}

double modelStress(const EmbeddedGraph& g, const StressModel& model, const std::vector<Point>& x) {
    const std::uint32_t n = g.nodeCount();
    const std::size_t k = model.pivots.size();
    // Two passes over the terms: the best scale s = sum w d l / sum w l^2, then the stress.
    auto forTerms = [&](auto&& f) {
        for (std::uint32_t v = 0; v < n; ++v) {
            for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
                if (v < g.adjacency[p]) {
                    const Point& o = x[g.adjacency[p]];
                    f(distance(x[v].x - o.x, x[v].y - o.y), 1.0);
                }
            }
        }
        for (std::size_t i = 0; i < k; ++i) {
            const Point& o = x[model.pivots[i]];
            const std::uint32_t* d = model.dist.data() + i * n;
            for (std::uint32_t v = 0; v < n; ++v) {
                if (d[v] > 1) {
                    f(distance(x[v].x - o.x, x[v].y - o.y), static_cast<double>(d[v]));
                }
            }
        }
    };
    double num = 0, den = 0;
    forTerms([&](double len, double d) {
        num += len / d;
        den += len * len / (d * d);
    });
    const double scale = den > 0 ? num / den : 1.0;
    double stress = 0, total = 0;
    forTerms([&](double len, double d) {
        const double r = (scale * len - d) / d;
        stress += r * r;
        total += 1;
    });
    return total > 0 ? stress / total : 0;
}

} // namespace svl::readable::detail
