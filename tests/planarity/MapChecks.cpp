/*
 * Supplies checks and a graph type that tests can share: two functions examine a planar map, one
 * asks Boost whether a graph is biconnected, and a factory wraps a graph in a class defined here.
 * The map checks stop at the first violation, describe it in `why` and return false; on success
 * they leave `why` untouched.
 */
#include "MapChecks.h"

#include <sorvel/NodeMapIterator.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/biconnected_components.hpp>
#include <boost/graph/connected_components.hpp>

#include <map>
#include <utility>
#include <vector>

#include "GraphBuilders.h"

namespace svl::test {

// Reads each face as a closed walk, then checks that the walks together use each edge twice and
// that the counts satisfy Euler's formula. The walks alone would not do: on a torus they can be
// just as consistent, and only the count of faces gives it away.
bool hasPlanarFaces(PlanarConMap& map, std::string& why) {
    // sides[e] counts the walks along e from its source and from its target.
    std::map<std::uint32_t, std::pair<int, int>> sides;
    long faces = 0;
    for (Face f : iterate(map.getFaces())) {
        ++faces;
        std::vector<node> nodes;
        std::vector<edge> edges;
        for (node n : iterate(map.getFaceNodes(f))) {
            nodes.push_back(n);
        }
        for (edge e : iterate(map.getFaceEdges(f))) {
            edges.push_back(e);
        }
        const std::string where = "face " + std::to_string(f.id) + ": ";
        // A face without edges is refused too, so an isolated node must not have a face of its
        // own; the Euler count below relies on that.
        if (nodes.size() != edges.size() || nodes.empty()) {
            why = where + std::to_string(nodes.size()) + " nodes but " +
                  std::to_string(edges.size()) + " edges";
            return false;
        }
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const node from = nodes[i];
            // The walk closes on itself: in a triangle, edge 2 must join nodes[2] to nodes[0] and
            // be followed by edge 0.
            const node to = nodes[(i + 1) % nodes.size()];
            const edge e = edges[i];
            const edge following = edges[(i + 1) % edges.size()];
            if (!map.isElement(e) || (map.sourceOf(e) != from && map.targetOf(e) != from) ||
                map.oppositeOf(e, from) != to) {
                why = where + "edge " + std::to_string(e.id) + " does not join the walk's nodes";
                return false;
            }
            // Loops are left out because `to` names both ends of a loop and cannot say from which
            // one the cyclic order goes on.
            if (map.sourceOf(e) != map.targetOf(e) && map.succCycleEdge(e, to) != following) {
                why = where + "the walk does not leave node " + std::to_string(to.id) +
                      " by the edge after " + std::to_string(e.id);
                return false;
            }
            // A loop's source matches on each walk, so both land in first: a loop ends as 2 + 0,
            // any other edge must end as 1 + 1.
            auto& count = sides[e.id];
            (map.sourceOf(e) == from ? count.first : count.second) += 1;
        }
    }
    if (faces != static_cast<long>(map.faceCount())) {
        why = "faceCount " + std::to_string(map.faceCount()) + " but " + std::to_string(faces) +
              " faces iterated";
        return false;
    }
    for (edge e : iterate(map.allEdges())) {
        // For an edge on no walk, operator[] creates the entry as 0 + 0, which the test below then
        // reports.
        const auto count = sides[e.id];
        if (count.first + count.second != 2 ||
            (map.sourceOf(e) != map.targetOf(e) && count.first != 1)) {
            why = "edge " + std::to_string(e.id) + " is walked " + std::to_string(count.first) +
                  " + " + std::to_string(count.second) + " times";
            return false;
        }
    }
    std::vector<node> idOf;
    const EdgeList plain = fromGraph(map, &idOf);
    long nonIsolated = 0;
    // Isolated nodes are components too, so one is taken off again below for each node of degree
    // 0.
    long components = static_cast<long>(componentCount(plain));
    for (node n : idOf) {
        if (map.degreeOf(n) > 0) {
            ++nonIsolated;
        } else {
            --components;
        }
    }
    const long edges = static_cast<long>(map.edgeCount());
    // Faces are counted per component, outer face included, hence 2 for each: two separate
    // triangles give 6 - 6 + 4 = 4. The values are signed because nodes minus edges can be
    // negative, as in K4 with 4 - 6 + 4 = 2.
    if (nonIsolated - edges + faces != 2 * components) {
        why = "Euler's formula fails: " + std::to_string(nonIsolated) + " nodes, " +
              std::to_string(edges) + " edges, " + std::to_string(faces) + " faces, " +
              std::to_string(components) + " components";
        return false;
    }
    return true;
}

