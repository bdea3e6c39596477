/*
 * Turns edge lists into framework graphs and back, records a graph's state for later comparison,
 * and checks a layout by handing its points to isPlaneDrawing. The parts are tied together by
 * iteration order: fromGraph numbers the nodes as allNodes() yields them, and idOf carries that
 * numbering to onIntegerGrid and positions, so a point, an edge end and a node number in a message
 * refer to the same node. Adding or removing a node makes the numbering stale, and fromGraph has
 * to be called again.
 */
#include "GraphBuilders.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace svl::test {

namespace {

std::string idList(const std::vector<std::uint32_t>& ids, std::size_t first, std::size_t last) {
    std::string text = "[";
    for (std::size_t i = first; i < last; ++i) {
        text += (i == first ? "" : ", ") + std::to_string(ids[i]);
    }
    return text + "]";
}

std::string nameList(const std::vector<std::string>& names) {
    std::string text = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    return text + "]";
}

std::string coordText(const svl::Coord& c) {
    std::ostringstream out;
    out << "(" << c.getX() << ", " << c.getY() << ", " << c.getZ() << ")";
    return out.str();
}

// The bound is strict because 2^31 - 1 is not a float: the largest value let through is
// 2147483520, as floats just below 2^31 are 128 apart. NaN and infinity fail the first test.
bool isGridValue(float v) {
    // Within 32 bits and integral; floats this large are always integral.
    return std::isfinite(v) && std::fabs(v) < 2147483648.0f && std::trunc(v) == v;
}

} // namespace

std::unique_ptr<svl::Graph> toGraph(const EdgeList& g) {
    std::unique_ptr<svl::Graph> graph(svl::newGraph());
    std::vector<svl::node> nodes(g.nodes);
    for (auto& n : nodes) {
        n = graph->newNode();
    }
    for (const auto& [s, t] : g.edges) {
        // The ends index nodes unchecked, so each must be below g.nodes.
        graph->newEdge(nodes[s], nodes[t]);
    }
    return graph;
}

EdgeList fromGraph(const svl::Graph& g, std::vector<svl::node>* idOf) {
    EdgeList list;
    // Indexed by node id, not by position, since removals can leave gaps: ids 0, 2, 5 get the
    // numbers 0, 1, 2, and entry 1 is never read.
    std::vector<unsigned> number(g.nodeIdBound(), 0);
    if (idOf != nullptr) {
        idOf->clear();
        idOf->reserve(g.nodeCount());
    }
    for (svl::node n : iterate(g.allNodes())) {
        number[n.id] = list.nodes++;
        if (idOf != nullptr) {
            idOf->push_back(n);
        }
    }
    list.edges.reserve(g.edgeCount());
    for (svl::edge e : iterate(g.allEdges())) {
        list.edges.emplace_back(number[g.sourceOf(e).id], number[g.targetOf(e).id]);
    }
    return list;
}

GraphSnapshot snapshot(const svl::Graph& g) {
    GraphSnapshot s;
    s.nodes.reserve(g.nodeCount());
    s.incidenceStart.reserve(g.nodeCount() + std::size_t{1});
    s.incidence.reserve(2 * std::size_t{g.edgeCount()});
    for (svl::node n : iterate(g.allNodes())) {
        s.nodes.push_back(n.id);
        s.incidenceStart.push_back(s.incidence.size());
        for (svl::edge e : iterate(g.incidentEdges(n))) {
            s.incidence.push_back(e.id);
        }
    }
    // Closes the last node's range, so that i + 1 is a valid index for every node. Nodes with 3, 1
    // and 0 incident edges give the starts 0, 3, 4, 4.
    s.incidenceStart.push_back(s.incidence.size());
    s.edges.reserve(g.edgeCount());
    for (svl::edge e : iterate(g.allEdges())) {
        s.edges.push_back({e.id, g.sourceOf(e).id, g.targetOf(e).id});
    }
    for (svl::Graph* sub : iterate(g.subGraphs())) {
        s.subGraphs.push_back(sub->getName());
    }
    return s;
}

