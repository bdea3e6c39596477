#include "planarity/Blocks.h"

#include <algorithm>

namespace svl::detail::planarity {

Blocks findBlocks(const Adjacency& g, const std::vector<std::uint32_t>& nodes) {
    Blocks result;
    result.blockOfEdge.assign(g.endNode.size() / 2, NONE);
    std::vector<std::uint32_t> disc(g.nodeCount, NONE);
    std::vector<std::uint32_t> low(g.nodeCount, 0);
    std::vector<std::uint32_t> parentEdge(g.nodeCount, NONE);
    std::vector<std::uint32_t> pos(g.nodeCount, 0);
    std::vector<char> isCut(g.nodeCount, 0);
    std::vector<std::uint32_t> stack;
    std::vector<std::uint32_t> edgeStack;
    std::uint32_t time = 0;
    for (std::uint32_t r : nodes) {
        if (disc[r] != NONE) {
            continue;
        }
        ++result.componentCount;
        disc[r] = low[r] = time++;
        pos[r] = g.first[r];
        std::uint32_t rootChildren = 0;
        stack.push_back(r);
        while (!stack.empty()) {
            const std::uint32_t v = stack.back();
            if (pos[v] < g.first[v + 1]) {
                const std::uint32_t i = pos[v]++;
                const std::uint32_t x = g.ends[i];
                const std::uint32_t e = x >> 1;
                const std::uint32_t u = g.oppositeAt(i);
                if (e == parentEdge[v] || u == v) {
                    continue;
                }
                if (disc[u] == NONE) {
                    edgeStack.push_back(e);
                    parentEdge[u] = e;
                    disc[u] = low[u] = time++;
                    pos[u] = g.first[u];
                    stack.push_back(u);
                } else if (disc[u] < disc[v]) {
                    // A back edge, met first from its lower end; the ancestor skips it later.
                    edgeStack.push_back(e);
                    low[v] = std::min(low[v], disc[u]);
                }
                continue;
            }
            stack.pop_back();
            if (parentEdge[v] == NONE) {
                continue;
            }
            const std::uint32_t e = parentEdge[v];
            const std::uint32_t p = g.endNode[2 * e] == v ? g.endNode[2 * e + 1] : g.endNode[2 * e];
            low[p] = std::min(low[p], low[v]);
            if (low[v] >= disc[p]) {
                const std::uint32_t block = result.blockCount++;
                std::uint32_t f;
                do {
                    f = edgeStack.back();
                    edgeStack.pop_back();
                    result.blockOfEdge[f] = block;
                } while (f != e);
                if (p == r) {
                    ++rootChildren;
                } else {
                    isCut[p] = 1;
                }
            }
        }
        if (rootChildren >= 2) {
            isCut[r] = 1;
        }
    }
    for (std::uint32_t v : nodes) {
        result.cutVertexCount += isCut[v] ? 1u : 0u;
    }
    return result;
}

} // namespace svl::detail::planarity
