// The bulk readers of a planar map and the remembered planarity answer are shortcuts for the
// plugin's hot paths: each must say exactly what the one-at-a-time interface says.

#include <sorvel/BiconnectedTest.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlanarityTest.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Generators.h"
#include "GraphBuilders.h"

namespace svl::test {
namespace {

struct Flat {
    std::vector<unsigned> begin;
    std::vector<node> items;
    friend bool operator==(const Flat&, const Flat&) = default;
};

Flat facesByIterators(PlanarConMap& map) {
    Flat out{{0}, {}};
    for (Face f : iterate(map.getFaces())) {
        for (node n : iterate(map.getFaceNodes(f))) {
            out.items.push_back(n);
        }
        out.begin.push_back(static_cast<unsigned>(out.items.size()));
    }
    return out;
}

Flat neighboursByIterators(const PlanarConMap& map) {
    Flat out{{0}, {}};
    for (unsigned v = 0; v < map.nodeIdBound(); ++v) {
        if (map.isElement(node(v))) {
            for (node u : iterate(map.neighbourNodes(node(v)))) {
                out.items.push_back(u);
            }
        }
        out.begin.push_back(static_cast<unsigned>(out.items.size()));
    }
    return out;
}

// Graphs with holes in their id space (removed nodes), loops and parallel edges, so that empty
// ranges and repeated neighbours are met.
std::unique_ptr<Graph> testGraph(Family f, unsigned n, std::uint64_t seed) {
    EdgeList list = relabel(planarFamily(f, n, seed), seed);
    if (list.nodes > 0) {
        list.edges.emplace_back(0, 0);
    }
    if (!list.edges.empty()) {
        list.edges.push_back(list.edges.front());
    }
    std::unique_ptr<Graph> g = toGraph(list);
    for (unsigned v = 1; v < list.nodes; v += 7) {
        g->removeNode(node(v));
    }
    return g;
}

TEST(BulkAccess, FlatFacesAndNeighboursMatchTheIterators) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : {0u, 1u, 5u, 40u, 300u}) {
            SCOPED_TRACE(caseLabel(f, n, 3));
            std::unique_ptr<Graph> g = testGraph(f, n, 3);
            std::unique_ptr<PlanarConMap> map(computePlanarConMap(g.get()));
            ASSERT_NE(map, nullptr);
            for (int round = 0; round < 2; ++round) {
                // The second round sees the map after a change of its own, so stale arrays
                // would show.
                Flat faces;
                map->getAllFaceNodes(faces.begin, faces.items);
                EXPECT_EQ(faces, facesByIterators(*map));
                Flat fallback;
                map->PlanarConMap::getAllFaceNodes(fallback.begin, fallback.items);
                EXPECT_EQ(fallback, faces);

                Flat neighbours;
                map->getAllNeighbours(neighbours.begin, neighbours.items);
                EXPECT_EQ(neighbours, neighboursByIterators(*map));
                Flat fallbackNeighbours;
                map->PlanarConMap::getAllNeighbours(fallbackNeighbours.begin,
                                                    fallbackNeighbours.items);
                EXPECT_EQ(fallbackNeighbours, neighbours);

                if (map->nodeCount() >= 2) {
                    const node a = map->anyNode();
                    node b;
                    for (node v : iterate(map->allNodes())) {
                        b = v;
                    }
                    map->newEdge(a, b);
                } else {
                    map->newNode();
                }
            }
        }
    }
}

