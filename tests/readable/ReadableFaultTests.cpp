// An allocation that fails anywhere inside Readable's layout (its own copies, Kessan's run on
// them, the engine, the checks, the packing) must leave the caller's graph exactly as it was
// and leak nothing. Every allocation of one layout is made to fail in turn, once as a
// transient shortage and once for good.

#include <sorvel/Algorithm.h>
#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <Generators.h>
#include <GraphBuilders.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AllocationFaults.h"

namespace {

using svl::test::AllocationFaults;
using svl::test::EdgeList;

struct FaultCase {
    const char* name;
    EdgeList graph;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Each takes another way through the frame: small components placed directly, big ones drawn
// by Kessan and embedded, isolated nodes packed in their grid.
const FaultCase CASES[] = {
    {"Wheel", svl::test::wheel(6)},
    {"Mixed", svl::test::disjointUnion(
                  {svl::test::cycle(4), {2, {}}, svl::test::path(3), svl::test::grid(2, 3)})},
};

/// What went wrong when allocation `failAt` of run fails (none for a negative value); empty
/// when nothing did. Everything is built and destroyed inside, so a block still live at the end
/// is a leak. No test assertions: this runs in a child process.
std::string layOut(const FaultCase& c, std::int64_t failAt, bool isLasting,
                   std::uint64_t* allocations = nullptr) {
    std::string problem;
    const std::int64_t liveBefore = AllocationFaults::liveBlocks();
    {
        std::unique_ptr<svl::Graph> graph = svl::test::toGraph(c.graph);
        svl::LayoutProperty layout(graph.get());
        svl::AlgorithmContext context;
        context.graph = graph.get();
        context.result = &layout;
        std::unique_ptr<svl::Plugin> plugin(
            svl::PluginLister::getPluginObject("Readable", &context));
        auto* algorithm = dynamic_cast<svl::Algorithm*>(plugin.get());
        std::string message;
        if (algorithm == nullptr || !algorithm->check(message)) {
            return "the plugin is missing or refused the graph";
        }
        const svl::test::GraphSnapshot before = svl::test::snapshot(*graph);
        AllocationFaults::resetCount();
        if (failAt >= 0) {
            AllocationFaults::failAt(static_cast<std::uint64_t>(failAt), isLasting);
        }
        bool isRun = false;
        bool isThrown = false;
        try {
            isRun = algorithm->run();
        } catch (const std::bad_alloc&) {
            isThrown = true;
        }
        AllocationFaults::disarm();
        if (allocations != nullptr) {
            *allocations = AllocationFaults::count();
        }
        // A failure some step absorbs (a sort that makes do without its buffer) is fine as
        // long as the drawing is still checked and whole.
        std::string why;
        if (!isThrown && !isRun) {
            problem += "run returned false; ";
        } else if (isRun && !svl::test::isPlaneLayout(*graph, layout, why)) {
            problem += "the drawing is not plane: " + why + "; ";
        }
        if (std::string d = svl::test::snapshot(*graph).diff(before); !d.empty()) {
            problem += "graph changed: " + d + "; ";
        }
    }
    if (const std::int64_t leaked = AllocationFaults::liveBlocks() - liveBefore; leaked != 0) {
        problem += std::to_string(leaked) + " blocks leaked; ";
    }
    return problem;
}

/// layOut in a child process, so that a fault that ends the process fails one allocation
/// instead of the whole suite.
std::string layOutApart(const FaultCase& c, std::int64_t failAt, bool isLasting) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string problem = layOut(c, failAt, isLasting);
        if (::write(fds[1], problem.data(), problem.size()) < 0) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string problem;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        problem.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        problem += std::string("process ended by ") + ::strsignal(WTERMSIG(status));
    }
    return problem;
}

class ReadableUnderFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    static void SetUpTestSuite() {
        std::string message;
        ASSERT_TRUE(svl::loadPluginLibrary(SVL_READABLE_PLUGIN, message)) << message;
    }

    void failEachAllocation(bool isLasting) {
        const FaultCase& c = GetParam();
        std::uint64_t allocations = 0;
        ASSERT_EQ(layOut(c, -1, false, &allocations), "");
        ASSERT_GT(allocations, 0u);
        std::map<std::string, std::vector<std::uint64_t>> failures;
        for (std::uint64_t n = 0; n < allocations; ++n) {
            if (std::string problem = layOutApart(c, static_cast<std::int64_t>(n), isLasting);
                !problem.empty()) {
                failures[problem].push_back(n);
            }
        }
        for (const auto& [problem, at] : failures) {
            ADD_FAILURE() << at.size() << " of " << allocations << " failing allocations (first "
                          << at[0] << "): " << problem;
        }
    }
};

TEST_P(ReadableUnderFaults, OneFailedAllocationLeavesTheGraphAsItWas) {
    failEachAllocation(false);
}

TEST_P(ReadableUnderFaults, MemoryRunningOutLeavesTheGraphAsItWas) {
    failEachAllocation(true);
}

INSTANTIATE_TEST_SUITE_P(Readable, ReadableUnderFaults, ::testing::ValuesIn(CASES),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
