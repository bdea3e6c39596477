/*
 * Fixes the behaviour of the graph hierarchy and of the core beneath it, mostly on small graphs
 * whose ids can be followed by hand. The first tests use the public interface: orders, id rules,
 * how additions move up and removals move down, and how misuse is answered. Later ones reach the
 * GraphCore through coreOf and work with edge ends, where edge e has end 2e at its source and 2e +
 * 1 at its target. ForeignGraph supplies a graph without such a core. Changes are usually followed
 * by the core's invariant check.
 */
#include <sorvel/Graph.h>
#include <sorvel/GraphBatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "CoreTesting.h"
#include "GraphImpl.h"

namespace svl::test {
namespace {

using Ids = std::vector<unsigned>;

// Asks the root's core, so a test may pass whichever graph of the hierarchy it has at hand.
void expectConsistent(const Graph* g) {
    std::string why;
    EXPECT_TRUE(detail::coreOf(g->getRoot())->checkInvariants(why)) << why;
}

TEST(Graph, LoopAppearsTwiceAroundItsNodeAndCountsTwice) {
    std::unique_ptr<Graph> g(newGraph());
    const node a = g->newNode();
    const node b = g->newNode();
    const edge ab = g->newEdge(a, b);
    const edge loop = g->newEdge(a, a);
    // Degree counts ends: edge ab adds one and the loop adds two.
    EXPECT_EQ(g->degreeOf(a), 3u);
    EXPECT_EQ(g->degreeOf(b), 1u);
    EXPECT_EQ(ids(g->incidentEdges(a)), (Ids{ab.id, loop.id, loop.id}));
    EXPECT_EQ(ids(g->neighbourNodes(a)), (Ids{b.id, a.id, a.id}));
    // The node opposite to a loop's node is that node itself.
    EXPECT_EQ(g->oppositeOf(loop, a), a);
    EXPECT_EQ(g->oppositeOf(ab, b), a);
    g->removeEdge(loop);
    EXPECT_EQ(g->degreeOf(a), 1u);
    expectConsistent(g.get());
}

TEST(Graph, SubGraphSharesHandlesAndOrdersWithItsParent) {
    auto g = graphFrom({5, {{0, 1}, {1, 2}, {2, 0}, {3, 3}, {4, 1}, {1, 4}}});
    // Leaves holes before the clone is made. Four nodes and four edges remain while the bounds
    // stay at 5 and 6, so a clone that renumbered its elements would fail below.
    g->removeNode(node(2));
    Graph* sub = g->cloneSubGraph();
    EXPECT_EQ(sub->getName(), "unnamed");
    EXPECT_EQ(sub->getSuperGraph(), g.get());
    EXPECT_EQ(sub->getRoot(), g.get());
    EXPECT_EQ(ids(sub->allNodes()), ids(g->allNodes()));
    EXPECT_EQ(ids(sub->allEdges()), ids(g->allEdges()));
    for (node n : iterate(g->allNodes())) {
        EXPECT_EQ(ids(sub->incidentEdges(n)), ids(g->incidentEdges(n)));
        EXPECT_EQ(sub->degreeOf(n), g->degreeOf(n));
    }
    for (edge e : iterate(g->allEdges())) {
        EXPECT_EQ(sub->sourceOf(e), g->sourceOf(e));
        EXPECT_EQ(sub->targetOf(e), g->targetOf(e));
    }
    EXPECT_EQ(sub->nodeIdBound(), 5u);
    EXPECT_EQ(sub->edgeIdBound(), 6u);
    expectConsistent(g.get());
}

TEST(Graph, NewElementsOfASubGraphReachItsAncestorsButNotItsSiblings) {
    auto g = graphFrom({2, {{0, 1}}});
    Graph* sub = g->cloneSubGraph("sub");
    Graph* leaf = sub->cloneSubGraph("leaf");
    // The flag places the clone beside sub, directly under g, instead of inside it.
    Graph* sibling = sub->cloneSubGraph("sibling", true);
    EXPECT_EQ(sibling->getSuperGraph(), g.get());
    const node n = leaf->newNode();
    const edge e = leaf->newEdge(node(0), n);
    for (Graph* h : {g.get(), sub, leaf}) {
        SCOPED_TRACE(h->getName());
        EXPECT_TRUE(h->isElement(n));
        EXPECT_TRUE(h->isElement(e));
        // New elements join the end of the order on each level they reach.
        EXPECT_EQ(ids(h->allNodes()).back(), n.id);
        EXPECT_EQ(ids(h->incidentEdges(node(0))).back(), e.id);
    }
    EXPECT_FALSE(sibling->isElement(n));
    EXPECT_FALSE(sibling->isElement(e));
    EXPECT_EQ(sibling->degreeOf(node(0)), 1u);
    expectConsistent(g.get());
}

// A hierarchy root -> {sub -> leaf, other}; each case removes one element at one level and
// says which graphs still hold it.
struct RemovalCase {
    const char* name;
    int level; // 0 root, 1 sub, 2 leaf
    bool removeNode;
    bool inAllGraphs;
    // Whether each graph still holds the element after the removal.
    bool inRoot, inSub, inLeaf, inOther;
};

void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

const RemovalCase REMOVALS[] = {
    {"EdgeFromLeaf", 2, false, false, true, true, false, true},
    {"EdgeFromSub", 1, false, false, true, false, false, true},
    {"EdgeFromSubEverywhere", 1, false, true, false, false, false, false},
    {"EdgeFromRoot", 0, false, false, false, false, false, false},
    {"NodeFromLeaf", 2, true, false, true, true, false, true},
    {"NodeFromSub", 1, true, false, true, false, false, true},
    {"NodeFromLeafEverywhere", 2, true, true, false, false, false, false},
    {"NodeFromRoot", 0, true, false, false, false, false, false},
};
class Removal : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(Removal, ReachesThisGraphAndItsDescendantsOrTheWholeHierarchy) {
    const RemovalCase& c = GetParam();
    // Node 1 with edges 0 (0-1), 1 (1-2), 2 (1-1); edge 3 (0-2) does not touch it.
    auto g = graphFrom({3, {{0, 1}, {1, 2}, {1, 1}, {0, 2}}});
    Graph* sub = g->cloneSubGraph("sub");
    Graph* leaf = sub->cloneSubGraph("leaf");
    Graph* other = g->cloneSubGraph("other");
    Graph* levels[] = {g.get(), sub, leaf};
    // The graph named other does not receive the call itself. It loses the element only when the
    // removal covers the root.
    Graph* at = levels[c.level];
    if (c.removeNode) {
        at->removeNode(node(1), c.inAllGraphs);
    } else {
        at->removeEdge(edge(1), c.inAllGraphs);
    }
    // Same order as graphs below, since both are read with one index.
    const bool expected[] = {c.inRoot, c.inSub, c.inLeaf, c.inOther};
    Graph* graphs[] = {g.get(), sub, leaf, other};
    for (int i = 0; i < 4; ++i) {
        Graph* h = graphs[i];
        SCOPED_TRACE(h->getName());
        if (c.removeNode) {
            EXPECT_EQ(h->isElement(node(1)), expected[i]);
            // Its edges go with it; the edge that does not touch it stays.
            EXPECT_EQ(ids(h->allEdges()), expected[i] ? (Ids{0, 1, 2, 3}) : (Ids{3}));
            // Node 0 has edges 0 and 3. Edge 0 leads to node 1 and disappears with it, so the
            // degree falls from 2 to 1.
            EXPECT_EQ(h->degreeOf(node(0)), expected[i] ? 2u : 1u);
        } else {
            EXPECT_EQ(h->isElement(edge(1)), expected[i]);
            // Edges 0 and 1 count once and the loop twice, which makes 4; without edge 1 it is 3.
            EXPECT_EQ(h->degreeOf(node(1)), expected[i] ? 4u : 3u);
            EXPECT_EQ(ids(h->incidentEdges(node(1))),
                      expected[i] ? (Ids{0, 1, 2, 2}) : (Ids{0, 2, 2}));
        }
        EXPECT_EQ(ids(h->allNodes()),
                  (c.removeNode && !expected[i]) ? (Ids{0, 2}) : (Ids{0, 1, 2}));
    }
    expectConsistent(g.get());
}
INSTANTIATE_TEST_SUITE_P(Graph, Removal, ::testing::ValuesIn(REMOVALS),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Graph, OrdersKeepCreationOrderAcrossRemovalsAndIdsAreNeverReused) {
    auto g = graphFrom({6, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}});
    // Node 0 is the centre of the star, so all five edges go with it.
    g->removeNode(node(0));
    g->removeNode(node(5));
    g->removeNode(node(2));
    EXPECT_EQ(g->anyNode(), node(1));
    EXPECT_FALSE(g->anyEdge().isValid());
    // Node 5 had the highest id and is gone, yet the new node gets 6: removing the last id does
    // not lower the bound. The edge below gets 5 in the same way, although no edge is left.
    const node n = g->newNode();
    EXPECT_EQ(n.id, 6u);
    EXPECT_EQ(ids(g->allNodes()), (Ids{1, 3, 4, 6}));
    const edge e = g->newEdge(node(4), node(1));
    EXPECT_EQ(e.id, 5u);
    EXPECT_EQ(g->anyEdge(), e);
    EXPECT_EQ(g->nodeIdBound(), 7u);
    EXPECT_EQ(g->edgeIdBound(), 6u);
    expectConsistent(g.get());
}

TEST(Graph, RemovingASubGraphDestroysItsDescendantsAndKeepsTheElements) {
    auto g = graphFrom({3, {{0, 1}, {1, 2}}});
    Graph* a = g->cloneSubGraph("a");
    Graph* b = g->cloneSubGraph("b");
    a->cloneSubGraph("a1")->cloneSubGraph("a11");
    EXPECT_EQ(subGraphsOf(g.get()), (std::vector<Graph*>{a, b}));
    // The pointer a dangles from here on, as do those to its descendants. Only b may still be
    // used.
    g->removeSubGraph(a);
    EXPECT_EQ(subGraphsOf(g.get()), (std::vector<Graph*>{b}));
    EXPECT_EQ(g->nodeCount(), 3u);
    EXPECT_EQ(g->edgeCount(), 2u);
    // A graph that is not a direct child is left alone.
    Graph* b1 = b->cloneSubGraph("b1");
    // With assertions the statement dies in a child process, without them it runs here and must be
    // refused. Either way b1 is still in place for the next check.
    SVL_EXPECT_MISUSE(g->removeSubGraph(b1));
    EXPECT_EQ(subGraphsOf(b), (std::vector<Graph*>{b1}));
    expectConsistent(g.get());
}

TEST(Graph, ElementsOfOtherGraphsGetHarmlessAnswers) {
    auto g = graphFrom({2, {{0, 1}}});
    Graph* sub = g->cloneSubGraph();
    // Edge 0 leaves sub together with node 1, but both stay in g. The calls below therefore ask
    // about elements that exist in the hierarchy and not in this graph.
    sub->removeNode(node(1));
    EXPECT_FALSE(sub->isElement(node(1)));
    EXPECT_FALSE(sub->isElement(edge(0)));
    EXPECT_FALSE(g->isElement(node(99)));
    EXPECT_FALSE(g->isElement(node()));
    SVL_EXPECT_MISUSE(EXPECT_EQ(sub->degreeOf(node(1)), 0u));
    SVL_EXPECT_MISUSE(EXPECT_FALSE(sub->sourceOf(edge(0)).isValid()));
    SVL_EXPECT_MISUSE(EXPECT_FALSE(g->oppositeOf(edge(0), node(7)).isValid()));
    SVL_EXPECT_MISUSE(EXPECT_FALSE(sub->newEdge(node(0), node(1)).isValid()));
    SVL_EXPECT_MISUSE(EXPECT_TRUE(ids(sub->incidentEdges(node(1))).empty()));
    SVL_EXPECT_MISUSE(sub->removeNode(node(1)));
    // Even a removal from all graphs needs the edge to be in the graph that is asked, so g keeps
    // edge 0.
    SVL_EXPECT_MISUSE(sub->removeEdge(edge(0), true));
    EXPECT_TRUE(g->isElement(edge(0)));
    // The refused newEdge above must not have used up an id.
    EXPECT_EQ(g->edgeIdBound(), 1u);
    expectConsistent(g.get());
}

TEST(Graph, DeletingASubGraphDirectlyStops) {
    auto g = graphFrom({1, {}});
    Graph* sub = g->cloneSubGraph();
#if !defined(NDEBUG) || defined(SVL_ASSERTIONS)
    // The delete happens in the child process of the death test, so sub is still whole when g is
    // destroyed here.
    EXPECT_DEATH(delete sub, "assertion failed");
#else
    (void)sub;
#endif
}

// A second implementation of Graph that only forwards, so copies take the generic path.
class ForeignGraph final : public Graph {
public:
    // Keeps a reference, so the wrapped graph must outlive this object.
    explicit ForeignGraph(const Graph& g) : m_g(g) {}
    unsigned nodeCount() const override { return m_g.nodeCount(); }
    unsigned edgeCount() const override { return m_g.edgeCount(); }
    node anyNode() const override { return m_g.anyNode(); }
    edge anyEdge() const override { return m_g.anyEdge(); }
    bool isElement(node n) const override { return m_g.isElement(n); }
    bool isElement(edge e) const override { return m_g.isElement(e); }
    node sourceOf(edge e) const override { return m_g.sourceOf(e); }
    node targetOf(edge e) const override { return m_g.targetOf(e); }
    node oppositeOf(edge e, node n) const override { return m_g.oppositeOf(e, n); }
    unsigned degreeOf(node n) const override { return m_g.degreeOf(n); }
    // The changing calls do nothing and return invalid handles or null. Copying only reads, so it
    // does not depend on them.
    node newNode() override { return {}; }
    edge newEdge(node, node) override { return {}; }
    void removeNode(node, bool) override {}
    void removeEdge(edge, bool) override {}
    Iterator<node>* allNodes() const override { return m_g.allNodes(); }
    Iterator<edge>* allEdges() const override { return m_g.allEdges(); }
    Iterator<node>* neighbourNodes(node n) const override { return m_g.neighbourNodes(n); }
    Iterator<edge>* incidentEdges(node n) const override { return m_g.incidentEdges(n); }
    Graph* cloneSubGraph(const std::string&, bool) override { return nullptr; }
    void removeSubGraph(Graph*) override {}
    Iterator<Graph*>* subGraphs() const override { return m_g.subGraphs(); }
    Graph* getSuperGraph() const override { return nullptr; }
    Graph* getRoot() const override { return nullptr; }
    std::string getName() const override { return "foreign"; }
    void setName(const std::string&) override {}
    unsigned nodeIdBound() const override { return m_g.nodeIdBound(); }
    unsigned edgeIdBound() const override { return m_g.edgeIdBound(); }

private:
    const Graph& m_g;
};

// The structure as edge ends, which tells a loop's two sides apart.
std::vector<Ids> incidenceEnds(const Graph* g) {
    // The argument must be one of our own graphs; a foreign one has no core, and the loop would
    // follow a null pointer.
    const detail::GraphCore* c = detail::coreOf(g);
    std::vector<Ids> out;
    for (std::uint32_t n = c->firstNode(); n != INVALID_ID; n = c->nextNode(n)) {
        Ids ends;
        // For a loop with id 2, a list of edge ids shows 2, 2 either way round. The ends show 4, 5
        // or 5, 4.
        for (std::uint32_t x = c->firstEnd(n); x != INVALID_ID; x = c->nextEnd(x)) {
            ends.push_back(x);
        }
        out.push_back(ends);
    }
    return out;
}

TEST(GraphImpl, CopyKeepsIdsEndsAndOrdersOfAnySource) {
    auto g = graphFrom({6, {{0, 1}, {1, 2}, {2, 2}, {3, 0}, {1, 0}, {4, 5}, {5, 3}}});
    // Orders that creation order would not give, the loop at node 2 entered by its target end.
    detail::GraphCore* root = detail::coreOf(g.get());
    // Ends at node 1: the source of edge 4, the target of edge 0 and the source of edge 1, in that
    // order.
    const std::uint32_t at1[] = {8, 1, 2};
    const std::uint32_t at2[] = {5, 3, 4};
    root->setIncidenceOrder(1, at1, 3);
    root->setIncidenceOrder(2, at2, 3);
    Graph* sub = g->cloneSubGraph("sub");
    // Takes edge 5 along. With edge 0 removed and the loop added as edge 7, sub has holes, a
    // changed order and an edge that was not in the original list.
    sub->removeNode(node(4));
    sub->removeEdge(edge(0));
    sub->newEdge(node(3), node(3));
    // Shows the same content as sub, but the copy has to collect it through the virtual functions.
    const ForeignGraph foreign(*sub);
    const Graph* sources[] = {sub, &foreign};
    for (const Graph* source : sources) {
        SCOPED_TRACE(source->getName());
        const detail::GraphImpl<Graph> copy(*source);
        // The copy stands alone as a root, even though its source is a sub-graph.
        EXPECT_EQ(copy.getSuperGraph(), nullptr);
        EXPECT_TRUE(subGraphsOf(&copy).empty());
        EXPECT_EQ(ids(copy.allNodes()), ids(sub->allNodes()));
        EXPECT_EQ(ids(copy.allEdges()), ids(sub->allEdges()));
        for (node n : iterate(sub->allNodes())) {
            EXPECT_EQ(ids(copy.incidentEdges(n)), ids(sub->incidentEdges(n)));
        }
        // Only our own graphs tell which side of a loop comes first.
        if (source == sub) {
            EXPECT_EQ(incidenceEnds(&copy), incidenceEnds(sub));
        }
        EXPECT_FALSE(copy.isElement(node(4)));
        EXPECT_FALSE(copy.isElement(edge(0)));
        EXPECT_EQ(copy.nodeIdBound(), sub->nodeIdBound());
        EXPECT_EQ(copy.edgeIdBound(), sub->edgeIdBound());
        std::string why;
        EXPECT_TRUE(copy.core().checkInvariants(why)) << why;
    }
}

TEST(GraphImpl, SetIncidenceOrderRotatesTheRootAndLaterClonesOnly) {
    auto g = graphFrom({4, {{0, 1}, {0, 2}, {3, 0}, {0, 0}}});
    // Each graph has its own incidence order, so this clone must keep the one it was made with.
    Graph* before = g->cloneSubGraph("before");
    detail::GraphCore* core = detail::coreOf(g.get());
    // Ends at node 0: 0 (edge 0), 2 (edge 1), 5 (edge 2 at its target), 6 and 7 (the loop).
    const std::uint32_t order[] = {7, 2, 5, 6, 0};
    // Halving an end gives its edge, so 7, 2, 5, 6, 0 reads as edges 3, 1, 2, 3, 0. The neighbours
    // follow from the other end of each.
    core->setIncidenceOrder(0, order, 5);
    EXPECT_EQ(ids(g->incidentEdges(node(0))), (Ids{3, 1, 2, 3, 0}));
    EXPECT_EQ(ids(g->neighbourNodes(node(0))), (Ids{0, 2, 3, 0, 1}));
    EXPECT_EQ(core->lastEnd(0), 0u);
    EXPECT_EQ(core->prevEnd(2), 7u);
    EXPECT_EQ(ids(before->incidentEdges(node(0))), (Ids{0, 1, 2, 3, 3}));
    Graph* after = g->cloneSubGraph("after");
    EXPECT_EQ(ids(after->incidentEdges(node(0))), (Ids{3, 1, 2, 3, 0}));
    expectConsistent(g.get());

    // Both lists have the right length, so counting is not enough to refuse them. The first
    // repeats end 6 and omits 0; the second contains end 1, which belongs to node 1.
    const std::uint32_t duplicate[] = {7, 2, 5, 6, 6};
    const std::uint32_t foreign[] = {7, 2, 5, 6, 1};
    for (const auto* bad : {duplicate, foreign}) {
        SVL_EXPECT_MISUSE(core->setIncidenceOrder(0, bad, 5));
        EXPECT_EQ(ids(g->incidentEdges(node(0))), (Ids{3, 1, 2, 3, 0}));
        expectConsistent(g.get());
    }
}

TEST(GraphImpl, NewEdgeAtChosenPositionsOfBothIncidenceLists) {
    auto g = graphFrom({3, {{0, 1}, {0, 2}, {1, 2}}});
    detail::GraphCore* core = detail::coreOf(g.get());
    // After edge 0 around node 0 (end 0), first around node 2.
    const std::uint32_t e = core->addEdgeAt(0, 0, 2, INVALID_ID);
    EXPECT_EQ(e, 3u);
    EXPECT_EQ(ids(g->incidentEdges(node(0))), (Ids{0, 3, 1}));
    EXPECT_EQ(ids(g->incidentEdges(node(2))), (Ids{3, 1, 2}));
    // The chosen positions concern the incidence lists only; in the edge order the new edge still
    // comes last.
    EXPECT_EQ(ids(g->allEdges()), (Ids{0, 1, 2, 3}));
    // A loop after edge 1 around node 2 (end 3), its target end right after its source end.
    const std::uint32_t loop = core->addEdgeAt(2, 3, 2, 2 * 4);
    EXPECT_EQ(ids(g->incidentEdges(node(2))), (Ids{3, 1, 4, 4, 2}));
    EXPECT_EQ(core->nextEnd(2 * loop), 2 * loop + 1);
    EXPECT_EQ(g->degreeOf(node(2)), 5u);
    expectConsistent(g.get());
    // An end that is not at the node is refused.
    SVL_EXPECT_MISUSE(EXPECT_EQ(core->addEdgeAt(0, 5, 1, INVALID_ID), INVALID_ID));
    EXPECT_EQ(g->edgeIdBound(), 5u);
}

// Incidence lists follow edge order as long as nobody rearranges them, because new ends go last
// and removal keeps the rest in order. The flat listing made by endsByNode must then equal the
// linked lists.
TEST(GraphImpl, EndsByNodeFollowEdgeOrderAndMatchUnchangedIncidenceLists) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto rng = makeRng(seed);
        EdgeList list{30, {}};
        for (int i = 0; i < 80; ++i) {
            list.edges.emplace_back(uniformBelow(rng, 30), uniformBelow(rng, 30));
        }
        auto g = graphFrom(list);
        Graph* sub = g->cloneSubGraph();
        for (int i = 0; i < 10; ++i) {
            const edge e(static_cast<unsigned>(uniformBelow(rng, 80)));
            // The same edge may be drawn twice, and removing it again would be misuse.
            if (sub->isElement(e)) {
                sub->removeEdge(e);
            }
        }
        sub->removeNode(node(static_cast<unsigned>(uniformBelow(rng, 30))));
        // A loop at the first remaining node, added after the removals, so its two ends must close
        // that node's range.
        sub->newEdge(sub->anyNode(), sub->anyNode());
        const detail::GraphCore* c = detail::coreOf(sub);
        detail::IdArray first;
        detail::IdArray ends;
        c->endsByNode(first, ends);
        // The array is indexed by id and has one closing entry, so that first[v + 1] can be read
        // for the last id too.
        ASSERT_EQ(first.size(), c->nodeIdBound() + 1u);
        EXPECT_EQ(ends.size(), 2u * c->edgeCount());
        for (std::uint32_t v = 0; v < c->nodeIdBound(); ++v) {
            Ids listed;
            // The lists of a removed node must not be walked. Its expected range stays empty,
            // meaning first[v] equals first[v + 1].
            if (c->hasNode(v)) {
                for (std::uint32_t x = c->firstEnd(v); x != INVALID_ID; x = c->nextEnd(x)) {
                    listed.push_back(x);
                }
            }
            EXPECT_EQ(Ids(ends.begin() + first[v], ends.begin() + first[v + 1]), listed)
                << "node " << v;
        }
    }
}

