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
// The centroid gives every triangle of a star alike, while the nodes still to come are not
// alike: a nest of hundreds may wait inside one triangle while a hub's wedges hold nothing.
// Each triangle of a level therefore counts what the coarsening put inside it (a node taken
// out hands itself and what its star held to the fan that closed its hole, shared evenly),
// and a node moves toward the point where its triangles' areas follow those counts, held
// toward the centroid and inside the kernel; a triangle's area is linear in the node's
// position, so that point solves two equations.
//
// Rotations are vectors per node, edited in place: taking out v replaces v, in the rotation of
// each neighbour n_j, by the fan diagonals that reach n_j; putting it back replaces the run
// between n_{j+1} and n_{j-1} by v again, so the levels are undone in the reverse order.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

/// Every node's rotation as a ring of slots, one per dart, linked both ways, each knowing its
/// twin: taking a node out and putting it back edits only its neighbours' slots next to it, in
/// time of its own degree. Vectors edited in place cost a hub's degree for each neighbour taken
/// out or put back, which on a graph with hubs of 10^5 neighbours was most of the layout's time.
/// Each rotation starts where a vector's would: at the slot it starts with, at the first slot
/// put in place of the start, and, after a node is put back, at the slot before it.
class Rotations {
public:
    Rotations(const EmbeddedGraph& g, const Darts& darts)
        : slots_(g.adjacency.size()), head_(g.nodeCount()), degree_(g.nodeCount()) {
        for (std::uint32_t v = 0; v < g.nodeCount(); ++v) {
            const std::uint32_t b = g.offsets[v], e = g.offsets[v + 1];
            head_[v] = b;
            degree_[v] = e - b;
            for (std::uint32_t p = b; p < e; ++p) {
                slots_[p] = {g.adjacency[p], p + 1 == e ? b : p + 1, p == b ? e - 1 : p - 1,
                             darts.twin[p]};
            }
        }
    }

    std::uint32_t degree(std::uint32_t v) const { return degree_[v]; }

    /// v's neighbours in rotation order, from its start.
    void neighbours(std::uint32_t v, std::vector<std::uint32_t>& out) const {
        out.clear();
        for (std::uint32_t i = 0, p = head_[v]; i < degree_[v]; ++i, p = slots_[p].next) {
            out.push_back(slots_[p].to);
        }
    }

    /// Looked up from the end with the shorter rotation: a hub's holds half the graph.
    bool isEdge(std::uint32_t u, std::uint32_t w) const {
        if (degree_[w] < degree_[u]) {
            std::swap(u, w);
        }
        for (std::uint32_t i = 0, p = head_[u]; i < degree_[u]; ++i, p = slots_[p].next) {
            if (slots_[p].to == w) {
                return true;
            }
        }
        return false;
    }

    /// Takes v out: in the rotation of its j-th neighbour ring[j], v's slot gives way to the
    /// fan diagonals from ring[apex] that reach ring[j], in the order that runs from ring[j+1]
    /// to ring[j-1]. Returns the number of slots before the diagonals, for putBack.
    std::uint32_t takeOut(std::uint32_t v, const std::vector<std::uint32_t>& ring,
                          std::size_t apex) {
        const std::size_t k = ring.size();
        const auto mark = static_cast<std::uint32_t>(slots_.size());
        // Diagonal d (ring[apex] to ring[apex + d]) is the pair of slots mark + 2 (d - 2) at
        // the apex and the next one at the far end.
        for (std::size_t d = 2; d + 1 < k; ++d) {
            const auto at = static_cast<std::uint32_t>(slots_.size());
            slots_.push_back({ring[(apex + d) % k], 0, 0, at + 1});
            slots_.push_back({ring[apex], 0, 0, at});
        }
        std::uint32_t own = head_[v];
        for (std::size_t j = 0; j < k; ++j, own = slots_[own].next) {
            const std::uint32_t nj = ring[j];
            const std::uint32_t s = slots_[own].twin;
            std::uint32_t last = slots_[s].prev;
            std::uint32_t first = UINT32_MAX, added = 0;
            auto append = [&](std::uint32_t t) {
                slots_[last].next = t;
                slots_[t].prev = last;
                last = t;
                if (added++ == 0) {
                    first = t;
                }
            };
            if (j == apex) {
                for (std::size_t d = 2; d + 1 < k; ++d) {
                    append(mark + 2 * static_cast<std::uint32_t>(d - 2));
                }
            } else {
                const std::size_t offset = (apex + k - j) % k;
                const std::size_t d = k - offset; // nj is ring[apex + d]
                if (offset >= 2 && offset + 1 < k) {
                    append(mark + 2 * static_cast<std::uint32_t>(d - 2) + 1);
                }
            }
            const std::uint32_t after = slots_[s].next;
            slots_[last].next = after;
            slots_[after].prev = last;
            if (head_[nj] == s) {
                head_[nj] = first == UINT32_MAX ? after : first;
            }
            degree_[nj] = degree_[nj] + added - 1;
        }
        return mark;
    }

