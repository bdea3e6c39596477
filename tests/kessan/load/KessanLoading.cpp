// Loads the built plugin the way a host does. This binary does not link the plugin, so its
// registration can only come from the load.

#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(KessanLoading, RegistersKessanWhenTheLibraryLoads) {
    ASSERT_FALSE(svl::PluginLister::pluginExists("Kessan"));
    std::string message;
    ASSERT_TRUE(svl::loadPluginLibrary(KESSAN_PLUGIN_PATH, message)) << message;
    ASSERT_TRUE(svl::PluginLister::pluginExists("Kessan"));
    const svl::PluginInfo* info = svl::PluginLister::pluginInformation("Kessan");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->category, "Layout");
    EXPECT_EQ(info->group, "Planar");
    EXPECT_EQ(info->sorvelRelease, "4.8");

    std::unique_ptr<svl::Graph> graph(svl::newGraph());
    svl::node n[4];
    for (auto& v : n) {
        v = graph->newNode();
    }
    for (int i = 0; i < 4; ++i) {
        graph->newEdge(n[i], n[(i + 1) % 4]);
    }
    svl::LayoutProperty layout(graph.get());
    layout.setAllNodeValue(svl::Coord(-1, -1, -1));
    ASSERT_TRUE(svl::applyLayoutAlgorithm(graph.get(), "Kessan", &layout, message)) << message;
    EXPECT_EQ(graph->nodeCount(), 4u);
    EXPECT_EQ(graph->edgeCount(), 4u);
    for (auto v : n) {
        EXPECT_GE(layout.getNodeValue(v).getX(), 0.0f);
    }
}

} // namespace
