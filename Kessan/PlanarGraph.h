#pragma once

#include <kessan/KessanExport.h>
#include <sorvel/Graph.h>
#include <sorvel/PlanarConMap.h>

#include <list>
#include <vector>

/// Appends to `faces` one list per face of `map`, in the map's face order; each list holds the
/// face's nodes in boundary order. `map` is not changed.
KESSAN_EXPORT void saveNodesOfFaces(svl::PlanarConMap* map,
                                    std::vector<std::list<svl::node>>& faces);

namespace svl {

/// Makes a planar `graph` biconnected, then adds one centre node per face of more than three
/// nodes, joined to every node of that face (the centre is each edge's source). Appends the
/// new nodes to addedNodes and the new edges, biconnection edges first, to addedEdges.
KESSAN_EXPORT void triangulate2(Graph* graph, std::vector<node>& addedNodes,
                                std::vector<edge>& addedEdges);

/// Makes a planar `graph` biconnected, then splits every face of more than three nodes by
/// edges between nodes of that face, never joining two nodes that are already joined. Appends
/// every new edge, biconnection edges first, to addedEdges. Adds no node.
KESSAN_EXPORT void triangulate(Graph* graph, std::vector<edge>& addedEdges);

/// A canonical ordering of the planar map of a triangulated graph, starting from the edge e
/// (the invalid edge: from graph->anyEdge()). `order` is resized to the node count and filled.
KESSAN_EXPORT void canonicalOrdering(Graph* graph, std::vector<node>& order, edge e);

} // namespace svl
