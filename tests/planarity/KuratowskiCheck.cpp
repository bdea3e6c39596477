/*
 * Decides whether a list of edges is a subdivision of K5 or K3,3 lying inside a given graph. It
 * first checks the edges one by one and gathers them around their nodes, then uses the degrees to
 * find the branch nodes, and last walks the paths between those and tests which pairs they join.
 * Each stage relies on the earlier ones having passed, so their order matters.
 */
#include "KuratowskiCheck.h"

#include <algorithm>
#include <map>
#include <set>

namespace svl::test {

namespace {

// Puts the smaller end first, so that both directions of an edge compare equal in the sets.
std::pair<unsigned, unsigned> sorted(std::pair<unsigned, unsigned> e) {
    return {std::min(e.first, e.second), std::max(e.first, e.second)};
}

std::string edgeText(std::pair<unsigned, unsigned> e) {
    return std::to_string(e.first) + "-" + std::to_string(e.second);
}

} // namespace

std::string kuratowskiKindIn(const EdgeList& input,
                             const std::vector<std::pair<unsigned, unsigned>>& witness,
                             std::string& why) {
    std::set<std::pair<unsigned, unsigned>> inInput;
    for (auto e : input.edges) {
        inInput.insert(sorted(e));
    }
    std::set<std::pair<unsigned, unsigned>> seen;
    // For each node, its neighbours in the witness, each with the index of the edge leading there.
    // The walk below needs that index to mark edges.
    std::map<unsigned, std::vector<std::pair<unsigned, std::size_t>>> around;
    for (std::size_t i = 0; i < witness.size(); ++i) {
        auto e = sorted(witness[i]);
        if (e.first == e.second) {
            why = "loop " + edgeText(e);
            return "";
        }
        if (!inInput.contains(e)) {
            why = "edge " + edgeText(e) + " is not in the input";
            return "";
        }
        if (!seen.insert(e).second) {
            why = "edge " + edgeText(e) + " appears twice";
            return "";
        }
        around[e.first].emplace_back(e.second, i);
        around[e.second].emplace_back(e.first, i);
    }
    std::vector<unsigned> branches;
    // Inner path nodes have degree two and branch nodes more, so a dangling end fails here. An
    // empty witness gets through with no branch nodes and is turned away by the count below.
    for (const auto& [v, list] : around) {
        if (list.size() >= 3) {
            branches.push_back(v);
        } else if (list.size() != 2) {
            why = "node " + std::to_string(v) + " has degree " + std::to_string(list.size());
            return "";
        }
    }
    const bool k5 = branches.size() == 5;
    if (!k5 && branches.size() != 6) {
        why = std::to_string(branches.size()) + " nodes of degree 3 or more";
        return "";
    }
    const std::size_t want = k5 ? 4 : 3;
    std::map<unsigned, std::size_t> index;
    for (unsigned b : branches) {
        if (around[b].size() != want) {
            why = "branch node " + std::to_string(b) + " has degree " +
                  std::to_string(around[b].size());
            return "";
        }
        // The right side of an assignment is evaluated first, so the size is read before b is
        // inserted and the branch nodes are numbered from 0 in ascending order.
        index[b] = index.size();
    }
    // Walks every path from its branch node to the next one through nodes of degree two.
    std::vector<char> walked(witness.size(), 0);
    std::set<std::pair<std::size_t, std::size_t>> joined;
    std::size_t walkedCount = 0;
    for (unsigned b : branches) {
        for (auto [next, e] : around[b]) {
            unsigned previous = b, current = next;
            std::size_t edgeIndex = e;
            // Ends at the first branch node reached. The nodes passed on the way have exactly two
            // entries in around, so there is just one way on.
            for (;;) {
                if (!walked[edgeIndex]) {
                    walked[edgeIndex] = 1;
                    ++walkedCount;
                }
                if (index.contains(current)) {
                    break;
                }
                // Takes the entry we did not arrive by. Coming from node 0 over edge 3 to a node
                // with entries (0, 3) and (1, 4), the walk goes on to node 1 over edge 4.
                const auto& two = around[current];
                auto step =
                    two[0].first == previous && two[0].second == edgeIndex ? two[1] : two[0];
                previous = current;
                current = step.first;
                edgeIndex = step.second;
            }
            if (current == b) {
                why = "a path from branch node " + std::to_string(b) + " returns to it";
                return "";
            }
            auto pair = std::minmax(index[b], index[current]);
            joined.insert({pair.first, pair.second});
        }
    }
    // A separate cycle has only nodes of degree two and so passes the degree checks, but no walk
    // from a branch node reaches it.
    if (walkedCount != witness.size()) {
        why = "edges on no path between branch nodes (a cycle apart)";
        return "";
    }
    // Each path was walked from both ends, so `joined` holds each pair once.
    std::size_t paths = 0;
    for (unsigned b : branches) {
        paths += around[b].size();
    }
    // For K5 the degrees add up to 20 and 10 pairs are needed, for K3,3 to 18 and 9. A doubled
    // path collapses to one pair in the set and leaves too few. Ten distinct pairs among five
    // nodes are all there are, so K5 needs no further test.
    if (joined.size() * 2 != paths) {
        why = "two paths join the same two branch nodes";
        return "";
    }
    if (k5) {
        return "K5";
    }
    // K3,3: the branch nodes not joined to the first one are its side.
    std::vector<int> side(6, 1);
    side[0] = 0;
    for (std::size_t i = 1; i < 6; ++i) {
        side[i] = joined.contains({0, i}) ? 1 : 0;
    }
    if (std::count(side.begin(), side.end(), 0) != 3) {
        why = "the branch nodes do not split into two sides of three";
        return "";
    }
    // Degrees alone would let a triangular prism through. With triangles 0-1-2 and 3-4-5 joined by
    // 0-3, 1-4 and 2-5, the side of node 0 is {0, 4, 5}, and the path 4-5 gives it away.
    for (auto [a, b] : joined) {
        if (side[a] == side[b]) {
            why = "a path joins two branch nodes of the same side";
            return "";
        }
    }
    return "K3,3";
}

} // namespace svl::test
