#pragma once

// How readable a straight-line drawing is, in figures a benchmark can compare between layouts.
//
// Every figure below is defined here; the command `drawing-quality` prints them for a graph file
// and a drawing file. The definitions are those of the project's reference measure (a Python
// script), so both give the same numbers on the same files, with two deliberate differences
// noted where they arise (decimal coordinates are exact here; sampled stress sources differ).
//
// Exactness: coordinates are read as exact fixed-point integers. Decimal text such as "12.375"
// or "1.5e-3" is scaled by 10^k, k the largest number of decimal places any coordinate of the
// drawing needs, so a drawing written with decimals (Graphviz's) is judged on exactly the points
// its file states, not on the binary doubles nearest to them. Every scaled coordinate must lie
// within ±2^61, so that differences fit in 62 bits and every orientation sign is exact in 128-bit
// integers. Crossings and contacts come from those signs alone; distances, angles and stress are
// computed in doubles from the same points.
//
// Cost: candidate pairs of edges come from an adaptive quadtree over the segments, each segment
// kept in every cell its closed segment touches, so two edges that meet share a leaf and no
// crossing or contact is missed. The edges at one hub are never paired with each other and do
// not count towards a cell's size, so stars and fans stay cheap. Time is near-linear on drawings
// without extreme crowding; many edges of different nodes through one small spot cost the
// square of their number. Only the cells still to be split are held in memory, so it stays
// near the input's size. Nothing recurses. Measured (Release): a grid method's drawing of a
// 10^5-node triangulation, 3 s and 60 MB; a star of 2*10^5 edges, 2 s.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace svl::quality {

/// A graph and a drawing of it. Nodes are 0 .. nodeCount() - 1; node v is at
/// (x[v], y[v]) / 10^scaleDigits. Edges join distinct nodes and appear once.
struct Drawing {
    std::vector<std::string> names;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<std::int64_t> x, y;
    int scaleDigits = 0;
    std::uint32_t nodeCount() const { return static_cast<std::uint32_t>(x.size()); }
};

/// The largest magnitude a scaled coordinate may have.
inline constexpr std::int64_t MAX_COORDINATE = std::int64_t{1} << 61;

struct ContactCounts {
    /// Pairs of edges whose relative interiors cross at a single point: the four orientation
    /// signs of their ends are all non-zero and opposite in pairs. Edges with a common end never
    /// cross.
    std::uint64_t crossings = 0;
    /// Every other forbidden meeting, each counted once per pair of elements:
    /// - two edges without a common end that meet (a T-junction, an end on the other edge,
    ///   ends at one point, a collinear overlap);
    /// - two edges with a common end u that leave u in the same direction (one folded onto the
    ///   other); a zero-length edge has no direction and folds onto nothing;
    /// - a node of degree 0 inside an edge (on it, but not at the position of either end);
    /// - two nodes at one point.
    /// A node of degree >= 1 on a foreign edge is counted through its edges, which touch it.
    std::uint64_t contacts = 0;
};

/// Exact crossing and contact counts. Near-linear (see the header comment).
ContactCounts countContacts(const Drawing& d);

/// The same counts by testing every pair of edges, of nodes and of degree-0 nodes and edges:
/// O(n^2 + m^2). A literal version to check the fast one against.
ContactCounts countContactsSlow(const Drawing& d);

struct StressOptions {
    /// Graphs of more nodes are measured from `sources` sampled nodes instead of all pairs.
    std::uint32_t allPairsUpTo = 1500;
    std::uint32_t sources = 500;
    /// Chooses the sampled sources (a deterministic generator, not the reference script's, so
    /// sampled values differ from the script's by the sampling error alone).
    std::uint64_t seed = 1;
};

/// Normalized stress against hop distances at the optimal scale:
///   (1/P) * sum over pairs (s* |p_i - p_j| / d_ij - 1)^2,
/// over the P ordered pairs (i, j), i != j, with j reachable from i (pairs in different
/// components are left out), i running over every node up to `allPairsUpTo` nodes and over
/// `sources` distinct sampled nodes beyond; s* is the scale minimising the sum. 0 is ideal.
/// NaN when no pair is connected; 1 when every connected pair is drawn at one point.
/// O(sources * (n + m)).
double normalizedStress(const Drawing& d, const StressOptions& options = {});

/// Every figure of a drawing. NaN marks a figure without meaning for this drawing (no node of
/// degree >= 2, no edge, fewer than two nodes); infinity one that is unbounded (a zero-length
/// edge in len_ratio, no node-edge pair in ne_ratio, a flat bounding box in aspect).
struct Quality {
    std::uint32_t n = 0;
    std::uint64_t m = 0;
    std::uint64_t crossings = 0; ///< see ContactCounts
    std::uint64_t contacts = 0;  ///< see ContactCounts
    /// Around each node of degree >= 2 its edges are sorted by direction (atan2, a zero-length
    /// edge pointing along +x) and its smallest angle is the least gap between consecutive
    /// directions, the wrap-around gap included. angMin: the least over all such nodes, in
    /// degrees; angMean: their mean, in degrees; angRatio: the mean of smallest angle divided by
    /// 360 / degree (1 when every node's edges are evenly spread).
    double angMin = 0;
    double angMean = 0;
    double angRatio = 0;
    /// Edge lengths: standard deviation (over all edges, not a sample) divided by the mean, and
    /// the longest divided by the shortest.
    double lenCv = 0;
    double lenRatio = 0;
    /// The smallest distance between two nodes, divided by the mean edge length.
    double nnRatio = 0;
    /// The smallest distance between a node and an edge not incident to it (as a closed
    /// segment), divided by the mean edge length.
    double neRatio = 0;
    /// Bounding-box area per node with the drawing scaled to a mean edge length of 1 (unscaled
    /// when there is no edge or the mean is 0).
    double area = 0;
    /// Long side of the bounding box divided by its short side.
    double aspect = 0;
    double stress = 0; ///< see normalizedStress
};

/// All figures. Near-linear apart from stress, O(sources * (n + m)).
Quality measureDrawing(const Drawing& d, const StressOptions& options = {});

/// Reads a graph as an edge list (`u v` per line, further columns ignored, `#` and `%` start
/// comment lines, a lone name is a node of degree 0) and a drawing as CSV (`node,x,y` rows, a
/// header row `node,x,y` optional, rows of fewer than three fields skipped, fields may be
/// double-quoted). Nodes are numbered in the order the graph file first names them; a drawing
/// row for a node the graph lacks adds it with degree 0. Loops are dropped and repeated edges
/// kept once, and `notes` says how many. False with `error` as `FILE:LINE: reason` on an
/// unreadable file, a malformed coordinate, a node without a position, a node given twice or
/// coordinates beyond MAX_COORDINATE once scaled.
bool readDrawing(const std::string& graphPath, const std::string& drawingPath, Drawing& out,
                 std::string& error, std::string& notes);

/// The same from text in memory; the paths are used in messages only.
bool parseDrawing(const std::string& graphText, const std::string& drawingText,
                  const std::string& graphName, const std::string& drawingName, Drawing& out,
                  std::string& error, std::string& notes);

} // namespace svl::quality
