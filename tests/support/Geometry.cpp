#include "Geometry.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace svl::test {

namespace {

__extension__ using Wide = __int128;

bool lexLess(const Point& a, const Point& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

std::string pointText(const Point& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::string edgeText(const EdgeList& g, std::size_t e) {
    return "edge " + std::to_string(e) + " (" + std::to_string(g.edges[e].first) + "-" +
           std::to_string(g.edges[e].second) + ")";
}

// Whether c, known to be collinear with a and b, lies on the closed segment ab.
bool onCollinearSegment(const Point& a, const Point& b, const Point& c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

bool onSegment(const Point& a, const Point& b, const Point& c) {
    return orientation(a, b, c) == 0 && onCollinearSegment(a, b, c);
}

// Whether edges e and f of g meet anywhere but at a common end; positions are distinct and
// no edge is a loop.
bool meetOutsideCommonEnd(const std::vector<Point>& pos, const EdgeList& g, std::size_t e,
                          std::size_t f) {
    const auto [a, b] = g.edges[e];
    const auto [c, d] = g.edges[f];
    if ((a == c && b == d) || (a == d && b == c)) {
        return true;
    }
    if (a == c || a == d || b == c || b == d) {
        // With one common end s they meet elsewhere only when they leave s in one direction.
        const unsigned s = (a == c || a == d) ? a : b;
        const Point& ps = pos[s];
        const Point& px = pos[s == a ? b : a];
        const Point& py = pos[(c == s) ? d : c];
        const Wide dot = Wide{px.x - ps.x} * (py.x - ps.x) + Wide{px.y - ps.y} * (py.y - ps.y);
        return orientation(ps, px, py) == 0 && dot > 0;
    }
    const Point &pa = pos[a], &pb = pos[b], &pc = pos[c], &pd = pos[d];
    const int o1 = orientation(pa, pb, pc), o2 = orientation(pa, pb, pd);
    const int o3 = orientation(pc, pd, pa), o4 = orientation(pc, pd, pb);
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        return true;
    }
    return (o1 == 0 && onCollinearSegment(pa, pb, pc)) ||
           (o2 == 0 && onCollinearSegment(pa, pb, pd)) ||
           (o3 == 0 && onCollinearSegment(pc, pd, pa)) ||
           (o4 == 0 && onCollinearSegment(pc, pd, pb));
}

std::string pairText(const EdgeList& g, std::size_t e, std::size_t f) {
    return edgeText(g, e) + " and " + edgeText(g, f) + " meet outside a common end";
}

// What both checks reject before any geometry: ends out of range and loops.
bool checkEdgeEnds(const std::vector<Point>& pos, const EdgeList& g, std::string& why) {
    if (pos.size() < g.nodes) {
        why = std::to_string(pos.size()) + " positions for " + std::to_string(g.nodes) + " nodes";
        return false;
    }
    for (std::size_t e = 0; e < g.edges.size(); ++e) {
        const auto [s, t] = g.edges[e];
        if (s >= g.nodes || t >= g.nodes) {
            why = edgeText(g, e) + " has an end that is not a node";
            return false;
        }
        if (s == t) {
            why = edgeText(g, e) + " is a loop";
            return false;
        }
    }
    return true;
}

std::string sharedPointText(const std::vector<Point>& pos, unsigned a, unsigned b) {
    return "nodes " + std::to_string(a) + " and " + std::to_string(b) + " share the point " +
           pointText(pos[a]);
}

std::string nodeOnEdgeText(const std::vector<Point>& pos, const EdgeList& g, unsigned v,
                           std::size_t e) {
    return "node " + std::to_string(v) + " at " + pointText(pos[v]) + " lies on " + edgeText(g, e);
}

// The sweep visits nodes in (x, y) order, which is a sweep by a line turned infinitesimally
// clockwise from vertical: no edge is parallel to it and no two nodes are on it at once. An edge
// runs from its lexicographically smaller end (`left`) to the other. The status holds the edges
// the line crosses, bottom to top; as long as no violation lies behind the line they do not
// cross, so comparing two of them at the later of their left ends orders them consistently.
class Sweep {
public:
    Sweep(const std::vector<Point>& pos, const EdgeList& g) : m_pos(pos), m_g(g) {
        const std::size_t m = g.edges.size();
        m_left.resize(m);
        m_right.resize(m);
        for (std::size_t e = 0; e < m; ++e) {
            const auto [s, t] = g.edges[e];
            const bool forward = lexLess(pos[s], pos[t]);
            m_left[e] = forward ? s : t;
            m_right[e] = forward ? t : s;
        }
    }

    bool run(std::string& why) {
        const unsigned n = m_g.nodes;
        std::vector<unsigned> order(n);
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
            return lexLess(m_pos[a], m_pos[b]) || (m_pos[a] == m_pos[b] && a < b);
        });
        for (unsigned i = 1; i < n; ++i) {
            if (m_pos[order[i - 1]] == m_pos[order[i]]) {
                why = sharedPointText(m_pos, order[i - 1], order[i]);
                return false;
            }
        }
        std::vector<std::vector<std::size_t>> starting(n), ending(n);
        for (std::size_t e = 0; e < m_g.edges.size(); ++e) {
            starting[m_left[e]].push_back(e);
            ending[m_right[e]].push_back(e);
        }
        Status status(Less{this});
        std::vector<Status::iterator> where(m_g.edges.size(), status.end());
        for (const unsigned v : order) {
            for (const std::size_t e : ending[v]) {
                auto it = status.erase(where[e]);
                if (it != status.begin() && it != status.end() &&
                    !checkPair(*std::prev(it), *it, why)) {
                    return false;
                }
            }
            auto above = status.lower_bound(Query{v});
            if (above != status.end() && side(*above, v) == 0) {
                why = nodeOnEdgeText(m_pos, m_g, v, *above);
                return false;
            }
            for (const std::size_t e : starting[v]) {
                auto [it, isNew] = status.insert(e);
                if (!isNew) {
                    why = pairText(m_g, *it, e);
                    return false;
                }
                where[e] = it;
                if (it != status.begin() && !checkPair(*std::prev(it), e, why)) {
                    return false;
                }
                if (std::next(it) != status.end() && !checkPair(e, *std::next(it), why)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    struct Query {
        unsigned node;
    };

    // Where node v lies against the line of edge e: 1 above, -1 below, 0 on it.
    int side(std::size_t e, unsigned v) const {
        return orientation(m_pos[m_left[e]], m_pos[m_right[e]], m_pos[v]);
    }

    // Whether edge e lies below edge f where the sweep line meets the later of their left ends.
    bool below(std::size_t e, std::size_t f) const {
        if (e == f) {
            return false;
        }
        const unsigned le = m_left[e], lf = m_left[f];
        if (le == lf) {
            // Edges leaving one node in one direction compare equal, and the insertion reports
            // their overlap.
            return orientation(m_pos[le], m_pos[m_right[e]], m_pos[m_right[f]]) > 0;
        }
        if (lexLess(m_pos[le], m_pos[lf])) {
            return side(e, lf) > 0;
        }
        return side(f, le) < 0;
    }

    struct Less {
        using is_transparent = void;
        const Sweep* sweep;
        bool operator()(std::size_t e, std::size_t f) const { return sweep->below(e, f); }
        bool operator()(std::size_t e, Query q) const { return sweep->side(e, q.node) > 0; }
        bool operator()(Query q, std::size_t e) const { return sweep->side(e, q.node) < 0; }
    };
    using Status = std::set<std::size_t, Less>;

    bool checkPair(std::size_t e, std::size_t f, std::string& why) const {
        if (meetOutsideCommonEnd(m_pos, m_g, e, f)) {
            why = pairText(m_g, std::min(e, f), std::max(e, f));
            return false;
        }
        return true;
    }

    const std::vector<Point>& m_pos;
    const EdgeList& m_g;
    std::vector<unsigned> m_left;
    std::vector<unsigned> m_right;
};

} // namespace

int orientation(const Point& a, const Point& b, const Point& c) {
    const Wide cross = Wide{b.x - a.x} * (c.y - a.y) - Wide{b.y - a.y} * (c.x - a.x);
    return (cross > 0) - (cross < 0);
}

bool isPlaneDrawing(const std::vector<Point>& pos, const EdgeList& g, std::string& why) {
    if (!checkEdgeEnds(pos, g, why)) {
        return false;
    }
    return Sweep(pos, g).run(why);
}

bool isPlaneDrawingSlow(const std::vector<Point>& pos, const EdgeList& g, std::string& why) {
    if (!checkEdgeEnds(pos, g, why)) {
        return false;
    }
    for (unsigned a = 0; a < g.nodes; ++a) {
        for (unsigned b = a + 1; b < g.nodes; ++b) {
            if (pos[a] == pos[b]) {
                why = sharedPointText(pos, a, b);
                return false;
            }
        }
    }
    for (std::size_t e = 0; e < g.edges.size(); ++e) {
        const auto [s, t] = g.edges[e];
        for (unsigned v = 0; v < g.nodes; ++v) {
            if (v != s && v != t && onSegment(pos[s], pos[t], pos[v])) {
                why = nodeOnEdgeText(pos, g, v, e);
                return false;
            }
        }
    }
    for (std::size_t e = 0; e < g.edges.size(); ++e) {
        for (std::size_t f = e + 1; f < g.edges.size(); ++f) {
            if (meetOutsideCommonEnd(pos, g, e, f)) {
                why = pairText(g, e, f);
                return false;
            }
        }
    }
    return true;
}

} // namespace svl::test
