#include <charconv>

#include "Writers.h"

namespace svl::cli {
namespace {

void jsonString(Sink& out, std::string_view s) {
    out << '"';
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (u < 0x20) {
            const char* hex = "0123456789abcdef";
            out << "\\u00" << hex[u >> 4] << hex[u & 15];
        } else {
            out << c;
        }
    }
    out << '"';
}

// A name that reads as a canonical integer goes out as a number, so that a graph that came
// from NetworkX with integer nodes goes back with integer nodes.
void jsonId(Sink& out, std::string_view s) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    bool isCanonical = ec == std::errc() && end == s.data() + s.size() && std::to_string(v) == s;
    if (isCanonical) {
        out << v;
    } else {
        jsonString(out, s);
    }
}

void edgeArray(const InputGraph& g, Sink& out) {
    out << '[';
    for (std::size_t e = 0; e < g.edgeCount(); ++e) {
        out << (e == 0 ? "\n    " : ",\n    ") << "{\"source\": ";
        jsonId(out, g.nameOf(g.edges[e].first));
        out << ", \"target\": ";
        jsonId(out, g.nameOf(g.edges[e].second));
        out << '}';
    }
    out << (g.edgeCount() == 0 ? "]" : "\n  ]");
}

} // namespace

void writeJson(const Drawing& d, Sink& out) {
    const InputGraph& g = d.graph;
    out << "{\n  \"directed\": false,\n  \"multigraph\": false,\n  \"graph\": {";
    if (!g.graphName.empty()) {
        out << "\"name\": ";
        jsonString(out, g.graphName);
    }
    out << "},\n  \"nodes\": [";
    for (std::size_t n = 0; n < g.nodeCount(); ++n) {
        out << (n == 0 ? "\n    " : ",\n    ") << "{\"id\": ";
        jsonId(out, g.nameOf(static_cast<std::uint32_t>(n)));
        out << ", \"x\": " << d.x[n] << ", \"y\": " << d.y[n] << '}';
    }
    out << (g.nodeCount() == 0 ? "]" : "\n  ]") << ",\n  \"links\": ";
    edgeArray(g, out);
    out << ",\n  \"edges\": ";
    edgeArray(g, out);
    out << "\n}\n";
}

} // namespace svl::cli
