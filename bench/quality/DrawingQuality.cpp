#include "DrawingQuality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <unordered_map>

namespace svl::quality {

namespace {

__extension__ using Wide = __int128;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct Pt {
    std::int64_t x, y;
};

Pt at(const Drawing& d, std::uint32_t v) {
    return {d.x[v], d.y[v]};
}

bool samePoint(const Pt& a, const Pt& b) {
    return a.x == b.x && a.y == b.y;
}

// Exact: coordinates within ±2^61 make every difference fit in 62 bits.
int orientation(const Pt& a, const Pt& b, const Pt& c) {
    const Wide det = Wide{b.x - a.x} * (c.y - a.y) - Wide{b.y - a.y} * (c.x - a.x);
    return (det > 0) - (det < 0);
}

// Whether c, collinear with a and b, lies on the closed segment ab.
bool withinBox(const Pt& a, const Pt& b, const Pt& c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

enum class Meeting { NONE, CROSSING, CONTACT };

// Two edges without a common end.
Meeting classifyDisjoint(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y)) {
        return Meeting::NONE;
    }
    const int o1 = orientation(a, b, c), o2 = orientation(a, b, d);
    const int o3 = orientation(c, d, a), o4 = orientation(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        return Meeting::CROSSING;
    }
    if ((o1 == 0 && withinBox(a, b, c)) || (o2 == 0 && withinBox(a, b, d)) ||
        (o3 == 0 && withinBox(c, d, a)) || (o4 == 0 && withinBox(c, d, b))) {
        return Meeting::CONTACT;
    }
    return Meeting::NONE;
}

// Edges u-v and u-w: they meet beyond u only when both leave u in one direction.
bool folded(const Pt& u, const Pt& v, const Pt& w) {
    const Wide dot = Wide{v.x - u.x} * (w.x - u.x) + Wide{v.y - u.y} * (w.y - u.y);
    return dot > 0 && orientation(u, v, w) == 0;
}

// A degree-0 node p inside the edge ab.
bool insideEdge(const Pt& a, const Pt& b, const Pt& p) {
    return !samePoint(a, p) && !samePoint(b, p) && orientation(a, b, p) == 0 && withinBox(a, b, p);
}

std::vector<std::uint32_t> degrees(const Drawing& d) {
    std::vector<std::uint32_t> deg(d.nodeCount(), 0);
    for (const auto& [u, v] : d.edges) {
        ++deg[u];
        ++deg[v];
    }
    return deg;
}

// Neighbours of v: adj[off[v] .. off[v + 1]).
struct Adjacency {
    std::vector<std::uint64_t> off;
    std::vector<std::uint32_t> adj;
};

Adjacency adjacency(const Drawing& d) {
    Adjacency a;
    a.off.assign(std::size_t{d.nodeCount()} + 1, 0);
    for (const auto& [u, v] : d.edges) {
        ++a.off[u + 1];
        ++a.off[v + 1];
    }
    std::partial_sum(a.off.begin(), a.off.end(), a.off.begin());
    a.adj.resize(2 * d.edges.size());
    std::vector<std::uint64_t> fill(a.off.begin(), a.off.end() - 1);
    for (const auto& [u, v] : d.edges) {
        a.adj[fill[u]++] = v;
        a.adj[fill[v]++] = u;
    }
    return a;
}

// Pairs of nodes at one point: sum over points of k (k - 1) / 2.
std::uint64_t coincidentPairs(const Drawing& d) {
    std::vector<std::uint32_t> order(d.nodeCount());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return d.x[a] != d.x[b] ? d.x[a] < d.x[b] : d.y[a] < d.y[b];
    });
    std::uint64_t pairs = 0;
    for (std::size_t i = 0, j = 0; i < order.size(); i = j) {
        while (j < order.size() && d.x[order[j]] == d.x[order[i]] &&
               d.y[order[j]] == d.y[order[i]]) {
            ++j;
        }
        const std::uint64_t k = j - i;
        pairs += k * (k - 1) / 2;
    }
    return pairs;
}

