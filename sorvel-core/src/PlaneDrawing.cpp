/*
 * Checks that a straight-line drawing on grid points is plane: no two nodes on one point, no edge
 * through a foreign node, no two edges crossing. Sweep visits the nodes in lexicographic order (x,
 * then y) and keeps the segments that span the current node in a set ordered from bottom to top.
 * Segments are compared exactly when they become neighbours in that set, on insertion or when the
 * one between them leaves. The first fault met ends the run, so the result is one fault and not a
 * full list.
 */
#include <sorvel/Assert.h>
#include <sorvel/PlaneDrawing.h>

#include <algorithm>
#include <numeric>
#include <set>

namespace svl {
namespace {

// Products of coordinate differences are formed in this wider type. The __extension__ keeps
// pedantic builds from warning about the non-standard __int128.
__extension__ typedef __int128 Int;

// The sign of the cross product (b - a) x (c - a): 1 when c lies left of the direction a to b, -1
// when right, 0 when collinear. For a = (0,0), b = (2,0), c = (1,1) it is 2*1 - 0*1 = 2, so 1.
// When a is lexicographically smaller than b, left means above.
int orient(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    Int v = Int(b.x - a.x) * Int(c.y - a.y) - Int(b.y - a.y) * Int(c.x - a.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

bool lexLess(const GridPoint& a, const GridPoint& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

// c on the closed segment ab, given that the three are collinear.
bool withinBox(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

// Holds node ids, not points. Since left comes first in sweep order, a segment is always inserted
// before it is erased; a vertical segment has its lower end as left.
struct Segment {
    std::uint32_t left; // node at the lexicographically smaller end
    std::uint32_t right;
};

class Sweep {
public:
    // Keeps a reference to points, which must outlive the Sweep, and indexes it with both ends of
    // every edge, so the ends must have been range-checked before.
    Sweep(const std::vector<GridPoint>& points,
          const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges)
        : m_p(points) {
        m_segments.reserve(edges.size());
        for (auto [u, v] : edges) {
            m_segments.push_back(lexLess(points[u], points[v]) ? Segment{u, v} : Segment{v, u});
        }
    }

    // Rules out coincident nodes and loops first, because the ordering and the pair test below
    // rely on segments of non-zero length and on distinct nodes having distinct points.
    DrawingFault run() {
        std::size_t n = m_p.size();
        std::vector<std::uint32_t> byPoint(n);
        std::iota(byPoint.begin(), byPoint.end(), 0u);
        std::sort(byPoint.begin(), byPoint.end(), [&](std::uint32_t a, std::uint32_t b) {
            // Equal points are ordered by node id, which makes the order total and puts the
            // smaller id first in a SAME_POINT fault.
            return lexLess(m_p[a], m_p[b]) || (m_p[a] == m_p[b] && a < b);
        });
        for (std::size_t i = 1; i < n; ++i) {
            if (m_p[byPoint[i - 1]] == m_p[byPoint[i]]) {
                return {DrawingFault::Kind::SAME_POINT, byPoint[i - 1], byPoint[i]};
            }
        }
        // An edge from a node to itself is reported as SAME_POINT with that node named twice.
        for (std::uint32_t e = 0; e < m_segments.size(); ++e) {
            if (m_segments[e].left == m_segments[e].right) {
                return {DrawingFault::Kind::SAME_POINT, m_segments[e].left, m_segments[e].left};
            }
        }
        // Segments grouped by the node where they start and where they end (counting sort).
        std::vector<std::uint32_t> startBegin(n + 1, 0), endBegin(n + 1, 0);
        // Counts go one slot up so that the prefix sums become start offsets. With three nodes and
        // segments starting at nodes 0, 0 and 2, the counts 0,2,0,1 sum to 0,2,2,3: node 0 owns
        // slots 0 and 1, node 1 none, node 2 slot 2.
        for (const Segment& s : m_segments) {
            ++startBegin[s.left + 1];
            ++endBegin[s.right + 1];
        }
        std::partial_sum(startBegin.begin(), startBegin.end(), startBegin.begin());
        std::partial_sum(endBegin.begin(), endBegin.end(), endBegin.begin());
        std::vector<std::uint32_t> starting(m_segments.size()), ending(m_segments.size());
        {
            // Moving write cursors, copied so that startBegin and endBegin remain intact for the
            // sweep.
            std::vector<std::uint32_t> s(startBegin.begin(), startBegin.end() - 1);
            std::vector<std::uint32_t> t(endBegin.begin(), endBegin.end() - 1);
            for (std::uint32_t e = 0; e < m_segments.size(); ++e) {
                starting[s[m_segments[e].left]++] = e;
                ending[t[m_segments[e].right]++] = e;
            }
        }
        Status status(Less{this});
        // Remembers each segment's place so it can be erased without a search. Iterators of a
        // std::set stay valid while other elements come and go.
        std::vector<Status::iterator> where(m_segments.size(), status.end());
        for (std::uint32_t p : byPoint) {
            // Segments ending at p leave before the search below and those starting at p enter
            // after it. Otherwise p would be found on its own edges and reported as a node they
            // pass through.
            for (std::uint32_t k = endBegin[p]; k < endBegin[p + 1]; ++k) {
                auto it = where[ending[k]];
                auto next = status.erase(it);
                // The erased segment separated these two; they are neighbours from now on and have
                // to be tested.
                if (next != status.end() && next != status.begin()) {
                    if (DrawingFault f = test(*std::prev(next), *next);
                        f.kind != DrawingFault::Kind::NONE) {
                        return f;
                    }
                }
            }
            // Every segment still in the status spans p; one through p would sit first at or
            // above it.
            auto above = status.lower_bound(PointKey{p});
            if (above != status.end() &&
                orient(m_p[m_segments[*above].left], m_p[m_segments[*above].right], m_p[p]) == 0) {
                // THROUGH_NODE carries the edge first and the node second, whereas CROSSING
                // carries two edges.
                return {DrawingFault::Kind::THROUGH_NODE, *above, p};
            }
            for (std::uint32_t k = startBegin[p]; k < startBegin[p + 1]; ++k) {
                std::uint32_t e = starting[k];
                auto it = status.insert(e).first;
                where[e] = it;
                // The new segment is tested against the neighbour below and then the one above.
                if (it != status.begin()) {
                    if (DrawingFault f = test(*std::prev(it), e);
                        f.kind != DrawingFault::Kind::NONE) {
                        return f;
                    }
                }
                if (auto next = std::next(it); next != status.end()) {
                    if (DrawingFault f = test(e, *next); f.kind != DrawingFault::Kind::NONE) {
                        return f;
                    }
                }
            }
        }
        return {};
    }

private:
    struct PointKey {
        std::uint32_t node;
    };

    // Orders the segments that span the sweep point from bottom to top. Only ever asked while
    // no two of them meet before the sweep point, where bottom-to-top is well defined: a new
    // segment is placed by where its left end lies, ties at a common left end by direction.
    struct Less {
        using is_transparent = void;
        // Makes the comparator depend on the Sweep's points and segments, so they must not change
        // while the set is in use.
        const Sweep* sweep;
        bool operator()(std::uint32_t a, std::uint32_t b) const { return sweep->below(a, b); }
        // True when the point is strictly above segment a. With its mirror below, lower_bound
        // finds the lowest segment that is not strictly under the point.
        bool operator()(std::uint32_t a, PointKey p) const {
            const Segment& s = sweep->m_segments[a];
            return orient(sweep->m_p[s.left], sweep->m_p[s.right], sweep->m_p[p.node]) > 0;
        }
        bool operator()(PointKey p, std::uint32_t a) const {
            const Segment& s = sweep->m_segments[a];
            return orient(sweep->m_p[s.left], sweep->m_p[s.right], sweep->m_p[p.node]) < 0;
        }
    };
    using Status = std::set<std::uint32_t, Less>;

    // Compares at the left end that comes later in the sweep, where both segments are present. For
    // a from (0,0) to (4,0) and b from (1,2) to (3,2), b starts later and orient gives 4*2 = 8, so
    // a is below b. Collinear segments fall back to their ids, so two different segments never
    // count as equal and the set drops neither.
    bool below(std::uint32_t a, std::uint32_t b) const {
        if (a == b) {
            return false;
        }
        const Segment& sa = m_segments[a];
        const Segment& sb = m_segments[b];
        const GridPoint& aL = m_p[sa.left];
        const GridPoint& bL = m_p[sb.left];
        // Here a starts later, so its left end is placed against b; if it lies on b's line, a's
        // right end decides.
        if (!(aL == bL) && lexLess(bL, aL)) {
            int o = orient(bL, m_p[sb.right], aL);
            if (o == 0) {
                o = orient(bL, m_p[sb.right], m_p[sa.right]);
            }
            return o != 0 ? o < 0 : a < b;
        }
        // With a common left end the starting points say nothing, so b's right end is used to
        // compare directions.
        const GridPoint& other = aL == bL ? m_p[sb.right] : bL;
        int o = orient(aL, m_p[sa.right], other);
        if (o == 0 && !(aL == bL)) {
            o = orient(aL, m_p[sa.right], m_p[sb.right]);
        }
        return o != 0 ? o > 0 : a < b;
    }

    // Compares two segments exactly, first by how many nodes they share. Neither may be a loop, or
    // the count of shared ends would be off; run has excluded those.
    DrawingFault test(std::uint32_t e, std::uint32_t f) const {
        const Segment& s = m_segments[e];
        const Segment& t = m_segments[f];
        std::uint32_t se[2] = {s.left, s.right};
        std::uint32_t te[2] = {t.left, t.right};
        int shared = 0;
        std::uint32_t q = 0, sOther = 0, tOther = 0;
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                if (se[i] == te[j]) {
                    ++shared;
                    q = se[i];
                    sOther = se[1 - i];
                    tOther = te[1 - j];
                }
            }
        }
        // Two edges between the same pair of nodes cover each other completely and are reported as
        // a crossing.
        if (shared == 2) {
            return {DrawingFault::Kind::CROSSING, e, f};
        }
        if (shared == 1) {
            const GridPoint& Q = m_p[q];
            const GridPoint& a = m_p[sOther];
            const GridPoint& b = m_p[tOther];
            // Different directions from the common node Q: the segments meet at Q and nowhere
            // else.
            if (orient(Q, a, b) != 0) {
                return {};
            }
            Int dot = Int(a.x - Q.x) * Int(b.x - Q.x) + Int(a.y - Q.y) * Int(b.y - Q.y);
            // Collinear but on opposite sides of Q, so they touch only there.
            if (dot <= 0) {
                return {};
            }
            // Overlapping from a common end: the nearer other end lies on the longer edge.
            Int la = Int(a.x - Q.x) * Int(a.x - Q.x) + Int(a.y - Q.y) * Int(a.y - Q.y);
            Int lb = Int(b.x - Q.x) * Int(b.x - Q.x) + Int(b.y - Q.y) * Int(b.y - Q.y);
            // With Q = (0,0), a = (1,1) and b = (3,3), la is 2 and lb is 18, so edge f passes
            // through a's node.
            return la < lb ? DrawingFault{DrawingFault::Kind::THROUGH_NODE, f, sOther}
                           : DrawingFault{DrawingFault::Kind::THROUGH_NODE, e, tOther};
        }
        const GridPoint& a = m_p[s.left];
        const GridPoint& b = m_p[s.right];
        const GridPoint& c = m_p[t.left];
        const GridPoint& d = m_p[t.right];
        int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
        // Touching cases come before the crossing test, so that an end lying on the other segment
        // is reported as a node on an edge.
        if (o1 == 0 && withinBox(a, b, c)) {
            return {DrawingFault::Kind::THROUGH_NODE, e, t.left};
        }
        if (o2 == 0 && withinBox(a, b, d)) {
            return {DrawingFault::Kind::THROUGH_NODE, e, t.right};
        }
        if (o3 == 0 && withinBox(c, d, a)) {
            return {DrawingFault::Kind::THROUGH_NODE, f, s.left};
        }
        if (o4 == 0 && withinBox(c, d, b)) {
            return {DrawingFault::Kind::THROUGH_NODE, f, s.right};
        }
        // Each segment's ends lie strictly on opposite sides of the other. For (0,0)-(2,2) and
        // (0,2)-(2,0) the signs are 1, -1, -1, 1, and both products are negative.
        if (o1 * o2 < 0 && o3 * o4 < 0) {
            return {DrawingFault::Kind::CROSSING, e, f};
        }
        return {};
    }

    const std::vector<GridPoint>& m_p;
    std::vector<Segment> m_segments;
};

} // namespace

DrawingFault checkPlaneDrawing(const std::vector<GridPoint>& points,
                               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges) {
    // Must come before the Sweep is built, since its constructor reads the points of every edge
    // end. A bad edge is reported as crossing itself, a pair the sweep never produces because it
    // tests only distinct segments.
    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (edges[e].first >= points.size() || edges[e].second >= points.size()) {
            SVL_ASSERT(!"an edge end is no node of the drawing");
            const auto id = static_cast<std::uint32_t>(e);
            return {DrawingFault::Kind::CROSSING, id, id};
        }
    }
    return Sweep(points, edges).run();
}

} // namespace svl
