/*
 * Guesses a graph file's format from its first bytes, without parsing it, and turns a format back
 * into its name. Detection steps over a byte-order mark, blanks and comments, then decides on the
 * first significant character or, failing that, on the first word in lower case. The word 'graph'
 * alone needs a look further ahead, since DOT and GML share it. No match gives an empty optional,
 * not an error.
 */
#include "FormatDetection.h"

#include "Readers.h"

namespace svl::cli {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Folds ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// sequences pass unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace

std::optional<InputFormat> detectFormat(std::string_view head) {
    std::string_view t = skipBom(head);
    std::size_t i = 0;
    // Blanks and comments of every format: '#' and '%' lines (edge lists, Pajek, GML, DOT's
    // preprocessor lines), DOT's // and /* */.
    for (;;) {
        while (i < t.size() && isSpace(t[i])) {
            ++i;
        }
        if (i < t.size() && (t[i] == '#' || t[i] == '%')) {
            // Stops on the newline itself, which the next round skips as a blank. A comment that
            // runs to the end of the text leaves npos, and detection gives up.
            i = t.find('\n', i);
        } else if (t.substr(i, 2) == "//") {
            i = t.find('\n', i);
        } else if (t.substr(i, 2) == "/*") {
            std::size_t close = t.find("*/", i + 2);
            i = close == std::string_view::npos ? close : close + 2;
        } else {
            break;
        }
        if (i == std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (i == t.size()) {
        return std::nullopt;
    }
    char c = t[i];
    if (c == '<') {
        return InputFormat::GRAPHML;
    }
    if (c == '{' || c == '[') {
        return InputFormat::JSON;
    }
    std::size_t end = i;
    // A star counts only as the first byte, so '*Vertices 3' gives '*vertices' while 'a*b' stops
    // at 'a'.
    while (end < t.size() && (isWordByte(t[end]) || (end == i && t[end] == '*'))) {
        ++end;
    }
    std::string word = lower(t.substr(i, end - i));
    if (word == "*vertices" || word == "*network") {
        return InputFormat::PAJEK;
    }
    if (word == "digraph" || word == "strict") {
        return InputFormat::DOT;
    }
    if (word == "creator" || word == "version") {
        return InputFormat::GML; // igraph's and yEd's GML begins with these
    }
    if (word == "graph") {
        std::size_t next = end;
        while (next < t.size() && isSpace(t[next])) {
            ++next;
        }
        if (next < t.size() && t[next] == '[') {
            return InputFormat::GML;
        }
        // DOT: `graph {` or `graph NAME {`, NAME a word or a quoted string.
        if (next < t.size() && (t[next] == '{' || t[next] == '"')) {
            return InputFormat::DOT;
        }
        std::size_t afterName = next;
        while (afterName < t.size() && isWordByte(t[afterName])) {
            ++afterName;
        }
        while (afterName < t.size() && isSpace(t[afterName])) {
            ++afterName;
        }
        // A name must have been read: 'graph G {' passes, whereas an edge list line such as 'graph
        // 1' reaches no brace and stays undetected.
        if (afterName > next && afterName < t.size() && t[afterName] == '{') {
            return InputFormat::DOT;
        }
    }
    return std::nullopt;
}

std::string formatName(InputFormat f) {
    switch (f) {
    case InputFormat::EDGELIST:
        return "edgelist";
    case InputFormat::DOT:
        return "dot";
    case InputFormat::GML:
        return "gml";
    case InputFormat::GRAPHML:
        return "graphml";
    case InputFormat::JSON:
        return "json";
    case InputFormat::PAJEK:
        return "pajek";
    }
    return "";
}

} // namespace svl::cli
