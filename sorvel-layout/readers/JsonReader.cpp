#include <nlohmann/json.hpp>

#include <iterator>
#include <optional>

#include "Readers.h"

namespace svl::cli {
namespace {

constexpr std::size_t MAX_DEPTH = 10000;

// The parser tells no positions to its event handler; this iterator leaves the parser's read
// position where the handler can see it, so that every node and edge gets its line.
class TrackedIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedIterator() = default;
    TrackedIterator(const char* p, const char** probe) : m_p(p), m_probe(probe) {}
    reference operator*() const { return *m_p; }
    TrackedIterator& operator++() {
        ++m_p;
        *m_probe = m_p;
        return *this;
    }
    TrackedIterator operator++(int) {
        TrackedIterator old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const TrackedIterator& a, const TrackedIterator& b) {
        return a.m_p == b.m_p;
    }

private:
    const char* m_p = nullptr;
    const char** m_probe = nullptr;
};

struct PendingEdge {
    std::string source;
    std::string target;
    std::size_t offset;
    bool hasSource = false;
    bool hasTarget = false;
};

enum class Role : unsigned char { ROOT, GRAPH, NODES, EDGES, NODE, EDGE, OTHER };

class NodeLinkHandler : public nlohmann::json_sax<nlohmann::json> {
public:
    NodeLinkHandler(std::string_view text, const std::string& name, InputGraph& graph,
                    std::string& errorMessage, const char** probe)
        : m_text(text), m_name(name), m_graph(graph), m_error(errorMessage), m_probe(probe) {}

    bool null() override { return scalar("null", false); }
    bool boolean(bool v) override {
        if (m_stack.size() == 1 && m_key == "directed") {
            m_graph.isDirected = v;
        }
        return scalar(v ? "true" : "false", false);
    }
    bool number_integer(number_integer_t v) override { return scalar(std::to_string(v), true); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(std::to_string(v), true); }
    bool number_float(number_float_t, const string_t& s) override { return scalar(s, true); }
    bool string(string_t& v) override {
        if (m_stack.size() == 2 && m_stack.back() == Role::GRAPH && m_key == "name") {
            m_graph.graphName = v;
        }
        return scalar(v, true);
    }
    bool binary(binary_t&) override { return scalar("", false); }

    bool start_object(std::size_t) override {
        Role parent = m_stack.empty() ? Role::OTHER : m_stack.back();
        Role r = Role::OTHER;
        if (m_stack.empty()) {
            r = Role::ROOT;
        } else if (parent == Role::ROOT && m_key == "graph") {
            r = Role::GRAPH;
        } else if (parent == Role::NODES) {
            r = Role::NODE;
            m_nodeId.reset();
            m_nodeOffset = offset();
        } else if (parent == Role::EDGES) {
            r = Role::EDGE;
            m_edges.push_back(PendingEdge{{}, {}, offset()});
        }
        if (!m_stack.empty() && m_stack.back() == Role::NODE && m_key == "id") {
            return fail(offset(), "a node id that is an object");
        }
        return push(r);
    }
    bool key(string_t& k) override {
        m_key = k;
        return true;
    }
    bool end_object() override {
        Role r = m_stack.back();
        m_stack.pop_back();
        if (r == Role::NODE) {
            if (!m_nodeId) {
                return fail(m_nodeOffset, "node without an \"id\"");
            }
            if (m_graph.find(*m_nodeId) != UINT32_MAX) {
                return fail(m_nodeOffset, "node id '" + *m_nodeId + "' used twice");
            }
            m_graph.intern(*m_nodeId);
        } else if (r == Role::EDGE) {
            const PendingEdge& e = m_edges.back();
            if (!e.hasSource || !e.hasTarget) {
                return fail(e.offset, "edge without a \"source\" and a \"target\"");
            }
        }
        m_key.clear();
        return true;
    }
    bool start_array(std::size_t) override {
        Role parent = m_stack.empty() ? Role::OTHER : m_stack.back();
        Role r = Role::OTHER;
        if (parent == Role::ROOT && m_key == "nodes") {
            r = Role::NODES;
        } else if (parent == Role::ROOT && (m_key == "links" || m_key == "edges")) {
            // Older NetworkX writes "links", newer "edges"; a file with both lists its edges
            // twice, so only the first list read counts.
            r = m_hasEdgeList ? Role::OTHER : Role::EDGES;
            m_hasEdgeList = true;
        } else if (parent == Role::NODE && m_key == "id") {
            return fail(offset(), "node ids that are lists (tuples) are not supported");
        } else if (parent == Role::EDGE && (m_key == "source" || m_key == "target")) {
            return fail(offset(), "edge ends that are lists (tuples) are not supported");
        }
        return push(r);
    }
    bool end_array() override {
        m_stack.pop_back();
        m_key.clear();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
        if (std::size_t colon = what.find(": ", what.find("column")); colon != std::string::npos) {
            what = what.substr(colon + 2);
        }
        if (m_error.empty()) {
            fail(position == 0 ? 0 : position - 1, what);
        }
        return false;
    }

