#pragma once

#include <sorvel/Handles.h>
#include <sorvel/Iterator.h>
#include <sorvel/SorvelExport.h>

#include <cstddef>
#include <string>
#include <utility>

namespace svl {

/// A graph of a hierarchy: a root graph owns every node and edge, and each sub-graph holds a
/// subset of its parent's elements under the same handles.
///
/// Orders: allNodes()/allEdges() yield elements in creation order; incidentEdges(n) and
/// neighbourNodes(n) follow n's incidence order (creation order, unless a planar map fixed a
/// cyclic order). Removal keeps the order of what remains. An edge is incident to both of its
/// ends; a loop appears twice in its node's incidence order and counts 2 in degreeOf.
///
/// An element that is not in this graph is a caller's mistake: debug builds assert, release
/// builds return the invalid handle, 0 or an empty iterator and change nothing.
///
/// Do not change a graph while walking one of its iterators: collect first, then change.
class SVL_EXPORT Graph {
public:
    Graph() = default;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    /// Deleting a graph deletes its sub-graphs; deleting a sub-graph directly is not allowed,
    /// use removeSubGraph on its parent.
    virtual ~Graph();

    virtual unsigned nodeCount() const = 0;
    virtual unsigned edgeCount() const = 0;
    /// Some node of this graph (the first in creation order), or the invalid node when empty.
    virtual node anyNode() const = 0;
    /// Some edge of this graph (the first in creation order), or the invalid edge when empty.
    virtual edge anyEdge() const = 0;
    virtual bool isElement(node n) const = 0;
    virtual bool isElement(edge e) const = 0;

    /// The ends as they were passed to newEdge. O(1).
    virtual node sourceOf(edge e) const = 0;
    virtual node targetOf(edge e) const = 0;
    /// The end of e that is not n (n itself for a loop). O(1).
    virtual node oppositeOf(edge e, node n) const = 0;
    /// The number of edge ends at n in this graph. O(1).
    virtual unsigned degreeOf(node n) const = 0;

    /// Adds a node to this graph and to all its ancestors. O(1) amortised.
    virtual node newNode() = 0;
    /// Adds an edge source -> target to this graph and its ancestors; both ends must be
    /// elements of this graph. O(1) amortised.
    virtual edge newEdge(node source, node target) = 0;
    /// Removes n and its incident edges: with inAllGraphs, from the whole hierarchy; otherwise
    /// from this graph and its sub-graphs only. O(degree).
    virtual void removeNode(node n, bool inAllGraphs = false) = 0;
    /// Removes e, from the whole hierarchy or from this graph and its sub-graphs. O(1).
    virtual void removeEdge(edge e, bool inAllGraphs = false) = 0;

    /// New iterators, deleted by the caller; no allocation per element.
    virtual Iterator<node>* allNodes() const = 0;
    virtual Iterator<edge>* allEdges() const = 0;
    virtual Iterator<node>* neighbourNodes(node n) const = 0;
    virtual Iterator<edge>* incidentEdges(node n) const = 0;

    /// A new sub-graph holding all nodes and edges of this graph, as a child of this graph
    /// (or, with addSibling, of this graph's parent; a root has no parent and takes the copy as
    /// its own child). Same handles and orders as this graph. Owned by its parent. O(n + m).
    virtual Graph* cloneSubGraph(const std::string& name = "unnamed", bool addSibling = false) = 0;
    /// Destroys a direct sub-graph of this graph together with its own sub-graphs; the
    /// elements stay in this graph. No change when sub is not a direct sub-graph.
    virtual void removeSubGraph(Graph* sub) = 0;
    /// The direct sub-graphs, in creation order; a new iterator.
    virtual Iterator<Graph*>* subGraphs() const = 0;
    /// The parent graph, or nullptr for a root.
    virtual Graph* getSuperGraph() const = 0;
    /// The root of the hierarchy (this graph for a root).
    virtual Graph* getRoot() const = 0;
    virtual std::string getName() const = 0;
    virtual void setName(const std::string& name) = 0;

    /// One past the largest node id / edge id ever handed out in this hierarchy: the size of an
    /// array indexed by id.
    virtual unsigned nodeIdBound() const = 0;
    virtual unsigned edgeIdBound() const = 0;
};

/// A new, empty root graph; the caller deletes it.
SVL_EXPORT Graph* newGraph();

/// Adds `nodeCount` nodes to g, then for each pair (a, b) of `ends` an edge from the a-th to the
/// b-th of those new nodes, in order: the graph newNode() and newEdge() would give, with
/// consecutive ids from the first new node, which is returned (the invalid node when nodeCount
/// is 0). Much faster on a large root
/// graph without sub-graphs. The invalid node, and no change, when g is null or an index is
/// not below nodeCount. O(nodeCount + edgeCount).
SVL_EXPORT node addNodesAndEdges(Graph* g, unsigned nodeCount,
                                 const std::pair<unsigned, unsigned>* ends, std::size_t edgeCount);

} // namespace svl
