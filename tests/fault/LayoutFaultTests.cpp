// An allocation that fails anywhere inside the layout must leave the caller's graph exactly as
// it was and leak nothing. Every allocation of one layout is made to fail in turn: first a
// single failure (the next allocations succeed again, as after a transient shortage), then a
// lasting one (every allocation from there on fails, so the clean-up itself must not need
// memory).

#include <sorvel/Algorithm.h>
#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <Generators.h>
#include <GraphBuilders.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "AllocationFaults.h"

namespace {

using svl::test::AllocationFaults;
using svl::test::EdgeList;

struct FaultCase {
    const char* name;
    EdgeList graph;
};

// Small, and each takes another way through the layout: centres added to large faces,
// biconnection edges for a tree and a disconnected graph, nothing added to a triangulation.
const FaultCase CASES[] = {
    {"Path", svl::test::path(6)},
    {"Star", svl::test::star(6)},
    {"Cycle", svl::test::cycle(7)},
    {"Wheel", svl::test::wheel(7)},
    {"Grid", svl::test::grid(3, 3)},
    {"Triangulation", svl::test::randomTriangulation(9, 5)},
    {"Forest", svl::test::randomForest(10, 3, 2)},
    {"Mixed", svl::test::disjointUnion({svl::test::cycle(4), {2, {}}, svl::test::path(3)})},
};

class LayoutUnderFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    static void SetUpTestSuite() {
        std::string message;
        ASSERT_TRUE(svl::loadPluginLibrary(SVL_KESSAN_PLUGIN, message)) << message;
    }

    /// Lays out a fresh copy of the case's graph with the allocation `failAt` (counted from the
    /// start of run) failing, or none for failAt < 0. Returns whether the fault was thrown out
    /// of run; checks the graph and the process's blocks afterwards.
    bool layOutFailingAt(std::int64_t failAt, bool isLasting) {
        const std::int64_t liveBefore = AllocationFaults::liveBlocks();
        bool isThrown = false;
        bool isRun = false;
        std::string difference;
        {
            std::unique_ptr<svl::Graph> graph = svl::test::toGraph(GetParam().graph);
            svl::LayoutProperty layout(graph.get());
            svl::AlgorithmContext context;
            context.graph = graph.get();
            context.result = &layout;
            std::unique_ptr<svl::Plugin> plugin(
                svl::PluginLister::getPluginObject("Kessan", &context));
            auto* algorithm = dynamic_cast<svl::Algorithm*>(plugin.get());
            EXPECT_NE(algorithm, nullptr);
            if (algorithm == nullptr) {
                return false;
            }
            const svl::test::GraphSnapshot before = svl::test::snapshot(*graph);
            std::string message;
            EXPECT_TRUE(algorithm->check(message)) << message;

            if (failAt >= 0) {
                AllocationFaults::failAt(static_cast<std::uint64_t>(failAt), isLasting);
            } else {
                AllocationFaults::resetCount();
            }
            try {
                isRun = algorithm->run();
            } catch (const std::bad_alloc&) {
                isThrown = true;
            }
            AllocationFaults::disarm();
            m_runAllocations = AllocationFaults::count();

            difference = svl::test::snapshot(*graph).diff(before);
            EXPECT_TRUE(isThrown || isRun) << "run returned false";
        }
        EXPECT_EQ(difference, "") << "the graph differs from its state before run";
        EXPECT_EQ(AllocationFaults::liveBlocks(), liveBefore) << "blocks leaked";
        return isThrown;
    }

    std::uint64_t m_runAllocations = 0;
};

TEST_P(LayoutUnderFaults, EveryFailedAllocationLeavesTheGraphAsItWas) {
    layOutFailingAt(-1, false);
    const std::uint64_t total = m_runAllocations;
    ASSERT_GT(total, 0u);
    for (std::uint64_t n = 0; n < total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        EXPECT_TRUE(layOutFailingAt(static_cast<std::int64_t>(n), false))
            << "the failure did not reach the caller";
        if (HasFailure()) {
            return;
        }
    }
}

TEST_P(LayoutUnderFaults, MemoryRunningOutLeavesTheGraphAsItWas) {
    layOutFailingAt(-1, false);
    const std::uint64_t total = m_runAllocations;
    for (std::uint64_t n = 0; n < total; ++n) {
        SCOPED_TRACE("allocations from " + std::to_string(n) + " of " + std::to_string(total));
        EXPECT_TRUE(layOutFailingAt(static_cast<std::int64_t>(n), true))
            << "the failure did not reach the caller";
        if (HasFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fault, LayoutUnderFaults, ::testing::ValuesIn(CASES),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