    /// Undoes the takeOut that returned `mark`, which must be the last one not undone.
    void putBack(std::uint32_t v, const std::vector<std::uint32_t>& ring, std::uint32_t mark) {
        const std::size_t k = ring.size();
        std::uint32_t own = head_[v];
        for (std::size_t j = 0; j < k; ++j, own = slots_[own].next) {
            const std::uint32_t nj = ring[j];
            const std::uint32_t s = slots_[own].twin;
            const std::uint32_t before = slots_[s].prev, after = slots_[s].next;
            std::uint32_t run = 0;
            for (std::uint32_t p = slots_[before].next; p != after; p = slots_[p].next) {
                ++run;
            }
            slots_[before].next = s;
            slots_[after].prev = s;
            head_[nj] = before;
            degree_[nj] = degree_[nj] + 1 - run;
        }
        slots_.resize(mark);
    }

private:
    struct Slot {
        std::uint32_t to, next, prev, twin;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> degree_;
};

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
    std::uint32_t apex;                // the ring position its fan was drawn from
    std::uint32_t mark;                // what putting it back needs of the rotations
    std::vector<std::uint32_t> around; // its neighbours in rotation order when taken out
    std::vector<double> held;          // what the triangles of its star held, ring order
};

/// A triangle by its corners, sorted, so that every corner names it alike.
struct Triangle {
    std::uint32_t a, b, c;
    bool operator==(const Triangle&) const = default;
};

Triangle triangle(std::uint32_t u, std::uint32_t v, std::uint32_t w) {
    if (u > v) {
        std::swap(u, v);
    }
    if (v > w) {
        std::swap(v, w);
    }
    if (u > v) {
        std::swap(u, v);
    }
    return {u, v, w};
}

