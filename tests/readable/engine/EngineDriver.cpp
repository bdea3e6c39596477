// Development driver for the layout engine, not shipped: reads an edge list and Kessan's
// drawing of it as CSV (from sorvel-layout), takes the embedding from that drawing, runs the
// engine with an exact check and writes the snapped result as node,x,y.
//
//   readable_engine_driver GRAPH.edges KESSAN.csv OUT.csv [MEAN_EDGE]
//   readable_engine_driver --generate FAMILY NODES SEED OUT.edges   (a tests/support family)

#include <Generators.h>
#include <Geometry.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine.h"
#include "EngineTesting.h"

namespace {

using svl::readable::EmbeddedGraph;
using svl::readable::Point;

// One numbering ties the three together: node i is names[i], sits at kessan[i], and appears as i
// in the edge endpoints.
struct Input {
    std::vector<std::string> names;
    svl::test::EdgeList edges;
    std::vector<svl::test::Point> kessan;
};

// Numbers nodes in the order their names first appear in the edge list, then fills in positions
// from the CSV by name. An empty graph counts as a failure.
bool readInput(const char* edgesPath, const char* csvPath, Input& in) {
    std::unordered_map<std::string, unsigned> index;
    auto id = [&](const std::string& name) {
        // The size is read before the name is added, so a new name gets the next free index, while
        // a known name keeps the number it already has.
        auto [it, isNew] = index.emplace(name, static_cast<unsigned>(in.names.size()));
        if (isNew) {
            in.names.push_back(name);
        }
        return it->second;
    };
    std::ifstream edges(edgesPath);
    std::string line;
    while (std::getline(edges, line)) {
        if (line.empty() || line[0] == '#' || line[0] == '%') {
            continue;
        }
        std::istringstream words(line);
        std::string a, b;
        if (!(words >> a)) {
            continue;
        }
        const unsigned u = id(a);
        // A line with a single word still registers its node, just without an edge; words after
        // the second are ignored.
        if (words >> b) {
            in.edges.edges.emplace_back(u, id(b));
        }
    }
    in.edges.nodes = static_cast<unsigned>(in.names.size());
    in.kessan.assign(in.names.size(), {0, 0});
    std::ifstream csv(csvPath);
    unsigned seen = 0;
    while (std::getline(csv, line)) {
        // Splitting at the last two commas lets a name contain commas itself: "a,b,3,4" gives the
        // name "a,b" and the point (3, 4).
        const auto c2 = line.rfind(',');
        const auto c1 = c2 == std::string::npos ? c2 : line.rfind(',', c2 - 1);
        if (c1 == std::string::npos) {
            continue;
        }
        // Names absent from the edge list, such as a header's, are dropped here, before std::stoll
        // could throw on text that is not a number.
        const auto it = index.find(line.substr(0, c1));
        if (it == index.end()) {
            continue;
        }
        in.kessan[it->second] = {std::stoll(line.substr(c1 + 1, c2 - c1 - 1)),
                                 std::stoll(line.substr(c2 + 1))};
        ++seen;
    }
    return seen == in.names.size() && !in.names.empty();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--generate") {
        for (svl::test::Family f : svl::test::allPlanarFamilies()) {
            if (std::string(svl::test::familyName(f)) == argv[2]) {
                const auto list = svl::test::planarFamily(
                    f, static_cast<unsigned>(std::stoul(argv[3])), std::stoull(argv[4]));
                std::ofstream out(argv[5]);
                for (auto [a, b] : list.edges) {
                    out << a << ' ' << b << '\n';
                }
                return 0;
            }
        }
        std::cerr << argv[2] << ": no such family\n";
        return 2;
    }
    if (argc < 4) {
        std::cerr << "usage: readable_engine_driver GRAPH.edges KESSAN.csv OUT.csv [MEAN_EDGE]\n";
        return 2;
    }
    Input in;
    if (!readInput(argv[1], argv[2], in)) {
        std::cerr << argv[2] << ": does not place every node of " << argv[1] << "\n";
        return 2;
    }
    const double meanEdge = argc > 4 ? std::stod(argv[4]) : 100.0;
    const EmbeddedGraph g = svl::readable::test::embeddingOf(in.edges, in.kessan);
    std::vector<Point> fallback(in.kessan.size());
    for (std::size_t i = 0; i < fallback.size(); ++i) {
        fallback[i] = {static_cast<double>(in.kessan[i].x), static_cast<double>(in.kessan[i].y)};
    }
    unsigned checks = 0;
    double checkSeconds = 0;
    // Runs inside the engine's call, so the time added to checkSeconds is also part of the total
    // measured below. It must use the same meanEdge as the final snap, or the drawing checked
    // would differ from the one written.
    const svl::readable::PlaneCheck isPlane = [&](const std::vector<Point>& p) {
        const auto t0 = std::chrono::steady_clock::now();
        std::string why;
        const bool ok = svl::readable::test::isPlaneAfterSnap(p, in.edges, why, meanEdge);
        checkSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++checks;
        return ok;
    };
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<Point> result = svl::readable::layoutReadable(g, fallback, isPlane);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // For a result on whole coordinates the scale is floored, but to no less than 1: with a mean
    // edge of 100 asked for, a drawing averaging 30 is scaled by 3, and one averaging 300 stays as
    // it is.
    const auto snapped = svl::readable::test::snap(result, in.edges, meanEdge);
    std::string why;
    const bool ok = svl::test::isPlaneDrawing(snapped, in.edges, why);
    // Compared before snapping, since scaling would hide a match. Exact equality is enough, as a
    // fallback handed back unchanged has identical doubles; one differing node ends the loop.
    bool isFallback = true;
    for (std::size_t i = 0; i < result.size() && isFallback; ++i) {
        isFallback = result[i].x == fallback[i].x && result[i].y == fallback[i].y;
    }
    // Written even when the check above failed, so a drawing that is not plane can still be looked
    // at.
    std::ofstream out(argv[3]);
    out << "node,x,y\n";
    for (std::size_t i = 0; i < snapped.size(); ++i) {
        out << in.names[i] << ',' << snapped[i].x << ',' << snapped[i].y << '\n';
    }
    std::printf("n=%u m=%zu seconds=%.3f checks=%u check_seconds=%.3f plane=%d fallback=%d\n",
                in.edges.nodes, in.edges.edges.size(), seconds, checks, checkSeconds, ok ? 1 : 0,
                isFallback ? 1 : 0);
    if (!ok) {
        std::fprintf(stderr, "not plane: %s\n", why.c_str());
    }
    // Exit status 3 means the drawing is not plane, apart from 2 for bad arguments or input.
    return ok ? 0 : 3;
}
