/*
 * Keeps a graph as doubly linked lists threaded through arrays indexed by id: the nodes, the
 * edges, and for each node its edge ends. Edge e has end 2e at its source and 2e + 1 at its
 * target. Sub-graphs keep lists of their own but share ids and end nodes through one hierarchy
 * record, and hold nothing their parent lacks. Additions therefore climb to the root and removals
 * walk down the subtree, with notify called once the links are whole. GraphImpl puts the public
 * interface on top, and coreOf leads from a Graph back to these lists.
 */
#include "GraphImpl.h"

#include <sorvel/Assert.h>
#include <sorvel/GraphBatch.h>

#include <algorithm>
#include <utility>

namespace svl::detail {

GraphHolder::~GraphHolder() = default;

namespace {
// Above every id a hierarchy can hand out, so id arithmetic never meets the markers.
constexpr std::uint32_t ID_LIMIT = GraphCore::ABSENT - 1;
} // namespace

// A root owns the hierarchy record; its sub-graphs borrow the pointer. They are destroyed in the
// root's destructor body, before the record goes.
GraphCore::GraphCore(GraphHolder* holder)
    : m_holder(holder), m_ownHierarchy(std::make_unique<Hierarchy>()),
      m_hierarchy(m_ownHierarchy.get()) {}

// Copying the links wholesale works because an id means the same element throughout one hierarchy.
// So `contents` must belong to the parent's hierarchy and hold nothing the parent lacks;
// cloneSubGraph meets this by passing a graph under itself or under its own parent. The children
// of `contents` are not copied.
GraphCore::GraphCore(GraphHolder* holder, GraphCore* parent, const GraphCore& contents,
                     std::string name)
    : m_holder(holder), m_parent(parent), m_hierarchy(parent->m_hierarchy), m_name(std::move(name)),
      m_nodes(contents.m_nodes), m_edges(contents.m_edges), m_ends(contents.m_ends),
      m_firstNode(contents.m_firstNode), m_lastNode(contents.m_lastNode),
      m_firstEdge(contents.m_firstEdge), m_lastEdge(contents.m_lastEdge),
      m_nodeCount(contents.m_nodeCount), m_edgeCount(contents.m_edgeCount),
      m_incidenceInEdgeOrder(contents.m_incidenceInEdgeOrder) {}

GraphCore::~GraphCore() {
    // The flags come before any deletion because the destructor of GraphImpl asserts that a
    // sub-graph is being removed by its owner.
    for (Child& c : m_children) {
        c.core->m_beingRemoved = true;
    }
    // Newest first, so a sub-graph never outlives one created before it from its elements.
    while (!m_children.empty()) {
        m_children.pop_back();
    }
}

GraphCore* GraphCore::root() {
    GraphCore* g = this;
    while (g->m_parent != nullptr) {
        g = g->m_parent;
    }
    return g;
}

// Call this when the links are whole again, since the holder is told at once. The higher version
// also outdates any embedding stamped earlier.
void GraphCore::notify() {
    ++m_version;
    // Changes never run beside readers, so no lock; freeing cannot fail, so removals still
    // allocate nothing and cannot throw here.
    m_kept.reset();
    m_holder->structureChanged();
}

// The record is built before the lock is taken, so other threads do not wait for its allocation.
// Its version stamp ties the arrays to the structure of this moment, and a later call replaces an
// earlier record.
void GraphCore::keepEmbedding(IdArray nodes, IdArray first, IdArray rotation) const {
    auto kept = std::make_unique<KeptEmbedding>(
        KeptEmbedding{m_version, std::move(nodes), std::move(first), std::move(rotation)});
    const std::lock_guard<std::mutex> lock(m_keptMutex);
    m_kept = std::move(kept);
}

// Hands a kept embedding out at most once: the pointer leaves m_kept under the lock, so of two
// threads asking together one gets the arrays and the other gets false. A record with an old
// version is discarded on the way. On false the output arrays are untouched.
bool GraphCore::takeEmbedding(IdArray& nodes, IdArray& first, IdArray& rotation) const {
    std::unique_ptr<KeptEmbedding> kept;
    {
        const std::lock_guard<std::mutex> lock(m_keptMutex);
        kept = std::move(m_kept);
    }
    if (kept == nullptr || kept->version != m_version) {
        return false;
    }
    nodes = std::move(kept->nodes);
    first = std::move(kept->first);
    rotation = std::move(kept->rotation);
    return true;
}

// Tests an end from both sides: its prev must lead forward to it and its next back to it, and
// where a neighbour is missing the node's firstEnd or lastEnd must name it. This takes constant
// time but does not prove that the end can be reached from firstEnd.
bool GraphCore::isEndLinked(std::uint32_t end) const {
    const std::uint32_t n = endNode(end);
    if (!hasNode(n) || !hasEdge(end / 2)) {
        return false;
    }
    const Link l = m_ends[end];
    const bool prevOk = l.prev == INVALID_ID ? m_nodes[n].firstEnd == end
                                             : m_ends[l.prev].next == end && endNode(l.prev) == n;
    const bool nextOk = l.next == INVALID_ID ? m_nodes[n].lastEnd == end
                                             : m_ends[l.next].prev == end && endNode(l.next) == n;
    return prevOk && nextOk;
}

bool GraphCore::isIncidenceConsistent(std::uint32_t n) const {
    std::uint32_t count = 0;
    for (std::uint32_t x = m_nodes[n].firstEnd; x != INVALID_ID; x = m_ends[x].next) {
        // Counting against the degree also stops a list that runs in a circle: with degree 2, the
        // third step returns false.
        if (!isEndLinked(x) || ++count > m_nodes[n].degree) {
            return false;
        }
    }
    return count == m_nodes[n].degree;
}

// The new id is nearly always the next slot: push_back is then the inlined fast path, where
// resize would call out for every element a graph gains.
void GraphCore::reserveNode(std::uint32_t n) {
    // ABSENT in the prev field marks a slot whose id is not in this graph; INVALID_ID there means
    // the first node of the list.
    constexpr NodeSlot absent{ABSENT, INVALID_ID, INVALID_ID, INVALID_ID, 0};
    if (n == m_nodes.size()) {
        m_nodes.push_back(absent);
    } else if (n > m_nodes.size()) {
        m_nodes.resize(std::size_t{n} + 1, absent);
    }
}

// Each array is measured on its own, so a call that grew m_edges and then failed on m_ends can
// simply be repeated: the extra slot is marked ABSENT and the second call grows just m_ends.
void GraphCore::reserveEdge(std::uint32_t e) {
    constexpr Link unlinked{INVALID_ID, INVALID_ID};
    if (e == m_edges.size()) {
        m_edges.push_back(Link{ABSENT, INVALID_ID});
    } else if (e > m_edges.size()) {
        m_edges.resize(std::size_t{e} + 1, Link{ABSENT, INVALID_ID});
    }
    if (2 * std::size_t{e} == m_ends.size()) {
        // Room for both ends first, so that a failed allocation adds neither.
        if (m_ends.capacity() - m_ends.size() < 2) {
            m_ends.reserve(std::max<std::size_t>(2 * m_ends.capacity(), 2 * std::size_t{e} + 2));
        }
        m_ends.push_back(unlinked);
        m_ends.push_back(unlinked);
    } else if (2 * std::size_t{e} + 1 >= m_ends.size()) {
        // A graph that additions elsewhere in the hierarchy passed by can lag several ids behind.
        // With 10 ends stored and e = 9, the array grows to 20 and the skipped edges stay
        // unlinked.
        m_ends.resize(2 * (std::size_t{e} + 1), unlinked);
    }
}

// Appends without reallocating when e is the next edge and two places are free. Otherwise resize
// makes the room, and the caller writes both end nodes straight afterwards.
void GraphCore::growEndNodes(std::uint32_t e) {
    IdArray& ends = m_hierarchy->endNode;
    if (ends.size() == 2 * std::size_t{e} && ends.capacity() - ends.size() >= 2) {
        ends.push_back(INVALID_ID);
        ends.push_back(INVALID_ID);
    } else {
        ends.resize(2 * std::size_t{e} + 2);
    }
}

// Appends n to the node list with an empty incidence list. n must not be linked already, because
// its slot is overwritten and its old neighbours would keep pointing at it. Callers that reserved
// room beforehand can rely on no allocation here.
void GraphCore::linkNode(std::uint32_t n) {
    reserveNode(n);
    m_nodes[n] = NodeSlot{m_lastNode, INVALID_ID, INVALID_ID, INVALID_ID, 0};
    if (m_lastNode == INVALID_ID) {
        m_firstNode = n;
    } else {
        m_nodes[m_lastNode].next = n;
    }
    m_lastNode = n;
    ++m_nodeCount;
}

// Links e into the edge list alone. The caller still has to link both ends, and dropEdge must not
// be used on e before that is done.
void GraphCore::linkEdge(std::uint32_t e) {
    reserveEdge(e);
    m_edges[e] = Link{m_lastEdge, INVALID_ID};
    if (m_lastEdge == INVALID_ID) {
        m_firstEdge = e;
    } else {
        m_edges[m_lastEdge].next = e;
    }
    m_lastEdge = e;
    ++m_edgeCount;
}

// Inserts an end behind `after`, which must be in n's list, or at the front when `after` is
// INVALID_ID. Putting 12 behind 4 in the list 4, 9 gives 4, 12, 9: 12 takes 9 as its next, 4
// points on to 12, and 9 points back to it.
void GraphCore::linkEndAfter(std::uint32_t end, std::uint32_t n, std::uint32_t after) {
    NodeSlot& slot = m_nodes[n];
    Link& l = m_ends[end];
    l.prev = after;
    if (after == INVALID_ID) {
        l.next = slot.firstEnd;
        slot.firstEnd = end;
    } else {
        l.next = m_ends[after].next;
        m_ends[after].next = end;
    }
    if (l.next == INVALID_ID) {
        slot.lastEnd = end;
    } else {
        m_ends[l.next].prev = end;
    }
    ++slot.degree;
}

void GraphCore::appendEnd(std::uint32_t end, std::uint32_t n) {
    // linkEndAfter(end, n, lastEnd(n)) without reading the old last end's links: its next is
    // known to be none, and that read is a cache miss on large graphs that the write alone,
    // which the processor does not wait for, avoids.
    NodeSlot& slot = m_nodes[n];
    const std::uint32_t last = slot.lastEnd;
    m_ends[end] = Link{last, INVALID_ID};
    if (last == INVALID_ID) {
        slot.firstEnd = end;
    } else {
        m_ends[last].next = end;
    }
    slot.lastEnd = end;
    ++slot.degree;
}

// Takes an end out of n's list in constant time. The end's own link keeps its old values; dropEdge
// then marks the edge ABSENT, so they are no longer followed from a list.
void GraphCore::unlinkEnd(std::uint32_t end, std::uint32_t n) {
    NodeSlot& slot = m_nodes[n];
    const Link l = m_ends[end];
    SVL_EXPENSIVE_ASSERT(endNode(end) == n && isEndLinked(end));
    if (l.prev == INVALID_ID) {
        slot.firstEnd = l.next;
    } else {
        m_ends[l.prev].next = l.next;
    }
    if (l.next == INVALID_ID) {
        slot.lastEnd = l.prev;
    } else {
        m_ends[l.next].prev = l.prev;
    }
    --slot.degree;
}

// Removes e from this graph's lists but leaves the shared endNode entries alone. Other graphs of
// the hierarchy that still hold e need them to find its nodes, also when their own turn to drop it
// comes.
void GraphCore::dropEdge(std::uint32_t e) {
    unlinkEnd(2 * e, source(e));
    // For a loop, the first unlink has already changed the neighbours of this end, so its link has
    // to be read afresh here and not saved beforehand.
    unlinkEnd(2 * e + 1, target(e));
    const Link l = m_edges[e];
    if (l.prev == INVALID_ID) {
        m_firstEdge = l.next;
    } else {
        m_edges[l.prev].next = l.next;
    }
    if (l.next == INVALID_ID) {
        m_lastEdge = l.prev;
    } else {
        m_edges[l.next].prev = l.prev;
    }
    // The mark comes after the unlinking, since the check inside unlinkEnd demands that the edge
    // is still present.
    m_edges[e] = Link{ABSENT, INVALID_ID};
    --m_edgeCount;
}

// Removes the incident edges first, so that no edge is left with a missing end node. Each pass
// drops the edge at the head of the list, which shortens it by one end, or by two for a loop.
void GraphCore::dropNode(std::uint32_t n) {
    while (m_nodes[n].firstEnd != INVALID_ID) {
        dropEdge(m_nodes[n].firstEnd / 2);
    }
    const NodeSlot s = m_nodes[n];
    if (s.prev == INVALID_ID) {
        m_firstNode = s.next;
    } else {
        m_nodes[s.prev].next = s.next;
    }
    if (s.next == INVALID_ID) {
        m_lastNode = s.prev;
    } else {
        m_nodes[s.next].prev = s.prev;
    }
    m_nodes[n] = NodeSlot{ABSENT, INVALID_ID, INVALID_ID, INVALID_ID, 0};
    --m_nodeCount;
}

// Reserves in this graph and its ancestors, because an addition writes to each of them. The sizes
// follow the id bounds and not the counts: with a node bound of 10 and 3 nodes left, 5 more nodes
// need 15 slots.
void GraphCore::reserveMore(std::size_t nodes, std::size_t edges) {
    const std::size_t nodeBound = std::size_t{m_hierarchy->nodeBound} + nodes;
    const std::size_t edgeBound = std::size_t{edgeIdBound()} + edges;
    for (GraphCore* g = this; g != nullptr; g = g->m_parent) {
        g->m_nodes.reserve(nodeBound);
        g->m_edges.reserve(edgeBound);
        g->m_ends.reserve(2 * edgeBound);
    }
    m_hierarchy->endNode.reserve(2 * edgeBound);
}

// Adds a node to this graph and its ancestors, or returns INVALID_ID when the ids are used up.
// Siblings and sub-graphs are not touched; their arrays catch up in reserveNode when they gain a
// node themselves.
std::uint32_t GraphCore::addNode() {
    SVL_ASSERT(m_hierarchy->nodeBound < ID_LIMIT);
    if (m_hierarchy->nodeBound >= ID_LIMIT) {
        return INVALID_ID;
    }
    // Every array grows before anything is linked, so a failed allocation changes nothing.
    const std::uint32_t n = m_hierarchy->nodeBound;
    for (GraphCore* g = this; g != nullptr; g = g->m_parent) {
        g->reserveNode(n);
    }
    // The bound just rises, and removal does not lower it, so the id of a removed node is not
    // handed out again.
    ++m_hierarchy->nodeBound;
    for (GraphCore* g = this; g != nullptr; g = g->m_parent) {
        g->linkNode(n);
    }
    // Notification waits until the whole chain holds the node, so a holder that looks at its
    // parent or root finds it there too.
    for (GraphCore* g = this; g != nullptr; g = g->m_parent) {
        g->notify();
    }
    return n;
}

// It is enough to check the nodes in this graph, since its ancestors hold whatever it holds. A
// missing node or exhausted ids give INVALID_ID and change nothing.
std::uint32_t GraphCore::addEdge(std::uint32_t s, std::uint32_t t) {
    SVL_ASSERT(hasNode(s) && hasNode(t));
    SVL_ASSERT(edgeIdBound() < ID_LIMIT);
    if (!hasNode(s) || !hasNode(t) || edgeIdBound() >= ID_LIMIT) {
        return INVALID_ID;
    }
    const std::uint32_t e = edgeIdBound();
    for (GraphCore* g = this; g != nullptr; g = g->m_parent) {
        g->reserveEdge(e);
    }
    // The shared table grows last, after each graph in the chain has room; from here on nothing
    // can fail for lack of memory.
    growEndNodes(e);
    m_hierarchy->endNode[2 * e] = s;
    m_hierarchy->endNode[2 * e + 1] = t;
    for (GraphCore* g = this; g != nullptr; g = g->m_parent) {
        g->linkEdge(e);
        g->appendEnd(2 * e, s);
        // On a loop this call finds 2e as the last end of the same node and puts 2e + 1 behind it,
        // so the loop takes two places in the list.
        g->appendEnd(2 * e + 1, t);
        SVL_EXPENSIVE_ASSERT(g->isEndLinked(2 * e) && g->isEndLinked(2 * e + 1));
    }
    for (GraphCore* g = this; g != nullptr; g = g->m_parent) {
        g->notify();
    }
    return e;
}

// Visits this graph and then its descendants, parents before children. `enter` returns whether to
// go on into a graph's children. It must not add or remove sub-graphs, because the walk keeps its
// place as an index into m_children.
template <class Enter>
void GraphCore::walkSubtree(Enter enter) {
    // The walk climbs back through parent links instead of keeping a stack: removal runs in
    // clean-up code after an allocation failed, where it must not allocate itself.
    if (!enter(*this)) {
        return;
    }
    GraphCore* g = this;
    std::size_t next = 0;
    while (true) {
        if (next < g->m_children.size()) {
            GraphCore* child = g->m_children[next].core;
            if (enter(*child)) {
                g = child;
                next = 0;
            } else {
                ++next;
            }
            continue;
        }
        if (g == this) {
            return;
        }
        // The index of g among its siblings was not kept on the way down, so it is searched for
        // again. Coming back from the second of three children finds 1, and the walk continues
        // with 2.
        GraphCore* parent = g->m_parent;
        next = 0;
        while (parent->m_children[next].core != g) {
            ++next;
        }
        ++next;
        g = parent;
    }
}

// Without inAllGraphs, the edge goes from this graph and its descendants while the ancestors keep
// it. Either way the edge must be in this graph, even when the removal starts at the root.
void GraphCore::removeEdge(std::uint32_t e, bool inAllGraphs) {
    SVL_ASSERT(hasEdge(e));
    if (!hasEdge(e)) {
        return;
    }
    GraphCore* start = inAllGraphs ? root() : this;
    // A sub-graph only holds what its parent holds, so a graph without e prunes its subtree.
    start->walkSubtree([e](GraphCore& g) {
        if (!g.hasEdge(e)) {
            return false;
        }
        g.dropEdge(e);
        return true;
    });
    // Every graph is told only once all have dropped e; telling one that never held it is
    // harmless.
    start->walkSubtree([](GraphCore& g) {
        g.notify();
        return true;
    });
}

// Runs in two walks as removeEdge does. In each graph, dropNode also takes out the incident edges
// that this graph holds, so the walk needs no separate pass for edges.
void GraphCore::removeNode(std::uint32_t n, bool inAllGraphs) {
    SVL_ASSERT(hasNode(n));
    if (!hasNode(n)) {
        return;
    }
    GraphCore* start = inAllGraphs ? root() : this;
    start->walkSubtree([n](GraphCore& g) {
        if (!g.hasNode(n)) {
            return false;
        }
        g.dropNode(n);
        return true;
    });
    start->walkSubtree([](GraphCore& g) {
        g.notify();
        return true;
    });
}

// Removes many edges with a single notify, so the version rises by one for the whole batch.
// Returns false with nothing changed if the starting graph has sub-graphs, because dropEdge here
// reaches one graph only; the caller then has to remove the edges one by one.
bool GraphCore::removeEdgesAtOnce(const std::uint32_t* edges, std::size_t count, bool inAllGraphs) {
    GraphCore* start = inAllGraphs ? root() : this;
    if (!start->m_children.empty()) {
        return false;
    }
    // Each removal waits for the records of both nodes and of the ends beside its own, all at
    // scattered places; they are asked for a few edges ahead, once the edge's own links (in
    // sequence for the edges an algorithm added last) have arrived.
    constexpr std::size_t AHEAD = 8;
    [[maybe_unused]] bool allThere = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + AHEAD < count) {
            const std::uint32_t ahead = edges[i + AHEAD];
            // An edge ahead may be missing or may already have been dropped as an earlier
            // duplicate, and then its links are of no use for prefetching.
            if (start->hasEdge(ahead)) {
                for (std::uint32_t end = 2 * ahead; end <= 2 * ahead + 1; ++end) {
                    const Link l = start->m_ends[end];
                    __builtin_prefetch(&start->m_nodes[endNode(end)], 1);
                    if (l.prev != INVALID_ID) {
                        __builtin_prefetch(&start->m_ends[l.prev], 1);
                    }
                    if (l.next != INVALID_ID) {
                        __builtin_prefetch(&start->m_ends[l.next], 1);
                    }
                }
            }
        }
        const std::uint32_t e = edges[i];
        // A duplicate ends up here on its second occurrence, because the first one marked the edge
        // ABSENT. It is skipped and the remaining edges are still removed.
        if (!start->hasEdge(e)) {
            allThere = false;
            continue;
        }
        start->dropEdge(e);
    }
    SVL_ASSERT(allThere);
    start->notify();
    return true;
}