struct TriangleHash {
    std::size_t operator()(const Triangle& t) const {
        std::uint64_t h = t.a * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + t.b * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + t.c * 0x94D049BB133111EBull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

/// How many nodes still to come each triangle of the present graph holds.
using Holdings = std::unordered_map<Triangle, double, TriangleHash>;

/// Added to every triangle's holding when areas are shared out: a triangle holding nothing
/// still is a face and needs its share.
constexpr double OWN_SHARE = 1.0;
/// How strongly a node keeps to its kernel's centroid against the areas its triangles need,
/// relative to the areas' own pull: evenly on the coarse levels, where the centroid's room
/// keeps the angles open; weakly on the few finest, where what a triangle holds is a node or
/// two and even areas are even lengths. On random triangulations of 1000 and 5000 nodes the
/// finest four levels so weighted kept the length spread of the centroid alone (1.33, 1.55)
/// where the even weight raised it (1.34, 1.59); closest pairs gained alike either way.
constexpr double CENTROID_WEIGHT = 1.0;
constexpr double FINE_CENTROID_WEIGHT = 0.1;
constexpr std::uint32_t FINE_LEVELS = 4;
/// A node's target stops this far short of its kernel's edge, as a share of the way there
/// from the centroid.
constexpr double KERNEL_MARGIN = 0.9;

/// The point of `kernel` (convex, counter-clockwise) on the way from its centroid c to p, at
/// most KERNEL_MARGIN of the way to the kernel's edge.
Point clipToKernel(const std::vector<Point>& kernel, const Point& c, const Point& p) {
    double t = 1 / KERNEL_MARGIN;
    for (std::size_t j = 0; j < kernel.size(); ++j) {
        const Point& a = kernel[j];
        const Point& b = kernel[(j + 1) % kernel.size()];
        const double sc = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        const double sp = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (sp < 0 && sc > 0) {
            t = std::min(t, sc / (sc - sp));
        }
    }
    t *= KERNEL_MARGIN;
    return {c.x + t * (p.x - c.x), c.y + t * (p.y - c.y)};
}

/// Where v's star of triangles (around v, corners in rotation order, `weights` per triangle)
/// would share the star's area as the weights ask, kept toward the centroid c: the area of a
/// triangle is linear in v's position, so this is a least-squares problem in two unknowns.
Point weightedTarget(const std::vector<Point>& corners, const double* weights, const Point& c,
                     double centroidWeight) {
    const std::size_t k = corners.size();
    const Point o = c;
    double total = 0, weightSum = 0;
    for (std::size_t j = 0; j < k; ++j) {
        const Point a{corners[j].x - o.x, corners[j].y - o.y};
        const Point b{corners[(j + 1) % k].x - o.x, corners[(j + 1) % k].y - o.y};
        total += 0.5 * (a.x * b.y - a.y * b.x);
        weightSum += weights[j];
    }
    // Area_j(p) = g_j . p + h_j about o.
    double sxx = 0, sxy = 0, syy = 0, rx = 0, ry = 0;
    for (std::size_t j = 0; j < k; ++j) {
        const Point a{corners[j].x - o.x, corners[j].y - o.y};
        const Point b{corners[(j + 1) % k].x - o.x, corners[(j + 1) % k].y - o.y};
        const double gx = -0.5 * (b.y - a.y), gy = 0.5 * (b.x - a.x);
        const double h = 0.5 * (a.x * b.y - a.y * b.x);
        const double want = total * weights[j] / weightSum - h;
        sxx += gx * gx;
        sxy += gx * gy;
        syy += gy * gy;
        rx += gx * want;
        ry += gy * want;
    }
    const double mu = centroidWeight * 0.5 * (sxx + syy);
    sxx += mu;
    syy += mu;
    const double det = sxx * syy - sxy * sxy;
    if (!(det > 0)) {
        return c;
    }
    return {o.x + (syy * rx - sxy * ry) / det, o.y + (sxx * ry - sxy * rx) / det};
}

/// The graph of the nodes present, numbered in order (local[v] for node v, nodes the other
/// way), its rotations those of `rot`.
EmbeddedGraph presentGraph(const Rotations& rot, const std::vector<char>& isPresent,
                           std::vector<std::uint32_t>& local, std::vector<std::uint32_t>& nodes) {
    std::vector<std::uint32_t> around;
    nodes.clear();
    for (std::uint32_t v = 0; v < isPresent.size(); ++v) {
        if (isPresent[v] != 0) {
            local[v] = static_cast<std::uint32_t>(nodes.size());
            nodes.push_back(v);
        }
    }
    EmbeddedGraph present;
    present.offsets.assign(nodes.size() + 1, 0);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        rot.neighbours(nodes[i], around);
        for (const std::uint32_t u : around) {
            present.adjacency.push_back(local[u]);
        }
        present.offsets[i + 1] = static_cast<std::uint32_t>(present.adjacency.size());
    }
    return present;
}

} // namespace

std::uint32_t faceOfLargestDegree(const EmbeddedGraph& g, const Darts& darts) {
    std::uint32_t best = 0, bestDegree = 0;
    for (std::uint32_t f = 0; f < darts.faceStart.size(); ++f) {
        std::uint32_t degree = 0;
        std::uint32_t p = darts.faceStart[f];
        for (std::uint32_t i = 0; i < darts.faceSize[f]; ++i, p = darts.next[p]) {
            const std::uint32_t v = darts.source[p];
            degree += g.offsets[v + 1] - g.offsets[v];
        }
        if (degree > bestDegree) {
            bestDegree = degree;
            best = f;
        }
    }
    return best;
}

