// Without -f the first bytes choose the reader: whatever they are, the choice and the reader
// it leads to must keep every reader's guarantees, and detection must not depend on anything
// past its window.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FormatDetection.h"
#include "ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<svl::cli::InputFormat> format = svl::cli::detectFormat(text);
    // substr clamps its count, so an input no longer than the window is compared with itself; only
    // longer ones put the property to the test.
    SVL_FUZZ_REQUIRE(format == svl::cli::detectFormat(text.substr(0, svl::cli::DETECTION_BYTES)),
                     "detection looked past its window");
    svl::cli::InputGraph graph;
    std::string message;
    bool isRead = false;
    const std::string& name = svl::fuzz::INPUT_NAME;
    // Input that detection does not recognize goes to the edge-list reader, so some reader runs on
    // every input.
    switch (format.value_or(svl::cli::InputFormat::EDGELIST)) {
    // The braces end the scope of source here, since later case labels may not jump past its
    // initialization.
    case svl::cli::InputFormat::EDGELIST: {
        svl::cli::StringSource source(text);
        isRead = svl::cli::readEdgeList(source, name, graph, message);
        break;
    }
    case svl::cli::InputFormat::DOT:
        isRead = svl::cli::readDot(text, name, graph, message);
        break;
    case svl::cli::InputFormat::GML:
        isRead = svl::cli::readGml(text, name, graph, message);
        break;
    case svl::cli::InputFormat::GRAPHML:
        isRead = svl::cli::readGraphml(text, name, graph, message);
        break;
    case svl::cli::InputFormat::JSON:
        isRead = svl::cli::readJson(text, name, graph, message);
        break;
    case svl::cli::InputFormat::PAJEK:
        isRead = svl::cli::readPajek(text, name, graph, message);
        break;
    }
    // Compares the optional itself, so undetected input keeps the line range check; in DOT a
    // single '#' anywhere drops it.
    const bool hasLineMarkers =
        format == svl::cli::InputFormat::DOT && text.find('#') != std::string_view::npos;
    // The declared-vertex allowance is passed for every format; the node limit becomes the larger
    // of it and text.size() + 1.
    svl::fuzz::checkReadResult(text, isRead, graph, message, hasLineMarkers,
                               svl::cli::maxDeclaredVertices(text.size()));
    return 0;
}