// Replaces the order of n's incidence list. The given ends must be those of n, each once: the
// count has to equal the degree, each end has to lie at n, and none may repeat, which together
// leave nothing but a permutation. Otherwise the old order stays. Sub-graphs keep their own
// orders.
void GraphCore::setIncidenceOrder(std::uint32_t n, const std::uint32_t* ends, std::size_t count) {
    SVL_ASSERT(isRoot());
    SVL_ASSERT(hasNode(n));
    if (!isRoot() || !hasNode(n)) {
        return;
    }
    bool valid = count == m_nodes[n].degree && (count == 0 || ends != nullptr);
    for (std::size_t i = 0; valid && i < count; ++i) {
        const std::uint32_t end = ends[i];
        valid = end / 2 < m_edges.size() && hasEdge(end / 2) && endNode(end) == n;
    }
    // Duplicates are found by marking prev links, which the walk along the intact next links
    // below rebuilds whatever the outcome.
    constexpr std::uint32_t MARK = ABSENT;
    for (std::size_t i = 0; valid && i < count; ++i) {
        // With degree 3, the ends 4, 9, 4 pass the count and node tests, but the second 4 meets
        // the mark that the first one left.
        if (m_ends[ends[i]].prev == MARK) {
            valid = false;
        } else {
            m_ends[ends[i]].prev = MARK;
        }
    }
    SVL_ASSERT(valid);
    if (!valid) {
        std::uint32_t prev = INVALID_ID;
        for (std::uint32_t x = m_nodes[n].firstEnd; x != INVALID_ID; x = m_ends[x].next) {
            m_ends[x].prev = prev;
            prev = x;
        }
        return;
    }
    NodeSlot& slot = m_nodes[n];
    slot.firstEnd = count == 0 ? INVALID_ID : ends[0];
    slot.lastEnd = count == 0 ? INVALID_ID : ends[count - 1];
    // Each end of n gets both links anew, which also wipes out the marks.
    for (std::size_t i = 0; i < count; ++i) {
        m_ends[ends[i]].prev = i == 0 ? INVALID_ID : ends[i - 1];
        m_ends[ends[i]].next = i + 1 == count ? INVALID_ID : ends[i + 1];
    }
    SVL_EXPENSIVE_ASSERT(isIncidenceConsistent(n));
    // Cleared without comparing the orders, even if the new order happens to equal the old one.
    m_incidenceInEdgeOrder = false;
    notify();
}

