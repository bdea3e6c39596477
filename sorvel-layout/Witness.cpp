/*
 * Finds evidence that a graph is not planar, draws it, and lists the loops and repeated edges of
 * an edge list. Results name edges by their index in the input EdgeVector, so they stay meaningful
 * whatever ids the framework hands out. A witness comes either straight from the framework or by
 * shrinking the edge list against an oracle, whose signature FrameworkPlanarity matches; blocksOf
 * cuts a graph into pieces that can be searched separately. witnessPicture takes the kind from
 * kuratowskiKind, traces the paths between branch nodes, orders the corners and spaces the inner
 * nodes, or falls back to a circle. Where a nodeCount is given, node numbers must lie below it,
 * because they index arrays directly.
 */
#include "Witness.h"

#include <sorvel/Graph.h>
#include <sorvel/PlanarityTest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace svl::cli {

// Rebuilds the edges as a framework graph, lets the framework extract the subdivision, then
// translates its edges back to input indices through indexOf.
std::vector<std::uint32_t> kuratowskiWitness(const EdgeVector& edges, std::size_t nodeCount) {
    std::unique_ptr<Graph> g(newGraph());
    std::vector<node> nodes(nodeCount);
    for (node& n : nodes) {
        n = g->newNode();
    }
    // Edge ids of a fresh graph need not be the input's indices; the map makes no assumption.
    std::vector<std::uint32_t> indexOf;
    indexOf.reserve(edges.size());
    for (std::uint32_t i = 0; i < edges.size(); ++i) {
        edge e = g->newEdge(nodes[edges[i].first], nodes[edges[i].second]);
        // Ids may skip values, so the table grows to the largest id seen; the filler zeros belong
        // to ids that no edge of this graph has.
        if (e.id >= indexOf.size()) {
            indexOf.resize(e.id + 1, 0);
        }
        indexOf[e.id] = i;
    }
    std::vector<std::uint32_t> witness;
    for (edge e : PlanarityTest::kuratowskiSubdivision(g.get())) {
        witness.push_back(indexOf[e.id]);
    }
    // The indices come out in the framework's edge order, while callers are promised increasing
    // ones.
    std::sort(witness.begin(), witness.end());
    return witness;
}

// Deletion works because non-planarity survives adding edges: a block that can go leaves a smaller
// non-planar set, and the search simply continues inside it. kept is non-planar before and after
// each step, which holds only if the input was.
std::vector<std::uint32_t> findKuratowskiWitness(const EdgeVector& edges,
                                                 const PlanarityOracle& isPlanar) {
    std::vector<std::uint32_t> kept(edges.size());
    std::iota(kept.begin(), kept.end(), 0u);
    std::vector<std::uint32_t> trial;
    EdgeVector trialEdges;
    // With one edge, size() / 2 would be 0 and the passes would never advance, hence the floor of
    // 1.
    std::size_t block = std::max<std::size_t>(1, kept.size() / 2);
    for (;;) {
        // One pass over the kept edges in blocks; a block whose removal keeps the graph
        // non-planar goes, and the next block moves into its place.
        std::size_t start = 0;
        while (start < kept.size()) {
            std::size_t len = std::min(block, kept.size() - start);
            // Dropping everything would only ask about an empty graph, which is planar, so the
            // oracle is spared the call. This happens when earlier removals leave no more than one
            // block: 10 edges with blocks of 5 shrink to 5, and the pass ends there.
            if (len == kept.size()) {
                start += len;
                continue;
            }
            trial.clear();
            trial.insert(trial.end(), kept.begin(),
                         kept.begin() + static_cast<std::ptrdiff_t>(start));
            trial.insert(trial.end(), kept.begin() + static_cast<std::ptrdiff_t>(start + len),
                         kept.end());
            trialEdges.clear();
            for (std::uint32_t e : trial) {
                trialEdges.push_back(edges[e]);
            }
            if (!isPlanar(trialEdges)) {
                // start stays put, since the edges after the removed block have shifted down to
                // it. kept remains in increasing order because trial copies it in order.
                kept.swap(trial);
            } else {
                start += len;
            }
        }
        // After a pass with blocks of one, every kept edge was needed when it was tried, and
        // removing others since cannot make it unneeded: subgraphs of planar graphs are planar.
        if (block == 1) {
            return kept;
        }
        block /= 2;
    }
}

