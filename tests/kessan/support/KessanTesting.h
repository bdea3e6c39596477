#pragma once

#include <sorvel/Algorithm.h>
#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>

#include <GraphBuilders.h>

#include <memory>
#include <string>
#include <vector>

#include "Kessan.h"

namespace svl::test {

/// A graph built from an edge list together with its node handles.
struct BuiltGraph {
    std::unique_ptr<Graph> graph;
    std::vector<node> nodes; // nodes[i] is node i of the edge list
};

inline BuiltGraph build(const EdgeList& list) {
    BuiltGraph built{toGraph(list), {}};
    for (node n : iterate(built.graph->allNodes())) {
        built.nodes.push_back(n);
    }
    return built;
}

/// The points of `nodes` in `layout`; false with `why` filled when one is off the grid.
inline bool gridPoints(const Graph& graph, const LayoutProperty& layout,
                       const std::vector<node>& nodes, std::vector<Point>& points,
                       std::string& why) {
    if (!onIntegerGrid(layout, nodes, why)) {
        return false;
    }
    points = positions(graph, layout, nodes);
    return true;
}

/// The plugin as the framework makes it for `graph`, writing its drawing to `layout`; it keeps
/// what it needs, so the context may end here.
inline Kessan kessanFor(Graph* graph, LayoutProperty* layout) {
    AlgorithmContext context;
    context.graph = graph;
    context.result = layout;
    return Kessan(&context);
}

} // namespace svl::test