TEST(BulkAccess, RememberedPlanarityFollowsEveryChange) {
    std::unique_ptr<Graph> g = toGraph(complete(4));
    EXPECT_TRUE(PlanarityTest::isPlanar(g.get()));
    EXPECT_TRUE(PlanarityTest::isPlanarCached(g.get()));

    // K4 plus a node joined to all four is K5.
    const node extra = g->newNode();
    std::vector<edge> added;
    for (unsigned v = 0; v < 4; ++v) {
        added.push_back(g->newEdge(node(v), extra));
        EXPECT_EQ(PlanarityTest::isPlanarCached(g.get()), v < 3) << "after edge " << v;
    }
    EXPECT_FALSE(PlanarityTest::isPlanar(g.get()));

    // A sub-graph answers for itself, and a change below does not disturb the parent's answer.
    Graph* sub = g->cloneSubGraph("sub");
    EXPECT_FALSE(PlanarityTest::isPlanarCached(sub));
    sub->removeEdge(added.back());
    EXPECT_TRUE(PlanarityTest::isPlanarCached(sub));
    EXPECT_FALSE(PlanarityTest::isPlanarCached(g.get()));

    // Removing the edge everywhere makes the root planar again.
    g->removeEdge(added.back(), true);
    EXPECT_TRUE(PlanarityTest::isPlanarCached(g.get()));
    EXPECT_TRUE(PlanarityTest::isPlanarCached(sub));
}

Flat neighboursOfNewMap(Graph& g) {
    std::unique_ptr<PlanarConMap> map(computePlanarConMap(&g));
    Flat out;
    if (map != nullptr) {
        map->getAllNeighbours(out.begin, out.items);
    }
    return out;
}

std::vector<std::pair<unsigned, unsigned>> endsOf(const Graph& g, const std::vector<edge>& edges) {
    std::vector<std::pair<unsigned, unsigned>> out;
    for (edge e : edges) {
        out.emplace_back(g.sourceOf(e).id, g.targetOf(e).id);
    }
    return out;
}

// The rotation a test keeps stands in for the next embedding of the same graph, so whatever is
// built from it must be what a fresh embedding builds, and a change in between must void it.
TEST(BulkAccess, KeptEmbeddingBuildsWhatAFreshEmbeddingBuilds) {
    for (Family f : allPlanarFamilies()) {
        for (unsigned n : {5u, 40u, 300u}) {
            SCOPED_TRACE(caseLabel(f, n, 5));
            std::unique_ptr<Graph> fresh = testGraph(f, n, 5);
            std::unique_ptr<Graph> kept = testGraph(f, n, 5);
            const Flat expected = neighboursOfNewMap(*fresh);
            ASSERT_TRUE(PlanarityTest::isPlanarKeepingEmbedding(kept.get()));
            EXPECT_TRUE(PlanarityTest::isPlanarCached(kept.get()));
            EXPECT_EQ(neighboursOfNewMap(*kept), expected);
            EXPECT_EQ(neighboursOfNewMap(*kept), expected) << "taken a second time";

            std::vector<edge> addedFresh;
            std::vector<edge> addedKept;
            BiconnectedTest::makeBiconnected(fresh.get(), addedFresh);
            ASSERT_TRUE(PlanarityTest::isPlanarKeepingEmbedding(kept.get()));
            BiconnectedTest::makeBiconnected(kept.get(), addedKept);
            EXPECT_EQ(addedKept, addedFresh);
            EXPECT_EQ(endsOf(*kept, addedKept), endsOf(*fresh, addedFresh));

            // Kept, then changed: the map must show the new edge, not the old rotation.
            ASSERT_TRUE(PlanarityTest::isPlanarKeepingEmbedding(kept.get()));
            const node a = kept->anyNode();
            kept->newEdge(a, a);
            const Flat afterChange = neighboursOfNewMap(*kept);
            EXPECT_EQ(afterChange, neighboursOfNewMap(*kept));
            EXPECT_EQ(afterChange.items.size(), 2 * kept->edgeCount());
        }
    }
    std::unique_ptr<Graph> k5 = toGraph(complete(5));
    EXPECT_FALSE(PlanarityTest::isPlanarKeepingEmbedding(k5.get()));
    EXPECT_EQ(std::unique_ptr<PlanarConMap>(computePlanarConMap(k5.get())), nullptr);
}

} // namespace
} // namespace svl::test