// Adds an edge at chosen places in the incidence lists of a root: behind sAfter at s and behind
// tAfter at t, where INVALID_ID means the front. Bad arguments give INVALID_ID before anything
// changes. Sub-graphs do not receive the edge.
std::uint32_t GraphCore::addEdgeAt(std::uint32_t s, std::uint32_t sAfter, std::uint32_t t,
                                   std::uint32_t tAfter) {
    const std::uint32_t e = edgeIdBound();
    const auto isEndAt = [this](std::uint32_t end, std::uint32_t n) {
        return end == INVALID_ID || (hasEdge(end / 2) && endNode(end) == n);
    };
    // A loop may name its own source end as tAfter, although that end does not exist yet. With e =
    // 6, sAfter = 3 and tAfter = 12, the list runs 3, 12, 13.
    const bool valid = isRoot() && hasNode(s) && hasNode(t) && e < ID_LIMIT && isEndAt(sAfter, s) &&
                       (isEndAt(tAfter, t) || (s == t && tAfter == 2 * e));
    SVL_ASSERT(valid);
    if (!valid) {
        return INVALID_ID;
    }
    reserveEdge(e);
    growEndNodes(e);
    m_hierarchy->endNode[2 * e] = s;
    m_hierarchy->endNode[2 * e + 1] = t;
    linkEdge(e);
    // The source end goes in first because tAfter may refer to it.
    linkEndAfter(2 * e, s, sAfter);
    linkEndAfter(2 * e + 1, t, tAfter);
    SVL_EXPENSIVE_ASSERT(isEndLinked(2 * e) && isEndLinked(2 * e + 1));
    m_incidenceInEdgeOrder = false;
    notify();
    return e;
}

