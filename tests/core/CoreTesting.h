#pragma once

// Small helpers for the core tests: graphs from edge lists and iteration orders as vectors.

#include <sorvel/Graph.h>
#include <sorvel/Iterator.h>

#include <Generators.h>

#include <memory>
#include <vector>

namespace svl::test {

inline std::unique_ptr<Graph> graphFrom(const EdgeList& list) {
    std::unique_ptr<Graph> g(newGraph());
    std::vector<node> nodes;
    for (unsigned i = 0; i < list.nodes; ++i) {
        nodes.push_back(g->newNode());
    }
    for (const auto& [s, t] : list.edges) {
        g->newEdge(nodes[s], nodes[t]);
    }
    return g;
}

inline std::vector<unsigned> ids(Iterator<node>* it) {
    std::vector<unsigned> out;
    for (node n : iterate(it)) {
        out.push_back(n.id);
    }
    return out;
}

inline std::vector<unsigned> ids(Iterator<edge>* it) {
    std::vector<unsigned> out;
    for (edge e : iterate(it)) {
        out.push_back(e.id);
    }
    return out;
}

inline std::vector<Graph*> subGraphsOf(const Graph* g) {
    std::vector<Graph*> out;
    for (Graph* s : iterate(g->subGraphs())) {
        out.push_back(s);
    }
    return out;
}

/// Runs `statement`, which breaks a precondition: a build with assertions must stop in it, a
/// build without must survive it (the caller then checks that nothing changed).
#if !defined(NDEBUG) || defined(SVL_ASSERTIONS)
#define SVL_EXPECT_MISUSE(statement) EXPECT_DEATH(statement, "assertion failed")
#else
#define SVL_EXPECT_MISUSE(statement) statement
#endif

} // namespace svl::test
