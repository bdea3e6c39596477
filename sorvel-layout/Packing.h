#pragma once

#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>

#include <string>

namespace svl::cli {

/// Lays out every connected component of `graph` on a graph of its own with the registered
/// layout `algorithm` (a lone node is placed without it) and packs the drawings side by side
/// with integer offsets (svl::packDrawings, about a mean edge apart), writing the result into
/// `layout`. Plane drawings on the integer grid stay plane and on the grid. False when the
/// layout is unknown, refuses a component or fails on one; `layout` is then left as it was.
/// `graph` is only read.
bool layOutEachComponent(const Graph& graph, const std::string& algorithm, LayoutProperty& layout);

} // namespace svl::cli
