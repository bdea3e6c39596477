#pragma once

// The stages of the Readable frame, one file each: Components.cpp makes each component's
// copy, fallback and embedding; Snapping.cpp turns positions into checked grid
// points; Packing.cpp places the components and writes the result. Readable.cpp drives them
// and hands each component to the engine.

#include <sorvel/Graph.h>
#include <sorvel/GraphComponents.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PlaneDrawing.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "Engine.h"

namespace svl::readable {

using LocalEdges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

/// What the frame knows of one component of four or more nodes before the engine runs.
struct ComponentInput {
    EmbeddedGraph embedded;
    /// Kessan's drawing, on its own integer grid.
    std::vector<GridPoint> kessan;
};

/// Builds a graph of its own for the component's nodes and edges, draws it with Kessan and
/// embeds it. False when Kessan or the embedding refuses it (not planar, not simple).
bool prepareComponent(std::uint32_t nodeCount, const LocalEdges& edges, ComponentInput& out);

/// Positions for a component of at most three nodes, about a target edge apart.
std::vector<GridPoint> placeSmallComponent(std::uint32_t nodeCount, const LocalEdges& edges);

/// The mean edge length the frame snaps to, in grid units.
inline constexpr double TARGET_EDGE = 100.0;

/// Snaps `points` to the integer grid: scaled by a whole factor that brings the mean edge
/// close to TARGET_EDGE (never below 1, so an integer drawing is only stretched), made four
/// times larger while the rounding breaks the drawing and the grid stays small enough, then
/// moved so that the smallest coordinates are 0. True, with the points in `out`, when the
/// snapped drawing is plane by the exact check; false for a drawing that is not plane at any
/// tried scale, has a point that is not finite, or has an edge end beyond the points. A
/// function of its inputs alone: the check handed to the engine and the final result snap
/// alike. One exact check per scale tried.
bool snapPlane(const std::vector<Point>& points, const LocalEdges& edges,
               std::vector<GridPoint>& out);

/// For a drawing that passed the exact check on the integer grid: `points` becomes the same
/// drawing in doubles and `out` what snapPlane makes of it, without snapPlane's check. A whole
/// factor and a whole shift map a plane grid drawing onto a plane one, so the check could only
/// repeat what is known. (`out` is `plane` itself in the one case that could go otherwise, a
/// grid too large to snap.)
void snapCheckedGrid(const std::vector<GridPoint>& plane, const LocalEdges& edges,
                     std::vector<Point>& points, std::vector<GridPoint>& out);

/// The engine's positions for one component, snapped and checked: the engine's result when it
/// passes, else Kessan's drawing (checked in prepareComponent) snapped the same way.
void layOutComponent(const ComponentInput& input, const LocalEdges& edges,
                     std::vector<GridPoint>& out);

/// Places the components' drawings side by side (svl::packDrawings, a mean edge apart), checks
/// the whole drawing exactly and writes it into `layout`. points[i] is the point of
/// components.nodes[i] in its component's own drawing. False, with nothing written, when the
/// packed drawing fails the check.
bool packAndWrite(const GraphComponents& components, std::vector<GridPoint> points,
                  LayoutProperty& layout);

} // namespace svl::readable
