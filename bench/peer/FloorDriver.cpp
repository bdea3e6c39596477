// The least any layout must do: look at every edge once. Builds an adjacency array (counting
// sort of the edge ends) and runs one breadth-first search over every component; the layout's
// time divided by this one says how far it is from touching each edge a constant few times.

#include <cstdint>
#include <vector>

#include "Driver.h"

namespace {

// The sum of BFS depths, returned so the optimiser cannot drop the search.
std::uint64_t touchEveryEdge(const svl::test::EdgeList& g) {
    const unsigned n = g.nodes;
    std::vector<unsigned> first(n + 1, 0);
    for (const auto& [u, v] : g.edges) {
        ++first[u + 1];
        ++first[v + 1];
    }
    for (unsigned i = 0; i < n; ++i) {
        first[i + 1] += first[i];
    }
    std::vector<unsigned> neighbours(first[n]);
    std::vector<unsigned> fill(first.begin(), first.end() - 1);
    for (const auto& [u, v] : g.edges) {
        neighbours[fill[u]++] = v;
        neighbours[fill[v]++] = u;
    }

    constexpr unsigned UNSEEN = 0xFFFFFFFFu;
    std::vector<unsigned> depth(n, UNSEEN);
    std::vector<unsigned> queue;
    queue.reserve(n);
    std::uint64_t depthSum = 0;
    for (unsigned root = 0; root < n; ++root) {
        if (depth[root] != UNSEEN) {
            continue;
        }
        depth[root] = 0;
        queue.clear();
        queue.push_back(root);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const unsigned u = queue[head];
            depthSum += depth[u];
            for (unsigned i = first[u]; i < first[u + 1]; ++i) {
                const unsigned w = neighbours[i];
                if (depth[w] == UNSEEN) {
                    depth[w] = depth[u] + 1;
                    queue.push_back(w);
                }
            }
        }
    }
    return depthSum;
}

} // namespace

int main(int argc, char** argv) {
    using namespace svl::bench;
    DriverOptions options;
    svl::test::EdgeList list;
    if (!setUp(argc, argv, options, list)) {
        return 2;
    }
    if (!options.writeEdges.empty()) {
        if (!writeEdgeList(list, options.writeEdges)) {
            std::fprintf(stderr, "%s: cannot write\n", options.writeEdges.c_str());
            return 2;
        }
        return 0;
    }

    Report report;
    report.add("side", "floor");
    report.add("nodes", list.nodes);
    report.add("edges", list.edges.size());
    const auto start = Clock::now();
    const std::uint64_t depthSum = touchEveryEdge(list);
    report.add("layout_s", secondsSince(start));
    report.add("ok", 1);
    report.add("depth_sum", depthSum);
    report.add("peak_kib", peakMemoryKib());
    report.print();
    return 0;
}
