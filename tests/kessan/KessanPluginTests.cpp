/*
 * Exercises the Kessan layout plugin through its factory and the plugin registry, checking its
 * identity texts, its graph test and the coordinates it writes. Tests that need a graph build it
 * from an edge list, attach a layout and let pluginFor wire both into a context before calling
 * check or run. Coordinates are preset to a sentinel and the graph is snapshotted before run, so a
 * skipped node, a partial write or a changed graph shows up afterwards.
 */
#include <sorvel/Algorithm.h>
#include <sorvel/Categories.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>

#include <Generators.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Kessan.h"
#include "KessanTesting.h"

namespace {

using svl::Coord;
using svl::test::EdgeList;

// The returned pointer owns only the plugin; graph and layout stay with the caller. Either may be
// null, which the refusal test relies on.
std::unique_ptr<Kessan> pluginFor(svl::Graph* graph, svl::LayoutProperty* layout) {
    svl::AlgorithmContext context;
    context.graph = graph;
    context.result = layout;
    return std::unique_ptr<Kessan>(
        dynamic_cast<Kessan*>(KessanFactoryInitializer.createPluginObject(&context)));
}

TEST(KessanPlugin, AnswersItsIdentityTexts) {
    // A null context is enough here because the texts are asked for without any graph.
    const std::unique_ptr<svl::Plugin> plugin(KessanFactoryInitializer.createPluginObject(nullptr));
    ASSERT_NE(dynamic_cast<Kessan*>(plugin.get()), nullptr);
    EXPECT_EQ(plugin->icon(), ":/sorvel/gui/icons/32/plugin_algorithm.png");
    EXPECT_EQ(plugin->category(), "Layout");
    // Checked beside the literal so that changing the constant's text fails too, even if plugin
    // and constant still agree.
    EXPECT_EQ(plugin->category(), svl::LAYOUT_ALGORITHM_CATEGORY);
    EXPECT_EQ(plugin->name(), "Kessan");
    EXPECT_EQ(plugin->group(), "Planar");
    EXPECT_EQ(plugin->author(), "The Sorvel and Kessan developers");
    EXPECT_EQ(plugin->date(), "18/05/2006");
    EXPECT_EQ(plugin->info(), "Stable");
    EXPECT_EQ(plugin->release(), "1.1");
    EXPECT_EQ(plugin->sorvelRelease(), "4.8");
    EXPECT_TRUE(plugin->getParameters().empty());
    EXPECT_TRUE(plugin->getDependencies().empty());
}

TEST(KessanPlugin, IsRegisteredWhenTheLibraryLoads) {
    // The test body loads nothing itself, so the registration must already have happened by the
    // time it runs.
    ASSERT_TRUE(svl::PluginLister::pluginExists("Kessan"));
    const svl::PluginInfo* info = svl::PluginLister::pluginInformation("Kessan");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->category, "Layout");
    EXPECT_EQ(info->group, "Planar");
    EXPECT_EQ(info->release, "1.1");
    const std::unique_ptr<svl::Plugin> plugin(
        svl::PluginLister::getPluginObject("Kessan", nullptr));
    EXPECT_NE(dynamic_cast<Kessan*>(plugin.get()), nullptr);
}