// Depth-first search with an explicit stack of frames. Edges wait on edgeStack until the subtree
// they belong to proves unable to reach above its parent; everything down to the edge into that
// subtree is then one block.
std::vector<std::vector<std::uint32_t>> blocksOf(const EdgeVector& edges, std::size_t nodeCount) {
    std::vector<std::uint32_t> begin(nodeCount + 1, 0);
    for (auto [u, v] : edges) {
        // Degrees are counted one slot late, so that after the running sum the neighbours of n
        // occupy adjacency[begin[n]] up to, but not including, begin[n + 1].
        ++begin[u + 1];
        ++begin[v + 1];
    }
    std::partial_sum(begin.begin(), begin.end(), begin.begin());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> adjacency(begin[nodeCount]);
    {
        std::vector<std::uint32_t> at(begin.begin(), begin.end() - 1);
        for (std::uint32_t e = 0; e < edges.size(); ++e) {
            auto [u, v] = edges[e];
            adjacency[at[u]++] = {v, e};
            adjacency[at[v]++] = {u, e};
        }
    }
    struct Frame {
        std::uint32_t node;
        std::uint32_t parentEdge;
        std::uint32_t next; // position in adjacency
    };
    // Discovery times start at 1, leaving 0 to mean unvisited. low[n] is the earliest discovery
    // time reachable from n's subtree by tree edges downwards and then one back edge.
    std::vector<std::uint32_t> discovered(nodeCount, 0), low(nodeCount, 0);
    std::vector<Frame> frames;
    std::vector<std::uint32_t> edgeStack;
    std::vector<std::vector<std::uint32_t>> blocks;
    std::uint32_t clock = 0;
    for (std::uint32_t root = 0; root < nodeCount; ++root) {
        if (discovered[root] != 0) {
            continue;
        }
        discovered[root] = low[root] = ++clock;
        // A root has no parent edge; UINT32_MAX stands for none and must not be a real edge index.
        frames.push_back({root, UINT32_MAX, begin[root]});
        while (!frames.empty()) {
            Frame& f = frames.back();
            if (f.next < begin[f.node + 1]) {
                auto [w, e] = adjacency[f.next++];
                // Compares edges, not nodes: a second copy of the parent edge has another index
                // and counts as a back edge, so two parallel edges form one block.
                if (e == f.parentEdge) {
                    continue;
                }
                if (discovered[w] == 0) {
                    edgeStack.push_back(e);
                    discovered[w] = low[w] = ++clock;
                    // The push may reallocate frames and leave f dangling, so f must not be used
                    // after it; the step ends right below.
                    frames.push_back({w, e, begin[w]});
                } else if (discovered[w] < discovered[f.node]) {
                    edgeStack.push_back(e);
                    low[f.node] = std::min(low[f.node], discovered[w]);
                }
                continue;
            }
            // Copied because pop_back destroys the frame f refers to.
            Frame done = f;
            frames.pop_back();
            if (frames.empty()) {
                continue;
            }
            std::uint32_t parent = frames.back().node;
            low[parent] = std::min(low[parent], low[done.node]);
            // Nothing below the finished node reaches above parent, so parent separates this block
            // from the rest. In a triangle 0-1-2 the times are 1, 2, 3 and low falls to 1
            // everywhere: node 2 closes nothing at node 1 (1 < 2), and node 1 closes all three
            // edges at root 0 (1 >= 1).
            if (low[done.node] >= discovered[parent]) {
                std::vector<std::uint32_t> block;
                std::uint32_t e;
                do {
                    e = edgeStack.back();
                    edgeStack.pop_back();
                    block.push_back(e);
                } while (e != done.parentEdge);
                std::sort(block.begin(), block.end());
                blocks.push_back(std::move(block));
            }
        }
    }
    return blocks;
}

// Judges by degrees alone: inner nodes of a subdivision have degree 2, K5 has five branch nodes of
// degree 4, K3,3 six of degree 3. A loop adds 2 to its node.
const char* kuratowskiKind(const EdgeVector& edges) {
    std::unordered_map<std::uint32_t, unsigned> degree;
    for (auto [u, v] : edges) {
        ++degree[u];
        ++degree[v];
    }
    unsigned three = 0, four = 0, other = 0;
    for (auto [n, d] : degree) {
        (void)n;
        if (d == 3) {
            ++three;
        } else if (d == 4) {
            ++four;
        } else if (d != 2) {
            ++other;
        }
    }
    if (other == 0 && four == 5 && three == 0) {
        return "K5";
    }
    if (other == 0 && three == 6 && four == 0) {
        return "K3,3";
    }
    return "";
}

