#pragma once

#include <sorvel/SorvelExport.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace svl {

/// A point of a drawing on the integer grid.
struct GridPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

/// What is wrong with a drawing; kind NONE for a plane one. Indices are nodes (into the points)
/// and edges (into the edge list), a and b the two elements at fault.
struct DrawingFault {
    enum class Kind { NONE, SAME_POINT, THROUGH_NODE, CROSSING };
    Kind kind = Kind::NONE;
    std::uint32_t a = 0; // SAME_POINT: node; otherwise: edge
    std::uint32_t b = 0; // SAME_POINT and THROUGH_NODE: node; CROSSING: edge
};

/// Checks, with exact integer arithmetic, that the straight-line drawing with node i at
/// points[i] is plane: every node has its own point, no edge passes through a node other than
/// its ends, and no two edges share a point other than a common end (crossing, touching or
/// overlapping). A loop is reported as SAME_POINT of its node. Coordinates must lie within
/// +-2^60 and every end must be below points.size() (an edge with an end that is no node is
/// reported as crossing itself). A sweep line: O((n + m) log(n + m)) time, O(n + m) memory; it
/// reports some fault when there are several.
SVL_EXPORT DrawingFault
checkPlaneDrawing(const std::vector<GridPoint>& points,
                  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges);

} // namespace svl
