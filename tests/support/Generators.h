#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

/// Seeded graph families for property tests and benchmarks, as plain edge lists that do not
/// depend on the framework's graph classes. Every generator is iterative, runs in O(n + m)
/// (O(n log n) where it says so) and returns the same graph for the same arguments on every
/// platform: randomness comes from std::mt19937_64 through the helpers below, never through the
/// standard distributions, whose output differs between standard libraries.
namespace svl::test {

struct EdgeList {
    unsigned nodes = 0;                               // nodes are 0 .. nodes-1
    std::vector<std::pair<unsigned, unsigned>> edges; // (source, target)
};

/// A generator seeded from `seed` through a mixing step, so that neighbouring seeds give
/// unrelated streams.
std::mt19937_64 makeRng(std::uint64_t seed);
/// A uniform value in [0, bound); 0 when bound is 0. Unbiased (rejection sampling).
std::uint64_t uniformBelow(std::mt19937_64& rng, std::uint64_t bound);
/// A uniform value in [0, 1) with 53 random bits.
double uniformUnit(std::mt19937_64& rng);
/// A seed for a part of a composite graph, derived from the composite's seed and the part's index.
std::uint64_t deriveSeed(std::uint64_t seed, std::uint64_t index);

/// A maximal planar simple graph: 3n - 6 edges for n >= 3. Random point insertion into faces
/// followed by n attempted random edge flips that keep the graph simple, so degrees range from 3
/// to large hubs and the graph is not just a stacked triangulation. Insertions favour recent
/// faces, so node ids have some locality; relabel removes it. n < 3 gives the complete graph on
/// n nodes.
EdgeList randomTriangulation(unsigned n, std::uint64_t seed);
/// Each edge of randomTriangulation(n, seed) kept with probability keepFraction; all n nodes stay,
/// so the result is often disconnected and has isolated nodes.
EdgeList triangulationMinusEdges(unsigned n, double keepFraction, std::uint64_t seed);
/// width * height nodes, node (x, y) = y * width + x, joined to its right and lower neighbour.
EdgeList grid(unsigned width, unsigned height);
/// A tree on n nodes whose shape depends on the seed: uniform recursive (shallow), deep (parent
/// among the few previous nodes), bushy (parent among a few hubs) or preferential attachment.
/// Edges run parent -> child, parent ids below child ids.
EdgeList randomTree(unsigned n, std::uint64_t seed);
/// `trees` trees of random sizes (at least one node each) covering n nodes; trees is clamped to
/// [1, n]. n = 0 gives the empty graph.
EdgeList randomForest(unsigned n, unsigned trees, std::uint64_t seed);
EdgeList path(unsigned n);
/// Node 0 joined to nodes 1 .. n-1.
EdgeList star(unsigned n);
/// 0 - 1 - ... - (n-1) - 0; n < 3 gives path(n).
EdgeList cycle(unsigned n);
/// The cycle 0 .. n-1 plus random non-crossing chords (a random polygon triangulation thinned
/// out at a seed-dependent rate). Outerplanar and, for n >= 3, biconnected. n < 3 gives path(n).
EdgeList randomOuterplanar(unsigned n, std::uint64_t seed);
/// Hub 0 joined to the rim cycle 1 .. n-1; n < 4 gives the complete graph on n nodes.
EdgeList wheel(unsigned n);
/// The parts side by side, part i's nodes shifted by the node counts of the parts before it;
/// EdgeList{k, {}} contributes k isolated nodes.
EdgeList disjointUnion(const std::vector<EdgeList>& parts);
/// The same graph under a random node permutation, in a random edge order, each edge in a random
/// direction.
EdgeList relabel(const EdgeList& g, std::uint64_t seed);
/// g plus parallel edges (same or opposite direction, up to three more per edge) and loops (at
/// the ends of some edges, and on every third node, isolated ones too). The additions follow
/// g's edges, so a twin comes after the edge it doubles; relabel to mix them in.
EdgeList withMultiEdges(EdgeList g, std::uint64_t seed);
/// `planar` plus new nodes forming a subdivided K5 (k5) or K3,3, joined to a random node of
/// `planar` by one edge (when it has nodes). Never planar. The new nodes follow the old ones.
EdgeList plusKuratowski(const EdgeList& planar, std::uint64_t seed, bool k5);
/// A uniformly random simple graph with n nodes and m edges (m clamped to n(n-1)/2).
/// O(n + m) expected.
EdgeList randomGraph(unsigned n, unsigned m, std::uint64_t seed);

/// The complete graph on n nodes; O(n^2).
EdgeList complete(unsigned n);
/// The complete bipartite graph, sides 0 .. a-1 and a .. a+b-1.
EdgeList completeBipartite(unsigned a, unsigned b);

/// True when g has no loop and no two edges with the same ends (in either direction), and every
/// end is below g.nodes. O(m log m).
bool isSimple(const EdgeList& g);
/// The number of connected components, isolated nodes included. O(n + m).
unsigned componentCount(const EdgeList& g);

/// Named planar families for property-test loops.
// The enumerators keep the names the test suites were written against, not UPPER_CASE.
enum class Family {
    Triangulation,
    TriangulationMinusEdges,
    Grid,
    Tree,
    Forest,
    Path,
    Star,
    Cycle,
    Outerplanar,
    Wheel,
    Mixed
};
/// A simple planar graph of family f with exactly n nodes (a grid's last row may be partial;
/// small n degrade to what the family allows). Mixed is a disjoint union of several random
/// families plus isolated nodes. Labels are the generator's own; pass the result through
/// relabel to hide its structure.
EdgeList planarFamily(Family f, unsigned n, std::uint64_t seed);
/// The enumerator's name in UpperCamelCase, e.g. "TriangulationMinusEdges", usable in test names.
const char* familyName(Family f);
/// "Grid n=40 seed=3": which generated graph a property test was looking at when it failed.
std::string caseLabel(Family f, unsigned n, std::uint64_t seed);
std::vector<Family> allPlanarFamilies();

} // namespace svl::test
