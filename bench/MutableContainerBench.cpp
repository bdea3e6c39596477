// The mutable container beside a plain std::vector (sized to the index bound up front, as a
// caller that knows the bound would) and a std::unordered_map, on dense and sparse index
// patterns. Items are single set or get calls.

#include <sorvel/MutableContainer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct ContainerStore {
    explicit ContainerStore(unsigned /*bound*/) { values.setAll(-1); }
    void set(unsigned i, int v) { values.set(i, v); }
    int get(unsigned i) const { return values.get(i); }
    svl::MutableContainer<int> values;
};

struct VectorStore {
    explicit VectorStore(unsigned bound) : values(bound, -1) {}
    void set(unsigned i, int v) { values[i] = v; }
    int get(unsigned i) const { return values[i]; }
    std::vector<int> values;
};

struct HashStore {
    explicit HashStore(unsigned /*bound*/) {}
    void set(unsigned i, int v) {
        if (v == -1) {
            values.erase(i);
        } else {
            values[i] = v;
        }
    }
    int get(unsigned i) const {
        auto it = values.find(i);
        return it == values.end() ? -1 : it->second;
    }
    std::unordered_map<unsigned, int> values;
};

enum Pattern { DENSE_IN_ORDER, DENSE_SHUFFLED, SPARSE };

// The sparse pattern spreads its indices over 64 times their number: deep in hash territory.
constexpr unsigned SPREAD = 64;

struct Indices {
    unsigned bound;
    std::vector<unsigned> order;
};

Indices indicesFor(Pattern pattern, unsigned n) {
    std::mt19937_64 rng(42 + n);
    Indices result{n, std::vector<unsigned>(n)};
    std::iota(result.order.begin(), result.order.end(), 0u);
    if (pattern == SPARSE) {
        result.bound = n * SPREAD;
        for (unsigned& i : result.order) {
            i = static_cast<unsigned>(rng() % result.bound);
        }
    } else if (pattern == DENSE_SHUFFLED) {
        std::shuffle(result.order.begin(), result.order.end(), rng);
    }
    return result;
}

/// The indices of a benchmark registered with the arguments {pattern, count}.
Indices indicesOf(const benchmark::State& state) {
    return indicesFor(static_cast<Pattern>(state.range(0)), static_cast<unsigned>(state.range(1)));
}

template <typename Store>
void BM_Set(benchmark::State& state) {
    const Indices indices = indicesOf(state);
    for (auto _ : state) {
        Store store(indices.bound);
        int v = 0;
        for (unsigned i : indices.order) {
            store.set(i, v++ & 1023);
        }
        benchmark::DoNotOptimize(store.get(indices.order.front()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

// Reads in a shuffled order of the written indices, so a cache-friendly walk does not hide the
// cost of one lookup.
template <typename Store>
void BM_Get(benchmark::State& state) {
    const Indices indices = indicesOf(state);
    Store store(indices.bound);
    int v = 0;
    for (unsigned i : indices.order) {
        store.set(i, v++ & 1023);
    }
    std::vector<unsigned> reads = indices.order;
    std::shuffle(reads.begin(), reads.end(), std::mt19937_64(7));
    for (auto _ : state) {
        long sum = 0;
        for (unsigned i : reads) {
            sum += store.get(i);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

// Half the values removed and written again, round after round: removals never switch the
// representation, so this measures the steady state of a working container.
template <typename Store>
void BM_Churn(benchmark::State& state) {
    const Indices indices = indicesOf(state);
    Store store(indices.bound);
    for (unsigned i : indices.order) {
        store.set(i, 1);
    }
    for (auto _ : state) {
        for (std::size_t k = 0; k < indices.order.size(); k += 2) {
            store.set(indices.order[k], -1);
        }
        for (std::size_t k = 0; k < indices.order.size(); k += 2) {
            store.set(indices.order[k], 2);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

void patterns(benchmark::internal::Benchmark* b) {
    b->ArgNames({"pattern", "n"});
    for (int pattern : {DENSE_IN_ORDER, DENSE_SHUFFLED, SPARSE}) {
        for (int n : {10000, 1000000}) {
            b->Args({pattern, n});
        }
    }
}

BENCHMARK(BM_Set<ContainerStore>)->Apply(patterns);
BENCHMARK(BM_Set<VectorStore>)->Apply(patterns);
BENCHMARK(BM_Set<HashStore>)->Apply(patterns);
BENCHMARK(BM_Get<ContainerStore>)->Apply(patterns);
BENCHMARK(BM_Get<VectorStore>)->Apply(patterns);
BENCHMARK(BM_Get<HashStore>)->Apply(patterns);
BENCHMARK(BM_Churn<ContainerStore>)->Apply(patterns);
BENCHMARK(BM_Churn<VectorStore>)->Apply(patterns);
BENCHMARK(BM_Churn<HashStore>)->Apply(patterns);

} // namespace
