#include <sorvel/Algorithm.h>
#include <sorvel/LayoutProperty.h>

#include <Generators.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Kessan.h"
#include "KessanTesting.h"

// The drawings below were recorded once from a known-good build. Work meant to make the layout
// faster must leave every coordinate where it was, so any difference here is a regression, not
// a new baseline; re-record only for a deliberate change of the drawing.
namespace {

using svl::test::EdgeList;
using svl::test::Family;
using svl::test::Point;

std::vector<Point> drawingOf(const EdgeList& list) {
    auto built = svl::test::build(list);
    svl::LayoutProperty layout(built.graph.get());
    svl::AlgorithmContext context;
    context.graph = built.graph.get();
    context.result = &layout;
    Kessan kessan(&context);
    std::string message;
    EXPECT_TRUE(kessan.check(message)) << message;
    EXPECT_TRUE(kessan.run());
    std::vector<Point> points;
    std::string why;
    EXPECT_TRUE(svl::test::gridPoints(*built.graph, layout, built.nodes, points, why)) << why;
    return points;
}

// FNV-1a over the node count and every coordinate as 64 bits, in node order.
std::uint64_t hashOf(const std::vector<Point>& points) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    };
    mix(points.size());
    for (const Point& p : points) {
        mix(static_cast<std::uint64_t>(p.x));
        mix(static_cast<std::uint64_t>(p.y));
    }
    return h;
}

std::string listOf(const std::vector<Point>& points) {
    std::ostringstream out;
    for (const Point& p : points) {
        out << p.x << ',' << p.y << ' ';
    }
    return out.str();
}

EdgeList recordedGraph(Family family, unsigned nodes, std::uint64_t seed) {
    return svl::test::relabel(svl::test::planarFamily(family, nodes, seed), seed);
}

std::string describe(Family family, unsigned nodes, std::uint64_t seed) {
    return std::string(svl::test::familyName(family)) + " n=" + std::to_string(nodes) +
           " seed=" + std::to_string(seed);
}

struct RecordedHash {
    Family family;
    unsigned nodes;
    std::uint64_t seed;
    std::uint64_t hash;
};

const RecordedHash RECORDED_HASHES[] = {
#include "../data/recorded/RecordedHashes.inc"
};

// With SVL_RECORD_DRAWINGS set, the tests also print their tables as this build draws them,
// ready to replace the files under tests/data/recorded.
bool isRecording() { return std::getenv("SVL_RECORD_DRAWINGS") != nullptr; }

std::string familyEnumerator(Family family) {
    return std::string("Family::") + svl::test::familyName(family);
}

TEST(RecordedDrawings, EveryFamilyIsDrawnAsRecorded) {
    for (const RecordedHash& r : RECORDED_HASHES) {
        SCOPED_TRACE(describe(r.family, r.nodes, r.seed));
        const std::vector<Point> points = drawingOf(recordedGraph(r.family, r.nodes, r.seed));
        ASSERT_EQ(points.size(), r.nodes);
        if (isRecording()) {
            std::cout << "{" << familyEnumerator(r.family) << ", " << r.nodes << ", " << r.seed
                      << ", 0x" << std::hex << hashOf(points) << std::dec << "ull},\n";
        }
        EXPECT_EQ(hashOf(points), r.hash) << std::hex << "0x" << hashOf(points) << "ull";
    }
}

struct RecordedList {
    Family family;
    unsigned nodes;
    std::uint64_t seed;
    const char* points; // "x,y " per node, in node order
};

const RecordedList RECORDED_LISTS[] = {
#include "../data/recorded/RecordedLists.inc"
};

// A few drawings in full, so a difference shows which nodes moved.
TEST(RecordedDrawings, SmallDrawingsKeepEveryCoordinate) {
    for (const RecordedList& r : RECORDED_LISTS) {
        SCOPED_TRACE(describe(r.family, r.nodes, r.seed));
        const std::string points = listOf(drawingOf(recordedGraph(r.family, r.nodes, r.seed)));
        if (isRecording()) {
            std::cout << "{" << familyEnumerator(r.family) << ", " << r.nodes << ", " << r.seed
                      << ", \"" << points << "\"},\n";
        }
        EXPECT_EQ(points, r.points);
    }
}

} // namespace
