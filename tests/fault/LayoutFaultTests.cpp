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
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AllocationFaults.h"

namespace {

using svl::test::AllocationFaults;
using svl::test::EdgeList;

/// Where the graph to lay out sits in its hierarchy. Sub-graphs matter: what the layout adds goes
/// into every graph above, and comes out of every graph that holds it.
enum class Place { ROOT, ROOT_WITH_SUB_GRAPH, SUB_GRAPH };

struct FaultCase {
    const char* name;
    EdgeList graph;
    Place place = Place::ROOT;
};

// Small, and each takes another way through the layout: centres added to large faces,
// biconnection edges for a tree and a disconnected graph, nothing added to a triangulation.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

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

const FaultCase HIERARCHY_CASES[] = {
    {"PathWithSubGraph", svl::test::path(6), Place::ROOT_WITH_SUB_GRAPH},
    {"GridInSubGraph", svl::test::grid(3, 3), Place::SUB_GRAPH},
};

/// What one layout with a failing allocation did.
struct Outcome {
    bool isThrown = false;  // bad_alloc came out of run
    bool isRun = false;     // run returned true
    std::string difference; // the graph against its state before run; empty when equal
    std::int64_t leaked = 0;
    std::uint64_t allocations = 0; // counted from the start of run
};

/// Lays out a fresh copy of `graph` with the allocation `failAt` of run failing (none for a
/// negative value), everything built and destroyed inside, so that a block still live at the
/// end is a leak. No test assertions inside: this runs in a child process.
Outcome layOut(const FaultCase& c, std::int64_t failAt, bool isLasting) {
    Outcome out;
    const std::int64_t liveBefore = AllocationFaults::liveBlocks();
    {
        std::unique_ptr<svl::Graph> root = svl::test::toGraph(c.graph);
        svl::Graph* graph = root.get();
        if (c.place != Place::ROOT) {
            // A part without the first node: the root holds an element the layout must not see.
            svl::Graph* part = root->cloneSubGraph("part");
            part->removeNode(part->anyNode());
            if (c.place == Place::SUB_GRAPH) {
                graph = part;
            }
        }
        svl::LayoutProperty layout(graph);
        svl::AlgorithmContext context;
        context.graph = graph;
        context.result = &layout;
        std::unique_ptr<svl::Plugin> plugin(svl::PluginLister::getPluginObject("Kessan", &context));
        auto* algorithm = dynamic_cast<svl::Algorithm*>(plugin.get());
        std::string message;
        if (algorithm == nullptr || !algorithm->check(message)) {
            out.difference = "the plugin is missing or refused the graph";
            return out;
        }
        const svl::test::GraphSnapshot before = svl::test::snapshot(*graph);
        const svl::test::GraphSnapshot rootBefore = svl::test::snapshot(*root);
        AllocationFaults::resetCount();
        if (failAt >= 0) {
            AllocationFaults::failAt(static_cast<std::uint64_t>(failAt), isLasting);
        }
        try {
            out.isRun = algorithm->run();
        } catch (const std::bad_alloc&) {
            out.isThrown = true;
        }
        AllocationFaults::disarm();
        out.allocations = AllocationFaults::count();
        out.difference = svl::test::snapshot(*graph).diff(before);
        if (out.difference.empty()) {
            out.difference = svl::test::snapshot(*root).diff(rootBefore);
        }
    }
    out.leaked = AllocationFaults::liveBlocks() - liveBefore;
    return out;
}

/// layOut in a child process, so that a fault that ends the process (an exception leaving a
/// destructor, a sanitizer report) fails this one allocation instead of the whole suite.
/// Returns what went wrong, empty when nothing did.
std::string layOutApart(const FaultCase& c, std::int64_t failAt, bool isLasting) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Outcome out = layOut(c, failAt, isLasting);
        std::string problem;
        if (!out.isThrown) {
            problem +=
                out.isRun ? "the failure did not reach the caller; " : "run returned false; ";
        }
        if (!out.difference.empty()) {
            problem += "graph changed: " + out.difference + "; ";
        }
        if (out.leaked != 0) {
            problem += std::to_string(out.leaked) + " blocks leaked; ";
        }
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
        problem += std::string("process ended by ") + ::strsignal(WTERMSIG(status)) +
                   " (an exception left a destructor, or a sanitizer stopped it)";
    }
    return problem;
}

class LayoutUnderFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    static void SetUpTestSuite() {
        std::string message;
        ASSERT_TRUE(svl::loadPluginLibrary(SVL_KESSAN_PLUGIN, message)) << message;
    }

    /// Fails every allocation of one layout in turn and reports each allocation that went wrong,
    /// grouped by what went wrong.
    void failEachAllocation(bool isLasting) {
        const FaultCase& c = GetParam();
        const Outcome clean = layOut(c, -1, false);
        ASSERT_TRUE(clean.isRun);
        ASSERT_EQ(clean.difference, "");
        ASSERT_EQ(clean.leaked, 0);
        ASSERT_GT(clean.allocations, 0u);
        std::map<std::string, std::vector<std::uint64_t>> failures;
        for (std::uint64_t n = 0; n < clean.allocations; ++n) {
            std::string problem = layOutApart(c, static_cast<std::int64_t>(n), isLasting);
            if (!problem.empty()) {
                failures[problem].push_back(n);
            }
        }
        for (const auto& [problem, at] : failures) {
            std::string where;
            for (std::size_t i = 0; i < at.size() && i < 12; ++i) {
                where += (i == 0 ? "" : ", ") + std::to_string(at[i]);
            }
            ADD_FAILURE() << at.size() << " of " << clean.allocations << " failing allocations ("
                          << where << (at.size() > 12 ? ", ..." : "") << "): " << problem;
        }
    }
};

TEST_P(LayoutUnderFaults, OneFailedAllocationLeavesTheGraphAsItWas) {
    failEachAllocation(false);
}

class LayoutOutOfMemory : public LayoutUnderFaults {};

TEST_P(LayoutOutOfMemory, MemoryRunningOutLeavesTheGraphAsItWas) {
    failEachAllocation(true);
}

auto caseName = [](const auto& p) { return std::string(p.param.name); };
INSTANTIATE_TEST_SUITE_P(Fault, LayoutUnderFaults, ::testing::ValuesIn(CASES), caseName);
INSTANTIATE_TEST_SUITE_P(Hierarchy, LayoutUnderFaults, ::testing::ValuesIn(HIERARCHY_CASES),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Fault, LayoutOutOfMemory, ::testing::ValuesIn(CASES), caseName);
// Removal from a graph with sub-graphs must not allocate either: it runs in the layout's
// clean-up, which must still work while memory stays exhausted.
INSTANTIATE_TEST_SUITE_P(Hierarchy, LayoutOutOfMemory,
                         ::testing::ValuesIn(HIERARCHY_CASES), caseName);

} // namespace
