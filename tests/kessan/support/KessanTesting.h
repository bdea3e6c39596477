#pragma once

// Building framework graphs from edge lists, recording everything a caller can observe of a
// graph, and reading a drawing back from a layout property.

#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>

#include <Generators.h>
#include <Geometry.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace svl::test {

struct BuiltGraph {
    std::unique_ptr<Graph> graph;
    std::vector<node> nodes; // nodes[i] is node i of the edge list
    std::vector<edge> edges; // edges[i] is edge i of the edge list
};

inline BuiltGraph build(const EdgeList& list) {
    BuiltGraph built{std::unique_ptr<Graph>(newGraph()), {}, {}};
    for (unsigned i = 0; i < list.nodes; ++i) {
        built.nodes.push_back(built.graph->newNode());
    }
    for (const auto& [s, t] : list.edges) {
        built.edges.push_back(built.graph->newEdge(built.nodes[s], built.nodes[t]));
    }
    return built;
}

/// What a caller sees of a graph: its nodes and edges in iteration order, every edge's ends,
/// every node's incidence order, and its sub-graphs.
struct GraphSnapshot {
    std::vector<node> nodes;
    std::vector<std::tuple<edge, node, node>> edges;
    std::vector<std::vector<edge>> incidence;
    unsigned subGraphs = 0;
    friend bool operator==(const GraphSnapshot&, const GraphSnapshot&) = default;
};

inline GraphSnapshot snapshot(const Graph* g) {
    GraphSnapshot s;
    for (node n : iterate(g->allNodes())) {
        s.nodes.push_back(n);
        s.incidence.emplace_back();
        for (edge e : iterate(g->incidentEdges(n))) {
            s.incidence.back().push_back(e);
        }
    }
    for (edge e : iterate(g->allEdges())) {
        s.edges.emplace_back(e, g->sourceOf(e), g->targetOf(e));
    }
    for ([[maybe_unused]] Graph* sub : iterate(g->subGraphs())) {
        ++s.subGraphs;
    }
    return s;
}

/// The coordinates of `nodes` in `layout` as grid points; false with `why` filled when one
/// is not integral or has a non-zero z.
inline bool gridPoints(const LayoutProperty& layout, const std::vector<node>& nodes,
                       std::vector<Point>& points, std::string& why) {
    points.clear();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Coord c = layout.getNodeValue(nodes[i]);
        if (c.getX() != std::floor(c.getX()) || c.getY() != std::floor(c.getY()) ||
            c.getZ() != 0.0f) {
            why = "node " + std::to_string(i) + " is off the grid";
            return false;
        }
        points.push_back(
            {static_cast<std::int64_t>(c.getX()), static_cast<std::int64_t>(c.getY())});
    }
    return true;
}

} // namespace svl::test
