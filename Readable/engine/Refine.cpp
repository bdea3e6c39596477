// The refinement: sparse stress majorization (Ortmann, Brandes, Wagner, "Sparse stress
// models", 2016: the edges, the nodes two hops away and a few pivots standing for the nodes
// of their regions) with the localized update of Gansner, Koren and North, applied to all nodes
// at once, every step cut to the clearance rule below.
//
// Clearance rule: let node v and edge ab be d apart, u the direction from v to the closest point
// of ab. The segment lies beyond the line at distance d across u. If v advances along u by less
// than 0.45 d and a and b each come back along u by less than 0.45 d, every point of the moving
// segment does too (it is a mix of a and b), so the two stay apart by a line at all times;
// sideways and backward motion is free. A first contact between two segments always involves
// an end, so bounding every node against every foreign edge it could reach keeps the drawing
// plane. A node's move is also capped (maxStep, a share of its shortest edge and twice its last
// gap), so only pairs closer than maxStep / 0.45 for one of the three can bind. They are found
// in a bounding-box hierarchy over pieces of the edges, queried in Morton order; nodes closer
// than a fixed room to a foreign edge are pushed away from it, harder the closer they are, so
// gaps do not shrink to nothing (and survive the snap to the grid).
//
// Layout: coordinates, targets and steps in arrays by node; the terms in compressed rows; the
// pairs of one iteration in one reused array, capped at a multiple of n + m.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

