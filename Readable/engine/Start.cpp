// The start drawing: Tutte's barycentric drawing ("How to draw a graph", 1963) of a triangulated
// supergraph. Every inner face of more than three corners gets a centre joined to its corners;
// a face whose walk meets a node twice (a cut vertex) first gets a ring of new nodes, one per
// corner, so the supergraph stays simple and every face a triangle. The largest face is the
// outer one, its walk (or its ring) on a circle. For a triangulated disc with a convex outer
// polygon, a drawing in which every inner triangle turns the same way is an embedding, so the
// doubles are trusted exactly when every triangle passes that test with a margin.
//
// The supergraph is a plain weighted edge list, then compressed rows; the solve is conjugate
// gradients with a Jacobi preconditioner on both coordinates at once.
//
// A tree also has a start of its own, layered by depth from its centre (see layeredTreeStart):
// its one face makes the barycentric drawing crowd every node toward the ring.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

void compress(Supergraph& s) {
    Supergraph::Rows& r = s.rows;
    r.start.assign(s.nodeCount + 1, 0);
    for (const auto& e : s.edges) {
        ++r.start[e.a + 1];
        ++r.start[e.b + 1];
    }
    for (std::uint32_t v = 0; v < s.nodeCount; ++v) {
        r.start[v + 1] += r.start[v];
    }
    r.column.resize(r.start.back());
    r.edgeOf.resize(r.start.back());
    std::vector<std::uint32_t> fill(r.start.begin(), r.start.end() - 1);
    for (std::uint32_t i = 0; i < s.edges.size(); ++i) {
        const auto& e = s.edges[i];
        r.column[fill[e.a]] = e.b;
        r.edgeOf[fill[e.a]++] = i;
        r.column[fill[e.b]] = e.a;
        r.edgeOf[fill[e.b]++] = i;
    }
}

} // namespace

Supergraph buildSupergraph(const EmbeddedGraph& g, const Darts& darts) {
    const std::uint32_t faces = static_cast<std::uint32_t>(darts.faceStart.size());
    // The largest face; among equals (every face of a triangulation) the one whose nodes have
    // the fewest edges, so that hubs, which stress draws near everything, end up inside.
    std::vector<std::uint64_t> degreeSum(faces, 0);
    for (std::uint32_t p = 0; p < darts.source.size(); ++p) {
        const std::uint32_t v = darts.source[p];
        degreeSum[darts.faceOf[p]] += g.offsets[v + 1] - g.offsets[v];
    }
    std::uint32_t outer = 0;
    for (std::uint32_t f = 1; f < faces; ++f) {
        if (darts.faceSize[f] > darts.faceSize[outer] ||
            (darts.faceSize[f] == darts.faceSize[outer] && degreeSum[f] < degreeSum[outer])) {
            outer = f;
        }
    }
    return buildSupergraph(g, darts, outer, false);
}

