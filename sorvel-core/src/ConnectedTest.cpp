/*
 * Counts connected components by flooding outwards from each node not yet marked, following edges
 * in both directions. Both public functions share countComponents and differ in the limit they
 * pass: the yes-or-no answer needs no more than two components, while the full count passes a
 * limit too high to matter.
 */
#include <sorvel/Assert.h>
#include <sorvel/ConnectedTest.h>

#include <vector>

#include "GraphImpl.h"

namespace svl {

namespace {

// Components by an explicit-stack walk; reads our graphs' lists directly when it can.
unsigned countComponents(const Graph& g, unsigned stopAfter) {
    std::vector<char> seen(g.nodeIdBound(), 0);
    detail::IdArray stack;
    unsigned components = 0;
    const detail::GraphCore* c = detail::coreOf(&g);
    auto visitFrom = [&](std::uint32_t r) {
        seen[r] = 1;
        stack.push_back(r);
        while (!stack.empty()) {
            const std::uint32_t v = stack.back();
            stack.pop_back();
            auto reach = [&](std::uint32_t u) {
                // Marking at the push, not at the pop, lets a node enter the stack just once even
                // when parallel edges reach it repeatedly.
                if (!seen[u]) {
                    seen[u] = 1;
                    stack.push_back(u);
                }
            };
            if (c != nullptr) {
                for (std::uint32_t x = c->firstEnd(v); x != INVALID_ID; x = c->nextEnd(x)) {
                    // Ends 2e and 2e + 1 belong to edge e, so x ^ 1 turns end 7 into 6, the other
                    // side of edge 3.
                    reach(c->endNode(x ^ 1u));
                }
            } else {
                for (node u : iterate(g.neighbourNodes(node(v)))) {
                    reach(u.id);
                }
            }
        }
    };
    auto consider = [&](std::uint32_t r) {
        if (!seen[r]) {
            ++components;
            visitFrom(r);
        }
        return components < stopAfter;
    };
    if (c != nullptr) {
        for (std::uint32_t v = c->firstNode(); v != INVALID_ID; v = c->nextNode(v)) {
            if (!consider(v)) {
                break;
            }
        }
    } else {
        for (node v : iterate(g.allNodes())) {
            if (!consider(v.id)) {
                break;
            }
        }
    }
    return components;
}

} // namespace

bool ConnectedTest::isConnected(const Graph* g) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return true;
    }
    // An empty graph has zero components and so counts as connected.
    return countComponents(*g, 2) <= 1;
}

unsigned ConnectedTest::numberOfConnectedComponents(const Graph* g) {
    SVL_ASSERT(g != nullptr);
    if (g == nullptr) {
        return 0;
    }
    return countComponents(*g, ~0u);
}

} // namespace svl