Terms buildTerms(const EmbeddedGraph& g) {
    const std::uint32_t n = g.nodeCount();
    constexpr std::uint32_t TWO_HOP_LIMIT = 16;
    // Edges weigh three times what stress gives them: their lengths are what the eye compares,
    // and the pivots' heavy terms otherwise pull a hub's neighbours into a short bunch (over
    // the development set, at the same budget, the median closest node pair went from 0.076 to
    // 0.086 mean edges, the worst angle ratio from 0.14 to 0.17, the stress from 0.158 to 0.163).
    constexpr float EDGE_WEIGHT = 3.0f;
    const std::uint32_t pivotCount = std::min<std::uint32_t>(n, 32);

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
        hopDistances(g, next, pivotDist.back().data(), queue);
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
            t.terms.push_back({g.adjacency[p], 1.0f, EDGE_WEIGHT});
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

// std::hypot guards against overflow that these coordinates never reach, at several times the cost.
inline double length(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

struct Edge {
    std::uint32_t a, b;
};

using Keyed = std::pair<std::uint32_t, std::uint32_t>;

/// Sorts by key (first), equal keys kept in their given order: three counting passes of 11
/// bits, no comparisons, into reused arrays. The callers hand in increasing seconds, so the
/// order is the one std::sort gives, at a fraction of its cost.
void sortByKey(std::vector<Keyed>& a, std::vector<Keyed>& scratch) {
    constexpr std::uint32_t BITS = 11, DIGITS = 1u << BITS;
    std::uint32_t count[DIGITS + 1];
    scratch.resize(a.size());
    for (std::uint32_t shift = 0; shift < 32; shift += BITS) {
        std::fill(count, count + DIGITS + 1, 0u);
        for (const Keyed& e : a) {
            ++count[((e.first >> shift) & (DIGITS - 1)) + 1];
        }
        for (std::uint32_t i = 1; i <= DIGITS; ++i) {
            count[i] += count[i - 1];
        }
        for (const Keyed& e : a) {
            scratch[count[(e.first >> shift) & (DIGITS - 1)]++] = e;
        }
        a.swap(scratch);
    }
}

/// The edges in a bounding-box hierarchy, rebuilt each iteration into the same arrays: leaves
/// in Morton order of their boxes' centres, an implicit complete binary tree above them. Each
/// edge's box is widened by the reach of its ends, so a node finds every edge that either it or
/// one of the edge's ends could reach.
class SegmentTree {
public:
    void build(const std::vector<Edge>& edges, const std::vector<Point>& x,
               const std::vector<double>& reach) {
        const std::uint32_t count = static_cast<std::uint32_t>(edges.size());
        double loX = 1e300, loY = 1e300, hiX = -1e300, hiY = -1e300;
        for (const Point& p : x) {
            loX = std::min(loX, p.x);
            loY = std::min(loY, p.y);
            hiX = std::max(hiX, p.x);
            hiY = std::max(hiY, p.y);
        }
        const double span = std::max({hiX - loX, hiY - loY, 1e-300});
        m_loX = loX;
        m_loY = loY;
        m_span = span;
        // Long edges go in as pieces of about the mean length, so a box stays near its edge.
        double total = 0;
        for (const Edge& e : edges) {
            total += length(x[e.a].x - x[e.b].x, x[e.a].y - x[e.b].y);
        }
        const double piece =
            std::max(total / static_cast<double>(std::max<std::size_t>(edges.size(), 1)), 1e-300);
        m_order.clear();
        m_pieces.clear();
        for (std::uint32_t e = 0; e < count; ++e) {
            const Point &a = x[edges[e].a], &b = x[edges[e].b];
            const double len = length(a.x - b.x, a.y - b.y);
            const auto parts =
                static_cast<std::uint32_t>(std::clamp(std::ceil(len / piece), 1.0, 256.0));
            for (std::uint32_t i = 0; i < parts; ++i) {
                const double t0 = static_cast<double>(i) / parts,
                             t1 = static_cast<double>(i + 1) / parts;
                const Point p0{a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y)};
                const Point p1{a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y)};
                const auto qx =
                    static_cast<std::uint32_t>((0.5 * (p0.x + p1.x) - loX) / span * 65535.0);
                const auto qy =
                    static_cast<std::uint32_t>((0.5 * (p0.y + p1.y) - loY) / span * 65535.0);
                const double r = std::max(reach[edges[e].a], reach[edges[e].b]);
                m_order.push_back(
                    {spread(qx) | (spread(qy) << 1), static_cast<std::uint32_t>(m_pieces.size())});
                m_pieces.push_back({e, Box{std::min(p0.x, p1.x) - r, std::min(p0.y, p1.y) - r,
                                           std::max(p0.x, p1.x) + r, std::max(p0.y, p1.y) + r}});
            }
        }
        sortByKey(m_order, m_scratch);
        m_sorted.resize(m_order.size());
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            m_sorted[i] = m_pieces[m_order[i].second];
        }
        const std::size_t buckets = (m_sorted.size() + BUCKET - 1) / BUCKET;
        m_leaves = 1;
        while (m_leaves < buckets) {
            m_leaves *= 2;
        }
        m_box.assign(2 * m_leaves, Box{});
        for (std::size_t i = 0; i < m_sorted.size(); ++i) {
            Box& b = m_box[m_leaves + i / BUCKET];
            const Box& p = m_sorted[i].box;
            b = {std::min(b.loX, p.loX), std::min(b.loY, p.loY), std::max(b.hiX, p.hiX),
                 std::max(b.hiY, p.hiY)};
        }
        for (std::uint32_t i = m_leaves - 1; i >= 1; --i) {
            const Box &l = m_box[2 * i], &r = m_box[2 * i + 1];
            m_box[i] = {std::min(l.loX, r.loX), std::min(l.loY, r.loY), std::max(l.hiX, r.hiX),
                        std::max(l.hiY, r.hiY)};
        }
    }

    /// The nodes in the Morton order of the last build, so that consecutive queries walk the
    /// same branches of the tree while they are in the cache.
    void spatialOrder(const std::vector<Point>& x, std::vector<std::uint32_t>& order) {
        m_nodeKeys.resize(x.size());
        for (std::uint32_t v = 0; v < x.size(); ++v) {
            m_nodeKeys[v] = {keyOf(x[v]), v};
        }
        sortByKey(m_nodeKeys, m_scratch);
        order.resize(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            order[i] = m_nodeKeys[i].second;
        }
    }

    /// Boxes looked at by `near` so far: the work the queries cost.
    std::uint64_t visits() const { return m_visits; }

    /// Calls f(edge) for every edge whose widened box meets the square of half-side r at p.
    template <typename F>
    void near(const Point& p, double r, F&& f) {
        if (m_order.empty()) {
            return;
        }
        m_stack.clear();
        m_stack.push_back(1);
        while (!m_stack.empty()) {
            const std::uint32_t i = m_stack.back();
            m_stack.pop_back();
            const Box& b = m_box[i];
            ++m_visits;
            if (p.x + r < b.loX || p.x - r > b.hiX || p.y + r < b.loY || p.y - r > b.hiY) {
                continue;
            }
            if (i >= m_leaves) {
                const std::size_t first = (i - m_leaves) * BUCKET;
                const std::size_t last = std::min(first + BUCKET, m_sorted.size());
                for (std::size_t k = first; k < last; ++k) {
                    const Box& q = m_sorted[k].box;
                    if (!(p.x + r < q.loX || p.x - r > q.hiX || p.y + r < q.loY ||
                          p.y - r > q.hiY)) {
                        f(m_sorted[k].edge);
                    }
                }
            } else {
                m_stack.push_back(2 * i);
                m_stack.push_back(2 * i + 1);
            }
        }
    }

