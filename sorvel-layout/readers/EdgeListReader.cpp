#include <array>
#include <cstring>
#include <memory>

#include "Readers.h"

namespace svl::cli {
namespace {

// Byte classes: a name runs until whitespace; control bytes are refused so that binary junk
// stops at its first byte instead of turning into a million strange names.
enum : unsigned char { NAME = 0, SPACE = 1, CONTROL = 2, HIGH = 3, NEWLINE = 4 };

constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> c{};
    for (int i = 0; i < 256; ++i) {
        c[static_cast<std::size_t>(i)] = i < 0x20 || i == 0x7F ? CONTROL : i >= 0x80 ? HIGH : NAME;
    }
    for (char s : {' ', '\t', '\r', '\v', '\f'}) {
        c[static_cast<unsigned char>(s)] = SPACE;
    }
    c['\n'] = NEWLINE;
    return c;
}
constexpr std::array<unsigned char, 256> CLASSES = makeClasses();

// Big enough that reading costs few system calls; a line longer than this is still read, as
// long as its first two columns fit.
constexpr std::size_t BUFFER_SIZE = std::size_t{8} << 20;

class EdgeListParser {
public:
    EdgeListParser(const std::string& name, InputGraph& graph, std::string& errorMessage)
        : m_name(name), m_graph(graph), m_error(errorMessage) {}

    // Parses one line without its '\n'. `isCut` marks a line that did not fit the buffer: its
    // names must end before the cut.
    bool line(const char* p, const char* end, bool isCut) {
        const char* begin = p;
        p = skipSpace(p, end);
        if (p == end || *p == '#' || *p == '%') {
            return true;
        }
        const char* first = p;
        if (!name(begin, p, end)) {
            return false;
        }
        if (isCut && p == end) {
            return fail(begin, first, "name longer than the 8 MiB read buffer");
        }
        std::string_view u(first, static_cast<std::size_t>(p - first));
        p = skipSpace(p, end);
        if (p == end) {
            m_graph.intern(u);
            return true;
        }
        const char* second = p;
        if (!name(begin, p, end)) {
            return false;
        }
        if (isCut && p == end) {
            return fail(begin, second, "name longer than the 8 MiB read buffer");
        }
        std::string_view v(second, static_cast<std::size_t>(p - second));
        if (m_graph.edgeCount() >= MAX_ELEMENTS - 1) {
            return fail(begin, second, "more than 2^31 edges");
        }
        std::uint32_t a = m_graph.intern(u);
        std::uint32_t b = m_graph.intern(v);
        m_graph.addEdge(a, b,
                        m_line > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(m_line));
        return true;
    }

    void nextLine() { ++m_line; }

private:
    static const char* skipSpace(const char* p, const char* end) {
        while (p != end && CLASSES[static_cast<unsigned char>(*p)] == SPACE) {
            ++p;
        }
        return p;
    }

    // Advances p over a name; checks UTF-8 only for names that have high bytes.
    bool name(const char* lineBegin, const char*& p, const char* end) {
        const char* start = p;
        bool hasHigh = false;
        for (; p != end; ++p) {
            unsigned char c = CLASSES[static_cast<unsigned char>(*p)];
            if (c == NAME) {
                continue;
            }
            if (c == HIGH) {
                hasHigh = true;
                continue;
            }
            if (c == CONTROL) {
                char what[64];
                std::snprintf(what, sizeof what, "unexpected control byte 0x%02X in a name",
                              static_cast<unsigned>(static_cast<unsigned char>(*p)));
                return fail(lineBegin, p, what);
            }
            break;
        }
        if (hasHigh) {
            std::size_t bad =
                findBadNameByte(std::string_view(start, static_cast<std::size_t>(p - start)));
            if (bad != std::string_view::npos) {
                return fail(lineBegin, start + bad, "invalid UTF-8 in a name");
            }
        }
        return true;
    }

    bool fail(const char* lineBegin, const char* at, const std::string& what) {
        m_error = positioned(m_name, m_line, static_cast<std::uint64_t>(at - lineBegin) + 1, what);
        return false;
    }

    const std::string& m_name;
    InputGraph& m_graph;
    std::string& m_error;
    std::uint64_t m_line = 1;
};

} // namespace

bool readEdgeList(ByteSource& source, const std::string& name, InputGraph& graph,
                  std::string& errorMessage) {
    std::unique_ptr<char[]> buffer(new char[BUFFER_SIZE]);
    EdgeListParser parser(name, graph, errorMessage);
    std::size_t have = 0;
    bool isSkipping = false; // inside the ignored tail of a cut line
    for (;;) {
        std::size_t got = source.read(buffer.get() + have, BUFFER_SIZE - have);
        have += got;
        const char* p = buffer.get();
        const char* end = p + have;
        if (isSkipping) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', have));
            if (nl == nullptr) {
                if (got == 0) {
                    return true;
                }
                have = 0;
                continue;
            }
            isSkipping = false;
            parser.nextLine();
            p = nl + 1;
        }
        for (;;) {
            auto left = static_cast<std::size_t>(end - p);
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', left));
            if (nl == nullptr) {
                break;
            }
            if (!parser.line(p, nl, false)) {
                return false;
            }
            parser.nextLine();
            p = nl + 1;
        }
        if (got == 0) {
            return p == end || parser.line(p, end, false);
        }
        auto left = static_cast<std::size_t>(end - p);
        if (left == BUFFER_SIZE) {
            if (!parser.line(p, end, true)) {
                return false;
            }
            isSkipping = true;
            have = 0;
            continue;
        }
        std::memmove(buffer.get(), p, left);
        have = left;
    }
}

} // namespace svl::cli
