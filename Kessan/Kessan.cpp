// The shift method of de Fraysseix, Pach and Pollack, "How to draw a planar graph on a grid"
// (Combinatorica 10, 1990), in its linear-time form: x positions are offsets relative to a
// parent in a tree, so a shift touches two nodes, and one walk of the tree makes them absolute.

#include "Kessan.h"

#include <kessan/PlanarGraph.h>
#include <sorvel/Categories.h>
#include <sorvel/Coord.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlanarityTest.h>
#include <sorvel/SimpleTest.h>

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>

using svl::Coord;
using svl::edge;
using svl::Graph;
using svl::MutableContainer;
using svl::node;

// A unit builds its globals in the order of their definitions: the category constants of
// <sorvel/Categories.h> exist before the factory registers itself while the library loads.
KessanFactory KessanFactoryInitializer;

namespace {

const std::array<Coord, 3> naivePositions = {Coord(0, 0, 0), Coord(2, 0, 0), Coord(1, 1, 0)};

/// The nodes and edges the layout adds to the caller's graph for its own use. Edges go first:
/// removing a node takes its edges along, and removing those again would hit dead handles.
class AddedElements {
public:
    explicit AddedElements(Graph* graph) : m_graph(graph) {}
    AddedElements(const AddedElements&) = delete;
    AddedElements& operator=(const AddedElements&) = delete;
    // A removal can allocate, so it can throw: on the normal way out removeAll runs first and
    // its exception reaches the caller; what it did not get to is removed here on the way.
    ~AddedElements() { removeAll(); }

    /// Removes what is still recorded; an element counts as gone only once its removal
    /// returned, so an interrupted call can be repeated.
    void removeAll() {
        for (; m_removedEdges < edges.size(); ++m_removedEdges) {
            m_graph->removeEdge(edges[m_removedEdges], true);
        }
        for (; m_removedNodes < nodes.size(); ++m_removedNodes) {
            m_graph->removeNode(nodes[m_removedNodes], true);
        }
    }

    std::vector<node> nodes;
    std::vector<edge> edges;

private:
    Graph* m_graph;
    std::size_t m_removedEdges = 0;
    std::size_t m_removedNodes = 0;
};

} // namespace

KessanFactory::KessanFactory() {
    svl::PluginLister::registerPlugin(this);
}

svl::Plugin* KessanFactory::createPluginObject(svl::PluginContext* context) {
    return new Kessan(context);
}

Kessan::Kessan(const svl::PluginContext* context) : svl::LayoutAlgorithm(context) {}

Kessan::~Kessan() = default;

std::string Kessan::name() const {
    return "Kessan";
}
std::string Kessan::group() const {
    return "Planar";
}
std::string Kessan::author() const {
    return "The Sorvel and Kessan developers";
}
std::string Kessan::date() const {
    return "18/05/2006";
}
std::string Kessan::info() const {
    return "Stable";
}
std::string Kessan::release() const {
    return "1.1";
}
std::string Kessan::sorvelRelease() const {
    return "4.8";
}

bool Kessan::check(std::string& errorMessage) {
    // The simplicity test is skipped when the graph is not planar: one message serves both.
    // The rotation the test finds stays with the graph for the embedding that run starts with.
    if (graph != nullptr && svl::PlanarityTest::isPlanarKeepingEmbedding(graph) &&
        svl::SimpleTest::isSimple(graph)) {
        return true;
    }
    errorMessage = "The graph must be planar simple";
    return false;
}