TEST(GraphImpl, CoreOfTellsOurGraphsFromOthers) {
    auto g = graphFrom({1, {}});
    const ForeignGraph foreign(*g);
    EXPECT_NE(detail::coreOf(g.get()), nullptr);
    EXPECT_NE(detail::coreOf(g->cloneSubGraph()), nullptr);
    // Null is a regular answer for a foreign graph and for no graph at all, so a caller can test
    // for it and choose another path.
    EXPECT_EQ(detail::coreOf(static_cast<const Graph*>(&foreign)), nullptr);
    EXPECT_EQ(detail::coreOf(static_cast<const Graph*>(nullptr)), nullptr);
}

// With a million edges in one chain, a call per node would exhaust the stack, whether in cloning,
// removal or the final destruction.
TEST(Graph, LongPathsNeedNoRecursion) {
    std::unique_ptr<Graph> g(newGraph());
    node prev = g->newNode();
    for (int i = 0; i < 1000000; ++i) {
        const node n = g->newNode();
        g->newEdge(prev, n);
        prev = n;
    }
    Graph* sub = g->cloneSubGraph();
    sub->cloneSubGraph();
    EXPECT_EQ(sub->edgeCount(), 1000000u);
    g->removeNode(node(500000), true);
    // Node 500000 lies inside the path and has two edges, which leaves 999998.
    EXPECT_EQ(sub->edgeCount(), 999998u);
}

