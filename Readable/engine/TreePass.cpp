// The last pass for trees: each leaf turns about its parent toward even angles between the
// parent's edges. A tree has one face, so where a leaf may go is limited by clearance alone,
// and a leaf's move changes one edge: whether the drawing stays plane is a question about that
// edge and what lies near it, answered from a uniform grid of nodes and of edge boxes.
//
// A leaf moves to the even spacing of its run (the leaves between two of its parent's other
// edges), half way there, or to the bisector of its two neighbouring edges, at its length or
// shorter, whichever is first allowed: the smaller of its two angles may not shrink, so the
// parent's smallest angle never does, and its new edge and end must keep clear of every other
// node and edge by the leaf's old clearance or a fixed share of the mean edge, whichever is
// less, so no gap of the drawing closes below its narrowest. The angular order about the
// parent, the embedding, is kept. A last sweep moves the leaves closest to another node in or
// out along their edges where that doubles the gap.
//
// Layout: the grid's cells are vectors of node and of edge ids, an edge in every cell its box
// meets; a leaf's move updates its own edge's cells. The doubles are trusted only as far as
// the exact check at the end confirms them; the old drawing is kept otherwise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;
constexpr std::size_t VISIT_BUDGET = 2048;


double turn(const Point& a, const Point& b, const Point& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

/// Whether segments ab and cd share a point, ends included; meant for pairs without a common end.
bool meets(const Point& a, const Point& b, const Point& c, const Point& d) {
    const double d1 = turn(a, b, c), d2 = turn(a, b, d), d3 = turn(c, d, a), d4 = turn(c, d, b);
    return ((d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0)) &&
           ((d3 <= 0 && d4 >= 0) || (d3 >= 0 && d4 <= 0));
}

/// Angle of b seen from a, in [0, 2 pi).
double angleOf(const Point& a, const Point& b) {
    const double t = std::atan2(b.y - a.y, b.x - a.x);
    return t < 0 ? t + TWO_PI : t;
}

/// Counter-clockwise turn from angle `from` to angle `to`, in [0, 2 pi).
double ccw(double from, double to) {
    double d = std::fmod(to - from, TWO_PI);
    return d < 0 ? d + TWO_PI : d;
}

class Grid {
public:
    Grid(const std::vector<Point>& x, const std::vector<std::uint32_t>& ea,
         const std::vector<std::uint32_t>& eb, double cell)
        : m_x(x), m_ea(ea), m_eb(eb) {
        double loX = x[0].x, hiX = x[0].x, loY = x[0].y, hiY = x[0].y;
        for (const Point& p : x) {
            loX = std::min(loX, p.x);
            hiX = std::max(hiX, p.x);
            loY = std::min(loY, p.y);
            hiY = std::max(hiY, p.y);
        }
        // Leaves move little, but a margin of cells keeps a moved one inside the grid's reach;
        // the ends clamp whatever lands beyond. A compact drawing (a tree of hubs) holds many
        // nodes per mean edge squared, so the cells follow the density, about two nodes each,
        // and are never finer than the queries' margin.
        const double density =
            std::sqrt(2 * (hiX - loX) * (hiY - loY) / static_cast<double>(x.size()));
        m_cell = std::max(cell, density);
        const double limit = 4.0 * static_cast<double>(x.size()) + 64;
        while (((hiX - loX) / m_cell + 3) * ((hiY - loY) / m_cell + 3) > limit) {
            m_cell *= 1.5;
        }
        m_loX = loX - m_cell;
        m_loY = loY - m_cell;
        m_columns = static_cast<std::uint32_t>((hiX - loX) / m_cell) + 3;
        m_rows = static_cast<std::uint32_t>((hiY - loY) / m_cell) + 3;
        m_nodes.resize(static_cast<std::size_t>(m_columns) * m_rows);
        m_edges.resize(m_nodes.size());
        for (std::uint32_t v = 0; v < x.size(); ++v) {
            m_nodes[cellOf(x[v])].push_back(v);
        }
        for (std::uint32_t e = 0; e < ea.size(); ++e) {
            forCells(x[ea[e]], x[eb[e]], 0,
                     [&](std::vector<std::uint32_t>&, std::size_t c) { m_edges[c].push_back(e); });
        }
    }

    void moveNode(std::uint32_t v, const Point& from, const Point& to) {
        remove(m_nodes[cellOf(from)], v);
        m_nodes[cellOf(to)].push_back(v);
    }

    void moveEdge(std::uint32_t e, const Point& fromA, const Point& fromB, const Point& toA,
                  const Point& toB) {
        forCells(fromA, fromB, 0,
                 [&](std::vector<std::uint32_t>&, std::size_t c) { remove(m_edges[c], e); });
        forCells(toA, toB, 0,
                 [&](std::vector<std::uint32_t>&, std::size_t c) { m_edges[c].push_back(e); });
    }

    /// Calls f(nodes of the cell, cell index) for every cell within `margin` of segment ab,
    /// row by row over the part of ab each row (grown by the margin) holds, so a long slanted
    /// edge visits a band of cells, not its box. The border rows and columns reach to infinity,
    /// as the clamp in coordinates() has it.
    template <typename F>
    void forCells(const Point& a, const Point& b, double margin, F f) {
        const auto r0 = coordinates(0, std::min(a.y, b.y) - margin).second;
        const auto r1 = coordinates(0, std::max(a.y, b.y) + margin).second;
        const double dy = b.y - a.y;
        const double slack = 1e-9 * m_cell + margin;
        for (std::uint32_t r = r0; r <= r1; ++r) {
            double lo = 0, hi = 1;
            if (dy != 0) {
                const double yLo =
                    r == 0 ? -std::numeric_limits<double>::infinity() : m_loY + r * m_cell - slack;
                const double yHi = r + 1 == m_rows ? std::numeric_limits<double>::infinity()
                                                   : m_loY + (r + 1) * m_cell + slack;
                double t1 = (yLo - a.y) / dy, t2 = (yHi - a.y) / dy;
                if (t1 > t2) {
                    std::swap(t1, t2);
                }
                lo = std::max(lo, t1);
                hi = std::min(hi, t2);
                if (lo > hi) {
                    continue;
                }
            }
            const double xa = a.x + lo * (b.x - a.x), xb = a.x + hi * (b.x - a.x);
            const auto c0 = coordinates(std::min(xa, xb) - margin, 0).first;
            const auto c1 = coordinates(std::max(xa, xb) + margin, 0).first;
            for (std::uint32_t c = c0; c <= c1; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * m_columns + c;
                f(m_nodes[i], i);
            }
        }
    }

    const std::vector<std::uint32_t>& nodesIn(std::size_t c) const { return m_nodes[c]; }
    const std::vector<std::uint32_t>& edgesIn(std::size_t c) const { return m_edges[c]; }

private:
    std::pair<std::uint32_t, std::uint32_t> coordinates(double px, double py) const {
        const double c = std::clamp((px - m_loX) / m_cell, 0.0, static_cast<double>(m_columns - 1));
        const double r = std::clamp((py - m_loY) / m_cell, 0.0, static_cast<double>(m_rows - 1));
        return {static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r)};
    }
    std::size_t cellOf(const Point& p) const {
        const auto [c, r] = coordinates(p.x, p.y);
        return static_cast<std::size_t>(r) * m_columns + c;
    }
    static void remove(std::vector<std::uint32_t>& cell, std::uint32_t id) {
        const auto it = std::find(cell.begin(), cell.end(), id);
        if (it != cell.end()) {
            *it = cell.back();
            cell.pop_back();
        }
    }

    const std::vector<Point>& m_x;
    const std::vector<std::uint32_t>& m_ea;
    const std::vector<std::uint32_t>& m_eb;
    double m_cell = 1, m_loX = 0, m_loY = 0;
    std::uint32_t m_columns = 1, m_rows = 1;
    std::vector<std::vector<std::uint32_t>> m_nodes, m_edges;
};

} // namespace

