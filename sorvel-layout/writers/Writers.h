#pragma once

#include <cstdint>
#include <vector>

#include "InputGraph.h"
#include "Output.h"

namespace svl::cli {

/// A graph with an integer grid point per node, y upward.
struct Drawing {
    const InputGraph& graph;
    std::vector<std::int64_t> x;
    std::vector<std::int64_t> y;
};

/// Each writer writes every node in input order under its own name, escaped for its format.
/// `node,x,y`, RFC 4180 quoting.
void writeCsv(const Drawing& d, Sink& out);
/// NetworkX node-link data with x and y on each node, the input's attributes, `directed` as read
/// and the edges under "links", as NetworkX writes them; a multigraph when edges repeat.
void writeJson(const Drawing& d, Sink& out);
/// The input graph in DOT (directed as read, its attributes kept) with pos="x,y!" in points,
/// for `neato -n2`.
void writeDot(const Drawing& d, Sink& out);
/// GraphML with the input's keys and data and `x`, `y` node keys (doubles), as Gephi and yEd
/// read them.
void writeGraphml(const Drawing& d, Sink& out);
/// A standalone SVG picture in grid units (y flipped), scaled by its width and height.
void writeSvg(const Drawing& d, Sink& out);
/// `source,target,line` per edge: a witness in CSV, where node rows would lose the edges.
void writeCsvEdges(const InputGraph& g, Sink& out);

/// Points of the grid that a DOT drawing uses per grid unit, so that neato -n2 draws it at a
/// legible size.
std::int64_t dotScale(const Drawing& d);

} // namespace svl::cli
