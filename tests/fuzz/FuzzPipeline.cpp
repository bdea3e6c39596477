// Decodes bytes into a small graph and puts it through the layout plugin as the framework
// would: check, then run when check accepts. Whatever the graph, the plugin must leave it
// exactly as it was (nodes, edges, their ends, every incidence order, its sub-graphs), check
// must agree with Boost's planarity test and a simplicity test, and every drawing must be
// crossing-free by an exact integer test and the same on a second run.
//
// Input layout: byte 0 picks the node count, byte 1 a set of shapes (loops and repeated edges
// allowed, holes in the id space, a sub-graph as the graph to lay out), the rest are edges as
// pairs of node indices.

#include <sorvel/Algorithm.h>
#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <BoostOracle.h>
#include <Generators.h>
#include <GraphBuilders.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzChecks.h"
#include "GraphChecks.h"

namespace {

constexpr unsigned MAX_NODES = 24;
// Enough for a triangulation of MAX_NODES nodes plus some that must be refused.
constexpr std::size_t MAX_EDGES = 3 * MAX_NODES;

enum : std::uint8_t {
    ALLOW_LOOPS = 1,
    ALLOW_REPEATS = 2,
    ID_HOLES = 4,
    LAY_OUT_SUBGRAPH = 8,
    HIGH_IDS = 16,
};

struct Decoded {
    std::unique_ptr<svl::Graph> root;
    svl::Graph* target = nullptr;
};

Decoded decode(const std::uint8_t* data, std::size_t size) {
    Decoded d;
    d.root.reset(svl::newGraph());
    d.target = d.root.get();
    if (size < 2) {
        return d;
    }
    const unsigned n = data[0] % (MAX_NODES + 1);
    const std::uint8_t shape = data[1];
    std::size_t pos = 2;

    // Ids far above the node count, and holes between them, take the per-node containers of
    // the layout off their dense path.
    std::vector<svl::node> scratch;
    if (shape & HIGH_IDS) {
        for (unsigned i = 0; i < 600; ++i) {
            scratch.push_back(d.root->newNode());
        }
    }
    std::vector<svl::node> nodes;
    for (unsigned i = 0; i < n; ++i) {
        nodes.push_back(d.root->newNode());
        if (shape & ID_HOLES) {
            scratch.push_back(d.root->newNode());
        }
    }
    for (svl::node s : scratch) {
        d.root->removeNode(s, true);
    }
    if (n == 0) {
        return d;
    }

    std::vector<std::pair<unsigned, unsigned>> seen;
    while (pos + 1 < size && seen.size() < MAX_EDGES) {
        const unsigned u = data[pos] % n;
        const unsigned v = data[pos + 1] % n;
        pos += 2;
        if (u == v && !(shape & ALLOW_LOOPS)) {
            continue;
        }
        bool isRepeat = false;
        for (auto [a, b] : seen) {
            isRepeat = isRepeat || (a == u && b == v) || (a == v && b == u);
        }
        if (isRepeat && !(shape & ALLOW_REPEATS)) {
            continue;
        }
        seen.emplace_back(u, v);
        d.root->newEdge(nodes[u], nodes[v]);
    }

    if (shape & LAY_OUT_SUBGRAPH) {
        // The sub-graph lacks what the remaining bytes select: a node for each byte below 32,
        // else an edge, so that the root holds elements the layout must not see or touch.
        d.target = d.root->cloneSubGraph("fuzz");
        std::vector<svl::edge> edges = svl::fuzz::edgesOf(d.target);
        for (; pos < size; ++pos) {
            if (data[pos] < 32) {
                const svl::node victim = nodes[data[pos] % n];
                if (d.target->isElement(victim)) {
                    d.target->removeNode(victim);
                }
            } else if (!edges.empty()) {
                const svl::edge victim = edges[data[pos] % edges.size()];
                if (d.target->isElement(victim)) {
                    d.target->removeEdge(victim);
                }
            }
        }
    }
    return d;
}

svl::Algorithm* makeLayout(svl::Graph* graph, svl::LayoutProperty* layout) {
    svl::AlgorithmContext context;
    context.graph = graph;
    context.result = layout;
    svl::Plugin* plugin = svl::PluginLister::getPluginObject("Kessan", &context);
    SVL_FUZZ_REQUIRE(plugin != nullptr, "the plugin is not registered");
    auto* algorithm = dynamic_cast<svl::Algorithm*>(plugin);
    SVL_FUZZ_REQUIRE(algorithm != nullptr, "the plugin is not an algorithm");
    return algorithm;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string message;
    if (!svl::loadPluginLibrary(SVL_KESSAN_PLUGIN, message)) {
        svl::fuzz::fail("loading the plugin", __FILE__, __LINE__, message);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decoded d = decode(data, size);
    svl::Graph* graph = d.target;
    const svl::test::GraphSnapshot rootBefore = svl::test::snapshot(*d.root);
    const svl::test::GraphSnapshot before = svl::test::snapshot(*graph);

    const svl::test::EdgeList asList = svl::test::fromGraph(*graph);
    const bool isAcceptable = svl::test::isSimple(asList) && svl::test::boostIsPlanar(asList);

    svl::LayoutProperty layout(graph);
    std::unique_ptr<svl::Algorithm> plugin(makeLayout(graph, &layout));
    std::string message = "untouched";
    const bool isAccepted = plugin->check(message);
    SVL_FUZZ_REQUIRE(isAccepted == isAcceptable, message);
    SVL_FUZZ_REQUIRE(isAccepted ? message == "untouched"
                                : message == "The graph must be planar simple",
                     message);
    SVL_FUZZ_REQUIRE(svl::test::snapshot(*graph) == before, "check changed the graph");

    // The framework runs only what check accepted; run itself must refuse the rest harmlessly.
    const bool isRun = plugin->run();
    SVL_FUZZ_REQUIRE(svl::test::snapshot(*graph) == before,
                     "run changed the graph: " + svl::test::snapshot(*graph).diff(before));
    SVL_FUZZ_REQUIRE(svl::test::snapshot(*d.root) == rootBefore, "run changed the root");
    if (!isAccepted) {
        SVL_FUZZ_REQUIRE(!isRun || graph->nodeCount() <= 3, "run drew a refused graph");
        return 0;
    }
    SVL_FUZZ_REQUIRE(isRun, "run failed on an accepted graph");
    std::string why;
    SVL_FUZZ_REQUIRE(svl::fuzz::isPlaneGridDrawing(graph, layout, why), why);

    svl::LayoutProperty again(graph);
    std::unique_ptr<svl::Algorithm> second(makeLayout(graph, &again));
    SVL_FUZZ_REQUIRE(second->run(), "the second run failed");
    for (svl::node n : svl::iterate(graph->allNodes())) {
        SVL_FUZZ_REQUIRE(layout.getNodeValue(n) == again.getNodeValue(n), "runs differ");
    }
    SVL_FUZZ_REQUIRE(svl::test::snapshot(*d.root) == rootBefore, "run changed the root");
    return 0;
}