bool Kessan::run() {
    if (graph == nullptr || result == nullptr) {
        return false;
    }
    if (graph->nodeCount() <= naivePositions.size()) {
        // Only the iteration order counts here, not the edges.
        std::size_t i = 0;
        for (node n : svl::iterate(graph->allNodes())) {
            result->setNodeValue(n, naivePositions[i++]);
        }
        return true;
    }

    // run may be called without check. A graph that is not simple is refused before anything
    // is added to it. A graph that is not planar gets no planar map below and is refused there;
    // testing it here too would repeat the planarity test that the triangulation starts with,
    // the costliest step of the whole layout.
    if (!svl::SimpleTest::isSimple(graph)) {
        return false;
    }

    // Declared before the map, so that on an exception the map dies first and the added
    // elements go after it.
    AddedElements added(graph);
    // Room for the most a triangulation of a planar simple graph can add (at most 2n - 4 faces
    // get a centre, and the result has at most 3n' - 6 edges), so that recording an element
    // never allocates: an element made but not recorded would outlive an exception. The
    // pages are only touched as far as they are used.
    const std::size_t nodeCount = graph->nodeCount();
    const std::size_t edgeCount = graph->edgeCount();
    added.nodes.reserve(2 * nodeCount);
    added.edges.reserve(9 * nodeCount > edgeCount ? 9 * nodeCount - edgeCount : 0);
    svl::triangulate2(graph, added.nodes, added.edges);
    std::unique_ptr<svl::PlanarConMap> mapG(svl::computePlanarConMap(graph));
    if (mapG == nullptr) {
        added.removeAll();
        return false;
    }

    // The first added node of greatest degree is the centre of the largest face; starting there
    // gives that face's nodes the base line of the drawing.
    node largerFace;
    unsigned faceSize = 0;
    for (node n : added.nodes) {
        if (graph->degreeOf(n) > faceSize) {
            largerFace = n;
            faceSize = graph->degreeOf(n);
        }
    }
    edge outFace;
    if (largerFace.isValid()) {
        for (edge e : svl::iterate(graph->incidentEdges(largerFace))) {
            outFace = e;
            break;
        }
    }

    std::vector<node> order;
    svl::canonicalOrdering(mapG.get(), order, outFace);
    // A map that was not triangulated leaves an incomplete order, which drawFPP refuses.
    const bool drawn = drawFPP(mapG.get(), order);
    mapG.reset();
    added.removeAll();
    return drawn;
}

