// Union-find over the node ids, then a counting sort of nodes and edges by component.

#include <sorvel/GraphComponents.h>
#include <sorvel/Iterator.h>

#include <algorithm>
#include <limits>

namespace svl {
namespace {

constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

/// The root of x's set, halving the path on the way: no recursion, near-constant time.
std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

} // namespace

GraphComponents splitComponents(const Graph& g) {
    GraphComponents c;
    const std::uint32_t bound = g.nodeIdBound();
    c.nodes.reserve(g.nodeCount());
    for (node n : iterate(g.allNodes())) {
        c.nodes.push_back(n);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    ends.reserve(g.edgeCount());
    for (edge e : iterate(g.allEdges())) {
        ends.emplace_back(g.sourceOf(e).id, g.targetOf(e).id);
    }

    // Union by id, then every set is named after the first of its nodes in allNodes order.
    std::vector<std::uint32_t> parent(bound, NONE);
    for (node n : c.nodes) {
        parent[n.id] = n.id;
    }
    for (auto [u, v] : ends) {
        const std::uint32_t a = findRoot(parent, u);
        const std::uint32_t b = findRoot(parent, v);
        if (a != b) {
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
    // componentOf and the position of each node in its component, by id; parent's room is
    // reused for the component of each root.
    std::vector<std::uint32_t> componentOf(bound, NONE);
    std::vector<std::uint32_t> local(bound, NONE);
    std::vector<std::uint32_t> sizes;
    for (node n : c.nodes) {
        const std::uint32_t root = findRoot(parent, n.id);
        if (componentOf[root] == NONE) {
            componentOf[root] = static_cast<std::uint32_t>(sizes.size());
            sizes.push_back(0);
        }
        componentOf[n.id] = componentOf[root];
        local[n.id] = sizes[componentOf[n.id]]++;
    }
    std::vector<std::uint32_t>().swap(parent);

    const auto count = static_cast<std::uint32_t>(sizes.size());
    c.nodeBegin.assign(count + 1, 0);
    for (std::uint32_t k = 0; k < count; ++k) {
        c.nodeBegin[k + 1] = c.nodeBegin[k] + sizes[k];
    }
    std::vector<node> byComponent(c.nodes.size());
    for (node n : c.nodes) {
        byComponent[c.nodeBegin[componentOf[n.id]] + local[n.id]] = n;
    }
    c.nodes.swap(byComponent);

    c.edgeBegin.assign(count + 1, 0);
    for (auto [u, v] : ends) {
        ++c.edgeBegin[componentOf[u] + 1];
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        c.edgeBegin[k + 1] += c.edgeBegin[k];
    }
    c.edges.resize(ends.size());
    std::vector<std::uint32_t> next(c.edgeBegin.begin(), c.edgeBegin.end() - 1);
    for (auto [u, v] : ends) {
        c.edges[next[componentOf[u]]++] = {local[u], local[v]};
    }
    return c;
}

} // namespace svl
