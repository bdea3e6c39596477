// The planarity functions of the framework core beside Boost Graph's Boyer-Myrvold test (with
// and without an embedding) and its biconnection, on the same generated graphs, ids
// relabelled. Time per edge is reported as the rate of items; a linear algorithm keeps it flat
// from one size to the next.

#include <sorvel/BiconnectedTest.h>
#include <sorvel/Graph.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlanarityTest.h>

#include <Generators.h>
#include <benchmark/benchmark.h>
#include <boost/graph/boyer_myrvold_planar_test.hpp>
#include <boost/graph/make_biconnected_planar.hpp>

#include <cstdint>
#include <map>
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

const EdgeList& inputOf(const benchmark::State& state) {
    return svl::bench::inputOf(state, 7100);
}
void perEdge(benchmark::State& state) {
    svl::bench::countItems(state, static_cast<std::int64_t>(inputOf(state).edges.size()));
}

void BM_PlanarityIsPlanar(benchmark::State& state) {
    auto graph = toGraph(inputOf(state));
    for (auto _ : state) {
        if (!svl::PlanarityTest::isPlanar(graph.get())) {
            state.SkipWithError("not planar");
            break;
        }
    }
    perEdge(state);
}

/// The generated planar graph plus one edge between two random nodes that makes it non-planar
/// (a triangulation has no room for any new edge; two nodes of a grid's interior share no face).
const EdgeList& nonPlanarInputOf(const benchmark::State& state) {
    static std::map<std::pair<int, long>, EdgeList> cache;
    auto [it, isNew] = cache.try_emplace({static_cast<int>(state.range(0)), state.range(1)});
    if (isNew) {
        EdgeList& list = it->second;
        list = inputOf(state);
        auto rng = svl::test::makeRng(static_cast<std::uint64_t>(state.range(1)));
        for (;;) {
            auto s = static_cast<unsigned>(svl::test::uniformBelow(rng, list.nodes));
            auto t = static_cast<unsigned>(svl::test::uniformBelow(rng, list.nodes));
            list.edges.emplace_back(s, t);
            if (!svl::PlanarityTest::isPlanar(toGraph(list).get())) {
                break;
            }
            list.edges.pop_back();
        }
    }
    return it->second;
}

// The refusal's two costs on the same non-planar graph: the test alone, and the test with its
// witness; their ratio is what explaining a refusal adds.
void BM_PlanarityRefusalTestOnly(benchmark::State& state) {
    auto graph = toGraph(nonPlanarInputOf(state));
    for (auto _ : state) {
        if (svl::PlanarityTest::isPlanar(graph.get())) {
            state.SkipWithError("planar");
            break;
        }
    }
    svl::bench::countItems(state, static_cast<std::int64_t>(nonPlanarInputOf(state).edges.size()));
}

void BM_PlanarityRefusalWithWitness(benchmark::State& state) {
    auto graph = toGraph(nonPlanarInputOf(state));
    for (auto _ : state) {
        std::vector<svl::edge> witness = svl::PlanarityTest::kuratowskiSubdivision(graph.get());
        if (witness.empty()) {
            state.SkipWithError("planar");
            break;
        }
        state.counters["witness_edges"] = static_cast<double>(witness.size());
    }
    svl::bench::countItems(state, static_cast<std::int64_t>(nonPlanarInputOf(state).edges.size()));
}

void BM_PlanarityComputeMap(benchmark::State& state) {
    auto graph = toGraph(inputOf(state));
    for (auto _ : state) {
        std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(graph.get()));
        if (map == nullptr) {
            state.SkipWithError("no map");
            break;
        }
        // The faces are part of what a map is for; they are traced on first use.
        benchmark::DoNotOptimize(map->faceCount());
    }
    perEdge(state);
}

// Each round starts from a new graph: removing the added edges instead would leave their ids
// used, and every later round would pay for arrays indexed by an ever larger edge id bound.
void BM_PlanarityMakeBiconnected(benchmark::State& state) {
    std::vector<svl::edge> added;
    for (auto _ : state) {
        state.PauseTiming();
        auto graph = toGraph(inputOf(state));
        added.clear();
        state.ResumeTiming();
        svl::BiconnectedTest::makeBiconnected(graph.get(), added);
        state.PauseTiming();
        graph.reset();
        state.ResumeTiming();
    }
    perEdge(state);
}

void BM_BoostIsPlanar(benchmark::State& state) {
    auto g = toBoost(inputOf(state));
    for (auto _ : state) {
        if (!boost::boyer_myrvold_planarity_test(*g)) {
            state.SkipWithError("not planar");
            break;
        }
    }
    perEdge(state);
}

void BM_BoostEmbedding(benchmark::State& state) {
    auto g = toBoost(inputOf(state));
    for (auto _ : state) {
        std::vector<std::vector<BoostEdge>> embedding(boost::num_vertices(*g));
        if (!boost::boyer_myrvold_planarity_test(boost::boyer_myrvold_params::graph = *g,
                                                 boost::boyer_myrvold_params::embedding =
                                                     &embedding[0])) {
            state.SkipWithError("not planar");
            break;
        }
        benchmark::DoNotOptimize(embedding.data());
    }
    perEdge(state);
}

// Boost's biconnection needs an embedding, so the peer of makeBiconnected embeds first.
void BM_BoostMakeBiconnected(benchmark::State& state) {
    const EdgeList& list = inputOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto g = toBoost(list);
        state.ResumeTiming();
        std::vector<std::vector<BoostEdge>> embedding(boost::num_vertices(*g));
        if (!boost::boyer_myrvold_planarity_test(boost::boyer_myrvold_params::graph = *g,
                                                 boost::boyer_myrvold_params::embedding =
                                                     &embedding[0])) {
            state.SkipWithError("not planar");
            break;
        }
        boost::make_biconnected_planar(*g, &embedding[0]);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    perEdge(state);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (Family f : {Family::Triangulation, Family::Grid, Family::Tree}) {
        for (int n : {10000, 100000, 1000000}) {
            b->Args({static_cast<int>(f), n});
        }
    }
    b->Unit(benchmark::kMillisecond);
}

// Boost's test grows much faster than linearly on relabelled grids (about 5 s at 10^5 nodes),
// so its million-node grid, which would run for many minutes, is left out.
void boostSizes(benchmark::internal::Benchmark* b) {
    for (Family f : {Family::Triangulation, Family::Grid, Family::Tree}) {
        for (int n : {10000, 100000, 1000000}) {
            if (f != Family::Grid || n < 1000000) {
                b->Args({static_cast<int>(f), n});
            }
        }
    }
    b->Unit(benchmark::kMillisecond);
}

void refusalSizes(benchmark::internal::Benchmark* b) {
    for (Family f : {Family::Triangulation, Family::Grid, Family::TriangulationMinusEdges}) {
        for (int n : {10000, 100000, 1000000}) {
            b->Args({static_cast<int>(f), n});
        }
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_PlanarityRefusalTestOnly)->Apply(refusalSizes);
BENCHMARK(BM_PlanarityRefusalWithWitness)->Apply(refusalSizes);
BENCHMARK(BM_PlanarityIsPlanar)->Apply(sizes);
BENCHMARK(BM_BoostIsPlanar)->Apply(boostSizes);
BENCHMARK(BM_PlanarityComputeMap)->Apply(sizes);
BENCHMARK(BM_BoostEmbedding)->Apply(boostSizes);
BENCHMARK(BM_PlanarityMakeBiconnected)->Apply(sizes);
BENCHMARK(BM_BoostMakeBiconnected)->Apply(boostSizes);
