#pragma once

#include <sorvel/Graph.h>

#include <vector>

namespace svl {

/// A graph with a fixed planar embedding: the incidence order of every node is its cyclic
/// order (rotation), and the faces are the cycles traced by that rotation. The map is a root
/// graph of its own that uses the handles of the graph it was built from.
///
/// Rotation sense: the edge after e around n is the one that follows e in incidentEdges(n),
/// wrapping from the last to the first. A face is traced by leaving each node v, entered
/// through edge e, by the edge after e around v. The outer face of a drawing is one of these
/// faces, and the rotation is then counter-clockwise in that drawing.
///
/// Faces describe the embedding as it was computed. Changing the map itself (not its
/// sub-graphs) makes them describe the changed rotation, which need not be planar any more.
class SVL_EXPORT PlanarConMap : public Graph {
public:
    ~PlanarConMap() override;

    /// Every face once; a new iterator.
    virtual Iterator<Face>* getFaces() = 0;
    /// The nodes of f in the order of the walk around its boundary; a new iterator. A node
    /// that the walk meets several times (a cut vertex) is yielded each time.
    virtual Iterator<node>* getFaceNodes(Face f) = 0;
    /// The edges of f in the same walk; a new iterator.
    virtual Iterator<edge>* getFaceEdges(Face f) = 0;
    virtual unsigned faceCount() = 0;
    /// Every face's nodes at once, as getFaceNodes yields them, face after face in getFaces
    /// order: face f is nodes[begin[f]] .. nodes[begin[f + 1] - 1], and begin has
    /// faceCount() + 1 entries. Replaces both vectors' contents. One call instead of an
    /// iterator and a virtual call per node; O(n + m).
    virtual void getAllFaceNodes(std::vector<unsigned>& begin, std::vector<node>& nodes);
    /// Every node's neighbours at once, as neighbourNodes yields them (in rotation order, a
    /// loop's node twice): those of the node with id v are neighbours[begin[v]] ..
    /// neighbours[begin[v + 1] - 1], and begin has nodeIdBound() + 1 entries (ids that are not
    /// nodes of the map get empty ranges). Replaces both vectors' contents. One call instead of
    /// an iterator and a virtual call per neighbour; O(node id bound + m).
    virtual void getAllNeighbours(std::vector<unsigned>& begin, std::vector<node>& neighbours);

    /// The edge after e around n (the next one in the rotation), e itself when it is n's only
    /// edge; invalid when e is not incident to n. O(1).
    virtual edge succCycleEdge(edge e, node n) const = 0;
    /// The edge before e around n. O(1).
    virtual edge predCycleEdge(edge e, node n) const = 0;
};

/// A new planar map of g with the same handles and edge ends, or nullptr when g is not planar.
/// The caller deletes the map; g is not changed. O(n + m).
SVL_EXPORT PlanarConMap* computePlanarConMap(Graph* g);

/// Adds to g one new node (a centre) per face of more than three nodes of the map that
/// computePlanarConMap(g) would return now, joined by a new edge to each node of the face in
/// the order of getFaceNodes, the centre as the source: the centres in face order to
/// addedNodes, the edges face after face to addedEdges, both reserved first so that an added
/// element is always recorded. Then the next computePlanarConMap(g), while g stays as it is,
/// returns that embedding with each centre inside its face (the face split into triangles
/// centre, v, next v) without embedding g anew. False, g unchanged, when g is not planar.
/// O(n + m), and no map is built when g is ours.
SVL_EXPORT bool addFaceCentres(Graph* g, std::vector<node>& addedNodes,
                               std::vector<edge>& addedEdges);

/// The edge after e around n in the planar map `map`: e and the result bound one face. The
/// invalid edge when `map` is not a PlanarConMap or e is not incident to n.
SVL_EXPORT edge nextFaceEdge(Graph* map, edge e, node n);

} // namespace svl
