#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>
#include <thread>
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
    /// A parser for a later part of the same file: the first row's decisions carry over, its
    /// lines count from 1 and no byte-order mark is skipped.
    EdgeListParser(const EdgeListParser& head, InputGraph& graph, std::string& errorMessage)
        : m_name(head.m_name), m_graph(graph), m_error(errorMessage), m_mayHaveBom(false),
          m_separator(head.m_separator), m_sourceColumn(head.m_sourceColumn),
          m_targetColumn(head.m_targetColumn), m_hasHeader(head.m_hasHeader),
          m_columnNames(head.m_columnNames), m_extra(head.m_extra) {}

    // Parses one line without its '\n'. `isCut` marks a line that did not fit the buffer: its
    // names must end before the cut.
    bool line(const char* p, const char* end, bool isCut) {
        if (m_line == 1 && m_mayHaveBom && end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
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
    /// The line the next call to line() parses, counting from 1 at this parser's start.
    std::uint64_t lineNumber() const { return m_line; }
    bool hasSeparator() const { return m_separator != UNKNOWN; }
    bool hasAttributeColumns() const { return !m_columnNames.empty(); }
    /// Where the last failure was, for a message made once the lines before are counted.
    std::uint64_t failLine() const { return m_failLine; }
    std::uint64_t failColumn() const { return m_failColumn; }
    const std::string& failWhat() const { return m_failWhat; }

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
        m_failLine = m_line;
        m_failColumn = static_cast<std::uint64_t>(at - lineBegin) + 1;
        m_failWhat = what;
        m_error = positioned(m_name, m_line, m_failColumn, what);
        return false;
    }

    const std::string& m_name;
    InputGraph& m_graph;
    std::string& m_error;
    bool m_mayHaveBom = true;
    std::uint64_t m_line = 1;
    std::uint64_t m_failLine = 0;
    std::uint64_t m_failColumn = 0;
    std::string m_failWhat;
    Separator m_separator = UNKNOWN;
    std::size_t m_sourceColumn = 0;
    std::size_t m_targetColumn = 1;
    bool m_hasHeader = false;
    std::string m_scratch[3];
    std::vector<std::string> m_columnNames; // per column after a header, "" for the ends
    std::vector<std::string> m_extra;       // this row's values of the named columns
};

// The parallel read. The text is split at line breaks into one part per worker; the first
// content line is read alone first, since it decides the separator and the header for all.
// Each worker reads its part into an InputGraph of its own, whose nodes are numbered in the
// order they first appear in that part. The parts' names are then spread over the workers
// again by hash: each worker owns the names of one hash range and walks the parts in file
// order, so the first part to hold a name is found without any shared table or lock, and
// numbering the first occurrences part by part gives exactly the serial reader's numbers.
// Edges, lines and names are written into the graph's arrays at offsets known from counts,
// each worker on its own range, and the first failure in file order is the one reported.