Supergraph buildSupergraph(const EmbeddedGraph& g, const Darts& darts, std::uint32_t outer,
                           bool isOuterRinged) {
    Supergraph s;
    const std::uint32_t n = g.nodeCount();
    s.nodeCount = n;
    for (std::uint32_t v = 0; v < n; ++v) {
        for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
            if (v < g.adjacency[p]) {
                s.edges.push_back({v, g.adjacency[p], 1.0});
            }
        }
    }
    const std::uint32_t faces = static_cast<std::uint32_t>(darts.faceStart.size());
    std::vector<std::uint32_t> walk;
    std::vector<std::uint32_t> seenInFace(n, UINT32_MAX);
    for (std::uint32_t f = 0; f < faces; ++f) {
        walk.clear();
        bool repeats = false;
        std::uint32_t p = darts.faceStart[f];
        do {
            const std::uint32_t v = darts.source[p];
            repeats = repeats || seenInFace[v] == f;
            seenInFace[v] = f;
            walk.push_back(v);
            p = darts.next[p];
        } while (p != darts.faceStart[f]);
        const std::uint32_t k = static_cast<std::uint32_t>(walk.size());
        const bool isOuter = f == outer;
        const bool isRinged = repeats || (isOuter && isOuterRinged);
        if (k == 3 && !isRinged) {
            if (isOuter) {
                s.outer = walk;
            } else {
                s.triangles.insert(s.triangles.end(), walk.begin(), walk.end());
            }
            continue;
        }
        if (!isRinged) {
            if (isOuter) {
                s.outer = walk;
                continue;
            }
            const std::uint32_t c = s.nodeCount++;
            for (std::uint32_t i = 0; i < k; ++i) {
                s.edges.push_back({c, walk[i], 1.0});
                s.triangles.insert(s.triangles.end(), {walk[i], walk[(i + 1) % k], c});
            }
            continue;
        }
        const std::uint32_t ring = s.nodeCount;
        s.nodeCount += k;
        for (std::uint32_t i = 0; i < k; ++i) {
            const std::uint32_t j = (i + 1) % k;
            s.edges.push_back({ring + i, walk[i], 1.0});
            s.edges.push_back({ring + i, walk[j], 1.0});
            s.edges.push_back({ring + i, ring + j, 1.0});
            s.triangles.insert(s.triangles.end(), {walk[i], walk[j], ring + i});
            s.triangles.insert(s.triangles.end(), {ring + i, walk[j], ring + j});
        }
        if (isOuter) {
            for (std::uint32_t i = 0; i < k; ++i) {
                s.outer.push_back(ring + i);
            }
        } else {
            const std::uint32_t c = s.nodeCount++;
            for (std::uint32_t i = 0; i < k; ++i) {
                s.edges.push_back({c, ring + i, 1.0});
                s.triangles.insert(s.triangles.end(), {ring + i, ring + (i + 1) % k, c});
            }
        }
    }
    s.innerTriangles = s.triangles.size();
    if (s.outer.size() == 3) {
        s.triangles.insert(s.triangles.end(), s.outer.begin(), s.outer.end());
    }
    compress(s);
    return s;
}

namespace {

/// Solves the barycentric equations of the free nodes, the fixed ones held, starting from x.
void solveBarycentric(const Supergraph& s, const Supergraph::Rows& r,
                      const std::vector<char>& isFixed, std::vector<Point>& x,
                      std::uint32_t maxIterations) {
    const std::uint32_t n = s.nodeCount;
    std::vector<double> diag(n, 0);
    // The weights in row order, those toward fixed nodes split off (they only enter the
    // right-hand side), so the product below is one pass over contiguous arrays.
    std::vector<double> freeWeight(r.column.size()), fixedWeight(r.column.size());
    for (std::uint32_t v = 0; v < n; ++v) {
        for (std::uint32_t q = r.start[v]; q < r.start[v + 1]; ++q) {
            const double w = s.edges[r.edgeOf[q]].w;
            diag[v] += w;
            const bool isFixedColumn = isFixed[r.column[q]] != 0;
            freeWeight[q] = isFixed[v] || isFixedColumn ? 0 : w;
            fixedWeight[q] = isFixed[v] || !isFixedColumn ? 0 : w;
        }
    }
    auto apply = [&](const std::vector<Point>& in, std::vector<Point>& out, bool withFixed) {
        const std::vector<double>& weight = freeWeight;
        for (std::uint32_t v = 0; v < n; ++v) {
            double ax = isFixed[v] ? 0 : diag[v] * in[v].x;
            double ay = isFixed[v] ? 0 : diag[v] * in[v].y;
            for (std::uint32_t q = r.start[v]; q < r.start[v + 1]; ++q) {
                const Point& o = in[r.column[q]];
                const double w = withFixed ? weight[q] + fixedWeight[q] : weight[q];
                ax -= w * o.x;
                ay -= w * o.y;
            }
            out[v] = {ax, ay};
        }
    };
    std::vector<Point> res(n), z(n), dir(n), ad(n);
    apply(x, res, true);
    double rz = 0;
    double bNorm = 0;
    for (std::uint32_t v = 0; v < n; ++v) {
        res[v] = {-res[v].x, -res[v].y};
        z[v] = isFixed[v] ? Point{} : Point{res[v].x / diag[v], res[v].y / diag[v]};
        dir[v] = z[v];
        rz += res[v].x * z[v].x + res[v].y * z[v].y;
        for (std::uint32_t q = r.start[v]; q < r.start[v + 1] && !isFixed[v]; ++q) {
            const std::uint32_t u = r.column[q];
            if (isFixed[u]) {
                const double w = s.edges[r.edgeOf[q]].w;
                bNorm += w * w * (x[u].x * x[u].x + x[u].y * x[u].y);
            }
        }
    }
    const double tolerance = 1e-22 * std::max(bNorm, 1e-300);
    std::uint32_t it = 0;
    for (; it < maxIterations; ++it) {
        double rr = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            rr += res[v].x * res[v].x + res[v].y * res[v].y;
        }
        if (rr <= tolerance) {
            break;
        }
        apply(dir, ad, false);
        double dad = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            dad += dir[v].x * ad[v].x + dir[v].y * ad[v].y;
        }
        if (!(dad > 0)) {
            break;
        }
        const double alpha = rz / dad;
        double rzNext = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            if (isFixed[v]) {
                continue;
            }
            x[v].x += alpha * dir[v].x;
            x[v].y += alpha * dir[v].y;
            res[v].x -= alpha * ad[v].x;
            res[v].y -= alpha * ad[v].y;
            z[v] = {res[v].x / diag[v], res[v].y / diag[v]};
            rzNext += res[v].x * z[v].x + res[v].y * z[v].y;
        }
        const double beta = rzNext / rz;
        rz = rzNext;
        for (std::uint32_t v = 0; v < n; ++v) {
            dir[v] = {z[v].x + beta * dir[v].x, z[v].y + beta * dir[v].y};
        }
    }
}

} // namespace

