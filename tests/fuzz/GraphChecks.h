#pragma once

#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>

#include <GraphBuilders.h>

#include <string>
#include <vector>

namespace svl::fuzz {

/// True when every node of g sits on an integer point with z = 0 and the drawing is plane by
/// both of the support's exact tests, which must agree (the sweep is what the large tests rely
/// on, so the pairwise test checks it here on every drawing); otherwise false with the reason.
inline bool isPlaneGridDrawing(const Graph* g, const LayoutProperty& layout, std::string& why) {
    std::vector<node> idOf;
    const test::EdgeList list = test::fromGraph(*g, &idOf);
    if (!test::onIntegerGrid(layout, idOf, why)) {
        return false;
    }
    const std::vector<test::Point> points = test::positions(*g, layout, idOf);
    std::string slowWhy;
    const bool isPlane = test::isPlaneDrawingSlow(points, list, slowWhy);
    std::string sweepWhy;
    if (test::isPlaneDrawing(points, list, sweepWhy) != isPlane) {
        why = "the sweep and the pairwise test disagree: " + slowWhy + sweepWhy;
        return false;
    }
    why = slowWhy;
    return isPlane;
}

inline std::vector<edge> edgesOf(const Graph* g) {
    std::vector<edge> edges;
    for (edge e : iterate(g->allEdges())) {
        edges.push_back(e);
    }
    return edges;
}

} // namespace svl::fuzz
