/*
 * Checks that a layout answers for nodes without a value of their own, including one added after
 * the layout was built, and that a write for a node outside its graph leaves reads unchanged.
 */
#include <sorvel/LayoutProperty.h>

#include <gtest/gtest.h>

#include "CoreTesting.h"

namespace svl::test {
namespace {

TEST(LayoutProperty, UnsetNodesReadTheDefaultAndSetNodesTheirValue) {
    auto g = graphFrom({3, {}});
    LayoutProperty layout(g.get());
    EXPECT_EQ(layout.getGraph(), g.get());
    EXPECT_EQ(layout.getNodeValue(node(1)), Coord(0, 0, 0));
    layout.setNodeValue(node(1), Coord(2.5f, -1, 3));
    EXPECT_EQ(layout.getNodeValue(node(1)), Coord(2.5f, -1, 3));
    EXPECT_EQ(layout.getNodeValue(node(2)), Coord());
    const node late = g->newNode();
    EXPECT_EQ(layout.getNodeValue(late), Coord());
    layout.setNodeValue(late, Coord(7, 8));
    EXPECT_EQ(layout.getNodeValue(late), Coord(7, 8, 0));

    // This replaces single values as well as the default: node 1 loses (2.5, -1, 3). Node 2, which
    // had none, reads (1, 1, 1) below.
    layout.setAllNodeValue(Coord(1, 1, 1));
    EXPECT_EQ(layout.getNodeValue(node(1)), Coord(1, 1, 1));
    EXPECT_EQ(layout.getNodeValue(late), Coord(1, 1, 1));
    layout.setNodeValue(node(0), Coord(4, 4));
    EXPECT_EQ(layout.getNodeValue(node(0)), Coord(4, 4));
    EXPECT_EQ(layout.getNodeValue(node(2)), Coord(1, 1, 1));
}

TEST(LayoutProperty, ANodeOutsideTheGraphChangesNothing) {
    auto g = graphFrom({2, {}});
    Graph* sub = g->cloneSubGraph();
    // The layout is bound to the sub-graph, so membership there decides whether the write counts
    // as misuse.
    sub->removeNode(node(1));
    LayoutProperty layout(sub);
    SVL_EXPECT_MISUSE(layout.setNodeValue(node(1), Coord(5, 5)));
    EXPECT_EQ(layout.getNodeValue(node(1)), Coord());
    EXPECT_EQ(layout.getNodeValue(node()), Coord());
}

} // namespace
} // namespace svl::test
