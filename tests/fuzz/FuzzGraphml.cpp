#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    // The reader parses in place, so it gets a copy and the checks see the bytes as they were.
    std::string text = original;
    svl::cli::InputGraph graph;
    std::string message;
    const bool isRead = svl::cli::readGraphml(text, svl::fuzz::INPUT_NAME, graph, message);
    svl::fuzz::checkReadResult(original, isRead, graph, message);
    return 0;
}
