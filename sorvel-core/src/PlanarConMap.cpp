#include <sorvel/Assert.h>
#include <sorvel/Iterator.h>
#include <sorvel/PlanarConMap.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "PlanarConMapImpl.h"
#include "planarity/GraphAdjacency.h"
#include "planarity/LeftRight.h"

namespace svl {

PlanarConMap::~PlanarConMap() = default;

void PlanarConMap::getAllFaceNodes(std::vector<unsigned>& begin, std::vector<node>& nodes) {
    begin.clear();
    nodes.clear();
    for (Face f : iterate(getFaces())) {
        begin.push_back(static_cast<unsigned>(nodes.size()));
        for (node n : iterate(getFaceNodes(f))) {
            nodes.push_back(n);
        }
    }
    begin.push_back(static_cast<unsigned>(nodes.size()));
}

void PlanarConMap::getAllNeighbours(std::vector<unsigned>& begin, std::vector<node>& neighbours) {
    const unsigned bound = nodeIdBound();
    begin.assign(std::size_t{bound} + 1, 0);
    neighbours.clear();
    for (node n : iterate(allNodes())) {
        if (n.id < bound) {
            begin[n.id + 1] = degreeOf(n);
        }
    }
    for (unsigned v = 0; v < bound; ++v) {
        begin[v + 1] += begin[v];
    }
    neighbours.resize(begin[bound]);
    for (node n : iterate(allNodes())) {
        if (n.id >= bound) {
            continue;
        }
        unsigned i = begin[n.id];
        for (node x : iterate(neighbourNodes(n))) {
            if (i < begin[n.id + 1]) {
                neighbours[i++] = x;
            }
        }
    }
}

namespace detail {

namespace {

// Face iterators hold indices, not pointers, and re-check them on every step: faces are
// recomputed in place when the map changes, and a stale iterator must not read freed memory.
class FaceIterator final : public Iterator<Face> {
public:
    explicit FaceIterator(unsigned count) : m_count(count) {}
    bool hasNext() override { return m_i < m_count; }
    Face next() override { return Face(m_i++); }

private:
    unsigned m_count;
    unsigned m_i = 0;
};

template <typename T>
class FaceWalkIterator final : public Iterator<T> {
public:
    FaceWalkIterator(const PlanarConMapImpl& map, const detail::IdArray& darts, std::uint32_t begin,
                     std::uint32_t end)
        : m_map(map), m_darts(darts), m_i(begin), m_end(end) {}
    bool hasNext() override { return m_i < m_end && m_i < m_darts.size(); }
    T next() override {
        const std::uint32_t x = m_darts[m_i++];
        if constexpr (std::is_same_v<T, node>) {
            return node(m_map.core().endNode(x));
        } else {
            return edge(x / 2);
        }
    }

private:
    const PlanarConMapImpl& m_map;
    const detail::IdArray& m_darts;
    std::uint32_t m_i;
    std::uint32_t m_end;
};

} // namespace

PlanarConMapImpl::PlanarConMapImpl(const Graph& source, const detail::IdArray& nodes,
                                   detail::IdArray first, detail::IdArray rotation)
    : GraphImpl<PlanarConMap>() {
    if (const GraphCore* core = coreOf(&source)) {
        m_core.copyWithRotation(*core, nodes, first, rotation);
    } else {
        m_core.copyFrom(source);
        for (std::uint32_t v : nodes) {
            m_core.setIncidenceOrder(v, rotation.data() + first[v], first[v + 1] - first[v]);
        }
    }
    setName(source.getName());
    m_rotationFirst = std::move(first);
    m_rotation = std::move(rotation);
    m_rotationVersion = m_core.version();
}

void PlanarConMapImpl::structureChanged() {
    m_facesValid = false;
    if (m_core.version() != m_rotationVersion) {
        detail::IdArray().swap(m_rotationFirst);
        detail::IdArray().swap(m_rotation);
    }
}

void PlanarConMapImpl::ensureFaces() {
    if (m_facesValid) {
        return;
    }
    traceFaces(m_faceBegin, m_faceDarts);
    m_facesValid = true;
    SVL_EXPENSIVE_ASSERT([this] {
        std::string why;
        return checkInvariants(why);
    }());
}

template <class Begins, class Darts>
void PlanarConMapImpl::traceFaces(Begins& faceBegin, Darts& darts) const {
    using Dart = typename Darts::value_type;
    faceBegin.clear();
    darts.clear();
    // One bit per end: for 10^6 nodes a few hundred KiB that stay in cache, where the walk
    // below reaches its ends in no order at all.
    std::vector<std::uint64_t> walked((2 * std::size_t{m_core.edgeIdBound()} + 63) / 64, 0);
    darts.reserve(2 * std::size_t{m_core.edgeCount()});
    // The end each end is followed by on its face, succEnd(x ^ 1), for all ends in one pass in
    // id order: the links of x ^ 1 sit next to those of x, so the reads run in sequence. The
    // wraps from a node's last end to its first come from a second pass over the nodes, whose
    // writes the processor need not wait for, where reading each wrap's node would stall. The
    // walk below then jumps through this one array of 4 bytes per end, much of which stays in
    // cache, instead of through the links.
    const std::size_t endBound = 2 * std::size_t{m_core.edgeIdBound()};
    // Appended rather than sized up front, so the array is written once, not zeroed first.
    IdArray following;
    following.reserve(endBound);
    for (std::uint32_t x = 0; x < endBound; ++x) {
        following.push_back(m_core.hasEdge(x / 2) ? m_core.nextEnd(x ^ 1u) : INVALID_ID);
    }
    for (std::uint32_t v = 0; v < m_core.nodeIdBound(); ++v) {
        if (m_core.hasNode(v) && m_core.degree(v) != 0) {
            following[m_core.lastEnd(v) ^ 1u] = m_core.firstEnd(v);
        }
    }
    // One face from each end not yet walked.
    auto traceFrom = [&](std::uint32_t start) {
        if ((walked[start / 64] >> (start % 64)) & 1u) {
            return;
        }
        faceBegin.push_back(static_cast<std::uint32_t>(darts.size()));
        std::uint32_t x = start;
        do {
            walked[x / 64] |= std::uint64_t{1} << (x % 64);
            darts.push_back(Dart(x));
            x = following[x];
        } while (x != start);
    };
    if (m_core.version() == m_rotationVersion &&
        m_rotationFirst.size() == std::size_t{m_core.nodeIdBound()} + 1) {
        // The starts in sequence from the rotation array, which lists the incidence lists
        // unchanged, instead of along their links. A walk is a chain of reads each waiting for
        // the one before, so the first steps of the walks from the starts a little further on
        // are fetched ahead, one step deeper the closer the start. Those starts follow in the
        // array when the nodes are in id order, the usual case; elsewhere the hints fetch for
        // nothing.
        const std::size_t count = m_rotation.size();
        constexpr std::size_t AHEAD = 16;
        for (std::uint32_t v = m_core.firstNode(); v != INVALID_ID; v = m_core.nextNode(v)) {
            for (std::uint32_t i = m_rotationFirst[v]; i < m_rotationFirst[v + 1]; ++i) {
                if (i + 3 * AHEAD < count) {
                    __builtin_prefetch(&following[m_rotation[i + 3 * AHEAD]]);
                    const std::uint32_t second = following[m_rotation[i + 2 * AHEAD]];
                    __builtin_prefetch(&following[second]);
                    const std::uint32_t third = following[following[m_rotation[i + AHEAD]]];
                    __builtin_prefetch(&following[third]);
                }
                traceFrom(m_rotation[i]);
            }
        }
    } else {
        for (std::uint32_t v = m_core.firstNode(); v != INVALID_ID; v = m_core.nextNode(v)) {
            for (std::uint32_t start = m_core.firstEnd(v); start != INVALID_ID;
                 start = m_core.nextEnd(start)) {
                traceFrom(start);
            }
        }
    }
    faceBegin.push_back(static_cast<std::uint32_t>(darts.size()));
}

bool PlanarConMapImpl::checkInvariants(std::string& why) {
    if (!m_core.checkInvariants(why)) {
        return false;
    }
    ensureFaces();
    if (m_faceDarts.size() != 2 * std::size_t{m_core.edgeCount()}) {
        why = std::to_string(m_faceDarts.size()) + " face darts for " +
              std::to_string(m_core.edgeCount()) + " edges";
        return false;
    }
    std::vector<char> seen(2 * std::size_t{m_core.edgeIdBound()}, 0);
    for (std::size_t f = 0; f + 1 < m_faceBegin.size(); ++f) {
        const std::uint32_t begin = m_faceBegin[f];
        const std::uint32_t end = m_faceBegin[f + 1];
        if (begin >= end) {
            why = "face " + std::to_string(f) + " is empty";
            return false;
        }
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::uint32_t x = m_faceDarts[i];
            const std::uint32_t following = m_faceDarts[i + 1 == end ? begin : i + 1];
            if (!m_core.hasEdge(x / 2) || seen[x]) {
                why = "edge end " + std::to_string(x) + " is not on exactly one face";
                return false;
            }
            seen[x] = 1;
            if (succEnd(x ^ 1u) != following) {
                why = "face " + std::to_string(f) + " does not follow the rotation after end " +
                      std::to_string(x);
                return false;
            }
        }
    }
    return true;
}

Iterator<Face>* PlanarConMapImpl::getFaces() {
    return new FaceIterator(faceCount());
}

Iterator<node>* PlanarConMapImpl::getFaceNodes(Face f) {
    const bool valid = f.id < faceCount();
    SVL_ASSERT(valid);
    if (!valid) {
        return new FaceWalkIterator<node>(*this, m_faceDarts, 0, 0);
    }
    return new FaceWalkIterator<node>(*this, m_faceDarts, m_faceBegin[f.id], m_faceBegin[f.id + 1]);
}

Iterator<edge>* PlanarConMapImpl::getFaceEdges(Face f) {
    const bool valid = f.id < faceCount();
    SVL_ASSERT(valid);
    if (!valid) {
        return new FaceWalkIterator<edge>(*this, m_faceDarts, 0, 0);
    }
    return new FaceWalkIterator<edge>(*this, m_faceDarts, m_faceBegin[f.id], m_faceBegin[f.id + 1]);
}

void PlanarConMapImpl::getAllFaceNodes(std::vector<unsigned>& begin, std::vector<node>& nodes) {
    if (!m_facesValid) {
        // Traced straight into the caller's arrays, the darts then turned into their nodes in
        // place: the faces are not kept beside a copy of them. A later face query traces them
        // again, with the same result.
        traceFaces(begin, nodes);
        for (node& n : nodes) {
            n = node(m_core.endNode(n.id));
        }
        return;
    }
    begin.assign(m_faceBegin.begin(), m_faceBegin.end());
    nodes.resize(m_faceDarts.size());
    for (std::size_t i = 0; i < m_faceDarts.size(); ++i) {
        nodes[i] = node(m_core.endNode(m_faceDarts[i]));
    }
}

void PlanarConMapImpl::getAllNeighbours(std::vector<unsigned>& begin,
                                        std::vector<node>& neighbours) {
    const std::uint32_t bound = m_core.nodeIdBound();
    if (m_core.version() == m_rotationVersion && m_rotationFirst.size() == std::size_t{bound} + 1) {
        begin.assign(m_rotationFirst.begin(), m_rotationFirst.end());
        neighbours.resize(m_rotation.size());
        for (std::size_t i = 0; i < m_rotation.size(); ++i) {
            neighbours[i] = node(m_core.endNode(m_rotation[i] ^ 1u));
        }
        return;
    }
    begin.assign(std::size_t{bound} + 1, 0);
    for (std::uint32_t v = m_core.firstNode(); v != INVALID_ID; v = m_core.nextNode(v)) {
        begin[v + 1] = m_core.degree(v);
    }
    for (std::uint32_t v = 0; v < bound; ++v) {
        begin[v + 1] += begin[v];
    }
    neighbours.resize(begin[bound]);
    for (std::uint32_t v = m_core.firstNode(); v != INVALID_ID; v = m_core.nextNode(v)) {
        unsigned i = begin[v];
        for (std::uint32_t x = m_core.firstEnd(v); x != INVALID_ID; x = m_core.nextEnd(x)) {
            neighbours[i++] = node(m_core.endNode(x ^ 1u));
        }
    }
}

unsigned PlanarConMapImpl::faceCount() {
    ensureFaces();
    return static_cast<unsigned>(m_faceBegin.size() - 1);
}

std::uint32_t PlanarConMapImpl::endAt(edge e, node n) const {
    if (!m_core.hasEdge(e.id)) {
        return INVALID_ID;
    }
    if (m_core.source(e.id) == n.id) {
        return 2 * e.id;
    }
    if (m_core.target(e.id) == n.id) {
        return 2 * e.id + 1;
    }
    return INVALID_ID;
}

edge PlanarConMapImpl::succCycleEdge(edge e, node n) const {
    const std::uint32_t x = endAt(e, n);
    return x == INVALID_ID ? edge() : edge(succEnd(x) / 2);
}

edge PlanarConMapImpl::predCycleEdge(edge e, node n) const {
    const std::uint32_t x = endAt(e, n);
    return x == INVALID_ID ? edge() : edge(predEnd(x) / 2);
}

} // namespace detail

