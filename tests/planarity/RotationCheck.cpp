/*
 * Turns edge lists into adjacency arrays and decides whether a rotation over such an array is
 * planar. The two ends of an edge differ only in their lowest bit, so x ^ 1 crosses an edge in
 * either direction. The check first proves that the rotation permutes each node's ends, which the
 * face walk relies on to terminate, then counts faces and components and puts them into Euler's
 * formula.
 */
#include "RotationCheck.h"

#include <numeric>

namespace svl::test {

using detail::planarity::Adjacency;

Adjacency toAdjacency(const EdgeList& g) {
    Adjacency a;
    a.nodeCount = g.nodes;
    // Degrees are counted one slot ahead, so that the prefix sum turns them into start offsets.
    // For the edges 0-1 and 1-2 the counts 0, 1, 2, 1 become 0, 1, 3, 4, and node 1 owns slots 1
    // and 2, holding ends 1 and 2.
    a.first.assign(g.nodes + 1, 0);
    a.endNode.resize(2 * g.edges.size());
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        ++a.first[g.edges[i].first + 1];
        ++a.first[g.edges[i].second + 1];
        a.endNode[2 * i] = g.edges[i].first;
        a.endNode[2 * i + 1] = g.edges[i].second;
    }
    std::partial_sum(a.first.begin(), a.first.end(), a.first.begin());
    // A separate cursor per node, because first must keep the start offsets.
    std::vector<std::uint32_t> fill(a.first.begin(), a.first.end() - 1);
    a.ends.resize(2 * g.edges.size());
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        a.ends[fill[g.edges[i].first]++] = static_cast<std::uint32_t>(2 * i);
        a.ends[fill[g.edges[i].second]++] = static_cast<std::uint32_t>(2 * i + 1);
    }
    return a;
}

bool isPlanarRotation(const Adjacency& g, const detail::IdArray& rotation, std::string& why) {
    const std::size_t endCount = g.ends.size();
    if (rotation.size() != endCount) {
        why = "rotation has " + std::to_string(rotation.size()) + " entries for " +
              std::to_string(endCount) + " ends";
        return false;
    }
    std::vector<std::uint32_t> position(endCount, 0);
    std::vector<char> placed(endCount, 0);
    for (std::uint32_t v = 0; v < g.nodeCount; ++v) {
        for (std::uint32_t i = g.first[v]; i < g.first[v + 1]; ++i) {
            const std::uint32_t x = rotation[i];
            // The range check comes first since x indexes the other arrays. As the sizes are
            // equal, no repeat also means that no end is missing.
            if (x >= endCount || g.endNode[x] != v || placed[x]) {
                why = "rotation of node " + std::to_string(v) + " is not a permutation of its ends";
                return false;
            }
            placed[x] = 1;
            position[x] = i;
        }
    }
    auto after = [&](std::uint32_t x) {
        const std::uint32_t v = g.endNode[x];
        // The last end of a node is followed by its first.
        const std::uint32_t i = position[x] + 1 == g.first[v + 1] ? g.first[v] : position[x] + 1;
        return rotation[i];
    };
    std::vector<char> walked(endCount, 0);
    long faces = 0;
    for (std::uint32_t start = 0; start < endCount; ++start) {
        if (walked[start]) {
            continue;
        }
        ++faces;
        std::uint32_t x = start;
        // Crossing an edge and stepping to the next end are both one-to-one, so the walk must come
        // back to start. A single edge gives 0, 1, 0: one face.
        do {
            walked[x] = 1;
            x = after(x ^ 1u);
        } while (x != start);
    }
    // Components with at least one edge; an isolated node has no face to trace.
    std::vector<char> seen(g.nodeCount, 0);
    long components = 0;
    long nodes = 0;
    std::vector<std::uint32_t> stack;
    for (std::uint32_t r = 0; r < g.nodeCount; ++r) {
        if (seen[r] || g.degree(r) == 0) {
            continue;
        }
        ++components;
        seen[r] = 1;
        stack.push_back(r);
        while (!stack.empty()) {
            const std::uint32_t v = stack.back();
            stack.pop_back();
            ++nodes;
            for (std::uint32_t i = g.first[v]; i < g.first[v + 1]; ++i) {
                const std::uint32_t u = g.endNode[g.ends[i] ^ 1u];
                if (!seen[u]) {
                    seen[u] = 1;
                    stack.push_back(u);
                }
            }
        }
    }
    const long edges = static_cast<long>(endCount / 2);
    // No component can exceed 2 on the left side, so the total reaches 2 * components only if each
    // component does. Two triangles give 6 - 6 + 4 = 4; a graph without edges gives 0 = 0.
    if (nodes - edges + faces != 2 * components) {
        why = "Euler's formula fails: " + std::to_string(nodes) + " nodes, " +
              std::to_string(edges) + " edges, " + std::to_string(faces) + " faces, " +
              std::to_string(components) + " components";
        return false;
    }
    return true;
}

} // namespace svl::test