// Fills `ends` so that those of node v lie from first[v] up to first[v + 1]. Within a node they
// follow the order of the edge list, not that of the node's incidence list, so the result is no
// rotation.
void GraphCore::endsByNode(IdArray& first, IdArray& ends) const {
    IdArray* noOpposite = nullptr;
    groupEnds(first, ends, noOpposite);
}

// As above, and opposite[i] gives the node at the far side of ends[i].
void GraphCore::endsByNode(IdArray& first, IdArray& ends, IdArray& opposite) const {
    groupEnds(first, ends, &opposite);
}

void GraphCore::groupEnds(IdArray& first, IdArray& ends, IdArray* opposite) const {
    const std::uint32_t bound = nodeIdBound();
    first.assign(std::size_t{bound} + 1, 0);
    std::uint32_t total = 0;
    for (std::uint32_t v = 0; v < bound; ++v) {
        first[v] = total;
        // An id without a node gets an empty range, so `first` can be indexed by any id below the
        // bound.
        total += hasNode(v) ? m_nodes[v].degree : 0;
    }
    first[bound] = total;
    ends.resize(total);
    // first[v] runs ahead as v's ends are placed, ending where v + 1's begin; shifting it back
    // by one slot afterwards restores the starts.
    if (opposite == nullptr) {
        for (std::uint32_t e = m_firstEdge; e != INVALID_ID; e = m_edges[e].next) {
            ends[first[source(e)]++] = 2 * e;
            ends[first[target(e)]++] = 2 * e + 1;
        }
    } else {
        opposite->resize(total);
        for (std::uint32_t e = m_firstEdge; e != INVALID_ID; e = m_edges[e].next) {
            const std::uint32_t s = source(e);
            const std::uint32_t t = target(e);
            const std::uint32_t atS = first[s]++;
            ends[atS] = 2 * e;
            (*opposite)[atS] = t;
            // This position is read after the source has advanced its own, which gives the two
            // ends of a loop separate slots.
            const std::uint32_t atT = first[t]++;
            ends[atT] = 2 * e + 1;
            (*opposite)[atT] = s;
        }
    }
    // Degrees 2, 0, 1 give the starts 0, 2, 2, 3, and placing the ends turns them into 2, 2, 3, 3.
    // Shifting from the top down copies each value before it is overwritten and gives 0, 2, 2, 3
    // again.
    for (std::uint32_t v = bound; v > 0; --v) {
        first[v] = first[v - 1];
    }
    first[0] = 0;
}

