// A refusal's cost: one generated planar graph plus one edge that makes it non-planar, then
// either the planarity test alone or the test with its Kuratowski witness, timed in a process
// of its own. bench/compare runs both on the same graph and divides.

#include <sorvel/Graph.h>
#include <sorvel/PlanarityTest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Driver.h"

namespace {

std::unique_ptr<svl::Graph> toGraph(const svl::test::EdgeList& list) {
    std::unique_ptr<svl::Graph> g(svl::newGraph());
    std::vector<svl::node> nodes;
    nodes.reserve(list.nodes);
    for (unsigned i = 0; i < list.nodes; ++i) {
        nodes.push_back(g->newNode());
    }
    for (const auto& [s, t] : list.edges) {
        g->newEdge(nodes[s], nodes[t]);
    }
    return g;
}

/// "K5", "K3,3" or "?" by the branch nodes' degrees: a quick sanity check of the answer; the
/// tests check every witness in full.
const char* kindOf(const svl::Graph& g, const std::vector<svl::edge>& witness) {
    std::map<std::uint32_t, unsigned> degree;
    for (svl::edge e : witness) {
        ++degree[g.sourceOf(e).id];
        ++degree[g.targetOf(e).id];
    }
    unsigned three = 0, four = 0, other = 0;
    for (const auto& [v, d] : degree) {
        three += d == 3 ? 1 : 0;
        four += d == 4 ? 1 : 0;
        other += d != 2 && d != 3 && d != 4 ? 1 : 0;
    }
    if (other == 0 && three == 0 && four == 5) {
        return "K5";
    }
    return other == 0 && four == 0 && three == 6 ? "K3,3" : "?";
}

} // namespace

int main(int argc, char** argv) {
    using namespace svl::bench;
    // --witness is this driver's own; the rest are every driver's options.
    bool withWitness = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--witness") {
            withWitness = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    DriverOptions options;
    svl::test::EdgeList list;
    if (!setUp(static_cast<int>(rest.size()), rest.data(), options, list)) {
        std::fprintf(stderr, "       %s ... [--witness]\n", argv[0]);
        return 2;
    }
    Report report;
    report.add("side", withWitness ? "witness" : "test");
    report.add("nodes", list.nodes);
    // The same extra edge for both modes: the first random pair that breaks planarity.
    auto rng = svl::test::makeRng(options.seed + 17);
    bool broken = false;
    for (int attempt = 0; attempt < 200 && !broken; ++attempt) {
        auto s = static_cast<unsigned>(svl::test::uniformBelow(rng, list.nodes));
        auto t = static_cast<unsigned>(svl::test::uniformBelow(rng, list.nodes));
        list.edges.emplace_back(s, t);
        broken = !svl::PlanarityTest::isPlanar(toGraph(list).get());
        if (!broken) {
            list.edges.pop_back();
        }
    }
    report.add("edges", list.edges.size());
    if (!broken) {
        report.add("ok", 0);
        report.add("error", "no single edge made the graph non-planar");
        report.print();
        return 1;
    }
    std::unique_ptr<svl::Graph> g = toGraph(list);
    const auto start = Clock::now();
    bool ok = false;
    if (withWitness) {
        std::vector<svl::edge> witness = svl::PlanarityTest::kuratowskiSubdivision(g.get());
        report.add("layout_s", secondsSince(start));
        report.add("witness_edges", witness.size());
        const std::string kind = kindOf(*g, witness);
        report.add("kind", kind);
        ok = kind != "?";
    } else {
        ok = !svl::PlanarityTest::isPlanar(g.get());
        report.add("layout_s", secondsSince(start));
    }
    report.add("ok", ok ? 1 : 0);
    report.add("peak_kib", peakMemoryKib());
    report.print();
    return ok ? 0 : 1;
}
