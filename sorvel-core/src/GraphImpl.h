#pragma once

#include <sorvel/Graph.h>
#include <sorvel/PlanarConMap.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "ArrayAllocator.h"

namespace svl::detail {

class GraphCore;

/// The non-template face of every GraphImpl: how a GraphCore reaches the public object that
/// owns it, and the hook that object gets when its own structure changes.
class SVL_EXPORT GraphHolder {
public:
    virtual ~GraphHolder();
    virtual Graph* asGraph() = 0;
    virtual GraphCore& core() = 0;
    virtual const GraphCore& core() const = 0;
    /// Called after this graph's own node set, edge set or incidence order changed (not when
    /// only a sub-graph changed). A planar map uses it to mark its faces stale.
    virtual void structureChanged() {}
};

/// What all graphs of one hierarchy share: the ends of every edge ever made and the id bounds.
struct Hierarchy {
    /// endNode[2 * e] is the source of e, endNode[2 * e + 1] its target, for every id ever
    /// handed out (also for removed edges, whose entries are stale).
    IdArray endNode;
    std::uint32_t nodeBound = 0;
};

/// The structure of one graph of a hierarchy. Everything is a flat array indexed by node id,
/// edge id or edge end, so a hierarchy of 10^7 elements costs a few allocations, not 10^7.
/// Memory: every graph of a hierarchy spends 20 bytes per node id and 24 bytes per edge id up
/// to the ids it has seen; the hierarchy adds 8 bytes per edge id for the ends.
///
/// Edge ends: end 2 * e is e at its source, end 2 * e + 1 e at its target; `end / 2` is the
/// edge, `end % 2` the side, `end ^ 1` the other end. A loop has both ends at one node, so it
/// is met twice in that node's incidence list and counts 2 in its degree.
///
/// All accessors are O(1), allocate nothing, and accept any id: an id that is not an element
/// of this graph reads as absent, and list links return INVALID_ID at the ends of a list.
/// Precondition of the per-element accessors other than hasNode/hasEdge: the element is in
/// this graph (asserted in debug builds). Exported, though private, so that the tests of this
/// tree can reach it.
class SVL_EXPORT GraphCore {
public:
    /// A root with a hierarchy of its own.
    explicit GraphCore(GraphHolder* holder);
    /// A child of `parent` holding the elements of `contents` (parent itself or one of its
    /// children), in the same orders.
    GraphCore(GraphHolder* holder, GraphCore* parent, const GraphCore& contents, std::string name);
    GraphCore(const GraphCore&) = delete;
    GraphCore& operator=(const GraphCore&) = delete;
    ~GraphCore();

    bool hasNode(std::uint32_t n) const { return n < m_nodes.size() && m_nodes[n].prev != ABSENT; }
    bool hasEdge(std::uint32_t e) const { return e < m_edges.size() && m_edges[e].prev != ABSENT; }
    std::uint32_t nodeCount() const { return m_nodeCount; }
    std::uint32_t edgeCount() const { return m_edgeCount; }

    /// The node at an edge end; the ends of edges not in this graph may be stale.
    std::uint32_t endNode(std::uint32_t end) const { return m_hierarchy->endNode[end]; }
    std::uint32_t source(std::uint32_t e) const { return m_hierarchy->endNode[2 * e]; }
    std::uint32_t target(std::uint32_t e) const { return m_hierarchy->endNode[2 * e + 1]; }
    /// The number of edge ends at n in this graph.
    std::uint32_t degree(std::uint32_t n) const { return m_nodes[n].degree; }

    /// Nodes and edges in this graph's order (creation order, removals closing the gaps).
    std::uint32_t firstNode() const { return m_firstNode; }
    std::uint32_t lastNode() const { return m_lastNode; }
    std::uint32_t nextNode(std::uint32_t n) const { return m_nodes[n].next; }
    std::uint32_t prevNode(std::uint32_t n) const { return m_nodes[n].prev; }
    std::uint32_t firstEdge() const { return m_firstEdge; }
    std::uint32_t lastEdge() const { return m_lastEdge; }
    std::uint32_t nextEdge(std::uint32_t e) const { return m_edges[e].next; }
    std::uint32_t prevEdge(std::uint32_t e) const { return m_edges[e].prev; }

    /// n's incidence list as edge ends, in incidence order (the rotation, in a planar map).
    std::uint32_t firstEnd(std::uint32_t n) const { return m_nodes[n].firstEnd; }
    std::uint32_t lastEnd(std::uint32_t n) const { return m_nodes[n].lastEnd; }
    std::uint32_t nextEnd(std::uint32_t end) const { return m_ends[end].next; }
    std::uint32_t prevEnd(std::uint32_t end) const { return m_ends[end].prev; }

