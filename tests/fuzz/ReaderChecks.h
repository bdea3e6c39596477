#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzChecks.h"
#include "InputGraph.h"
#include "Readers.h"

namespace svl::fuzz {

/// The name every reader target gives its input, so that messages can be checked for it.
inline const std::string INPUT_NAME = "input";

/// Whether a message is one line of text that is safe to print on a terminal.
inline bool isPrintableLine(const std::string& message) {
    return std::none_of(message.begin(), message.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

/// What every reader must guarantee, whatever the bytes: a refusal says where, in the form
/// "input:line[:column]: what" with the line inside the text (unless `hasLineMarkers`: DOT's
/// "# 34" lines renumber the lines that follow), on one printable line; an accepted graph is
/// consistent (every edge end a node, one line per edge, names interned once each) and its
/// names pass or fail checkNames without harm.
inline void checkReadResult(std::string_view text, bool isRead, const cli::InputGraph& graph,
                            const std::string& message, bool hasLineMarkers = false,
                            std::uint64_t maxNodes = 0) {
    // One past the last line: an error at the end of a file without a final newline, or at
    // end of input, may point there.
    const std::uint64_t lines =
        static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 2;
    if (!isRead) {
        const std::string prefix = INPUT_NAME + ":";
        SVL_FUZZ_REQUIRE(message.compare(0, prefix.size(), prefix) == 0, message);
        std::size_t pos = prefix.size();
        std::uint64_t line = 0;
        bool hasLine = false;
        while (pos < message.size() && message[pos] >= '0' && message[pos] <= '9' &&
               line <= lines) {
            line = line * 10 + static_cast<std::uint64_t>(message[pos] - '0');
            hasLine = true;
            ++pos;
        }
        if (hasLine && !hasLineMarkers) {
            SVL_FUZZ_REQUIRE(line >= 1 && line <= lines, message);
        }
        // Known: the DOT, GML, GraphML and JSON readers quote the bytes they stopped at raw,
        // newlines and terminal escapes included.
        SVL_FUZZ_KNOWN(isPrintableLine(message), message);
        return;
    }

    SVL_FUZZ_REQUIRE(graph.edgeLines.size() == graph.edges.size(), "");
    SVL_FUZZ_REQUIRE(graph.nodeCount() <= cli::MAX_ELEMENTS, "");
    // An input of b bytes names at most b nodes and has at most b edges of its own (unless the
    // format declares a count, as Pajek does: `maxNodes`); the limit rules out a reader
    // inventing elements.
    SVL_FUZZ_REQUIRE(graph.nodeCount() <= std::max<std::uint64_t>(maxNodes, text.size() + 1),
                     std::to_string(graph.nodeCount()));
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const auto [u, v] = graph.edges[i];
        SVL_FUZZ_REQUIRE(u < graph.nodeCount() && v < graph.nodeCount(),
                         std::to_string(u) + " " + std::to_string(v));
        SVL_FUZZ_REQUIRE(graph.edgeLines[i] <= lines, std::to_string(graph.edgeLines[i]));
    }
    // Names are interned once each, except twins (JSON's 1 and "1", Pajek's repeated labels),
    // which find() answers with the first of them.
    for (std::uint32_t n = 0; n < graph.nodeCount(); ++n) {
        const std::uint32_t first = graph.find(graph.nameOf(n));
        SVL_FUZZ_REQUIRE(first <= n && graph.nameOf(first) == graph.nameOf(n),
                         std::string(graph.nameOf(n)));
    }
    for (const cli::Attribute& a : graph.attributes()) {
        const std::size_t count = a.scope == cli::Scope::NODE   ? graph.nodeCount()
                                  : a.scope == cli::Scope::EDGE ? graph.edgeCount()
                                                                : 1;
        SVL_FUZZ_REQUIRE(a.element < count, std::string(graph.keyOf(a)));
    }
    std::string nameMessage;
    if (!cli::checkNames(graph, INPUT_NAME, nameMessage)) {
        SVL_FUZZ_REQUIRE(nameMessage.compare(0, INPUT_NAME.size() + 1, INPUT_NAME + ":") == 0,
                         nameMessage);
        SVL_FUZZ_REQUIRE(isPrintableLine(nameMessage), nameMessage);
    }
}

} // namespace svl::fuzz