PlanarConMap* computePlanarConMap(Graph* g) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return nullptr;
    }
    const detail::GraphCore* core = detail::coreOf(g);
    detail::IdArray nodes;
    detail::IdArray first;
    detail::IdArray rotation;
    if (core != nullptr && core->takeEmbedding(nodes, first, rotation)) {
        return new detail::PlanarConMapImpl(*g, nodes, std::move(first), std::move(rotation));
    }
    detail::planarity::GraphAdjacency ga;
    detail::planarity::buildAdjacency(*g, ga, false);
    const bool planar = detail::planarity::embedReleasing(ga.adjacency, rotation);
    if (core != nullptr) {
        core->recordPlanarity(planar);
    }
    if (!planar) {
        return nullptr;
    }
    // embedReleasing left ga with its node list and ranges only, which the map takes over.
    return new detail::PlanarConMapImpl(*g, ga.nodes, std::move(ga.adjacency.first),
                                        std::move(rotation));
}

namespace {

/// Adds the centres of the faces face after face, each joined to its face's nodes:
/// addEdge(centre, i) joins it to the node of darts[i], and spoke(i, e) hears of the edge.
template <class Begins, class Darts, class AddNode, class AddEdge, class Spoke>
void addCentres(const Begins& faceBegin, const Darts& /*darts*/, std::vector<node>& addedNodes,
                std::vector<edge>& addedEdges, AddNode addNode, AddEdge addEdge, Spoke spoke) {
    const std::size_t faceCount = faceBegin.empty() ? 0 : faceBegin.size() - 1;
    std::size_t centres = 0;
    std::size_t spokes = 0;
    for (std::size_t f = 0; f < faceCount; ++f) {
        if (faceBegin[f + 1] - faceBegin[f] > 3) {
            ++centres;
            spokes += faceBegin[f + 1] - faceBegin[f];
        }
    }
    addedNodes.reserve(addedNodes.size() + centres);
    addedEdges.reserve(addedEdges.size() + spokes);
    for (std::size_t f = 0; f < faceCount; ++f) {
        if (faceBegin[f + 1] - faceBegin[f] <= 3) {
            continue;
        }
        const node centre = addNode();
        addedNodes.push_back(centre);
        for (auto i = faceBegin[f]; i < faceBegin[f + 1]; ++i) {
            const edge e = addEdge(centre, i);
            addedEdges.push_back(e);
            spoke(i, e);
        }
    }
}

} // namespace

