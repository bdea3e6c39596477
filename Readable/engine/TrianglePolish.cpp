// The last pass for triangulations: each inner node in turn moves to a nearby point of the
// kernel of its neighbours' polygon where the smallest angles it touches (its own and its
// neighbours' next to it) are wider and its edges spread less in length (the slope of the
// spread, std/mean, over all edges, taken at the start of each sweep). The stress-driven
// refinement spends nothing on angles, and a stacked triangulation's hubs and nests leave it
// thin wedges it has no reason to open; its stress hardly notices a move inside one star.
//
// Exactness: a drawing of a triangulation whose outer triangle stays and whose inner
// triangles all keep their turn is an embedding, and a node strictly inside the kernel of its
// neighbours' polygon keeps the turn of every triangle at it. Candidates are tested against
// every triangle of the star with a margin: no gap or edge of the star shrinks below a floor,
// its own narrowest (or a set share of the mean edge, when that is less), and a floor well
// above the drawing's narrowest may give way by half; the frame's exact check decides in the
// end, and the old drawing stays if it fails.
//
// The search is a pattern search per node: a few directions, the step halved when none of them
// gains. Angles are kept per dart (the angle at the dart's source from it to the next dart
// round), so an evaluation costs O(degree) angles, and a node's neighbours' other angles are
// looked up once per node (for neighbours of bounded degree): a sweep costs O(m) angle
// evaluations per pattern step.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

constexpr double TAU = 6.283185307179586;
constexpr std::uint32_t DIRECTIONS = 6;
/// Up to this degree a neighbour's other angles count in a move's score.
constexpr std::uint32_t MAX_EXACT_DEGREE = 64;

/// atan2 to about 1e-5 (Abramowitz and Stegun 4.4.49 on [0, 1], folded): the angles only
/// rank candidates, and the library's atan2 was most of the pass's time.
double fastAtan2(double y, double x) {
    const double ax = std::abs(x), ay = std::abs(y);
    const double hi = std::max(ax, ay);
    if (!(hi > 0)) {
        return 0;
    }
    const double z = std::min(ax, ay) / hi;
    const double z2 = z * z;
    double a =
        z * (0.9998660 + z2 * (-0.3302995 + z2 * (0.1801410 + z2 * (-0.0851330 + z2 * 0.0208351))));
    if (ay > ax) {
        a = 0.25 * TAU - a;
    }
    if (x < 0) {
        a = 0.5 * TAU - a;
    }
    return y < 0 ? -a : a;
}

double angleBetween(double ax, double ay, double bx, double by, double sense) {
    // From a to b turning the way the faces are traced; in [0, 2 pi).
    const double a = fastAtan2(sense * (ax * by - ay * bx), ax * bx + ay * by);
    return a < 0 ? a + TAU : a;
}

double length(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

/// Over the darts, so each edge counts twice and the mean is the same.
double meanEdge(const EmbeddedGraph& g, const Darts& darts, const std::vector<Point>& x) {
    double total = 0;
    for (std::uint32_t p = 0; p < g.adjacency.size(); ++p) {
        const Point& a = x[darts.source[p]];
        const Point& b = x[g.adjacency[p]];
        total += length(a.x - b.x, a.y - b.y);
    }
    return total / static_cast<double>(g.adjacency.size());
}

} // namespace

double lowestFaceHeight(const Darts& darts, const std::vector<Point>& x) {
    double lowest = std::numeric_limits<double>::infinity();
    for (std::uint32_t f = 0; f < darts.faceStart.size(); ++f) {
        const std::uint32_t p = darts.faceStart[f];
        const Point& a = x[darts.source[p]];
        const Point& b = x[darts.source[darts.next[p]]];
        const Point& c = x[darts.source[darts.next[darts.next[p]]]];
        const double doubled = std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        const double longest = std::max({length(b.x - a.x, b.y - a.y), length(c.x - b.x, c.y - b.y),
                                         length(a.x - c.x, a.y - c.y)});
        lowest = std::min(lowest, doubled / longest);
    }
    return lowest;
}

