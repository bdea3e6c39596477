#pragma once

#include <cstdint>
#include <string_view>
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
/// NetworkX node-link data with x and y on each node. The edges go under both "links" and
/// "edges", the keys older and newer NetworkX releases read by default.
void writeJson(const Drawing& d, Sink& out);
/// An undirected DOT graph with pos="x,y!" in points, for `neato -n2`.
void writeDot(const Drawing& d, Sink& out);
/// A standalone SVG picture in grid units (y flipped), scaled by its width and height.
void writeSvg(const Drawing& d, Sink& out);
/// One self-contained HTML page that shows the drawing interactively: viewer.js and the drawing
/// as base64 typed arrays, every name escaped for the <script> element it sits in.
void writeHtml(const Drawing& d, Sink& out);
/// `source,target,line` per edge: a witness in CSV, where node rows would lose the edges.
void writeCsvEdges(const InputGraph& g, Sink& out);

/// Points of the grid that a DOT drawing uses per grid unit, so that neato -n2 draws it at a
/// legible size.
std::int64_t dotScale(const Drawing& d);

/// The viewer the HTML page runs: viewer.js as the build embedded it.
std::string_view viewerScript();

} // namespace svl::cli
