#include <algorithm>

#include "Writers.h"

namespace svl::cli {
namespace {

// Graphviz keeps a backslash in a quoted string as it is, except before a quote. A name ending
// in a backslash, or with one before a quote, cannot be written exactly: that backslash is
// doubled, and reads back doubled.
// Names never hold a newline (the readers refuse control characters).
void dotId(Sink& out, std::string_view s) {
    out << '"';
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            out << "\\\"";
        } else if (c == '\\' && (i + 1 == s.size() || s[i + 1] == '"')) {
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

void writeDot(const Drawing& d, Sink& out) {
    const InputGraph& g = d.graph;
    std::int64_t s = dotScale(d);
    bool isLabelled = g.nodeCount() <= 150 && s >= 12;
    out << "graph ";
    dotId(out, g.graphName.empty() ? std::string_view("G") : std::string_view(g.graphName));
    out << " {\n  // pos is the grid point times " << s << " points; draw with neato -n2\n";
    out << "  graph [splines=false, outputorder=edgesfirst, pad=0.3, forcelabels=true];\n";
    // Points with outside labels: a labelled circle would not fit one grid unit.
    out << "  node [shape=point, width=" << (isLabelled ? "0.08" : "0.05")
        << ", color=\"#2f6fb0\", fontsize=9, fontname=\"sans-serif\"];\n";
    out << "  edge [color=\"#555555\"];\n";
    for (std::size_t n = 0; n < g.nodeCount(); ++n) {
        out << "  ";
        dotId(out, g.nameOf(static_cast<std::uint32_t>(n)));
        out << " [pos=\"" << d.x[n] * s << ',' << d.y[n] * s << "!\"";
        if (isLabelled) {
            out << ", xlabel=";
            dotId(out, g.nameOf(static_cast<std::uint32_t>(n)));
        }
        out << "];\n";
    }
    for (auto [u, v] : g.edges) {
        out << "  ";
        dotId(out, g.nameOf(u));
        out << " -- ";
        dotId(out, g.nameOf(v));
        out << ";\n";
    }
    out << "}\n";
}

} // namespace svl::cli
