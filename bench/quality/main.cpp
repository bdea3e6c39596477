// drawing-quality GRAPH.edges DRAWING.csv [--json] [--stress-sources K] [--seed S]
// Prints the figures DrawingQuality.h defines, as one `key=value` line or a JSON object.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "DrawingQuality.h"

namespace {

// The figures quoted here (1500 nodes, 500 sources, seed 1) repeat the initialisers of
// StressOptions as plain text, so a change to those defaults must be made here as well.
const char* const USAGE =
    "usage: drawing-quality GRAPH.edges DRAWING.csv [--json] [--stress-sources K] [--seed S]\n"
    "\n"
    "Readability figures of a straight-line drawing: exact crossings and contacts, normalized\n"
    "stress, edge-length spread, angle ratio, closest node pair and node-edge distance (both\n"
    "per mean edge), area per node, aspect ratio. DrawingQuality.h defines each.\n"
    "\n"
    "  GRAPH.edges           `u v` per line; `#`/`%` comments; a lone name is a node\n"
    "  DRAWING.csv           `node,x,y` per line, decimals read exactly\n"
    "  --json                one JSON object (null for an undefined or infinite figure)\n"
    "  --stress-sources K    sampled sources beyond 1500 nodes (default 500)\n"
    "  --seed S              chooses them (default 1)\n"
    "\n"
    "Exit codes: 0 measured; 2 unreadable input or bad usage.\n";

// JSON has no literal for NaN or infinity, so both become null there and a reader cannot tell an
// undefined figure from an unbounded one. The plain form keeps them apart.
std::string number(double v, bool json) {
    if (std::isnan(v)) {
        return json ? "null" : "nan";
    }
    if (std::isinf(v)) {
        return json ? "null" : (v > 0 ? "inf" : "-inf");
    }
    char text[32];
    // Seventeen significant digits let a JSON reader recover the exact double, while the plain
    // form rounds for reading: 0.123456 prints as 0.1235. The longest %.17g text is 24 characters,
    // so the buffer holds it with its terminator.
    std::snprintf(text, sizeof text, json ? "%.17g" : "%.4g", v);
    return text;
}

// Accepts digits only, so a sign, a space or empty text is refused, and `out` is left untouched on
// failure. Eighteen digits stay below 2^64, so std::stoull cannot throw for range; leading zeros
// count towards that limit.
bool parseCount(const std::string& text, unsigned long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18) {
        return false;
    }
    out = std::stoull(text);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    bool json = false;
    svl::quality::StressOptions options;
    // Options and file names may come in any order, and a repeated option keeps its last value.
    // Arguments are handled left to right, so --help wins only over what follows it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << USAGE;
            return 0;
        }
        if (arg == "--json") {
            json = true;
        } else if (arg == "--stress-sources" || arg == "--seed") {
            unsigned long long value = 0;
            // The test for a following argument must come first, since it guards the read of
            // argv[i + 1]. The upper bound keeps the later cast to 32 bits lossless; a seed may be
            // zero, a source count may not.
            if (i + 1 >= argc || !parseCount(argv[i + 1], value) ||
                (arg == "--stress-sources" && (value == 0 || value > 0xffffffffULL))) {
                std::cerr << "drawing-quality: " << arg << " needs a "
                          << (arg == "--seed" ? "non-negative" : "positive") << " integer\n"
                          << USAGE;
                return 2;
            }
            // Steps over the value just read, which would otherwise be taken for a file name.
            ++i;
            if (arg == "--seed") {
                options.seed = value;
            } else {
                options.sources = static_cast<std::uint32_t>(value);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "drawing-quality: unknown option '" << arg << "'\n" << USAGE;
            return 2;
        } else {
            // A lone "-" also lands here, as an ordinary file name.
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::cerr << "drawing-quality: expected a graph file and a drawing file\n" << USAGE;
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        svl::quality::Drawing drawing;
        std::string error, notes;
        if (!svl::quality::readDrawing(files[0], files[1], drawing, error, notes)) {
            std::cerr << "drawing-quality: " << error << "\n";
            return 2;
        }
        if (!notes.empty()) {
            // Notes go to stderr, so stdout carries nothing but the result line.
            std::cerr << "drawing-quality: " << notes << "\n";
        }
        const svl::quality::Quality q = svl::quality::measureDrawing(drawing, options);
        // Taken before any formatting, so quality_s covers reading and measuring together.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The order here is the order of output. Counts bypass number() and so keep every digit:
        // 1234567 crossings print in full, where %.4g would give 1.235e+06.
        const std::vector<std::pair<const char*, std::string>> fields = {
            {"n", std::to_string(q.n)},
            {"m", std::to_string(q.m)},
            {"crossings", std::to_string(q.crossings)},
            {"contacts", std::to_string(q.contacts)},
            {"ang_min", number(q.angMin, json)},
            {"ang_mean", number(q.angMean, json)},
            {"ang_ratio", number(q.angRatio, json)},
            {"len_cv", number(q.lenCv, json)},
            {"len_ratio", number(q.lenRatio, json)},
            {"nn_ratio", number(q.nnRatio, json)},
            {"ne_ratio", number(q.neRatio, json)},
            {"area", number(q.area, json)},
            {"aspect", number(q.aspect, json)},
            {"stress", number(q.stress, json)},
            {"quality_s", number(seconds, json)},
        };
        std::string line = json ? "{" : "";
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k > 0) {
                line += json ? ", " : " ";
            }
            if (json) {
                // The keys are plain identifiers and need no escaping; values stay unquoted so
                // that they read as JSON numbers or null.
                line.append("\"").append(fields[k].first).append("\": ");
            } else {
                line.append(fields[k].first).append("=");
            }
            line += fields[k].second;
        }
        std::cout << line << (json ? "}\n" : "\n");
        return 0;
    } catch (const std::bad_alloc&) {
        std::cerr << "drawing-quality: out of memory\n";
        return 2;
    }
}
