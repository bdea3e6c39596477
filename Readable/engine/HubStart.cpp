// A start for graphs built around a hub. Every other start draws a hub of tens of thousands
// of spokes badly: the barycentric drawing pulls each of its neighbours toward it, Floater's
// follows a stress model that folds around it, and the refinement, whose neighbour queries
// meet the long spokes everywhere, can hardly move such a drawing. Here the hub's place is
// fixed first and the rest is fitted around it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "EngineParts.h"

namespace svl::readable::detail {

namespace {

constexpr std::uint32_t NONE = UINT32_MAX;

/// The hub and its neighbours alone, the other edges making paths and at most one cycle
/// through all of them: a wheel, fans or a star. The neighbours then sit evenly on a circle
/// about the hub, each path on slots next to each other, so every other edge joins slots next
/// to each other and meets no spoke. The order comes from the paths, not from the rotation:
/// a fan's embedding may turn any of its ends over, which a circle in rotation order would
/// cross. Empty when the graph is not of this kind.
std::vector<std::uint32_t> wheelOrder(const EmbeddedGraph& g, std::uint32_t hub) {
    const std::uint32_t n = g.nodeCount();
    const std::uint32_t d = g.offsets[hub + 1] - g.offsets[hub];
    std::vector<std::uint32_t> order;
    if (d + 1 != n) {
        return order;
    }
    for (std::uint32_t v = 0; v < n; ++v) {
        if (v != hub && g.offsets[v + 1] - g.offsets[v] > 3) {
            return order;
        }
    }
    order.reserve(d);
    std::vector<char> isPlaced(n, 0);
    isPlaced[hub] = 1;
    auto walkFrom = [&](std::uint32_t v) {
        while (v != NONE) {
            isPlaced[v] = 1;
            order.push_back(v);
            std::uint32_t next = NONE;
            for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
                if (!isPlaced[g.adjacency[p]]) {
                    next = g.adjacency[p];
                }
            }
            v = next;
        }
    };
    for (std::uint32_t p = g.offsets[hub]; p < g.offsets[hub + 1]; ++p) {
        const std::uint32_t v = g.adjacency[p];
        if (!isPlaced[v] && g.offsets[v + 1] - g.offsets[v] <= 2) {
            walkFrom(v); // an end of a path, or a leaf
        }
    }
    if (order.empty()) {
        walkFrom(g.adjacency[g.offsets[hub]]); // one cycle, if it holds every neighbour
    }
    if (order.size() != d) {
        order.clear();
    }
    return order;
}

/// The frame snaps at a whole factor of at least 1 toward a mean edge of 100 units, and
/// retries finer only a few times: a rim of 10^5 nodes around a hub whose spokes make up most
/// edges is closer than a ten-thousandth of a mean edge, which none of its grids resolves. So
/// the drawing is stretched here until its closest rim pair spans GAP_UNITS, as far as the
/// grid's limit allows, and the frame then snaps it as it is.
void stretchForRim(std::vector<Point>& x, double closest) {
    constexpr double GAP_UNITS = 32;
    constexpr double EXTENT_LIMIT = 0x1p21;
    const Box box = boundingBox(x);
    const double factor = std::min(GAP_UNITS / closest, EXTENT_LIMIT / box.extent());
    if (!(factor > 1)) {
        return;
    }
    stretchFromCorner(x, box, factor);
}

/// The first face whose walk meets every spoke's end (`count` of them), NONE if none does.
std::uint32_t faceOfAll(const Darts& darts, const std::vector<char>& isSpokeEnd,
                        std::uint32_t count) {
    std::vector<std::uint32_t> met(darts.faceStart.size(), 0);
    for (std::uint32_t p = 0; p < darts.source.size(); ++p) {
        met[darts.faceOf[p]] += isSpokeEnd[darts.source[p]] ? 1u : 0u;
    }
    for (std::uint32_t f = 0; f < met.size(); ++f) {
        if (met[f] >= count) {
            return f;
        }
    }
    return NONE;
}

/// Whether the walk of face f meets no node twice.
bool hangsNothingInto(const Darts& darts, std::uint32_t f) {
    std::vector<char> isSeen(darts.source.size(), 0);
    std::uint32_t p = darts.faceStart[f];
    do {
        if (isSeen[darts.source[p]]) {
            return false;
        }
        isSeen[darts.source[p]] = 1;
        p = darts.next[p];
    } while (p != darts.faceStart[f]);
    return true;
}

/// A face that meets a node twice has a piece hanging into it by that node; a piece with no
/// spoke's end in it may as well hang into another face at that node, and in the embedding
/// the frame hands over it often sits in the hub's (a random planar graph's trees, from its
/// outer cycle). Each such piece is turned, its order at the node kept, into a corner of the
/// node whose face is not f and held no hanging piece: a plane embedding still, whose face f
/// no longer meets the node twice on its account. A node without such a corner (inside a
/// hanging piece) is left as it is; false when the searches for the pieces grow past a few
/// times the graph.
bool moveHangingPieces(EmbeddedGraph& g, const Darts& darts, std::uint32_t f,
                       const std::vector<char>& isSpokeEnd) {
    const std::uint32_t n = g.nodeCount();
    std::vector<std::uint32_t> visits(n, 0), search(n, NONE), queue;
    std::vector<char> isMain; // per search: whether it met a spoke's end
    std::uint32_t p = darts.faceStart[f];
    std::vector<std::uint32_t> twice;
    do {
        if (++visits[darts.source[p]] == 2) {
            twice.push_back(darts.source[p]);
        }
        p = darts.next[p];
    } while (p != darts.faceStart[f]);
    std::uint64_t work = 0;
    const std::uint64_t workLimit = 4ull * (n + g.adjacency.size());
    std::vector<std::uint32_t> rotation, hanging;
    for (const std::uint32_t c : twice) {
        const std::uint32_t firstSearch = static_cast<std::uint32_t>(isMain.size());
        // Each neighbour's piece, searched from it without passing c; a search ends at the
        // first spoke's end it meets, so the part holding the spokes costs little.
        for (std::uint32_t q = g.offsets[c]; q < g.offsets[c + 1]; ++q) {
            const std::uint32_t u = g.adjacency[q];
            if (search[u] != NONE && search[u] >= firstSearch) {
                continue;
            }
            const std::uint32_t id = static_cast<std::uint32_t>(isMain.size());
            isMain.push_back(0);
            queue.assign(1, u);
            search[u] = id;
            for (std::size_t head = 0; head < queue.size() && !isMain[id]; ++head) {
                const std::uint32_t v = queue[head];
                if (isSpokeEnd[v]) {
                    isMain[id] = 1;
                    break;
                }
                for (std::uint32_t r = g.offsets[v]; r < g.offsets[v + 1]; ++r) {
                    const std::uint32_t w = g.adjacency[r];
                    if (w != c && (search[w] == NONE || search[w] < firstSearch)) {
                        search[w] = id;
                        queue.push_back(w);
                    }
                }
                if ((work += g.offsets[v + 1] - g.offsets[v]) > workLimit) {
                    return false;
                }
            }
        }
        const std::uint32_t first = g.offsets[c], degree = g.offsets[c + 1] - first;
        auto isHanging = [&](std::uint32_t i) {
            return !isMain[search[g.adjacency[first + i % degree]]];
        };
        std::uint32_t start = NONE; // a dart of c toward a spoke's end
        for (std::uint32_t i = 0; i < degree && start == NONE; ++i) {
            start = isHanging(i) ? NONE : i;
        }
        if (start == NONE) {
            return false;
        }
        // The corner after each main dart, walking round from `start`: the face between it
        // and the next main dart is that of the dart leaving c toward the next one.
        std::uint32_t corner = NONE;
        for (std::uint32_t i = start, j; i < start + degree && corner == NONE; i = j) {
            j = i + 1;
            bool isEmpty = true;
            while (isHanging(j)) {
                isEmpty = false;
                ++j;
            }
            if (isEmpty && darts.faceOf[first + j % degree] != f) {
                corner = i;
            }
        }
        if (corner == NONE) {
            continue; // inside a hanging piece, which moves with it
        }
        rotation.clear();
        hanging.clear();
        for (std::uint32_t i = start; i < start + degree; ++i) {
            (isHanging(i) ? hanging : rotation).push_back(g.adjacency[first + i % degree]);
        }
        if (hanging.empty()) {
            continue; // c meets f twice by its own main part: left to the caller's check
        }
        std::uint32_t at = 0; // main darts up to the corner's
        for (std::uint32_t i = start; i <= corner; ++i) {
            at += isHanging(i) ? 0u : 1u;
        }
        rotation.insert(rotation.begin() + at, hanging.begin(), hanging.end());
        std::copy(rotation.begin(), rotation.end(), g.adjacency.begin() + first);
    }
    return true;
}

} // namespace

