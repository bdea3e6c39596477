#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "Readers.h"

namespace svl::cli {
namespace {

// Byte classes: a name runs until whitespace (or the separator of a CSV or tab-separated
// file, where blanks belong to names); control bytes are refused so that binary junk stops at
// its first byte instead of turning into a million strange names. One table per separator keeps
// the name loop to one lookup per byte.
enum : unsigned char { NAME = 0, SPACE = 1, CONTROL = 2, HIGH = 3, NEWLINE = 4 };

constexpr std::array<unsigned char, 256> makeClasses(char separator) {
    std::array<unsigned char, 256> c{};
    for (int i = 0; i < 256; ++i) {
        c[static_cast<std::size_t>(i)] = i < 0x20 || i == 0x7F ? CONTROL : i >= 0x80 ? HIGH : NAME;
    }
    for (char s : {' ', '\t', '\r', '\v', '\f'}) {
        c[static_cast<unsigned char>(s)] = separator == ' ' ? SPACE : NAME;
    }
    c[static_cast<unsigned char>(separator)] = SPACE;
    c['\n'] = NEWLINE;
    return c;
}
constexpr std::array<unsigned char, 256> CLASSES = makeClasses(' ');
constexpr std::array<unsigned char, 256> COMMA_CLASSES = makeClasses(',');
constexpr std::array<unsigned char, 256> TAB_CLASSES = makeClasses('\t');

// Big enough that reading costs few system calls; a line longer than this is still read, as
// long as its first two columns fit.
constexpr std::size_t BUFFER_SIZE = std::size_t{8} << 20;

// Column names that spreadsheets, pandas, R and Gephi give the ends of an edge. A first row
// naming one of each is a header, not an edge.
constexpr std::string_view SOURCE_WORDS[] = {"source", "src",  "from",       "node1",
                                             "node_1", "tail", "fromnodeid", "source node"};
constexpr std::string_view TARGET_WORDS[] = {"target", "dst",  "dest",     "to",         "node2",
                                             "node_2", "head", "tonodeid", "target node"};
constexpr std::size_t MAX_HEADER_COLUMNS = 64;

bool isOneOf(std::string_view s, const std::string_view* words, std::size_t count) {
    if (s.size() > 16) {
        return false;
    }
    char lower[16];
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::string_view l(lower, s.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (words[i] == l) {
            return true;
        }
    }
    return false;
}

// A cell's type as pandas would read it: a whole number, another number, else text.
ValueType typeOf(std::string_view v) {
    long long i = 0;
    auto [iEnd, iErr] = std::from_chars(v.data(), v.data() + v.size(), i);
    if (iErr == std::errc() && iEnd == v.data() + v.size()) {
        return ValueType::INTEGER;
    }
    double d = 0;
    auto [dEnd, dErr] = std::from_chars(v.data(), v.data() + v.size(), d);
    return dErr == std::errc() && dEnd == v.data() + v.size() ? ValueType::REAL : ValueType::STRING;
}

class EdgeListParser {
public:
    EdgeListParser(const std::string& name, InputGraph& graph, std::string& errorMessage)
        : m_name(name), m_graph(graph), m_error(errorMessage) {}

    // Parses one line without its '\n'. `isCut` marks a line that did not fit the buffer: its
    // names must end before the cut.
    bool line(const char* p, const char* end, bool isCut) {
        if (m_line == 1 && end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
            p += 3; // a byte-order mark, which editors do not show and columns do not count
        }
        const char* begin = p;
        p = skipSpace(p, end);
        if (p == end || *p == '#' || *p == '%') {
            return true;
        }
        if (m_separator == UNKNOWN) {
            return firstLine(begin, p, end, isCut);
        }
        std::string_view fields[2];
        std::size_t column = 0;
        std::size_t last = std::max(
            {m_sourceColumn, m_targetColumn, m_columnNames.empty() ? 0 : m_columnNames.size() - 1});
        const char* at[2] = {p, p};
        for (std::string& v : m_extra) {
            v.clear();
        }
        while (column <= last) {
            const char* start = p;
            std::string_view f;
            bool isMore = false;
            // Each end's unquoted name lives in a scratch string of its own.
            std::string& scratch = column == m_sourceColumn   ? m_scratch[0]
                                   : column == m_targetColumn ? m_scratch[1]
                                                              : m_scratch[2];
            if (!field(begin, p, end, isCut, scratch, f, isMore)) {
                return false;
            }
            if (column == m_sourceColumn || column == m_targetColumn) {
                std::size_t slot = column == m_sourceColumn ? 0 : 1;
                fields[slot] = f;
                at[slot] = start;
            } else if (column < m_columnNames.size() && !m_columnNames[column].empty()) {
                m_extra[column].assign(f);
            }
            ++column;
            if (!isMore) {
                break;
            }
        }
        if (fields[0].empty() && fields[1].empty()) {
            return true; // a row of empty cells, as spreadsheets leave at the end
        }
        if (fields[0].empty()) {
            return fail(begin, at[0], "empty source name");
        }
        if (fields[1].empty()) {
            m_graph.intern(fields[0]);
            return true;
        }
        if (m_graph.edgeCount() >= MAX_ELEMENTS - 1) {
            return fail(begin, at[1], "more than 2^31 edges");
        }
        std::uint32_t a = m_graph.intern(fields[0]);
        std::uint32_t b = m_graph.intern(fields[1]);
        auto e = static_cast<std::uint32_t>(m_graph.edgeCount());
        m_graph.addEdge(a, b,
                        m_line > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(m_line));
        for (std::size_t c = 0; c < m_extra.size(); ++c) {
            if (!m_extra[c].empty()) {
                m_graph.addAttribute(Scope::EDGE, e, m_columnNames[c], typeOf(m_extra[c]),
                                     m_extra[c]);
            }
        }
        return true;
    }

