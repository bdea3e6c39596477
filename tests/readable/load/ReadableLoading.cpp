// Loads the built plugin the way a host does. This binary does not link the plugin, so its
// registration, and Kessan's that comes with it, can only come from the load.

#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

TEST(ReadableLoading, RegistersReadableAndBringsKessanAlong) {
    ASSERT_FALSE(svl::PluginLister::pluginExists("Readable"));
    ASSERT_FALSE(svl::PluginLister::pluginExists("Kessan"));
    std::string message;
    ASSERT_TRUE(svl::loadPluginLibrary(READABLE_PLUGIN_PATH, message)) << message;
    const svl::PluginInfo* info = svl::PluginLister::pluginInformation("Readable");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->category, "Layout");
    EXPECT_EQ(info->group, "Planar");
    EXPECT_TRUE(svl::PluginLister::pluginExists("Kessan"));
    // The plugin folder loads both again without complaint.
    EXPECT_TRUE(svl::loadPluginLibrary(KESSAN_PLUGIN_PATH, message)) << message;
    EXPECT_TRUE(svl::loadPluginLibrary(READABLE_PLUGIN_PATH, message)) << message;

    // A square and a lone edge: two components, drawn apart on the integer grid.
    std::unique_ptr<svl::Graph> graph(svl::newGraph());
    svl::node n[6];
    for (auto& v : n) {
        v = graph->newNode();
    }
    for (int i = 0; i < 4; ++i) {
        graph->newEdge(n[i], n[(i + 1) % 4]);
    }
    graph->newEdge(n[4], n[5]);
    svl::LayoutProperty layout(graph.get());
    ASSERT_TRUE(svl::applyLayoutAlgorithm(graph.get(), "Readable", &layout, message)) << message;
    EXPECT_EQ(graph->nodeCount(), 6u);
    EXPECT_EQ(graph->edgeCount(), 5u);
    std::set<std::pair<float, float>> points;
    for (auto v : n) {
        const svl::Coord c = layout.getNodeValue(v);
        EXPECT_EQ(c.getX(), std::floor(c.getX()));
        EXPECT_EQ(c.getY(), std::floor(c.getY()));
        points.emplace(c.getX(), c.getY());
    }
    EXPECT_EQ(points.size(), 6u);
}

} // namespace