namespace {

// Grid units between neighbouring nodes along a path, and the room a path keeps clear around
// its ends and around each point where it crosses another.
constexpr double STEP = 40.0;
constexpr double END_ROOM = 40.0;
constexpr double CROSSING_ROOM = 30.0;

using Point = std::pair<std::int64_t, std::int64_t>;

// inner runs in walking order from `from` to `to`, which witnessPicture relies on when it spaces
// the nodes along the chord.
struct Path {
    std::uint32_t from, to;
    std::vector<std::uint32_t> inner;
};

/// The paths between branch nodes, each once, or nothing when the graph is not made of such
/// paths alone (a node off every path, a path that returns to its start).
std::vector<Path> pathsBetween(const std::vector<std::vector<std::uint32_t>>& neighbours,
                               const std::vector<int>& branchIndex,
                               const std::vector<std::uint32_t>& branches) {
    std::size_t nodeCount = neighbours.size();
    std::vector<Path> paths;
    std::vector<bool> isOnPath(nodeCount, false);
    for (std::uint32_t b : branches) {
        isOnPath[b] = true;
        for (std::uint32_t first : neighbours[b]) {
            Path p{b, 0, {}};
            std::uint32_t previous = b, current = first;
            while (branchIndex[current] < 0) {
                // An inner node must have exactly one way in and one way on; the size test bounds
                // the walk.
                if (neighbours[current].size() != 2 || p.inner.size() > nodeCount) {
                    return {};
                }
                p.inner.push_back(current);
                // Leaves by the neighbour it did not come from. If both entries are the previous
                // node, the walk turns back and ends at its start, where the check on p.to rejects
                // it.
                std::uint32_t next = neighbours[current][0] == previous ? neighbours[current][1]
                                                                        : neighbours[current][0];
                previous = current;
                current = next;
            }
            p.to = current;
            if (p.from == p.to) {
                return {};
            }
            // Each path is found from both ends; keep it once.
            if (p.from < p.to) {
                for (std::uint32_t v : p.inner) {
                    isOnPath[v] = true;
                }
                paths.push_back(std::move(p));
            }
        }
    }
    // Isolated nodes and separate cycles are reached from no branch node, so they stay unmarked
    // and the whole result is given up.
    if (std::find(isOnPath.begin(), isOnPath.end(), false) != isOnPath.end()) {
        return {};
    }
    return paths;
}

/// The branch nodes in their order around the polygon, or nothing when they do not form the
/// complete graph (five) or the complete bipartite graph (six) through `paths`.
std::vector<std::uint32_t> polygonOrder(const std::vector<Path>& paths,
                                        const std::vector<std::uint32_t>& branches,
                                        const std::vector<int>& branchIndex) {
    std::size_t k = branches.size();
    std::vector<std::vector<bool>> joined(k, std::vector<bool>(k, false));
    for (const Path& p : paths) {
        auto a = static_cast<std::size_t>(branchIndex[p.from]);
        auto b = static_cast<std::size_t>(branchIndex[p.to]);
        // A second path between the same pair would share its chord, so it is refused. This also
        // makes the count of 10 below sufficient for five nodes: ten distinct pairs are all there
        // are.
        if (joined[a][b]) {
            return {};
        }
        joined[a][b] = joined[b][a] = true;
    }
    if (k == 5) {
        return paths.size() == 10 ? branches : std::vector<std::uint32_t>();
    }
    if (k != 6 || paths.size() != 9) {
        return {};
    }
    // One side is the first branch node and the two it is not joined to.
    std::vector<std::uint32_t> sides[2];
    for (std::size_t i = 0; i < k; ++i) {
        sides[i == 0 || !joined[0][i] ? 0 : 1].push_back(branches[i]);
    }
    if (sides[0].size() != 3) {
        return {};
    }
    std::vector<std::uint32_t> order;
    // Interleaves the sides: {0, 1, 2} and {3, 4, 5} become 0, 3, 1, 4, 2, 5. Six of the nine
    // paths then run along the hexagon's edges and three become long chords.
    for (std::size_t i = 0; i < 3; ++i) {
        order.push_back(sides[0][i]);
        order.push_back(sides[1][i]);
    }
    return order;
}

std::vector<Point> onCircle(std::size_t nodeCount) {
    // Gives each node about STEP of circumference, but at least a radius of 240; that minimum
    // governs up to 37 nodes.
    double radius = std::max(6.0 * STEP, static_cast<double>(nodeCount) * STEP / (2 * M_PI));
    std::vector<Point> at(nodeCount);
    for (std::size_t i = 0; i < nodeCount; ++i) {
        double a = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(nodeCount) + M_PI / 2;
        at[i] = {std::llround(radius * std::cos(a)), std::llround(radius * std::sin(a))};
    }
    return at;
}

} // namespace

