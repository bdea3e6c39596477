// The refinement: sparse stress majorization (Ortmann, Brandes, Wagner, "Sparse stress
// models", 2016: the edges, the nodes two hops away and a few pivots standing for the nodes
// of their regions) with the localized update of Gansner, Koren and North, applied to all nodes
// at once, every step cut to the clearance rule below.
//
// Clearance rule: if node v and edge ab are d apart and v, a and b each move in a straight line
// by less than 0.45 d, every point of the moving segment stays within 0.45 d of where it was,
// so v and the segment stay at least 0.1 d apart. A first contact between two segments always
// involves an end, so bounding every node against every foreign edge within reach keeps the
// drawing plane. Only pairs closer than maxStep / 0.45 can bind; they are found in a hashed
// uniform grid of that cell size, each edge entered into the cells of points sampled along it
// at most one cell apart, each node looking at the 5 x 5 cells around its own.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

constexpr std::uint32_t NONE = UINT32_MAX;

struct Term {
    std::uint32_t other;
    float distance;
    float weight;
};

struct Terms {
    std::vector<std::uint32_t> start;
    std::vector<Term> terms;
};

/// Breadth-first distances from `source`, NONE where unreachable.
void bfs(const EmbeddedGraph& g, std::uint32_t source, std::vector<std::uint32_t>& dist,
         std::vector<std::uint32_t>& queue) {
    std::fill(dist.begin(), dist.end(), NONE);
    queue.clear();
    dist[source] = 0;
    queue.push_back(source);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t v = queue[head];
        for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
            const std::uint32_t u = g.adjacency[p];
            if (dist[u] == NONE) {
                dist[u] = dist[v] + 1;
                queue.push_back(u);
            }
        }
    }
}

Terms buildTerms(const EmbeddedGraph& g) {
    const std::uint32_t n = g.nodeCount();
    constexpr std::uint32_t TWO_HOP_LIMIT = 24;
    const std::uint32_t pivotCount = std::min<std::uint32_t>(n, 40);

    std::vector<std::uint32_t> pivots;
    std::vector<std::vector<std::uint32_t>> pivotDist;
    std::vector<std::uint32_t> nearest(n, NONE), nearestDist(n, NONE), queue;
    std::uint32_t next = 0;
    for (std::uint32_t v = 1; v < n; ++v) {
        if (g.offsets[v + 1] - g.offsets[v] > g.offsets[next + 1] - g.offsets[next]) {
            next = v;
        }
    }
    for (std::uint32_t i = 0; i < pivotCount; ++i) {
        pivots.push_back(next);
        pivotDist.emplace_back(n);
        bfs(g, next, pivotDist.back(), queue);
        std::uint32_t farthest = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            if (pivotDist.back()[v] < nearestDist[v]) {
                nearestDist[v] = pivotDist.back()[v];
                nearest[v] = i;
            }
            if (nearestDist[v] > nearestDist[farthest]) {
                farthest = v;
            }
        }
        next = farthest;
    }
    // regionWithin[i][r]: nodes whose nearest pivot is i, at most r hops from it.
    std::vector<std::vector<std::uint32_t>> regionWithin(pivotCount);
    for (std::uint32_t v = 0; v < n; ++v) {
        auto& counts = regionWithin[nearest[v]];
        if (counts.size() <= nearestDist[v]) {
            counts.resize(nearestDist[v] + 1, 0);
        }
        ++counts[nearestDist[v]];
    }
    for (auto& counts : regionWithin) {
        for (std::size_t r = 1; r < counts.size(); ++r) {
            counts[r] += counts[r - 1];
        }
    }

    Terms t;
    t.start.reserve(n + 1);
    std::vector<std::uint32_t> mark(n, NONE);
    for (std::uint32_t v = 0; v < n; ++v) {
        t.start.push_back(static_cast<std::uint32_t>(t.terms.size()));
        mark[v] = v;
        for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
            mark[g.adjacency[p]] = v;
            t.terms.push_back({g.adjacency[p], 1.0f, 1.0f});
        }
        std::uint32_t twoHops = 0;
        for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1] && twoHops < TWO_HOP_LIMIT; ++p) {
            const std::uint32_t u = g.adjacency[p];
            for (std::uint32_t q = g.offsets[u]; q < g.offsets[u + 1] && twoHops < TWO_HOP_LIMIT;
                 ++q) {
                const std::uint32_t w = g.adjacency[q];
                if (mark[w] != v) {
                    mark[w] = v;
                    t.terms.push_back({w, 2.0f, 0.25f});
                    ++twoHops;
                }
            }
        }
        for (std::uint32_t i = 0; i < pivotCount; ++i) {
            const std::uint32_t d = pivotDist[i][v];
            if (d <= 2 || mark[pivots[i]] == v) {
                continue;
            }
            const auto& counts = regionWithin[i];
            const std::uint32_t mass =
                counts.empty() ? 0 : counts[std::min<std::size_t>(d / 2, counts.size() - 1)];
            if (mass == 0) {
                continue;
            }
            t.terms.push_back({pivots[i], static_cast<float>(d),
                               static_cast<float>(mass) / static_cast<float>(d * d)});
        }
    }
    t.start.push_back(static_cast<std::uint32_t>(t.terms.size()));
    return t;
}