private:
    struct Box {
        // Empty: meets nothing.
        double loX = 1e300, loY = 1e300, hiX = -1e300, hiY = -1e300;
    };
    std::uint32_t keyOf(const Point& p) const {
        const double fx = std::clamp((p.x - m_loX) / m_span, 0.0, 1.0);
        const double fy = std::clamp((p.y - m_loY) / m_span, 0.0, 1.0);
        return spread(static_cast<std::uint32_t>(fx * 65535.0)) |
               (spread(static_cast<std::uint32_t>(fy * 65535.0)) << 1);
    }
    static std::uint32_t spread(std::uint32_t v) {
        v &= 0xffff;
        v = (v | (v << 8)) & 0x00ff00ff;
        v = (v | (v << 4)) & 0x0f0f0f0f;
        v = (v | (v << 2)) & 0x33333333;
        v = (v | (v << 1)) & 0x55555555;
        return v;
    }

    struct Piece {
        std::uint32_t edge;
        Box box;
    };
    std::uint64_t m_visits = 0;
    double m_loX = 0, m_loY = 0, m_span = 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_nodeKeys;
    std::uint32_t m_leaves = 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_order, m_scratch;
    std::vector<Piece> m_pieces, m_sorted;
    static constexpr std::size_t BUCKET = 8; // pieces per leaf, scanned in a row
    std::vector<Box> m_box;
    std::vector<std::uint32_t> m_stack;
};

/// A node and a foreign edge within reach: their gap and the direction from the node to it.
struct Pair {
    std::uint32_t node, edge;
    double distance, ux, uy;
};

/// The clearance rule: a node may move toward a gap by less than this share of it.
constexpr double SHARE = 0.45;

/// Moves every node along its step, cut so that no node of a pair advances toward the other's
/// side by SHARE of their gap or more; `cut` holds each node's own cap (1 for a free step) and
/// is lowered in place. Strictly below the limit: the rule needs "less than".
void moveWithinClearance(const std::vector<Pair>& pairs, const std::vector<Edge>& edges,
                         const std::vector<Point>& step, std::vector<double>& cut,
                         std::vector<Point>& x) {
    auto limit = [&](std::uint32_t w, double ux, double uy, double d) {
        const double toward = step[w].x * ux + step[w].y * uy;
        if (toward > 0) {
            cut[w] = std::min(cut[w], SHARE * d / toward);
        }
    };
    for (const Pair& p : pairs) {
        limit(p.node, p.ux, p.uy, p.distance);
        limit(edges[p.edge].a, -p.ux, -p.uy, p.distance);
        limit(edges[p.edge].b, -p.ux, -p.uy, p.distance);
    }
    for (std::size_t v = 0; v < x.size(); ++v) {
        const double f = cut[v] * (1 - 1e-9);
        x[v].x += f * step[v].x;
        x[v].y += f * step[v].y;
    }
}