bool spreadLeaves(const EmbeddedGraph& g, std::vector<Point>& drawing, const PlaneCheck& isPlane) {
    const std::uint32_t n = g.nodeCount();
    if (n < 3 || g.adjacency.size() != 2 * static_cast<std::size_t>(n - 1)) {
        return false;
    }
    std::vector<std::uint32_t> ea, eb, edgeOfLeaf(n, UINT32_MAX);
    double total = 0;
    for (std::uint32_t a = 0; a < n; ++a) {
        for (std::uint32_t p = g.offsets[a]; p < g.offsets[a + 1]; ++p) {
            const std::uint32_t b = g.adjacency[p];
            if (a < b) {
                const auto e = static_cast<std::uint32_t>(ea.size());
                ea.push_back(a);
                eb.push_back(b);
                total += std::hypot(drawing[a].x - drawing[b].x, drawing[a].y - drawing[b].y);
                for (const std::uint32_t end : {a, b}) {
                    if (g.offsets[end + 1] - g.offsets[end] == 1) {
                        edgeOfLeaf[end] = e;
                    }
                }
            }
        }
    }
    const double mean = total / static_cast<double>(ea.size());
    if (!(mean > 0)) {
        return false;
    }
    // Gaps wider than this are not worth keeping at the parent's expense; narrower ones never
    // close further. A third of the mean edge held the rim of a complete binary tree still
    // (angle ratio 0.127 to 0.144); a tenth gave it 0.18 and left every gap a node's width.
    const double enough = 0.1 * mean;
    std::vector<Point> x = drawing;
    Grid grid(x, ea, eb, enough);
    // A node sits in one cell and a band visits each cell once; an edge spans several.
    std::vector<std::uint32_t> seenEdge(ea.size(), UINT32_MAX);
    std::uint32_t stamp = 0;

    // The squared clearances of leaf q and its edge from parent p if q stood at c: to the
    // nearest other node (pair) and between the leaf or its edge and a foreign edge or node
    // (edge), apart because the two gaps live on different scales. Stops early once either is
    // below its floor.
    struct Clearance {
        double pair, edge;
    };
    auto clearance = [&](std::uint32_t q, std::uint32_t p, const Point& c, const Clearance& floor) {
        Clearance least{std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::infinity()};
        const Point& pp = x[p];
        const std::uint32_t own = edgeOfLeaf[q];
        ++stamp;
        bool isCut = false;
        // Farther than enough from the new edge nothing matters: every floor is below it.
        const double boxLoX = std::min(pp.x, c.x) - enough, boxHiX = std::max(pp.x, c.x) + enough;
        const double boxLoY = std::min(pp.y, c.y) - enough, boxHiY = std::max(pp.y, c.y) + enough;
        std::size_t visits = 0;
        grid.forCells(
            pp, c, enough, [&](const std::vector<std::uint32_t>& nodes, std::size_t cell) {
                if (isCut) {
                    return;
                }
                // Every edge of a hub passes the cells about it, so near a big one a query
                // would cost its degree; past a budget the answer is zero, which blocks the
                // move (or, for the leaf where it stands, the leaf), and a star of 6000 leaves
                // stays linear.
                visits += nodes.size() + grid.edgesIn(cell).size();
                if (visits > VISIT_BUDGET) {
                    least = {0, 0};
                    isCut = true;
                    return;
                }
                for (const std::uint32_t w : nodes) {
                    if (w != q) {
                        if (x[w].x < boxLoX || x[w].x > boxHiX || x[w].y < boxLoY ||
                            x[w].y > boxHiY) {
                            continue;
                        }
                        const double dx = x[w].x - c.x, dy = x[w].y - c.y;
                        least.pair = std::min(least.pair, dx * dx + dy * dy);
                        if (w != p) {
                            least.edge = std::min(least.edge, footOnSegment(x[w], pp, c).squared());
                        }
                    }
                }
                for (const std::uint32_t e : grid.edgesIn(cell)) {
                    if (e == own || seenEdge[e] == stamp) {
                        continue;
                    }
                    seenEdge[e] = stamp;
                    const Point &a = x[ea[e]], &b = x[eb[e]];
                    if (std::max(a.x, b.x) < boxLoX || std::min(a.x, b.x) > boxHiX ||
                        std::max(a.y, b.y) < boxLoY || std::min(a.y, b.y) > boxHiY) {
                        continue;
                    }
                    least.edge = std::min(least.edge, footOnSegment(c, a, b).squared());
                    if (ea[e] != p && eb[e] != p && meets(pp, c, a, b)) {
                        least.edge = 0;
                    }
                }
                isCut = least.pair < floor.pair || least.edge < floor.edge;
            });
        return least;
    };

    std::vector<std::uint32_t> around;
    std::vector<std::pair<double, std::uint32_t>> byAngle;
    std::vector<double> target(n, 0);
    bool isMoved = false;
    std::vector<char> isActive(n, 1);
    std::vector<int> blockedIn(n, -2), movedIn(n, -2);
    constexpr int ROUNDS = 6;
    for (int round = 0; round < ROUNDS; ++round) {
        bool isMovedThisRound = false;
        for (std::uint32_t p = 0; p < n; ++p) {
            const std::uint32_t degree = g.offsets[p + 1] - g.offsets[p];
            // A parent none of whose leaves moved last round would try the same blocked moves.
            if (degree < 2 || !isActive[p]) {
                continue;
            }
            isActive[p] = 0;
            bool hasLeaf = false;
            for (std::uint32_t d = g.offsets[p]; d < g.offsets[p + 1]; ++d) {
                hasLeaf = hasLeaf || edgeOfLeaf[g.adjacency[d]] != UINT32_MAX;
            }
            if (!hasLeaf) {
                continue;
            }
            byAngle.clear();
            for (std::uint32_t d = g.offsets[p]; d < g.offsets[p + 1]; ++d) {
                byAngle.emplace_back(angleOf(x[p], x[g.adjacency[d]]), g.adjacency[d]);
            }
            std::sort(byAngle.begin(), byAngle.end());
            around.clear();
            for (const auto& [unused, u] : byAngle) {
                around.push_back(u);
            }
            // The even spacing of each run of leaves between two fixed edges; with no fixed
            // edge, all around starting from the first leaf.
            std::uint32_t first = 0;
            while (first < degree && edgeOfLeaf[around[first]] != UINT32_MAX) {
                ++first;
            }
            if (first == degree) {
                const double base = angleOf(x[p], x[around[0]]);
                for (std::uint32_t i = 0; i < degree; ++i) {
                    target[around[i]] = base + TWO_PI * i / degree;
                }
            } else {
                for (std::uint32_t i = 0; i < degree;) {
                    const std::uint32_t from = (first + i) % degree;
                    std::uint32_t k = 1;
                    while (k < degree && edgeOfLeaf[around[(from + k) % degree]] != UINT32_MAX) {
                        ++k;
                    }
                    const double a0 = angleOf(x[p], x[around[from]]);
                    const double span =
                        k == degree ? TWO_PI
                                    : ccw(a0, angleOf(x[p], x[around[(from + k) % degree]]));
                    for (std::uint32_t j = 1; j < k; ++j) {
                        target[around[(from + j) % degree]] = a0 + span * j / k;
                    }
                    i += k;
                }
            }
            for (std::uint32_t i = 0; i < degree; ++i) {
                const std::uint32_t q = around[i];
                if (edgeOfLeaf[q] == UINT32_MAX) {
                    continue;
                }
                // A leaf that found every move blocked last round, between neighbours that have
                // not moved since, would most likely find the same again.
                const std::uint32_t left = around[(i + degree - 1) % degree];
                const std::uint32_t right = around[(i + 1) % degree];
                if (blockedIn[q] == round - 1 && movedIn[left] < round - 1 &&
                    movedIn[right] < round - 1) {
                    blockedIn[q] = round;
                    continue;
                }
                const Point& pp = x[p];
                const double here = angleOf(pp, x[q]);
                const double before = angleOf(pp, x[left]);
                const double after = angleOf(pp, x[right]);
                const double wedge = degree == 2 ? TWO_PI : ccw(before, after);
                const double a = ccw(before, here);
                const double least = std::min(a, wedge - a);
                const double radius = std::hypot(x[q].x - pp.x, x[q].y - pp.y);
                const double t = ccw(before, target[q]);
                const double candidates[] = {t, 0.5 * (a + t), 0.5 * wedge};
                // A shorter leaf finds room to turn where a full-length one would meet its
                // cousins at the rim of a bushy tree.
                const double shortest = std::min(radius, 0.3 * mean);
                const double radii[] = {radius, std::max(0.7 * radius, shortest),
                                        std::max(0.5 * radius, shortest)};
                Clearance old{-1, -1};
                bool isDone = false;
                for (std::size_t k = 0; k < std::size(candidates) * std::size(radii) && !isDone;
                     ++k) {
                    const double c = candidates[k % std::size(candidates)];
                    const double r = radii[k / std::size(candidates)];
                    if (!(c > 0 && c < wedge) || std::min(c, wedge - c) < least ||
                        std::abs(c - a) < 1e-3 ||
                        (k >= std::size(candidates) && r == radii[k / std::size(candidates) - 1])) {
                        continue;
                    }
                    if (old.pair < 0) {
                        old = clearance(q, p, x[q], {0, 0});
                    }
                    if (!(old.pair > 0 && old.edge > 0)) {
                        break; // too crowded to look at within the budget
                    }
                    const double turnTo = before + c;
                    const Point to{pp.x + r * std::cos(turnTo), pp.y + r * std::sin(turnTo)};
                    const Clearance floor{std::min(old.pair, enough * enough),
                                          std::min(old.edge, enough * enough)};
                    const Clearance now = clearance(q, p, to, floor);
                    if (now.pair < floor.pair || now.edge < floor.edge) {
                        continue;
                    }
                    grid.moveNode(q, x[q], to);
                    grid.moveEdge(edgeOfLeaf[q], x[p], x[q], x[p], to);
                    x[q] = to;
                    isMovedThisRound = true;
                    isActive[p] = 1;
                    movedIn[q] = round;
                    isDone = true;
                }
                if (!isDone && old.pair >= 0) {
                    blockedIn[q] = round;
                }
            }
        }
        isMoved = isMoved || isMovedThisRound;
        if (!isMovedThisRound) {
            break;
        }
    }
    // Leaves a hub fans out at one radius stand an arc apart that its many children leave
    // short; at another radius, the angle kept, a crowded leaf steps out of its neighbours'
    // row. A step must double the leaf's nearest node gap; crowded is half of enough, so the
    // doubled gap still counts in full.
    const double crowded = 0.05 * mean;
    for (std::uint32_t q = 0; q < n; ++q) {
        if (edgeOfLeaf[q] == UINT32_MAX) {
            continue;
        }
        const std::uint32_t p = g.adjacency[g.offsets[q]];
        // Most leaves have no node that close: a look at the cells about the leaf says so
        // before a full query.
        bool isCrowded = false;
        grid.forCells(
            x[q], x[q], crowded, [&](const std::vector<std::uint32_t>& nodes, std::size_t) {
                for (const std::uint32_t w : nodes) {
                    const double ex = x[w].x - x[q].x, ey = x[w].y - x[q].y;
                    isCrowded = isCrowded || (w != q && ex * ex + ey * ey < crowded * crowded);
                }
            });
        if (!isCrowded) {
            continue;
        }
        Clearance old = clearance(q, p, x[q], {0, 0});
        if (!(old.pair < crowded * crowded) || !(old.pair > 0 && old.edge > 0)) {
            continue;
        }
        const Point pp = x[p];
        const double dx = x[q].x - pp.x, dy = x[q].y - pp.y;
        Point best = x[q];
        double bestPair = 4 * old.pair; // squared: twice the distance
        for (const double scale : {1.25, 0.8, 1.5, 0.65}) {
            const Point to{pp.x + scale * dx, pp.y + scale * dy};
            // An edge gap may give up to a third of itself, about 0.7 squared, for a node gap
            // doubled: the narrowest pairs of a hub's fan are far below its edge gaps.
            const Clearance floor{bestPair, 0.49 * std::min(old.edge, enough * enough)};
            const Clearance now = clearance(q, p, to, floor);
            if (now.pair >= floor.pair && now.edge >= floor.edge) {
                best = to;
                bestPair = now.pair;
            }
        }
        if (bestPair > 4 * old.pair) {
            grid.moveNode(q, x[q], best);
            grid.moveEdge(edgeOfLeaf[q], x[p], x[q], x[p], best);
            x[q] = best;
            isMoved = true;
        }
    }
    if (!isMoved || !isPlane(x)) {
        return false;
    }
    drawing = std::move(x);
    return true;
}

} // namespace svl::readable::detail
