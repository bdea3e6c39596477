#include <sorvel/Assert.h>
#include <sorvel/SimpleTest.h>

#include <vector>

#include "GraphImpl.h"

namespace svl {

// Each node stamps its neighbours with its own id: meeting a stamp of the current node again
// means a second edge to that neighbour, in whichever direction it was made.
bool SimpleTest::isSimple(const Graph* g) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return true;
    }
    std::vector<std::uint32_t> stamp(g->nodeIdBound(), INVALID_ID);
    if (const detail::GraphCore* c = detail::coreOf(g)) {
        for (std::uint32_t n = c->firstNode(); n != INVALID_ID; n = c->nextNode(n)) {
            for (std::uint32_t x = c->firstEnd(n); x != INVALID_ID; x = c->nextEnd(x)) {
                const std::uint32_t m = c->endNode(x ^ 1u);
                if (m == n || stamp[m] == n) {
                    return false;
                }
                stamp[m] = n;
            }
        }
        return true;
    }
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
