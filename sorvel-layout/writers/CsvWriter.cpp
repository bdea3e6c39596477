#include "Writers.h"

namespace svl::cli {
namespace {

void csvField(Sink& out, std::string_view s) {
    bool needsQuotes = s.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!needsQuotes) {
        out << s;
        return;
    }
    out << '"';
    for (char c : s) {
        if (c == '"') {
            out << '"';
        }
        out << c;
    }
    out << '"';
}

} // namespace

void writeCsv(const Drawing& d, Sink& out) {
    out << "node,x,y\n";
    for (std::size_t n = 0; n < d.graph.nodeCount(); ++n) {
        csvField(out, d.graph.nameOf(static_cast<std::uint32_t>(n)));
        out << ',' << d.x[n] << ',' << d.y[n] << '\n';
    }
}

void writeCsvEdges(const InputGraph& g, Sink& out) {
    out << "source,target,line\n";
    for (std::size_t e = 0; e < g.edgeCount(); ++e) {
        csvField(out, g.nameOf(g.edges[e].first));
        out << ',';
        csvField(out, g.nameOf(g.edges[e].second));
        out << ',' << static_cast<std::int64_t>(g.edgeLines[e]) << '\n';
    }
}

} // namespace svl::cli
