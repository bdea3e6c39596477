#include <algorithm>

#include "Writers.h"

namespace svl::cli {
namespace {

// Graphviz keeps a backslash in a quoted string as it is, except before a quote. A name ending
// in a backslash, or with one before a quote, cannot be written exactly: that backslash is
// doubled, and reads back doubled. A line break inside quotes is kept as it is; a backslash
// before one would join the lines, so it is doubled too.
void dotId(Sink& out, std::string_view s) {
    out << '"';
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            out << "\\\"";
        } else if (c == '\\' &&
                   (i + 1 == s.size() || s[i + 1] == '"' || s[i + 1] == '\n' || s[i + 1] == '\r')) {
            out << "\\\\";
        } else {
            out << c;
        }
    }
    out << '"';
}

std::int64_t extent(const std::vector<std::int64_t>& v) {
    if (v.empty()) {
        return 0;
    }
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

} // namespace

std::int64_t dotScale(const Drawing& d) {
    std::int64_t span = std::max<std::int64_t>({extent(d.x), extent(d.y), 1});
    // About 25 inches across, no more than 3/4 inch per unit for tiny graphs, and at least one
    // point per unit, so that positions stay integers.
    return std::clamp<std::int64_t>(1800 / span, 1, 54);
}

namespace {

bool isKeyword(std::string_view key) {
    std::string lower(key);
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower == "node" || lower == "edge" || lower == "graph" || lower == "digraph" ||
           lower == "subgraph" || lower == "strict";
}

// Our drawing's look, used where the input's own attributes say nothing.
struct Hint {
    std::string_view key;
    std::string_view value;
};

void attributeList(Sink& out, const InputGraph& g, Scope scope, std::uint32_t element,
                   const std::vector<Hint>& hints, std::string_view skipped, bool isOpen) {
    auto [a, end] = g.attributesOf(scope, element);
    bool isFirst = !isOpen;
    auto item = [&](std::string_view key, std::string_view value, bool isHtml) {
        out << (isFirst ? "" : ", ");
        isFirst = false;
        // Keys are written bare where DOT allows it, as Graphviz writes them.
        bool isPlain = !key.empty() && !(key[0] >= '0' && key[0] <= '9') &&
                       std::all_of(key.begin(), key.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '_';
                       });
        if (isPlain && !isKeyword(key)) {
            out << key;
        } else {
            dotId(out, key);
        }
        out << '=';
        if (isHtml) {
            // Graphviz checked its brackets nest when it read it.
            out << '<' << value << '>';
        } else {
            dotId(out, value);
        }
    };
    for (const Hint& h : hints) {
        if (g.findAttribute(scope, element, h.key) == nullptr) {
            item(h.key, h.value, false);
        }
    }
    for (; a != end; ++a) {
        if (g.keyOf(*a) != skipped) {
            item(g.keyOf(*a), g.valueOf(*a), a->type == ValueType::HTML);
        }
    }
}

} // namespace

void writeDot(const Drawing& d, Sink& out) {
    const InputGraph& g = d.graph;
    std::int64_t s = dotScale(d);
    bool isLabelled = g.nodeCount() <= 150 && s >= 12;
    // Points with outside labels, unless the input gives its nodes a shape of its own.
    bool isOwnShape = g.findAttribute(Scope::NODE_DEFAULT, 0, "shape") != nullptr;
    out << (g.isStrict ? "strict " : "") << (g.isDirected ? "digraph " : "graph ");
    dotId(out, g.graphName.empty() ? std::string_view("G") : std::string_view(g.graphName));
    out << " {\n  // pos is the grid point times " << s << " points; draw with neato -n2\n";
    out << "  graph [";
    attributeList(out, g, Scope::GRAPH, 0,
                  {{"splines", "false"},
                   {"outputorder", "edgesfirst"},
                   {"pad", "0.3"},
                   {"forcelabels", "true"}},
                  "bb", false);
    out << "];\n  node [";
    std::string width = isLabelled ? "0.08" : "0.05";
    std::vector<Hint> nodeHints;
    if (!isOwnShape) {
        nodeHints = {{"shape", "point"},
                     {"width", width},
                     {"color", "#2f6fb0"},
                     {"fontsize", "9"},
                     {"fontname", "sans-serif"}};
    }
    attributeList(out, g, Scope::NODE_DEFAULT, 0, nodeHints, "", false);
    out << "];\n  edge [";
    attributeList(out, g, Scope::EDGE_DEFAULT, 0, {{"color", "#555555"}}, "", false);
    out << "];\n";
    for (std::size_t n = 0; n < g.nodeCount(); ++n) {
        auto node = static_cast<std::uint32_t>(n);
        out << "  ";
        dotId(out, g.nameOf(node));
        out << " [pos=\"" << d.x[n] * s << ',' << d.y[n] * s << "!\"";
        if (isLabelled && !isOwnShape && g.findAttribute(Scope::NODE, node, "xlabel") == nullptr) {
            out << ", xlabel=";
            const Attribute* label = g.findAttribute(Scope::NODE, node, "label");
            if (label != nullptr && label->type == ValueType::HTML) {
                out << '<' << g.valueOf(*label) << '>';
            } else {
                dotId(out, g.labelOf(node));
            }
        }
        attributeList(out, g, Scope::NODE, node, {}, "pos", true);
        out << "];\n";
    }
    const char* op = g.isDirected ? " -> " : " -- ";
    for (std::size_t e = 0; e < g.edgeCount(); ++e) {
        auto [u, v] = g.edges[e];
        out << "  ";
        dotId(out, g.nameOf(u));
        out << op;
        dotId(out, g.nameOf(v));
        auto [a, end] = g.attributesOf(Scope::EDGE, static_cast<std::uint32_t>(e));
        if (a != end) {
            out << " [";
            attributeList(out, g, Scope::EDGE, static_cast<std::uint32_t>(e), {}, "pos", false);
            out << ']';
        }
        out << ";\n";
    }
    out << "}\n";
}

} // namespace svl::cli
