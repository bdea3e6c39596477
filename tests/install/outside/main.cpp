// Uses the installed framework the way a plugin host does; exits non-zero on any surprise.

#include <sorvel/Sorvel.h>

#include <cstdio>
#include <memory>
#include <string>

int main() {
    const std::unique_ptr<svl::Graph> g(svl::newGraph());
    const svl::node a = g->newNode();
    const svl::node b = g->newNode();
    const svl::node c = g->newNode();
    g->newEdge(a, b);
    g->newEdge(b, c);
    svl::Graph* sub = g->cloneSubGraph();
    // Removing b from the sub-graph takes both of its edges along there, while the root keeps
    // them: hence two nodes and no edges in sub, but two edges in g.
    sub->removeNode(b);
    svl::LayoutProperty layout(g.get());
    layout.setNodeValue(c, svl::Coord(1, 2));
    if (g->edgeCount() != 2 || sub->nodeCount() != 2 || sub->edgeCount() != 0 ||
        !svl::SimpleTest::isSimple(g.get()) || layout.getNodeValue(c) != svl::Coord(1, 2)) {
        std::puts("unexpected graph answers");
        return 1;
    }
    std::string message;
    // The path is joined by the compiler, so SORVEL_PLUGIN_DIR must be a string literal. The load
    // must both report failure and explain it in message.
    if (svl::loadPluginLibrary(SORVEL_PLUGIN_DIR "/no-such-plugin.so", message) ||
        message.empty()) {
        std::puts("loading a missing plugin did not fail");
        return 1;
    }
    // Drops the expected error text before message is used again.
    message.clear();
    const unsigned loaded = svl::loadPlugins(SORVEL_PLUGIN_DIR, message);
    std::printf("installed tree works; %u plugin libraries in %s\n", loaded, SORVEL_PLUGIN_DIR);
    return 0;
}
