#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "Writers.h"

namespace svl::cli::test {

/// Names that break out of a careless page's markup, script or JSON, and text that tests UTF-8
/// and UTF-16 handling. viewer_test.py expects exactly these, as the browser shows them.
inline const std::vector<std::string> HOSTILE_NAMES = {
    "</script><script>alert(1)</script>",
    "\"]; x -> y [",
    "<img src=x onerror=alert(2)>",
    "<!--<script>",
    "&amp; &lt;b&gt;",
    "\xE2\x80\xA8line\xE2\x80\xA9sep",
    "bad\xFF"
    "byte",
    "\xF0\x9D\x94\x8A\xF0\x9F\x98\x80",
    "back\\slash \"quote\"",
    "ctl\x01"
    "char",
    "",
    "\xC3\x9Cn\xC3\xAF"
    "c\xC3\xB8"
    "d\xC3\xA9",
};

/// A directed wheel over HOSTILE_NAMES (the last is the hub) with two hostile labels and a
/// hostile graph name, its rim on a circle around the hub.
struct HostileDrawing {
    InputGraph graph;
    std::vector<std::int64_t> x, y;

    HostileDrawing() {
        graph.graphName = "</title><script>alert(3)</script>";
        graph.isDirected = true;
        for (const std::string& name : HOSTILE_NAMES) {
            graph.intern(name);
        }
        graph.setLabel(0, "<b>bold</b>");
        graph.setLabel(7, "label \xF0\x9D\x94\x8A");
        auto rim = static_cast<std::uint32_t>(HOSTILE_NAMES.size() - 1);
        for (std::uint32_t i = 0; i < rim; ++i) {
            graph.addEdge(i, (i + 1) % rim, 0);
            graph.addEdge(rim, i, 0);
            double angle = 2 * M_PI * i / rim;
            x.push_back(std::lround(100 * std::cos(angle)));
            y.push_back(std::lround(100 * std::sin(angle)));
        }
        x.push_back(0);
        y.push_back(0);
    }
    Drawing drawing() const { return Drawing{graph, x, y}; }
};

} // namespace svl::cli::test
