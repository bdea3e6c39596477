#include <sorvel/Assert.h>
#include <sorvel/SimpleTest.h>

#include <vector>

#include "GraphImpl.h"

namespace svl {
namespace {

// The neighbours are first grouped by node in one pass over the edges: walking the incidence
// lists themselves would chase a pointer per edge end across the whole graph, while the edge
// pass reads in order and its scattered writes do not wait for each other. Keeping neighbours
// rather than ends (GraphCore::endsByNode) spares a scattered read per end.
bool isSimpleCore(const detail::GraphCore& c) {
    const std::uint32_t bound = c.nodeIdBound();
    detail::IdArray end(std::size_t{bound} + 1, 0);
    std::uint32_t total = 0;
    for (std::uint32_t v = 0; v < bound; ++v) {
        end[v] = total;
        total += c.hasNode(v) ? c.degree(v) : 0;
    }
    detail::IdArray neighbours(total);
    for (std::uint32_t e = c.firstEdge(); e != INVALID_ID; e = c.nextEdge(e)) {
        const std::uint32_t s = c.source(e);
        const std::uint32_t t = c.target(e);
        if (s == t) {
            return false;
        }
        neighbours[end[s]++] = t;
        neighbours[end[t]++] = s;
    }
    // end[v] now is where v's neighbours stop, and so where v + 1's begin.
    detail::IdArray stamp(bound, INVALID_ID);
    std::uint32_t begin = 0;
    for (std::uint32_t v = 0; v < bound; ++v) {
        for (std::uint32_t i = begin; i < end[v]; ++i) {
            const std::uint32_t m = neighbours[i];
            if (stamp[m] == v) {
                return false;
            }
            stamp[m] = v;
        }
        begin = end[v];
    }
    return true;
}

} // namespace

// Each node stamps its neighbours with its own id: meeting a stamp of the current node again
// means a second edge to that neighbour, in whichever direction it was made.
bool SimpleTest::isSimple(const Graph* g) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return true;
    }
    if (const detail::GraphCore* c = detail::coreOf(g)) {
        // A layout asks in its check and again when it runs; the graph has not changed between.
        bool simple = false;
        if (!c->knownSimplicity(simple)) {
            simple = isSimpleCore(*c);
            c->recordSimplicity(simple);
        }
        return simple;
    }
    detail::IdArray stamp(g->nodeIdBound(), INVALID_ID);
    for (node n : iterate(g->allNodes())) {
        for (edge e : iterate(g->incidentEdges(n))) {
            const node m = g->oppositeOf(e, n);
            if (m.id >= stamp.size()) {
                continue; // not an end of e in this graph: nothing to compare
            }
            if (m == n || stamp[m.id] == n.id) {
                return false;
            }
            stamp[m.id] = n.id;
        }
    }
    return true;
}

} // namespace svl