// The new sub-graph takes the elements of `contents`, which is this graph itself or one of its
// children. This graph owns the result, so the returned pointer must not be deleted by the caller.
Graph* GraphCore::cloneChild(const GraphCore& contents, const std::string& name) {
    // Room first: a child made but not kept would be deleted behind its parent's back.
    if (m_children.size() == m_children.capacity()) {
        m_children.reserve(std::max<std::size_t>(4, 2 * m_children.size()));
    }
    auto sub = std::make_unique<GraphImpl<Graph>>(this, contents, name);
    GraphCore* subCore = &sub->core();
    Graph* result = sub.get();
    m_children.push_back(Child{std::move(sub), subCore});
    return result;
}

// Finds direct children only and returns false for any other graph. Descendants of the child go
// with it. This graph is not notified, since its own nodes and edges stay the same.
bool GraphCore::removeChild(const Graph* sub) {
    const auto it = std::find_if(m_children.begin(), m_children.end(),
                                 [sub](const Child& c) { return c.graph.get() == sub; });
    if (it == m_children.end()) {
        return false;
    }
    it->core->m_beingRemoved = true;
    // Taking the child out of its entry first delays its destruction to the end of the function,
    // when m_children no longer lists it.
    std::unique_ptr<Graph> doomed = std::move(it->graph);
    m_children.erase(it);
    return true;
}

// Fills an empty root with the nodes and edges of `source`, keeping ids, gaps between ids and
// incidence orders. Sub-graphs and the name are not copied. The arrays are copied directly when
// the source has a core; otherwise the lists are rebuilt through the public interface.
void GraphCore::copyFrom(const Graph& source) {
    SVL_ASSERT(isRoot() && m_nodeCount == 0 && m_children.empty());
    if (const GraphCore* other = coreOf(&source)) {
        m_hierarchy->endNode = other->m_hierarchy->endNode;
        m_hierarchy->nodeBound = other->m_hierarchy->nodeBound;
        // If the source is a sub-graph, these arrays may be shorter than the copied id bounds;
        // reserveNode and reserveEdge fill such a gap at the next addition.
        m_nodes = other->m_nodes;
        m_edges = other->m_edges;
        m_ends = other->m_ends;
        m_firstNode = other->m_firstNode;
        m_lastNode = other->m_lastNode;
        m_firstEdge = other->m_firstEdge;
        m_lastEdge = other->m_lastEdge;
        m_nodeCount = other->m_nodeCount;
        m_edgeCount = other->m_edgeCount;
        m_incidenceInEdgeOrder = other->m_incidenceInEdgeOrder;
        return;
    }
    m_incidenceInEdgeOrder = false;
    const std::uint32_t nodeBound = source.nodeIdBound();
    const std::uint32_t edgeBound = source.edgeIdBound();
    m_hierarchy->nodeBound = nodeBound;
    m_hierarchy->endNode.assign(2 * std::size_t{edgeBound}, INVALID_ID);
    // The arrays get their full size before linking starts, so linkNode and linkEdge find their
    // slots present and marked absent.
    m_nodes.assign(nodeBound, NodeSlot{ABSENT, INVALID_ID, INVALID_ID, INVALID_ID, 0});
    m_edges.assign(edgeBound, Link{ABSENT, INVALID_ID});
    m_ends.assign(2 * std::size_t{edgeBound}, Link{INVALID_ID, INVALID_ID});
    for (node n : iterate(source.allNodes())) {
        if (n.id < nodeBound) {
            linkNode(n.id);
        }
    }
    for (edge e : iterate(source.allEdges())) {
        const node s = source.sourceOf(e);
        const node t = source.targetOf(e);
        // Edges with an id outside the bound or with an end node that was not taken over are left
        // out, and the incidence pass below skips them through hasEdge.
        if (e.id < edgeBound && hasNode(s.id) && hasNode(t.id)) {
            m_hierarchy->endNode[2 * e.id] = s.id;
            m_hierarchy->endNode[2 * e.id + 1] = t.id;
            linkEdge(e.id);
        }
    }
    // A loop is met twice at its node: the first meeting takes the source end.
    std::vector<bool> loopSourcePlaced(edgeBound, false);
    for (std::uint32_t n = m_firstNode; n != INVALID_ID; n = m_nodes[n].next) {
        for (edge e : iterate(source.incidentEdges(node(n)))) {
            if (!hasEdge(e.id)) {
                continue;
            }
            // The parameter hides the member function of the same name, hence `this->source`.
            std::uint32_t end = this->source(e.id) == n ? 2 * e.id : 2 * e.id + 1;
            if (this->source(e.id) == this->target(e.id)) {
                if (loopSourcePlaced[e.id]) {
                    end = 2 * e.id + 1;
                }
                loopSourcePlaced[e.id] = true;
            }
            // Appending in the order of incidentEdges preserves that order. For a node without
            // ends so far, lastEnd is INVALID_ID, which linkEndAfter takes as the front.
            linkEndAfter(end, n, m_nodes[n].lastEnd);
        }
    }
}

