#pragma once

#include <sorvel/PlaneDrawing.h>
#include <sorvel/SorvelExport.h>

#include <cstdint>
#include <vector>

namespace svl {

/// The extent of one drawing on the integer grid: its points lie within [minX, maxX] x
/// [minY, maxY]. A drawing of one point has an empty box (minX == maxX, minY == maxY).
struct DrawingBox {
    std::int64_t minX = 0;
    std::int64_t minY = 0;
    std::int64_t maxX = 0;
    std::int64_t maxY = 0;
};

/// The box of `points`; the empty box at the origin when there are none. O(n).
SVL_EXPORT DrawingBox boxOf(const std::vector<GridPoint>& points);

/// Integer offsets that place drawings side by side: box i moved by offsets[i] lies in the
/// quadrant x, y >= 0, and any two moved boxes are at least `gap` apart in x or in y, so plane
/// drawings inside them stay plane together. Shelves from the top down, each filled from left
/// to right, the taller (then wider) boxes first, so the largest drawing sits at the top left;
/// one-point boxes (isolated nodes) come last, in a grid of their own with `gap` between
/// points. The shelf width is chosen so that the whole is close to a square. `gap` below 1
/// counts as 1. Deterministic; O(k log k) for k boxes.
SVL_EXPORT std::vector<GridPoint> packDrawings(const std::vector<DrawingBox>& boxes,
                                               std::int64_t gap);

} // namespace svl
