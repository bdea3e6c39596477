#pragma once

// What the comparison drivers share: one measurement per process, so that each process's peak
// resident size belongs to one side alone, and one `key=value` line on stdout for bench/compare.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Generators.h"

namespace svl::bench {

struct DriverOptions {
    std::string family;
    unsigned nodes = 0;
    std::uint64_t seed = 1;
    /// When set, the generated edge list is written there (one "u v" line per edge) and nothing
    /// is measured.
    std::string writeEdges;
};

inline void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --family triangulation|sparse|grid|tree|cycle --nodes N "
                 "[--seed S] [--write-edges FILE]\n",
                 program);
}

inline bool parseOptions(int argc, char** argv, DriverOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--family" && hasValue) {
            options.family = argv[++i];
        } else if (arg == "--nodes" && hasValue) {
            options.nodes = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--seed" && hasValue) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--write-edges" && hasValue) {
            options.writeEdges = argv[++i];
        } else {
            return false;
        }
    }
    return !options.family.empty() && options.nodes >= 4;
}

/// The graph a family names, with node ids randomly relabelled so that no side profits from
/// ids that follow the generator's construction order. Empty `nodes` for an unknown family.
inline test::EdgeList makeFamily(const DriverOptions& options) {
    const unsigned n = options.nodes;
    const std::uint64_t seed = options.seed;
    test::EdgeList g;
    if (options.family == "triangulation") {
        g = test::randomTriangulation(n, seed);
    } else if (options.family == "sparse") {
        // About half the edges of a triangulation: disconnected, with faces of every size.
        g = test::triangulationMinusEdges(n, 0.5, seed);
    } else if (options.family == "grid") {
        unsigned side = 1;
        while ((side + 1) * (side + 1) <= n) {
            ++side;
        }
        g = test::grid(side, side);
    } else if (options.family == "tree") {
        g = test::randomTree(n, seed);
    } else if (options.family == "cycle") {
        g = test::cycle(n);
    } else {
        return {};
    }
    return test::relabel(g, seed + 1);
}

/// The driver's options and the graph they name; false (after printing the usage) when either
/// is missing.
inline bool setUp(int argc, char** argv, DriverOptions& options, test::EdgeList& list) {
    if (parseOptions(argc, argv, options)) {
        list = makeFamily(options);
        if (list.nodes != 0) {
            return true;
        }
    }
    usage(argv[0]);
    return false;
}

inline bool writeEdgeList(const test::EdgeList& g, const std::string& path) {
    std::ofstream out(path);
    for (const auto& [u, v] : g.edges) {
        out << u << ' ' << v << '\n';
    }
    return static_cast<bool>(out.flush());
}

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// A size line of /proc/self/status ("VmHWM:", "VmRSS:") in KiB, or 0 where there is none.
inline unsigned long statusKib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::strtoul(line.c_str() + std::strlen(key), nullptr, 10);
        }
    }
    return 0;
}

/// The peak resident size of this process so far, in KiB: VmHWM where /proc has it, else
/// getrusage's ru_maxrss (also KiB on Linux).
inline unsigned long peakMemoryKib() {
    if (const unsigned long peak = statusKib("VmHWM:"); peak != 0) {
        return peak;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<unsigned long>(usage.ru_maxrss);
}

/// The resident size now, in KiB, or 0 where /proc does not say.
inline unsigned long residentMemoryKib() {
    return statusKib("VmRSS:");
}

/// Width and height of the bounding box of integer points, and whether no two coincide; a
/// drawing in which two nodes share a point cannot be a valid one, whatever its speed.
struct GridExtent {
    long width = 0;
    long height = 0;
    bool distinct = true;
};

inline GridExtent extentOf(std::vector<std::pair<long, long>> points) {
    GridExtent extent;
    if (points.empty()) {
        return extent;
    }
    long minX = points[0].first, maxX = minX, minY = points[0].second, maxY = minY;
    for (const auto& [x, y] : points) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    extent.width = maxX - minX;
    extent.height = maxY - minY;
    std::sort(points.begin(), points.end());
    extent.distinct = std::adjacent_find(points.begin(), points.end()) == points.end();
    return extent;
}

/// Collects the measurement and prints it as one line, so a failed run still says what it saw.
class Report {
public:
    template <typename T>
    void add(const char* key, const T& value) {
        std::ostringstream text;
        text << value;
        std::string v = text.str();
        for (char& c : v) {
            if (c == ' ' || c == '\n') {
                c = '_';
            }
        }
        if (!m_line.empty()) {
            m_line += ' ';
        }
        m_line += key;
        m_line += '=';
        m_line += v;
    }
    void print() const { std::printf("%s\n", m_line.c_str()); }

private:
    std::string m_line;
};

} // namespace svl::bench