std::string GraphSnapshot::diff(const GraphSnapshot& other) const {
    // Counts come first: once they agree, the loops below can index other with the same i.
    if (nodes.size() != other.nodes.size()) {
        return "node count " + std::to_string(nodes.size()) + " vs " +
               std::to_string(other.nodes.size());
    }
    if (edges.size() != other.edges.size()) {
        return "edge count " + std::to_string(edges.size()) + " vs " +
               std::to_string(other.edges.size());
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] != other.nodes[i]) {
            return "node #" + std::to_string(i) + ": id " + std::to_string(nodes[i]) + " vs " +
                   std::to_string(other.nodes[i]);
        }
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const EdgeEnds& a = edges[i];
        const EdgeEnds& b = other.edges[i];
        if (a.id != b.id) {
            return "edge #" + std::to_string(i) + ": id " + std::to_string(a.id) + " vs " +
                   std::to_string(b.id);
        }
        if (a.source != b.source || a.target != b.target) {
            return "edge #" + std::to_string(i) + " (id " + std::to_string(a.id) + "): ends " +
                   std::to_string(a.source) + "->" + std::to_string(a.target) + " vs " +
                   std::to_string(b.source) + "->" + std::to_string(b.target);
        }
    }
    // Equal node counts make the two offset tables equally long.
    for (std::size_t i = 0; i + 1 < incidenceStart.size(); ++i) {
        const std::size_t a0 = incidenceStart[i], a1 = incidenceStart[i + 1];
        const std::size_t b0 = other.incidenceStart[i], b1 = other.incidenceStart[i + 1];
        // The lengths are compared first because std::equal takes its length from the first range
        // and could otherwise read past the end of the other list.
        if (a1 - a0 != b1 - b0 ||
            !std::equal(incidence.begin() + static_cast<std::ptrdiff_t>(a0),
                        incidence.begin() + static_cast<std::ptrdiff_t>(a1),
                        other.incidence.begin() + static_cast<std::ptrdiff_t>(b0))) {
            return "incidence of node " + std::to_string(nodes[i]) + ": " +
                   idList(incidence, a0, a1) + " vs " + idList(other.incidence, b0, b1);
        }
    }
    if (subGraphs != other.subGraphs) {
        return "sub-graphs " + nameList(subGraphs) + " vs " + nameList(other.subGraphs);
    }
    // Catches whatever operator== sees and the steps above do not, so the text is empty only for
    // equal snapshots.
    if (*this != other) {
        return "incidence lists differ";
    }
    return "";
}

std::vector<Point> positions(const svl::Graph& g, const svl::LayoutProperty& layout,
                             const std::vector<svl::node>& idOf) {
    std::vector<Point> pos;
    pos.reserve(idOf.size());
    for (svl::node n : idOf) {
        SVL_ASSERT(g.isElement(n));
        const svl::Coord c = layout.getNodeValue(n);
        // Halves round away from zero and z is dropped, so (2, 0.5, 1) would become (2, 1).
        pos.push_back({std::llround(c.getX()), std::llround(c.getY())});
    }
    return pos;
}

bool onIntegerGrid(const svl::LayoutProperty& layout, const std::vector<svl::node>& idOf,
                   std::string& why) {
    for (std::size_t i = 0; i < idOf.size(); ++i) {
        const svl::Coord c = layout.getNodeValue(idOf[i]);
        // A NaN z is refused too, since it compares unequal to 0.
        if (!isGridValue(c.getX()) || !isGridValue(c.getY()) || c.getZ() != 0.0f) {
            why = "node " + std::to_string(i) + " (id " + std::to_string(idOf[i].id) + ") at " +
                  coordText(c) + " is not on the integer grid";
            return false;
        }
    }
    return true;
}

bool isPlaneLayout(const svl::Graph& g, const svl::LayoutProperty& layout, std::string& why) {
    std::vector<svl::node> idOf;
    const EdgeList list = fromGraph(g, &idOf);
    // The grid test has to come before positions, which would round an off-grid point and let the
    // drawing be judged at places the layout does not have.
    if (!onIntegerGrid(layout, idOf, why)) {
        return false;
    }
    return isPlaneDrawing(positions(g, layout, idOf), list, why);
}

} // namespace svl::test
