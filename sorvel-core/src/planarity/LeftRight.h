#pragma once

#include <cstdint>
#include <vector>

#include "ArrayAllocator.h"

namespace svl::detail::planarity {

inline constexpr std::uint32_t NONE = 0xFFFFFFFFu;

/// A graph as a compact adjacency array. Nodes are 0 .. nodeCount-1; an edge end is
/// 2 * edgeId + side (side 0 at the source, 1 at the target). Edge ids may be sparse: only the
/// ends listed in `ends` are read. Loops and parallel edges are allowed.
struct Adjacency {
    std::uint32_t nodeCount = 0;
    /// The ends at node v are ends[first[v]] .. ends[first[v + 1] - 1]; size nodeCount + 1.
    IdArray first;
    IdArray ends;
    /// The node at each end; indexed by end, so at least 2 * (largest edge id + 1) long.
    IdArray endNode;
    /// Empty, or the node across each entry of `ends`: opposite[i] == endNode[ends[i] ^ 1],
    /// read in sequence where endNode would be read at scattered ends.
    IdArray opposite;

    std::uint32_t degree(std::uint32_t v) const { return first[v + 1] - first[v]; }
    std::uint32_t oppositeAt(std::size_t i) const {
        return opposite.empty() ? endNode[ends[i] ^ 1u] : opposite[i];
    }
};

/// True when g is planar. O(n + m), no recursion.
bool isPlanar(const Adjacency& g);

/// isPlanar(g); when not, `taken` receives the ends (one per edge, at the source the test gave
/// it; one edge of a group of parallels) of the edges the test had taken in when it failed, or
/// stays empty when the graph was refused before the test proper (too many edges).
bool isPlanar(const Adjacency& g, IdArray& taken);

/// True when g is planar; then `rotation` receives a planar rotation system in the layout of
/// g.ends: rotation[first[v]] .. rotation[first[v + 1] - 1] are the ends at v in cyclic order.
/// Faces are traced by leaving a node, entered at end x, along the end after x in its rotation.
/// Parallel edges come out as nested digons, loops as faces of one edge. When g is not planar,
/// `rotation` is left empty. O(n + m), no recursion.
bool embed(const Adjacency& g, IdArray& rotation);

/// embed(g, rotation), for callers that need nothing of g afterwards but nodeCount and `first`:
/// ends, endNode and opposite are emptied as soon as the engine has read them, which takes
/// about a fifth off the peak of an embedding.
bool embedReleasing(Adjacency& g, IdArray& rotation);

} // namespace svl::detail::planarity