WitnessPicture witnessPicture(const EdgeVector& edges, std::size_t nodeCount) {
    WitnessPicture picture;
    std::vector<std::vector<std::uint32_t>> neighbours(nodeCount);
    for (auto [u, v] : edges) {
        neighbours[u].push_back(v);
        neighbours[v].push_back(u);
    }
    std::vector<int> branchIndex(nodeCount, -1);
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        if (neighbours[n].size() >= 3) {
            branchIndex[n] = static_cast<int>(picture.branches.size());
            picture.branches.push_back(n);
        }
    }
    std::string kind = kuratowskiKind(edges);
    std::vector<Path> paths;
    std::vector<std::uint32_t> order;
    if (!kind.empty()) {
        paths = pathsBetween(neighbours, branchIndex, picture.branches);
        order = polygonOrder(paths, picture.branches, branchIndex);
    }
    // Any failed step ends here, because no paths also means no order. The picture then has its
    // branches but an empty caption.
    if (order.empty()) {
        picture.at = onCircle(nodeCount);
        return picture;
    }
    picture.caption = "not planar: a subdivision of " + kind + ", its " +
                      std::to_string(order.size()) + " branch nodes ringed, " +
                      std::to_string(paths.size()) + " paths between them";

    // The polygon on the unit circle. A regular hexagon's three long chords meet at its centre,
    // so every other corner turns a little: the chords then cross in three points.
    std::size_t k = order.size();
    std::vector<std::size_t> corner(nodeCount, 0);
    std::vector<std::pair<double, double>> unit(k);
    for (std::size_t i = 0; i < k; ++i) {
        double a = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(k) + M_PI / 2 +
                   (k == 6 && i % 2 == 1 ? 0.25 : 0.0);
        unit[i] = {std::cos(a), std::sin(a)};
        corner[order[i]] = i;
    }
    // Where along each chord (0 at `from`, 1 at `to`) the other chords cross it. Corners are in
    // convex position, so two chords cross exactly when their ends alternate around it.
    std::vector<std::vector<double>> crossings(paths.size());
    // Tells whether c comes strictly after a and before b, counting upwards around the polygon.
    // Adding k first keeps the unsigned difference from wrapping. With k = 5, going from 3 to 1
    // passes 4 (1 < 3) but not 2 (4 < 3 fails), so chords 3-1 and 4-2 cross.
    auto isBetween = [k](std::size_t a, std::size_t b, std::size_t c) {
        return (c + k - a) % k < (b + k - a) % k && c != a;
    };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::size_t a = corner[paths[i].from], b = corner[paths[i].to];
        for (std::size_t j = 0; j < paths.size(); ++j) {
            std::size_t c = corner[paths[j].from], d = corner[paths[j].to];
            // Chords that share a corner meet only there, and the room kept at the ends covers
            // that.
            if (i == j || a == c || a == d || b == c || b == d ||
                isBetween(a, b, c) == isBetween(a, b, d)) {
                continue;
            }
            auto [ax, ay] = unit[a];
            auto [bx, by] = unit[b];
            auto [cx, cy] = unit[c];
            auto [dx, dy] = unit[d];
            double den = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
            // Solves for the fraction along chord i where it meets chord j. den is nonzero because
            // crossing chords are not parallel. Being a fraction, the result still holds once the
            // polygon is scaled by the radius.
            crossings[i].push_back(((cx - ax) * (dy - cy) - (cy - ay) * (dx - cx)) / den);
        }
        std::sort(crossings[i].begin(), crossings[i].end());
    }
    // The radius that gives every path's inner nodes STEP each, away from its ends and its
    // crossings.
    double radius = 4.0 * STEP;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto [ax, ay] = unit[corner[paths[i].from]];
        auto [bx, by] = unit[corner[paths[i].to]];
        double length = std::hypot(bx - ax, by - ay);
        double needed = static_cast<double>(paths[i].inner.size()) * STEP + 2 * END_ROOM +
                        2 * CROSSING_ROOM * static_cast<double>(crossings[i].size());
        // length belongs to the unit circle, so needed / length is the radius at which this chord
        // is just long enough. A pentagon side with 5 inner nodes needs 5 * 40 + 80 = 280 units;
        // at length 1.176 that is a radius of about 238.
        radius = std::max(radius, needed / length);
    }
    picture.at.assign(nodeCount, {0, 0});
    std::vector<std::pair<double, double>> exact(nodeCount);
    for (std::size_t i = 0; i < k; ++i) {
        exact[order[i]] = {radius * unit[i].first, radius * unit[i].second};
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const Path& p = paths[i];
        auto [x0, y0] = exact[p.from];
        auto [x1, y1] = exact[p.to];
        double length = std::hypot(x1 - x0, y1 - y0);
        // The chord's free stretches, between its ends' and its crossings' rooms.
        std::vector<std::pair<double, double>> free;
        double at = END_ROOM / length;
        for (double t : crossings[i]) {
            double stop = t - CROSSING_ROOM / length;
            // Where rooms overlap there is no stretch between them, and the max below keeps the
            // position from moving backwards.
            if (stop > at) {
                free.emplace_back(at, stop);
            }
            at = std::max(at, t + CROSSING_ROOM / length);
        }
        if (1.0 - END_ROOM / length > at) {
            free.emplace_back(at, 1.0 - END_ROOM / length);
        }
        double total = 0;
        for (auto [a, b] : free) {
            total += b - a;
        }
        // Node j sits at the middle of its share of the free length, walked stretch by stretch.
        std::size_t stretch = 0;
        double before = 0;
        for (std::size_t j = 0; j < p.inner.size(); ++j) {
            double want =
                total * (static_cast<double>(j) + 0.5) / static_cast<double>(p.inner.size());
            // want grows with j, so stretch and before carry over from node to node. The last
            // stretch is never left, even if rounding puts want a little past its end. A path with
            // inner nodes has free length, since the radius was chosen to leave STEP for each.
            while (stretch + 1 < free.size() &&
                   before + free[stretch].second - free[stretch].first < want) {
                before += free[stretch].second - free[stretch].first;
                ++stretch;
            }
            // With stretches 0.1-0.3 and 0.5-0.9 and three nodes, total is 0.6 and want is 0.1,
            // 0.3, 0.5, which places the nodes at 0.2, 0.6 and 0.8.
            double t = free[stretch].first + (want - before);
            exact[p.inner[j]] = {x0 + t * (x1 - x0), y0 + t * (y1 - y0)};
        }
    }
    // Rounding waits until the end so that inner nodes are computed from the exact corners.
    for (std::size_t n = 0; n < nodeCount; ++n) {
        picture.at[n] = {std::llround(exact[n].first), std::llround(exact[n].second)};
    }
    return picture;
}

