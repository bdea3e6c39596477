#pragma once

#include <sorvel/PlaneDrawing.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace svl::cli {

// The tool's names for the core's exact check.
using GridPoint = svl::GridPoint;
using DrawingFault = svl::DrawingFault;

inline DrawingFault
checkDrawing(const std::vector<GridPoint>& points,
             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges) {
    return svl::checkPlaneDrawing(points, edges);
}

} // namespace svl::cli