bool closedMultilevelStart(const EmbeddedGraph& g, const Darts& darts,
                           const std::vector<Point>& model, std::vector<Point>& points,
                           bool isWeighted, std::uint32_t levelSteps) {
    const std::uint32_t n = g.nodeCount();
    const Supergraph s = buildSupergraph(g, darts);
    if (s.outer.size() < 3) {
        return false;
    }
    // The supergraph's faces are triangles but the outer one; a node beyond it, joined to its
    // walk, closes that too. The rotations follow from the faces: a face traced a, b, c puts c
    // after a in b's rotation.
    const std::uint32_t apex = s.nodeCount;
    const std::uint32_t total = apex + 1;
    std::vector<std::uint32_t> faces(
        s.triangles.begin(), s.triangles.begin() + static_cast<std::ptrdiff_t>(s.innerTriangles));
    const std::size_t k = s.outer.size();
    for (std::size_t i = 0; i < k; ++i) {
        faces.insert(faces.end(), {s.outer[i], s.outer[(i + 1) % k], apex});
    }
    EmbeddedGraph closed;
    closed.offsets.assign(total + 1, 0);
    for (const std::uint32_t v : faces) {
        ++closed.offsets[v + 1];
    }
    for (std::uint32_t v = 0; v < total; ++v) {
        closed.offsets[v + 1] += closed.offsets[v];
    }
    // (the node before, the node after) in each rotation, sorted by the node before.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> after(faces.size());
    std::vector<std::uint32_t> fill(closed.offsets.begin(), closed.offsets.end() - 1);
    for (std::size_t f = 0; f < faces.size(); f += 3) {
        const std::uint32_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
        after[fill[b]++] = {a, c};
        after[fill[c]++] = {b, a};
        after[fill[a]++] = {c, b};
    }
    closed.adjacency.resize(faces.size());
    for (std::uint32_t v = 0; v < total; ++v) {
        const auto first = after.begin() + closed.offsets[v];
        const auto last = after.begin() + closed.offsets[v + 1];
        std::sort(first, last);
        if (first == last) {
            return false;
        }
        std::uint32_t u = first->first;
        for (std::uint32_t p = closed.offsets[v]; p < closed.offsets[v + 1]; ++p) {
            closed.adjacency[p] = u;
            const auto it = std::lower_bound(
                first, last, std::pair<std::uint32_t, std::uint32_t>{u, 0});
            if (it == last || it->first != u) {
                return false; // the faces do not close around v: not an embedding
            }
            u = it->second;
        }
        if (u != first->first) {
            return false;
        }
    }
    // The added nodes' model places: each at the mean of its neighbours of g (a face's centre,
    // a ring node between the two ends of its side), the apex beyond the outer walk.
    std::vector<Point> closedModel(total);
    std::copy(model.begin(), model.begin() + n, closedModel.begin());
    Point centre;
    double radius = 0;
    for (std::uint32_t v = 0; v < n; ++v) {
        centre.x += model[v].x / static_cast<double>(n);
        centre.y += model[v].y / static_cast<double>(n);
    }
    for (std::uint32_t v = n; v < apex; ++v) {
        Point m;
        double count = 0;
        for (std::uint32_t p = closed.offsets[v]; p < closed.offsets[v + 1]; ++p) {
            const std::uint32_t u = closed.adjacency[p];
            if (u < n) {
                m.x += model[u].x;
                m.y += model[u].y;
                count += 1;
            }
        }
        closedModel[v] = count > 0 ? Point{m.x / count, m.y / count} : centre;
    }
    for (std::uint32_t v = 0; v < n; ++v) {
        radius = std::max(radius, std::hypot(model[v].x - centre.x, model[v].y - centre.y));
    }
    closedModel[apex] = {centre.x, centre.y + 3 * radius + 1};
    const Darts closedDarts = traceFaces(closed);
    std::vector<Point> drawn;
    if (!multilevelStart(closed, closedDarts, closedModel, drawn, isWeighted, levelSteps)) {
        return false;
    }
    points.assign(drawn.begin(), drawn.begin() + n);
    return true;
}

