// Triangulations of a planar graph through the faces of its planar map: the star triangulation
// (a new centre node per face) that the layout draws on, and the chord-avoiding one that cuts
// corners off each face with edges between nodes of that face only.
//
// Both copy the faces out of the map first, so that the map is gone before the graph grows:
// a map describes the graph it was built from, and a changed graph would leave it stale.

#include <kessan/PlanarGraph.h>
#include <sorvel/Assert.h>
#include <sorvel/BiconnectedTest.h>
#include <sorvel/Iterator.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlanarityTest.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <iterator>
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using svl::node;

void saveNodesOfFaces(svl::PlanarConMap* map, std::vector<std::list<node>>& faces) {
    SVL_ASSERT(map != nullptr);
    if (map == nullptr) {
        return;
    }
    std::vector<unsigned> begin;
    std::vector<node> nodes;
    map->getAllFaceNodes(begin, nodes);
    for (std::size_t f = 0; f + 1 < begin.size(); ++f) {
        faces.emplace_back(nodes.begin() + begin[f], nodes.begin() + begin[f + 1]);
    }
}

namespace svl {
namespace {

/// An unordered pair of nodes, ends sorted by id, so that (a, b) and (b, a) are one key.
struct UEdge {
    node u;
    node v;
    UEdge(node uu, node vv) : u(uu.id <= vv.id ? uu : vv), v(uu.id <= vv.id ? vv : uu) {}
    bool operator<(const UEdge& other) const {
        return u.id != other.u.id ? u.id < other.u.id : v.id < other.v.id;
    }
};

void warnNotPlanar(const char* signature) {
    std::cerr << "[ERROR] : " << signature << " : the graph must be planar" << std::endl;
}

void initEdge(Graph* graph, std::set<UEdge>& existEdge) {
    existEdge.clear();
    // Sorted first, the pairs go into the tree at its end in one linear pass instead of a
    // cache-missing descent per edge, and neighbouring keys end up near each other in memory.
    std::vector<UEdge> pairs;
    pairs.reserve(graph->edgeCount());
    for (edge e : iterate(graph->allEdges())) {
        pairs.emplace_back(graph->sourceOf(e), graph->targetOf(e));
    }
    std::sort(pairs.begin(), pairs.end());
    existEdge.insert(pairs.begin(), pairs.end());
}

/// The faces of a planar map of `graph` and, when `existEdge` is given, every pair of nodes that
/// its edges join. False when the graph has no planar map.
bool copyFaces(Graph* graph, std::vector<std::list<node>>& faces,
               std::set<UEdge>* existEdge = nullptr) {
    // Destroyed at the end of this function, before the caller adds anything to the graph.
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(graph));
    if (!map) {
        return false;
    }
    if (existEdge != nullptr) {
        initEdge(map.get(), *existEdge);
    }
    saveNodesOfFaces(map.get(), faces);
    return true;
}

/// Cuts the corner f1 off the face f0, f1, f2, ... by the edge f0 -> f2 whenever f0 and f2 are
/// distinct and not yet joined, else rotates the list by one; ends when three nodes are left.
void treatFace(Graph* graph, std::list<node>& face, std::vector<edge>& addedEdges,
               std::set<UEdge>& existEdge) {
    // A face bounded by a simple cycle of a planar graph always has a pair to join somewhere in
    // its rotation. Once a whole turn found none, the list and the set are as they were at its
    // start, so no later turn can find one either (a face of a non-simple or non-planar input).
    std::size_t rotationsWithoutCut = 0;
    while (face.size() > 3) {
        if (rotationsWithoutCut >= face.size()) {
            std::cerr << "[ERROR] : void svl::triangulate(svl::Graph*, std::vector<svl::edge>&)"
                      << " : a face of " << face.size()
                      << " nodes cannot be split without joining two nodes twice" << std::endl;
            return;
        }
        const node n = face.front();
        const node w = *std::next(face.begin(), 2);
        const UEdge pair(n, w);
        if (n != w && existEdge.find(pair) == existEdge.end()) {
            addedEdges.push_back(graph->newEdge(n, w));
            existEdge.insert(pair);
            face.push_back(n);
            face.pop_front();
            face.pop_front();
            rotationsWithoutCut = 0;
        } else {
            face.push_back(n);
            face.pop_front();
            ++rotationsWithoutCut;
        }
    }
}

} // namespace

void triangulate2(Graph* graph, std::vector<node>& addedNodes, std::vector<edge>& addedEdges) {
    SVL_ASSERT(graph != nullptr);
    if (graph == nullptr) {
        return;
    }
    if (!PlanarityTest::isPlanarCached(graph)) {
        warnNotPlanar("void svl::triangulate2(svl::Graph*, std::vector<svl::node>&, "
                      "std::vector<svl::edge>&)");
    }
    BiconnectedTest::makeBiconnected(graph, addedEdges);
    // The core traces the faces of the biconnected graph's map from its embedding and keeps
    // that embedding with the centres spliced into their faces, so neither the biconnected
    // graph's map nor an embedding of the triangulated graph is built here.
    addFaceCentres(graph, addedNodes, addedEdges);
}

void triangulate(Graph* graph, std::vector<edge>& addedEdges) {
    SVL_ASSERT(graph != nullptr);
    if (graph == nullptr) {
        return;
    }
    if (!PlanarityTest::isPlanarCached(graph)) {
        warnNotPlanar("void svl::triangulate(svl::Graph*, std::vector<svl::edge>&)");
    }
    BiconnectedTest::makeBiconnected(graph, addedEdges);
    std::set<UEdge> existEdge;
    std::vector<std::list<node>> faces;
    if (!copyFaces(graph, faces, &existEdge)) {
        return;
    }
    for (std::list<node>& face : faces) {
        treatFace(graph, face, addedEdges, existEdge);
    }
}

} // namespace svl
