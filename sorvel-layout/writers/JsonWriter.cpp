#include <algorithm>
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

bool isCanonicalInteger(std::string_view s) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && std::to_string(v) == s;
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&]() {
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
        }
        return i > start;
    };
    if (i < s.size() && s[i] == '-') {
        ++i;
    }
    if (i < s.size() && s[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) {
            return false;
        }
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        if (!digits()) {
            return false;
        }
    }
    return i == s.size();
}

// Numbers, booleans and nested JSON go out as they came; other formats' numbers that JSON cannot
// spell as they are ("1.", "+3", "nan") go out in Python's spelling or as strings.
void jsonValue(Sink& out, ValueType type, std::string_view v) {
    switch (type) {
    case ValueType::INTEGER:
    case ValueType::REAL:
        if (isJsonNumber(v) || v == "NaN" || v == "Infinity" || v == "-Infinity") {
            out << v;
        } else if (v == "nan" || v == "NAN") {
            out << "NaN";
        } else if (v == "inf" || v == "INF" || v == "+inf" || v == "+INF") {
            out << "Infinity";
        } else if (v == "-inf" || v == "-INF") {
            out << "-Infinity";
        } else {
            jsonString(out, v);
        }
        return;
    case ValueType::BOOLEAN:
        if (v == "true" || v == "True" || v == "1") {
            out << "true";
        } else if (v == "false" || v == "False" || v == "0") {
            out << "false";
        } else {
            jsonString(out, v);
        }
        return;
    case ValueType::NONE:
        out << "null";
        return;
    case ValueType::JSON:
        out << v;
        return;
    case ValueType::STRING:
    case ValueType::HTML:
        break;
    }
    jsonString(out, v);
}

// An id as it was read: typed where the format types it (JSON, GML), else a name that reads
// as a canonical integer goes out as a number, as NetworkX's readers of untyped formats give.
void jsonId(Sink& out, const InputGraph& g, std::uint32_t n) {
    std::string_view s = g.nameOf(n);
    bool isNumber = g.hasTypedIds() ? g.isIdNumber(n) && isJsonNumber(s) : isCanonicalInteger(s);
    if (isNumber) {
        out << s;
    } else {
        jsonString(out, s);
    }
}

void attributes(Sink& out, const InputGraph& g, Scope scope, std::uint32_t element,
                std::initializer_list<std::string_view> skipped, bool isFirst) {
    auto [a, end] = g.attributesOf(scope, element);
    for (; a != end; ++a) {
        std::string_view key = g.keyOf(*a);
        if (std::find(skipped.begin(), skipped.end(), key) != skipped.end()) {
            continue;
        }
        // A key given twice (a DOT statement can) keeps its last value, as a JSON reader would.
        if (g.findAttribute(scope, element, key) != a) {
            continue;
        }
        out << (isFirst ? "" : ", ");
        isFirst = false;
        jsonString(out, key);
        out << ": ";
        jsonValue(out, a->type, g.valueOf(*a));
    }
}

// Whether two edges join the same nodes (in the same direction, for a directed graph): NetworkX
// then needs a multigraph to keep both.
bool hasRepeatedEdge(const InputGraph& g) {
    std::vector<std::uint64_t> keys;
    keys.reserve(g.edgeCount());
    for (auto [u, v] : g.edges) {
        if (!g.isDirected && u > v) {
            std::swap(u, v);
        }
        keys.push_back((std::uint64_t{u} << 32) | v);
    }
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

} // namespace

void writeJson(const Drawing& d, Sink& out) {
    const InputGraph& g = d.graph;
    out << "{\n  \"directed\": " << (g.isDirected ? "true" : "false")
        << ",\n  \"multigraph\": " << (hasRepeatedEdge(g) ? "true" : "false")
        << ",\n  \"graph\": {";
    bool hasName = g.findAttribute(Scope::GRAPH, 0, "name") != nullptr;
    if (!g.graphName.empty() && !hasName) {
        out << "\"name\": ";
        jsonString(out, g.graphName);
    }
    attributes(out, g, Scope::GRAPH, 0, {}, g.graphName.empty() || hasName);
    out << "},\n  \"nodes\": [";
    for (std::size_t n = 0; n < g.nodeCount(); ++n) {
        auto node = static_cast<std::uint32_t>(n);
        out << (n == 0 ? "\n    " : ",\n    ") << "{\"id\": ";
        jsonId(out, g, node);
        attributes(out, g, Scope::NODE, node, {"id", "x", "y"}, false);
        out << ", \"x\": " << d.x[n] << ", \"y\": " << d.y[n] << '}';
    }
    out << (g.nodeCount() == 0 ? "]" : "\n  ]") << ",\n  \"links\": [";
    for (std::size_t e = 0; e < g.edgeCount(); ++e) {
        out << (e == 0 ? "\n    " : ",\n    ") << "{\"source\": ";
        jsonId(out, g, g.edges[e].first);
        out << ", \"target\": ";
        jsonId(out, g, g.edges[e].second);
        attributes(out, g, Scope::EDGE, static_cast<std::uint32_t>(e), {"source", "target"}, false);
        out << '}';
    }
    out << (g.edgeCount() == 0 ? "]" : "\n  ]") << "\n}\n";
}

} // namespace svl::cli