// Pairs of edges at a common node that leave it in one direction: the node's edges sorted by
// exact direction, then runs of equal direction.
std::uint64_t foldedPairs(const Drawing& d, const Adjacency& a) {
    std::uint64_t pairs = 0;
    std::vector<Pt> dirs;
    for (std::uint32_t u = 0; u < d.nodeCount(); ++u) {
        dirs.clear();
        for (std::uint64_t i = a.off[u]; i < a.off[u + 1]; ++i) {
            const Pt p = at(d, a.adj[i]);
            if (p.x != d.x[u] || p.y != d.y[u]) {
                dirs.push_back({p.x - d.x[u], p.y - d.y[u]});
            }
        }
        if (dirs.size() < 2) {
            continue;
        }
        // Upper half-plane (y > 0, or y == 0 and x > 0) first, then by turn.
        const auto half = [](const Pt& p) { return p.y > 0 || (p.y == 0 && p.x > 0) ? 0 : 1; };
        const auto cross = [](const Pt& p, const Pt& q) {
            return Wide{p.x} * q.y - Wide{p.y} * q.x;
        };
        std::sort(dirs.begin(), dirs.end(), [&](const Pt& p, const Pt& q) {
            const int hp = half(p), hq = half(q);
            return hp != hq ? hp < hq : cross(p, q) > 0;
        });
        for (std::size_t i = 0, j = 0; i < dirs.size(); i = j) {
            while (j < dirs.size() && half(dirs[j]) == half(dirs[i]) &&
                   cross(dirs[i], dirs[j]) == 0) {
                ++j;
            }
            const std::uint64_t k = j - i;
            pairs += k * (k - 1) / 2;
        }
    }
    return pairs;
}

// The quadtree's items: the edges as segments, then every node as a point, so that a leaf
// holding a node and an edge can test whether the node lies inside the edge (degree 0) and
// how far from it the node is.
struct Box {
    double x0, y0, x1, y1;
};

struct Segments {
    std::vector<Pt> a, b;
    std::vector<std::uint32_t> u, v; // ends; a node's point has u == v
    std::vector<double> ax, ay, bx, by;
    std::size_t edgeCount = 0;
};

Segments segmentsOf(const Drawing& d) {
    Segments s;
    const auto add = [&](std::uint32_t u, std::uint32_t v) {
        s.a.push_back(at(d, u));
        s.b.push_back(at(d, v));
        s.u.push_back(u);
        s.v.push_back(v);
        s.ax.push_back(static_cast<double>(d.x[u]));
        s.ay.push_back(static_cast<double>(d.y[u]));
        s.bx.push_back(static_cast<double>(d.x[v]));
        s.by.push_back(static_cast<double>(d.y[v]));
    };
    for (const auto& [u, v] : d.edges) {
        add(u, v);
    }
    s.edgeCount = d.edges.size();
    for (std::uint32_t v = 0; v < d.nodeCount(); ++v) {
        add(v, v);
    }
    return s;
}

// Conservative: true whenever some point of segment i lies within `reach` of the closed box,
// possibly more often. The box arrives widened by far more than the rounding of the doubles,
// so a segment within reach of the exact box always passes both tests.
bool touchesBox(const Segments& s, std::size_t i, const Box& box, double reach) {
    const double ax = s.ax[i], ay = s.ay[i], bx = s.bx[i], by = s.by[i];
    if (std::max(ax, bx) < box.x0 - reach || std::min(ax, bx) > box.x1 + reach ||
        std::max(ay, by) < box.y0 - reach || std::min(ay, by) > box.y1 + reach) {
        return false;
    }
    const double dx = bx - ax, dy = by - ay;
    const std::array<double, 4> side = {
        dx * (box.y0 - ay) - dy * (box.x0 - ax), dx * (box.y0 - ay) - dy * (box.x1 - ax),
        dx * (box.y1 - ay) - dy * (box.x0 - ax), dx * (box.y1 - ay) - dy * (box.x1 - ax)};
    const auto [lo, hi] = std::minmax_element(side.begin(), side.end());
    // side / |ab| is a corner's signed distance from the segment's line.
    const double margin = reach > 0 ? reach * std::sqrt(dx * dx + dy * dy) : 0;
    return *lo <= margin && *hi >= -margin;
}

