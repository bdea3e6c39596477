#include "planarity/Blocks.h"

#include <algorithm>

namespace svl::detail::planarity {

namespace {

using u32 = std::uint32_t;

// A node on the current search path with everything its scan reads, so that a step touches
// the stack top instead of five arrays indexed by node ids that are scattered across memory.
struct Frame {
    u32 node;
    u32 pos;
    u32 end;
    u32 parentEdge;
    u32 disc;
    u32 low;
};

} // namespace

Blocks findBlocks(const Adjacency& g, const IdArray& nodes) {
    Blocks result;
    result.blockOfEdge.assign(g.endNode.size() / 2, NONE);
    // Only the visit test and a back edge's target need the preorder number of any node.
    IdArray disc(g.nodeCount, NONE);
    Array<char> isCut(g.nodeCount, 0);
    Array<Frame> stack;
    IdArray edgeStack;
    const bool hasOpposite = !g.opposite.empty();
    const u32* ends = g.ends.data();
    const u32* first = g.first.data();
    u32 time = 0;
    for (u32 r : nodes) {
        if (disc[r] != NONE) {
            continue;
        }
        ++result.componentCount;
        result.roots.push_back(r);
        disc[r] = time;
        stack.push_back({r, first[r], first[r + 1], NONE, time, time});
        ++time;
        u32 rootChildren = 0;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.pos < f.end) {
                const u32 i = f.pos++;
                const u32 e = ends[i] >> 1;
                const u32 u = hasOpposite ? g.opposite[i] : g.endNode[ends[i] ^ 1u];
                if (e == f.parentEdge || u == f.node) {
                    continue;
                }
                const u32 du = disc[u];
                if (du == NONE) {
                    edgeStack.push_back(e);
                    disc[u] = time;
                    // f is not used past this point: the push may move the stack.
                    stack.push_back({u, first[u], first[u + 1], e, time, time});
                    ++time;
                } else if (du < f.disc) {
                    // A back edge, met first from its lower end; the ancestor skips it later.
                    edgeStack.push_back(e);
                    f.low = std::min(f.low, du);
                }
                continue;
            }
            const Frame done = f;
            stack.pop_back();
            if (done.parentEdge == NONE) {
                continue;
            }
            Frame& p = stack.back();
            p.low = std::min(p.low, done.low);
            if (done.low >= p.disc) {
                const u32 block = result.blockCount++;
                u32 top;
                do {
                    top = edgeStack.back();
                    edgeStack.pop_back();
                    result.blockOfEdge[top] = block;
                } while (top != done.parentEdge);
                if (stack.size() == 1) {
                    ++rootChildren;
                } else {
                    isCut[p.node] = 1;
                }
            }
        }
        if (rootChildren >= 2) {
            isCut[r] = 1;
        }
    }
    for (u32 v : nodes) {
        result.cutVertexCount += isCut[v] ? 1u : 0u;
    }
    return result;
}

} // namespace svl::detail::planarity