    /// Every edge end of this graph grouped by node, in one pass over the edges: the ends at
    /// node v are ends[first[v]] .. ends[first[v + 1] - 1] (first has nodeIdBound() + 1
    /// entries; ids not in this graph get empty ranges), each node's in allEdges order with a
    /// loop's source end first. That is the incidence order unless setIncidenceOrder or
    /// addEdgeAt changed it. On large graphs much faster than walking the incidence lists,
    /// whose links jump across memory. O(id bound + m); replaces both vectors' contents.
    void endsByNode(IdArray& first, IdArray& ends) const;
    /// The same, and opposite[i] is the node across ends[i], filled in the same pass.
    void endsByNode(IdArray& first, IdArray& ends, IdArray& opposite) const;
    /// True while every node's incidence order is the one endsByNode lists: nothing but
    /// addEdge and removals shaped this graph or the graph it was cloned or copied from. False
    /// for good after setIncidenceOrder, addEdgeAt or a copy of a graph that is not ours.
    bool isIncidenceInEdgeOrder() const { return m_incidenceInEdgeOrder; }

    /// Grows on every change of this graph's own structure, exactly when structureChanged is
    /// called; a value once left never comes back for this graph. Sub-graphs count their own.
    std::uint64_t version() const { return m_version; }
    /// Whether g is planar, as recorded by recordPlanarity for the current version; false when
    /// nothing was recorded since the last change. Safe beside concurrent readers.
    bool knownPlanarity(bool& isPlanar) const { return m_planarity.known(m_version, isPlanar); }
    void recordPlanarity(bool isPlanar) const { m_planarity.record(m_version, isPlanar); }
    /// The same for whether g is simple.
    bool knownSimplicity(bool& isSimple) const { return m_simplicity.known(m_version, isSimple); }
    void recordSimplicity(bool isSimple) const { m_simplicity.record(m_version, isSimple); }
    /// A planar rotation of this graph as it is now, in the layout that buildAdjacency gives it
    /// (nodes in allNodes order, each node's ends from first[v]), left by a planarity test for
    /// the one embedding that follows it: takeEmbedding hands it over once, and only while the
    /// graph is unchanged; any change drops it. Safe beside concurrent readers.
    void keepEmbedding(IdArray nodes, IdArray first, IdArray rotation) const;
    bool takeEmbedding(IdArray& nodes, IdArray& first, IdArray& rotation) const;

    /// One past the largest node / edge id ever handed out in the hierarchy.
    std::uint32_t nodeIdBound() const { return m_hierarchy->nodeBound; }
    std::uint32_t edgeIdBound() const {
        return static_cast<std::uint32_t>(m_hierarchy->endNode.size() / 2);
    }

    bool isRoot() const { return m_parent == nullptr; }
    GraphCore* parent() const { return m_parent; }
    GraphCore* root();
    GraphHolder* holder() const { return m_holder; }

    /// A new node in this graph and every ancestor, last in each order. O(depth) amortised.
    std::uint32_t addNode();
    /// A new edge source -> target in this graph and every ancestor, last in every order and
    /// last in both incidence lists. Both nodes must be in this graph; INVALID_ID otherwise.
    std::uint32_t addEdge(std::uint32_t source, std::uint32_t target);
    /// Room for `nodes` more nodes and `edges` more edges in this graph and every ancestor,
    /// so that adding that many copies no array: a batch of additions known in advance grows
    /// each array once instead of doubling it over and over. Changes nothing else.
    void reserveMore(std::size_t nodes, std::size_t edges);
    /// Asks for n's record ahead of an addEdge at n, so a loop over many can overlap the
    /// reads. A hint only; any id is accepted.
    void prefetchNode(std::uint32_t n) const {
        if (n < m_nodes.size()) {
            __builtin_prefetch(&m_nodes[n], 1);
        }
    }
    /// The same for the node at an edge end.
    void prefetchEndNode(std::uint32_t end) const {
        if (end < m_hierarchy->endNode.size()) {
            __builtin_prefetch(&m_hierarchy->endNode[end]);
        }
    }
    /// Removes n and its edges from this graph and its descendants (inAllGraphs: from the whole
    /// hierarchy). No change when n is not in this graph. O(degree) per graph touched.
    void removeNode(std::uint32_t n, bool inAllGraphs);
    void removeEdge(std::uint32_t e, bool inAllGraphs);

    /// removeEdge(e, inAllGraphs) for each of `edges` in turn, skipping those already gone,
    /// with one structure change at the end; reads ahead. False, nothing changed, when the
    /// removal would reach a graph with sub-graphs. Allocates nothing.
    bool removeEdgesAtOnce(const std::uint32_t* edges, std::size_t count, bool inAllGraphs);

