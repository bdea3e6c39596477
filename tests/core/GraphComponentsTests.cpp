/*
 * Builds a graph from each generated edge list, splits it with splitComponents and checks the flat
 * arrays that come back. Nodes and edges of all components lie one after another, and nodeBegin
 * and edgeBegin say where each component starts. The checks run in dependent steps: sizes first,
 * then the nodes, which yield a component number per node id, then the edges against those
 * numbers. Last, edge ends are translated back to node ids and compared with the graph.
 */
#include <sorvel/GraphComponents.h>
#include <sorvel/Iterator.h>

#include <Generators.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace svl::test {
namespace {

struct ComponentCase {
    const char* name;
    EdgeList graph;
};

// Checked against the generator's own component count and a walk over the graph's own edges:
// every node once, in allNodes order within its component, every edge once, inside its
// component, and components numbered by their first node.
TEST(GraphComponents, EachNodeAndEdgeOnceInItsOwnComponent) {
    const ComponentCase cases[] = {
        {"Empty", {}},
        {"IsolatedNodes", {5, {}}},
        {"Forest", randomForest(300, 7, 11)},
        {"TwoTriangulationsAndIsolated",
         disjointUnion({randomTriangulation(40, 3), EdgeList{2, {}}, randomTriangulation(25, 4)})},
        {"RelabelledMix", relabel(disjointUnion({grid(5, 4), path(9), star(6)}), 5)},
    };
    for (const ComponentCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Graph> g(newGraph());
        std::vector<node> nodes;
        for (unsigned i = 0; i < c.graph.nodes; ++i) {
            nodes.push_back(g->newNode());
        }
        for (auto [u, v] : c.graph.edges) {
            g->newEdge(nodes[u], nodes[v]);
        }
        const GraphComponents parts = splitComponents(*g);
        // These are assertions that end the test, since the loops below index the arrays by these
        // counts.
        ASSERT_EQ(parts.count(), componentCount(c.graph));
        ASSERT_EQ(parts.nodes.size(), c.graph.nodes);
        ASSERT_EQ(parts.edges.size(), c.graph.edges.size());

        // The value ~0u marks a node not met yet. Together with the size check above, finding no
        // node twice proves that none is missing.
        std::vector<unsigned> componentOf(g->nodeIdBound(), ~0u);
        std::vector<unsigned> local(g->nodeIdBound(), 0);
        for (unsigned k = 0; k < parts.count(); ++k) {
            // Component k owns the range from nodeBegin[k] up to, but not including, nodeBegin[k +
            // 1]. The array therefore needs one entry more than there are components.
            for (unsigned i = parts.nodeBegin[k]; i < parts.nodeBegin[k + 1]; ++i) {
                node n = parts.nodes[i];
                ASSERT_EQ(componentOf[n.id], ~0u) << "node " << n.id << " twice";
                componentOf[n.id] = k;
                local[n.id] = i - parts.nodeBegin[k];
                // No node was removed here, so rising ids are the same as allNodes order.
                if (i > parts.nodeBegin[k]) {
                    EXPECT_LT(parts.nodes[i - 1].id, n.id) << "allNodes order";
                }
            }
            if (k > 0) {
                EXPECT_LT(parts.nodes[parts.nodeBegin[k - 1]].id,
                          parts.nodes[parts.nodeBegin[k]].id);
            }
        }
        std::vector<unsigned> edgesIn(parts.count(), 0);
        for (edge e : iterate(g->allEdges())) {
            // The source decides the component an edge is counted in; the next line makes sure the
            // target agrees.
            const unsigned k = componentOf[g->sourceOf(e).id];
            ASSERT_EQ(k, componentOf[g->targetOf(e).id]);
            ++edgesIn[k];
        }
        for (unsigned k = 0; k < parts.count(); ++k) {
            ASSERT_EQ(parts.edgeBegin[k + 1] - parts.edgeBegin[k], edgesIn[k]);
            for (unsigned j = parts.edgeBegin[k]; j < parts.edgeBegin[k + 1]; ++j) {
                auto [u, v] = parts.edges[j];
                // Edge ends are positions inside their component, so they must stay below its node
                // count, whatever the ids are.
                const unsigned size = parts.nodeBegin[k + 1] - parts.nodeBegin[k];
                ASSERT_LT(u, size);
                ASSERT_LT(v, size);
            }
        }
        // The edges' ends name the right nodes: same multiset of id pairs as the graph's.
        std::vector<std::pair<unsigned, unsigned>> fromParts, fromGraph;
        for (unsigned k = 0; k < parts.count(); ++k) {
            for (unsigned j = parts.edgeBegin[k]; j < parts.edgeBegin[k + 1]; ++j) {
                auto [u, v] = parts.edges[j];
                // If a component starts at position 40, its local end 2 is parts.nodes[42].
                fromParts.emplace_back(parts.nodes[parts.nodeBegin[k] + u].id,
                                       parts.nodes[parts.nodeBegin[k] + v].id);
            }
        }
        for (edge e : iterate(g->allEdges())) {
            fromGraph.emplace_back(g->sourceOf(e).id, g->targetOf(e).id);
        }
        // The parts list edges component by component and the graph lists them in edge order, so
        // both are sorted first. Each pair keeps source before target, so a reversed edge still
        // counts as a difference.
        std::sort(fromParts.begin(), fromParts.end());
        std::sort(fromGraph.begin(), fromGraph.end());
        EXPECT_EQ(fromParts, fromGraph);
    }
}

} // namespace
} // namespace svl::test