/// The scale at which the drawing's term distances best match the terms' hop distances.
double bestScale(const Terms& t, const std::vector<Point>& x) {
    double num = 0, den = 0;
    for (std::uint32_t v = 0; v + 1 < t.start.size(); ++v) {
        for (std::uint32_t i = t.start[v]; i < t.start[v + 1]; ++i) {
            const Term& term = t.terms[i];
            const double len = length(x[v].x - x[term.other].x, x[v].y - x[term.other].y);
            num += term.weight * term.distance * len;
            den += term.weight * len * len;
        }
    }
    return den > 0 ? num / den : 1.0;
}

/// The weighted stress of the terms at the drawing's best scale: what the refinement lowers.
double stressOf(const Terms& t, const std::vector<Point>& x) {
    const double s = bestScale(t, x);
    double sum = 0;
    for (std::uint32_t v = 0; v + 1 < t.start.size(); ++v) {
        for (std::uint32_t i = t.start[v]; i < t.start[v + 1]; ++i) {
            const Term& term = t.terms[i];
            const double len = s * length(x[v].x - x[term.other].x, x[v].y - x[term.other].y);
            sum += term.weight * (len - term.distance) * (len - term.distance);
        }
    }
    return sum;
}

} // namespace

RefineResult refine(const EmbeddedGraph& g, std::vector<Point> x, const PlaneCheck& isPlane) {
    const std::uint32_t n = g.nodeCount();
    const Terms terms = buildTerms(g);
    const double scale = bestScale(terms, x);
    for (Point& p : x) {
        p = {p.x * scale, p.y * scale};
    }
    std::vector<Edge> edges;
    for (std::uint32_t a = 0; a < n; ++a) {
        for (std::uint32_t p = g.offsets[a]; p < g.offsets[a + 1]; ++p) {
            if (a < g.adjacency[p]) {
                edges.push_back({a, g.adjacency[p]});
            }
        }
    }

    RefineResult result;
    double stepShare = 0.3;
    double crowdShare = 1.0; // below 1 while a crowded region needs a shorter reach
    bool isChecked = false;  // whether x is the drawing the check saw last
    // Trimmed a little inside the rule, so the cut that follows seldom has to bind.
    constexpr double SLIDE_SHARE = 0.9 * SHARE;
    // Over half a mean edge: a node of a triangulated region closer than that to the far side
    // of a neighbouring triangle makes a flat triangle, so the push also opens the thin angles
    // stress leaves (over the development set the median angle ratio went from 0.28 to 0.40,
    // the closest node pair from 0.045 to 0.11 mean edges, the stress from 0.18 to 0.20).
    constexpr double ROOM = 0.6;
    const std::uint32_t iterations = 300;
    constexpr std::uint32_t CHECK_EVERY = 30;
    std::uint32_t failures = 0;
    // Passes in a row that met too many edges: a shorter reach barely thins the spokes met,
    // so on the hub graphs every such pass was followed by more until the budget ran out.
    std::uint32_t overMet = 0;
    // Settled when a checkpoint lowers the stress by under this share of the last one: grids
    // and meshes got there within 60 iterations and then spent the rest of the budget on
    // nothing, and a drawing whose stress the clearance push keeps raising is not worth more.
    constexpr double SETTLED = 0.002;
    double checkedStress = std::numeric_limits<double>::infinity();

    // Counted, not timed, so the result never depends on the machine: the same number of
    // passes over the graph, about, whatever its size, and a floor of work for small graphs.
    // Most of the gain on large graphs comes early: twice this budget changed their stress by
    // under 1% and doubled the time. Graphs of a few thousand nodes settle later (a tree of
    // 2000 was still losing stress when the budget ran out) and cost little per pass, so they
    // get extra work, which fades out at 10^4 nodes and edges: from there on the time is what
    // binds. The engine refines several starts of such graphs, each with this budget, so the
    // extra is kept to what still pays: twice as much made a triangulation of 1000 nodes slower
    // than one of 5000 (0.60 against 0.19 s) and moved no median by more than its noise.
    const std::uint64_t size = n + edges.size();
    const std::uint64_t extra = size < 10000 ? 800ull * (10000 - size) : 0;
    const std::uint64_t workBudget = 700ull * size + 4000000ull + extra;
    std::uint64_t work = 0;
    SegmentTree tree;
    std::vector<Point> target(n), verified;
    std::vector<double> maxStep(n), reach(n), cut(n), room(n);
    std::vector<double> gap2(n, std::numeric_limits<double>::infinity()); // squared
    std::vector<double> inverseLength2(edges.size());
    std::vector<Point> step(n);
    std::vector<Pair> pairs;
    std::vector<std::uint32_t> nodeOrder;
    for (std::uint32_t it = 1; it <= iterations; ++it) {
        // The localized update of every node and the drawing's best scale in one pass over
        // the terms: at scale s the target is (s * sum w o + sum w d u) / sum w, u the unit
        // vector from o to the node. A similarity keeps the drawing plane, so the scale is set
        // exactly each time and the steps only have to change the shape.
        double num = 0, den = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            double ox = 0, oy = 0, ux = 0, uy = 0, sw = 0;
            for (std::uint32_t i = terms.start[v]; i < terms.start[v + 1]; ++i) {
                const Term& t = terms.terms[i];
                const Point& o = x[t.other];
                const double dx = x[v].x - o.x, dy = x[v].y - o.y;
                const double len = length(dx, dy);
                const double w = t.weight;
                num += w * t.distance * len;
                den += w * len * len;
                const double pull = len > 0 ? w * t.distance / len : 0;
                ox += w * o.x;
                oy += w * o.y;
                ux += pull * dx;
                uy += pull * dy;
                sw += w;
            }
            // The terms' mean position in target, their mean pull in step, until the scale is
            // known.
            target[v] = {ox / sw, oy / sw};
            step[v] = {ux / sw, uy / sw};
        }
        const double rescale = den > 0 ? num / den : 1.0;
        for (std::uint32_t v = 0; v < n; ++v) {
            x[v] = {x[v].x * rescale, x[v].y * rescale};
            target[v] = {rescale * target[v].x + step[v].x, rescale * target[v].y + step[v].y};
        }

        // A node's step is a share of its shortest edge, so a crowded region spreads out by a
        // factor per iteration and its pairs stay few.
        for (std::uint32_t v = 0; v < n; ++v) {
            double shortest = 1.0;
            for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
                const Point& o = x[g.adjacency[p]];
                shortest = std::min(shortest, length(x[v].x - o.x, x[v].y - o.y));
            }
            // Nor much more than the gap to the nearest foreign edge last time: in a crowded
            // region the reach, and with it the number of pairs, shrinks to the crowd's scale.
            maxStep[v] = std::min(stepShare * crowdShare * shortest, 2 * std::sqrt(gap2[v]));
            gap2[v] = std::numeric_limits<double>::infinity();
            room[v] = ROOM;
            reach[v] = maxStep[v] / SHARE;
        }
        tree.build(edges, x, reach);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const Point &pa = x[edges[e].a], &pb = x[edges[e].b];
            const double len2 = (pb.x - pa.x) * (pb.x - pa.x) + (pb.y - pa.y) * (pb.y - pa.y);
            inverseLength2[e] = len2 > 0 ? 1 / len2 : 0;
        }
        pairs.clear();
        const std::size_t pairLimit =
            std::max<std::size_t>(8 * (static_cast<std::size_t>(n) + edges.size()), 1u << 18);
        tree.spatialOrder(x, nodeOrder);
        // Edges met but too far to bind cost a pass as much as pairs do. Around a hub of
        // tens of thousands of spokes every node meets a share of them (a bipyramid from
        // Kessan's drawing: seconds per pass, and every pass then ended over the pair
        // limit); a pass over this limit ends there, moving nothing, as a crowded one does.
        // No graph of the quality set, nor its speed cases, met half of it in any pass.
        const std::size_t metLimit = 8 * pairLimit;
        std::size_t met = 0;
        for (std::size_t i = 0; i < n && pairs.size() <= pairLimit && met <= metLimit; ++i) {
            const std::uint32_t v = nodeOrder[i];
            tree.near(x[v], reach[v], [&](std::uint32_t e) {
                ++met;
                const std::uint32_t a = edges[e].a, b = edges[e].b;
                if (a == v || b == v) {
                    return;
                }
                // Squared distances first: most edges found are too far to bind or to be
                // pushed, and for them the gap is all that is needed, which a square root
                // taken once per node gives as well.
                const auto [t, dx, dy] = footOnSegment(x[v], x[a], x[b]);
                const double d2 = dx * dx + dy * dy;
                gap2[v] = std::min(gap2[v], d2);
                gap2[a] = std::min(gap2[a], d2);
                gap2[b] = std::min(gap2[b], d2);
                const double bind = std::max({maxStep[v], maxStep[a], maxStep[b]});
                const bool binds = SHARE * SHARE * d2 < bind * bind;
                const bool crowds = d2 < room[v] * room[v];
                if (!(binds || crowds)) {
                    return;
                }
                const double d = std::sqrt(d2);
                const double ux = d > 0 ? dx / d : 0, uy = d > 0 ? dy / d : 0;
                // Farther than all three can move, the pair cannot bind.
                if (binds) {
                    pairs.push_back({v, e, d, ux, uy});
                }
                if (d < room[v] && d > 0) {
                    // Too close for the eye and for the snap: push the node and the edge apart,
                    // harder than any pull once the gap is a small share of the room.
                    const double f = (room[v] - d) * (room[v] / d);
                    target[v].x -= 0.5 * f * ux;
                    target[v].y -= 0.5 * f * uy;
                    target[a].x += 0.25 * (1 - t) * f * ux;
                    target[a].y += 0.25 * (1 - t) * f * uy;
                    target[b].x += 0.25 * t * f * ux;
                    target[b].y += 0.25 * t * f * uy;
                }
            });
        }

        if (pairs.size() > pairLimit || met > metLimit) {
            // Too crowded for the reach: memory stays linear, and the next try reaches less.
            crowdShare *= 0.5;
            work += met > metLimit ? met : pairs.size();
            overMet = met > metLimit ? overMet + 1 : 0;
            if (work + tree.visits() > workBudget || overMet == 2) {
                break;
            }
            continue;
        }
        crowdShare = std::min(1.0, crowdShare * 1.25);
        overMet = 0;

        // Each step is cut so that no node closes more than SHARE of a gap toward an edge and
        // no edge end more than SHARE of it toward the node; sliding along or away is free.
        double wanted = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            step[v] = {target[v].x - x[v].x, target[v].y - x[v].y};
            const double len = length(step[v].x, step[v].y);
            wanted += len;
            const double c = len > maxStep[v] ? maxStep[v] / len : 1.0;
            step[v] = {c * step[v].x, c * step[v].y};
            cut[v] = 1.0;
        }
        // A step that runs into a gap first loses only its part toward the gap, so a node
        // pressed against a neighbour slides along it instead of stopping (a uniform cut froze
        // most nodes of a crowded start). One pass: a later pair may undo an earlier one's
        // trim, which the cut below catches, and a second pass bought little.
        auto slide = [&](std::uint32_t w, double ux, double uy, double d) {
            const double excess = step[w].x * ux + step[w].y * uy - SLIDE_SHARE * d;
            if (excess > 0) {
                step[w].x -= excess * ux;
                step[w].y -= excess * uy;
            }
        };
        for (const Pair& p : pairs) {
            slide(p.node, p.ux, p.uy, p.distance);
            slide(edges[p.edge].a, -p.ux, -p.uy, p.distance);
            slide(edges[p.edge].b, -p.ux, -p.uy, p.distance);
        }
        moveWithinClearance(pairs, edges, step, cut, x);
        isChecked = false;

        work += terms.terms.size() + 4 * pairs.size() + n;
        // Converged when the nodes no longer want to move, not when they cannot: a crowded
        // start moves little per step and still has far to go.
        const bool isLast =
            it == iterations || wanted < 1e-3 * n || work + tree.visits() > workBudget;
        if (it % CHECK_EVERY == 0 || isLast) {
            isChecked = true;
            if (isPlane(x)) {
                result.isVerified = true;
                verified = x;
                const double now = stressOf(terms, x);
                if (now > (1 - SETTLED) * checkedStress) {
                    break;
                }
                checkedStress = now;
            } else if (result.isVerified) {
                // The doubles promised a plane drawing, but the snap to the grid may close a
                // narrow gap: back to the last drawing the check saw, with shorter steps.
                x = verified;
                stepShare *= 0.5;
                if (++failures == 3) {
                    break;
                }
            }
        }
        if (isLast) {
            break;
        }
    }
    if (!isChecked && isPlane(x)) {
        result.isVerified = true;
        verified = x;
    }
    if (result.isVerified) {
        result.points = std::move(verified);
        result.stress = stressOf(terms, result.points);
    }
    return result;
}