    /// Root only. Replaces n's incidence order by `ends`, which lists each end at n exactly
    /// once. Existing sub-graphs keep their order; sub-graphs cloned later copy the new one.
    /// Calls structureChanged. O(degree). Refused (asserted; no change in release) when
    /// `ends` is not a permutation of n's ends.
    void setIncidenceOrder(std::uint32_t n, const std::uint32_t* ends, std::size_t count);
    /// Root only. A new edge source -> target (last in allEdges order) whose source end goes
    /// right after the end `sourceAfter` of n's incidence list, and whose target end right
    /// after `targetAfter`; INVALID_ID puts an end first. `sourceAfter` must be an end at
    /// source, `targetAfter` an end at target. For a loop the source end is placed first, so
    /// `targetAfter` may name it (2 * edgeIdBound()). Calls structureChanged. O(1).
    /// INVALID_ID (no change) when a node or a position is not valid.
    std::uint32_t addEdgeAt(std::uint32_t source, std::uint32_t sourceAfter, std::uint32_t target,
                            std::uint32_t targetAfter);

    /// Root without children only: addNode() nodeCount times, then addEdge() between new nodes
    /// per pair of `ends` (indices checked by the caller), in flat passes. The first new node.
    std::uint32_t appendNodesAndEdges(std::uint32_t nodeCount,
                                      const std::pair<unsigned, unsigned>* ends,
                                      std::size_t edgeCount);
    /// A new child of this graph holding the elements of `contents`; owned by this graph.
    /// A flat copy of contents' arrays: O(id bound), which is O(n + m) unless contents holds
    /// only a small part of a large hierarchy.
    Graph* cloneChild(const GraphCore& contents, const std::string& name);
    std::size_t childCount() const { return m_children.size(); }
    Graph* child(std::size_t i) const { return m_children[i].graph.get(); }
    /// Destroys the direct child whose public object is `sub`; false when there is none.
    bool removeChild(const Graph* sub);
    /// True while the parent deletes this graph: deleting a sub-graph any other way is a bug.
    bool isBeingRemoved() const { return m_beingRemoved; }

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    /// Makes this empty root a copy of `source` with the same ids, ends and orders.
    void copyFrom(const Graph& source);
    /// The same as copyFrom(source) followed by setIncidenceOrder(v, rotation.data() + first[v],
    /// first[v + 1] - first[v]) for each v of `nodes`, which must be all of source's nodes, each
    /// range listing every end at v once (trusted; checked in expensive builds). The links are
    /// written once, straight from the rotation, instead of copied and then rewritten node by
    /// node with the checks setIncidenceOrder makes on outside input.
    void copyWithRotation(const GraphCore& source, const IdArray& nodes, const IdArray& first,
                          const IdArray& rotation);

    /// False, with the broken invariant named in `why`, when the lists, counts, degrees or the
    /// sub-graph inclusion are inconsistent. O(n + m) per graph of the subtree.
    bool checkInvariants(std::string& why) const;

    /// Marks an element id as absent in the prev links.
    static constexpr std::uint32_t ABSENT = 0xFFFFFFFEu;

private:
    struct NodeSlot {
        std::uint32_t prev;
        std::uint32_t next;
        std::uint32_t firstEnd;
        std::uint32_t lastEnd;
        std::uint32_t degree;
    };
    struct Link {
        std::uint32_t prev;
        std::uint32_t next;
    };
    struct Child {
        std::unique_ptr<Graph> graph;
        GraphCore* core;
    };

    /// O(1): end sits in its node's incidence list, its neighbours in the list pointing back.
    bool isEndLinked(std::uint32_t end) const;
    /// O(degree): n's whole incidence list is consistent with its degree.
    bool isIncidenceConsistent(std::uint32_t n) const;
    void reserveNode(std::uint32_t n);
    void reserveEdge(std::uint32_t e);
    /// Room in the hierarchy's ends for edge e, the next id.
    void growEndNodes(std::uint32_t e);
    void linkNode(std::uint32_t n);
    void linkEdge(std::uint32_t e);
    void linkEndAfter(std::uint32_t end, std::uint32_t n, std::uint32_t after);
    /// Puts end last in n's incidence list.
    void appendEnd(std::uint32_t end, std::uint32_t n);
    void unlinkEnd(std::uint32_t end, std::uint32_t n);
    void dropEdge(std::uint32_t e);
    void dropNode(std::uint32_t n);
    void notify();
    /// endsByNode, with the opposite nodes when `opposite` is given.
    void groupEnds(IdArray& first, IdArray& ends, IdArray* opposite) const;
    /// Calls enter(g) for this graph and, parents first, for the graphs below it; a graph for
    /// which enter answers false is not descended into. Allocates nothing.
    template <class Enter>
    void walkSubtree(Enter enter);

