/*
 * Answers whether a graph is planar by handing a reduced copy to Boost. The edge list is first
 * brought to one entry per joined pair, then copied into a Boost graph.
 */
#include "BoostOracle.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/boyer_myrvold_planar_test.hpp>
#include <boost/graph/graph_traits.hpp>
#include <boost/property_map/property_map.hpp>

#include <algorithm>
#include <cstddef>

namespace svl::test {

bool boostIsPlanar(const EdgeList& g) {
    std::vector<std::pair<unsigned, unsigned>> edges;
    edges.reserve(g.edges.size());
    for (auto [s, t] : g.edges) {
        if (s != t) {
            // With the smaller end first, 2-5 and 5-2 become equal, so sort and unique drop
            // repeats in either direction.
            edges.emplace_back(std::min(s, t), std::max(s, t));
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    using BoostGraph =
        boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                              boost::property<boost::edge_index_t, std::size_t>>;
    BoostGraph bg(g.nodes);
    // The Boyer-Myrvold test looks edges up by their edge_index property, so they are numbered 0,
    // 1, 2 and so on without gaps.
    std::size_t index = 0;
    for (const auto& [s, t] : edges) {
        boost::add_edge(s, t, index++, bg);
    }
    return boost::boyer_myrvold_planarity_test(boost::boyer_myrvold_params::graph = bg);
}

} // namespace svl::test
