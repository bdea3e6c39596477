#pragma once

#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Generators.h"
#include "Geometry.h"

/// Bridges between the plain edge lists of the generators and the framework's graphs.
namespace svl::test {

/// A new root graph: node i of g is the i-th newNode(), edge j the j-th newEdge(source, target).
std::unique_ptr<svl::Graph> toGraph(const EdgeList& g);

/// The edge list of g with nodes numbered 0 .. nodeCount-1 in allNodes() order and edges in
/// allEdges() order, each from source to target. With idOf, (*idOf)[i] is the node numbered i.
EdgeList fromGraph(const svl::Graph& g, std::vector<svl::node>* idOf = nullptr);

/// Everything an algorithm that promises to leave a graph as it was could disturb: the nodes and
/// edges in iteration order, each edge's ends, each node's incidence order, and the names of the
/// direct sub-graphs (a leaked working sub-graph shows up there). Element ids are compared, so a
/// removed and re-added edge counts as a change. O(n + m).
struct GraphSnapshot {
    struct EdgeEnds {
        std::uint32_t id, source, target;
        friend bool operator==(const EdgeEnds&, const EdgeEnds&) = default;
    };
    std::vector<std::uint32_t> nodes;
    std::vector<EdgeEnds> edges;
    // The incident edge ids of nodes[i] are incidence[incidenceStart[i] .. incidenceStart[i+1]).
    std::vector<std::uint32_t> incidence;
    std::vector<std::size_t> incidenceStart;
    std::vector<std::string> subGraphs;

    friend bool operator==(const GraphSnapshot&, const GraphSnapshot&) = default;
    /// Empty when equal, else the first difference, e.g. "edge #3 (id 3): ends 0->2 vs 2->0".
    std::string diff(const GraphSnapshot& other) const;
};

GraphSnapshot snapshot(const svl::Graph& g);

/// pos[i] is the layout's point for idOf[i], every idOf[i] a node of g. Coordinates are rounded
/// to the nearest integer: rule out anything off the grid first with onIntegerGrid.
std::vector<Point> positions(const svl::Graph& g, const svl::LayoutProperty& layout,
                             const std::vector<svl::node>& idOf);

/// Whether every node of idOf has integer x and y within 32 bits and z = 0; otherwise why names
/// the first node that does not.
bool onIntegerGrid(const svl::LayoutProperty& layout, const std::vector<svl::node>& idOf,
                   std::string& why);

/// The whole check of a layout result: every node of g on the integer grid and the straight-line
/// drawing of g plane (see isPlaneDrawing). Nodes and edges in why are numbered as fromGraph
/// numbers them. O((n + m) log(n + m)).
bool isPlaneLayout(const svl::Graph& g, const svl::LayoutProperty& layout, std::string& why);

} // namespace svl::test