HubShape hubStart(const EmbeddedGraph& g, std::vector<Point>& points) {
    const std::uint32_t n = g.nodeCount();
    std::uint32_t hub = 0;
    for (std::uint32_t v = 1; v < n; ++v) {
        if (g.offsets[v + 1] - g.offsets[v] > g.offsets[hub + 1] - g.offsets[hub]) {
            hub = v;
        }
    }
    const std::uint32_t d = g.offsets[hub + 1] - g.offsets[hub];
    // Below a tenth the hub is one node among many, and the other starts serve the graph.
    if (d < 3 || 10ull * d < n) {
        return HubShape::None;
    }
    std::vector<std::uint32_t> rank(n, NONE);
    for (std::uint32_t i = 0; i < d; ++i) {
        rank[g.adjacency[g.offsets[hub] + i]] = i;
    }
    if (const std::vector<std::uint32_t> order = wheelOrder(g, hub); !order.empty()) {
        points.assign(n, {0, 0});
        for (std::uint32_t i = 0; i < d; ++i) {
            const double angle = 2 * std::numbers::pi * static_cast<double>(i) / d;
            points[order[i]] = {std::cos(angle), std::sin(angle)};
        }
        stretchForRim(points, 2 * std::sin(std::numbers::pi / d));
        return HubShape::Wheel;
    }

    // The graph without the hub, its nodes after the hub's renumbered one down, each rotation
    // kept: the hub's faces merge into one, which becomes the outer face.
    auto renamed = [hub](std::uint32_t v) { return v > hub ? v - 1 : v; };
    EmbeddedGraph rest;
    rest.offsets.reserve(n);
    rest.adjacency.reserve(g.adjacency.size() - 2 * d);
    rest.offsets.push_back(0);
    for (std::uint32_t v = 0; v < n; ++v) {
        if (v == hub) {
            continue;
        }
        for (std::uint32_t p = g.offsets[v]; p < g.offsets[v + 1]; ++p) {
            if (g.adjacency[p] != hub) {
                rest.adjacency.push_back(renamed(g.adjacency[p]));
            }
        }
        if (rest.adjacency.size() == rest.offsets.back()) {
            return HubShape::Undrawn; // a leaf of the hub: the rest is not connected
        }
        rest.offsets.push_back(static_cast<std::uint32_t>(rest.adjacency.size()));
    }
    std::vector<char> isSpokeEnd(n - 1, 0);
    for (std::uint32_t v = 0; v + 1 < n; ++v) {
        isSpokeEnd[v] = rank[v < hub ? v : v + 1] != NONE ? 1 : 0;
    }
    Darts restDarts = traceFaces(rest);
    std::uint32_t outer = faceOfAll(restDarts, isSpokeEnd, d);
    if (outer == NONE) {
        return HubShape::Undrawn;
    }
    if (!hangsNothingInto(restDarts, outer)) {
        if (!moveHangingPieces(rest, restDarts, outer, isSpokeEnd)) {
            return HubShape::Undrawn;
        }
        restDarts = traceFaces(rest);
        const std::size_t edges = rest.adjacency.size() / 2;
        if ((n - 1) + restDarts.faceStart.size() != edges + 2) {
            return HubShape::Undrawn; // not a plane embedding: the moves went wrong
        }
        outer = faceOfAll(restDarts, isSpokeEnd, d);
        if (outer == NONE) {
            return HubShape::Undrawn;
        }
    }
    Supergraph frame = buildSupergraph(rest, restDarts, outer, false);
    const std::vector<std::uint32_t>& walk = frame.outer;
    const std::uint32_t k = static_cast<std::uint32_t>(walk.size());
    // A walk that meets a node twice was ringed: the hub's faces touch a cut vertex. Every
    // neighbour of the hub is on the walk of a face around it.
    auto original = [hub](std::uint32_t v) { return v < hub ? v : v + 1; };
    std::uint32_t onWalk = 0;
    std::vector<char> isSeen(n - 1, 0);
    for (const std::uint32_t v : walk) {
        if (v >= n - 1 || isSeen[v]) {
            return HubShape::Undrawn;
        }
        isSeen[v] = 1;
        onWalk += rank[original(v)] != NONE ? 1u : 0u;
    }
    if (onWalk != d || k < 3) {
        return HubShape::Undrawn;
    }
    // The hub sees the whole walk but the stretch between two of its neighbours that are next
    // to each other on it, the shortest such stretch (a side, in a bipyramid): that stretch
    // is the back of the polygon, the rest its front, an arc the hub looks down on.
    auto isNeighbour = [&](std::uint32_t i) { return rank[original(walk[i])] != NONE; };
    std::uint32_t backFrom = NONE, backLength = k + 1;
    for (std::uint32_t i = 0; i < k; ++i) {
        if (!isNeighbour(i)) {
            continue;
        }
        std::uint32_t j = 1;
        while (!isNeighbour((i + j) % k)) {
            ++j;
        }
        if (j < backLength) {
            backLength = j;
            backFrom = i;
        }
    }
    // The front from the back's far end round to its near end, on an arc of the unit circle
    // of half-width ALPHA about the top; the back's inner nodes on the rest of the circle.
    // From (0, h), h cos(ALPHA) > 1, the hub lies beyond every front side's line, so it sees
    // every front node and its spokes stay outside the polygon.
    constexpr double ALPHA = 0.3 * std::numbers::pi;
    const double hubHeight = 1.5 / std::cos(ALPHA);
    const std::uint32_t front = k - backLength; // sides on the front
    std::vector<Point> corners(k);
    for (std::uint32_t s = 0; s < k; ++s) {
        const std::uint32_t i = (backFrom + backLength + s) % k;
        const double angle =
            s <= front ? -ALPHA + 2 * ALPHA * s / front
                       : ALPHA + (2 * std::numbers::pi - 2 * ALPHA) * (s - front) / backLength;
        corners[i] = {std::sin(angle), std::cos(angle)};
    }
    // Past 10^5 free nodes the solve collapsed in doubles or its drawing failed the check on
    // every graph tried (Delaunay triangulations under an apex of 2*10^5 and 3*10^5 nodes,
    // sparse planar graphs under one of 10^5 to 10^6), after up to 90 s; a Delaunay one of
    // 10^5 nodes, 80000 of them free, passed.
    constexpr std::uint32_t MAX_FREE_NODES = 100000;
    if (frame.nodeCount - k > MAX_FREE_NODES) {
        return HubShape::Undrawn;
    }
    std::vector<Point> x;
    if (!barycentricStart(frame, corners, x)) {
        return HubShape::Undrawn;
    }
    points.assign(n, {});
    for (std::uint32_t v = 0; v + 1 < n; ++v) {
        points[original(v)] = x[v];
    }
    points[hub] = {0, hubHeight};
    stretchForRim(points,
                  2 * std::sin(std::min(ALPHA / front, (std::numbers::pi - ALPHA) / backLength)));
    return HubShape::Apex;
}

} // namespace svl::readable::detail
