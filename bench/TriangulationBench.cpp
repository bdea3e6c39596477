// The star and the chord-avoiding triangulation on triangulations, sparse triangulations (a
// random share of the edges removed, rarely still connected), grids and trees up to 10^6
// nodes, beside what both must do before they add anything (planarity test, biconnection,
// planar map, face lists) and beside Boost's make_biconnected_planar + make_maximal_planar on
// the same edge list. Time per node is the rate of items: a linear function keeps it flat.

#include <kessan/PlanarGraph.h>
#include <sorvel/BiconnectedTest.h>
#include <sorvel/Graph.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlanarityTest.h>

#include <Generators.h>
#include <benchmark/benchmark.h>
#include <boost/graph/boyer_myrvold_planar_test.hpp>
#include <boost/graph/make_biconnected_planar.hpp>
#include <boost/graph/make_connected.hpp>
#include <boost/graph/make_maximal_planar.hpp>

#include <list>
#include <memory>
#include <vector>

#include "BenchGraphs.h"

namespace {

using svl::bench::BoostEdge;
using svl::bench::EdgeList;
using svl::bench::Family;
using svl::bench::familyOf;
using svl::bench::toBoost;
using svl::bench::toGraph;

const EdgeList& graphOf(const benchmark::State& state) {
    return svl::bench::inputOf(state, 4040);
}

void perNode(benchmark::State& state) {
    svl::bench::countItems(state, state.range(1));
}

/// Runs `work` on a fresh graph per iteration; building and destroying it is not timed.
template <typename Work>
void onFreshGraphs(benchmark::State& state, Work work) {
    const EdgeList& list = graphOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<svl::Graph> graph = toGraph(list);
        state.ResumeTiming();
        work(graph.get());
        state.PauseTiming();
        graph.reset();
        state.ResumeTiming();
    }
    perNode(state);
}

void BM_Triangulate2(benchmark::State& state) {
    onFreshGraphs(state, [](svl::Graph* graph) {
        std::vector<svl::node> addedNodes;
        std::vector<svl::edge> addedEdges;
        svl::triangulate2(graph, addedNodes, addedEdges);
        benchmark::DoNotOptimize(addedEdges.data());
    });
}

void BM_Triangulate(benchmark::State& state) {
    onFreshGraphs(state, [](svl::Graph* graph) {
        std::vector<svl::edge> addedEdges;
        svl::triangulate(graph, addedEdges);
        benchmark::DoNotOptimize(addedEdges.data());
    });
}

// The part both triangulations share and do not own: their own work is the rest.
void BM_TriangulationFloor(benchmark::State& state) {
    onFreshGraphs(state, [](svl::Graph* graph) {
        benchmark::DoNotOptimize(svl::PlanarityTest::isPlanar(graph));
        std::vector<svl::edge> addedEdges;
        svl::BiconnectedTest::makeBiconnected(graph, addedEdges);
        std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(graph));
        std::vector<std::list<svl::node>> faces;
        saveNodesOfFaces(map.get(), faces);
        benchmark::DoNotOptimize(faces.data());
    });
}

void BM_BoostMakeMaximalPlanar(benchmark::State& state) {
    const EdgeList& list = graphOf(state);
    using Embedding = std::vector<std::vector<BoostEdge>>;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = toBoost(list);
        state.ResumeTiming();
        boost::make_connected(*g);
        svl::bench::numberEdges(*g);
        Embedding embedding(boost::num_vertices(*g));
        boost::boyer_myrvold_planarity_test(boost::boyer_myrvold_params::graph = *g,
                                            boost::boyer_myrvold_params::embedding = &embedding[0]);
        boost::make_biconnected_planar(*g, &embedding[0]);
        svl::bench::numberEdges(*g);
        boost::boyer_myrvold_planarity_test(boost::boyer_myrvold_params::graph = *g,
                                            boost::boyer_myrvold_params::embedding = &embedding[0]);
        boost::make_maximal_planar(*g, &embedding[0]);
        benchmark::DoNotOptimize(boost::num_edges(*g));
    }
    perNode(state);
}

void sizesUpTo(benchmark::internal::Benchmark* b, int largest) {
    b->ArgNames({"family", "n"})->Unit(benchmark::kMillisecond);
    for (Family f :
         {Family::Triangulation, Family::TriangulationMinusEdges, Family::Grid, Family::Tree}) {
        for (int n = 10000; n <= largest; n *= 10) {
            b->Args({static_cast<int>(f), n});
        }
    }
}
void sizes(benchmark::internal::Benchmark* b) {
    sizesUpTo(b, 1000000);
}
// Boost's maximal planar step grows faster than linearly on grids (a minute per 10^6
// triangulation nodes already), so its peer runs stop one size earlier.
void boostSizes(benchmark::internal::Benchmark* b) {
    sizesUpTo(b, 100000);
}

BENCHMARK(BM_Triangulate2)->Apply(sizes);
BENCHMARK(BM_Triangulate)->Apply(sizes);
BENCHMARK(BM_TriangulationFloor)->Apply(sizes);
BENCHMARK(BM_BoostMakeMaximalPlanar)->Apply(boostSizes);

} // namespace