/// Runs task(0) .. task(count - 1), each on its own thread (the caller's thread takes task 0).
/// Every thread is joined before this returns or throws; the first exception of a task, in
/// task order, is rethrown.
template <class Task>
void runInParallel(unsigned count, const Task& task) {
    std::vector<std::exception_ptr> errors(count);
    const auto guarded = [&](unsigned i) {
        try {
            task(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    {
        std::vector<std::thread> threads;
        threads.reserve(count);
        struct Joiner {
            std::vector<std::thread>& threads;
            ~Joiner() {
                for (std::thread& t : threads) {
                    t.join();
                }
            }
        } joiner{threads};
        for (unsigned i = 1; i < count; ++i) {
            threads.emplace_back(guarded, i);
        }
        guarded(0);
    }
    for (std::exception_ptr& e : errors) {
        if (e) {
            std::rethrow_exception(e);
        }
    }
}

/// The lines of [p, end) into `parser`, as the block reader hands them over: a line of
/// BUFFER_SIZE bytes or more is cut there, and its rest is skipped.
/// On failure `isUnterminated` says whether the failed line was the text's last, without a line
/// break and not cut: the block reader has told the dialect by then.
bool parseLines(EdgeListParser& parser, const char* p, const char* end, bool& isUnterminated) {
    while (p != end) {
        const auto* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* lineEnd = nl == nullptr ? end : nl;
        const bool isCut = static_cast<std::size_t>(lineEnd - p) >= BUFFER_SIZE;
        if (!parser.line(p, isCut ? p + BUFFER_SIZE : lineEnd, isCut)) {
            isUnterminated = nl == nullptr && !isCut;
            return false;
        }
        if (nl == nullptr) {
            return true;
        }
        parser.nextLine();
        p = nl + 1;
    }
    return true;
}

// A part's number takes 6 bits in the tables that find first occurrences.
constexpr unsigned MOST_PARTS = 64;

struct Part {
    const char* begin = nullptr;
    const char* end = nullptr;
    InputGraph graph;
    std::string error;
    std::unique_ptr<EdgeListParser> parser;
    bool isRead = false;
    bool isUnterminated = false;
    std::uint64_t lineBase = 0;                      // lines of the file before this part
    std::vector<std::uint32_t> hashes;               // of each local name
    std::vector<std::vector<std::uint32_t>> byOwner; // local names by the worker owning them
    std::vector<std::uint64_t> first;  // (part << 32 | local) where a name first appears
    std::vector<std::uint32_t> global; // the graph's number of each local name
    // Counted per owner, each owner writing its own entry.
    std::vector<std::uint32_t> newNames;
    std::vector<std::uint64_t> newBytes;
    std::uint32_t nodeBase = 0;
    std::uint64_t byteBase = 0;
    std::size_t edgeBase = 0;
};

// The hash's high bits pick the owner, its low bits the slot: independent bits, so every
// owner's table is evenly filled.
unsigned ownerOf(std::uint64_t hash, unsigned owners) {
    return static_cast<unsigned>(((hash >> 32) * owners) >> 32);
}

/// Worker `w`'s names: for each, the (part, local) code of its first occurrence.
void findFirstOccurrences(std::vector<Part>& parts, unsigned w) {
    std::size_t bound = 0;
    for (const Part& part : parts) {
        bound += part.byOwner[w].size();
    }
    std::size_t size = 1024;
    while (size < 2 * bound) {
        size *= 2;
    }
    const std::size_t mask = size - 1;
    // A slot holds the first occurrence itself beside a tag from the hash, so that a probe
    // reads no other array before it compares names: the tag (the hash's top 27 bits), the
    // part (6 bits) and the local number + 1 (31 bits), 0 when empty.
    std::vector<std::uint64_t> slots(size, 0);
    constexpr std::size_t AHEAD = 8;
    for (std::size_t c = 0; c < parts.size(); ++c) {
        Part& part = parts[c];
        const std::vector<std::uint32_t>& mine = part.byOwner[w];
        for (std::size_t k = 0; k < mine.size(); ++k) {
            if (k + AHEAD < mine.size()) {
                __builtin_prefetch(&slots[part.hashes[mine[k + AHEAD]] & mask]);
            }
            const std::uint32_t l = mine[k];
            const std::uint32_t h = part.hashes[l];
            const std::uint64_t tag = h >> 5;
            const std::string_view name = part.graph.nameOf(l);
            std::uint64_t code = (std::uint64_t{c} << 32) | l;
            for (std::size_t at = h & mask;; at = (at + 1) & mask) {
                const std::uint64_t slot = slots[at];
                if (slot == 0) {
                    slots[at] = (tag << 37) | (std::uint64_t{c} << 31) | (std::uint64_t{l} + 1);
                    ++part.newNames[w];
                    part.newBytes[w] += name.size();
                    break;
                }
                if ((slot >> 37) == tag) {
                    const std::size_t knownPart = (slot >> 31) & 63u;
                    const auto knownLocal = static_cast<std::uint32_t>((slot & 0x7FFFFFFFu) - 1);
                    if (parts[knownPart].graph.nameOf(knownLocal) == name) {
                        code = (std::uint64_t{knownPart} << 32) | knownLocal;
                        break;
                    }
                }
            }
            part.first[l] = code;
        }
    }
}

} // namespace

unsigned edgeListWorkers(std::uint64_t bytes) {
    constexpr std::uint64_t BYTES_PER_WORKER = std::uint64_t{2} << 20;
    constexpr unsigned MOST_WORKERS = 8;
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(
        std::min<std::uint64_t>({bytes / BYTES_PER_WORKER, hardware, MOST_WORKERS}));
}

bool readEdgeListText(std::string_view text, const std::string& name, InputGraph& graph,
                      std::string& errorMessage, unsigned workers) {
    // A file this large could hold more than 2^31 names or edges, whose refusal the block
    // reader places; below it the parts need no such check.
    workers = std::min(workers, MOST_PARTS);
    if (workers <= 1 || text.size() >= (std::uint64_t{1} << 32)) {
        StringSource source(text);
        return readEdgeList(source, name, graph, errorMessage);
    }
    std::vector<Part> parts(workers);
    Part& head = parts[0];
    head.parser = std::make_unique<EdgeListParser>(name, head.graph, head.error);
    const char* p = text.data();
    const char* end = p + text.size();
    // The first content line, alone: until it is read, no part knows how to split its lines.
    while (p != end && !head.parser->hasSeparator()) {
        const auto* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* lineEnd = nl == nullptr ? end : nl;
        if (!parseLines(*head.parser, p, lineEnd, head.isUnterminated)) {
            if (head.isUnterminated) {
                graph.formatDetail = head.parser->dialect();
            }
            errorMessage = head.error;
            return false;
        }
        if (nl == nullptr) {
            p = end;
            break;
        }
        head.parser->nextLine();
        p = nl + 1;
    }
    if (head.parser->hasAttributeColumns()) {
        // Attribute columns are rare and go into one list in file order: one reader is enough.
        StringSource source(text);
        return readEdgeList(source, name, graph, errorMessage);
    }
    const std::size_t step = static_cast<std::size_t>(end - p) / workers;
    const char* from = p;
    for (unsigned i = 0; i < workers; ++i) {
        const char* to = end;
        if (i + 1 < workers && static_cast<std::size_t>(end - from) > step) {
            const char* cut = std::max(from, p + step * (i + 1));
            const auto* nl = static_cast<const char*>(
                std::memchr(cut, '\n', static_cast<std::size_t>(end - cut)));
            to = nl == nullptr ? end : nl + 1;
        }
        parts[i].begin = from;
        parts[i].end = to;
        if (i > 0) {
            parts[i].parser =
                std::make_unique<EdgeListParser>(*head.parser, parts[i].graph, parts[i].error);
        }
        from = to;
    }

    runInParallel(workers, [&](unsigned i) {
        Part& part = parts[i];
        part.isRead = parseLines(*part.parser, part.begin, part.end, part.isUnterminated);
        if (!part.isRead) {
            return;
        }
        const auto count = static_cast<std::uint32_t>(part.graph.nodeCount());
        part.hashes.resize(count);
        part.byOwner.resize(workers);
        for (std::uint32_t l = 0; l < count; ++l) {
            const std::uint64_t h = hashName(part.graph.nameOf(l));
            part.hashes[l] = static_cast<std::uint32_t>(h);
            part.byOwner[ownerOf(h, workers)].push_back(l);
        }
        part.first.resize(count);
        part.global.resize(count);
        part.newNames.assign(workers, 0);
        part.newBytes.assign(workers, 0);
    });
    for (unsigned i = 0; i < workers; ++i) {
        if (i > 0) {
            parts[i].lineBase = parts[i - 1].lineBase + parts[i - 1].parser->lineNumber() - 1;
        }
        if (!parts[i].isRead) {
            const EdgeListParser& failed = *parts[i].parser;
            errorMessage = positioned(name, parts[i].lineBase + failed.failLine(),
                                      failed.failColumn(), failed.failWhat());
            if (parts[i].isUnterminated) {
                graph.formatDetail = failed.dialect();
            }
            return false;
        }
    }

    runInParallel(workers, [&](unsigned w) { findFirstOccurrences(parts, w); });
    std::uint64_t names = 0;
    std::uint64_t bytes = 0;
    std::size_t edges = 0;
    for (Part& part : parts) {
        part.nodeBase = static_cast<std::uint32_t>(names);
        part.byteBase = bytes;
        part.edgeBase = edges;
        names += std::accumulate(part.newNames.begin(), part.newNames.end(), std::uint64_t{0});
        bytes += std::accumulate(part.newBytes.begin(), part.newBytes.end(), std::uint64_t{0});
        edges += part.graph.edgeCount();
    }
    const InputGraph::NameSpace space = graph.appendNames(names, bytes);
    graph.edges.resize(edges);
    graph.edgeLines.resize(edges);
    runInParallel(workers, [&](unsigned i) {
        Part& part = parts[i];
        std::uint32_t next = part.nodeBase;
        std::uint64_t at = part.byteBase;
        for (std::uint32_t l = 0; l < part.first.size(); ++l) {
            if (part.first[l] != ((std::uint64_t{i} << 32) | l)) {
                continue;
            }
            const std::string_view n = part.graph.nameOf(l);
            std::memcpy(space.names + at, n.data(), n.size());
            at += n.size();
            space.ends[next] = space.base + at;
            part.global[l] = next++;
        }
    });
    runInParallel(workers, [&](unsigned i) {
        Part& part = parts[i];
        for (std::uint32_t l = 0; l < part.first.size(); ++l) {
            const std::uint64_t code = part.first[l];
            if ((code >> 32) != i) {
                part.global[l] = parts[code >> 32].global[static_cast<std::uint32_t>(code)];
            }
        }
        for (std::size_t e = 0; e < part.graph.edgeCount(); ++e) {
            auto [u, v] = part.graph.edges[e];
            graph.edges[part.edgeBase + e] = {part.global[u], part.global[v]};
            const std::uint64_t line = part.lineBase + part.graph.edgeLines[e];
            graph.edgeLines[part.edgeBase + e] =
                line > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(line);
        }
        // Each part's memory is handed back on its own thread, not one after another at the end.
        part.graph = InputGraph();
    });
    graph.formatDetail = head.parser->dialect();
    return true;
}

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
