#pragma once

// The engine's stages, private to it: the barycentric start and the bounded refinement.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Engine.h"

namespace svl::readable::detail {

/// The faces of an embedded graph: dart p runs from the node whose adjacency range holds p to
/// adjacency[p]; twin[p] is the dart back, next[p] the following dart on the same face.
struct Darts {
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> twin;
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> faceOf;
    std::vector<std::uint32_t> faceStart; // a dart of each face
    std::vector<std::uint32_t> faceSize;
};

/// The point of segment ab nearest to v: its share t along ab (0 at a, 1 at b) and the offset
/// (dx, dy) from v to it. Inline: the refinement asks for it once per nearby node-edge pair.
struct SegmentFoot {
    double t, dx, dy;
    double squared() const { return dx * dx + dy * dy; }
};
inline SegmentFoot footOnSegment(const Point& v, const Point& a, const Point& b) {
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    const double t =
        std::clamp(len2 > 0 ? ((v.x - a.x) * ex + (v.y - a.y) * ey) / len2 : 0.0, 0.0, 1.0);
    return {t, a.x + t * ex - v.x, a.y + t * ey - v.y};
}

/// The smallest box holding every point of a drawing.
struct Box {
    double left, low, right, high;
    double extent() const { return std::max(right - left, high - low); }
};
/// x must not be empty.
inline Box boundingBox(const std::vector<Point>& x) {
    Box box{x[0].x, x[0].y, x[0].x, x[0].y};
    for (const Point& p : x) {
        box.left = std::min(box.left, p.x);
        box.low = std::min(box.low, p.y);
        box.right = std::max(box.right, p.x);
        box.high = std::max(box.high, p.y);
    }
    return box;
}
/// Stretches x by `factor` about the box's lower left corner, which moves to the origin.
inline void stretchFromCorner(std::vector<Point>& x, const Box& box, double factor) {
    for (Point& p : x) {
        p = {(p.x - box.left) * factor, (p.y - box.low) * factor};
    }
}

/// Breadth-first hop distances from `source` into dist[0 .. n), UINT32_MAX where unreachable;
/// `queue` is scratch, kept by the caller so repeated calls do not allocate. O(n + m).
void hopDistances(const EmbeddedGraph& g, std::uint32_t source, std::uint32_t* dist,
                  std::vector<std::uint32_t>& queue);

/// O(m log maxDegree).
Darts traceFaces(const EmbeddedGraph& g);

/// A simple supergraph of g in which every face is a triangle but the outer one, the largest
/// face of g (or a ring of new nodes along it, when its walk meets a node twice).
struct Supergraph {
    std::uint32_t nodeCount = 0; // the nodes of g first, then the added ones
    struct WeightedEdge {
        std::uint32_t a, b;
        double w;
    };
    std::vector<WeightedEdge> edges;
    /// Three nodes each, every face but the outer one, all in the sense faces are traced; when
    /// the outer face is a triangle it comes last, traced the same way (so turning the other
    /// way in a drawing).
    std::vector<std::uint32_t> triangles;
    std::size_t innerTriangles = 0;
    std::vector<std::uint32_t> outer; // the outer face's walk
    struct Rows {
        std::vector<std::uint32_t> start;
        std::vector<std::uint32_t> column;
        std::vector<std::uint32_t> edgeOf;
    } rows;
};

/// O(n + m).
Supergraph buildSupergraph(const EmbeddedGraph& g, const Darts& darts);

/// A barycentric drawing of `s` with its outer face on a circle, solved in doubles; changes the
/// weights of `s`. False when the doubles do not show every inner triangle turned the same way
/// with a safe margin: the drawing may then have collapsed and is not used. On true, `points`
/// holds a plane drawing of s (one point per node of s).
bool barycentricStart(Supergraph& s, std::vector<Point>& points);

/// As barycentricStart, with the outer walk's nodes held at `corners` (one each, in the order
/// of s.outer), which must form a strictly convex polygon for the drawing to be plane.
bool barycentricStart(Supergraph& s, const std::vector<Point>& corners, std::vector<Point>& points);

/// What hubStart found: no hub; a hub amid its neighbours and nothing else (wheels, fans,
/// stars), a drawing no refinement improves on for a reader; a hub outside the rest; or a hub
/// it could not draw.
enum class HubShape { None, Wheel, Apex, Undrawn };

/// For a graph with a hub (a node joined to a tenth of the nodes or more, the first of the
/// highest degree): the hub at the centre of a circle carrying its neighbours, when nothing
/// else is in the graph and the other edges make paths, or one cycle through them all, laid
/// along the circle (wheels, fans, stars); else, when removing the hub leaves a graph whose face
/// around it is a simple cycle, that graph's barycentric drawing inside a convex polygon
/// that the hub, outside it, sees whole but for one side (bipyramids, apexes over a planar
/// graph's outer cycle); pieces that hang into that face by one node and reach no spoke are
/// turned into another face first. Plane by construction as long as the doubles are faithful (the
/// barycentric part checked as barycentricStart); None or Undrawn, `points` untouched,
/// otherwise.
/// O(n + m) plus one barycentric solve.
HubShape hubStart(const EmbeddedGraph& g, std::vector<Point>& points);

/// For a tree, a layered drawing that is plane exactly (rows by depth from a centre, strips by
/// leaves); false, with `points` untouched, when g is not a tree. O(n).
bool layeredTreeStart(const EmbeddedGraph& g, std::vector<Point>& points);

/// An unconstrained stress layout of g, blind to crossings: the shape the later starts try to
/// keep, and the pivots' hop distances it was made from (dist[i * n + v] from pivots[i]).
struct StressModel {
    std::vector<Point> points;
    std::vector<std::uint32_t> pivots;
    std::vector<std::uint32_t> dist;
};

/// Pivot MDS, then sparse stress majorization. Deterministic; O(pivots * (n + m) * sweeps),
/// pivots at most 48.
StressModel stressLayout(const EmbeddedGraph& g);

/// The normalized stress of the drawing x of g at its best scale over the model's terms (the
/// edges and every node's hop distance to each pivot, weighted 1 / d^2): the sampled stress
/// a reader of the drawing sees. O(pivots * n + m).
double modelStress(const EmbeddedGraph& g, const StressModel& model, const std::vector<Point>& x);

/// Floater's shape-preserving drawing ("Parametrization and smooth approximation of surface
/// triangulations", 1997, with mean value coordinates, 2003) of a triangulated supergraph of g:
/// a Tutte drawing whose weights reproduce `model` (one point per node of g) around each node
/// where they can, positive fall-back weights where they cannot, so the exact result is an
/// embedding whatever the model. The outer face is the face of g whose model polygon has the
/// largest area, or `outerFace` when it names a face of `darts`. False when the doubles do not
/// show every inner triangle turned the same way (as barycentricStart); on true, `points` holds
/// one point per node of g.
bool shapePreservingStart(const EmbeddedGraph& g, const Darts& darts,
                          const std::vector<Point>& model, bool isOuterRinged,
                          std::vector<Point>& points, std::uint32_t outerFace = UINT32_MAX);

/// For a triangulation: coarsens it level by level (an independent set of inner nodes of
/// degree at most five out, each hole closed by a fan of diagonals that are not yet edges),
/// draws the coarsest with shapePreservingStart, then puts each level back, each node at the
/// centroid of the kernel of its neighbours' polygon (never empty for five corners or fewer),
/// and moves every node present part way to its own kernel's centroid, many sweeps on coarse
/// levels and few on fine ones; each such move keeps the drawing plane and gives crowded
/// corners room. The outer face (the one the model draws largest) is never touched. Plane as
/// long as the doubles are faithful: check it. False when g is not a triangulation or a level
/// cannot be drawn. O((n + m) * levels) plus a bounded number of moves per level and the
/// coarsest graph's solve. With `isWeighted`, a node's target is not its kernel's centroid
/// but the point, drawn toward it, where the triangles around it share their area as the
/// nodes still to come inside them ask (deep nests get room early, empty wedges shrink);
/// that starves empty triangles, so where it fails the check the even form may still pass.
/// With `levelSteps` as well, every weighted level but the finest gets that many steps of
/// evenLevelLengths after it is smoothed: O(levelSteps (n + m) levels) more. The outer face
/// is `outerFace` when it names a face of `darts`, else the one the model draws largest.
bool multilevelStart(const EmbeddedGraph& g, const Darts& darts, const std::vector<Point>& model,
                     std::vector<Point>& points, bool isWeighted = true,
                     std::uint32_t levelSteps = 0, std::uint32_t outerFace = UINT32_MAX);

/// The multilevel start for a graph that is not a triangulation: its supergraph (every inner
/// face a triangle) closed by one node beyond the outer face, drawn by multilevelStart, its
/// own nodes' places kept. False where that start fails. O(n + m) more than multilevelStart
/// on a graph of O(n + m) nodes.
bool closedMultilevelStart(const EmbeddedGraph& g, const Darts& darts,
                           const std::vector<Point>& model, std::vector<Point>& points,
                           bool isWeighted, std::uint32_t levelSteps);

/// The face whose nodes' degrees sum highest (the first such). O(m).
std::uint32_t faceOfLargestDegree(const EmbeddedGraph& g, const Darts& darts);

/// As the other buildSupergraph, with face `outerFace` of `darts` as the outer one; when
/// `isOuterRinged`, that face gets a ring of new nodes, one per corner, which becomes the
/// outer face, so every node of g is free to move in a Tutte drawing.
Supergraph buildSupergraph(const EmbeddedGraph& g, const Darts& darts, std::uint32_t outerFace,
                           bool isOuterRinged);

/// For a tree, a radial drawing: the middle of a longest path at the centre, each node on the
/// circle of its depth inside a wedge as wide as its share of the leaves. Not always plane
/// (an edge near the root may cut a neighbouring wedge's corner): check it. False, with
/// `points` untouched, when g is not a tree. O(n).
bool radialTreeStart(const EmbeddedGraph& g, std::vector<Point>& points);

/// Whether the drawing shows every inner triangle of s turned the same way, with a margin.
bool trianglesAgree(const Supergraph& s, const std::vector<Point>& x);

struct RefineResult {
    std::vector<Point> points;
    bool isVerified = false;
    double stress = 0; // the refinement's own sparse stress of points, at their best scale
};

/// The refinement's sparse stress of any drawing of g, at its best scale. O(n * pivots).
double sparseStress(const EmbeddedGraph& g, const std::vector<Point>& x);

/// Moves the nodes of a plane drawing `start` of g toward lower stress, never by more than the
/// clearance rule allows, so every intermediate drawing stays plane in exact terms as long as
/// the doubles are faithful; `isPlane` decides which of them may be returned.
RefineResult refine(const EmbeddedGraph& g, std::vector<Point> start, const PlaneCheck& isPlane);

/// Opens the narrowest node-edge gaps of a plane drawing x of g a little, moving only the nodes
/// at them, under the same clearance rule; x is replaced only when `isPlane` accepts the result.
/// O((n + m) log(n + m)) per sweep, a few sweeps.
bool widenGaps(const EmbeddedGraph& g, std::vector<Point>& x, const PlaneCheck& isPlane);

/// Levels of hop depth for layeredStart, with the face to put outside.
struct Layering {
    std::uint32_t outerFace = 0;
    std::vector<std::uint32_t> level; // per node of g
};

/// Two layerings of g: rings by hop distance from a face at one end of the graph (the face
/// whose nodes have the largest mean hop eccentricity, estimated by two sweeps), that face
/// outside; and rings by hop distance from the nearer of two ends (that face and the one
/// farthest from it), the face between them outside. None for a graph of more than 2000
/// nodes or one whose estimated hop diameter is under three times the square root of n: only
/// long thin graphs nest deep enough to need them. O(n + m).
std::vector<Layering> nestLayerings(const EmbeddedGraph& g, const Darts& darts);

/// A Tutte drawing of a triangulated supergraph of g with the layering's outer face on a
/// circle, in which the edges within a level (and those to added face centres) weigh next to
/// nothing: the levels then lie evenly spaced, where a uniform drawing shrinks them
/// geometrically (nested rings collapse), and the innermost ring stays open at about a
/// quarter of the outer radius. Checked as barycentricStart. One sparse solve.
bool layeredStart(const EmbeddedGraph& g, const Darts& darts, const Layering& layering,
                  std::vector<Point>& points);

/// Stretches `points` along the direction that lowers their modelStress most, if any does:
/// an affine map keeps a plane drawing plane (check it after the grid's rounding). Returns
/// the modelStress of the result. At most about 130 passes over the model's terms.
double stretchForStress(const EmbeddedGraph& g, const StressModel& model,
                        std::vector<Point>& points);

/// For a tree: turns each leaf about its parent toward even angles between the parent's edges,
/// keeping the angular order and every gap at least as wide as it was or as a share of the
/// mean edge; x is replaced only when `isPlane` accepts the result. False, x untouched, when g
/// is not a tree or nothing moved. O(n log maxDegree) per round, a few rounds.
bool spreadLeaves(const EmbeddedGraph& g, std::vector<Point>& x, const PlaneCheck& isPlane);

/// How far the triangulation pass goes: sweeps over the nodes, halvings of the step per node,
/// the first step as a share of the node's shortest edge, the weight of edge-length spread
/// against angles (1 trades the two measures one for one), the shares of the mean edge below
/// which no corner's gap and no node's gap or edge may shrink (nor below what it was), the share
/// of its shortest edge a node must move for its star to be looked at again in the next sweep,
/// and the share of those floors that may give way where they are well above the drawing's
/// narrowest.
struct PolishSettings {
    std::uint32_t sweeps = 5;
    std::uint32_t rounds = 4;
    double stepShare = 0.2;
    double lengthWeight = 1;
    double gapShare = 0.02;
    double pairShare = 0.05;
    double settle = 0.03;
    double relax = 0.5;
};

/// For a triangulation drawn plane in x: moves each inner node, in turn, inside the kernel of
/// its neighbours' polygon toward wider smallest angles (its own and its neighbours' at it)
/// and a smaller spread of edge lengths, no gap or edge of its star going below the floors the
/// settings give, nor below twice the drawing's narrowest; the result is stretched so that the
/// frame's grid resolves its narrowest gap by a few units. x is replaced only when `isPlane`
/// accepts the result; false when it is not (or g is not a triangulation, or nothing moved).
/// O(sweeps * rounds * m) and one check.
bool polishTriangulation(const EmbeddedGraph& g, const Darts& darts, std::vector<Point>& x,
                         const PlaneCheck& isPlane, const PolishSettings& settings = {});

/// The lowest height of a face of x, each face's doubled area over its longest side. In a
/// plane drawing of a triangulation it is the narrowest gap between a node and a foreign edge:
/// every other node lies beyond the node's link. O(m).
double lowestFaceHeight(const Darts& darts, const std::vector<Point>& x);

/// Stretches the drawing x of a triangulation, its smallest coordinates moved to 0, so that
/// the frame's grid resolves its narrowest node-edge gap by a few units, as far as the grid's
/// limit allows; leaves x as it is where the frame's own scale resolves it. O(n + m).
void stretchForGrid(const EmbeddedGraph& g, const Darts& darts, std::vector<Point>& x);

struct LengthSettings {
    std::uint32_t iterations = 1000;
    std::uint32_t memory = 8;
    std::uint32_t patience = 200; // steps below the floors before the method gives up
    double barrierWeight = 1;     // the faces' barrier, over the faces' mean
    double edgeBarrier = 0.1;     // short edges' push back, over the edges' mean
    // The floors, as shares of the mean edge, where the drawing's own narrowest is wider:
    double heightShare = 0.003;   // a face's height
    double edgeShare = 0.02;      // an edge
    double pairShare = 0.02;      // two nodes
    std::uint32_t pairEvery = 10; // steps between looks for the closest pair
    double firstStep = 1e-3;      // the first step's largest move, in mean edges
    double tolerance = 1e-9;
};

/// For a triangulation drawn plane in x: lowers the spread of its edge lengths by moving all
/// nodes at once (limited-memory BFGS on the squared spread plus barriers that keep every
/// inner face turned and fat and push back on short edges). The result is the last step at
/// which the spread is below the drawing's and no face's height, edge or pair of nodes is
/// below the drawing's own narrowest or the settings' shares of the mean edge, whichever is
/// less, stretched for the grid as polishTriangulation does; it replaces x, and true is
/// returned, only when it passes isPlane.
/// O(iterations (n + m)).
bool evenTriangleLengths(const EmbeddedGraph& g, const Darts& darts, std::vector<Point>& x,
                         const PlaneCheck& isPlane, const LengthSettings& settings = {});

/// The same for a level of the multilevel start, drawn plane in x: face f of `darts` stands
/// for the edges that holding[f] nodes still to come inside it will bring, the floors are not
/// watched, and the method's last point replaces x, neither stretched nor checked. True when
/// it moved.
bool evenLevelLengths(const EmbeddedGraph& g, const Darts& darts, std::vector<Point>& x,
                      const std::vector<double>& holding, const LengthSettings& settings);

} // namespace svl::readable::detail