bool multilevelStart(const EmbeddedGraph& g, const Darts& darts, const std::vector<Point>& model,
                     std::vector<Point>& points, bool isWeighted, std::uint32_t levelSteps,
                     std::uint32_t outerFace) {
    const std::uint32_t n = g.nodeCount();
    if (n < 8 || g.adjacency.size() != 6 * static_cast<std::size_t>(n) - 12) {
        return false;
    }
    const auto faces = static_cast<std::uint32_t>(darts.faceStart.size());
    std::uint32_t outer = outerFace;
    if (outer >= faces) {
        std::vector<double> area(faces, 0);
        for (std::uint32_t p = 0; p < darts.source.size(); ++p) {
            const Point& a = model[darts.source[p]];
            const Point& b = model[g.adjacency[p]];
            area[darts.faceOf[p]] += a.x * b.y - a.y * b.x;
        }
        outer = 0;
        for (std::uint32_t f = 1; f < faces; ++f) {
            if (std::abs(area[f]) > std::abs(area[outer])) {
                outer = f;
            }
        }
    }
    std::vector<char> isOuter(n, 0);
    const std::uint32_t outerDart = darts.faceStart[outer];
    for (std::uint32_t p = outerDart, i = 0; i < 3; ++i, p = darts.next[p]) {
        isOuter[darts.source[p]] = 1;
    }

    Rotations rot(g, darts);
    std::vector<char> isPresent(n, 1);
    std::vector<char> isBlocked(n, 0);
    std::vector<Removal> removals;
    std::uint32_t present = n;
    std::uint32_t levels = 0;
    std::vector<std::uint32_t> around;
    Holdings holdings;
    while (present > 40) {
        std::fill(isBlocked.begin(), isBlocked.end(), 0);
        const std::size_t before = removals.size();
        for (std::uint32_t v = 0; v < n; ++v) {
            const std::size_t k = rot.degree(v);
            if (isPresent[v] == 0 || isBlocked[v] != 0 || isOuter[v] != 0 || k > 5) {
                continue;
            }
            rot.neighbours(v, around);
            // A fan from a corner none of whose diagonals is an edge already (one exists for
            // four corners; for five it may not, and v stays).
            std::size_t apex = k;
            for (std::size_t f = 0; f < k && apex == k; ++f) {
                bool isFree = true;
                for (std::size_t d = 2; d + 1 < k && isFree; ++d) {
                    isFree = !rot.isEdge(around[f], around[(f + d) % k]);
                }
                if (isFree) {
                    apex = f;
                }
            }
            if (apex == k) {
                continue;
            }
            removals.push_back({v, levels, static_cast<std::uint32_t>(apex), 0, around, {}});
            const std::vector<std::uint32_t>& ring = removals.back().around;
            std::vector<double>& held = removals.back().held;
            double hole = 1; // v itself
            for (std::size_t j = 0; j < k && isWeighted; ++j) {
                const auto it = holdings.find(triangle(v, ring[j], ring[(j + 1) % k]));
                held.push_back(it == holdings.end() ? 0.0 : it->second);
                hole += held.back();
                if (it != holdings.end()) {
                    holdings.erase(it);
                }
            }
            for (std::size_t d = 1; d + 1 < k && isWeighted; ++d) {
                holdings[triangle(ring[apex], ring[(apex + d) % k], ring[(apex + d + 1) % k])] =
                    hole / static_cast<double>(k - 2);
            }
            removals.back().mark = rot.takeOut(v, ring, apex);
            for (const std::uint32_t u : ring) {
                isBlocked[u] = 1;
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
    const EmbeddedGraph coarse = presentGraph(rot, isPresent, local, coarseNodes);
    std::vector<Point> coarseModel(coarseNodes.size());
    std::uint32_t coarseOuterDart = UINT32_MAX;
    const std::uint32_t outerFrom = darts.source[outerDart];
    const std::uint32_t outerTo = g.adjacency[outerDart];
    for (std::uint32_t i = 0; i < coarseNodes.size(); ++i) {
        coarseModel[i] = model[coarseNodes[i]];
        for (std::uint32_t p = coarse.offsets[i]; p < coarse.offsets[i + 1]; ++p) {
            if (coarseNodes[i] == outerFrom && coarseNodes[coarse.adjacency[p]] == outerTo) {
                coarseOuterDart = p;
            }
        }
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
    std::vector<double> weights;
    std::vector<std::size_t> ringStart;
    std::vector<std::uint32_t> rings;
    std::size_t k = removals.size();
    for (std::uint32_t l = levels; l-- > 0;) {
        level.clear();
        for (; k > 0 && removals[k - 1].level == l; --k) {
            const Removal& r = removals[k - 1];
            const std::size_t d = r.around.size();
            corners.clear();
            for (const std::uint32_t u : r.around) {
                corners.push_back(x[u]);
            }
            rot.putBack(r.node, r.around, r.mark);
            if (!kernelOf(corners, kernel, scratch)) {
                return false;
            }
            x[r.node] = centroidOf(kernel);
            isPresent[r.node] = 1;
            for (std::size_t e = 1; e + 1 < d && isWeighted; ++e) {
                holdings.erase(triangle(r.around[r.apex], r.around[(r.apex + e) % d],
                                        r.around[(r.apex + e + 1) % d]));
            }
            for (std::size_t j = 0; j < r.held.size(); ++j) {
                if (r.held[j] > 0) {
                    holdings[triangle(r.node, r.around[j], r.around[(j + 1) % d])] = r.held[j];
                }
            }
        }
        // Every node present moves, not only the new ones and theirs: a deep level crowds
        // because the levels above left it too little room, which only they can give.
        for (std::uint32_t v = 0; v < n; ++v) {
            if (isPresent[v] != 0 && isOuter[v] == 0) {
                level.push_back(v);
            }
        }
        // The rotations hold still while the level is smoothed: each star's ring and weights
        // are looked up once per node, and laid out one after another for the sweeps.
        ringStart.assign(1, 0);
        rings.clear();
        weights.clear();
        for (const std::uint32_t v : level) {
            rot.neighbours(v, around);
            const std::size_t d = around.size();
            for (std::size_t j = 0; j < d && isWeighted; ++j) {
                const auto it = holdings.find(triangle(v, around[j], around[(j + 1) % d]));
                weights.push_back(OWN_SHARE + (it == holdings.end() ? 0.0 : it->second));
            }
            rings.insert(rings.end(), around.begin(), around.end());
            ringStart.push_back(rings.size());
        }
        const std::size_t sweeps = std::min(
            MAX_SWEEPS, MIN_SWEEPS + MOVES_PER_LEVEL / std::max<std::size_t>(level.size(), 1));
        const double centroidWeight = l < FINE_LEVELS ? FINE_CENTROID_WEIGHT : CENTROID_WEIGHT;
        for (std::size_t sweep = 0; sweep < sweeps; ++sweep) {
            for (std::size_t i = 0; i < level.size(); ++i) {
                const std::uint32_t v = level[i];
                if (ringStart[i + 1] - ringStart[i] > MAX_KERNEL_DEGREE) {
                    continue;
                }
                corners.clear();
                for (std::size_t j = ringStart[i]; j < ringStart[i + 1]; ++j) {
                    corners.push_back(x[rings[j]]);
                }
                if (kernelOf(corners, kernel, scratch)) {
                    const Point c = centroidOf(kernel);
                    const Point t =
                        isWeighted
                            ? clipToKernel(kernel, c,
                                           weightedTarget(corners, weights.data() + ringStart[i],
                                                          c, centroidWeight))
                            : c;
                    x[v] = {x[v].x + PULL * (t.x - x[v].x), x[v].y + PULL * (t.y - x[v].y)};
                }
            }
        }
        // The levels above the finest have their lengths evened with the nodes still to come
        // counted in (see evenLevelLengths): the long edges and the room the nests will need
        // are fixed there, on graphs a fraction of the size, where a step costs a fraction of
        // one on the whole graph and the method moves what a pass over the finest level alone
        // reaches only after many more steps. Only weighted rooms know what is to come.
        if (isWeighted && levelSteps > 0 && l > 0) {
            std::vector<std::uint32_t> nodes;
            const EmbeddedGraph lg = presentGraph(rot, isPresent, local, nodes);
            const Darts ld = traceFaces(lg);
            std::vector<double> held(ld.faceStart.size(), 0);
            for (std::uint32_t f = 0; f < ld.faceStart.size(); ++f) {
                const std::uint32_t p = ld.faceStart[f];
                const auto it =
                    holdings.find(triangle(nodes[ld.source[p]], nodes[ld.source[ld.next[p]]],
                                           nodes[ld.source[ld.next[ld.next[p]]]]));
                held[f] = it == holdings.end() ? 0.0 : it->second;
            }
            std::vector<Point> lx(nodes.size());
            for (std::uint32_t i = 0; i < nodes.size(); ++i) {
                lx[i] = x[nodes[i]];
            }
            LengthSettings ls;
            ls.iterations = levelSteps;
            if (evenLevelLengths(lg, ld, lx, held, ls)) {
                for (std::uint32_t i = 0; i < nodes.size(); ++i) {
                    x[nodes[i]] = lx[i];
                }
            }
        }
    }
    points = std::move(x);
    return true;
}

} // namespace svl::readable::detail