// Copies `other` into an empty root but takes the incidence orders from the rotation, where the
// ends of v lie from first[v] up to first[v + 1]. `nodes` must list each node that has edges,
// once: a node left out would keep a firstEnd from `other` whose link has been reset here.
void GraphCore::copyWithRotation(const GraphCore& other, const IdArray& nodes, const IdArray& first,
                                 const IdArray& rotation) {
    SVL_ASSERT(isRoot() && m_nodeCount == 0 && m_children.empty());
    m_hierarchy->endNode = other.m_hierarchy->endNode;
    m_hierarchy->nodeBound = other.m_hierarchy->nodeBound;
    m_nodes = other.m_nodes;
    m_edges = other.m_edges;
    // Every end of an edge of `other` is in the rotation, so only the ends of absent edges keep
    // this value; they are never read.
    m_ends.assign(other.m_ends.size(), Link{INVALID_ID, INVALID_ID});
    m_firstNode = other.m_firstNode;
    m_lastNode = other.m_lastNode;
    m_firstEdge = other.m_firstEdge;
    m_lastEdge = other.m_lastEdge;
    m_nodeCount = other.m_nodeCount;
    m_edgeCount = other.m_edgeCount;
    m_incidenceInEdgeOrder = other.m_incidenceInEdgeOrder && nodes.empty();
    for (const std::uint32_t v : nodes) {
        const std::uint32_t begin = first[v];
        const std::uint32_t end = first[v + 1];
        // The degree comes from `other`, so a slice of another length would contradict it.
        SVL_ASSERT(hasNode(v) && end - begin == m_nodes[v].degree);
        NodeSlot& slot = m_nodes[v];
        slot.firstEnd = begin == end ? INVALID_ID : rotation[begin];
        slot.lastEnd = begin == end ? INVALID_ID : rotation[end - 1];
        std::uint32_t prev = INVALID_ID;
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::uint32_t x = rotation[i];
            // The slice 8, 1, 5 makes 1 the next of 8, gives 1 the neighbours 8 and 5, and leaves
            // 5 without a next.
            m_ends[x] = Link{prev, i + 1 == end ? INVALID_ID : rotation[i + 1]};
            prev = x;
        }
    }
    SVL_EXPENSIVE_ASSERT([this] {
        std::string why;
        return checkInvariants(why);
    }());
    // As many changes as setIncidenceOrder calls, so versions mean the same on both paths.
    if (!nodes.empty()) {
        // Four nodes raise the version by 3 here and by 1 in notify, as four separate calls would.
        m_version += nodes.size() - 1;
        notify();
    }
}

// Checks this graph and its descendants and stops at the first fault, which it describes in `why`;
// on success `why` is unchanged. It is meant for assertions, as it walks each list in full.
bool GraphCore::checkInvariants(std::string& why) const {
    std::vector<const GraphCore*> stack{this};
    while (!stack.empty()) {
        const GraphCore& g = *stack.back();
        stack.pop_back();
        const std::string where = "graph '" + g.m_name + "': ";
        std::uint32_t count = 0;
        std::uint32_t prev = INVALID_ID;
        std::size_t endTotal = 0;
        for (std::uint32_t n = g.m_firstNode; n != INVALID_ID; n = g.m_nodes[n].next) {
            // The count limit ends the walk on a circular list, and comparing prev with the node
            // just left proves that both link directions agree.
            if (!g.hasNode(n) || g.m_nodes[n].prev != prev || ++count > g.m_nodeCount) {
                why = where + "node list broken at node " + std::to_string(n);
                return false;
            }
            // Comparing with the direct parent suffices: when the walk starts at the root, each
            // level is checked against the one above it.
            if (g.m_parent != nullptr && !g.m_parent->hasNode(n)) {
                why = where + "node " + std::to_string(n) + " is not in the parent";
                return false;
            }
            std::uint32_t degree = 0;
            std::uint32_t prevEnd = INVALID_ID;
            for (std::uint32_t x = g.m_nodes[n].firstEnd; x != INVALID_ID; x = g.m_ends[x].next) {
                if (!g.hasEdge(x / 2) || g.endNode(x) != n || g.m_ends[x].prev != prevEnd ||
                    ++degree > g.m_nodes[n].degree) {
                    why = where + "incidence list of node " + std::to_string(n) + " broken";
                    return false;
                }
                prevEnd = x;
            }
            if (degree != g.m_nodes[n].degree || g.m_nodes[n].lastEnd != prevEnd) {
                why = where + "degree or last end of node " + std::to_string(n) + " wrong";
                return false;
            }
            endTotal += degree;
            prev = n;
        }
        if (count != g.m_nodeCount || g.m_lastNode != prev) {
            why = where + "node count or last node wrong";
            return false;
        }
        count = 0;
        prev = INVALID_ID;
        for (std::uint32_t e = g.m_firstEdge; e != INVALID_ID; e = g.m_edges[e].next) {
            if (!g.hasEdge(e) || g.m_edges[e].prev != prev || ++count > g.m_edgeCount ||
                !g.hasNode(g.source(e)) || !g.hasNode(g.target(e))) {
                why = where + "edge list broken at edge " + std::to_string(e);
                return false;
            }
            if (g.m_parent != nullptr && !g.m_parent->hasEdge(e)) {
                why = where + "edge " + std::to_string(e) + " is not in the parent";
                return false;
            }
            prev = e;
        }
        // Each end counted above lies at its own node, so a degree sum below twice the edge count
        // reveals an end that is in no list: 5 edges with one lost end give 9 instead of 10.
        if (count != g.m_edgeCount || g.m_lastEdge != prev || endTotal != 2 * std::size_t{count}) {
            why = where + "edge count, last edge or degree sum wrong";
            return false;
        }
        for (const Child& c : g.m_children) {
            if (c.core->m_parent != &g) {
                why = where + "child with a wrong parent";
                return false;
            }
            stack.push_back(c.core);
        }
    }
    return true;
}

namespace {

// Moves on before it returns, so the node just handed out may be removed during the walk. The one
// waiting in m_cur may not: it would still be handed out, and the walk would end there. Call
// next() only after hasNext() said true, as it follows m_cur unchecked.
class NodeListIterator final : public Iterator<node> {
public:
    NodeListIterator(const GraphCore& g, std::uint32_t first) : m_g(g), m_cur(first) {}
    bool hasNext() override { return m_cur != INVALID_ID; }
    node next() override {
        const node n(m_cur);
        m_cur = m_g.nextNode(m_cur);
        return n;
    }

private:
    const GraphCore& m_g;
    std::uint32_t m_cur;
};

// The same rules hold as for NodeListIterator, with edges in place of nodes.
class EdgeListIterator final : public Iterator<edge> {
public:
    EdgeListIterator(const GraphCore& g, std::uint32_t first) : m_g(g), m_cur(first) {}
    bool hasNext() override { return m_cur != INVALID_ID; }
    edge next() override {
        const edge e(m_cur);
        m_cur = m_g.nextEdge(m_cur);
        return e;
    }

private:
    const GraphCore& m_g;
    std::uint32_t m_cur;
};

// Steps from end to end, so a loop comes up twice at its node.
class IncidenceIterator final : public Iterator<edge> {
public:
    IncidenceIterator(const GraphCore& g, std::uint32_t firstEnd) : m_g(g), m_end(firstEnd) {}
    bool hasNext() override { return m_end != INVALID_ID; }
    edge next() override {
        const edge e(m_end / 2);
        m_end = m_g.nextEnd(m_end);
        return e;
    }

private:
    const GraphCore& m_g;
    std::uint32_t m_end;
};

// Yields one node per end, not per distinct neighbour: two parallel edges give the same node
// twice, and a loop gives the starting node itself twice.
class NeighbourIterator final : public Iterator<node> {
public:
    NeighbourIterator(const GraphCore& g, std::uint32_t firstEnd) : m_g(g), m_end(firstEnd) {}
    bool hasNext() override { return m_end != INVALID_ID; }
    node next() override {
        const node n(m_g.endNode(m_end ^ 1u));
        m_end = m_g.nextEnd(m_end);
        return n;
    }

private:
    const GraphCore& m_g;
    std::uint32_t m_end;
};

// Covers direct children only. It keeps an index, so removing the sub-graph just returned moves
// the later ones down and the next of them would be passed over.
class SubGraphIterator final : public Iterator<Graph*> {
public:
    explicit SubGraphIterator(const GraphCore& g) : m_g(g) {}
    bool hasNext() override { return m_i < m_g.childCount(); }
    Graph* next() override { return m_g.child(m_i++); }

private:
    const GraphCore& m_g;
    std::size_t m_i = 0;
};

} // namespace