// Large leaves: a pair test is a few comparisons, while every further level copies the long
// segments that cross it (a grid method's drawings are full of them) into more cells.
constexpr std::size_t LEAF_SIZE = 128;
constexpr int MAX_DEPTH = 40;

// How many of the edges among `ids` a single node has, for a node that has at least half of
// them; fewer when no node does or the probes miss it. A hint for splitting, never for
// correctness: the node is sought among the ends of three spread-out edges.
std::size_t hubEdges(const Segments& s, const std::vector<std::uint32_t>& ids) {
    std::array<std::uint32_t, 6> candidates{};
    std::size_t found = 0;
    for (std::size_t k = 0; k < ids.size() && found < candidates.size(); k += ids.size() / 3 + 1) {
        if (ids[k] < s.edgeCount) {
            candidates[found++] = s.u[ids[k]];
            candidates[found++] = s.v[ids[k]];
        }
    }
    std::size_t best = 0;
    for (std::size_t c = 0; c < found; ++c) {
        std::size_t count = 0;
        for (std::uint32_t i : ids) {
            count += i < s.edgeCount && (s.u[i] == candidates[c] || s.v[i] == candidates[c]);
        }
        best = std::max(best, count);
    }
    return best;
}

// Calls visit(ids) for every leaf of an adaptive quadtree over all items, each item in every
// leaf its segment comes within `reach` of (points are never widened). Two items within reach
// of each other therefore share a leaf: whichever leaf holds the point where they meet, or the
// node. Only the cells still to split are held, so memory stays near the size of the input.
template <typename Visit>
void forEachLeaf(const Segments& s, double reach, Visit&& visit) {
    const std::size_t count = s.a.size();
    double x0 = INF, y0 = INF, x1 = -INF, y1 = -INF;
    for (std::size_t i = 0; i < count; ++i) {
        x0 = std::min({x0, s.ax[i], s.bx[i]});
        x1 = std::max({x1, s.ax[i], s.bx[i]});
        y0 = std::min({y0, s.ay[i], s.by[i]});
        y1 = std::max({y1, s.ay[i], s.by[i]});
    }
    if (count == 0) {
        return;
    }
    const double size = std::max({x1 - x0, y1 - y0, 1.0});
    // Widening by a millionth of the cell's own size dwarfs rounding (1e-16 of the coordinates)
    // down to cells of 2^-40 of the drawing, the deepest there are.
    const double slack = 1e-6;
    struct Pending {
        Box box;
        int depth;
        std::vector<std::uint32_t> ids;
    };
    std::vector<Pending> stack;
    std::vector<std::uint32_t> all(count);
    std::iota(all.begin(), all.end(), 0u);
    stack.push_back({{x0, y0, x0 + size, y0 + size}, 0, std::move(all)});
    while (!stack.empty()) {
        Pending p = std::move(stack.back());
        stack.pop_back();
        const Box box = p.box;
        // The edges at one hub cost nothing in a leaf (see sortLeaf), so they do not count
        // towards its size: near a node of high degree the cells stay large.
        bool split = p.ids.size() - hubEdges(s, p.ids) > LEAF_SIZE && p.depth < MAX_DEPTH;
        std::array<std::vector<std::uint32_t>, 4> parts;
        std::array<Box, 4> boxes;
        if (split) {
            const double mx = (box.x0 + box.x1) / 2, my = (box.y0 + box.y1) / 2;
            boxes = {Box{box.x0, box.y0, mx, my}, Box{mx, box.y0, box.x1, my},
                     Box{box.x0, my, mx, box.y1}, Box{mx, my, box.x1, box.y1}};
            std::size_t total = 0, largest = 0;
            for (std::size_t c = 0; c < 4; ++c) {
                const double pad = slack * (boxes[c].x1 - boxes[c].x0);
                const Box wide{boxes[c].x0 - pad, boxes[c].y0 - pad, boxes[c].x1 + pad,
                               boxes[c].y1 + pad};
                for (std::uint32_t i : p.ids) {
                    if (touchesBox(s, i, wide, i < s.edgeCount ? reach : 0)) {
                        parts[c].push_back(i);
                    }
                }
                total += parts[c].size();
                largest = std::max(largest, parts[c].size());
            }
            // Every child holding nearly everything (segments through one spot): splitting
            // further only copies them.
            split = !(largest == p.ids.size() && total >= 3 * p.ids.size());
        }
        if (!split) {
            visit(p.ids);
            continue;
        }
        for (std::size_t c = 0; c < 4; ++c) {
            stack.push_back({boxes[c], p.depth + 1, std::move(parts[c])});
        }
    }
}

