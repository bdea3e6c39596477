#include <graphviz/cgraph.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "Readers.h"

// Exported by libcgraph but left out of its header: drops what its scanner still buffers, which
// would otherwise lead the next text (an aborted parse's rest, a finished one's last newline).
extern "C" void aglexbad(void);

namespace svl::cli {
namespace {

// Graphviz frees a graph's subgraphs by recursion; deeper nesting than this is refused first.
constexpr unsigned MAX_DEPTH = 1000;

std::string* g_messages = nullptr;

int collectMessage(char* text) {
    if (g_messages != nullptr) {
        *g_messages += text;
    }
    return 0;
}

bool isIdByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

/// What a look over the text finds ahead of Graphviz's parser.
struct DotScan {
    std::size_t unsafe = std::string_view::npos; // too deep, or a NUL byte
    std::string why;
    struct Span {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Span> graphs;                  // each top-level graph, `strict` to `}`
    std::size_t junk = std::string_view::npos; // a token after a graph that starts none
    std::string junkText;
    // Each edge operator between two plain node names: a hash of the names and the operator's
    // line, so that an edge Graphviz hands back (which carries no line) can be found in the file.
    // Sixteen bytes an edge; a hash collision costs at most a wrong line in a message.
    struct EdgeAt {
        std::uint64_t key;
        std::uint32_t line;
    };
    std::vector<EdgeAt> edges;
};

std::uint64_t pairKey(std::uint64_t tailHash, std::uint64_t headHash) {
    return tailHash * 0x9E3779B97F4A7C15ull + (headHash ^ (headHash >> 29));
}

// DOT's keywords inside a body, in any case.
bool isKeyword(std::string_view w) {
    if (w.size() < 4 || w.size() > 8) {
        return false;
    }
    char lower[8];
    for (std::size_t i = 0; i < w.size(); ++i) {
        lower[i] = w[i] >= 'A' && w[i] <= 'Z' ? static_cast<char>(w[i] - 'A' + 'a') : w[i];
    }
    std::string_view l(lower, w.size());
    return l == "subgraph" || l == "node" || l == "edge" || l == "graph";
}

// A quoted ID's text as Graphviz makes it: \" is a quote, backslash-newline joins lines.
std::string unquote(std::string_view q) {
    std::string out;
    for (std::size_t i = 1; i + 1 < q.size(); ++i) {
        if (q[i] == '\\' && i + 2 < q.size() && (q[i + 1] == '"' || q[i + 1] == '\n')) {
            if (q[i + 1] == '"') {
                out += '"';
            }
            ++i;
        } else if (q[i] == '\\' && i + 3 < q.size() && q[i + 1] == '\r' && q[i + 2] == '\n') {
            i += 2;
        } else {
            out += q[i];
        }
    }
    return out;
}

// Tokens of DOT, enough to find nesting, the graphs' ends and the edges' lines: strings,
// HTML strings, comments and preprocessor lines are skipped as Graphviz's scanner skips them.
// Iterative; one pass.
DotScan scanDot(std::string_view t) {
    DotScan scan;
    unsigned depth = 0;
    std::uint32_t line = 1;
    bool isAtLineStart = true;
    std::size_t graphBegin = std::string_view::npos;
    // The last node name seen at this point of a statement, and whether an edge operator waits
    // for its right side.
    std::uint64_t lastId = 0;
    bool hasLastId = false;
    bool isEdgePending = false;
    std::uint32_t edgeLine = 0;
    std::uint64_t pendingTail = 0;
    std::string unquoted;
    bool isPortNext = false; // after ':' the ID is a port, not a node
    auto nul = [&](std::size_t at) {
        scan.unsafe = at;
        scan.why = "unexpected NUL byte";
        return scan;
    };
    auto takeId = [&](std::string_view name) {
        if (isPortNext) {
            isPortNext = false;
            return;
        }
        if (isEdgePending) {
            scan.edges.push_back({pairKey(pendingTail, hashName(name)), edgeLine});
            isEdgePending = false;
        }
        lastId = hashName(name);
        hasLastId = true;
    };
    // An HTML string from its '<' at `at` to the '>' that closes it, where `at` is left; lines
    // counted. False with `at` on a NUL byte inside it.
    auto skipHtmlString = [&](std::size_t& at) {
        unsigned angle = 1;
        for (++at; at < t.size() && angle > 0; ++at) {
            if (t[at] == '<') {
                ++angle;
            } else if (t[at] == '>') {
                --angle;
            } else if (t[at] == '\0') {
                return false;
            } else if (t[at] == '\n') {
                ++line;
            }
        }
        --at;
        return true;
    };
    auto breakChain = [&]() {
        hasLastId = false;
        isEdgePending = false;
        isPortNext = false;
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\0') {
            return nul(i);
        }
        if (c == '\n') {
            ++line;
            isAtLineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            continue;
        }
        bool wasAtLineStart = isAtLineStart;
        isAtLineStart = false;
        std::size_t tokenStart = i;
        if (depth == 0 && graphBegin == std::string_view::npos && c != '/' &&
            !(c == '#' && wasAtLineStart)) {
            // A top-level token that does not start a graph is junk, as for Graphviz.
            std::size_t e = i;
            while (e < t.size() && isIdByte(t[e])) {
                ++e;
            }
            std::string word(t.substr(i, std::max<std::size_t>(e - i, 1)));
            for (char& w : word) {
                w = w >= 'A' && w <= 'Z' ? static_cast<char>(w - 'A' + 'a') : w;
            }
            if (word != "strict" && word != "graph" && word != "digraph") {
                if (scan.junk == std::string_view::npos) {
                    scan.junk = i;
                    scan.junkText = std::string(t.substr(i, std::max<std::size_t>(e - i, 1)));
                }
                return scan;
            }
            graphBegin = i;
        }
        if (c == '#' && wasAtLineStart) {
            i = std::min(t.find('\n', i), t.size()) - 1;
            continue;
        }
        if (c == '"') {
            for (++i; i < t.size() && t[i] != '"'; ++i) {
                if (t[i] == '\\') {
                    ++i;
                }
                if (i < t.size() && t[i] == '\0') {
                    return nul(i);
                }
                if (i < t.size() && t[i] == '\n') {
                    ++line;
                }
            }
            if (depth > 0) {
                std::string_view quoted =
                    t.substr(tokenStart, std::min(i + 1, t.size()) - tokenStart);
                if (quoted.find('\\') == std::string_view::npos) {
                    takeId(quoted.substr(1, quoted.size() >= 2 ? quoted.size() - 2 : 0));
                } else {
                    unquoted = unquote(quoted);
                    takeId(unquoted);
                }
            }
        } else if (c == '<') {
            std::size_t contentStart = i + 1;
            if (!skipHtmlString(i)) {
                return nul(i);
            }
            if (depth > 0) {
                takeId(t.substr(contentStart, i - contentStart));
            }
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            i = std::min(t.find('\n', i), t.size()) - 1;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            std::size_t close = t.find("*/", i + 2);
            std::size_t stop = close == std::string_view::npos ? t.size() : close + 2;
            if (std::size_t z = t.substr(i, stop - i).find('\0'); z != std::string_view::npos) {
                return nul(i + z);
            }
            line += static_cast<std::uint32_t>(
                std::count(t.begin() + static_cast<std::ptrdiff_t>(i),
                           t.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
            i = stop - 1;
        } else if (c == '-' && i + 1 < t.size() && (t[i + 1] == '-' || t[i + 1] == '>')) {
            ++i;
            if (hasLastId) {
                isEdgePending = true;
                pendingTail = lastId;
                edgeLine = line;
            }
            hasLastId = false;
        } else if (c == '{') {
            if (++depth > MAX_DEPTH) {
                scan.unsafe = i;
                scan.why = "subgraphs nested deeper than 1000";
                return scan;
            }
            breakChain();
        } else if (c == '}') {
            breakChain();
            if (depth > 0 && --depth == 0 && graphBegin != std::string_view::npos) {
                scan.graphs.push_back({graphBegin, i + 1});
                graphBegin = std::string_view::npos;
            }
        } else if (c == '[') {
            // An attribute list: its IDs are no nodes; skip to its end, strings and HTML
            // strings (which may hold ']' and braces) included.
            for (++i; i < t.size() && t[i] != ']'; ++i) {
                if (t[i] == '\0') {
                    return nul(i);
                }
                if (t[i] == '\n') {
                    ++line;
                } else if (t[i] == '<') {
                    if (!skipHtmlString(i)) {
                        return nul(i);
                    }
                } else if (t[i] == '"') {
                    for (++i; i < t.size() && t[i] != '"'; ++i) {
                        if (t[i] == '\\') {
                            ++i;
                        }
                        if (i < t.size() && t[i] == '\0') {
                            return nul(i);
                        }
                        if (i < t.size() && t[i] == '\n') {
                            ++line;
                        }
                    }
                }
            }
            if (i == t.size()) {
                --i;
            }
        } else if (c == ':') {
            isPortNext = true;
        } else if (c == ';' || c == ',' || c == '=') {
            breakChain();
            if (c == '=') {
                // `a = b` sets a graph attribute: b is no node.
                isPortNext = true;
            }
        } else if (isIdByte(c) || c == '-') {
            std::size_t e = i + 1;
            while (e < t.size() && isIdByte(t[e])) {
                ++e;
            }
            std::string_view word = t.substr(i, e - i);
            i = e - 1;
            if (depth > 0) {
                if (isKeyword(word)) {
                    breakChain();
                } else {
                    takeId(word);
                }
            }
        }
    }
    return scan;
}

// "syntax error in line 3 near 'x'" -> 3, and the message without the file name Graphviz puts
// in front.
std::uint64_t lineOf(std::string& message) {
    message = message.substr(0, message.find('\n'));
    std::size_t at = message.find("line ");
    std::uint64_t line = 0;
    if (at != std::string::npos) {
        for (std::size_t i = at + 5; i < message.size() && message[i] >= '0' && message[i] <= '9';
             ++i) {
            line = line * 10 + static_cast<std::uint64_t>(message[i] - '0');
        }
    }
    std::size_t start = message.find("syntax error");
    if (start != std::string::npos) {
        message = message.substr(start);
    } else if (message.rfind("Error: ", 0) == 0) {
        message = message.substr(7);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return line;
}

// Graphviz's names for Latin-1, whose bytes become UTF-8 here.
bool isLatin1(std::string_view charset) {
    std::string c(charset);
    for (char& ch : c) {
        ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return c == "latin1" || c == "latin-1" || c == "l1" || c == "iso-8859-1" || c == "iso_8859-1" ||
           c == "iso8859-1" || c == "iso-ir-100";
}

std::string latin1ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Where Graphviz's "near 'x'" token sits in its line, or 0.
std::uint64_t columnOf(std::string_view text, std::uint64_t line, const std::string& message) {
    std::size_t near = message.find("near '");
    if (line == 0 || near == std::string::npos) {
        return 0;
    }
    std::string token = message.substr(near + 6);
    token = token.substr(0, token.rfind('\''));
    std::size_t start = 0;
    for (std::uint64_t l = 1; l < line && start != std::string_view::npos; ++l) {
        start = text.find('\n', start);
        start = start == std::string_view::npos ? start : start + 1;
    }
    if (start == std::string_view::npos || token.empty()) {
        return 0;
    }
    std::size_t stop = text.find('\n', start);
    std::string_view lineText =
        text.substr(start, stop == std::string_view::npos ? stop : stop - start);
    std::size_t at = lineText.find(token);
    return at == std::string_view::npos ? 0 : at + 1;
}

// Graphviz marks the strings it read as <...> HTML; they are written back that way.
ValueType typeOf(const char* value) {
    return value != nullptr && aghtmlstr(const_cast<char*>(value)) != 0 ? ValueType::HTML
                                                                        : ValueType::STRING;
}

std::string_view kindDefault(Agsym_t* sym) {
    return sym->defval == nullptr ? std::string_view() : std::string_view(sym->defval);
}

} // namespace

bool readDot(std::string_view text, const std::string& name, InputGraph& graph,
             std::string& errorMessage, unsigned graphIndex) {
    text = skipBom(text);
    std::string converted;
    for (int pass = 0;; ++pass) {
        DotScan scan = scanDot(text);
        if (scan.unsafe != std::string_view::npos) {
            auto [line, column] = lineAndColumn(text, scan.unsafe);
            errorMessage = positioned(name, line, column, scan.why);
            return false;
        }
        auto count = static_cast<unsigned>(scan.graphs.size());
        // Junk before any graph is Graphviz's to report; after one, it would be dropped unseen.
        if (scan.junk != std::string_view::npos && count > 0) {
            auto [line, column] = lineAndColumn(text, scan.junk);
            errorMessage = positioned(name, line, column,
                                      "syntax error near '" + scan.junkText.substr(0, 40) +
                                          "': expected 'graph' or 'digraph' after the graph");
            return false;
        }
        if (graphIndex == 0 && count > 1) {
            auto [line, column] = lineAndColumn(text, scan.graphs[1].begin);
            errorMessage = positioned(name, line, column, severalGraphs(count));
            return false;
        }
        if (graphIndex > count && count > 0) {
            errorMessage = name + ": " + noSuchGraph(graphIndex, count);
            return false;
        }
        // The chosen graph alone, at its own lines: what precedes it becomes blank lines.
        std::string source(text);
        if (count > 0) {
            const DotScan::Span& span = scan.graphs[graphIndex == 0 ? 0 : graphIndex - 1];
            for (std::size_t i = 0; i < span.begin; ++i) {
                if (source[i] != '\n') {
                    source[i] = ' ';
                }
            }
            source.resize(span.end);
        }
        std::string messages;
        g_messages = &messages;
        agusererrf previous = agseterrf(collectMessage);
        agseterr(AGERR); // errors reach the handler, warnings are not the user's problem here
        agreadline(1);
        Agraph_t* g = agmemread(source.c_str());
        aglexbad();
        agseterrf(previous);
        g_messages = nullptr;
        // Graphviz hands back what it read so far even after an error (its parser's stack running
        // out on a long edge chain, say): any error means the graph is not the file's.
        if (g == nullptr || !messages.empty()) {
            if (g != nullptr) {
                agclose(g);
            }
            if (messages.empty()) {
                errorMessage = name + ": no graph in this DOT text";
                return false;
            }
            std::uint64_t line = lineOf(messages);
            if (messages.find("memory exhausted") != std::string::npos) {
                messages += " (Graphviz's parser cannot nest this deep; write long edge chains "
                            "'a -- b -- c ...' as one edge per statement)";
            }
            errorMessage = line == 0
                               ? name + ": " + messages
                               : positioned(name, line, columnOf(source, line, messages), messages);
            return false;
        }
        struct Closer {
            Agraph_t* g;
            ~Closer() { agclose(g); }
        } closer{g};
        const char* charset = agget(g, const_cast<char*>("charset"));
        if (pass == 0 && charset != nullptr && isLatin1(charset)) {
            // Read again as UTF-8, so that names, attributes and the scan's names all agree.
            converted = latin1ToUtf8(text);
            text = converted;
            continue;
        }
        bool isConverted = pass > 0;
        graph.isDirected = agisdirected(g) != 0;
        graph.isStrict = agisstrict(g) != 0;
        graph.graphName = agnameof(g);
        if (graph.graphName.rfind('%', 0) == 0) {
            graph.graphName.clear(); // an anonymous graph's internal name
        }
        std::unordered_map<Agnode_t*, std::uint32_t> index;
        std::vector<Agedge_t*> edges;
        for (Agnode_t* n = agfstnode(g); n != nullptr; n = agnxtnode(g, n)) {
            index.emplace(n, graph.intern(agnameof(n)));
            for (Agedge_t* e = agfstout(g, n); e != nullptr; e = agnxtout(g, e)) {
                edges.push_back(e);
            }
        }
        // Graphviz lists edges by node; the file's order is their sequence number.
        std::sort(edges.begin(), edges.end(),
                  [](Agedge_t* a, Agedge_t* b) { return AGSEQ(a) < AGSEQ(b); });
        // Lines by the names at each edge operator. Graphviz makes the edges in the order of
        // their operators, so the scan's next entry is nearly always the edge's own; where it
        // is not (an edge to a subgraph, a strict graph's merged edge), the entries sorted by
        // key, built then, find the first unused entry of the pair.
        const std::vector<DotScan::EdgeAt>& at = scan.edges;
        std::vector<bool> isUsed(at.size(), false);
        std::vector<std::uint32_t> byKey;
        std::size_t cursor = 0;
        auto takeLine = [&](std::string_view tail, std::string_view head) -> std::uint32_t {
            std::uint64_t th = hashName(tail), hh = hashName(head);
            std::uint64_t keys[2] = {pairKey(th, hh), pairKey(hh, th)};
            int turns = graph.isDirected ? 1 : 2;
            for (int turn = 0; turn < turns; ++turn) {
                if (cursor < at.size() && at[cursor].key == keys[turn] && !isUsed[cursor]) {
                    isUsed[cursor] = true;
                    return at[cursor++].line;
                }
            }
            if (byKey.empty() && !at.empty()) {
                byKey.resize(at.size());
                std::iota(byKey.begin(), byKey.end(), 0u);
                std::stable_sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) {
                    return at[a].key < at[b].key;
                });
            }
            for (int turn = 0; turn < turns; ++turn) {
                auto first = std::lower_bound(
                    byKey.begin(), byKey.end(), keys[turn],
                    [&](std::uint32_t i, std::uint64_t k) { return at[i].key < k; });
                std::uint32_t line = 0;
                for (auto it = first; it != byKey.end() && at[*it].key == keys[turn]; ++it) {
                    line = at[*it].line;
                    if (!isUsed[*it]) {
                        isUsed[*it] = true;
                        return line;
                    }
                }
                // More edges than operators (a -- {b c}): the last line stands for the rest.
                if (line != 0) {
                    return line;
                }
            }
            return 0;
        };
        for (Agedge_t* e : edges) {
            std::uint32_t u = index[agtail(e)];
            std::uint32_t v = index[aghead(e)];
            graph.addEdge(u, v, takeLine(graph.nameOf(u), graph.nameOf(v)));
        }
        // Attributes: the graph's own, the node and edge defaults, and per element those that
        // differ from the default, which is what Graphviz writes back.
        for (Agsym_t* sym = agnxtattr(g, AGRAPH, nullptr); sym != nullptr;
             sym = agnxtattr(g, AGRAPH, sym)) {
            std::string_view key(sym->name);
            const char* v = agxget(g, sym);
            if (v != nullptr && *v != '\0' && !(isConverted && key == "charset")) {
                graph.addAttribute(Scope::GRAPH, 0, key, typeOf(v), v);
            }
        }
        for (int kind : {AGNODE, AGEDGE}) {
            for (Agsym_t* sym = agnxtattr(g, kind, nullptr); sym != nullptr;
                 sym = agnxtattr(g, kind, sym)) {
                std::string_view dflt = kindDefault(sym);
                if (!dflt.empty()) {
                    graph.addAttribute(kind == AGNODE ? Scope::NODE_DEFAULT : Scope::EDGE_DEFAULT,
                                       0, sym->name, typeOf(sym->defval), dflt);
                }
                if (kind == AGNODE) {
                    for (Agnode_t* n = agfstnode(g); n != nullptr; n = agnxtnode(g, n)) {
                        const char* v = agxget(n, sym);
                        if (v != nullptr && std::string_view(v) != dflt) {
                            graph.addAttribute(Scope::NODE, index[n], sym->name, typeOf(v), v);
                            if (std::string_view(sym->name) == "label" &&
                                std::string_view(v) != "\\N") {
                                graph.setLabel(index[n], v);
                            }
                        }
                    }
                } else {
                    for (std::size_t i = 0; i < edges.size(); ++i) {
                        const char* v = agxget(edges[i], sym);
                        if (v != nullptr && std::string_view(v) != dflt) {
                            graph.addAttribute(Scope::EDGE, static_cast<std::uint32_t>(i),
                                               sym->name, typeOf(v), v);
                        }
                    }
                }
            }
        }
        graph.sortAttributes();
        return true;
    }
}

} // namespace svl::cli
