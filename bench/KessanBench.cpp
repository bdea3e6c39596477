// The Kessan layout and each of its stages on generated planar graphs (ids relabelled), beside
// Boost Graph's straight-line pipeline on the same edge lists. Time per node is reported as
// the rate of items; a linear stage keeps it flat from one size to the next.

#include <kessan/PlanarGraph.h>
#include <sorvel/Algorithm.h>
#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PlanarConMap.h>

#include <Generators.h>
#include <benchmark/benchmark.h>
#include <boost/graph/boyer_myrvold_planar_test.hpp>
#include <boost/graph/chrobak_payne_drawing.hpp>
#include <boost/graph/make_biconnected_planar.hpp>
#include <boost/graph/make_connected.hpp>
#include <boost/graph/make_maximal_planar.hpp>
#include <boost/graph/planar_canonical_ordering.hpp>
#include <boost/property_map/property_map.hpp>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchGraphs.h"
#include "Kessan/Kessan.h"

namespace {

using svl::bench::BoostEdge;
using svl::bench::BoostGraph;
using svl::bench::EdgeList;
using svl::bench::Family;
using svl::bench::familyOf;
using svl::bench::toGraph;

const EdgeList& inputOf(const benchmark::State& state) {
    return svl::bench::inputOf(state, 20260);
}
void perNode(benchmark::State& state) {
    svl::bench::countItems(state, state.range(1));
}

/// A plugin bound to a graph and a layout, as the framework makes it.
struct Bound {
    explicit Bound(svl::Graph* graph) : layout(graph) {
        context.graph = graph;
        context.result = &layout;
        kessan = std::make_unique<Kessan>(&context);
    }
    svl::LayoutProperty layout;
    svl::AlgorithmContext context;
    std::unique_ptr<Kessan> kessan;
};

// run leaves the graph as it found it, so one graph serves every iteration.
void BM_KessanCheckAndRun(benchmark::State& state) {
    auto graph = toGraph(inputOf(state));
    Bound bound(graph.get());
    for (auto _ : state) {
        std::string message;
        if (!bound.kessan->check(message) || !bound.kessan->run()) {
            state.SkipWithError("the layout refused the graph");
            break;
        }
    }
    perNode(state);
}

void BM_KessanCheck(benchmark::State& state) {
    auto graph = toGraph(inputOf(state));
    Bound bound(graph.get());
    for (auto _ : state) {
        std::string message;
        benchmark::DoNotOptimize(bound.kessan->check(message));
    }
    perNode(state);
}

/// The triangulated graph and its map with the start edge the pipeline would choose.
struct Triangulated {
    explicit Triangulated(const EdgeList& list) : graph(toGraph(list)) {
        std::vector<svl::node> addedNodes;
        std::vector<svl::edge> addedEdges;
        svl::triangulate2(graph.get(), addedNodes, addedEdges);
        map.reset(svl::computePlanarConMap(graph.get()));
        unsigned degree = 0;
        svl::node largest;
        for (svl::node n : addedNodes) {
            if (graph->degreeOf(n) > degree) {
                degree = graph->degreeOf(n);
                largest = n;
            }
        }
        if (largest.isValid()) {
            for (svl::edge e : svl::iterate(graph->incidentEdges(largest))) {
                start = e;
                break;
            }
        }
    }
    std::unique_ptr<svl::Graph> graph;
    std::unique_ptr<svl::PlanarConMap> map;
    svl::edge start;
};

void BM_KessanCanonicalOrdering(benchmark::State& state) {
    Triangulated t(inputOf(state));
    std::vector<svl::node> order;
    for (auto _ : state) {
        svl::canonicalOrdering(t.map.get(), order, t.start);
        benchmark::DoNotOptimize(order.data());
    }
    perNode(state);
}

void BM_KessanDrawFPP(benchmark::State& state) {
    Triangulated t(inputOf(state));
    std::vector<svl::node> order;
    svl::canonicalOrdering(t.map.get(), order, t.start);
    Bound bound(t.graph.get());
    for (auto _ : state) {
        if (!bound.kessan->drawFPP(t.map.get(), order)) {
            state.SkipWithError("drawFPP refused the order");
            break;
        }
    }
    perNode(state);
}

using BoostEmbedding = std::vector<std::vector<BoostEdge>>;

struct BoostPoint {
    std::size_t x;
    std::size_t y;
};

// Every step that adds edges leaves the new ones unnumbered and the embedding stale.
bool reembed(BoostGraph& g, BoostEmbedding& embedding) {
    svl::bench::numberEdges(g);
    embedding.assign(boost::num_vertices(g), {});
    return boost::boyer_myrvold_planarity_test(boost::boyer_myrvold_params::graph = g,
                                               boost::boyer_myrvold_params::embedding =
                                                   &embedding[0]);
}

bool boostLayout(BoostGraph& g, std::vector<BoostPoint>& drawing) {
    BoostEmbedding embedding;
    if (!reembed(g, embedding)) {
        return false;
    }
    boost::make_connected(g);
    reembed(g, embedding);
    boost::make_biconnected_planar(g, &embedding[0]);
    reembed(g, embedding);
    boost::make_maximal_planar(g, &embedding[0]);
    reembed(g, embedding);
    std::vector<boost::graph_traits<BoostGraph>::vertex_descriptor> ordering;
    boost::planar_canonical_ordering(g, &embedding[0], std::back_inserter(ordering));
    drawing.assign(boost::num_vertices(g), {});
    boost::chrobak_payne_straight_line_drawing(
        g, embedding, ordering.begin(), ordering.end(),
        boost::make_iterator_property_map(drawing.begin(), boost::get(boost::vertex_index, g)));
    return true;
}

void BM_BoostLayout(benchmark::State& state) {
    const EdgeList& list = inputOf(state);
    std::vector<BoostPoint> drawing;
    for (auto _ : state) {
        // Boost adds its edges to the graph it is given, so each round starts from a new one.
        state.PauseTiming();
        auto g = svl::bench::toBoost(list);
        state.ResumeTiming();
        if (!boostLayout(*g, drawing)) {
            state.SkipWithError("Boost refused the graph");
            break;
        }
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    perNode(state);
}

const Family FAMILIES[] = {Family::Triangulation, Family::Grid, Family::Tree};

void kessanSizes(benchmark::internal::Benchmark* b) {
    for (Family f : FAMILIES) {
        for (int n : {10000, 100000, 1000000}) {
            b->Args({static_cast<int>(f), n});
        }
    }
    b->Unit(benchmark::kMillisecond);
}

// Boost's pipeline is limited to the sizes it finishes within about a minute: at 10^6 nodes a
// triangulation takes it close to two, and a tree of 10^5 nodes between four and five.
void boostSizes(benchmark::internal::Benchmark* b) {
    for (Family f : FAMILIES) {
        for (int n : {10000, 100000}) {
            if (f != Family::Tree || n <= 10000) {
                b->Args({static_cast<int>(f), n});
            }
        }
    }
    b->Unit(benchmark::kMillisecond);
}

// A path of ten million nodes: the deepest offset tree and the longest peeling.
void BM_KessanCheckAndRunPath(benchmark::State& state) {
    auto graph = toGraph(svl::test::path(static_cast<unsigned>(state.range(0))));
    Bound bound(graph.get());
    for (auto _ : state) {
        std::string message;
        if (!bound.kessan->check(message) || !bound.kessan->run()) {
            state.SkipWithError("the layout refused the path");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_KessanCheckAndRun)->Apply(kessanSizes);
BENCHMARK(BM_KessanCheck)->Apply(kessanSizes);
BENCHMARK(BM_KessanCanonicalOrdering)->Apply(kessanSizes);
BENCHMARK(BM_KessanDrawFPP)->Apply(kessanSizes);
BENCHMARK(BM_BoostLayout)->Apply(boostSizes);
BENCHMARK(BM_KessanCheckAndRunPath)->Arg(10000000)->Unit(benchmark::kSecond)->Iterations(1);