double pointSegmentDistance(const Segments& s, std::uint32_t point, std::uint32_t segment) {
    const double px = s.ax[point], py = s.ay[point];
    const double ax = s.ax[segment], ay = s.ay[segment];
    const double dx = s.bx[segment] - ax, dy = s.by[segment] - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

struct Scan {
    ContactCounts counts;
    double nodeEdgeBound = INF; // the least node-edge distance among pairs sharing a leaf
};

// A leaf's items, its edges grouped so that the pairs worth testing are enumerated without the
// pairs of edges at one hub: a leaf that could not be split usefully often holds the thousands
// of edges of one node, all adjacent to each other.
struct Leaf {
    std::vector<std::uint32_t> points;
    std::vector<std::vector<std::uint32_t>> groups; // the edges at one node each, then the rest
};

void sortLeaf(const Segments& s, const std::vector<std::uint32_t>& ids, Leaf& leaf) {
    leaf.points.clear();
    leaf.groups.clear();
    std::vector<std::uint32_t> rest;
    for (std::uint32_t i : ids) {
        (i < s.edgeCount ? rest : leaf.points).push_back(i);
    }
    std::unordered_map<std::uint32_t, std::uint32_t> ends;
    while (rest.size() > LEAF_SIZE) {
        ends.clear();
        std::uint32_t hub = 0, most = 0;
        for (std::uint32_t i : rest) {
            for (std::uint32_t v : {s.u[i], s.v[i]}) {
                if (++ends[v] > most) {
                    most = ends[v];
                    hub = v;
                }
            }
        }
        if (most * 4 < rest.size()) {
            break;
        }
        std::vector<std::uint32_t> atHub, others;
        for (std::uint32_t i : rest) {
            (s.u[i] == hub || s.v[i] == hub ? atHub : others).push_back(i);
        }
        leaf.groups.push_back(std::move(atHub));
        rest = std::move(others);
    }
    // The rest last: its pairs are tested among themselves, a hub's only against later groups.
    leaf.groups.push_back(std::move(rest));
}

// Calls pair(i, j) for every two edges of the leaf that are not both at one of its hubs.
template <typename Pair>
void forEachEdgePair(const Leaf& leaf, Pair&& pair) {
    for (std::size_t g = 0; g < leaf.groups.size(); ++g) {
        const std::vector<std::uint32_t>& group = leaf.groups[g];
        const bool isRest = g + 1 == leaf.groups.size();
        for (std::size_t x = 0; x < group.size(); ++x) {
            for (std::size_t y = isRest ? x + 1 : group.size(); y < group.size(); ++y) {
                pair(group[x], group[y]);
            }
            for (std::size_t h = g + 1; h < leaf.groups.size(); ++h) {
                for (std::uint32_t j : leaf.groups[h]) {
                    pair(group[x], j);
                }
            }
        }
    }
}

// Crossings and contacts of the drawing, and an upper bound on the node-edge distance.
Scan scan(const Drawing& d, const Segments& s) {
    const std::vector<std::uint32_t> deg = degrees(d);
    Scan out;
    // A meeting sits in every leaf holding its point, so the same pair can come up in several
    // leaves: the pairs found are collected and counted once.
    std::vector<std::uint64_t> crossing, touching;
    const auto key = [](std::uint32_t i, std::uint32_t j) {
        return std::uint64_t{std::min(i, j)} << 32 | std::max(i, j);
    };
    Leaf leaf;
    forEachLeaf(s, 0, [&](const std::vector<std::uint32_t>& ids) {
        sortLeaf(s, ids, leaf);
        forEachEdgePair(leaf, [&](std::uint32_t i, std::uint32_t j) {
            if (s.u[i] == s.u[j] || s.u[i] == s.v[j] || s.v[i] == s.u[j] || s.v[i] == s.v[j]) {
                return; // folded pairs are counted around their common node
            }
            const Meeting how = classifyDisjoint(s.a[i], s.b[i], s.a[j], s.b[j]);
            if (how != Meeting::NONE) {
                (how == Meeting::CROSSING ? crossing : touching).push_back(key(i, j));
            }
        });
        for (std::uint32_t p : leaf.points) {
            const std::uint32_t v = s.u[p];
            for (const std::vector<std::uint32_t>& group : leaf.groups) {
                for (std::uint32_t e : group) {
                    if (s.u[e] == v || s.v[e] == v) {
                        continue;
                    }
                    out.nodeEdgeBound = std::min(out.nodeEdgeBound, pointSegmentDistance(s, p, e));
                    if (deg[v] == 0 && insideEdge(s.a[e], s.b[e], s.a[p])) {
                        touching.push_back(key(p, e));
                    }
                }
            }
        }
    });
    const auto distinct = [](std::vector<std::uint64_t>& keys) {
        std::sort(keys.begin(), keys.end());
        return static_cast<std::uint64_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    };
    out.counts.crossings = distinct(crossing);
    out.counts.contacts = distinct(touching) + foldedPairs(d, adjacency(d)) + coincidentPairs(d);
    return out;
}

// The least distance, in scaled units, between a node and an edge not incident to it, given an
// upper bound found by `scan`: with every edge widened by the bound, each closer pair shares a
// leaf.
double nodeEdgeMin(const Drawing& d, const Segments& s, double bound) {
    if (bound == INF) {
        // No leaf held a node beside a foreign edge; any such pair bounds the distance.
        for (std::uint32_t v = 0; v < d.nodeCount() && s.edgeCount > 0; ++v) {
            if (v != s.u[0] && v != s.v[0]) {
                bound = pointSegmentDistance(s, static_cast<std::uint32_t>(s.edgeCount + v), 0);
                break;
            }
        }
    }
    if (bound == 0 || bound == INF) {
        return bound;
    }
    double best = bound;
    // Widened a little beyond the bound, so the pair that gave it is surely found again.
    forEachLeaf(s, bound * (1 + 1e-9), [&](const std::vector<std::uint32_t>& ids) {
        for (std::uint32_t p : ids) {
            if (p < s.edgeCount) {
                continue;
            }
            for (std::uint32_t e : ids) {
                if (e < s.edgeCount && s.u[e] != s.u[p] && s.v[e] != s.u[p]) {
                    best = std::min(best, pointSegmentDistance(s, p, e));
                }
            }
        }
    });
    return best;
}

// The least distance between two nodes, in scaled units: a sweep in x keeping the nodes within
// the best distance so far, ordered by y.
double closestPair(const Drawing& d) {
    const std::uint32_t n = d.nodeCount();
    if (n < 2) {
        return NaN;
    }
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return d.x[a] != d.x[b] ? d.x[a] < d.x[b] : d.y[a] < d.y[b];
    });
    const auto X = [&](std::uint32_t v) { return static_cast<double>(d.x[v]); };
    const auto Y = [&](std::uint32_t v) { return static_cast<double>(d.y[v]); };
    double best = INF;
    std::set<std::pair<double, std::uint32_t>> active;
    std::size_t left = 0;
    for (std::uint32_t v : order) {
        while (X(v) - X(order[left]) > best) {
            active.erase({Y(order[left]), order[left]});
            ++left;
        }
        for (auto it = active.lower_bound({Y(v) - best, 0});
             it != active.end() && it->first <= Y(v) + best; ++it) {
            best = std::min(best, std::hypot(X(v) - X(it->second), Y(v) - it->first));
        }
        if (best == 0) {
            return 0;
        }
        active.insert({Y(v), v});
    }
    return best;
}