// For entries of CHECK_CASES the name becomes part of the test name, so it must be unique there
// and hold only letters, digits and underscores.
struct CheckCase {
    const char* name;
    EdgeList graph;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase; otherwise failures print raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

// K5 has 10 edges where a simple planar graph on 5 nodes allows 3*5-6 = 9. K33 has 9 where a
// bipartite one on 6 nodes allows 2*6-4 = 8. In ParallelEdges, 0-1 and 1-0 count as parallel
// although their directions differ.
const CheckCase CHECK_CASES[] = {
    {"Empty", {0, {}}, true},
    {"Triangle", {3, {{0, 1}, {1, 2}, {2, 0}}}, true},
    {"Grid", svl::test::grid(4, 3), true},
    {"K5", svl::test::complete(5), false},
    {"K33", svl::test::completeBipartite(3, 3), false},
    {"Loop", {3, {{0, 1}, {1, 1}}}, false},
    {"ParallelEdges", {3, {{0, 1}, {1, 2}, {1, 0}}}, false},
    {"K5WithParallelEdges",
     {5,
      [] {
          // The second 0-1 edge makes the graph break both conditions at once, non-planar and not
          // simple.
          EdgeList k5 = svl::test::complete(5);
          k5.edges.emplace_back(0, 1);
          return k5.edges;
      }()},
     false},
};

class KessanCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(KessanCheck, AcceptsExactlyPlanarSimpleGraphs) {
    const CheckCase& c = GetParam();
    auto built = svl::test::build(c.graph);
    svl::LayoutProperty layout(built.graph.get());
    auto plugin = pluginFor(built.graph.get(), &layout);
    // The sentinel shows that acceptance leaves the message alone, while a refusal replaces the
    // whole text.
    std::string message = "untouched";
    EXPECT_EQ(plugin->check(message), c.accepted);
    EXPECT_EQ(message, c.accepted ? "untouched" : "The graph must be planar simple");
}

INSTANTIATE_TEST_SUITE_P(Graphs, KessanCheck, ::testing::ValuesIn(CHECK_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

struct SmallCase {
    const char* name;
    EdgeList graph;
};

void PrintTo(const SmallCase& c, std::ostream* os) {
    *os << c.name;
}

// At most three nodes per case, because the test indexes a table of three expected positions. The
// last case has a loop, which check refuses, yet run must succeed on it.
const SmallCase SMALL_CASES[] = {
    {"NoNode", {0, {}}},
    {"OneNode", {1, {}}},
    {"TwoNodes", {2, {}}},
    {"TwoNodesJoined", {2, {{1, 0}}}},
    {"ThreeIsolatedNodes", {3, {}}},
    {"Triangle", {3, {{0, 1}, {1, 2}, {2, 0}}}},
    // The table ignores the edges, so even a loop and parallel edges are placed.
    {"ThreeNodesWithLoopAndParallels", {3, {{2, 2}, {0, 1}, {1, 0}}}},
};

class KessanSmallGraphs : public ::testing::TestWithParam<SmallCase> {};

TEST_P(KessanSmallGraphs, TakeTheFixedPositionsInIterationOrder) {
    const SmallCase& c = GetParam();
    auto built = svl::test::build(c.graph);
    svl::LayoutProperty layout(built.graph.get());
    // Matches none of the expected positions, so a node that run leaves out fails the comparison.
    const Coord unset(-7, -7, -7);
    layout.setAllNodeValue(unset);
    const auto before = svl::test::snapshot(*built.graph);
    auto plugin = pluginFor(built.graph.get(), &layout);
    ASSERT_TRUE(plugin->run());

    const Coord expected[] = {Coord(0, 0, 0), Coord(2, 0, 0), Coord(1, 1, 0)};
    std::size_t i = 0;
    for (svl::node n : svl::iterate(built.graph->allNodes())) {
        EXPECT_EQ(layout.getNodeValue(n), expected[i++]);
    }
    EXPECT_EQ(before.diff(svl::test::snapshot(*built.graph)), "");
}

INSTANTIATE_TEST_SUITE_P(Graphs, KessanSmallGraphs, ::testing::ValuesIn(SMALL_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// run may be called without check: a graph the layout cannot take is refused untouched.
TEST(KessanRun, RefusesGraphsThatAreNotPlanarSimpleAndLeavesThemAsTheyWere) {
    // Each graph has at least four nodes, since with three or fewer run places nodes from the
    // fixed table whatever the edges are. K33PlusPath puts the non-planar part in one component
    // beside a planar one.
    const CheckCase refused[] = {
        {"K5", svl::test::complete(5), false},
        {"K33PlusPath",
         svl::test::disjointUnion({svl::test::completeBipartite(3, 3), svl::test::path(4)}), false},
        {"Loop", {4, {{0, 1}, {1, 2}, {2, 3}, {3, 3}}}, false},
        {"ParallelEdges", {4, {{0, 1}, {1, 2}, {2, 3}, {2, 1}}}, false},
        {"GridPlusKuratowski", svl::test::plusKuratowski(svl::test::grid(3, 3), 5, false), false},
    };
    for (const CheckCase& c : refused) {
        SCOPED_TRACE(c.name);
        auto built = svl::test::build(c.graph);
        svl::LayoutProperty layout(built.graph.get());
        const Coord unset(-7, -7, -7);
        layout.setAllNodeValue(unset);
        const auto before = svl::test::snapshot(*built.graph);
        auto plugin = pluginFor(built.graph.get(), &layout);
        EXPECT_FALSE(plugin->run());
        EXPECT_EQ(before.diff(svl::test::snapshot(*built.graph)), "");
        for (svl::node n : built.nodes) {
            EXPECT_EQ(layout.getNodeValue(n), unset);
        }
    }
}

TEST(KessanRun, RefusesAContextWithoutGraphOrLayout) {
    auto built = svl::test::build(svl::test::cycle(5));
    svl::LayoutProperty layout(built.graph.get());
    EXPECT_FALSE(pluginFor(nullptr, &layout)->run());
    EXPECT_FALSE(pluginFor(built.graph.get(), nullptr)->run());
    // Two nodes fall under the fixed table and five do not, so the missing layout is tried for
    // both sizes.
    auto small = svl::test::build(svl::test::path(2));
    EXPECT_FALSE(pluginFor(small.graph.get(), nullptr)->run());
}

} // namespace
