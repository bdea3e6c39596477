// The inputs every benchmark file shares: generated planar graphs, kept once per process, and
// the same edge list as a framework graph or as a Boost graph.
#pragma once

#include <sorvel/Graph.h>

#include <Generators.h>
#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/property_map/property_map.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace svl::bench {

using test::EdgeList;
using test::Family;

/// The graph of `family` with `n` nodes from seed `seedBase + n`, ids relabelled. Each file
/// passes its own base, so the key holds it: files never share a graph by accident.
inline const EdgeList& generated(Family family, unsigned n, std::uint64_t seedBase) {
    static std::map<std::tuple<Family, unsigned, std::uint64_t>, EdgeList> cache;
    auto [it, isNew] = cache.try_emplace({family, n, seedBase});
    if (isNew) {
        const std::uint64_t seed = seedBase + n;
        it->second = test::relabel(test::planarFamily(family, n, seed), seed);
    }
    return it->second;
}

/// A new graph with node i of `list` as the i-th node created and its edges in list order.
inline std::unique_ptr<Graph> toGraph(const EdgeList& list) {
    std::unique_ptr<Graph> graph(newGraph());
    std::vector<node> nodes;
    nodes.reserve(list.nodes);
    for (unsigned i = 0; i < list.nodes; ++i) {
        nodes.push_back(graph->newNode());
    }
    for (const auto& [s, t] : list.edges) {
        graph->newEdge(nodes[s], nodes[t]);
    }
    return graph;
}

/// The family of a benchmark registered with the arguments {family, size}.
inline Family familyOf(const benchmark::State& state) {
    return static_cast<Family>(state.range(0));
}

/// Items per second from `itemsPerIteration`, and the family's name as the row's label, for a
/// benchmark registered with the arguments {family, size}.
inline void countItems(benchmark::State& state, std::int64_t itemsPerIteration) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * itemsPerIteration);
    state.SetLabel(test::familyName(familyOf(state)));
}

/// The generated graph of a benchmark registered with the arguments {family, size}.
inline const EdgeList& inputOf(const benchmark::State& state, std::uint64_t seedBase) {
    return generated(familyOf(state), static_cast<unsigned>(state.range(1)), seedBase);
}

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS,
                                         boost::property<boost::vertex_index_t, int>,
                                         boost::property<boost::edge_index_t, int>>;
using BoostEdge = boost::graph_traits<BoostGraph>::edge_descriptor;

/// The same edge list for Boost, its edges numbered in list order.
inline std::unique_ptr<BoostGraph> toBoost(const EdgeList& list) {
    auto g = std::make_unique<BoostGraph>(list.nodes);
    int index = 0;
    for (const auto& [s, t] : list.edges) {
        boost::add_edge(s, t, index++, *g);
    }
    return g;
}

/// Numbers the edges 0 to m-1 again: every Boost step that adds edges leaves the new ones
/// unnumbered, and its planarity test needs each edge's own number.
inline void numberEdges(BoostGraph& g) {
    int next = 0;
    for (auto [e, end] = boost::edges(g); e != end; ++e) {
        boost::put(boost::edge_index, g, *e, next++);
    }
}

} // namespace svl::bench