std::uint64_t splitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

ContactCounts countContacts(const Drawing& d) {
    return scan(d, segmentsOf(d)).counts;
}

ContactCounts countContactsSlow(const Drawing& d) {
    ContactCounts out;
    const std::vector<std::uint32_t> deg = degrees(d);
    const std::size_t m = d.edges.size();
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = i + 1; j < m; ++j) {
            auto [a, b] = d.edges[i];
            auto [c, e] = d.edges[j];
            if (a == c || a == e || b == c || b == e) {
                const std::uint32_t u = (a == c || a == e) ? a : b;
                const std::uint32_t v = u == a ? b : a, w = u == c ? e : c;
                out.contacts += folded(at(d, u), at(d, v), at(d, w)) ? 1u : 0u;
                continue;
            }
            const Meeting how = classifyDisjoint(at(d, a), at(d, b), at(d, c), at(d, e));
            out.crossings += how == Meeting::CROSSING ? 1u : 0u;
            out.contacts += how == Meeting::CONTACT ? 1u : 0u;
        }
    }
    for (std::uint32_t p = 0; p < d.nodeCount(); ++p) {
        for (std::uint32_t q = p + 1; q < d.nodeCount(); ++q) {
            out.contacts += samePoint(at(d, p), at(d, q)) ? 1u : 0u;
        }
        if (deg[p] == 0) {
            for (const auto& [a, b] : d.edges) {
                out.contacts += insideEdge(at(d, a), at(d, b), at(d, p)) ? 1u : 0u;
            }
        }
    }
    return out;
}

