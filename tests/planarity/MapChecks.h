#pragma once

#include <sorvel/Graph.h>
#include <sorvel/PlanarConMap.h>

#include <memory>
#include <string>

#include "Generators.h"

namespace svl::test {

/// Whether the faces of `map`, read through getFaces, getFaceNodes and getFaceEdges, are a
/// planar embedding: each face a closed walk that leaves every node by succCycleEdge of the
/// edge it came in by, every edge side on exactly one face, faceCount matching, and Euler's
/// formula holding per component. Names the first broken property in `why`.
bool hasPlanarFaces(PlanarConMap& map, std::string& why);

/// Whether the orientation rule holds on every edge e (both ways round) of a triangulated
/// map: where nextFaceEdge(map, e, targetOf(e)) leads to w, NodeMapIterator(map, targetOf(e),
/// w) yields sourceOf(e) first.
bool followsOrientationRule(PlanarConMap& map, std::string& why);

/// Biconnectivity by Boost's articulation points and connected components, independent of
/// our own code. Loops are dropped; a graph of at most two nodes counts when connected.
bool boostIsBiconnected(const EdgeList& g);

/// A Graph of some other implementation: every call forwards to a graph of ours, but our
/// algorithms cannot see its structure and must go through the virtual interface.
std::unique_ptr<Graph> foreignGraph(const EdgeList& g);

} // namespace svl::test