SimplicityFaults findSimplicityFaults(const EdgeVector& edges) {
    SimplicityFaults faults;
    std::vector<std::uint32_t> order;
    order.reserve(edges.size());
    // Puts the smaller end first, so that (2, 1) and (1, 2) count as the same edge.
    auto key = [&](std::uint32_t e) {
        auto [u, v] = edges[e];
        return std::make_pair(std::min(u, v), std::max(u, v));
    };
    for (std::uint32_t e = 0; e < edges.size(); ++e) {
        if (edges[e].first == edges[e].second) {
            faults.loops.push_back(e);
        } else {
            order.push_back(e);
        }
    }
    // std::sort is not stable; the tie-break on the index keeps each group in input order.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return key(a) != key(b) ? key(a) < key(b) : a < b;
    });
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && key(order[j]) == key(order[i])) {
            ++j;
        }
        if (j - i > 1) {
            faults.repeats.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(i),
                                        order.begin() + static_cast<std::ptrdiff_t>(j));
        }
        i = j;
    }
    // Groups were found in order of their ends. They share no edge, so this sorts them by their
    // first index: {1, 3}, {0, 2} becomes {0, 2}, {1, 3}.
    std::sort(faults.repeats.begin(), faults.repeats.end());
    return faults;
}

// Creates framework nodes only for ends that occur in edges. Raising m_round outdates all earlier
// stamps at once, so a call need not clear arrays of nodeCount entries; stamps start at 0 and the
// first round is 1.
bool FrameworkPlanarity::operator()(const EdgeVector& edges) {
    ++m_round;
    std::unique_ptr<Graph> g(newGraph());
    auto local = [&](std::uint32_t n) {
        // An old stamp means m_map still holds an id from a previous call's graph, which no longer
        // exists.
        if (m_stamp[n] != m_round) {
            m_stamp[n] = m_round;
            m_map[n] = g->newNode().id;
        }
        return node(m_map[n]);
    };
    for (auto [u, v] : edges) {
        node a = local(u);
        node b = local(v);
        g->newEdge(a, b);
    }
    return PlanarityTest::isPlanar(g.get());
}

} // namespace svl::cli