    void finish() { m_graph.sortAttributes(); }

    void nextLine() { ++m_line; }

    /// What the first row made of the file, for --stats.
    std::string dialect() const {
        std::string s = m_separator == COMMA ? "comma-separated"
                        : m_separator == TAB ? "tab-separated"
                                             : "space-separated";
        return m_hasHeader ? s + ", with a header row" : s;
    }

private:
    enum Separator : unsigned char { UNKNOWN, WHITESPACE, COMMA, TAB };

    static const char* skipSpace(const char* p, const char* end) {
        while (p != end && CLASSES[static_cast<unsigned char>(*p)] == SPACE) {
            ++p;
        }
        return p;
    }
    static const char* skipBlanks(const char* p, const char* end, char separator) {
        while (p != end && *p != separator && (*p == ' ' || *p == '\r' || *p == '\t')) {
            ++p;
        }
        return p;
    }

    // The first row decides the separator: a comma outside quotes makes the file CSV, else a
    // tab between names that hold spaces ("New York\tBoston") makes it tab-separated, else any
    // run of blanks separates, so that "a\tb" files with a later "c d" line read as before.
    bool firstLine(const char* begin, const char* p, const char* end, bool isCut) {
        bool isQuoted = false;
        m_separator = WHITESPACE;
        bool hasTab = false;
        bool hasInnerSpace = false;
        for (const char* q = p; q != end; ++q) {
            if (*q == '"') {
                isQuoted = !isQuoted;
            } else if (!isQuoted && *q == ',') {
                m_separator = COMMA;
                break;
            } else if (!isQuoted && *q == '\t') {
                hasTab = true;
            } else if (!isQuoted && *q == ' ' && q != p && q + 1 != end &&
                       CLASSES[static_cast<unsigned char>(q[-1])] != SPACE &&
                       CLASSES[static_cast<unsigned char>(q[1])] != SPACE) {
                hasInnerSpace = true;
            }
        }
        if (m_separator == WHITESPACE && hasTab && hasInnerSpace) {
            m_separator = TAB;
        }
        const char* q = p;
        std::size_t source = SIZE_MAX, target = SIZE_MAX;
        std::vector<std::string> names;
        for (std::size_t column = 0; column < MAX_HEADER_COLUMNS; ++column) {
            std::string_view f;
            bool isMore = false;
            // A probe only: a field it cannot read is left to the real reading to report.
            if (!field(begin, q, end, false, m_scratch[2], f, isMore)) {
                m_error.clear();
                break;
            }
            names.emplace_back(f);
            if (source == SIZE_MAX && isOneOf(f, SOURCE_WORDS, std::size(SOURCE_WORDS))) {
                source = column;
            } else if (target == SIZE_MAX && isOneOf(f, TARGET_WORDS, std::size(TARGET_WORDS))) {
                target = column;
            }
            if (!isMore) {
                break;
            }
        }
        if (source != SIZE_MAX && target != SIZE_MAX) {
            if (hasTab && m_separator == WHITESPACE) {
                m_separator = TAB; // "source\ttarget": the rows are cells, spaces and all
            }
            m_sourceColumn = source;
            m_targetColumn = target;
            m_hasHeader = true;
            // The other named columns (pandas' weight, Gephi's Label) become edge attributes;
            // an unnamed one, such as pandas' index, does not.
            names[source].clear();
            names[target].clear();
            while (!names.empty() && names.back().empty()) {
                names.pop_back();
            }
            if (!names.empty()) {
                m_columnNames = std::move(names);
                m_extra.resize(m_columnNames.size());
            }
            return true;
        }
        return line(begin, end, isCut);
    }