    GraphHolder* m_holder;
    GraphCore* m_parent = nullptr;
    std::unique_ptr<Hierarchy> m_ownHierarchy;
    Hierarchy* m_hierarchy = nullptr;
    std::string m_name;
    Array<NodeSlot> m_nodes;
    Array<Link> m_edges;
    Array<Link> m_ends;
    std::uint32_t m_firstNode = INVALID_ID;
    std::uint32_t m_lastNode = INVALID_ID;
    std::uint32_t m_firstEdge = INVALID_ID;
    std::uint32_t m_lastEdge = INVALID_ID;
    std::uint32_t m_nodeCount = 0;
    std::uint32_t m_edgeCount = 0;
    std::vector<Child> m_children;
    bool m_beingRemoved = false;
    bool m_incidenceInEdgeOrder = true;
    std::uint64_t m_version = 0;
    /// A yes-or-no answer about the graph, valid for the version it was recorded at.
    class VersionMemo {
    public:
        bool known(std::uint64_t version, bool& answer) const {
            const std::uint64_t memo = m_memo.load(std::memory_order_relaxed);
            if (memo == 0 || memo / 2 != version + 1) {
                return false;
            }
            answer = (memo & 1u) != 0;
            return true;
        }
        void record(std::uint64_t version, bool answer) const {
            m_memo.store(2 * (version + 1) + (answer ? 1u : 0u), std::memory_order_relaxed);
        }

    private:
        // 0, or 2 * (version + 1) + answer: one word, so that readers on other threads see a
        // version with its own answer.
        mutable std::atomic<std::uint64_t> m_memo{0};
    };
    VersionMemo m_planarity;
    VersionMemo m_simplicity;
    struct KeptEmbedding {
        std::uint64_t version;
        IdArray nodes;
        IdArray first;
        IdArray rotation;
    };
    mutable std::mutex m_keptMutex;
    mutable std::unique_ptr<KeptEmbedding> m_kept;
};

/// Our implementation of Graph (Base = Graph) and the graph part of a planar map
/// (Base = PlanarConMap): every virtual of Graph forwards to the GraphCore. Explicitly
/// instantiated for both bases in GraphImpl.cpp; sub-graphs are always GraphImpl<Graph>.
template <class Base>
class SVL_EXPORT GraphImpl : public Base, public GraphHolder {
public:
    /// An empty root.
    GraphImpl();
    /// A root copy of `source` (any Graph, root or sub-graph, any implementation): the same
    /// node and edge ids (ids not in source are absent), the same ends, incidence orders and
    /// allNodes/allEdges orders, no sub-graphs. O(n + m), a flat copy when source is ours.
    explicit GraphImpl(const Graph& source);
    /// A sub-graph of `parent` holding the elements of `contents`; used by cloneSubGraph.
    GraphImpl(GraphCore* parent, const GraphCore& contents, const std::string& name);
    ~GraphImpl() override;

    Graph* asGraph() override { return this; }
    GraphCore& core() override { return m_core; }
    const GraphCore& core() const override { return m_core; }

    unsigned nodeCount() const override;
    unsigned edgeCount() const override;
    node anyNode() const override;
    edge anyEdge() const override;
    bool isElement(node n) const override;
    bool isElement(edge e) const override;
    node sourceOf(edge e) const override;
    node targetOf(edge e) const override;
    node oppositeOf(edge e, node n) const override;
    unsigned degreeOf(node n) const override;
    node newNode() override;
    edge newEdge(node source, node target) override;
    void removeNode(node n, bool inAllGraphs = false) override;
    void removeEdge(edge e, bool inAllGraphs = false) override;
    Iterator<node>* allNodes() const override;
    Iterator<edge>* allEdges() const override;
    Iterator<node>* neighbourNodes(node n) const override;
    Iterator<edge>* incidentEdges(node n) const override;
    Graph* cloneSubGraph(const std::string& name = "unnamed", bool addSibling = false) override;
    void removeSubGraph(Graph* sub) override;
    Iterator<Graph*>* subGraphs() const override;
    Graph* getSuperGraph() const override;
    Graph* getRoot() const override;
    std::string getName() const override;
    void setName(const std::string& name) override;
    unsigned nodeIdBound() const override;
    unsigned edgeIdBound() const override;

protected:
    GraphCore m_core;
};

extern template class GraphImpl<Graph>;
extern template class GraphImpl<PlanarConMap>;

/// g's GraphCore, or nullptr when g is null or not our implementation. Lets algorithms read
/// the structure without virtual calls or iterators.
SVL_EXPORT const GraphCore* coreOf(const Graph* g);
SVL_EXPORT GraphCore* coreOf(Graph* g);

} // namespace svl::detail
