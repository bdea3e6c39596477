/*
 * Gives the format readers their common ground: byte sources to read from, helpers that collect
 * their bytes, and functions that locate and word errors. A source may hand over fewer bytes than
 * asked for, and only 0 means the end, so the collecting helpers loop until they see it. Text
 * problems are reported through a message and a false result, while a failing descriptor throws.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Readers.h"

namespace svl::cli {

// A call interrupted by a signal before any data arrived is simply repeated. Other errors throw
// with the source's name in front of the system's text.
std::size_t FdSource::read(char* buffer, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(m_fd, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw std::runtime_error(m_name + ": " + std::strerror(errno));
        }
    }
}

// The view shrinks from the front by what was copied, so it is itself the read position, and an
// empty view gives 0.
std::size_t StringSource::read(char* buffer, std::size_t size) {
    std::size_t n = std::min(size, m_text.size());
    std::memcpy(buffer, m_text.data(), n);
    m_text.remove_prefix(n);
    return n;
}

// A call never spans both parts: with 10 prefix bytes left and 64 asked for, it returns 10, and
// the next call goes to the other source.
std::size_t PrefixSource::read(char* buffer, std::size_t size) {
    if (m_at < m_prefix.size()) {
        std::size_t n = std::min(size, m_prefix.size() - m_at);
        std::memcpy(buffer, m_prefix.data() + m_at, n);
        m_at += n;
        return n;
    }
    return m_rest.read(buffer, size);
}

std::string readHead(ByteSource& source, std::size_t size) {
    std::string head(size, '\0');
    std::size_t have = 0;
    while (have < size) {
        std::size_t got = source.read(head.data() + have, size - have);
        if (got == 0) {
            break;
        }
        have += got;
    }
    head.resize(have);
    return head;
}

bool readAll(ByteSource& source, const std::string& name, std::uint64_t limit, std::string& text,
             std::string& errorMessage) {
    constexpr std::size_t BLOCK = std::size_t{1} << 20;
    text.clear();
    for (;;) {
        std::size_t old = text.size();
        text.resize(old + BLOCK);
        std::size_t got = source.read(text.data() + old, BLOCK);
        // The string grows by a full block to give the source room, then shrinks to what really
        // arrived, so no padding zeros stay in the text.
        text.resize(old + got);
        if (got == 0) {
            return true;
        }
        // Tested after each block, so the text can pass the limit by at most one block before it
        // is refused. An input of exactly `limit` bytes is accepted.
        if (text.size() > limit) {
            errorMessage = name + ": larger than " + std::to_string(limit >> 20) +
                           " MiB; this format is read whole, use an edge list for bigger graphs";
            return false;
        }
    }
}

std::string positioned(const std::string& name, std::uint64_t line, std::uint64_t column,
                       const std::string& what) {
    std::string s = name;
    s += ':';
    s += std::to_string(line);
    if (column != 0) {
        s += ':';
        s += std::to_string(column);
    }
    s += ": ";
    s += what;
    return s;
}

std::pair<std::uint64_t, std::uint64_t> lineAndColumn(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::uint64_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, offset - lineStart + 1};
}

std::uint32_t LineCounter::lineAt(std::size_t offset) {
    offset = std::min(offset, m_text.size());
    // Only the stretch since the last call is counted. A smaller offset than before would get the
    // current line, not its own.
    if (offset > m_pos) {
        m_line += static_cast<std::uint32_t>(
            std::count(m_text.begin() + static_cast<std::ptrdiff_t>(m_pos),
                       m_text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        m_pos = offset;
    }
    return m_line;
}

std::string severalGraphs(unsigned count) {
    return std::to_string(count) +
           " graphs in this file, the tool draws one: --graph N picks the " + "Nth (1 to " +
           std::to_string(count) + ")";
}

std::string noSuchGraph(unsigned index, unsigned count) {
    return "--graph " + std::to_string(index) + ": this file holds " + std::to_string(count) +
           (count == 1 ? " graph" : " graphs");
}

std::string_view skipBom(std::string_view text) {
    // On a text shorter than three bytes `substr` returns what there is, which then compares
    // unequal.
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

std::size_t findBadTextByte(std::string_view s) {
    std::size_t at = 0;
    for (;;) {
        std::size_t bad = findBadNameByte(s.substr(at));
        if (bad == std::string_view::npos) {
            return bad;
        }
        char c = s[at + bad];
        if (c != '\t' && c != '\n' && c != '\r') {
            return at + bad;
        }
        // `bad` is relative to the cut-off rest, so it is added to `at`, and one more steps over
        // the permitted character.
        at += bad + 1;
    }
}

// Stops at the first faulty node. Node and byte are given counting from 1.
bool checkNames(const InputGraph& graph, const std::string& name, std::string& errorMessage) {
    for (std::size_t n = 0; n < graph.nodeCount(); ++n) {
        std::string_view s = graph.nameOf(static_cast<std::uint32_t>(n));
        std::size_t bad = findBadTextByte(s);
        if (bad != std::string_view::npos) {
            errorMessage = name + ": node " + std::to_string(n + 1) +
                           ": name has a control character or is not UTF-8 (byte " +
                           std::to_string(bad + 1) + ")";
            return false;
        }
        if (s.empty()) {
            errorMessage = name + ": node " + std::to_string(n + 1) + ": empty name";
            return false;
        }
    }
    return true;
}

} // namespace svl::cli
