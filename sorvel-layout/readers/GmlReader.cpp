/*
 * Reads a GML text into an InputGraph. The lexer cuts the text into tokens on demand, and readGml
 * pulls them in one loop as pairs of key and value, with a stack that tells which kind of list it
 * is in. Nodes and edges are first gathered in local vectors, while attributes go straight to the
 * graph. Once the whole text is read and the choice of graph is settled, nodes are named and
 * interned, and only then are edges resolved through a map of ids, so an edge may stand before its
 * nodes in the file. An error ends the reading with a positioned message.
 */
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "Readers.h"

namespace svl::cli {
namespace {

// Nested lists are walked with an explicit stack; past this depth the file is refused rather
// than handing the stack's growth to whoever wrote it.
constexpr std::size_t MAX_DEPTH = 10000;

// INT and REAL are told apart by spelling, not by size. BAD comes with its reason in the lexer's
// problem(). A bare INF or NaN leaves the lexer as KEY, and readGml turns it into REAL where a
// value is expected.
enum class Token { KEY, INT, REAL, STRING, OPEN, CLOSE, END, BAD };

// Hands out one token per call to next(). text(), line() and column() describe the latest token
// only, so a caller must take what it needs before asking for another. Token texts are views into
// the text passed in, which has to outlive them.
class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    Token next() {
        skipBlank();
        // The start is noted after the blanks and before the token is consumed, because a string
        // with line breaks in it moves m_line and m_lineStart. Columns count bytes, from 1.
        m_start = m_pos;
        m_startLine = m_line;
        m_startColumn = m_pos - m_lineStart + 1;
        if (m_pos == m_text.size()) {
            return Token::END;
        }
        char c = m_text[m_pos];
        if (c == '[' || c == ']') {
            ++m_pos;
            return c == '[' ? Token::OPEN : Token::CLOSE;
        }
        if (c == '"') {
            std::size_t close = m_text.find('"', m_pos + 1);
            if (close == std::string_view::npos) {
                m_pos = m_text.size();
                m_problem = "string not closed before the end of the file";
                return Token::BAD;
            }
            // Strings may span lines, and skipBlank never sees the breaks inside them. Uncounted,
            // they would put every later position off.
            for (std::size_t i = m_pos + 1; i < close; ++i) {
                if (m_text[i] == '\n') {
                    ++m_line;
                    m_lineStart = i + 1;
                }
            }
            m_pos = close + 1;
            return Token::STRING;
        }
        if (isKeyStart(c)) {
            while (m_pos < m_text.size() && isKeyPart(m_text[m_pos])) {
                ++m_pos;
            }
            return Token::KEY;
        }
        if ((c == '-' || c == '+') && m_pos + 1 < m_text.size() && isKeyStart(m_text[m_pos + 1])) {
            // NetworkX writes infinities as -INF and +INF.
            ++m_pos;
            while (m_pos < m_text.size() && isKeyPart(m_text[m_pos])) {
                ++m_pos;
            }
            std::string_view word = m_text.substr(m_start + 1, m_pos - m_start - 1);
            if (word == "INF" || word == "inf" || word == "Infinity") {
                return Token::REAL;
            }
            m_problem = "unexpected character";
            m_pos = m_start + 1;
            return Token::BAD;
        }
        if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
            bool isReal = false;
            ++m_pos;
            while (m_pos < m_text.size()) {
                char d = m_text[m_pos];
                // A sign continues the number only right after an exponent letter: '1e-5' is one
                // REAL, while '1-5' splits into the INTs '1' and '-5'.
                if (d == '.' || d == 'e' || d == 'E' ||
                    ((d == '-' || d == '+') &&
                     (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E'))) {
                    isReal = true;
                } else if (!(d >= '0' && d <= '9')) {
                    break;
                }
                ++m_pos;
            }
            // The first character was consumed before the loop, so a leading dot, as in '.5', has
            // to be tested separately.
            return isReal || c == '.' ? Token::REAL : Token::INT;
        }
        ++m_pos;
        m_problem = "unexpected character";
        return Token::BAD;
    }