double normalizedStress(const Drawing& d, const StressOptions& options) {
    const std::uint32_t n = d.nodeCount();
    const Adjacency a = adjacency(d);
    std::vector<std::uint32_t> sources(n);
    std::iota(sources.begin(), sources.end(), 0u);
    if (n > options.allPairsUpTo && options.sources < n) {
        // The first `sources` places of a partial Fisher-Yates shuffle.
        std::uint64_t state = options.seed;
        for (std::uint32_t i = 0; i < options.sources; ++i) {
            const std::uint64_t pick = i + splitMix(state) % (n - i);
            std::swap(sources[i], sources[pick]);
        }
        sources.resize(options.sources);
    }
    std::vector<std::uint32_t> hops(n), queue(n);
    // Two passes over the same breadth-first searches: the first finds the scale, the second
    // sums the residues directly, which stays accurate when the stress is near 0.
    double sumA = 0, sumA2 = 0, residue = 0, scale = 0;
    std::uint64_t pairs = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t s : sources) {
            std::fill(hops.begin(), hops.end(), std::numeric_limits<std::uint32_t>::max());
            hops[s] = 0;
            std::size_t head = 0, tail = 0;
            queue[tail++] = s;
            while (head < tail) {
                const std::uint32_t v = queue[head++];
                for (std::uint64_t k = a.off[v]; k < a.off[v + 1]; ++k) {
                    const std::uint32_t w = a.adj[k];
                    if (hops[w] == std::numeric_limits<std::uint32_t>::max()) {
                        hops[w] = hops[v] + 1;
                        queue[tail++] = w;
                    }
                }
            }
            const double sx = static_cast<double>(d.x[s]), sy = static_cast<double>(d.y[s]);
            for (std::size_t k = 1; k < tail; ++k) {
                const std::uint32_t w = queue[k];
                const double ratio =
                    std::hypot(static_cast<double>(d.x[w]) - sx, static_cast<double>(d.y[w]) - sy) /
                    hops[w];
                if (pass == 0) {
                    sumA += ratio;
                    sumA2 += ratio * ratio;
                    ++pairs;
                } else {
                    const double r = scale * ratio - 1;
                    residue += r * r;
                }
            }
        }
        if (pairs == 0) {
            return NaN;
        }
        if (sumA2 == 0) {
            return 1;
        }
        scale = sumA / sumA2;
    }
    return residue / static_cast<double>(pairs);
}

