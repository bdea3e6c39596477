#pragma once

#include <sorvel/Graph.h>

#include <vector>

namespace svl {

class SVL_EXPORT PlanarityTest {
public:
    /// True when g has a planar embedding. Loops and repeated edges do not change the answer;
    /// disconnected graphs are fine. Linear time (left-right test), no recursion.
    /// Always runs the test, and remembers its answer for isPlanarCached.
    static bool isPlanar(const Graph* g);
    /// isPlanar(g), without running the test again when isPlanar or computePlanarConMap
    /// already answered for g as it is now: no node, edge or incidence order of g itself
    /// changed since (sub-graphs and other graphs of its hierarchy do not count). O(1) then.
    /// Graphs that are not ours are always tested.
    static bool isPlanarCached(const Graph* g);
    /// isPlanar(g), and when g is planar and ours, the planar rotation the test finds on the way
    /// is kept with g: the next computePlanarConMap(g) or BiconnectedTest::makeBiconnected(g)
    /// uses it instead of embedding g again, as long as g did not change in between. Costs about
    /// what computing the rotation costs beyond the test; for callers that embed next.
    static bool isPlanarKeepingEmbedding(const Graph* g);
    /// Empty when g is planar; otherwise edges of g, in increasing id order, that form a
    /// subdivision of K5 or K3,3: the proof that g is not planar. Loops and all but one edge of
    /// a repeated pair are never part of it. Remembers the answer for isPlanarCached like
    /// isPlanar. No recursion. Deletion and contraction guided by the linear test on a graph
    /// kept free of nodes of degree one and two: on the usual families (triangulations, grids,
    /// sparse planar graphs, each plus an edge) 4 to 8 times the cost of isPlanar, though not
    /// bounded below k * m in general for a witness of k edges.
    static std::vector<edge> kuratowskiSubdivision(const Graph* g);
};

} // namespace svl