// Everything removal can disturb: the edge order, every incidence order and the degrees.
std::vector<Ids> structureOf(const Graph& g) {
    // The two fixed lists come first, then a pair per node: its incident edges and its degree. The
    // degree is asked for separately because it could disagree with the list.
    std::vector<Ids> parts{ids(g.allEdges()), ids(g.allNodes())};
    for (node n : iterate(g.allNodes())) {
        parts.push_back(ids(g.incidentEdges(n)));
        parts.push_back({g.degreeOf(n)});
    }
    return parts;
}

TEST(Graph, RemovingEdgesAtOnceEqualsRemovingThemOneByOne) {
    // Loops, parallel edges, the first and last edges of lists, ends in the middle of lists.
    const EdgeList list{6, {{0, 1}, {1, 2}, {2, 0}, {3, 3}, {4, 1}, {1, 4}, {5, 0}, {0, 5},
                            {2, 3}, {3, 4}, {4, 5}, {1, 1}}};
    // Twelve edges give 4096 subsets, and steps of 37 try 111 of them. Mask 37 is binary 100101
    // and removes edges 0, 2 and 5; mask 0 removes nothing and must still succeed.
    for (unsigned mask = 0; mask < (1u << list.edges.size()); mask += 37) {
        SCOPED_TRACE("mask=" + std::to_string(mask));
        auto batch = graphFrom(list);
        auto single = graphFrom(list);
        std::vector<edge> gone;
        // The edges are collected first, so nothing is removed while the iterator is running.
        for (edge e : iterate(batch->allEdges())) {
            if ((mask >> e.id) & 1u) {
                gone.push_back(e);
            }
        }
        // Passing the ids in falling order shows that the batch does not need them sorted.
        std::reverse(gone.begin(), gone.end());
        ASSERT_TRUE(removeEdgesAtOnce(batch.get(), gone.data(), gone.size(), true));
        for (edge e : gone) {
            single->removeEdge(e, true);
        }
        EXPECT_EQ(structureOf(*batch), structureOf(*single));
        expectConsistent(batch.get());
    }
}

