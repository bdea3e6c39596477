/*
 * Parses a whole Pajek text line by line in a single pass, keeping only the current section and a
 * table from vertex numbers to graph nodes. Each line is cut into words. A word starting with a
 * star switches section, and other lines are read as a vertex, an edge or a neighbour list,
 * depending on the section in force. The vertex section must come first, because it sizes the
 * table, and leaving it fills the gaps, so edge lines find a node for every valid number. The
 * first error stops the reading with a message giving line and column.
 */
#include <charconv>
#include <vector>

#include "Readers.h"

namespace svl::cli {
namespace {

// Only `a` is folded, and only its ASCII letters, so `b` must already be in lower case:
// "EdgesList" matches "edgeslist", but nothing can match a `b` that holds a capital.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

// Counting '\r' as blank lets files with CRLF line ends through: the lines are cut at '\n' alone,
// and the '\r' left at their end must not become part of the last word.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

/// Splits a line into words; a word in double quotes may hold blanks.
class Words {
public:
    explicit Words(std::string_view line) : m_line(line) {}
    /// The next word, or false at the end of the line; `column` is its 1-based byte column.
    bool next(std::string_view& word, std::size_t& column, bool& isUnclosed) {
        isUnclosed = false;
        while (m_at < m_line.size() && isBlank(m_line[m_at])) {
            ++m_at;
        }
        if (m_at == m_line.size()) {
            return false;
        }
        column = m_at + 1;
        if (m_line[m_at] == '"') {
            std::size_t close = m_line.find('"', m_at + 1);
            if (close == std::string_view::npos) {
                // Here `word` is left unset and the position does not move, so the caller must
                // test `isUnclosed` before using the word and must stop, since another call would
                // report the same quote again.
                isUnclosed = true;
                return true;
            }
            word = m_line.substr(m_at + 1, close - m_at - 1);
            m_at = close + 1;
            return true;
        }
        std::size_t start = m_at;
        while (m_at < m_line.size() && !isBlank(m_line[m_at])) {
            ++m_at;
        }
        word = m_line.substr(start, m_at - start);
        return true;
    }

private:
    std::string_view m_line;
    std::size_t m_at = 0;
};

} // namespace

bool readPajek(std::string_view text, const std::string& name, InputGraph& graph,
               std::string& errorMessage) {
    text = skipBom(text);
    enum class Section { NONE, VERTICES, EDGES, ARCS, EDGES_LIST, ARCS_LIST };
    Section section = Section::NONE;
    std::vector<std::uint32_t> vertex; // Pajek's number - 1 -> node, UINT32_MAX until named
    std::uint64_t count = 0;
    std::uint64_t lineNumber = 0;
    bool hasVertices = false;
    // Reads `lineNumber` by reference, so the message carries the line being parsed at the time of
    // the call. It returns false so that callers can report and leave in one statement.
    auto fail = [&](std::size_t column, const std::string& what) {
        errorMessage = positioned(name, lineNumber, column, what);
        return false;
    };
    // Turns a 1-based vertex number into a 0-based index. The whole word must be digits, so `12a`,
    // `-1`, an empty word and a value too big for 64 bits are all refused. With a count of 5, `5`
    // gives 4, while `0` and `6` fail; with a count of 0 every number fails.
    auto vertexAt = [&](std::string_view word, std::size_t column, std::uint32_t& out) {
        std::uint64_t v = 0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        if (ec != std::errc() || end != word.data() + word.size() || v == 0 || v > count) {
            return fail(column, "expected a vertex number from 1 to " + std::to_string(count) +
                                    ", found '" + std::string(word.substr(0, 20)) + "'");
        }
        out = static_cast<std::uint32_t>(v - 1);
        return true;
    };
    // Vertices without a line of their own are named by their number, in order, once the
    // *Vertices section is over.
    auto nameTheRest = [&]() {
        for (std::size_t i = 0; i < vertex.size(); ++i) {
            if (vertex[i] == UINT32_MAX) {
                vertex[i] = graph.addTwin(std::to_string(i + 1));
            }
        }
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
        // Moved on before the line is looked at, because several branches below use `continue` and
        // would otherwise loop on the same line. A last line without '\n' sets it to the end of
        // the text.
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNumber;
        Words words(line);
        std::string_view first;
        std::size_t column = 0;
        bool isUnclosed = false;
        if (!words.next(first, column, isUnclosed)) {
            continue;
        }
        if (isUnclosed) {
            return fail(column, "quote not closed on this line");
        }
        // The first word can be empty when the line starts with `""`, hence the size test before
        // looking at its first character.
        if (!first.empty() && first[0] == '%') {
            continue;
        }
        if (!first.empty() && first[0] == '*') {
            std::string_view keyword = first.substr(1);
            Section next = Section::NONE;
            if (equalsIgnoringCase(keyword, "vertices")) {
                if (hasVertices) {
                    return fail(column, "a second *Vertices section");
                }
                std::string_view n;
                std::size_t nColumn = 0;
                std::uint64_t v = 0;
                if (!words.next(n, nColumn, isUnclosed) || isUnclosed ||
                    std::from_chars(n.data(), n.data() + n.size(), v).ptr != n.data() + n.size()) {
                    return fail(column, "expected the number of vertices after *Vertices");
                }
                if (v >= MAX_ELEMENTS) {
                    // Both limits are tested before the table is allocated, so a refused count
                    // costs no memory.
                    return fail(nColumn, "more than 2^31 vertices");
                }
                // Vertices need no line of their own, so a few bytes could ask for billions:
                // the count must stay within what a file of this size plausibly holds.
                if (v > maxDeclaredVertices(text.size())) {
                    return fail(nColumn, "*Vertices " + std::to_string(v) + " in a file of " +
                                             std::to_string(text.size()) + " bytes (at most " +
                                             std::to_string(maxDeclaredVertices(text.size())) +
                                             ")");
                }
                count = v;
                vertex.assign(static_cast<std::size_t>(v), UINT32_MAX);
                hasVertices = true;
                next = Section::VERTICES;
            } else if (equalsIgnoringCase(keyword, "edges")) {
                next = Section::EDGES;
            } else if (equalsIgnoringCase(keyword, "arcs")) {
                next = Section::ARCS;
            } else if (equalsIgnoringCase(keyword, "edgeslist")) {
                next = Section::EDGES_LIST;
            } else if (equalsIgnoringCase(keyword, "arcslist")) {
                next = Section::ARCS_LIST;
            } else if (equalsIgnoringCase(keyword, "network")) {
                // `column` is 1-based, so as an index it points just past the star. For `*Network
                // My net` the search finds the blank at 8 and the name at 10. The rest of the line
                // is taken as it stands, inner blanks and quotes included. With nothing after the
                // keyword both searches give npos and the name is left alone.
                std::size_t at = line.find_first_not_of(" \t", line.find_first_of(" \t", column));
                if (at != std::string_view::npos) {
                    graph.graphName = std::string(line.substr(at));
                    while (!graph.graphName.empty() && isBlank(graph.graphName.back())) {
                        graph.graphName.pop_back();
                    }
                }
                // The section stays as it was, so this line may stand before the vertices or in
                // the middle of another section.
                continue;
            } else {
                return fail(column, "the Pajek section '" + std::string(first.substr(0, 20)) +
                                        "' is not read (only *Vertices, *Edges, *Arcs, "
                                        "*Edgeslist and *Arcslist)");
            }
            if (next != Section::VERTICES) {
                if (!hasVertices) {
                    return fail(column, "expected *Vertices before " + std::string(first));
                }
                // Edges look nodes up in `vertex`, so the unnamed entries must be filled before
                // the first edge line is read.
                if (section == Section::VERTICES) {
                    nameTheRest();
                }
                if (next == Section::ARCS || next == Section::ARCS_LIST) {
                    graph.isDirected = true;
                }
            }
            section = next;
            continue;
        }
        if (section == Section::NONE) {
            return fail(column, "expected *Vertices");
        }
        std::uint32_t u = 0;
        // The message has already been set by `vertexAt`.
        if (!vertexAt(first, column, u)) {
            return false;
        }
        if (section == Section::VERTICES) {
            if (vertex[u] != UINT32_MAX) {
                return fail(column, "vertex " + std::string(first) + " listed twice");
            }
            std::string_view label;
            std::size_t labelColumn = 0;
            bool hasLabel = words.next(label, labelColumn, isUnclosed);
            if (isUnclosed) {
                return fail(labelColumn, "quote not closed on this line");
            }
            // `3 "Ann"` makes a node named Ann with the id 3. `3` alone makes a node named 3
            // without an id, which would only repeat the name. Words after the label are ignored.
            vertex[u] = graph.addTwin(hasLabel && !label.empty() ? label : first);
            if (hasLabel) {
                graph.addAttribute(Scope::NODE, vertex[u], "id", ValueType::INTEGER, first);
            }
            continue;
        }
        std::string_view word;
        // In a list section `1 2 3` gives the edges 1-2 and 1-3, and a line with only its source
        // is accepted and adds none. In the other edge sections the same line gives 1-2 alone.
        bool isList = section == Section::EDGES_LIST || section == Section::ARCS_LIST;
        bool hasEnd = false;
        while (words.next(word, column, isUnclosed)) {
            std::uint32_t v = 0;
            // The quote is tested first because `word` holds nothing usable when it is unclosed.
            if (isUnclosed || !vertexAt(word, column, v)) {
                return isUnclosed ? fail(column, "quote not closed on this line") : false;
            }
            if (graph.edgeCount() >= MAX_ELEMENTS - 1) {
                return fail(column, "more than 2^31 edges");
            }
            // Line numbers beyond 32 bits are held at the maximum instead of wrapping round to a
            // small, misleading one.
            graph.addEdge(vertex[u], vertex[v],
                          lineNumber > UINT32_MAX ? UINT32_MAX
                                                  : static_cast<std::uint32_t>(lineNumber));
            hasEnd = true;
            if (!isList) {
                break; // the rest of an edge line is its weight and drawing hints
            }
        }
        if (!hasEnd && !isList) {
            return fail(line.size() + 1, "expected the edge's second vertex");
        }
    }
    if (!hasVertices) {
        lineNumber = 1;
        return fail(1, "expected *Vertices");
    }
    // When the file ends inside the vertex section, no later section line has triggered the
    // naming.
    if (section == Section::VERTICES) {
        nameTheRest();
    }
    graph.sortAttributes();
    return true;
}

} // namespace svl::cli
