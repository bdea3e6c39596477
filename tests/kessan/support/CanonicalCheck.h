#pragma once

// Checks the definition of a canonical ordering directly, by growing the outer boundary of
// the placed nodes as a linked path from order[0] to order[1].

#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace svl::test {

/// True when `order` is a canonical ordering of the planar map `map`: a permutation of its
/// nodes, order[0..2] a triangle, and each later node outside the placed part with at least
/// two placed neighbours that are consecutive on the boundary path from order[0] to order[1]
/// and consecutive around the node in the map's rotation; every node but the last has a
/// later neighbour. Otherwise false with the broken condition in `why`.
inline bool isCanonicalOrdering(Graph* map, const std::vector<node>& order, std::string& why) {
    const std::size_t n = order.size();
    if (n != map->nodeCount() || n < 3) {
        why = "order size " + std::to_string(n) + " for " + std::to_string(map->nodeCount());
        return false;
    }
    std::unordered_map<std::uint32_t, std::size_t> position;
    for (std::size_t i = 0; i < n; ++i) {
        if (!order[i].isValid() || !map->isElement(order[i]) ||
            !position.emplace(order[i].id, i).second) {
            why = "entry " + std::to_string(i) + " is invalid, foreign or repeated";
            return false;
        }
    }
    auto adjacent = [&](node a, node b) {
        for (node x : iterate(map->neighbourNodes(a))) {
            if (x == b) {
                return true;
            }
        }
        return false;
    };
    if (!adjacent(order[0], order[1]) || !adjacent(order[0], order[2]) ||
        !adjacent(order[1], order[2])) {
        why = "order[0..2] is not a triangle";
        return false;
    }
    // The boundary path from order[0] to order[1], without the edge between them.
    std::unordered_map<std::uint32_t, node> next;
    std::unordered_map<std::uint32_t, node> prev;
    next[order[0].id] = order[2];
    prev[order[2].id] = order[0];
    next[order[2].id] = order[1];
    prev[order[1].id] = order[2];
    for (std::size_t k = 3; k < n; ++k) {
        const node vk = order[k];
        std::vector<bool> earlierAround;
        std::unordered_set<std::uint32_t> earlier;
        bool hasLater = false;
        for (node x : iterate(map->neighbourNodes(vk))) {
            const bool isEarlier = position.at(x.id) < k;
            earlierAround.push_back(isEarlier);
            if (isEarlier) {
                earlier.insert(x.id);
            } else {
                hasLater = true;
            }
        }
        const std::string at = "node at " + std::to_string(k) + ": ";
        if (earlier.size() < 2) {
            why = at + "fewer than two earlier neighbours";
            return false;
        }
        if (!hasLater && k + 1 != n) {
            why = at + "no later neighbour";
            return false;
        }
        unsigned runs = 0;
        for (std::size_t i = 0; i < earlierAround.size(); ++i) {
            if (earlierAround[i] &&
                !earlierAround[(i + earlierAround.size() - 1) % earlierAround.size()]) {
                ++runs;
            }
        }
        if (runs > 1) {
            why = at + "earlier neighbours not consecutive around it";
            return false;
        }
        // Every earlier neighbour must be on the boundary, and they must form one stretch.
        node some = node(*earlier.begin());
        if (some != order[0] && prev.count(some.id) == 0) {
            why = at + "an earlier neighbour is not on the boundary";
            return false;
        }
        node left = some;
        std::size_t seen = 1;
        while (left != order[0] && earlier.count(prev.at(left.id).id) != 0) {
            left = prev.at(left.id);
            ++seen;
        }
        node right = some;
        while (right != order[1] && earlier.count(next.at(right.id).id) != 0) {
            right = next.at(right.id);
            ++seen;
        }
        if (seen != earlier.size()) {
            why = at + "earlier neighbours not consecutive on the boundary";
            return false;
        }
        for (node c = next.at(left.id); c != right;) {
            const node after = next.at(c.id);
            next.erase(c.id);
            prev.erase(c.id);
            c = after;
        }
        next[left.id] = vk;
        prev[vk.id] = left;
        next[vk.id] = right;
        prev[right.id] = vk;
    }
    return true;
}

} // namespace svl::test