    // One field at p; on return p is past it and its separator, and `isMore` says whether
    // another field follows on the line.
    bool field(const char* lineBegin, const char*& p, const char* end, bool isCut,
               std::string& scratch, std::string_view& out, bool& isMore) {
        const char separator = m_separator == COMMA ? ',' : m_separator == TAB ? '\t' : ' ';
        p = m_separator == WHITESPACE ? skipSpace(p, end) : skipBlanks(p, end, separator);
        const char* start = p;
        if (p != end && *p == '"') {
            if (!quoted(lineBegin, p, end, isCut, scratch, out)) {
                return false;
            }
        } else {
            if (!name(lineBegin, p, end)) {
                return false;
            }
            if (isCut && p == end) {
                return fail(lineBegin, start, "name longer than the 8 MiB read buffer");
            }
            const char* last = p;
            if (m_separator != WHITESPACE) {
                // Cells keep inner spaces ("New York") but not those around them.
                while (last != start && (last[-1] == ' ' || last[-1] == '\r')) {
                    --last;
                }
            }
            out = std::string_view(start, static_cast<std::size_t>(last - start));
        }
        if (m_separator == WHITESPACE) {
            p = skipSpace(p, end);
            isMore = p != end;
            return true;
        }
        p = skipBlanks(p, end, separator);
        if (p == end) {
            isMore = false;
            return true;
        }
        if (*p != separator) {
            return fail(lineBegin, p,
                        std::string("expected '") + (separator == ',' ? "," : "\\t") +
                            "' after a quoted name");
        }
        ++p;
        isMore = true;
        return true;
    }

    // A name in double quotes, "" standing for one quote as in CSV; spaces, commas and tabs
    // inside belong to the name.
    bool quoted(const char* lineBegin, const char*& p, const char* end, bool isCut,
                std::string& scratch, std::string_view& out) {
        const char* open = p;
        ++p;
        const char* start = p;
        bool hasEscape = false;
        bool hasHigh = false;
        for (;; ++p) {
            if (p == end) {
                return fail(lineBegin, open,
                            isCut ? "name longer than the 8 MiB read buffer"
                                  : "quote not closed on this line");
            }
            auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                if (p + 1 != end && p[1] == '"') {
                    hasEscape = true;
                    ++p;
                    continue;
                }
                break;
            }
            if (c >= 0x80) {
                hasHigh = true;
            } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
                char what[64];
                std::snprintf(what, sizeof what, "unexpected control byte 0x%02X in a name", c);
                return fail(lineBegin, p, what);
            }
        }
        std::string_view raw(start, static_cast<std::size_t>(p - start));
        ++p;
        if (hasHigh) {
            std::size_t bad = findBadNameByte(raw);
            while (bad != std::string_view::npos && raw[bad] == '\t') {
                std::size_t next = findBadNameByte(raw.substr(bad + 1));
                bad = next == std::string_view::npos ? next : bad + 1 + next;
            }
            if (bad != std::string_view::npos) {
                return fail(lineBegin, start + bad, "invalid UTF-8 in a name");
            }
        }
        if (m_separator == WHITESPACE && p != end &&
            CLASSES[static_cast<unsigned char>(*p)] != SPACE) {
            return fail(lineBegin, p, "expected a space after the closing quote");
        }
        if (!hasEscape) {
            out = raw;
            return true;
        }
        scratch.clear();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            scratch += raw[i];
            if (raw[i] == '"') {
                ++i;
            }
        }
        out = scratch;
        return true;
    }

    // Advances p over an unquoted name; checks UTF-8 only for names that have high bytes.
    bool name(const char* lineBegin, const char*& p, const char* end) {
        const std::array<unsigned char, 256>& classes = m_separator == COMMA ? COMMA_CLASSES
                                                        : m_separator == TAB ? TAB_CLASSES
                                                                             : CLASSES;
        const char* start = p;
        bool hasHigh = false;
        for (; p != end; ++p) {
            unsigned char c = classes[static_cast<unsigned char>(*p)];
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
    Separator m_separator = UNKNOWN;
    std::size_t m_sourceColumn = 0;
    std::size_t m_targetColumn = 1;
    bool m_hasHeader = false;
    std::string m_scratch[3];
    std::vector<std::string> m_columnNames; // per column after a header, "" for the ends
    std::vector<std::string> m_extra;       // this row's values of the named columns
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
                    graph.formatDetail = parser.dialect();
                    parser.finish();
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
            graph.formatDetail = parser.dialect();
            if (p != end && !parser.line(p, end, false)) {
                return false;
            }
            parser.finish();
            return true;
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
