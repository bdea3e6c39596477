// The edge-list reader reads in blocks: besides the common checks, the same bytes handed over
// in small pieces of varying size must give exactly what one piece gives, so that a name, a
// "\r\n" or a comment cut by a block boundary reads the same as when it is whole; and read on
// several threads it must give exactly what one thread gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ReaderChecks.h"

namespace {

/// Hands out the text in pieces whose sizes cycle through a pattern taken from the input.
class PieceSource final : public svl::cli::ByteSource {
public:
    PieceSource(std::string_view text, std::uint8_t pattern) : m_text(text), m_pattern(pattern) {}
    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t piece = 1 + ((m_pattern >> (m_step++ % 8)) & 7u);
        const std::size_t n = std::min({size, piece, m_text.size() - m_pos});
        std::copy_n(m_text.data() + m_pos, n, buffer);
        m_pos += n;
        return n;
    }

private:
    std::string_view m_text;
    std::uint8_t m_pattern;
    std::size_t m_pos = 0;
    unsigned m_step = 0;
};

bool sameGraph(const svl::cli::InputGraph& a, const svl::cli::InputGraph& b) {
    if (a.nodeCount() != b.nodeCount() || a.edges != b.edges || a.edgeLines != b.edgeLines) {
        return false;
    }
    for (std::uint32_t n = 0; n < a.nodeCount(); ++n) {
        if (a.nameOf(n) != b.nameOf(n)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    svl::cli::InputGraph whole;
    std::string wholeMessage;
    svl::cli::StringSource source(text);
    const bool isRead = svl::cli::readEdgeList(source, svl::fuzz::INPUT_NAME, whole, wholeMessage);
    svl::fuzz::checkReadResult(text, isRead, whole, wholeMessage);

    svl::cli::InputGraph pieces;
    std::string piecesMessage;
    PieceSource pieceSource(text, size == 0 ? 0 : data[0]);
    const bool isReadInPieces =
        svl::cli::readEdgeList(pieceSource, svl::fuzz::INPUT_NAME, pieces, piecesMessage);
    SVL_FUZZ_REQUIRE(isReadInPieces == isRead, wholeMessage + " | " + piecesMessage);
    SVL_FUZZ_REQUIRE(piecesMessage == wholeMessage, wholeMessage + " | " + piecesMessage);
    if (isRead) {
        SVL_FUZZ_REQUIRE(sameGraph(whole, pieces), "the graph depends on the read sizes");
    }

    // Split over threads at line breaks, the same bytes must read the same.
    svl::cli::InputGraph threaded;
    std::string threadedMessage;
    const unsigned workers = 2 + (size == 0 ? 0 : data[size - 1] % 4);
    const bool isReadOnThreads =
        svl::cli::readEdgeListText(text, svl::fuzz::INPUT_NAME, threaded, threadedMessage, workers);
    SVL_FUZZ_REQUIRE(isReadOnThreads == isRead, wholeMessage + " | " + threadedMessage);
    SVL_FUZZ_REQUIRE(threadedMessage == wholeMessage, wholeMessage + " | " + threadedMessage);
    if (isRead) {
        SVL_FUZZ_REQUIRE(sameGraph(whole, threaded), "the graph depends on the thread count");
    }
    return 0;
}