bool trianglesAgree(const Supergraph& s, const std::vector<Point>& x) {
    auto cross = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        return (x[b].x - x[a].x) * (x[c].y - x[a].y) - (x[b].y - x[a].y) * (x[c].x - x[a].x);
    };
    double total = 0;
    for (std::size_t t = 0; t < s.innerTriangles; t += 3) {
        total += cross(s.triangles[t], s.triangles[t + 1], s.triangles[t + 2]);
    }
    const double sense = total > 0 ? 1.0 : -1.0;
    for (std::size_t t = 0; t < s.innerTriangles; t += 3) {
        const std::uint32_t a = s.triangles[t], b = s.triangles[t + 1], c = s.triangles[t + 2];
        const double ab = std::hypot(x[b].x - x[a].x, x[b].y - x[a].y);
        const double ac = std::hypot(x[c].x - x[a].x, x[c].y - x[a].y);
        if (!(sense * cross(a, b, c) > 1e-14 * ab * ac) || !(ab > 0) || !(ac > 0)) {
            return false;
        }
    }
    return true;
}

Darts traceFaces(const EmbeddedGraph& g) {
    const std::uint32_t n = g.nodeCount();
    const std::uint32_t darts = static_cast<std::uint32_t>(g.adjacency.size());
    Darts d;
    d.source.resize(darts);
    d.twin.resize(darts);
    d.next.resize(darts);
    d.faceOf.assign(darts, UINT32_MAX);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted(darts);
    for (std::uint32_t v = 0; v < n; ++v) {
        for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
            d.source[p] = v;
            sorted[p] = {g.adjacency[p], p};
        }
        std::sort(sorted.begin() + g.offsets[v], sorted.begin() + g.offsets[v + 1]);
    }
    for (std::uint32_t p = 0; p < darts; ++p) {
        const std::uint32_t u = d.source[p];
        const std::uint32_t v = g.adjacency[p];
        const auto first = sorted.begin() + g.offsets[v];
        const auto last = sorted.begin() + g.offsets[v + 1];
        const auto it =
            std::lower_bound(first, last, std::pair<std::uint32_t, std::uint32_t>{u, 0});
        d.twin[p] = it->second;
    }
    for (std::uint32_t p = 0; p < darts; ++p) {
        const std::uint32_t v = g.adjacency[p];
        const std::uint32_t degree = g.offsets[v + 1] - g.offsets[v];
        d.next[p] = g.offsets[v] + (d.twin[p] - g.offsets[v] + 1) % degree;
    }
    for (std::uint32_t p = 0; p < darts; ++p) {
        if (d.faceOf[p] != UINT32_MAX) {
            continue;
        }
        const std::uint32_t f = static_cast<std::uint32_t>(d.faceStart.size());
        d.faceStart.push_back(p);
        std::uint32_t size = 0;
        for (std::uint32_t q = p; d.faceOf[q] == UINT32_MAX; q = d.next[q]) {
            d.faceOf[q] = f;
            ++size;
        }
        d.faceSize.push_back(size);
    }
    return d;
}