void stretchForGrid(const EmbeddedGraph& g, const Darts& darts, std::vector<Point>& x) {
    const double mean = meanEdge(g, darts, x);
    const double narrowest = lowestFaceHeight(darts, x);
    const Box box = boundingBox(x);
    const double extent = box.extent();
    if (!(mean > 0) || !(narrowest > 0) || !(extent > 0)) {
        return;
    }
    // The frame snaps at a whole factor of at least 1 toward a mean edge of 100 units: a
    // drawing whose mean edge is longer is snapped as it is. Stretched so that its narrowest gap
    // spans GAP_UNITS, the rounding moves no corner by more than a small share of it, and the
    // snapped drawing shows the gaps the doubles have; a drawing that resolves at the frame's
    // own scale is left to it, and the grid stays well inside the frame's limit.
    constexpr double FRAME_EDGE = 100;
    constexpr double GAP_UNITS = 8;
    constexpr double EXTENT_LIMIT = 0x1p21;
    const double wanted = std::min(GAP_UNITS * mean / narrowest, EXTENT_LIMIT * mean / extent);
    if (!(wanted > 2 * FRAME_EDGE)) {
        return;
    }
    stretchFromCorner(x, box, wanted / mean);
}

bool polishTriangulation(const EmbeddedGraph& g, const Darts& darts, std::vector<Point>& x,
                         const PlaneCheck& isPlane, const PolishSettings& settings) {
    const std::uint32_t n = g.nodeCount();
    if (n < 4 || g.adjacency.size() != 6 * static_cast<std::size_t>(n) - 12) {
        return false;
    }
    const auto faces = static_cast<std::uint32_t>(darts.faceStart.size());
    // The outer triangle is the face of largest area; the inner faces all turn the other way.
    std::uint32_t outer = 0;
    double outerArea = 0;
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint32_t p = darts.faceStart[f];
        const Point& a = x[darts.source[p]];
        const Point& b = x[darts.source[darts.next[p]]];
        const Point& c = x[darts.source[darts.next[darts.next[p]]]];
        const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::abs(area) > std::abs(outerArea)) {
            outerArea = area;
            outer = f;
        }
    }
    if (!(std::abs(outerArea) > 0)) {
        return false;
    }
    std::vector<char> isOuter(n, 0);
    for (std::uint32_t p = darts.faceStart[outer], i = 0; i < 3; ++i, p = darts.next[p]) {
        isOuter[darts.source[p]] = 1;
    }

    const double mean = meanEdge(g, darts, x);
    if (!(mean > 0)) {
        return false;
    }

    auto succ = [&](std::uint32_t p) {
        const std::uint32_t v = darts.source[p];
        return p + 1 == g.offsets[v + 1] ? g.offsets[v] : p + 1;
    };
    auto pred = [&](std::uint32_t p) {
        const std::uint32_t v = darts.source[p];
        return p == g.offsets[v] ? g.offsets[v + 1] - 1 : p - 1;
    };
    // Which way a rotation turns in the drawing, the same at every node of a plane one.
    double sense = 0;
    {
        std::uint32_t v = 0;
        while (v < n && isOuter[v] != 0) {
            ++v;
        }
        const std::uint32_t p = g.offsets[v];
        const Point& o = x[v];
        const Point& a = x[g.adjacency[p]];
        const Point& b = x[g.adjacency[succ(p)]];
        const double c = (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
        sense = c > 0 ? 1.0 : -1.0;
    }

    std::vector<Point> y = x;
    std::vector<double> angle(g.adjacency.size()); // at source[p], from p to succ(p)
    auto angleAt = [&](std::uint32_t p) {
        const Point& o = y[darts.source[p]];
        const Point& a = y[g.adjacency[p]];
        const Point& b = y[g.adjacency[succ(p)]];
        return angleBetween(a.x - o.x, a.y - o.y, b.x - o.x, b.y - o.y, sense);
    };
    for (std::uint32_t p = 0; p < g.adjacency.size(); ++p) {
        angle[p] = angleAt(p);
    }

    // For each neighbour u: the smallest angle at u that v's move leaves as it is.
    std::vector<double> otherMin;
    std::vector<double> span; // the link edges' lengths, the star's outer sides
    std::vector<Point> cand;
    const double gapFloor = settings.gapShare * mean;
    const double pairFloor = settings.pairShare * mean;
    // The drawing's shortest edge and narrowest gap, below which no floor gives way.
    double shortestEdge = std::numeric_limits<double>::infinity();
    for (std::uint32_t p = 0; p < g.adjacency.size(); ++p) {
        const Point& a = x[darts.source[p]];
        const Point& b = x[g.adjacency[p]];
        shortestEdge = std::min(shortestEdge, length(a.x - b.x, a.y - b.y));
    }
    const double narrowestGap = lowestFaceHeight(darts, x);

    double lengthPivot = 0, lengthCoefficient = 0; // set per sweep, below
    struct Score {
        double value;
        bool isValid;
    };
    auto evaluate = [&](std::uint32_t v, const Point& q, double ownFloor, double cornerFloor,
                        double edgeFloor) -> Score {
        const std::uint32_t b = g.offsets[v], e = g.offsets[v + 1];
        const std::uint32_t k = e - b;
        double value = 0;
        // Every triangle at v keeps its turn, with room.
        for (std::uint32_t p = b; p < e; ++p) {
            const Point& a = y[g.adjacency[p]];
            const Point& c = y[g.adjacency[succ(p)]];
            const double cross = sense * ((a.x - q.x) * (c.y - q.y) - (a.y - q.y) * (c.x - q.x));
            const double l = length(a.x - q.x, a.y - q.y);
            // v's height over the link edge bounds its distance to every node outside the
            // star as well; the corners' heights over v's edges are their gaps to them.
            const double longer = std::max(l, length(c.x - q.x, c.y - q.y));
            if (!(cross > ownFloor * span[p - b]) || !(cross > cornerFloor * longer) ||
                !(l > edgeFloor)) {
                return {0, false};
            }
            value -= lengthCoefficient * l * (0.5 * l - lengthPivot);
        }
        // The angles at v.
        double own = TAU;
        for (std::uint32_t p = b; p < e; ++p) {
            const Point& a = y[g.adjacency[p]];
            const Point& c = y[g.adjacency[succ(p)]];
            own = std::min(own, angleBetween(a.x - q.x, a.y - q.y, c.x - q.x, c.y - q.y, sense));
        }
        value += std::min(1.0, own * k / TAU);
        // At each neighbour u, the two angles either side of the edge to v.
        for (std::uint32_t p = b, i = 0; p < e; ++p, ++i) {
            const std::uint32_t u = g.adjacency[p];
            const std::uint32_t t = darts.twin[p];
            const Point& o = y[u];
            const Point& before = y[g.adjacency[pred(t)]];
            const Point& after = y[g.adjacency[succ(t)]];
            const double qx = q.x - o.x, qy = q.y - o.y;
            const double a1 = angleBetween(before.x - o.x, before.y - o.y, qx, qy, sense);
            const double a2 = angleBetween(qx, qy, after.x - o.x, after.y - o.y, sense);
            const double m = std::min({a1, a2, otherMin[i]});
            const double ku = g.offsets[u + 1] - g.offsets[u];
            value += std::min(1.0, m * ku / TAU);
        }
        return {value, true};
    };

    // The spread's slope: d(std/mean)/dl_i = (l_i - T) m / (cv (sum l)^2), T = sum l^2 / sum l,
    // so edges longer than T want to shrink and shorter ones to grow, in proportion. Scaled to
    // the angle term's units (one node's ratio is 1/n of the mean), lengthWeight trades the
    // two measures one for one at 1.
    auto measureSpread = [&] {
        double sum = 0, squares = 0;
        for (std::uint32_t p = 0; p < g.adjacency.size(); ++p) {
            const Point& a = y[darts.source[p]];
            const Point& b = y[g.adjacency[p]];
            const double l = length(a.x - b.x, a.y - b.y);
            sum += l;
            squares += l * l;
        }
        const double m = 0.5 * static_cast<double>(g.adjacency.size());
        sum *= 0.5;
        squares *= 0.5;
        const double cv = std::sqrt(std::max(m * squares / (sum * sum) - 1, 1e-6));
        lengthPivot = squares / sum;
        lengthCoefficient = settings.lengthWeight * n * m / (cv * sum * sum);
    };
    // The pattern's directions, turned by half their spacing every other round.
    std::array<Point, 2 * DIRECTIONS> directions;
    for (std::uint32_t d = 0; d < 2 * DIRECTIONS; ++d) {
        const double phi = TAU * (d % DIRECTIONS + 0.5 * (d / DIRECTIONS)) / DIRECTIONS;
        directions[d] = {std::cos(phi), std::sin(phi)};
    }
    bool moved = false;
    std::vector<std::uint32_t> activeUntil(n, 0);
    for (std::uint32_t sweep = 0; sweep < settings.sweeps; ++sweep) {
        measureSpread();
        for (std::uint32_t v = 0; v < n; ++v) {
            if (isOuter[v] != 0 || activeUntil[v] < sweep) {
                continue;
            }
            const std::uint32_t b = g.offsets[v], e = g.offsets[v + 1];
            otherMin.clear();
            for (std::uint32_t p = b; p < e; ++p) {
                const std::uint32_t u = g.adjacency[p];
                const std::uint32_t t = darts.twin[p];
                const std::uint32_t s = pred(t);
                // A hub's own smallest angle is far below anything one neighbour's move can
                // change; looking it up would cost the hub's degree for every neighbour.
                double m = TAU;
                if (g.offsets[u + 1] - g.offsets[u] <= MAX_EXACT_DEGREE) {
                    for (std::uint32_t r = g.offsets[u]; r < g.offsets[u + 1]; ++r) {
                        if (r != t && r != s) {
                            m = std::min(m, angle[r]);
                        }
                    }
                }
                otherMin.push_back(m);
            }
            // The floors: never nearer a link edge or a neighbour than now, unless now is
            // already above the set share of the mean edge.
            double own = 1e300, corner = 1e300, shortest = 1e300;
            span.clear();
            const Point o = y[v];
            for (std::uint32_t p = b; p < e; ++p) {
                const Point& a = y[g.adjacency[p]];
                const Point& c = y[g.adjacency[succ(p)]];
                const double len = length(c.x - a.x, c.y - a.y);
                span.push_back(len);
                const double cross =
                    sense * ((a.x - o.x) * (c.y - o.y) - (a.y - o.y) * (c.x - o.x));
                own = std::min(own, cross / len);
                corner = std::min(corner, cross / std::max(length(a.x - o.x, a.y - o.y),
                                                           length(c.x - o.x, c.y - o.y)));
                shortest = std::min(shortest, length(a.x - o.x, a.y - o.y));
            }
            // A floor above twice the drawing's narrowest may give way by the set share: a
            // node boxed in by its own shortest edge could not reach the wider angles just
            // past it, and nothing comes near the narrowest that the eye or the grid sees.
            auto relaxed = [&](double floor, double narrowest) {
                return std::min(floor, std::max(settings.relax * floor, 2 * narrowest));
            };
            const double ownFloor = 0.999 * relaxed(std::min(own, pairFloor), shortestEdge);
            const double cornerFloor = 0.999 * relaxed(std::min(corner, gapFloor), narrowestGap);
            const double edgeFloor = 0.999 * relaxed(std::min(shortest, pairFloor), shortestEdge);
            Score best = evaluate(v, o, ownFloor, cornerFloor, edgeFloor);
            if (!best.isValid) {
                continue; // the doubles disagree with the drawing here: leave it
            }
            Point at = o;
            double step = settings.stepShare * shortest;
            for (std::uint32_t round = 0; round < settings.rounds; ++round) {
                bool gained = false;
                const Point* turn = directions.data() + (round % 2) * DIRECTIONS;
                for (std::uint32_t d = 0; d < DIRECTIONS; ++d) {
                    const Point q{at.x + step * turn[d].x, at.y + step * turn[d].y};
                    const Score s = evaluate(v, q, ownFloor, cornerFloor, edgeFloor);
                    if (s.isValid && s.value > best.value + 1e-9) {
                        best = s;
                        at = q;
                        gained = true;
                    }
                }
                if (!gained) {
                    step *= 0.5;
                }
            }
            if (at.x == o.x && at.y == o.y) {
                continue;
            }
            y[v] = at;
            moved = true;
            // A star that did not change cannot find more; one that did is looked at again.
            if (length(at.x - o.x, at.y - o.y) > settings.settle * shortest) {
                activeUntil[v] = sweep + 1;
                for (std::uint32_t p = b; p < e; ++p) {
                    activeUntil[g.adjacency[p]] = sweep + 1;
                }
            }
            for (std::uint32_t p = b; p < e; ++p) {
                angle[p] = angleAt(p);
                const std::uint32_t t = darts.twin[p];
                angle[pred(t)] = angleAt(pred(t));
                angle[t] = angleAt(t);
            }
        }
    }
    if (!moved) {
        return false;
    }
    // Thin gaps stay thin; the grid that checks the drawing must show them, not round them
    // away (or into near-contacts that the exact check still passes).
    stretchForGrid(g, darts, y);
    if (!isPlane(y)) {
        return false;
    }
    x = std::move(y);
    return true;
}

} // namespace svl::readable::detail
