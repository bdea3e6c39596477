// Kessan on one generated graph, the way the framework applies it: through the plugin registry,
// check then run, on a svl::Graph built from the edge list, into a LayoutProperty.

#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Driver.h"

int main(int argc, char** argv) {
    using namespace svl::bench;
    DriverOptions options;
    svl::test::EdgeList list;
    if (!setUp(argc, argv, options, list)) {
        return 2;
    }

    // Linking the plugin registers it, unless the linker dropped a library nothing calls into.
    std::string errorMessage;
    if (!svl::PluginLister::pluginExists("Kessan") &&
        !svl::loadPluginLibrary(KESSAN_PLUGIN_PATH, errorMessage)) {
        std::fprintf(stderr, "%s\n", errorMessage.c_str());
        return 2;
    }

    Report report;
    report.add("side", "kessan");
    report.add("nodes", list.nodes);
    report.add("edges", list.edges.size());

    auto start = Clock::now();
    std::unique_ptr<svl::Graph> g(svl::newGraph());
    std::vector<svl::node> nodes;
    nodes.reserve(list.nodes);
    for (unsigned i = 0; i < list.nodes; ++i) {
        nodes.push_back(g->newNode());
    }
    for (const auto& [u, v] : list.edges) {
        g->newEdge(nodes[u], nodes[v]);
    }
    report.add("build_s", secondsSince(start));
    // The generator's lists are input, not part of the layout's memory: gone before it starts.
    const std::size_t nodeCount = list.nodes;
    const std::size_t edgeCount = list.edges.size();
    list = svl::test::EdgeList{};
    std::vector<svl::node>().swap(nodes);
    // Hands the generator's freed memory back to the system, so that it does not count as the
    // layout's: the heap would otherwise keep it resident behind the graph's arrays.
    malloc_trim(0);

    // What the process holds before the layout: the graph, and what the generator left.
    report.add("before_kib", residentMemoryKib());

    svl::LayoutProperty layout(g.get());
    start = Clock::now();
    const bool drawn = svl::applyLayoutAlgorithm(g.get(), "Kessan", &layout, errorMessage);
    report.add("layout_s", secondsSince(start));
    report.add("ok", drawn ? 1 : 0);
    if (!drawn) {
        report.add("error", errorMessage);
    }
    // The plugin must hand the graph back with exactly its own elements.
    const bool restored = g->nodeCount() == nodeCount && g->edgeCount() == edgeCount;
    report.add("restored", restored ? 1 : 0);
    if (drawn) {
        std::vector<std::pair<long, long>> points;
        points.reserve(nodeCount);
        bool integral = true;
        for (svl::node n : svl::iterate(g->allNodes())) {
            const svl::Coord c = layout.getNodeValue(n);
            integral =
                integral && std::floor(c.getX()) == c.getX() && std::floor(c.getY()) == c.getY();
            points.emplace_back(std::lround(c.getX()), std::lround(c.getY()));
        }
        const GridExtent extent = extentOf(std::move(points));
        report.add("width", extent.width);
        report.add("height", extent.height);
        report.add("distinct", extent.distinct && integral ? 1 : 0);
    }
    report.add("peak_kib", peakMemoryKib());
    report.print();
    return drawn && restored ? 0 : 1;
}
