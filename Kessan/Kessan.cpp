// The shift method of de Fraysseix, Pach and Pollack, "How to draw a planar graph on a grid"
// (Combinatorica 10, 1990), in its linear-time form: x positions are offsets relative to a
// parent in a tree, so a shift touches two nodes, and one walk of the tree makes them absolute.

#include "Kessan.h"

#include <kessan/PlanarGraph.h>
#include <sorvel/Categories.h>
#include <sorvel/Coord.h>
#include <sorvel/GraphBatch.h>
#include <sorvel/Iterator.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlanarityTest.h>
#include <sorvel/SimpleTest.h>

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <tuple>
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
        // Our graphs take them back in one pass; any other, or a hierarchy, one at a time.
        if (m_removedEdges < edges.size() &&
            svl::removeEdgesAtOnce(m_graph, edges.data() + m_removedEdges,
                                   edges.size() - m_removedEdges, true)) {
            m_removedEdges = edges.size();
        }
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
    auto* planarMap = dynamic_cast<svl::PlanarConMap*>(map);
    if (planarMap == nullptr || size < 3 || size != map->nodeCount() || result == nullptr) {
        return false;
    }

    // How far ahead the walks below ask for what they will read at scattered places.
    constexpr unsigned PREFETCH_DISTANCE = 16;

    // Every node of the map is written once, in creation order, before the order is: the
    // container then sees dense data and stays a vector, where writes in the order of the
    // drawing (ids scattered) would first make it a hash map. An id that is no node of the map
    // keeps the default, so one read tells a foreign node, a repeated one and a new one apart.
    constexpr unsigned NOT_IN_ORDER = std::numeric_limits<unsigned>::max();
    constexpr unsigned NOT_A_NODE = NOT_IN_ORDER - 1;
    const unsigned idBound = map->nodeIdBound();
    MutableContainer<unsigned> canOrder;
    canOrder.setAll(NOT_A_NODE);
    canOrder.reserve(idBound);
    for (node n : svl::iterate(map->allNodes())) {
        canOrder.set(n.id, NOT_IN_ORDER);
    }
    // With the size equal to the node count, no foreign and no repeated node means every node
    // is there.
    for (std::size_t i = 0; i < size; ++i) {
        if (!order[i].isValid() || canOrder.get(order[i].id) != NOT_IN_ORDER) {
            return false;
        }
        canOrder.set(order[i].id, static_cast<unsigned>(i));
    }

    // From here on a node is named by its canonical position k, as node(k): the drawing then
    // walks its data in sequence, and only the contour, which stays small, is read at
    // scattered places. Each step's earlier neighbours wp .. wq are laid out in advance, in
    // order of position, by two walks of the rotations in id order.
    std::vector<unsigned> wBegin(size + 1, 0);
    std::vector<unsigned> wAll;
    {
        std::vector<unsigned> neighbourBegin;
        std::vector<node> neighbours;
        planarMap->getAllNeighbours(neighbourBegin, neighbours);
        // The rotations rewritten to positions, counting each node's earlier neighbours.
        for (unsigned v = 0; v < idBound; ++v) {
            const unsigned first = neighbourBegin[v];
            const unsigned last = neighbourBegin[v + 1];
            if (first == last) {
                continue;
            }
            const unsigned k = canOrder.get(v);
            unsigned earlier = 0;
            for (unsigned i = first; i < last; ++i) {
                const unsigned position = canOrder.get(neighbours[i].id);
                neighbours[i] = node(position);
                earlier += position < k ? 1 : 0;
            }
            if (k >= 3) {
                wBegin[k + 1] = earlier;
            }
        }
        for (std::size_t k = 0; k < size; ++k) {
            wBegin[k + 1] += wBegin[k];
        }
        wAll.resize(wBegin[size]);
        // The earlier neighbours of k in the map's rotation, which their order follows: the
        // walk starts just after the first later neighbour, as a NodeMapIterator would. The
        // last node has no later neighbour: its walk begins after order[1], which then closes
        // the contour. Any later neighbour will do for the others: their earlier neighbours
        // form one run around them after it.
        for (unsigned v = 0; v < idBound; ++v) {
            // Where the lists of the coming nodes go, asked for in two steps: the start, then
            // the place it names.
            if (v + 2 * PREFETCH_DISTANCE < idBound) {
                const unsigned ahead = canOrder.get(v + 2 * PREFETCH_DISTANCE);
                if (ahead < size) {
                    __builtin_prefetch(&wBegin[ahead]);
                }
            }
            if (v + PREFETCH_DISTANCE < idBound) {
                const unsigned ahead = canOrder.get(v + PREFETCH_DISTANCE);
                if (ahead < size) {
                    __builtin_prefetch(wAll.data() + wBegin[ahead]);
                }
            }
            const unsigned first = neighbourBegin[v];
            const unsigned last = neighbourBegin[v + 1];
            const unsigned k = first == last ? 0 : canOrder.get(v);
            if (k < 3) {
                continue;
            }
            unsigned start = first;
            while (start < last && neighbours[start].id <= k) {
                ++start;
            }
            const bool isLast = start == last;
            if (isLast) {
                start = first;
                while (start < last && neighbours[start].id != 1) {
                    ++start;
                }
                if (start == last) {
                    return false;
                }
            }
            unsigned* out = wAll.data() + wBegin[k];
            for (unsigned i = start + 1; i < last; ++i) {
                if (neighbours[i].id < k) {
                    *out++ = neighbours[i].id;
                }
            }
            for (unsigned i = first; i < start; ++i) {
                if (neighbours[i].id < k) {
                    *out++ = neighbours[i].id;
                }
            }
            if (isLast) {
                *out = 1;
            }
        }
    }

    // Every position is written at its step, in increasing order, so the containers fill
    // densely from 0; the defaults are never written (node(0) is the root, nobody's child).
    MutableContainer<int> deltaX;
    MutableContainer<int> y;
    MutableContainer<node> right;
    MutableContainer<node> left;
    deltaX.setAll(std::numeric_limits<int>::min());
    y.setAll(std::numeric_limits<int>::min());
    right.setAll(node(0));
    left.setAll(node(0));
    const auto bound = static_cast<unsigned>(size);
    deltaX.reserve(bound);
    y.reserve(bound);
    right.reserve(bound);
    left.reserve(bound);
    // 1 for the nodes of the contour; a covered node never returns to it. Only the checks of
    // the order read it, so a plain array.
    std::vector<unsigned char> onContour(size, 0);
    for (unsigned k = 0; k < 3; ++k) {
        deltaX.set(k, k == 0 ? 0 : 1);
        y.set(k, k == 2 ? 1 : 0);
        left.set(k, node());
        onContour[k] = 1;
    }
    right.set(0, node(2));
    right.set(1, node());
    right.set(2, node(1));

    for (unsigned k = 3; k < size; ++k) {
        const unsigned* w = wAll.data() + wBegin[k];
        const std::size_t count = wBegin[k + 1] - wBegin[k];
        // wp .. wq must be a stretch of the contour read from left to right, or the offset tree
        // would stop being a tree.
        if (count < 2 || onContour[w[0]] == 0) {
            return false;
        }
        const std::size_t q = count - 1;
        // The sum of the offsets of w1 .. wq, with the shifts of w1 and wq to come.
        int deltaWpWq = 2;
        for (std::size_t i = 0; i < q; ++i) {
            if (right.get(w[i]) != node(w[i + 1])) {
                return false;
            }
            deltaWpWq += deltaX.get(w[i + 1]);
        }
        const unsigned wp = w[0];
        const unsigned w1 = w[1];
        const unsigned wq = w[q];
        const int yP = y.get(wp);
        const int yQ = y.get(wq);
        const int dxK = (deltaWpWq + yQ - yP) / 2;
        deltaX.set(k, dxK);
        y.set(k, (deltaWpWq + yQ + yP) / 2);
        if (q != 1) {
            deltaX.set(w1, deltaX.get(w1) + 1 - dxK);
        }
        deltaX.set(wq, deltaWpWq - dxK);
        right.set(wp, node(k));
        right.set(k, node(wq));
        if (q != 1) {
            left.set(k, node(w1));
            right.set(w[q - 1], node());
            for (std::size_t i = 1; i < q; ++i) {
                onContour[w[i]] = 0;
            }
        } else {
            left.set(k, node());
        }
        onContour[k] = 1;
    }
    // What the steps needed goes before the drawing is written out.
    std::vector<unsigned>().swap(wAll);
    std::vector<unsigned>().swap(wBegin);
    std::vector<unsigned char>().swap(onContour);

    accumulateOffset(node(0), 0, deltaX, left, right);
    // The coordinates are gathered for a batch of nodes at a time: the reads at scattered
    // positions then overlap, which they hardly do between the calls that write them.
    constexpr std::size_t BATCH = 256;
    std::array<node, BATCH> batch;
    std::array<int, BATCH> xs;
    std::array<int, BATCH> ys;
    std::unique_ptr<svl::Iterator<node>> nodes(map->allNodes());
    while (nodes->hasNext()) {
        std::size_t count = 0;
        while (count < BATCH && nodes->hasNext()) {
            batch[count++] = nodes->next();
        }
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned k = canOrder.get(batch[i].id);
            xs[i] = deltaX.get(k);
            ys[i] = y.get(k);
        }
        for (std::size_t i = 0; i < count; ++i) {
            result->setNodeValue(batch[i],
                                 Coord(static_cast<float>(xs[i]), static_cast<float>(ys[i]), 0));
        }
    }
    return true;
}

void Kessan::accumulateOffset(node v, int delta, MutableContainer<int>& deltaX,
                              const MutableContainer<node>& left,
                              const MutableContainer<node>& right) {
    // The right subtrees still to do, each with the absolute x of its parent; the left child
    // is taken at once, so the walk is pre-order, left before right.
    std::vector<std::pair<node, int>> stack;
    node u = v;
    int parentX = delta;
    while (u.isValid()) {
        const int x = deltaX.get(u.id) + parentX;
        deltaX.set(u.id, x);
        if (const node r = right.get(u.id); r.isValid()) {
            // Its turn comes after the whole left subtree: time for its data to arrive.
            deltaX.prefetch(r.id);
            left.prefetch(r.id);
            right.prefetch(r.id);
            stack.emplace_back(r, x);
        }
        if (const node l = left.get(u.id); l.isValid()) {
            u = l;
            parentX = x;
        } else if (!stack.empty()) {
            std::tie(u, parentX) = stack.back();
            stack.pop_back();
        } else {
            u = node();
        }
    }
}
