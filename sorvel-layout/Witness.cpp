#include "Witness.h"

#include <sorvel/Graph.h>
#include <sorvel/PlanarityTest.h>

#include <algorithm>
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
