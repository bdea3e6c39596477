// Boost Graph's documented straight-line drawing pipeline on one generated graph, as a user
// who picks Boost instead of Kessan would write it: planarity test with embedding,
// make_connected, make_biconnected_planar, make_maximal_planar, canonical ordering and the
// Chrobak-Payne drawing, re-indexing edges and re-embedding after every step that adds edges.

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/boyer_myrvold_planar_test.hpp>
#include <boost/graph/chrobak_payne_drawing.hpp>
#include <boost/graph/make_biconnected_planar.hpp>
#include <boost/graph/make_connected.hpp>
#include <boost/graph/make_maximal_planar.hpp>
#include <boost/graph/planar_canonical_ordering.hpp>
#include <boost/property_map/property_map.hpp>
#include <malloc.h>

#include <cstddef>
#include <vector>

#include "Driver.h"

namespace {

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS,
                                         boost::property<boost::vertex_index_t, int>,
                                         boost::property<boost::edge_index_t, int>>;
using BoostVertex = boost::graph_traits<BoostGraph>::vertex_descriptor;
using BoostEdge = boost::graph_traits<BoostGraph>::edge_descriptor;
using Embedding = std::vector<std::vector<BoostEdge>>;

struct GridPoint {
    std::size_t x;
    std::size_t y;
};

// Edges added by a step all carry index 0; the next step needs them numbered 0..m-1.
void indexEdges(BoostGraph& g) {
    auto index = get(boost::edge_index, g);
    int next = 0;
    for (auto [e, end] = edges(g); e != end; ++e) {
        put(index, *e, next++);
    }
}

bool embed(BoostGraph& g, Embedding& embedding) {
    embedding.assign(num_vertices(g), {});
    return boost::boyer_myrvold_planarity_test(boost::boyer_myrvold_params::graph = g,
                                               boost::boyer_myrvold_params::embedding =
                                                   &embedding[0]);
}

// False when a planarity test refuses the graph; `drawing` then stays untouched.
bool drawStraightLine(BoostGraph& g, std::vector<GridPoint>& drawing) {
    Embedding embedding;
    indexEdges(g);
    if (!embed(g, embedding)) {
        return false;
    }
    boost::make_connected(g);
    indexEdges(g);
    if (!embed(g, embedding)) {
        return false;
    }
    boost::make_biconnected_planar(g, &embedding[0]);
    indexEdges(g);
    if (!embed(g, embedding)) {
        return false;
    }
    boost::make_maximal_planar(g, &embedding[0]);
    indexEdges(g);
    if (!embed(g, embedding)) {
        return false;
    }
    std::vector<BoostVertex> ordering;
    ordering.reserve(num_vertices(g));
    boost::planar_canonical_ordering(g, &embedding[0], std::back_inserter(ordering));
    drawing.assign(num_vertices(g), GridPoint{0, 0});
    boost::chrobak_payne_straight_line_drawing(
        g, embedding, ordering.begin(), ordering.end(),
        boost::make_iterator_property_map(drawing.begin(), get(boost::vertex_index, g)));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace svl::bench;
    DriverOptions options;
    svl::test::EdgeList list;
    if (!setUp(argc, argv, options, list)) {
        return 2;
    }

    Report report;
    report.add("side", "boost");
    report.add("nodes", list.nodes);
    report.add("edges", list.edges.size());

    auto start = Clock::now();
    BoostGraph g(list.nodes);
    for (const auto& [u, v] : list.edges) {
        add_edge(u, v, g);
    }
    report.add("build_s", secondsSince(start));
    // As on our side: the generator's lists are gone before the layout starts.
    list = svl::test::EdgeList{};
    // Hands the generator's freed memory back to the system, so that it does not count as the
    // layout's: the heap would otherwise keep it resident behind the graph's arrays.
    malloc_trim(0);

    std::vector<GridPoint> drawing;
    start = Clock::now();
    const bool drawn = drawStraightLine(g, drawing);
    report.add("layout_s", secondsSince(start));
    report.add("ok", drawn ? 1 : 0);
    if (drawn) {
        std::vector<std::pair<long, long>> points;
        points.reserve(drawing.size());
        for (const GridPoint& p : drawing) {
            points.emplace_back(static_cast<long>(p.x), static_cast<long>(p.y));
        }
        const GridExtent extent = extentOf(std::move(points));
        report.add("width", extent.width);
        report.add("height", extent.height);
        report.add("distinct", extent.distinct ? 1 : 0);
    }
    report.add("peak_kib", peakMemoryKib());
    report.print();
    return drawn ? 0 : 1;
}
