#include "Witness.h"

#include <sorvel/Graph.h>
#include <sorvel/PlanarityTest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace svl::cli {

std::vector<std::uint32_t> findKuratowskiWitness(const EdgeVector& edges,
                                                 const PlanarityOracle& isPlanar) {
    std::vector<std::uint32_t> kept(edges.size());
    std::iota(kept.begin(), kept.end(), 0u);
    std::vector<std::uint32_t> trial;
    EdgeVector trialEdges;
    std::size_t block = std::max<std::size_t>(1, kept.size() / 2);
    for (;;) {
        // One pass over the kept edges in blocks; a block whose removal keeps the graph
        // non-planar goes, and the next block moves into its place.
        std::size_t start = 0;
        while (start < kept.size()) {
            std::size_t len = std::min(block, kept.size() - start);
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

std::vector<std::vector<std::uint32_t>> blocksOf(const EdgeVector& edges, std::size_t nodeCount) {
    std::vector<std::uint32_t> begin(nodeCount + 1, 0);
    for (auto [u, v] : edges) {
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
        frames.push_back({root, UINT32_MAX, begin[root]});
        while (!frames.empty()) {
            Frame& f = frames.back();
            if (f.next < begin[f.node + 1]) {
                auto [w, e] = adjacency[f.next++];
                if (e == f.parentEdge) {
                    continue;
                }
                if (discovered[w] == 0) {
                    edgeStack.push_back(e);
                    discovered[w] = low[w] = ++clock;
                    frames.push_back({w, e, begin[w]});
                } else if (discovered[w] < discovered[f.node]) {
                    edgeStack.push_back(e);
                    low[f.node] = std::min(low[f.node], discovered[w]);
                }
                continue;
            }
            Frame done = f;
            frames.pop_back();
            if (frames.empty()) {
                continue;
            }
            std::uint32_t parent = frames.back().node;
            low[parent] = std::min(low[parent], low[done.node]);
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

std::vector<std::pair<std::int64_t, std::int64_t>> witnessPositions(const EdgeVector& edges,
                                                                    std::size_t nodeCount) {
    std::vector<std::vector<std::uint32_t>> neighbours(nodeCount);
    for (auto [u, v] : edges) {
        neighbours[u].push_back(v);
        neighbours[v].push_back(u);
    }
    std::vector<std::uint32_t> branches;
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        if (neighbours[n].size() >= 3) {
            branches.push_back(n);
        }
    }
    auto onCircle = [](std::size_t i, std::size_t count, double radius) {
        double a = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(count) + M_PI / 2;
        return std::make_pair(std::llround(radius * std::cos(a)),
                              std::llround(radius * std::sin(a)));
    };
    std::vector<std::pair<std::int64_t, std::int64_t>> at(nodeCount);
    const char* kind = kuratowskiKind(edges);
    bool isKnown = *kind != '\0' && branches.size() + 0 == (kind[1] == '5' ? 5u : 6u);
    if (!isKnown) {
        double radius = 4.0 * static_cast<double>(nodeCount) + 10.0;
        for (std::size_t i = 0; i < nodeCount; ++i) {
            at[i] = onCircle(i, nodeCount, radius);
        }
        return at;
    }
    // The paths between branch nodes, each as its inner nodes from one end to the other.
    std::vector<int> branchIndex(nodeCount, -1);
    for (std::size_t i = 0; i < branches.size(); ++i) {
        branchIndex[branches[i]] = static_cast<int>(i);
    }
    struct Path {
        std::uint32_t from, to;
        std::vector<std::uint32_t> inner;
    };
    std::vector<Path> paths;
    std::size_t longest = 0;
    for (std::uint32_t b : branches) {
        for (std::uint32_t first : neighbours[b]) {
            Path p{b, 0, {}};
            std::uint32_t previous = b, current = first;
            while (branchIndex[current] < 0) {
                p.inner.push_back(current);
                std::uint32_t next = neighbours[current][0] == previous ? neighbours[current][1]
                                                                        : neighbours[current][0];
                previous = current;
                current = next;
            }
            p.to = current;
            // Each path is found from both ends; keep it once.
            bool isFirstFind =
                p.from < p.to || (p.from == p.to && p.inner.front() < p.inner.back());
            if (isFirstFind) {
                longest = std::max(longest, p.inner.size());
                paths.push_back(std::move(p));
            }
        }
    }
    // A K3,3's sides alternate around the circle, so that every path is a chord of the hexagon.
    std::vector<std::uint32_t> order;
    if (branches.size() == 6) {
        std::vector<int> side(nodeCount, -1);
        side[branches[0]] = 0;
        for (int round = 0; round < 6; ++round) {
            for (const Path& p : paths) {
                if (side[p.from] >= 0 && side[p.to] < 0) {
                    side[p.to] = 1 - side[p.from];
                } else if (side[p.to] >= 0 && side[p.from] < 0) {
                    side[p.from] = 1 - side[p.to];
                }
            }
        }
        std::vector<std::uint32_t> sides[2];
        for (std::uint32_t b : branches) {
            sides[side[b] == 1 ? 1 : 0].push_back(b);
        }
        for (std::size_t i = 0; i < 3 && sides[0].size() == 3 && sides[1].size() == 3; ++i) {
            order.push_back(sides[0][i]);
            order.push_back(sides[1][i]);
        }
    }
    if (order.size() != branches.size()) {
        order = branches;
    }
    double radius = 20.0 * static_cast<double>(longest + 1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        at[order[i]] = onCircle(i, order.size(), radius);
    }
    for (const Path& p : paths) {
        auto [x0, y0] = at[p.from];
        auto [x1, y1] = at[p.to];
        auto steps = static_cast<double>(p.inner.size() + 1);
        for (std::size_t i = 0; i < p.inner.size(); ++i) {
            double t = static_cast<double>(i + 1) / steps;
            at[p.inner[i]] = {
                std::llround(static_cast<double>(x0) + t * static_cast<double>(x1 - x0)),
                std::llround(static_cast<double>(y0) + t * static_cast<double>(y1 - y0))};
        }
    }
    return at;
}

SimplicityFaults findSimplicityFaults(const EdgeVector& edges) {
    SimplicityFaults faults;
    std::vector<std::uint32_t> order;
    order.reserve(edges.size());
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
    std::sort(faults.repeats.begin(), faults.repeats.end());
    return faults;
}

bool FrameworkPlanarity::operator()(const EdgeVector& edges) {
    ++m_round;
    std::unique_ptr<Graph> g(newGraph());
    auto local = [&](std::uint32_t n) {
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