Quality measureDrawing(const Drawing& d, const StressOptions& options) {
    Quality q;
    q.n = d.nodeCount();
    q.m = d.edges.size();
    const Segments segments = segmentsOf(d);
    const Scan found = scan(d, segments);
    const ContactCounts& cc = found.counts;
    q.crossings = cc.crossings;
    q.contacts = cc.contacts;

    const Adjacency a = adjacency(d);
    double angSum = 0, ratioSum = 0;
    std::uint64_t angNodes = 0;
    q.angMin = INF;
    std::vector<double> dirs;
    for (std::uint32_t v = 0; v < q.n; ++v) {
        const std::uint64_t deg = a.off[v + 1] - a.off[v];
        if (deg < 2) {
            continue;
        }
        dirs.clear();
        for (std::uint64_t k = a.off[v]; k < a.off[v + 1]; ++k) {
            const std::uint32_t w = a.adj[k];
            dirs.push_back(std::atan2(static_cast<double>(d.y[w] - d.y[v]),
                                      static_cast<double>(d.x[w] - d.x[v])) *
                           180 / M_PI);
        }
        std::sort(dirs.begin(), dirs.end());
        double least = 360 - (dirs.back() - dirs.front());
        for (std::size_t k = 1; k < dirs.size(); ++k) {
            least = std::min(least, dirs[k] - dirs[k - 1]);
        }
        q.angMin = std::min(q.angMin, least);
        angSum += least;
        ratioSum += least / (360.0 / static_cast<double>(deg));
        ++angNodes;
    }
    if (angNodes == 0) {
        q.angMin = q.angMean = q.angRatio = NaN;
    } else {
        q.angMean = angSum / static_cast<double>(angNodes);
        q.angRatio = ratioSum / static_cast<double>(angNodes);
    }

    const double unit = std::pow(10.0, d.scaleDigits);
    double lenSum = 0, lenMin = INF, lenMax = 0;
    std::vector<double> lengths;
    lengths.reserve(q.m);
    for (const auto& [u, v] : d.edges) {
        const double len =
            std::hypot(static_cast<double>(d.x[u] - d.x[v]), static_cast<double>(d.y[u] - d.y[v]));
        lengths.push_back(len);
        lenSum += len;
        lenMin = std::min(lenMin, len);
        lenMax = std::max(lenMax, len);
    }
    const double mean = q.m > 0 ? lenSum / static_cast<double>(q.m) : NaN;
    if (q.m == 0) {
        q.lenCv = q.lenRatio = NaN;
    } else {
        double var = 0;
        for (double len : lengths) {
            var += (len - mean) * (len - mean);
        }
        const double sd = std::sqrt(var / static_cast<double>(q.m));
        q.lenCv = mean > 0 ? sd / mean : NaN;
        q.lenRatio = lenMin > 0 ? lenMax / lenMin : INF;
    }

    q.nnRatio = closestPair(d) / mean;
    q.neRatio = q.m == 0 ? NaN : nodeEdgeMin(d, segments, found.nodeEdgeBound) / mean;

    std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (q.n > 0) {
        x0 = *std::min_element(d.x.begin(), d.x.end());
        x1 = *std::max_element(d.x.begin(), d.x.end());
        y0 = *std::min_element(d.y.begin(), d.y.end());
        y1 = *std::max_element(d.y.begin(), d.y.end());
    }
    const double w = static_cast<double>(x1 - x0), h = static_cast<double>(y1 - y0);
    const double edgeUnit = q.m > 0 && mean > 0 ? mean : unit;
    q.area = q.n > 0 ? w * h / (edgeUnit * edgeUnit) / q.n : NaN;
    q.aspect = std::min(w, h) > 0 ? std::max(w, h) / std::min(w, h) : INF;
    q.stress = normalizedStress(d, options);
    return q;
}

} // namespace svl::quality