bool barycentricStart(Supergraph& s, std::vector<Point>& points) {
    const std::size_t k = s.outer.size();
    std::vector<Point> corners(k);
    for (std::size_t i = 0; i < k; ++i) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(k);
        corners[i] = {std::cos(angle), std::sin(angle)};
    }
    return barycentricStart(s, corners, points);
}

bool barycentricStart(Supergraph& s, const std::vector<Point>& corners,
                      std::vector<Point>& points) {
    const Supergraph::Rows& rows = s.rows;
    std::vector<char> isFixed(s.nodeCount, 0);
    std::vector<Point> x(s.nodeCount);
    const std::size_t k = s.outer.size();
    for (std::size_t i = 0; i < k; ++i) {
        x[s.outer[i]] = corners[i];
        isFixed[s.outer[i]] = 1;
    }
    // Conjugate gradients need about sqrt(condition) steps, and the condition of a mesh grows
    // like its node count; the reweighted solves start from the last drawing and need fewer.
    // The drawing need not be converged, only plane and spread: the refinement moves every
    // node anyway, and four times these steps gave the same grids and meshes.
    const auto steps = static_cast<std::uint32_t>(100 + std::sqrt(s.nodeCount));
    solveBarycentric(s, rows, isFixed, x, steps);
    bool isGood = trianglesAgree(s, x);
    if (isGood) {
        points = x;
    }
    // Long edges pull harder in the next solve, short ones less, toward even lengths. A region
    // that collapsed in doubles is pulled open by its long edges over the rounds; once a
    // drawing agrees, rounds go on only while they keep agreeing.
    // Each round costs a solve; on big graphs one has to do.
    const int rounds = s.nodeCount > 20000 ? 1 : 4;
    for (int round = 0; round < rounds; ++round) {
        double sum = 0;
        for (const auto& e : s.edges) {
            sum += std::log(std::max(std::hypot(x[e.a].x - x[e.b].x, x[e.a].y - x[e.b].y), 1e-300));
        }
        const double mean = std::exp(sum / static_cast<double>(s.edges.size()));
        for (auto& e : s.edges) {
            const double len = std::hypot(x[e.a].x - x[e.b].x, x[e.a].y - x[e.b].y);
            e.w *= std::clamp(len / mean, 0.25, 4.0);
        }
        solveBarycentric(s, rows, isFixed, x, steps / 4);
        if (trianglesAgree(s, x)) {
            isGood = true;
            points = x;
        } else if (isGood) {
            break;
        }
    }
    return isGood;
}

} // namespace svl::readable::detail

namespace svl::readable::detail {

bool layeredTreeStart(const EmbeddedGraph& g, std::vector<Point>& points) {
    const std::uint32_t n = g.nodeCount();
    if (g.adjacency.size() != 2 * static_cast<std::size_t>(n - 1)) {
        return false;
    }
    std::vector<std::uint32_t> parent(n), order;
    order.reserve(n);
    auto bfs = [&](std::uint32_t root) {
        std::fill(parent.begin(), parent.end(), UINT32_MAX);
        order.clear();
        parent[root] = root;
        order.push_back(root);
        for (std::size_t head = 0; head < order.size(); ++head) {
            const std::uint32_t v = order[head];
            for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
                if (parent[g.adjacency[p]] == UINT32_MAX) {
                    parent[g.adjacency[p]] = v;
                    order.push_back(g.adjacency[p]);
                }
            }
        }
    };
    // The root is the middle of a longest path, so the layers are as few as they can be.
    bfs(0);
    const std::uint32_t end = order.back();
    bfs(end);
    std::uint32_t far = order.back();
    std::vector<std::uint32_t> longest;
    for (std::uint32_t v = far; v != end; v = parent[v]) {
        longest.push_back(v);
    }
    longest.push_back(end);
    bfs(longest[longest.size() / 2]);