struct Edge {
    std::uint32_t a, b;
};

/// Edges by hashed grid cell, rebuilt each iteration into the same arrays.
class EdgeGrid {
public:
    void build(const std::vector<Edge>& edges, const std::vector<Point>& x, double cell) {
        m_cell = cell;
        m_entries.clear();
        for (std::uint32_t e = 0; e < edges.size(); ++e) {
            {
                const std::uint32_t a = edges[e].a, b = edges[e].b;
                const double len = std::hypot(x[b].x - x[a].x, x[b].y - x[a].y);
                const std::uint32_t samples =
                    1 + static_cast<std::uint32_t>(std::min(len / cell, 1e6));
                std::uint64_t last = 0;
                for (std::uint32_t i = 0; i <= samples; ++i) {
                    const double t = static_cast<double>(i) / samples;
                    const std::uint64_t key =
                        keyOf(x[a].x + t * (x[b].x - x[a].x), x[a].y + t * (x[b].y - x[a].y));
                    if (i == 0 || key != last) {
                        m_entries.push_back({key, e});
                        last = key;
                    }
                }
            }
        }
        std::uint32_t size = 1;
        while (size < 2 * m_entries.size() + 2) {
            size *= 2;
        }
        m_mask = size - 1;
        m_bucketStart.assign(size + 1, 0);
        for (const Entry& e : m_entries) {
            ++m_bucketStart[bucketOf(e.key) + 1];
        }
        for (std::uint32_t b = 0; b < size; ++b) {
            m_bucketStart[b + 1] += m_bucketStart[b];
        }
        m_sorted.resize(m_entries.size());
        m_fill.assign(m_bucketStart.begin(), m_bucketStart.end() - 1);
        for (const Entry& e : m_entries) {
            m_sorted[m_fill[bucketOf(e.key)]++] = e;
        }
    }

    /// Calls f(edge) for every entered edge with a sample within two cells of (px, py); an
    /// edge may come more than once.
    template <typename F>
    void near(double px, double py, F&& f) const {
        const std::int64_t cx = cellIndex(px), cy = cellIndex(py);
        for (std::int64_t dx = -2; dx <= 2; ++dx) {
            for (std::int64_t dy = -2; dy <= 2; ++dy) {
                const std::uint64_t key = pack(cx + dx, cy + dy);
                const std::uint32_t b = bucketOf(key);
                for (std::uint32_t i = m_bucketStart[b]; i < m_bucketStart[b + 1]; ++i) {
                    if (m_sorted[i].key == key) {
                        f(m_sorted[i].edge);
                    }
                }
            }
        }
    }

private:
    struct Entry {
        std::uint64_t key;
        std::uint32_t edge;
    };
    std::int64_t cellIndex(double v) const {
        return static_cast<std::int64_t>(std::floor(v / m_cell));
    }
    static std::uint64_t pack(std::int64_t cx, std::int64_t cy) {
        return (static_cast<std::uint64_t>(cx) << 32) ^
               (static_cast<std::uint64_t>(cy) & 0xffffffffu);
    }
    std::uint64_t keyOf(double px, double py) const { return pack(cellIndex(px), cellIndex(py)); }
    std::uint32_t bucketOf(std::uint64_t key) const {
        return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }

    double m_cell = 1;
    std::uint32_t m_mask = 0;
    std::vector<Entry> m_entries, m_sorted;
    std::vector<std::uint32_t> m_bucketStart, m_fill;
};

double segmentDistance(const Point& v, const Point& a, const Point& b) {
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    double t = len2 > 0 ? ((v.x - a.x) * ex + (v.y - a.y) * ey) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(v.x - (a.x + t * ex), v.y - (a.y + t * ey));
}

/// The scale at which the drawing's term distances best match the terms' hop distances.
double bestScale(const Terms& t, const std::vector<Point>& x) {
    double num = 0, den = 0;
    for (std::uint32_t v = 0; v + 1 < t.start.size(); ++v) {
        for (std::uint32_t i = t.start[v]; i < t.start[v + 1]; ++i) {
            const Term& term = t.terms[i];
            const double len = std::hypot(x[v].x - x[term.other].x, x[v].y - x[term.other].y);
            num += term.weight * term.distance * len;
            den += term.weight * len * len;
        }
    }
    return den > 0 ? num / den : 1.0;
}

} // namespace

