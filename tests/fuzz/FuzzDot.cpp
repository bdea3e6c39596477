#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    svl::cli::InputGraph graph;
    std::string message;
    const bool isRead = svl::cli::readDot(text, svl::fuzz::INPUT_NAME, graph, message);
    // Graphviz reads a line that starts with '#' as a C preprocessor line marker.
    const bool hasLineMarkers = text.find('#') != std::string_view::npos;
    svl::fuzz::checkReadResult(text, isRead, graph, message, hasLineMarkers);
    return 0;
}
