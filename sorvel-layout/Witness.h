#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace svl::cli {

using EdgeVector = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
/// Answers whether the graph made of the given edges is planar.
using PlanarityOracle = std::function<bool(const EdgeVector&)>;

/// The indices, in increasing order, of edges forming a subdivision of K5 or K3,3, found by the
/// framework's PlanarityTest::kuratowskiSubdivision on a fresh graph of nodes 0 .. nodeCount-1;
/// empty when the edges are planar. Loops and repeats of an edge are never among them.
std::vector<std::uint32_t> kuratowskiWitness(const EdgeVector& edges, std::size_t nodeCount);

/// The indices, in increasing order, of a minimal non-planar subset of `edges`: removing any one
/// of them leaves a planar graph, so by Kuratowski's theorem they form a subdivision of K5 or
/// K3,3. `edges` must be non-planar. Removes blocks of edges while the rest stays non-planar,
/// halving the block size after each pass: O(k log m) oracle calls for a witness of k edges, on
/// graphs that shrink as blocks go. Slow on large graphs; the tests keep it as a second search.
std::vector<std::uint32_t> findKuratowskiWitness(const EdgeVector& edges,
                                                 const PlanarityOracle& isPlanar);

/// The edges (indices) of each biconnected block of the graph on nodes 0 .. nodeCount-1; loops
/// belong to no block. A graph is planar exactly when all its blocks are, so a witness can be
/// looked for in one non-planar block instead of the whole graph. O(n + m), no recursion.
std::vector<std::vector<std::uint32_t>> blocksOf(const EdgeVector& edges, std::size_t nodeCount);

/// "K5", "K3,3", or "" when the edges are not a subdivision of either.
const char* kuratowskiKind(const EdgeVector& edges);

/// A witness drawn as what it is: its grid points, its branch nodes (degree 3 or more) in
/// increasing order, and a caption that names its kind.
struct WitnessPicture {
    std::vector<std::pair<std::int64_t, std::int64_t>> at;
    std::vector<std::uint32_t> branches;
    std::string caption;
};

/// The textbook picture of a witness on nodes 0 .. nodeCount-1: a K5's branch nodes on a
/// pentagon, a K3,3's on a hexagon with its sides alternating (nudged so that the three long
/// chords do not meet in one point), each path between two branch nodes drawn along their chord
/// through its inner nodes. Every node has its own point, a node lies on no edge but its own,
/// and two paths cross exactly when their chords do, once, away from every node. Any other
/// graph gets its nodes on a circle. O(n + k^2) for k paths.
WitnessPicture witnessPicture(const EdgeVector& edges, std::size_t nodeCount);

/// Loops (indices of edges whose ends agree) and groups of repeated edges (indices of edges with
/// the same two ends, either way round), each group in input order. O(m log m).
struct SimplicityFaults {
    std::vector<std::uint32_t> loops;
    std::vector<std::vector<std::uint32_t>> repeats;
};
SimplicityFaults findSimplicityFaults(const EdgeVector& edges);

/// The framework's planarity test on a fresh graph holding just these edges and their ends.
class FrameworkPlanarity {
public:
    explicit FrameworkPlanarity(std::size_t nodeCount) : m_stamp(nodeCount, 0), m_map(nodeCount) {}
    bool operator()(const EdgeVector& edges);

private:
    std::vector<std::uint32_t> m_stamp;
    std::vector<std::uint32_t> m_map;
    std::uint32_t m_round = 0;
};

} // namespace svl::cli
