#pragma once

// The meeting point of the Readable plugin's frame (components, embedding, snapping, exact
// checks, packing) and its layout engine (start, refinement). The frame hands the engine one
// connected component at a time, already embedded; the engine hands back positions in doubles
// and never needs the framework.

#include <cstdint>
#include <functional>
#include <vector>

namespace svl::readable {

/// A connected simple planar graph of at least three nodes with a planar embedding: the
/// neighbours of v are adjacency[offsets[v] .. offsets[v + 1]), in their cyclic order around v
/// (every face is traced the same way round). Each edge appears once from each end.
struct EmbeddedGraph {
    std::vector<std::uint32_t> offsets;   // nodeCount() + 1 entries
    std::vector<std::uint32_t> adjacency; // 2 m entries
    std::uint32_t nodeCount() const { return static_cast<std::uint32_t>(offsets.size() - 1); }
};

struct Point {
    double x = 0;
    double y = 0;
};

/// True when `points`, snapped to the integer grid exactly as the frame will snap the final
/// result, form a plane drawing of the graph (no crossing, no node on a foreign edge, no two
/// nodes on one point), decided with exact arithmetic.
using PlaneCheck = std::function<bool(const std::vector<Point>&)>;

/// Readable positions for every node of `g`. `fallback` is a plane drawing of `g` (Kessan's),
/// which passes `isPlane`. The result is one that passed `isPlane`: the last drawing the engine
/// verified, at worst `fallback`. Deterministic: the same input gives the same positions.
std::vector<Point> layoutReadable(const EmbeddedGraph& g, const std::vector<Point>& fallback,
                                  const PlaneCheck& isPlane);

} // namespace svl::readable