bool addFaceCentres(Graph* g, std::vector<node>& addedNodes, std::vector<edge>& addedEdges) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return false;
    }
    detail::GraphCore* core = detail::coreOf(g);
    if (core == nullptr) {
        std::vector<unsigned> faceBegin;
        std::vector<node> faceNodes;
        {
            std::unique_ptr<PlanarConMap> map(computePlanarConMap(g));
            if (map == nullptr) {
                return false;
            }
            map->getAllFaceNodes(faceBegin, faceNodes);
        }
        addCentres(
            faceBegin, faceNodes, addedNodes, addedEdges, [g] { return g->newNode(); },
            [g, &faceNodes](node centre, std::size_t i) {
                return g->newEdge(centre, faceNodes[i]);
            },
            [](std::size_t, edge) {});
        return true;
    }

    // The embedding the map would be built from, its faces traced in the order the map
    // traces them (nodes in allNodes order, each node's ends in rotation order, a face from
    // each end not yet walked), without building the map.
    detail::IdArray nodes;
    detail::IdArray first;
    detail::IdArray rotation;
    if (!core->takeEmbedding(nodes, first, rotation)) {
        detail::planarity::GraphAdjacency ga;
        detail::planarity::buildAdjacency(*g, ga, false);
        const bool planar = detail::planarity::embedReleasing(ga.adjacency, rotation);
        core->recordPlanarity(planar);
        if (!planar) {
            return false;
        }
        nodes = std::move(ga.nodes);
        first = std::move(ga.adjacency.first);
    }
    const std::size_t endBound = 2 * std::size_t{core->edgeIdBound()};
    // following[x] is the dart after x on its face: the end after x ^ 1 around its node.
    detail::IdArray following(endBound);
    for (const std::uint32_t v : nodes) {
        const std::uint32_t begin = first[v];
        const std::uint32_t end = first[v + 1];
        for (std::uint32_t i = begin; i < end; ++i) {
            following[rotation[i] ^ 1u] = rotation[i + 1 == end ? begin : i + 1];
        }
    }
    detail::IdArray faceBegin;
    detail::IdArray darts;
    darts.reserve(2 * std::size_t{core->edgeCount()});
    {
        std::vector<std::uint64_t> walked((endBound + 63) / 64, 0);
        // A walk is a chain of reads each waiting for the one before: the first steps of the
        // walks from the starts a little further on are fetched ahead, one step deeper the
        // closer the start, as the map's own tracing does.
        const std::size_t count = rotation.size();
        constexpr std::size_t AHEAD = 16;
        for (const std::uint32_t v : nodes) {
            for (std::uint32_t i = first[v]; i < first[v + 1]; ++i) {
                if (i + 3 * AHEAD < count) {
                    __builtin_prefetch(&following[rotation[i + 3 * AHEAD]]);
                    __builtin_prefetch(&following[following[rotation[i + 2 * AHEAD]]]);
                    __builtin_prefetch(&following[following[following[rotation[i + AHEAD]]]]);
                }
                const std::uint32_t start = rotation[i];
                if ((walked[start / 64] >> (start % 64)) & 1u) {
                    continue;
                }
                faceBegin.push_back(static_cast<std::uint32_t>(darts.size()));
                std::uint32_t x = start;
                do {
                    walked[x / 64] |= std::uint64_t{1} << (x % 64);
                    darts.push_back(x);
                    x = following[x];
                } while (x != start);
            }
        }
    }
    faceBegin.push_back(static_cast<std::uint32_t>(darts.size()));

    // A face is a run of darts x0 .. x(k-1), xi the end at vi of the edge to v(i+1), and
    // x(i+1) follows xi ^ 1 around v(i+1). The spoke to vi goes into vi's rotation right
    // before xi, and the centre's spokes run backwards, to v(k-1) first: each angle of the
    // face then closes the triangle xi, spoke to v(i+1), spoke from the centre back to vi.
    std::size_t centres = 0;
    std::size_t spokes = 0;
    for (std::size_t f = 0; f + 1 < faceBegin.size(); ++f) {
        const std::size_t size = faceBegin[f + 1] - faceBegin[f];
        centres += size > 3 ? 1 : 0;
        spokes += size > 3 ? size : 0;
    }
    const std::size_t newNodeBound = std::size_t{core->nodeIdBound()} + centres;
    // Everything the embedding needs is allocated before the graph grows, so a failed
    // allocation leaves it as it was. The face links are done with: their array now names
    // the spoke that goes before each end.
    detail::IdArray& spokeBefore = following;
    std::fill(spokeBefore.begin(), spokeBefore.end(), INVALID_ID);
    detail::IdArray newNodes;
    newNodes.reserve(nodes.size() + centres);
    detail::IdArray newFirst(newNodeBound + 1, 0);
    detail::IdArray newRotation(rotation.size() + 2 * spokes);

    core->reserveMore(centres, spokes);

    // Each spoke waits for its face node's record, at a scattered place: the records of the
    // nodes a few spokes on are asked for ahead, their ids a few more spokes before that.
    constexpr std::size_t NODE_AHEAD = 8;
    const std::size_t dartCount = darts.size();
    addCentres(
        faceBegin, darts, addedNodes, addedEdges, [core] { return node(core->addNode()); },
        [core, &darts, dartCount](node centre, std::size_t i) {
            if (i + 2 * NODE_AHEAD < dartCount) {
                core->prefetchEndNode(darts[i + 2 * NODE_AHEAD]);
                core->prefetchNode(core->endNode(darts[i + NODE_AHEAD]));
            }
            return edge(core->addEdge(centre.id, core->endNode(darts[i])));
        },
        [&spokeBefore, &darts](std::size_t i, edge e) { spokeBefore[darts[i]] = 2 * e.id + 1; });
    detail::IdArray().swap(darts);
    detail::IdArray().swap(faceBegin);

    for (std::uint32_t v = core->firstNode(); v != INVALID_ID; v = core->nextNode(v)) {
        newNodes.push_back(v);
        newFirst[v + 1] = core->degree(v);
    }
    for (std::size_t v = 0; v < newNodeBound; ++v) {
        newFirst[v + 1] += newFirst[v];
    }
    std::uint32_t* out = newRotation.data();
    constexpr std::size_t AHEAD = 16;
    for (const std::uint32_t v : nodes) {
        std::uint32_t* at = out + newFirst[v];
        for (std::uint32_t i = first[v]; i < first[v + 1]; ++i) {
            const std::uint32_t x = rotation[i];
            if (i + AHEAD < rotation.size()) {
                __builtin_prefetch(&spokeBefore[rotation[i + AHEAD]]);
            }
            if (spokeBefore[x] != INVALID_ID) {
                *at++ = spokeBefore[x];
            }
            *at++ = x;
        }
    }
    // The centres, last in allNodes order: their spokes are their ends, in the order made.
    for (std::size_t k = nodes.size(); k < newNodes.size(); ++k) {
        const std::uint32_t c = newNodes[k];
        std::uint32_t* at = out + newFirst[c + 1];
        for (std::uint32_t x = core->firstEnd(c); x != INVALID_ID; x = core->nextEnd(x)) {
            *--at = x;
        }
    }
    detail::IdArray().swap(following);
    detail::IdArray().swap(rotation);
    core->keepEmbedding(std::move(newNodes), std::move(newFirst), std::move(newRotation));
    return true;
}

edge nextFaceEdge(Graph* map, edge e, node n) {
    const auto* m = dynamic_cast<const PlanarConMap*>(map);
    return m != nullptr ? m->succCycleEdge(e, n) : edge();
}

} // namespace svl