RefineResult refine(const EmbeddedGraph& g, const Supergraph* frame, std::vector<Point> x,
                    const PlaneCheck& isPlane) {
    const std::uint32_t n = g.nodeCount();
    const std::uint32_t all = frame ? frame->nodeCount : n;
    const Terms terms = buildTerms(g);
    const double scale = bestScale(terms, x);
    for (Point& p : x) {
        p = {p.x * scale, p.y * scale};
    }

    // The pairs the grid watches: with a frame only the outer polygon's (its triangles guard
    // the rest), without one every node against every edge of g.
    std::vector<Edge> edges;
    std::vector<std::uint32_t> watched;
    if (frame) {
        const std::size_t k = frame->outer.size();
        if (k > 3) {
            for (std::size_t i = 0; i < k; ++i) {
                edges.push_back({frame->outer[i], frame->outer[(i + 1) % k]});
            }
            watched = frame->outer;
        }
    } else {
        for (std::uint32_t a = 0; a < n; ++a) {
            for (std::uint32_t p = g.offsets[a]; p < g.offsets[a + 1]; ++p) {
                if (a < g.adjacency[p]) {
                    edges.push_back({a, g.adjacency[p]});
                }
            }
            watched.push_back(a);
        }
    }

    RefineResult result;
    double maxStep = 0.3;
    constexpr double SHARE = 0.45;
    const std::uint32_t iterations = 300;
    constexpr std::uint32_t CHECK_EVERY = 30;
    std::uint32_t failures = 0;

    EdgeGrid grid;
    std::vector<Point> target(all), own(n), verified;
    std::vector<double> bound(all);
    auto check = [&]() {
        std::copy(x.begin(), x.begin() + n, own.begin());
        return isPlane(own);
    };
    for (std::uint32_t it = 1; it <= iterations; ++it) {
        for (std::uint32_t v = 0; v < n; ++v) {
            double sx = 0, sy = 0, sw = 0;
            for (std::uint32_t i = terms.start[v]; i < terms.start[v + 1]; ++i) {
                const Term& t = terms.terms[i];
                const Point& o = x[t.other];
                const double dx = x[v].x - o.x, dy = x[v].y - o.y;
                const double len = std::hypot(dx, dy);
                const double pull = len > 0 ? t.distance / len : 0;
                sx += t.weight * (o.x + pull * dx);
                sy += t.weight * (o.y + pull * dy);
                sw += t.weight;
            }
            target[v] = sw > 0 ? Point{sx / sw, sy / sw} : x[v];
        }
        // Added nodes only make room: each goes to the middle of its neighbours.
        for (std::uint32_t v = n; v < all; ++v) {
            const auto& rows = frame->rows;
            double sx = 0, sy = 0;
            for (std::uint32_t q = rows.start[v]; q < rows.start[v + 1]; ++q) {
                sx += x[rows.column[q]].x;
                sy += x[rows.column[q]].y;
            }
            const double count = rows.start[v + 1] - rows.start[v];
            target[v] = {sx / count, sy / count};
        }

        std::fill(bound.begin(), bound.end(), maxStep);
        if (frame) {
            const auto& tri = frame->triangles;
            for (std::size_t t = 0; t < tri.size(); t += 3) {
                const Point &a = x[tri[t]], &b = x[tri[t + 1]], &c = x[tri[t + 2]];
                const double limit =
                    SHARE * std::min({segmentDistance(a, b, c), segmentDistance(b, c, a),
                                      segmentDistance(c, a, b)});
                for (std::size_t i = t; i < t + 3; ++i) {
                    bound[tri[i]] = std::min(bound[tri[i]], limit);
                }
            }
        }
        if (!edges.empty()) {
            const double reach = maxStep / SHARE;
            grid.build(edges, x, reach);
            for (std::uint32_t v : watched) {
                grid.near(x[v].x, x[v].y, [&](std::uint32_t e) {
                    const std::uint32_t a = edges[e].a, b = edges[e].b;
                    if (a == v || b == v) {
                        return;
                    }
                    const double d = segmentDistance(x[v], x[a], x[b]);
                    if (d < reach) {
                        const double limit = SHARE * d;
                        bound[v] = std::min(bound[v], limit);
                        bound[a] = std::min(bound[a], limit);
                        bound[b] = std::min(bound[b], limit);
                    }
                });
            }
        }

        double moved = 0;
        for (std::uint32_t v = 0; v < all; ++v) {
            const double dx = target[v].x - x[v].x, dy = target[v].y - x[v].y;
            const double len = std::hypot(dx, dy);
            // Strictly below the bound: the rule needs "less than".
            const double allowed = bound[v] * (1 - 1e-9);
            const double f = len > allowed ? allowed / len : 1.0;
            x[v].x += f * dx;
            x[v].y += f * dy;
            moved += v < n ? f * len : 0;
        }

        const bool isLast = it == iterations || moved < 1e-4 * n;
        if (it % CHECK_EVERY == 0 || isLast) {
            if (check()) {
                result.isVerified = true;
                verified = x;
            } else if (result.isVerified) {
                // The doubles promised a plane drawing, but the snap to the grid may close a
                // narrow gap: back to the last drawing the check saw, with shorter steps.
                x = verified;
                maxStep *= 0.5;
                if (++failures == 3) {
                    break;
                }
            }
        }
        if (isLast) {
            break;
        }
    }
    if (result.isVerified) {
        result.points.assign(verified.begin(), verified.begin() + n);
    }
    return result;
}

} // namespace svl::readable::detail
