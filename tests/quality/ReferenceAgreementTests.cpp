// The same files through our measure and through the project's reference script: every figure
// must agree. The script is found beside the clone (../shared/quality/metrics.py, as CI places
// it) or beside the folder of worktrees (../../shared/...), or at $SVL_QUALITY_REFERENCE.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DrawingQuality.h"

namespace svl::quality {
namespace {

namespace fs = std::filesystem;

const char* const PYTHON = "/usr/bin/python3";

// When the variable is set, it alone decides: a path that does not exist gives an empty string and
// the usual places are not tried. An empty result makes the test skip.
std::string findReference() {
    if (const char* path = std::getenv("SVL_QUALITY_REFERENCE")) {
        return fs::exists(path) ? path : "";
    }
    for (const char* up : {"/../shared/quality/metrics.py", "/../../shared/quality/metrics.py"}) {
        const fs::path p = fs::path(std::string(SVL_SOURCE_DIR) + up);
        if (fs::exists(p)) {
            return fs::canonical(p).string();
        }
    }
    return "";
}

// `graph` and `drawing` hold file contents, not paths; `name` labels the failure trace and becomes
// the stem of both file names.
struct Files {
    std::string name, graph, drawing;
};

// A graph as `u v` lines and a drawing as `node,x,y` rows, the text both measures read.
Files randomFiles(const std::string& name, std::uint64_t seed, int n, int m, std::int64_t span,
                  int decimals, int isolated) {
    // One generator feeds the edges first and the coordinates after them, so another number of
    // edge draws also moves the nodes for the same seed.
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::int64_t> coord(-span, span);
    std::uniform_int_distribution<int> pick(0, n - 1);
    Files f{name, "", "node,x,y\n"};
    for (int k = 0; k < m; ++k) {
        const int u = pick(rng), v = pick(rng);
        // A pair that would be a loop is dropped without a new draw, so the graph may have fewer
        // than m edges. Repeated pairs stay in.
        if (u != v) {
            f.graph += "n" + std::to_string(u) + " n" + std::to_string(v) + "\n";
        }
    }
    for (int v = 0; v < n + isolated; ++v) {
        // Nodes from n on belong to no edge, so a line with the name alone puts them in the graph
        // file.
        if (v >= n) {
            f.graph += "n" + std::to_string(v) + "\n";
        }
        std::string row = "n" + std::to_string(v);
        for (int axis = 0; axis < 2; ++axis) {
            const std::int64_t c = coord(rng);
            std::string text = std::to_string(std::llabs(c));
            // The integer is read as a count of the last decimal place, with zeros added until one
            // digit stands before the point. With 6 decimals, 42 becomes 0000042 and then
            // 0.000042; the text stays exact because no double is involved.
            if (decimals > 0) {
                text.insert(0,
                            static_cast<std::size_t>(
                                std::max(0, decimals + 1 - static_cast<int>(text.size()))),
                            '0');
                text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
            }
            // The sign was taken off before the padding and returns only here; otherwise the zeros
            // would land in front of the minus.
            row += "," + std::string(c < 0 ? "-" : "") + text;
        }
        f.drawing += row + "\n";
    }
    return f;
}

// A triangulated grid with jittered nodes: plane, so crossings stay 0 and angles matter.
Files jitteredGrid(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> jitter(-30, 30);
    const int w = 25;
    // There is no header row here, unlike in randomFiles, so both readers also meet a drawing that
    // starts with data.
    Files f{"JitteredTriangulatedGrid", "", ""};
    for (int v = 0; v < w * w; ++v) {
        // Nodes are numbered row by row. Node 26 is at column 1, row 1 and gets edges to 27
        // (right), 51 (next row) and 52 (the diagonal). Neighbours in a row stay at least 100 - 60
        // = 40 apart in x.
        const int x = v % w, y = v / w;
        f.drawing += std::to_string(v) + "," + std::to_string(100 * x + jitter(rng)) + "," +
                     std::to_string(100 * y + jitter(rng)) + "\n";
        if (x + 1 < w) {
            f.graph += std::to_string(v) + " " + std::to_string(v + 1) + "\n";
        }
        if (y + 1 < w) {
            f.graph += std::to_string(v) + " " + std::to_string(v + w) + "\n";
        }
        if (x + 1 < w && y + 1 < w) {
            f.graph += std::to_string(v) + " " + std::to_string(v + w + 1) + "\n";
        }
    }
    return f;
}

// `"key": value` pairs of the script's one-line JSON object; NaN and Infinity as strtod reads them.
std::map<std::string, double> parseObject(const std::string& text) {
    std::map<std::string, double> out;
    std::size_t at = 0;
    // Each round takes one quoted key and resumes at its colon, so the next quote must open the
    // next key. This holds for numeric values only; a string value would be taken for a key.
    while ((at = text.find('"', at)) != std::string::npos) {
        const std::size_t close = text.find('"', at + 1);
        const std::size_t colon = text.find(':', close);
        if (close == std::string::npos || colon == std::string::npos) {
            break;
        }
        out[text.substr(at + 1, close - at - 1)] = std::strtod(text.c_str() + colon + 1, nullptr);
        at = colon;
    }
    return out;
}

// Returns what the command prints on standard output, and an empty string if it cannot be started.
// The exit status is not reported, so the caller has to judge by the text.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    pclose(pipe);
    return output;
}

void expectSame(const char* key, double ours, double theirs) {
    SCOPED_TRACE(key);
    // NaN equals nothing, itself included, so it needs a test of its own.
    if (std::isnan(theirs)) {
        EXPECT_TRUE(std::isnan(ours)) << ours;
    } else if (std::isinf(theirs)) {
        // The difference of two equal infinities is NaN, which no tolerance accepts; plain
        // equality also compares the sign.
        EXPECT_EQ(ours, theirs);
    } else {
        // The tolerance is relative above 1 and absolute below: 0.002 for a figure of 2000000,
        // 1e-9 for one of 0.5.
        EXPECT_NEAR(ours, theirs, 1e-9 * std::max(1.0, std::fabs(theirs)));
    }
}

TEST(ReferenceAgreement, EveryFigureMatchesTheReferenceScript) {
    const std::string reference = findReference();
    if (reference.empty() || !fs::exists(PYTHON)) {
        GTEST_SKIP() << "the reference measure shared/quality/metrics.py (beside the clone or "
                        "its worktree folder, or $SVL_QUALITY_REFERENCE) or "
                     << PYTHON << " is missing; nothing to compare with";
    }
    // The crowded case puts 43 nodes on 7 x 7 = 49 points, which makes shared points and contacts
    // likely. Six decimals bring the coordinates into -1 to 1, and a span of 2^55 passes 2^53,
    // beyond which a double cannot hold every integer.
    const std::vector<Files> cases = {
        randomFiles("CrowdedIntegerGrid", 1, 40, 70, 3, 0, 3),
        randomFiles("SpreadIntegers", 2, 300, 600, 1000000, 0, 0),
        randomFiles("SixDecimalsWithIsolatedNodes", 3, 200, 250, 1000000, 6, 20),
        randomFiles("IntegersBeyondDoubles", 4, 60, 90, std::int64_t{1} << 55, 0, 0),
        jitteredGrid(5),
    };
    // The process id keeps test processes running at the same time out of each other's files.
    const fs::path dir = fs::path(::testing::TempDir()) / ("quality-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const Files& f : cases) {
        SCOPED_TRACE(f.name);
        const fs::path graph = dir / (f.name + ".edges"), drawing = dir / (f.name + ".csv");
        // The stream is a temporary, closed at the end of the statement, so the text is on file
        // before the script and readDrawing open it.
        std::ofstream(graph) << f.graph;
        std::ofstream(drawing) << f.drawing;
        const auto theirs =
            parseObject(run(std::string(PYTHON) + " '" + reference + "' '" + graph.string() +
                            "' '" + drawing.string() + "' --json 2>/dev/null"));
        // A script that failed leaves an empty map; stopping here gives a clear message instead of
        // an exception from `at` below.
        ASSERT_EQ(theirs.count("stress"), 1u) << "the reference script printed no figures";

        Drawing d;
        std::string error, notes;
        ASSERT_TRUE(readDrawing(graph.string(), drawing.string(), d, error, notes)) << error;
        const Quality q = measureDrawing(d);
        // Counts must match exactly; only the measured figures go through expectSame and its
        // tolerance.
        EXPECT_EQ(q.n, theirs.at("n"));
        EXPECT_EQ(q.m, theirs.at("m"));
        EXPECT_EQ(q.crossings, theirs.at("crossings"));
        EXPECT_EQ(q.contacts, theirs.at("contacts"));
        expectSame("ang_min", q.angMin, theirs.at("ang_min"));
        expectSame("ang_mean", q.angMean, theirs.at("ang_mean"));
        expectSame("ang_ratio", q.angRatio, theirs.at("ang_ratio"));
        expectSame("len_cv", q.lenCv, theirs.at("len_cv"));
        expectSame("len_ratio", q.lenRatio, theirs.at("len_ratio"));
        expectSame("nn_ratio", q.nnRatio, theirs.at("nn_ratio"));
        expectSame("ne_ratio", q.neRatio, theirs.at("ne_ratio"));
        expectSame("area", q.area, theirs.at("area"));
        expectSame("aspect", q.aspect, theirs.at("aspect"));
        expectSame("stress", q.stress, theirs.at("stress"));
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace svl::quality
