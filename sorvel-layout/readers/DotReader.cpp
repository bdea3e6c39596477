#include <graphviz/cgraph.h>

#include <algorithm>
#include <string>
#include <unordered_map>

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

// Where nesting goes too deep or a NUL byte would silently end the text, ahead of the parser;
// npos when there is neither. Skips strings and comments, so braces inside them do not count.
std::size_t findUnsafeSpot(std::string_view t, std::string& why) {
    unsigned depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\0') {
            why = "unexpected NUL byte";
            return i;
        }
        if (c == '"') {
            for (++i; i < t.size() && t[i] != '"'; ++i) {
                if (t[i] == '\\') {
                    ++i;
                }
                if (i < t.size() && t[i] == '\0') {
                    why = "unexpected NUL byte";
                    return i;
                }
            }
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            i = std::min(t.find('\n', i), t.size());
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            std::size_t close = t.find("*/", i + 2);
            if (close == std::string_view::npos) {
                if (t.find('\0', i) != std::string_view::npos) {
                    why = "unexpected NUL byte";
                    return t.find('\0', i);
                }
                return std::string_view::npos;
            }
            i = close + 1;
        } else if (c == '{') {
            if (++depth > MAX_DEPTH) {
                why = "subgraphs nested deeper than 1000";
                return i;
            }
        } else if (c == '}' && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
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

} // namespace

bool readDot(std::string_view text, const std::string& name, InputGraph& graph,
             std::string& errorMessage) {
    std::string why;
    if (std::size_t bad = findUnsafeSpot(text, why); bad != std::string_view::npos) {
        auto [line, column] = lineAndColumn(text, bad);
        errorMessage = positioned(name, line, column, why);
        return false;
    }
    std::string source(text);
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
        errorMessage = line == 0 ? name + ": " + messages : positioned(name, line, 0, messages);
        return false;
    }
    struct Closer {
        Agraph_t* g;
        ~Closer() { agclose(g); }
    } closer{g};
    graph.isDirected = agisdirected(g) != 0;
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
    for (Agedge_t* e : edges) {
        graph.addEdge(index[agtail(e)], index[aghead(e)], 0);
    }
    return true;
}

} // namespace svl::cli
