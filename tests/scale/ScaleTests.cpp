// Ten million nodes through check and run, in one process per case (CTest runs each test on
// its own), so that the peak resident size printed is that case's. Nothing here is timed
// against a limit: the times printed are for the record. What must hold: no stack overflow
// (nothing recurses on graph size), memory well inside the machine's, the graph unchanged, and
// every node on the grid. Coordinates are 32-bit floats, exact only up to 2^24; the drawing is
// checked for crossings where every coordinate is below that.

#include <sorvel/Algorithm.h>
#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <Generators.h>
#include <Geometry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using svl::test::EdgeList;

constexpr unsigned TEN_MILLION = 10'000'000;
constexpr double EXACT_FLOAT_LIMIT = 16'777'216.0; // 2^24
constexpr std::uint64_t MEMORY_CEILING = std::uint64_t{20} << 30;

/// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
std::uint64_t statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field + ":") {
            std::uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

/// Starts a new peak-RSS measurement (VmHWM restarts from the current RSS).
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double gib(std::uint64_t bytes) {
    return static_cast<double>(bytes) / static_cast<double>(std::uint64_t{1} << 30);
}

/// A hash of everything a layout must not change: nodes, each incidence order, edges and
/// their ends, in the graph's orders. Constant memory, unlike a snapshot of 10^7 nodes.
std::uint64_t fingerprint(const svl::Graph* g) {
    std::uint64_t h = 0xcbf29ce484222325u;
    auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2);
        h *= 0x100000001b3u;
    };
    for (svl::node n : svl::iterate(g->allNodes())) {
        mix(n.id);
        for (svl::edge e : svl::iterate(g->incidentEdges(n))) {
            mix(e.id);
        }
        mix(0xFFFFFFFFu);
    }
    for (svl::edge e : svl::iterate(g->allEdges())) {
        mix(e.id);
        mix(g->sourceOf(e).id);
        mix(g->targetOf(e).id);
    }
    mix(g->nodeCount());
    mix(g->edgeCount());
    return h;
}

struct ScaleCase {
    const char* name;
    EdgeList (*make)();
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

const ScaleCase CASES[] = {
    {"Path", [] { return svl::test::path(TEN_MILLION); }},
    {"Star", [] { return svl::test::star(TEN_MILLION); }},
    {"RandomTree", [] { return svl::test::randomTree(TEN_MILLION, 1); }},
    {"RandomTriangulation", [] { return svl::test::randomTriangulation(TEN_MILLION, 1); }},
    // The largest triangulation whose drawing, 2n - 4 wide, still fits exactly into floats.
    {"LargestExactTriangulation", [] { return svl::test::randomTriangulation(8'000'000, 2); }},
};

class TenMillionNodes : public ::testing::TestWithParam<ScaleCase> {
protected:
    static void SetUpTestSuite() {
        std::string message;
        ASSERT_TRUE(svl::loadPluginLibrary(SVL_KESSAN_PLUGIN, message)) << message;
    }
};

TEST_P(TenMillionNodes, CheckAndRunStayOnTheStackAndWithinMemory) {
    using Clock = std::chrono::steady_clock;
    const ScaleCase& c = GetParam();
    SCOPED_TRACE(c.name);

    EdgeList list = c.make();
    std::unique_ptr<svl::Graph> graph(svl::newGraph());
    std::vector<svl::node> nodes;
    nodes.reserve(list.nodes);
    for (unsigned i = 0; i < list.nodes; ++i) {
        nodes.push_back(graph->newNode());
    }
    for (auto [u, v] : list.edges) {
        graph->newEdge(nodes[u], nodes[v]);
    }
    const std::uint64_t before = fingerprint(graph.get());

    svl::LayoutProperty layout(graph.get());
    svl::AlgorithmContext context;
    context.graph = graph.get();
    context.result = &layout;
    std::unique_ptr<svl::Plugin> plugin(svl::PluginLister::getPluginObject("Kessan", &context));
    auto* algorithm = dynamic_cast<svl::Algorithm*>(plugin.get());
    ASSERT_NE(algorithm, nullptr);

    resetPeak();
    const std::uint64_t rssBefore = statusBytes("VmRSS");
    const auto t0 = Clock::now();
    std::string message;
    const bool isAccepted = algorithm->check(message);
    const auto t1 = Clock::now();
    ASSERT_TRUE(isAccepted) << message;
    const bool isRun = algorithm->run();
    const auto t2 = Clock::now();
    const std::uint64_t peak = statusBytes("VmHWM");
    ASSERT_TRUE(isRun);

    const std::chrono::duration<double> checkTime = t1 - t0;
    const std::chrono::duration<double> runTime = t2 - t1;
    std::printf("[scale] %s: %u nodes, %zu edges; check %.1f s, run %.1f s; RSS %.2f GiB "
                "before, peak %.2f GiB during check and run\n",
                c.name, list.nodes, list.edges.size(), checkTime.count(), runTime.count(),
                gib(rssBefore), gib(peak));
    RecordProperty("peak_rss_bytes", std::to_string(peak));
    EXPECT_LT(peak, MEMORY_CEILING);
    EXPECT_EQ(fingerprint(graph.get()), before) << "the graph changed";

    const float nodeCount = static_cast<float>(list.nodes);
    std::vector<svl::test::Point> points;
    points.reserve(list.nodes);
    float largest = 0;
    unsigned offGrid = 0;
    for (svl::node n : nodes) {
        const svl::Coord p = layout.getNodeValue(n);
        // The drawn map has at most 3n nodes with the centres of the faces, and its grid is
        // 2n' - 4 by n' - 2.
        if (p.getX() < 0 || p.getY() < 0 || p.getZ() != 0 || p.getX() > 6.0f * nodeCount ||
            p.getY() > 3.0f * nodeCount) {
            ++offGrid;
        }
        largest = std::max({largest, p.getX(), p.getY()});
        points.push_back(
            {static_cast<std::int64_t>(p.getX()), static_cast<std::int64_t>(p.getY())});
    }
    EXPECT_EQ(offGrid, 0u) << "nodes outside the grid";
    if (largest <= EXACT_FLOAT_LIMIT) {
        std::string why;
        EXPECT_TRUE(svl::test::isPlaneDrawing(points, list, why)) << why;
    } else {
        std::printf("[scale] %s: largest coordinate %.0f is beyond 2^24, where floats skip "
                    "integers; crossings not checked\n",
                    c.name, static_cast<double>(largest));
    }
}

INSTANTIATE_TEST_SUITE_P(Scale, TenMillionNodes, ::testing::ValuesIn(CASES),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