template <class Base>
GraphImpl<Base>::GraphImpl() : m_core(this) {}

template <class Base>
GraphImpl<Base>::GraphImpl(const Graph& source) : m_core(this) {
    m_core.copyFrom(source);
}

template <class Base>
GraphImpl<Base>::GraphImpl(GraphCore* parent, const GraphCore& contents, const std::string& name)
    : m_core(this, parent, contents, name) {}

template <class Base>
GraphImpl<Base>::~GraphImpl() {
    // A sub-graph belongs to its parent; deleting it behind the parent's back would leave the
    // parent holding a dangling child.
    SVL_ASSERT(m_core.isRoot() || m_core.isBeingRemoved());
}

template <class Base>
unsigned GraphImpl<Base>::nodeCount() const {
    return m_core.nodeCount();
}

template <class Base>
unsigned GraphImpl<Base>::edgeCount() const {
    return m_core.edgeCount();
}

// An empty graph has no first node, and the result then wraps INVALID_ID.
template <class Base>
node GraphImpl<Base>::anyNode() const {
    return node(m_core.firstNode());
}

template <class Base>
edge GraphImpl<Base>::anyEdge() const {
    return edge(m_core.firstEdge());
}

template <class Base>
bool GraphImpl<Base>::isElement(node n) const {
    return m_core.hasNode(n.id);
}

template <class Base>
bool GraphImpl<Base>::isElement(edge e) const {
    return m_core.hasEdge(e.id);
}

// Membership is checked in this graph because the end nodes are shared: the table would also
// answer for an edge that just a parent or sibling holds.
template <class Base>
node GraphImpl<Base>::sourceOf(edge e) const {
    SVL_ASSERT(m_core.hasEdge(e.id));
    return m_core.hasEdge(e.id) ? node(m_core.source(e.id)) : node();
}

template <class Base>
node GraphImpl<Base>::targetOf(edge e) const {
    SVL_ASSERT(m_core.hasEdge(e.id));
    return m_core.hasEdge(e.id) ? node(m_core.target(e.id)) : node();
}

// On a loop both sides are n, so n itself comes back. An edge outside this graph or not at n gives
// an invalid node.
template <class Base>
node GraphImpl<Base>::oppositeOf(edge e, node n) const {
    const bool valid =
        m_core.hasEdge(e.id) && (m_core.source(e.id) == n.id || m_core.target(e.id) == n.id);
    SVL_ASSERT(valid);
    if (!valid) {
        return node();
    }
    return node(m_core.source(e.id) == n.id ? m_core.target(e.id) : m_core.source(e.id));
}

// A loop counts twice, once for each of its ends.
template <class Base>
unsigned GraphImpl<Base>::degreeOf(node n) const {
    SVL_ASSERT(m_core.hasNode(n.id));
    return m_core.hasNode(n.id) ? m_core.degree(n.id) : 0;
}

template <class Base>
node GraphImpl<Base>::newNode() {
    return node(m_core.addNode());
}

template <class Base>
edge GraphImpl<Base>::newEdge(node source, node target) {
    return edge(m_core.addEdge(source.id, target.id));
}

template <class Base>
void GraphImpl<Base>::removeNode(node n, bool inAllGraphs) {
    m_core.removeNode(n.id, inAllGraphs);
}

template <class Base>
void GraphImpl<Base>::removeEdge(edge e, bool inAllGraphs) {
    m_core.removeEdge(e.id, inAllGraphs);
}

// The caller takes over the iterator, which refers to m_core and so must not outlive the graph.
template <class Base>
Iterator<node>* GraphImpl<Base>::allNodes() const {
    return new NodeListIterator(m_core, m_core.firstNode());
}

template <class Base>
Iterator<edge>* GraphImpl<Base>::allEdges() const {
    return new EdgeListIterator(m_core, m_core.firstEdge());
}

// A node outside this graph starts the iterator at INVALID_ID, which makes it empty.
template <class Base>
Iterator<node>* GraphImpl<Base>::neighbourNodes(node n) const {
    SVL_ASSERT(m_core.hasNode(n.id));
    return new NeighbourIterator(m_core, m_core.hasNode(n.id) ? m_core.firstEnd(n.id) : INVALID_ID);
}

template <class Base>
Iterator<edge>* GraphImpl<Base>::incidentEdges(node n) const {
    SVL_ASSERT(m_core.hasNode(n.id));
    return new IncidenceIterator(m_core, m_core.hasNode(n.id) ? m_core.firstEnd(n.id) : INVALID_ID);
}

// The contents come from this graph in both cases; addSibling just changes who owns the copy. A
// root has no parent to hold a sibling, so there the flag is ignored and a child is made.
template <class Base>
Graph* GraphImpl<Base>::cloneSubGraph(const std::string& name, bool addSibling) {
    GraphCore* parent = addSibling && !m_core.isRoot() ? m_core.parent() : &m_core;
    return parent->cloneChild(m_core, name);
}

template <class Base>
void GraphImpl<Base>::removeSubGraph(Graph* sub) {
    // The removal stands outside the assertion so that it happens whether or not assertions are
    // evaluated.
    [[maybe_unused]] const bool removed = m_core.removeChild(sub);
    SVL_ASSERT(removed);
}

template <class Base>
Iterator<Graph*>* GraphImpl<Base>::subGraphs() const {
    return new SubGraphIterator(m_core);
}

template <class Base>
Graph* GraphImpl<Base>::getSuperGraph() const {
    return m_core.isRoot() ? nullptr : m_core.parent()->holder()->asGraph();
}

// The cast is needed because root() is not const; it merely climbs the parent links and changes
// nothing. A root returns itself, whereas getSuperGraph returns null for it.
template <class Base>
Graph* GraphImpl<Base>::getRoot() const {
    return const_cast<GraphCore&>(m_core).root()->holder()->asGraph();
}

template <class Base>
std::string GraphImpl<Base>::getName() const {
    return m_core.name();
}

