#pragma once

// The engine's stages, private to it: the barycentric start and the bounded refinement.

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

/// For a tree, a layered drawing that is plane exactly (rows by depth from a centre, strips by
/// leaves); false, with `points` untouched, when g is not a tree. O(n).
bool layeredTreeStart(const EmbeddedGraph& g, std::vector<Point>& points);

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

} // namespace svl::readable::detail