TEST(Graph, RemovingEdgesAtOnceLeavesHierarchiesToTheCaller) {
    auto g = graphFrom({3, {{0, 1}, {1, 2}, {2, 0}}});
    Graph* sub = g->cloneSubGraph("part");
    const std::vector<edge> all = {edge(0), edge(1)};
    const std::vector<Ids> before = structureOf(*g);
    // The root has a sub-graph that holds the edges too, and the call below asks a sub-graph to
    // remove from all graphs. Both return false with nothing changed, and the caller then has to
    // remove the edges another way.
    EXPECT_FALSE(removeEdgesAtOnce(g.get(), all.data(), all.size(), true));
    EXPECT_FALSE(removeEdgesAtOnce(sub, all.data(), all.size(), true));
    EXPECT_EQ(structureOf(*g), before);
    EXPECT_EQ(structureOf(*sub), before);
    // A leaf sub-graph alone can go at once; its parent keeps the edges.
    ASSERT_TRUE(removeEdgesAtOnce(sub, all.data(), all.size(), false));
    // Edges 0 and 1 are gone from sub, which leaves edge 2.
    EXPECT_EQ(sub->edgeCount(), 1u);
    EXPECT_EQ(structureOf(*g), before);
    expectConsistent(g.get());
}

} // namespace
} // namespace svl::test