// For each step from s to t along an edge, takes the next face edge on to w and demands that the
// iterator for t and w yields s first. As the message puts it, s must follow t around w, which
// fits a face that is the triangle s, t, w.
bool followsOrientationRule(PlanarConMap& map, std::string& why) {
    for (edge e0 : iterate(map.allEdges())) {
        // Both directions of travel: along e0 as it was made, and against it.
        for (int pass = 0; pass < 2; ++pass) {
            const node s = pass == 0 ? map.sourceOf(e0) : map.targetOf(e0);
            const node t = map.oppositeOf(e0, s);
            const edge e2 = nextFaceEdge(&map, e0, t);
            if (!e2.isValid()) {
                why = "no edge after " + std::to_string(e0.id);
                return false;
            }
            const node w = map.oppositeOf(e2, t);
            NodeMapIterator around(&map, t, w);
            if (!around.hasNext() || around.next() != s) {
                why = "edge " + std::to_string(e0.id) + " from " + std::to_string(s.id) +
                      ": around " + std::to_string(w.id) + " after " + std::to_string(t.id) +
                      " is not " + std::to_string(s.id);
                return false;
            }
        }
    }
    return true;
}

bool boostIsBiconnected(const EdgeList& g) {
    using BoostGraph =
        boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                              boost::property<boost::edge_index_t, std::size_t>>;
    BoostGraph bg(g.nodes);
    std::size_t index = 0;
    // Loops are skipped since they have no bearing on biconnectivity; index counts only the edges
    // kept.
    for (const auto& [s, t] : g.edges) {
        if (s != t) {
            boost::add_edge(s, t, index++, bg);
        }
    }
    if (g.nodes == 0) {
        return true;
    }
    std::vector<int> component(g.nodes);
    // Connectivity is tested apart because two separate triangles have no articulation point
    // either.
    if (boost::connected_components(bg, component.data()) != 1) {
        return false;
    }
    std::vector<std::size_t> cuts;
    boost::articulation_points(bg, std::back_inserter(cuts));
    return cuts.empty();
}

namespace {

// Passes calls on to a wrapped graph, so ids and contents are that graph's, while code that looks
// at the dynamic type sees a class other than the one toGraph builds. The wrapped pointer must not
// be null, as the methods dereference it.
class ForeignGraph final : public Graph {
public:
    explicit ForeignGraph(std::unique_ptr<Graph> inner) : m_g(std::move(inner)) {}
    unsigned nodeCount() const override { return m_g->nodeCount(); }
    unsigned edgeCount() const override { return m_g->edgeCount(); }
    node anyNode() const override { return m_g->anyNode(); }
    edge anyEdge() const override { return m_g->anyEdge(); }
    bool isElement(node n) const override { return m_g->isElement(n); }
    bool isElement(edge e) const override { return m_g->isElement(e); }
    node sourceOf(edge e) const override { return m_g->sourceOf(e); }
    node targetOf(edge e) const override { return m_g->targetOf(e); }
    node oppositeOf(edge e, node n) const override { return m_g->oppositeOf(e, n); }
    unsigned degreeOf(node n) const override { return m_g->degreeOf(n); }
    node newNode() override { return m_g->newNode(); }
    edge newEdge(node s, node t) override { return m_g->newEdge(s, t); }
    void removeNode(node n, bool all) override { m_g->removeNode(n, all); }
    void removeEdge(edge e, bool all) override { m_g->removeEdge(e, all); }
    Iterator<node>* allNodes() const override { return m_g->allNodes(); }
    Iterator<edge>* allEdges() const override { return m_g->allEdges(); }
    Iterator<node>* neighbourNodes(node n) const override { return m_g->neighbourNodes(n); }
    Iterator<edge>* incidentEdges(node n) const override { return m_g->incidentEdges(n); }
    // The sub-graph returned is made by the inner graph and is not wrapped.
    Graph* cloneSubGraph(const std::string& name, bool sibling) override {
        return m_g->cloneSubGraph(name, sibling);
    }
    void removeSubGraph(Graph* sub) override { m_g->removeSubGraph(sub); }
    Iterator<Graph*>* subGraphs() const override { return m_g->subGraphs(); }
    Graph* getSuperGraph() const override { return nullptr; }
    // Answers with the wrapper itself, since the inner graph's root would lead callers past it.
    // The cast is needed because a const method returns a mutable Graph here.
    Graph* getRoot() const override { return const_cast<ForeignGraph*>(this); }
    std::string getName() const override { return m_g->getName(); }
    void setName(const std::string& name) override { m_g->setName(name); }
    unsigned nodeIdBound() const override { return m_g->nodeIdBound(); }
    unsigned edgeIdBound() const override { return m_g->edgeIdBound(); }

private:
    std::unique_ptr<Graph> m_g;
};

} // namespace

std::unique_ptr<Graph> foreignGraph(const EdgeList& g) {
    return std::make_unique<ForeignGraph>(toGraph(g));
}

} // namespace svl::test
