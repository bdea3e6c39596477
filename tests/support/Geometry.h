#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Generators.h"

namespace svl::test {

/// A grid point. Coordinates must fit in 32 bits, so that every orientation test is exact in
/// 128-bit arithmetic.
struct Point {
    std::int64_t x, y;
    friend bool operator==(const Point&, const Point&) = default;
};

/// The sign of the turn a -> b -> c: 1 counter-clockwise, -1 clockwise, 0 collinear. Exact.
int orientation(const Point& a, const Point& b, const Point& c);

/// True when the straight-line drawing of g with node v at pos[v] is plane: every node on its own
/// point, no edge through a node other than its ends, no two edges crossing, touching or
/// overlapping except that edges with a common end meet at that end. A loop or an edge end
/// >= g.nodes is never plane. On failure `why` names the first offending nodes or edges the
/// check met; on success it is left alone. pos.size() >= g.nodes.
/// A plane sweep over the nodes in (x, y) order: O((n + m) log(n + m)), every test exact.
bool isPlaneDrawing(const std::vector<Point>& pos, const EdgeList& g, std::string& why);

/// The same predicate by comparing every pair: O(n^2 + nm + m^2). A literal version for small
/// inputs and to test the sweep against.
bool isPlaneDrawingSlow(const std::vector<Point>& pos, const EdgeList& g, std::string& why);

} // namespace svl::test