    // Each subtree gets a strip as wide as its leaves, children's strips side by side inside
    // their parent's, each node at its strip's middle on the row of its depth. Between two
    // rows the edges keep the order of their ends, so none cross; every coordinate is a
    // multiple of one half, exact in doubles.
    std::vector<double> leaves(n, 0), left(n, 0), depth(n, 0);
    for (std::size_t i = order.size(); i-- > 0;) {
        const std::uint32_t v = order[i];
        leaves[v] = std::max(leaves[v], 1.0);
        if (i > 0) {
            leaves[parent[v]] += leaves[v];
        }
    }
    std::vector<double> next(n, 0);
    next[order[0]] = 0;
    points.assign(n, {});
    for (const std::uint32_t v : order) {
        if (v != order[0]) {
            const std::uint32_t p = parent[v];
            left[v] = next[p];
            next[p] += leaves[v];
            depth[v] = depth[p] + 1;
        }
        next[v] = left[v];
        points[v] = {left[v] + 0.5 * leaves[v], -depth[v]};
    }
    // Squeezed to a square: a stretch along one axis keeps a drawing plane, and the
    // refinement then starts nearer the round shape stress gives a tree. The gaps are whole
    // halves against rounding errors of one part in 2^52, so the doubles stay faithful.
    const double width = leaves[order[0]];
    const double height = depth[order.back()] + 1;
    if (width > height) {
        for (Point& q : points) {
            q.x *= height / width;
        }
    }
    return true;
}

} // namespace svl::readable::detail

namespace svl::readable::detail {

bool radialTreeStart(const EmbeddedGraph& g, std::vector<Point>& points) {
    const std::uint32_t n = g.nodeCount();
    if (g.adjacency.size() != 2 * static_cast<std::size_t>(n - 1)) {
        return false;
    }
    std::vector<std::uint32_t> parent(n), order, depth(n);
    order.reserve(n);
    auto bfs = [&](std::uint32_t root) {
        std::fill(parent.begin(), parent.end(), UINT32_MAX);
        order.clear();
        parent[root] = root;
        depth[root] = 0;
        order.push_back(root);
        for (std::size_t head = 0; head < order.size(); ++head) {
            const std::uint32_t v = order[head];
            for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
                const std::uint32_t u = g.adjacency[p];
                if (parent[u] == UINT32_MAX) {
                    parent[u] = v;
                    depth[u] = depth[v] + 1;
                    order.push_back(u);
                }
            }
        }
    };
    bfs(0);
    bfs(order.back());
    std::uint32_t middle = order.back();
    for (std::uint32_t half = depth[middle] / 2; depth[middle] > half;) {
        middle = parent[middle];
    }
    bfs(middle);

    // Each subtree a wedge of the turn, children's wedges side by side inside their parent's
    // in rotation order, each node at its wedge's middle on the circle of its depth, of radius
    // r = depth^GROWTH. A node needs a wedge of 1/r to keep an arc of one unit from its
    // neighbours on that circle; a share of the leaves alone gives a leaf near the centre as
    // narrow a wedge as one on the rim, and crowds the leaves of a shallow hub into a sliver.
    // So every node asks for at least 1/r, a parent for at least what its children ask, and a
    // wedge wider than its children ask is shared among them in proportion. Circles that grow
    // a little faster than the depth give the many deep nodes of a bushy tree their room
    // without long spokes near the centre. Wide wedges near the root can let an edge cut a
    // corner of a neighbouring wedge, so the caller checks the drawing.
    constexpr double GROWTH = 1.3;
    std::vector<double> want(n, 0), below(n, 0), width(n, 0), from(n, 0), next(n, 0);
    for (std::size_t i = order.size(); i-- > 0;) {
        const std::uint32_t v = order[i];
        want[v] = std::max(below[v], depth[v] > 0 ? 1.0 / std::pow(depth[v], GROWTH) : 0.0);
        if (i > 0) {
            below[parent[v]] += want[v];
        }
    }
    points.assign(n, {});
    width[middle] = 2 * std::numbers::pi;
    for (const std::uint32_t v : order) {
        if (v != middle) {
            const std::uint32_t p = parent[v];
            width[v] = width[p] * want[v] / below[p];
            from[v] = next[p];
            next[p] += width[v];
            const double angle = from[v] + 0.5 * width[v];
            const double radius = std::pow(depth[v], GROWTH);
            points[v] = {radius * std::cos(angle), radius * std::sin(angle)};
        }
        next[v] = from[v];
    }
    return true;
}

} // namespace svl::readable::detail