    bool finish() {
        if (m_stack.empty() && !m_sawRoot) {
            return fail(0, "expected a JSON object");
        }
        if (!m_hasNodeList && !m_hasEdgeList) {
            return fail(0, "expected node-link data: an object with \"nodes\" and \"links\"");
        }
        LineCounter lines(m_text);
        for (const PendingEdge& e : m_edges) {
            std::uint32_t u = m_graph.intern(e.source);
            std::uint32_t v = m_graph.intern(e.target);
            m_graph.addEdge(u, v, lines.lineAt(e.offset));
        }
        return true;
    }

private:
    std::size_t offset() const { return static_cast<std::size_t>(*m_probe - m_text.data()); }

    bool push(Role r) {
        if (m_stack.size() >= MAX_DEPTH) {
            return fail(offset(), "nested deeper than 10000");
        }
        if (m_stack.empty()) {
            if (r != Role::ROOT) {
                return fail(offset(), "expected a JSON object");
            }
            m_sawRoot = true;
        }
        if (r == Role::NODES) {
            m_hasNodeList = true;
        }
        m_stack.push_back(r);
        m_key.clear();
        return true;
    }

    bool scalar(const std::string& text, bool isId) {
        if (m_stack.empty()) {
            return fail(0, "expected a JSON object");
        }
        Role r = m_stack.back();
        if (r == Role::NODE && m_key == "id") {
            if (!isId) {
                return fail(offset(), "node id must be a string or a number");
            }
            m_nodeId = text;
        } else if (r == Role::EDGE && (m_key == "source" || m_key == "target")) {
            if (!isId) {
                return fail(offset(), "edge " + m_key + " must be a string or a number");
            }
            PendingEdge& e = m_edges.back();
            (m_key == "source" ? e.source : e.target) = text;
            (m_key == "source" ? e.hasSource : e.hasTarget) = true;
        } else if (r == Role::NODES || r == Role::EDGES) {
            return fail(offset(), std::string("expected an object in \"") +
                                      (r == Role::NODES ? "nodes" : "links") + "\"");
        }
        return true;
    }

    bool fail(std::size_t at, const std::string& what) {
        auto [line, column] = lineAndColumn(m_text, at);
        m_error = positioned(m_name, line, column, what);
        return false;
    }

    std::string_view m_text;
    const std::string& m_name;
    InputGraph& m_graph;
    std::string& m_error;
    const char** m_probe;
    std::vector<Role> m_stack;
    std::string m_key;
    std::optional<std::string> m_nodeId;
    std::size_t m_nodeOffset = 0;
    std::vector<PendingEdge> m_edges;
    bool m_hasNodeList = false;
    bool m_hasEdgeList = false;
    bool m_sawRoot = false;
};

} // namespace

bool readJson(std::string_view text, const std::string& name, InputGraph& graph,
              std::string& errorMessage) {
    const char* probe = text.data();
    NodeLinkHandler handler(text, name, graph, errorMessage, &probe);
    TrackedIterator first(text.data(), &probe);
    TrackedIterator last(text.data() + text.size(), &probe);
    bool isParsed = nlohmann::json::sax_parse(first, last, &handler);
    if (!isParsed) {
        if (errorMessage.empty()) {
            errorMessage = name + ": not valid JSON";
        }
        return false;
    }
    return handler.finish();
}

} // namespace svl::cli
