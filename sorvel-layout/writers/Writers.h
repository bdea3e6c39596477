#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "InputGraph.h"
#include "Options.h"
#include "Output.h"

namespace svl::cli {

/// What a picture (SVG, PNG, PDF) shows beyond the drawing itself.
struct PictureSettings {
    LabelMode labels = LabelMode::AUTO;
    /// Pixels for SVG and PNG, points for PDF; 0 picks a size from the drawing.
    std::int64_t width = 0;
    std::int64_t height = 0;
    double dpi = 96.0;
    /// The smallest node distance at the picture's own size, in pixels; more spreads it out.
    double nodeGap = 16.0;
    /// Nodes drawn larger and ringed, labels in bold: a witness's branch nodes.
    std::vector<std::uint32_t> marked;
    /// One line above the drawing; none when empty.
    std::string caption;
};

/// A graph with an integer grid point per node, y upward, and how a picture of it looks.
struct Drawing {
    const InputGraph& graph;
    std::vector<std::int64_t> x;
    std::vector<std::int64_t> y;
    PictureSettings picture{};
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
/// A standalone SVG picture in grid units (y flipped); dots and lines keep their size on
/// screen when zoomed. Every node and edge has a tooltip, up to DETAILED_SVG_LIMIT of them.
void writeSvg(const Drawing& d, Sink& out);
/// Nodes plus edges up to which an SVG draws each edge as an element with a tooltip; larger
/// drawings draw edges as a few long paths, which keeps the file about a third the size and
/// a browser's panning smooth.
inline constexpr std::size_t DETAILED_SVG_LIMIT = 50000;
/// The same picture through cairo, as PNG or PDF, written through `out`.
void writePng(const Drawing& d, Sink& out);
void writePdf(const Drawing& d, Sink& out);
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
