/*
 * Flattens a graph into one array of edge ends grouped by node, with `first` giving where each
 * node's range starts. A core whose incidence lists follow edge order is grouped in bulk, any
 * other core is walked list by list, and a foreign graph goes through its iterators. Only the bulk
 * path fills `opposite`; the other two fill `endNode` whatever `endNodes` says, so a reader can
 * still cross an edge.
 */
#include "planarity/GraphAdjacency.h"

#include <sorvel/Assert.h>

#include <numeric>

#include "GraphImpl.h"

namespace svl::detail::planarity {

void buildAdjacency(const Graph& g, GraphAdjacency& out, bool endNodes) {
    Adjacency& a = out.adjacency;
    const std::uint32_t nodeBound = g.nodeIdBound();
    a.nodeCount = nodeBound;
    a.first.assign(std::size_t{nodeBound} + 1, 0);
    const std::size_t endBound = 2 * std::size_t{g.edgeIdBound()};
    // `out` may hold an earlier graph: a stale `opposite` would mislead readers such as
    // findBlocks, which use it whenever it is not empty.
    a.endNode.clear();
    a.opposite.clear();
    out.nodes.clear();

    const GraphCore* c = coreOf(&g);
    if (c != nullptr && c->isIncidenceInEdgeOrder()) {
        // Grouping the ends in edge order reads the edge list in sequence; walking the
        // incidence lists would jump across memory at every end.
        c->endsByNode(a.first, a.ends, a.opposite);
        out.nodes.reserve(c->nodeCount());
        for (std::uint32_t v = c->firstNode(); v != INVALID_ID; v = c->nextNode(v)) {
            out.nodes.push_back(v);
        }
        // Each node's range must list the same ends in the same order as its incidence list.
        SVL_EXPENSIVE_ASSERT([&] {
            for (std::uint32_t v : out.nodes) {
                std::uint32_t i = a.first[v];
                for (std::uint32_t x = c->firstEnd(v); x != INVALID_ID; x = c->nextEnd(x)) {
                    if (i >= a.first[v + 1] || a.ends[i] != x ||
                        a.opposite[i] != c->endNode(x ^ 1u)) {
                        return false;
                    }
                    ++i;
                }
            }
            return true;
        }());
        if (!endNodes) {
            return;
        }
        a.endNode.resize(endBound);
        for (std::size_t x = 0; x < a.endNode.size(); ++x) {
            a.endNode[x] = c->endNode(static_cast<std::uint32_t>(x));
        }
        return;
    }
    a.endNode.assign(endBound, NONE);
    if (c != nullptr) {
        out.nodes.reserve(c->nodeCount());
        for (std::uint32_t v = c->firstNode(); v != INVALID_ID; v = c->nextNode(v)) {
            out.nodes.push_back(v);
            // Stored one slot late so that the running sum turns counts into starts: degrees 2, 0,
            // 3 give 0, 2, 2, 5, and node 2 owns entries 2 to 4.
            a.first[v + 1] = c->degree(v);
        }
        std::partial_sum(a.first.begin(), a.first.end(), a.first.begin());
        a.ends.resize(a.first[nodeBound]);
        for (std::uint32_t v : out.nodes) {
            std::uint32_t i = a.first[v];
            for (std::uint32_t x = c->firstEnd(v); x != INVALID_ID; x = c->nextEnd(x)) {
                a.ends[i++] = x;
            }
        }
        // In id order, one sequential pass; the entries of edges not in g are never read.
        for (std::size_t x = 0; x < a.endNode.size(); ++x) {
            a.endNode[x] = c->endNode(static_cast<std::uint32_t>(x));
        }
        return;
    }

    for (node v : iterate(g.allNodes())) {
        out.nodes.push_back(v.id);
        a.first[v.id + 1] = g.degreeOf(v);
    }
    std::partial_sum(a.first.begin(), a.first.end(), a.first.begin());
    a.ends.resize(a.first[nodeBound]);
    // A loop is met twice at its node: the first meeting stands for its source end.
    std::vector<char> loopSourceSeen(g.edgeIdBound(), 0);
    for (std::uint32_t v : out.nodes) {
        std::uint32_t i = a.first[v];
        for (edge e : iterate(g.incidentEdges(node(v)))) {
            // Edge 5 from node 3 to node 7 puts end 10 at node 3 and end 11 at node 7.
            std::uint32_t x = g.sourceOf(e).id == v ? 2 * e.id : 2 * e.id + 1;
            // The source test alone would pick the even end at both meetings of a loop, leaving
            // its odd end without a node.
            if (g.sourceOf(e) == g.targetOf(e)) {
                x = loopSourceSeen[e.id] ? 2 * e.id + 1 : 2 * e.id;
                loopSourceSeen[e.id] = 1;
            }
            a.ends[i++] = x;
            a.endNode[x] = v;
        }
    }
}

} // namespace svl::detail::planarity