bool widenGaps(const EmbeddedGraph& g, std::vector<Point>& x, const PlaneCheck& isPlane) {
    const std::uint32_t n = g.nodeCount();
    std::vector<Edge> edges;
    double total = 0;
    for (std::uint32_t a = 0; a < n; ++a) {
        for (std::uint32_t p = g.offsets[a]; p < g.offsets[a + 1]; ++p) {
            if (a < g.adjacency[p]) {
                const std::uint32_t b = g.adjacency[p];
                edges.push_back({a, b});
                total += length(x[a].x - x[b].x, x[a].y - x[b].y);
            }
        }
    }
    if (edges.empty() || !(total > 0)) {
        return false;
    }
    // The refinement leaves nearly every gap above its room; the few it could not open (a
    // leaf squeezed against its sibling's edge) are what the eye and the snap to the grid
    // notice, so only nodes under this share of their edges' length (or of the mean edge, if
    // shorter) move, straight away from what is too close, and nothing else does. Measured
    // against the node's own edges, a nested triangulation's small inner levels are left as
    // they are: their gaps are in scale with their edges and opening them costs everything.
    const double mean = total / static_cast<double>(edges.size());
    constexpr std::uint32_t SWEEPS = 8;
    std::vector<Point> y = x, step(n);
    std::vector<double> maxStep(n), reach(n), cut(n), want(n);
    for (std::uint32_t v = 0; v < n; ++v) {
        double sum = 0;
        for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
            const Point& o = x[g.adjacency[p]];
            sum += length(x[v].x - o.x, x[v].y - o.y);
        }
        want[v] = 0.04 * std::min(mean, sum / (g.offsets[v + 1] - g.offsets[v]));
    }
    // A tree's crowded hubs gave 1.8 close pairs per node and edge; a nested triangulation's
    // levels give many more, and they are not what this can open.
    const std::size_t pairLimit = 4 * (static_cast<std::size_t>(n) + edges.size());
    std::vector<Pair> pairs, close;
    std::vector<double> along; // where on its edge each close pair's nearest point lies
    std::vector<std::uint64_t> seen(edges.size(), 0);
    std::uint64_t stamp = 0;
    double level = 0; // twice the narrowest gap of the last sweep, as a share of its width
    std::vector<std::uint32_t> nodeOrder;
    SegmentTree tree;
    bool moved = false;
    for (std::uint32_t sweep = 0; sweep < SWEEPS; ++sweep) {
        // First the gaps within the wanted width, every node reaching that far.
        for (std::uint32_t v = 0; v < n; ++v) {
            double shortest = std::numeric_limits<double>::infinity();
            for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
                const Point& o = y[g.adjacency[p]];
                shortest = std::min(shortest, length(y[v].x - o.x, y[v].y - o.y));
            }
            // A move stays a small share of the node's shortest edge, so the edges it drags
            // along keep their shape, and of the wanted width, so that pairs stay few.
            maxStep[v] = std::min(0.2 * shortest, 0.5 * want[v]);
            reach[v] = 0;
            step[v] = {0, 0};
            cut[v] = 1.0;
        }
        tree.build(edges, y, reach);
        tree.spatialOrder(y, nodeOrder);
        close.clear();
        stamp += n + 1u;
        for (const std::uint32_t v : nodeOrder) {
            tree.near(y[v], want[v], [&](std::uint32_t e) {
                const std::uint32_t a = edges[e].a, b = edges[e].b;
                // A long edge is in the tree as several pieces: one pair each.
                if (a == v || b == v || seen[e] == stamp + v) {
                    return;
                }
                seen[e] = stamp + v;
                const auto [t, dx, dy] = footOnSegment(y[v], y[a], y[b]);
                const double d = length(dx, dy);
                if (d >= want[v] || d <= 0) {
                    return;
                }
                close.push_back({v, e, d, dx / d, dy / d});
                along.push_back(t);
            });
            if (close.size() > pairLimit) {
                return false; // crowded throughout: not the few gaps this is for
            }
        }
        if (close.empty()) {
            break;
        }
        // Only the gaps within twice the narrowest (as shares of their width) open; every
        // other gap may close, but not below that level, so the narrowest can only widen.
        double narrowest = 1;
        for (const Pair& p : close) {
            narrowest = std::min(narrowest, p.distance / want[p.node]);
        }
        // A sweep that widened the narrowest gap by little is followed by more of the same,
        // and in a crowded drawing each sweep costs about what the whole rest of it does.
        if (narrowest < 1.1 * level / 2) {
            break;
        }
        level = std::min(1.0, 2 * narrowest);
        for (std::size_t i = 0; i < close.size(); ++i) {
            const Pair& p = close[i];
            const double open = level * want[p.node] - p.distance;
            if (open <= 0) {
                continue;
            }
            // The node takes half the opening, the edge's ends the rest by their share.
            const double t = along[i];
            const std::uint32_t a = edges[p.edge].a, b = edges[p.edge].b;
            step[p.node].x -= 0.5 * open * p.ux;
            step[p.node].y -= 0.5 * open * p.uy;
            step[a].x += 0.5 * (1 - t) * open * p.ux;
            step[a].y += 0.5 * (1 - t) * open * p.uy;
            step[b].x += 0.5 * t * open * p.ux;
            step[b].y += 0.5 * t * open * p.uy;
        }
        along.clear();
        for (std::uint32_t v = 0; v < n; ++v) {
            const double len = length(step[v].x, step[v].y);
            const double c = len > maxStep[v] ? maxStep[v] / len : 1.0;
            step[v] = {c * step[v].x, c * step[v].y};
            // Only moving nodes and the edges at them can close a gap.
            reach[v] = len > 0 ? maxStep[v] / SHARE : 0;
        }
        // Then the refinement's cut, but keeping every gap the wanted width away, so that no
        // gap is narrowed below it while another opens: a moving node or edge end closes no
        // more than SHARE of the gap beyond that width, and none of one already inside it.
        tree.build(edges, y, reach);
        pairs.clear();
        for (const std::uint32_t v : nodeOrder) {
            tree.near(y[v], level * want[v] + reach[v], [&](std::uint32_t e) {
                const std::uint32_t a = edges[e].a, b = edges[e].b;
                if (a == v || b == v) {
                    return;
                }
                const double bind = std::max({maxStep[v] * (reach[v] > 0),
                                              maxStep[a] * (reach[a] > 0),
                                              maxStep[b] * (reach[b] > 0)});
                if (bind <= 0) {
                    return;
                }
                const auto [t, dx, dy] = footOnSegment(y[v], y[a], y[b]);
                const double d = length(dx, dy);
                const double beyond = std::max(0.0, d - level * want[v]);
                if (SHARE * beyond >= bind) {
                    return;
                }
                pairs.push_back({v, e, beyond, d > 0 ? dx / d : 0, d > 0 ? dy / d : 0});
            });
            if (pairs.size() > pairLimit) {
                return false;
            }
        }
        moveWithinClearance(pairs, edges, step, cut, y);
        moved = true;
    }
    if (!moved || !isPlane(y)) {
        return false;
    }
    x = std::move(y);
    return true;
}

double sparseStress(const EmbeddedGraph& g, const std::vector<Point>& x) {
    return stressOf(buildTerms(g), x);
}

} // namespace svl::readable::detail
