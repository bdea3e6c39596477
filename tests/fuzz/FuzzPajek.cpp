/*
 * Runs the Pajek reader once over the raw bytes and hands its result to the shared reader checks.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    svl::cli::InputGraph graph;
    std::string message;
    const bool isRead = svl::cli::readPajek(text, svl::fuzz::INPUT_NAME, graph, message);
    // Passing false keeps the line range check on for refusals.
    svl::fuzz::checkReadResult(text, isRead, graph, message, false,
                               svl::cli::maxDeclaredVertices(text.size()));
    return 0;
}