template <class Base>
void GraphImpl<Base>::setName(const std::string& name) {
    m_core.setName(name);
}

template <class Base>
unsigned GraphImpl<Base>::nodeIdBound() const {
    return m_core.nodeIdBound();
}

template <class Base>
unsigned GraphImpl<Base>::edgeIdBound() const {
    return m_core.edgeIdBound();
}

// The member templates are defined in this source file, so each base class in use has to be
// instantiated here.
template class GraphImpl<Graph>;
template class GraphImpl<PlanarConMap>;

// The cast gives null both for a null pointer and for a graph without a GraphHolder base; callers
// then have to work through the public interface.
const GraphCore* coreOf(const Graph* g) {
    const auto* holder = dynamic_cast<const GraphHolder*>(g);
    return holder != nullptr ? &holder->core() : nullptr;
}

GraphCore* coreOf(Graph* g) {
    auto* holder = dynamic_cast<GraphHolder*>(g);
    return holder != nullptr ? &holder->core() : nullptr;
}

// Appends nodes and edges in bulk to a root without sub-graphs. The pairs count from the first new
// node: with n0 = 10, the pair (0, 2) joins nodes 10 and 12. Nothing is range-checked here;
// addNodesAndEdges has tested the pairs and the id limits before calling.
std::uint32_t GraphCore::appendNodesAndEdges(std::uint32_t nodeCount,
                                             const std::pair<unsigned, unsigned>* ends,
                                             std::size_t edgeCount) {
    SVL_ASSERT(isRoot() && m_children.empty());
    const std::uint32_t n0 = m_hierarchy->nodeBound;
    const std::uint32_t e0 = edgeIdBound();
    const std::size_t n1 = std::size_t{n0} + nodeCount;
    const std::size_t e1 = std::size_t{e0} + edgeCount;
    // Every array reaches its final size before anything is linked, so a failed allocation
    // changes nothing, and no array is copied while it grows.
    m_nodes.resize(std::max(m_nodes.size(), n1),
                   NodeSlot{ABSENT, INVALID_ID, INVALID_ID, INVALID_ID, 0});
    // Taking the maximum keeps an array that is already longer, for example after an earlier
    // addition that failed halfway, from being cut.
    m_edges.resize(std::max(m_edges.size(), e1), Link{ABSENT, INVALID_ID});
    m_ends.resize(std::max(m_ends.size(), 2 * e1), Link{INVALID_ID, INVALID_ID});
    m_hierarchy->endNode.resize(std::max(m_hierarchy->endNode.size(), 2 * e1), INVALID_ID);
    m_hierarchy->nodeBound = static_cast<std::uint32_t>(n1);
    for (std::uint32_t n = n0; n < n1; ++n) {
        linkNode(n);
    }
    // The pointer stays valid through the loop because the table has reached its final size.
    std::uint32_t* endNodes = m_hierarchy->endNode.data();
    // Consecutive edges touch unrelated nodes: the slots of a few edges ahead are fetched
    // while this one is linked.
    constexpr std::size_t AHEAD = 8;
    for (std::size_t i = 0; i < edgeCount; ++i) {
        if (i + AHEAD < edgeCount) {
            __builtin_prefetch(&m_nodes[n0 + ends[i + AHEAD].first], 1);
            __builtin_prefetch(&m_nodes[n0 + ends[i + AHEAD].second], 1);
        }
        const auto e = static_cast<std::uint32_t>(e0 + i);
        const std::uint32_t s = n0 + ends[i].first;
        const std::uint32_t t = n0 + ends[i].second;
        endNodes[2 * std::size_t{e}] = s;
        endNodes[2 * std::size_t{e} + 1] = t;
        linkEdge(e);
        appendEnd(2 * e, s);
        appendEnd(2 * e + 1, t);
    }
    SVL_EXPENSIVE_ASSERT([this] {
        std::string why;
        return checkInvariants(why);
    }());
    notify();
    return nodeCount == 0 ? INVALID_ID : n0;
}

} // namespace svl::detail

namespace svl {

Graph::~Graph() = default;

// The caller owns the returned root and, through it, the sub-graphs made later.
Graph* newGraph() {
    return new detail::GraphImpl<Graph>();
}

// Returns the first new node, or an invalid node when the input is rejected and also when
// nodeCount is zero. The pairs and the id limits are tested before the graph is touched, so a
// rejected call changes nothing.
node addNodesAndEdges(Graph* g, unsigned nodeCount, const std::pair<unsigned, unsigned>* ends,
                      std::size_t edgeCount) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr || (edgeCount != 0 && ends == nullptr)) {
        return node();
    }
    for (std::size_t i = 0; i < edgeCount; ++i) {
        if (ends[i].first >= nodeCount || ends[i].second >= nodeCount) {
            return node();
        }
    }
    // The sums are formed in 64 bits because 32 would wrap: 4294967000 + 1000 would become 704 and
    // pass the test.
    if (std::uint64_t{g->nodeIdBound()} + nodeCount >= detail::ID_LIMIT ||
        std::uint64_t{g->edgeIdBound()} + edgeCount >= detail::ID_LIMIT) {
        return node();
    }
    detail::GraphCore* core = detail::coreOf(g);
    if (core != nullptr && core->isRoot() && core->childCount() == 0) {
        return node(core->appendNodesAndEdges(nodeCount, ends, edgeCount));
    }
    // Sub-graphs, graphs with children and graphs without a core take one call per element, so
    // that newNode and newEdge keep the rest of a hierarchy in step. The returned node relies on
    // newNode handing out ids from the bound upwards.
    const unsigned first = g->nodeIdBound();
    std::vector<node> added;
    added.reserve(nodeCount);
    for (unsigned i = 0; i < nodeCount; ++i) {
        added.push_back(g->newNode());
    }
    for (std::size_t i = 0; i < edgeCount; ++i) {
        g->newEdge(added[ends[i].first], added[ends[i].second]);
    }
    return nodeCount == 0 ? node() : node(first);
}

} // namespace svl

namespace svl {

// False means that nothing was removed, either because the graph has no core, the pointer was
// null, or sub-graphs are present; the caller can then fall back on removeEdge.
bool removeEdgesAtOnce(Graph* g, const edge* edges, std::size_t count, bool inAllGraphs) {
    SVL_ASSERT(g != nullptr && (edges != nullptr || count == 0));
    detail::GraphCore* core = detail::coreOf(g);
    if (core == nullptr || (edges == nullptr && count != 0)) {
        return false;
    }
    // The array of edges is read as an array of plain ids below, which requires that an edge is no
    // larger than its id.
    static_assert(sizeof(edge) == sizeof(std::uint32_t));
    return core->removeEdgesAtOnce(reinterpret_cast<const std::uint32_t*>(edges), count,
                                   inAllGraphs);
}

} // namespace svl