    // For a STRING this includes both quotes, which idKey and attributeValue cut off.
    std::string_view text() const { return m_text.substr(m_start, m_pos - m_start); }
    std::uint64_t line() const { return m_startLine; }
    std::uint64_t column() const { return m_startColumn; }
    std::size_t offset() const { return m_start; }
    const std::string& problem() const { return m_problem; }

private:
    static bool isKeyStart(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool isKeyPart(char c) { return isKeyStart(c) || (c >= '0' && c <= '9'); }

    void skipBlank() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                m_lineStart = ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == '#' && m_pos == m_lineStart) {
                // Only a '#' in the first column gets here; after an indent, next() reports it as
                // an unexpected character. The newline is left for the first branch, which counts
                // it.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
                    ++m_pos;
                }
            } else {
                return;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_start = 0;
    std::size_t m_lineStart = 0;
    std::uint64_t m_line = 1;
    std::uint64_t m_startLine = 1;
    std::uint64_t m_startColumn = 1;
    std::string m_problem;
};

// GML strings carry no backslash escapes; quotes and ampersands come as character entities.
std::string decodeEntities(std::string_view s) {
    std::string out;
    // No entity decodes to more bytes than it takes up, so one reservation is enough.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        std::size_t semi = s.find(';', i);
        // An ampersand with no semicolon within ten bytes is ordinary text. The largest code
        // point, '&#x10FFFF;', has its semicolon nine bytes on.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        std::string_view ent = s.substr(i + 1, semi - i - 1);
        // Zero stands for 'not recognised', so '&#0;' is left as written too.
        std::uint32_t cp = 0;
        if (ent == "amp") {
            cp = '&';
        } else if (ent == "lt") {
            cp = '<';
        } else if (ent == "gt") {
            cp = '>';
        } else if (ent == "quot") {
            cp = '"';
        } else if (ent == "apos") {
            cp = '\'';
        } else if (ent.size() > 1 && ent[0] == '#') {
            bool isHex = ent[1] == 'x' || ent[1] == 'X';
            std::string_view digits = ent.substr(isHex ? 2 : 1);
            auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), cp, isHex ? 16 : 10);
            // The digits must be used up to the last one and the value must lie within Unicode's
            // range. A number too large for 32 bits shows up in ec.
            if (ec != std::errc() || end != digits.data() + digits.size() || cp > 0x10FFFF) {
                cp = 0;
            }
        }
        if (cp == 0) {
            // Only the ampersand is copied here; the rest of the unknown entity follows as plain
            // characters on later rounds.
            out += s[i];
            continue;
        }
        // The code point is written as UTF-8. For '&#233;' it is 0xE9, so the two-byte branch
        // gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        // Reading goes on after the semicolon, so decoded text is not decoded again: '&amp;lt;'
        // becomes '&lt;', not '<'.
        i = semi;
    }
    return out;
}

struct Place {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// A node as written, kept until the whole text is read. The id is the key from idKey that edges
// are matched against; a label, if there is one, takes its place as the node's name. The flags are
// separate because an empty string is accepted as an id or a label.
struct GmlNode {
    std::string id;
    std::string label;
    bool hasId = false;
    bool hasLabel = false;
    bool isIdNumber = false;
    Place at;
};

// The ends are kept as idKey texts, not as indices, because the nodes they name may come later.
// Each end has its own place so that an unknown id is reported where it is written.
struct GmlEdge {
    std::string source;
    std::string target;
    bool hasSource = false;
    bool hasTarget = false;
    Place at;
    Place sourceAt;
    Place targetAt;
};

// An integer id by its value, so that "007" and "7" are the same node; anything else by its
// text.
std::string idKey(Token t, std::string_view text) {
    if (t == Token::INT) {
        long long v = 0;
        auto [end, ec] =
            std::from_chars(text.data() + (text[0] == '+'), text.data() + text.size(), v);
        if (ec == std::errc() && end == text.data() + text.size()) {
            return std::to_string(v);
        }
    }
    // Without its quotes a string id can equal an integer one: "7" and 7 give the same key, while
    // "007" keeps its zeros and differs.
    return t == Token::STRING ? decodeEntities(text.substr(1, text.size() - 2)) : std::string(text);
}

bool isNotANumber(std::string_view word) {
    return word == "NAN" || word == "NaN" || word == "nan";
}
bool isInfinity(std::string_view word) {
    return word == "INF" || word == "inf" || word == "Infinity";
}

// A scalar as an attribute: its type and its text, infinities and NaN spelt as JSON's
// extensions spell them, so that every writer can give them back.
std::pair<ValueType, std::string> attributeValue(Token t, std::string_view text) {
    switch (t) {
    case Token::INT:
        return {ValueType::INTEGER, std::string(text[0] == '+' ? text.substr(1) : text)};
    case Token::REAL:
        // The text of a REAL still has its sign, so the word is tested both with and without its
        // first character. Tokens of this kind are never empty, which substr(1) relies on.
        if (isInfinity(text) || isInfinity(text.substr(1))) {
            return {ValueType::REAL, text[0] == '-' ? "-Infinity" : "Infinity"};
        }
        if (isNotANumber(text)) {
            return {ValueType::REAL, "NaN"};
        }
        return {ValueType::REAL, std::string(text[0] == '+' ? text.substr(1) : text)};
    case Token::STRING:
        return {ValueType::STRING, decodeEntities(text.substr(1, text.size() - 2))};
    // A bare word arrives here as KEY and is taken as it stands; it has no quotes to cut off.
    default:
        return {ValueType::STRING, std::string(text)};
    }
}

} // namespace

