#pragma once

// The canonical ordering by the plain peeling: every pass rescans the candidate set from the
// smallest id and runs the chord test by walking neighbours in a real "unnamed" sub-graph that
// loses one node per pass. Quadratic: the reference that the library's ordering must equal on
// test-sized maps.

#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>
#include <sorvel/PlanarConMap.h>

#include <memory>
#include <set>
#include <vector>

namespace svl::test {

inline bool literalHaveChoords(Graph* graph, node n, const std::set<node>& outerface) {
    std::unique_ptr<Iterator<node>> it(graph->neighbourNodes(n));
    unsigned count = 0;
    while (count < 3 && it->hasNext()) {
        if (outerface.count(it->next()) != 0) {
            ++count;
        }
    }
    return count > 2;
}

/// Returns false, with the rest of `order` as it was, when a pass finds no chord-free
/// candidate (a map that is not triangulated).
inline bool literalCanonicalOrdering(Graph* graph, std::vector<node>& order, edge e) {
    const unsigned nbNodes = graph->nodeCount();
    order.resize(nbNodes);
    if (!e.isValid()) {
        e = graph->anyEdge();
    }
    order[0] = graph->sourceOf(e);
    order[1] = graph->targetOf(e);
    const edge e2 = nextFaceEdge(graph, e, order[1]);
    order[nbNodes - 1] = graph->oppositeOf(e2, order[1]);
    Graph* subgraph = graph->cloneSubGraph("unnamed", false);
    std::set<node> candidates{order[nbNodes - 1], order[0], order[1]};
    bool complete = true;
    for (unsigned k = nbNodes - 1; k > 2; --k) {
        node chosen;
        for (node n : candidates) {
            if (n == order[0] || n == order[1] || literalHaveChoords(subgraph, n, candidates)) {
                continue;
            }
            chosen = n;
            break;
        }
        if (!chosen.isValid()) {
            complete = false;
            break;
        }
        order[k] = chosen;
        for (node m : iterate(subgraph->neighbourNodes(chosen))) {
            if (m != order[0] && m != order[1]) {
                candidates.insert(m);
            }
        }
        subgraph->removeNode(chosen, false);
        candidates.erase(chosen);
    }
    subgraph->removeNode(order[0], false);
    subgraph->removeNode(order[1], false);
    if (complete) {
        order[2] = subgraph->anyNode();
    }
    graph->removeSubGraph(subgraph);
    return complete;
}

} // namespace svl::test