bool Kessan::drawFPP(Graph* map, const std::vector<node>& order) {
    SVL_ASSERT(map != nullptr);
    const std::size_t size = order.size();
    // The rotation of a planar map is what orders the neighbours below.
    if (dynamic_cast<svl::PlanarConMap*>(map) == nullptr || size < 3 || size != map->nodeCount() ||
        result == nullptr) {
        return false;
    }

    // Every node of the map is written once, in creation order, before anything else: the
    // containers then see dense data and stay vectors, where writes in the order of the drawing
    // (ids scattered) would first make them hash maps. The defaults chosen here are never read.
    constexpr unsigned NOT_IN_ORDER = std::numeric_limits<unsigned>::max();
    MutableContainer<unsigned> canOrder;
    MutableContainer<int> deltaX;
    MutableContainer<int> y;
    MutableContainer<node> right;
    MutableContainer<node> left;
    // 1 for the nodes of the contour; a covered node never returns to it. Only the checks of
    // the order read it, so a plain array by id.
    std::vector<unsigned char> onContour(map->nodeIdBound(), 0);
    deltaX.setAll(std::numeric_limits<int>::min());
    y.setAll(std::numeric_limits<int>::min());
    right.setAll(node(0));
    left.setAll(node(0));
    for (node n : svl::iterate(map->allNodes())) {
        canOrder.set(n.id, NOT_IN_ORDER);
        deltaX.set(n.id, 0);
        y.set(n.id, 0);
        right.set(n.id, node());
        left.set(n.id, node());
    }

    for (std::size_t i = 0; i < size; ++i) {
        if (!order[i].isValid() || !map->isElement(order[i])) {
            return false;
        }
        canOrder.set(order[i].id, static_cast<unsigned>(i));
    }
    // A repeated node keeps only its last position; with the size equal to the node count,
    // no repetition means every node is there.
    for (std::size_t i = 0; i < size; ++i) {
        if (canOrder.get(order[i].id) != i) {
            return false;
        }
    }

    const node v0 = order[0];
    const node v1 = order[1];
    const node v2 = order[2];
    deltaX.set(v0.id, 0);
    deltaX.set(v1.id, 1);
    deltaX.set(v2.id, 1);
    y.set(v0.id, 0);
    y.set(v1.id, 0);
    y.set(v2.id, 1);
    right.set(v0.id, v2);
    right.set(v2.id, v1);
    for (node n : {v0, v1, v2}) {
        onContour[n.id] = 1;
    }

    struct Neighbour {
        node n;
        unsigned position;
    };
    constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    std::vector<Neighbour> around;
    std::vector<node> w;
    // Every rotation in one call, read in sequence, instead of an iterator per node.
    std::vector<unsigned> neighbourBegin;
    std::vector<node> neighbours;
    static_cast<svl::PlanarConMap*>(map)->getAllNeighbours(neighbourBegin, neighbours);
    for (std::size_t k = 3; k < size; ++k) {
        const node vK = order[k];

        // The neighbours of vK once, in the map's rotation, which their order follows: the later
        // neighbour is the first one there, and the walk from just after it is the one a
        // NodeMapIterator would make, without going around vK a second time.
        around.clear();
        std::size_t start = NONE;
        for (unsigned i = neighbourBegin[vK.id]; i < neighbourBegin[vK.id + 1]; ++i) {
            const node u = neighbours[i];
            const unsigned position = canOrder.get(u.id);
            if (start == NONE && position > k) {
                start = around.size();
            }
            around.push_back({u, position});
        }
        // The last node has no later neighbour: its walk begins after order[1], which then
        // closes the contour. Any later neighbour will do for the others: their earlier
        // neighbours form one run around them after it.
        const bool isLast = start == NONE;
        if (isLast) {
            for (std::size_t i = 0; i < around.size() && start == NONE; ++i) {
                if (around[i].n == v1) {
                    start = i;
                }
            }
            if (start == NONE) {
                return false;
            }
        }
        w.clear();
        for (std::size_t i = 1; i < around.size(); ++i) {
            const Neighbour& u = around[(start + i) % around.size()];
            if (u.position < k) {
                w.push_back(u.n);
            }
        }
        if (isLast) {
            w.push_back(v1);
        }

        // wp .. wq must be a stretch of the contour read from left to right, or the offset tree
        // would stop being a tree.
        if (w.size() < 2 || onContour[w.front().id] == 0) {
            return false;
        }
        for (std::size_t i = 0; i + 1 < w.size(); ++i) {
            if (right.get(w[i].id) != w[i + 1]) {
                return false;
            }
        }

        const std::size_t q = w.size() - 1;
        const node wp = w[0];
        const node wq = w[q];
        deltaX.set(w[1].id, deltaX.get(w[1].id) + 1);
        deltaX.set(wq.id, deltaX.get(wq.id) + 1);
        int deltaWpWq = 0;
        for (std::size_t i = 1; i <= q; ++i) {
            deltaWpWq += deltaX.get(w[i].id);
        }
        const int yP = y.get(wp.id);
        const int yQ = y.get(wq.id);
        const int dxK = (deltaWpWq + yQ - yP) / 2;
        deltaX.set(vK.id, dxK);
        y.set(vK.id, (deltaWpWq + yQ + yP) / 2);
        deltaX.set(wq.id, deltaWpWq - dxK);
        if (q != 1) {
            deltaX.set(w[1].id, deltaX.get(w[1].id) - dxK);
        }
        right.set(wp.id, vK);
        right.set(vK.id, wq);
        if (q != 1) {
            left.set(vK.id, w[1]);
            right.set(w[q - 1].id, node());
            for (std::size_t i = 1; i < q; ++i) {
                onContour[w[i].id] = 0;
            }
        } else {
            left.set(vK.id, node());
        }
        onContour[vK.id] = 1;
    }

    accumulateOffset(v0, 0, deltaX, left, right);
    for (node n : svl::iterate(map->allNodes())) {
        result->setNodeValue(
            n, Coord(static_cast<float>(deltaX.get(n.id)), static_cast<float>(y.get(n.id)), 0));
    }
    return true;
}

void Kessan::accumulateOffset(node v, int delta, MutableContainer<int>& deltaX,
                              const MutableContainer<node>& left,
                              const MutableContainer<node>& right) {
    // Each entry is a node and the absolute x of its parent.
    std::vector<std::pair<node, int>> stack;
    if (v.isValid()) {
        stack.emplace_back(v, delta);
    }
    while (!stack.empty()) {
        const auto [u, parentX] = stack.back();
        stack.pop_back();
        const int x = deltaX.get(u.id) + parentX;
        deltaX.set(u.id, x);
        // Right below left on the stack, so the left subtree is finished first.
        if (const node r = right.get(u.id); r.isValid()) {
            stack.emplace_back(r, x);
        }
        if (const node l = left.get(u.id); l.isValid()) {
            stack.emplace_back(l, x);
        }
    }
}