// graphIndex counts the top-level graphs from 1; 0 means that none was chosen, which is accepted
// only if the file has just one. When the result is false, errorMessage is set and the graph may
// already hold some attributes, so it must not be used as a result.
bool readGml(std::string_view text, const std::string& name, InputGraph& graph,
             std::string& errorMessage, unsigned graphIndex) {
    enum class List : unsigned char { TOP, GRAPH, NODE, EDGE, OTHER };
    text = skipBom(text);
    Lexer lex(text);
    // These three stacks grow and shrink together: the kind of each open list, the place of its
    // key and the key itself. The TOP entry at the bottom is never popped, so a size of 1 means
    // that no list is open.
    std::vector<List> stack{List::TOP};
    std::vector<Place> opened{Place{}};
    std::vector<std::string> openedKey{""};
    std::vector<GmlNode> nodes;
    std::vector<GmlEdge> edges;
    bool hasGraph = false;
    unsigned graphCount = 0;
    Place secondGraphAt;
    auto fail = [&](std::uint64_t line, std::uint64_t column, const std::string& what) {
        errorMessage = positioned(name, line, column, what);
        return false;
    };
    for (;;) {
        Token t = lex.next();
        if (t == Token::BAD) {
            return fail(lex.line(), lex.column(), lex.problem());
        }
        if (t == Token::END) {
            if (stack.size() > 1) {
                return fail(lex.line(), lex.column(),
                            "expected ']' to close '" + openedKey.back() + "' opened at line " +
                                std::to_string(opened.back().line));
            }
            break;
        }
        if (t == Token::CLOSE) {
            if (stack.size() == 1) {
                return fail(lex.line(), lex.column(), "']' without an open list");
            }
            List s = stack.back();
            // A node or edge list opens only directly inside the graph's list, so back() is still
            // the record that this bracket ends, whatever was nested in it. Completeness is
            // checked here because the keys may come in any order.
            if (s == List::NODE && !nodes.back().hasId) {
                return fail(opened.back().line, opened.back().column, "node without an id");
            }
            if (s == List::EDGE && !(edges.back().hasSource && edges.back().hasTarget)) {
                return fail(opened.back().line, opened.back().column,
                            "edge without a source and a target");
            }
            stack.pop_back();
            opened.pop_back();
            openedKey.pop_back();
            continue;
        }
        if (t != Token::KEY) {
            return fail(lex.line(), lex.column(),
                        "expected a key, found '" + std::string(lex.text().substr(0, 20)) + "'");
        }
        // The key and its place are saved first, as the next call to the lexer overwrites both.
        std::string key(lex.text());
        Place keyAt{lex.line(), lex.column()};
        Token v = lex.next();
        if (v == Token::BAD) {
            return fail(lex.line(), lex.column(), lex.problem());
        }
        // The lexer cannot tell these words from keys; only their position after a key makes them
        // numbers.
        if (v == Token::KEY && isNotANumber(lex.text())) {
            v = Token::REAL;
        } else if (v == Token::KEY && isInfinity(lex.text())) {
            v = Token::REAL;
        }
        // A bare word as a value (igraph's and hand-written ids) reads as a string; what follows
        // it must then be a key or a ']'.
        if (v == Token::END || v == Token::CLOSE) {
            return fail(lex.line(), lex.column(), "expected a value for '" + key + "'");
        }
        List scope = stack.back();
        if (v == Token::OPEN) {
            if (stack.size() >= MAX_DEPTH) {
                return fail(lex.line(), lex.column(), "lists nested deeper than 10000");
            }
            // A list that stays OTHER is still checked for syntax, but its contents are dropped.
            // This covers a node's 'graphics [ ... ]' as well as a graph that was not chosen.
            List inner = List::OTHER;
            if (scope == List::TOP && key == "graph") {
                ++graphCount;
                if (graphCount == 2) {
                    secondGraphAt = keyAt;
                }
                // With index 0 the first graph is read provisionally; whether it was the only one
                // is known after the loop.
                if (graphCount == std::max(graphIndex, 1u)) {
                    inner = List::GRAPH;
                    hasGraph = true;
                }
            } else if (scope == List::GRAPH && key == "node") {
                inner = List::NODE;
                nodes.push_back(GmlNode{});
                nodes.back().at = keyAt;
            } else if (scope == List::GRAPH && key == "edge") {
                inner = List::EDGE;
                edges.push_back(GmlEdge{});
                edges.back().at = keyAt;
            }
            stack.push_back(inner);
            opened.push_back(keyAt);
            openedKey.push_back(key);
            continue;
        }
        Place valueAt{lex.line(), lex.column()};
        std::string_view value = lex.text();
        // Scalars in TOP and OTHER lists match none of these branches and are dropped.
        if (scope == List::NODE) {
            GmlNode& n = nodes.back();
            if (key == "id") {
                n.id = idKey(v, value);
                n.hasId = true;
                n.isIdNumber = v == Token::INT;
            } else if (key == "label" && v != Token::REAL && v != Token::INT) {
                n.label = attributeValue(v, value).second;
                n.hasLabel = true;
            } else {
                auto [type, decoded] = attributeValue(v, value);
                // The node is not interned yet, so its position in the vector serves as its index.
                // The loop after parsing must therefore intern the nodes in this same order and
                // without merging two of them.
                graph.addAttribute(Scope::NODE, static_cast<std::uint32_t>(nodes.size() - 1), key,
                                   type, decoded);
            }
        } else if (scope == List::EDGE) {
            GmlEdge& e = edges.back();
            if (key == "source") {
                e.source = idKey(v, value);
                e.hasSource = true;
                e.sourceAt = valueAt;
            } else if (key == "target") {
                e.target = idKey(v, value);
                e.hasTarget = true;
                e.targetAt = valueAt;
            } else {
                auto [type, decoded] = attributeValue(v, value);
                graph.addAttribute(Scope::EDGE, static_cast<std::uint32_t>(edges.size() - 1), key,
                                   type, decoded);
            }
        } else if (scope == List::GRAPH) {
            if (key == "directed") {
                // Without this key the flag keeps the value that the caller's graph came with.
                graph.isDirected = value != "0";
            } else if (key != "multigraph") {
                auto [type, decoded] = attributeValue(v, value);
                // If both keys occur, the later one gives the name; each is also stored as an
                // attribute.
                if ((key == "label" || key == "name") && v == Token::STRING) {
                    graph.graphName = decoded;
                }
                graph.addAttribute(Scope::GRAPH, 0, key, type, decoded);
            }
        }
    }
    if (graphCount == 0) {
        return fail(1, 1, "expected 'graph [' in a GML file");
    }
    // This check waits for the end of the text because its message gives the total number of
    // graphs, though it points at the second one.
    if (graphIndex == 0 && graphCount > 1) {
        return fail(secondGraphAt.line, secondGraphAt.column, severalGraphs(graphCount));
    }
    if (!hasGraph) {
        return fail(1, 1, noSuchGraph(graphIndex, graphCount));
    }
    std::unordered_map<std::string, std::uint32_t> byId;
    byId.reserve(nodes.size());
    for (const GmlNode& n : nodes) {
        // Names must be unique across labels and ids together: if node 1 has the label "2", an
        // unlabelled node 2 is refused.
        const std::string& nodeName = n.hasLabel ? n.label : n.id;
        if (graph.find(nodeName) != UINT32_MAX) {
            return fail(n.at.line, n.at.column,
                        std::string(n.hasLabel ? "label" : "id") + " '" + nodeName +
                            "' already names another node");
        }
        std::uint32_t index = graph.intern(nodeName);
        // Ids are compared as idKey made them, so 007 after 7 is a duplicate even when the two
        // labels differ.
        if (!byId.emplace(n.id, index).second) {
            return fail(n.at.line, n.at.column, "id " + n.id + " already used by another node");
        }
        // A label hides the id, so only a node named by its integer id is marked as having a
        // number.
        graph.setIdIsNumber(index, !n.hasLabel && n.isIdNumber);
    }
    graph.sortAttributes();
    for (const GmlEdge& e : edges) {
        // Both sides went through idKey, so 'source 007' finds the node with id 7.
        auto s = byId.find(e.source);
        if (s == byId.end()) {
            return fail(e.sourceAt.line, e.sourceAt.column, "no node has id " + e.source);
        }
        auto t = byId.find(e.target);
        if (t == byId.end()) {
            return fail(e.targetAt.line, e.targetAt.column, "no node has id " + e.target);
        }
        // The edge carries the line of its 'edge' key in 32 bits; a larger line number is held at
        // the maximum so that it does not wrap round to a wrong small one.
        graph.addEdge(s->second, t->second,
                      e.at.line > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(e.at.line));
    }
    return true;
}

} // namespace svl::cli
