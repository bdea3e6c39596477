#pragma once

#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLoader.h>

#include <GraphBuilders.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace svl::test {

/// One application of a layout to a fresh graph built from an edge list, and all a test asks
/// of it afterwards.
struct Applied {
    bool isDrawn = false;
    std::string message;
    /// Empty when the graph came back exactly as it was.
    std::string graphChange;
    /// Empty when every node is on the integer grid, within what a float holds exactly.
    std::string offGrid;
    /// Point of node i of the edge list; filled when offGrid is empty.
    std::vector<Point> points;
};

inline Applied apply(const EdgeList& list, const std::string& layoutName = "Readable") {
    std::unique_ptr<Graph> graph = toGraph(list);
    std::vector<node> nodes;
    for (node n : iterate(graph->allNodes())) {
        nodes.push_back(n);
    }
    const GraphSnapshot before = snapshot(*graph);
    LayoutProperty layout(graph.get());
    layout.setAllNodeValue(Coord(-0.5f, -0.5f, -1));
    Applied a;
    a.isDrawn = applyLayoutAlgorithm(graph.get(), layoutName, &layout, a.message);
    a.graphChange = snapshot(*graph).diff(before);
    if (a.isDrawn && onIntegerGrid(layout, nodes, a.offGrid)) {
        a.points = positions(*graph, layout, nodes);
        for (std::size_t i = 0; i < a.points.size() && a.offGrid.empty(); ++i) {
            if (std::llabs(a.points[i].x) >= (1 << 24) || std::llabs(a.points[i].y) >= (1 << 24)) {
                a.offGrid = "node " + std::to_string(i) + " beyond 2^24";
            }
        }
    }
    return a;
}

} // namespace svl::test
