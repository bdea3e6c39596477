#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "Readers.h"

namespace svl::cli {
namespace {

// Bounds the open objects and lists, with m_stack and the capture counter taken together.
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

    // Has no probe, so it may be assigned to or compared, but not read or advanced.
    TrackedIterator() = default;
    TrackedIterator(const char* p, const char** probe) : m_p(p), m_probe(probe) {}
    reference operator*() const { return *m_p; }
    // Copies share one probe, and the last one advanced sets it. The parser advances as it reads a
    // character, which leaves the probe one past the last character read.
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

// Python's json module writes NaN, Infinity and -Infinity, which JSON lacks. They are replaced
// by numbers of the same length, so that every offset stays the file's, and remembered by
// where they start.
constexpr std::string_view NAN_STAND_IN = "0e0";
constexpr std::string_view INFINITY_STAND_IN = "1e000000";

// The offsets rise, as the scan finds them in order, and number_float needs that for its binary
// search. They tell a replaced NaN from a "0e0" that the file itself holds.
struct Specials {
    std::vector<std::size_t> nans;
    std::vector<std::size_t> infinities; // where "Infinity" starts, after any '-'
};

/// `text` with Python's non-numbers replaced, or nothing when it has none.
std::optional<std::string> replaceSpecials(std::string_view text, Specials& specials) {
    // Stays empty until the first hit, so that a file without such numbers is not copied.
    std::optional<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // Strings are passed over, so a label "NaN" stays as it is. A backslash takes the next
            // character with it, which keeps an escaped quote from ending the string.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') {
                    ++i;
                }
            }
        } else if (c == 'N' && text.substr(i, 3) == "NaN") {
            if (!out) {
                out.emplace(text);
            }
            out->replace(i, 3, NAN_STAND_IN);
            specials.nans.push_back(i);
            i += 2;
        } else if (c == 'I' && text.substr(i, 8) == "Infinity") {
            if (!out) {
                out.emplace(text);
            }
            out->replace(i, 8, INFINITY_STAND_IN);
            specials.infinities.push_back(i);
            i += 7;
        }
    }
    return out;
}

// An id's text and kind. Numbers are compared by text too, so 1 and 1.0 are different ids.
struct Id {
    std::string text;
    bool isNumber = false;
    bool operator==(const Id& o) const { return isNumber == o.isNumber && text == o.text; }
};

// An edge as read, its ends kept as ids because the nodes may follow later in the file. In
// adjacency data owner is a position in "nodes", not a node number, and replaces source;
// UINT32_MAX marks an edge from "links" or "edges".
struct PendingEdge {
    Id source;
    Id target;
    std::size_t offset;
    std::uint32_t owner = UINT32_MAX; // the node whose adjacency list holds it
    bool hasSource = false;
    bool hasTarget = false;
};

// An attribute held back until its element is settled. For an edge, element is the index in its
// own list, which may differ from its number in the graph; for a node it is a filler 0.
struct PendingAttribute {
    std::uint32_t element;
    std::string key;
    ValueType type;
    std::string value;
};

// The part an open object or list plays, judged by where it stands. OTHER marks what the reader
// ignores, along with everything nested in it.
enum class Role : unsigned char {
    ROOT,
    GRAPH,
    NODES,
    EDGES,
    ADJACENCY,
    NEIGHBOURS,
    NODE,
    EDGE,
    OTHER
};

// Turns parser events into graph calls; an event that returns false stops the parse, with the
// reason in m_error. It holds references to its arguments, which must outlive it, and serves one
// read. Offsets are measured in the parsed text but applied to m_text, which works because both
// have the same length.
class NodeLinkHandler : public nlohmann::json_sax<nlohmann::json> {
public:
    NodeLinkHandler(std::string_view text, const Specials& specials, const std::string& name,
                    InputGraph& graph, std::string& errorMessage, const char** probe,
                    const char* parsedStart)
        : m_text(text), m_specials(specials), m_name(name), m_graph(graph), m_error(errorMessage),
          m_probe(probe), m_parsedStart(parsedStart) {}

    bool null() override { return scalar(ValueType::NONE, "null"); }
    bool boolean(bool v) override {
        // A stack of one means directly inside the root object, so a "directed" deeper down has no
        // effect here. The key may come after the edges, so nothing depends on it before finish().
        if (m_stack.size() == 1 && m_key == "directed") {
            m_graph.isDirected = v;
        }
        return scalar(ValueType::BOOLEAN, v ? "true" : "false");
    }
    bool number_integer(number_integer_t v) override {
        return scalar(ValueType::INTEGER, std::to_string(v));
    }
    bool number_unsigned(number_unsigned_t v) override {
        return scalar(ValueType::INTEGER, std::to_string(v));
    }
    bool number_float(number_float_t, const string_t& s) override {
        if (s == NAN_STAND_IN || s == INFINITY_STAND_IN ||
            s == "-" + std::string(INFINITY_STAND_IN)) {
            // The lexer may have read one byte past the number.
            std::size_t end = offset();
            // Length tells them apart: "0e0" has 3 characters, the infinities 8, or 9 with a
            // minus. digits leaves out the minus, as the recorded start lies after it.
            std::size_t digits =
                s.back() == '0' && s.size() > 3 ? INFINITY_STAND_IN.size() : NAN_STAND_IN.size();
            const auto& starts =
                digits == NAN_STAND_IN.size() ? m_specials.nans : m_specials.infinities;
            // In "[NaN," the NaN starts at 1, and the comma has been read, so end is 5. With back
            // 0 the search tries 2 and misses; with back 1 it tries 1 and hits.
            for (std::size_t back = 0; back <= 1; ++back) {
                if (end >= digits + back &&
                    std::binary_search(starts.begin(), starts.end(), end - digits - back)) {
                    return scalar(ValueType::REAL, digits == NAN_STAND_IN.size() ? "NaN"
                                                   : s[0] == '-'                 ? "-Infinity"
                                                                                 : "Infinity");
                }
            }
        }
        // Other floats keep their spelling. Integers too large for 64 bits arrive here as well and
        // so keep all their digits.
        return scalar(ValueType::REAL, s);
    }
    bool string(string_t& v) override {
        // The name sets graphName and still goes on as an ordinary graph attribute.
        if (m_stack.size() == 2 && m_stack.back() == Role::GRAPH && m_key == "name") {
            m_graph.graphName = v;
        }
        return scalar(ValueType::STRING, v);
    }
    bool binary(binary_t&) override { return scalar(ValueType::NONE, "null"); }

    bool start_object(std::size_t) override {
        // Inside a captured value just the depth is counted; m_stack stays as it was.
        if (m_capture > 0) {
            ++m_capture;
            return depth();
        }
        Role parent = m_stack.empty() ? Role::OTHER : m_stack.back();
        Role r = Role::OTHER;
        if (m_stack.empty()) {
            r = Role::ROOT;
        } else if (parent == Role::ROOT && m_key == "graph") {
            r = Role::GRAPH;
        } else if (parent == Role::NODES) {
            r = Role::NODE;
            // Attributes may precede "id" in the object, so they are gathered here until
            // end_object knows the node.
            m_nodeId.reset();
            m_nodeOffset = offset();
            m_nodeAttributes.clear();
        } else if (parent == Role::EDGES || parent == Role::NEIGHBOURS) {
            r = Role::EDGE;
            // Entered at its start, so that the last edge of the list is the open one while its
            // keys are read.
            currentEdges().push_back(PendingEdge{{}, {}, offset()});
            if (parent == Role::NEIGHBOURS) {
                currentEdges().back().owner = m_neighbourOwner;
                // The row's node is the source, so the entry itself needs no more than a target.
                currentEdges().back().hasSource = true;
            }
        } else if (isAttributeSpot(parent)) {
            return startCapture();
        }
        if (parent == Role::NODE && m_key == "id") {
            return fail(offset(), "a node id that is an object");
        }
        return push(r);
    }
    bool key(string_t& k) override {
        if (m_capture == 0) {
            m_key = k;
        }
        return true;
    }
    bool end_object() override {
        if (m_capture > 0) {
            return endCapture();
        }
        Role r = m_stack.back();
        m_stack.pop_back();
        if (r == Role::NODE) {
            if (!m_nodeId) {
                return fail(m_nodeOffset, "node without an \"id\"");
            }
            std::uint32_t n = declare(*m_nodeId);
            if (n == UINT32_MAX) {
                return fail(m_nodeOffset, "node id '" + m_nodeId->text + "' used twice");
            }
            // The order matters: adjacency rows find their nodes by position in this list.
            m_declared.push_back(n);
            for (PendingAttribute& a : m_nodeAttributes) {
                m_graph.addAttribute(Scope::NODE, n, a.key, a.type, a.value);
                // A number or boolean under "label" stays a plain attribute and sets no label.
                if (a.key == "label" && a.type == ValueType::STRING) {
                    m_graph.setLabel(n, a.value);
                }
            }
        } else if (r == Role::EDGE) {
            const PendingEdge& e = currentEdges().back();
            if (!e.hasSource || !e.hasTarget) {
                return fail(e.offset, m_listIndex == ADJACENCY_LIST
                                          ? "adjacency entry without an \"id\""
                                          : "edge without a \"source\" and a \"target\"");
            }
        }
        m_key.clear();
        return true;
    }
    bool start_array(std::size_t) override {
        if (m_capture > 0) {
            ++m_capture;
            return depth();
        }
        Role parent = m_stack.empty() ? Role::OTHER : m_stack.back();
        Role r = Role::OTHER;
        if (parent == Role::ROOT && m_key == "nodes") {
            r = Role::NODES;
        } else if (parent == Role::ROOT && (m_key == "links" || m_key == "edges")) {
            // Older NetworkX writes "links", newer "edges"; a file may carry both.
            if (m_listCount == 2 || (m_listCount == 1 && m_listKeys[0] == m_key)) {
                return fail(offset(), "\"" + m_key + "\" given twice");
            }
            // The first list gets index 0 and the second index 1, whichever of the two keys comes
            // first. currentEdges() follows m_listIndex until another list opens.
            m_listIndex = m_listCount++;
            m_listKeys[m_listIndex] = m_key;
            m_listOffsets[m_listIndex] = offset();
            r = Role::EDGES;
        } else if (parent == Role::ROOT && m_key == "adjacency") {
            m_listIndex = ADJACENCY_LIST;
            m_hasAdjacency = true;
            r = Role::ADJACENCY;
        } else if (parent == Role::ADJACENCY) {
            // Row k belongs to entry k of "nodes", both counted from 0. The position is stored,
            // not the node's number, because "adjacency" may come before "nodes".
            m_neighbourOwner = m_adjacencyRows++;
            r = Role::NEIGHBOURS;
        } else if (parent == Role::NODE && m_key == "id") {
            return fail(offset(), "node ids that are lists (tuples) are not supported");
        } else if (parent == Role::EDGE && (m_key == "source" || m_key == "target" ||
                                            (m_key == "id" && m_listIndex == ADJACENCY_LIST))) {
            return fail(offset(), "edge ends that are lists (tuples) are not supported");
        } else if (isAttributeSpot(parent)) {
            return startCapture();
        }
        return push(r);
    }
    bool end_array() override {
        if (m_capture > 0) {
            return endCapture();
        }
        m_stack.pop_back();
        m_key.clear();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
        if (std::size_t colon = what.find(": ", what.find("column")); colon != std::string::npos) {
            // Drops the library's prefix and position, since fail() adds a position of its own;
            // the example above becomes "syntax error ...". A message without "column" stays
            // whole.
            what = what.substr(colon + 2);
        }
        if (m_error.empty()) {
            // The library counts the characters read, so the last one lies at position - 1. A
            // count of 0 is kept from wrapping round.
            fail(position == 0 ? 0 : position - 1, what);
        }
        return false;
    }

    // Call once, after the whole text has parsed. The nodes are all declared by then, so edge ends
    // can be looked up whatever order the file had.
    bool finish() {
        if (m_stack.empty() && !m_sawRoot) {
            return fail(0, "expected a JSON object");
        }
        if (!m_hasNodeList && m_listCount == 0 && !m_hasAdjacency) {
            return fail(0, "expected node-link data: an object with \"nodes\" and \"links\", or "
                           "adjacency data with \"nodes\" and \"adjacency\"");
        }
        // The second list is compared and then left out, attributes included: the loop below takes
        // list 0 and the adjacency list.
        if (m_listCount == 2 && !sameEdges(m_edges[0], m_edges[1])) {
            return fail(m_listOffsets[1], "\"" + m_listKeys[1] + "\" lists other edges than \"" +
                                              m_listKeys[0] + "\" before it; keep one of them");
        }
        // Keeps m_declared[p.owner] in range below.
        if (m_hasAdjacency && m_adjacencyRows != m_declared.size()) {
            return fail(0, "\"adjacency\" has " + std::to_string(m_adjacencyRows) + " lists for " +
                               std::to_string(m_declared.size()) + " nodes");
        }
        LineCounter lines(m_text);
        std::uint32_t e = 0;
        for (std::size_t list : {std::size_t{0}, ADJACENCY_LIST}) {
            std::size_t next = 0;
            for (std::size_t i = 0; i < m_edges[list].size(); ++i) {
                const PendingEdge& p = m_edges[list][i];
                // An id missing from "nodes" becomes a node here. The source is settled first, so
                // it is numbered before a new target.
                std::uint32_t u = p.owner != UINT32_MAX ? m_declared[p.owner] : resolve(p.source);
                std::uint32_t v = resolve(p.target);
                // An undirected graph's adjacency holds each edge at both ends: the later node
                // keeps it, a loop appears once.
                bool isKept = m_graph.isDirected || p.owner == UINT32_MAX || u <= v;
                std::vector<PendingAttribute>& attrs = m_edgeAttributes[list];
                // Attributes lie in the order of their edges, so one cursor moves along with i. It
                // passes over a dropped edge's attributes too, or it would stick there.
                for (; next < attrs.size() && attrs[next].element == i; ++next) {
                    if (isKept) {
                        m_graph.addAttribute(Scope::EDGE, e, attrs[next].key, attrs[next].type,
                                             attrs[next].value);
                    }
                }
                // In an undirected adjacency, u is the row's node. An edge between nodes 0 and 1
                // is listed as 0-1 and 1-0: 0 <= 1 keeps the first, while 1 <= 0 drops the second.
                // A loop has u == v and stays. e counts kept edges alone, so the attributes'
                // numbers follow the order of addEdge.
                if (isKept) {
                    m_graph.addEdge(u, v, lines.lineAt(p.offset));
                    ++e;
                }
            }
        }
        m_graph.sortAttributes();
        return true;
    }

private:
    static constexpr std::size_t ADJACENCY_LIST = 2;

    std::vector<PendingEdge>& currentEdges() { return m_edges[m_listIndex]; }

    // Length, order and the kind of the ids all count; attributes are not compared.
    bool sameEdges(const std::vector<PendingEdge>& a, const std::vector<PendingEdge>& b) const {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const PendingEdge& x, const PendingEdge& y) {
                              return x.source == y.source && x.target == y.target;
                          });
    }

    // One past the last character read, so in start_object and start_array it lies just after the
    // bracket.
    std::size_t offset() const { return static_cast<std::size_t>(*m_probe - m_parsedStart); }

    bool depth() {
        if (m_stack.size() + m_capture >= MAX_DEPTH) {
            return fail(offset(), "nested deeper than 10000");
        }
        return true;
    }

    // Where a value is an attribute of a node, an edge or the graph.
    bool isAttributeSpot(Role r) const {
        // In an adjacency entry "id" names the target; in "links" and "edges" it is an ordinary
        // attribute.
        return (r == Role::NODE && m_key != "id") ||
               (r == Role::EDGE && m_key != "source" && m_key != "target" &&
                !(m_listIndex == ADJACENCY_LIST && m_key == "id")) ||
               r == Role::GRAPH;
    }

    // A list or object as an attribute's value is kept as its JSON text.
    bool startCapture() {
        // m_capture counts the value's open brackets, this one included, and nothing is pushed on
        // m_stack. offset() is already past the bracket, hence the 1 taken off.
        m_capture = 1;
        m_captureStart = offset() - 1;
        m_captureKey = m_key;
        return depth();
    }
    bool endCapture() {
        if (--m_capture > 0) {
            return true;
        }
        // For [1, [2, 3]] the counter goes 1, 2, 1, 0, and the text runs from the first bracket
        // through the last. It is cut from m_text, so a NaN inside keeps its own spelling.
        std::string raw(m_text.substr(m_captureStart, offset() - m_captureStart));
        std::string key = m_captureKey;
        m_key = key;
        return attribute(ValueType::JSON, raw);
    }

    bool push(Role r) {
        if (m_stack.size() >= MAX_DEPTH) {
            return fail(offset(), "nested deeper than 10000");
        }
        // An empty stack means the outermost value. A list there comes in as OTHER and is refused.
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

    bool attribute(ValueType type, const std::string& text) {
        Role r = m_stack.back();
        if (r == Role::NODE) {
            m_nodeAttributes.push_back({0, m_key, type, text});
        } else if (r == Role::EDGE) {
            auto e = static_cast<std::uint32_t>(currentEdges().size() - 1);
            m_edgeAttributes[m_listIndex].push_back({e, m_key, type, text});
        } else if (r == Role::GRAPH) {
            m_graph.addAttribute(Scope::GRAPH, 0, m_key, type, text);
        }
        return true;
    }

    bool scalar(ValueType type, const std::string& text) {
        // The captured text will include this value, so there is nothing to store.
        if (m_capture > 0) {
            return true;
        }
        if (m_stack.empty()) {
            return fail(0, "expected a JSON object");
        }
        bool isId =
            type == ValueType::STRING || type == ValueType::INTEGER || type == ValueType::REAL;
        Role r = m_stack.back();
        if (r == Role::NODE && m_key == "id") {
            if (!isId) {
                return fail(offset(), "node id must be a string or a number");
            }
            m_nodeId = Id{text, type != ValueType::STRING};
        } else if (r == Role::EDGE && (m_key == "source" || m_key == "target" ||
                                       (m_key == "id" && m_listIndex == ADJACENCY_LIST))) {
            if (!isId) {
                return fail(offset(), "edge " + m_key + " must be a string or a number");
            }
            PendingEdge& e = currentEdges().back();
            // Any key but "source" that gets here sets the target, which covers an adjacency
            // entry's "id".
            bool isSource = m_key == "source";
            (isSource ? e.source : e.target) = Id{text, type != ValueType::STRING};
            (isSource ? e.hasSource : e.hasTarget) = true;
        } else if (r == Role::NODES || r == Role::EDGES || r == Role::NEIGHBOURS) {
            return fail(offset(), std::string("expected an object in \"") +
                                      (r == Role::NODES ? "nodes" : "links") + "\"");
        } else if (isAttributeSpot(r)) {
            return attribute(type, text);
        }
        return true;
    }

    // A typed id's node: JSON's 1 and "1" are two nodes of the same name.
    std::uint32_t lookUp(const Id& id) const {
        // find gives one node for a name; a second one of the other kind is reached through
        // m_twins. With the number 1 in the graph, the string "1" finds a node of the wrong kind
        // and goes on to the twin key "$1".
        std::uint32_t n = m_graph.find(id.text);
        if (n != UINT32_MAX && m_graph.isIdNumber(n) == id.isNumber) {
            return n;
        }
        auto it = m_twins.find((id.isNumber ? "#" : "$") + id.text);
        return it == m_twins.end() ? UINT32_MAX : it->second;
    }
    // Call this after lookUp has missed. A name that the graph already has then belongs to the
    // other kind, so a twin is added and recorded.
    std::uint32_t create(const Id& id) {
        std::uint32_t n = 0;
        if (m_graph.find(id.text) == UINT32_MAX) {
            n = m_graph.intern(id.text);
        } else {
            n = m_graph.addTwin(id.text);
            m_twins.emplace((id.isNumber ? "#" : "$") + id.text, n);
        }
        m_graph.setIdIsNumber(n, id.isNumber);
        return n;
    }
    // A node of "nodes": one probe of the names when the id is new, as it nearly always is;
    // UINT32_MAX when the list has it already.
    std::uint32_t declare(const Id& id) {
        std::size_t before = m_graph.nodeCount();
        std::uint32_t n = m_graph.intern(id.text);
        // A higher count means intern made the node. Otherwise the name was there: the same kind
        // is a repeat, the other kind leads to a twin.
        if (m_graph.nodeCount() > before) {
            m_graph.setIdIsNumber(n, id.isNumber);
            return n;
        }
        if (lookUp(id) != UINT32_MAX) {
            return UINT32_MAX;
        }
        return create(id);
    }
    std::uint32_t resolve(const Id& id) {
        std::uint32_t n = lookUp(id);
        return n != UINT32_MAX ? n : create(id);
    }

    bool fail(std::size_t at, const std::string& what) {
        auto [line, column] = lineAndColumn(m_text, at);
        m_error = positioned(m_name, line, column, what);
        return false;
    }

    std::string_view m_text;
    const Specials& m_specials;
    const std::string& m_name;
    InputGraph& m_graph;
    std::string& m_error;
    const char** m_probe;
    const char* m_parsedStart;
    std::vector<Role> m_stack;
    std::string m_key;
    std::optional<Id> m_nodeId;
    std::size_t m_nodeOffset = 0;
    std::vector<PendingAttribute> m_nodeAttributes;
    std::vector<std::uint32_t> m_declared; // the nodes of "nodes", in order
    std::unordered_map<std::string, std::uint32_t> m_twins;
    // The "links" or "edges" lists as read, the second only to compare, and the adjacency's.
    std::vector<PendingEdge> m_edges[3];
    // Uses the same three indices as m_edges.
    std::vector<PendingAttribute> m_edgeAttributes[3];
    std::string m_listKeys[2];
    std::size_t m_listOffsets[2] = {0, 0};
    std::size_t m_listCount = 0;
    std::size_t m_listIndex = 0;
    bool m_hasAdjacency = false;
    std::uint32_t m_adjacencyRows = 0;
    std::uint32_t m_neighbourOwner = 0;
    std::size_t m_capture = 0;
    std::size_t m_captureStart = 0;
    std::string m_captureKey;
    bool m_hasNodeList = false;
    bool m_sawRoot = false;
};

} // namespace

bool readJson(std::string_view text, const std::string& name, InputGraph& graph,
              std::string& errorMessage) {
    text = skipBom(text);
    Specials specials;
    std::optional<std::string> replaced = replaceSpecials(text, specials);
    std::string_view parsed = replaced ? std::string_view(*replaced) : text;
    const char* probe = parsed.data();
    // The handler gets the original text for messages and captures, but the parsed text's start
    // for offsets. probe begins at that start, so the offset is 0 before anything is read.
    NodeLinkHandler handler(text, specials, name, graph, errorMessage, &probe, parsed.data());
    TrackedIterator first(parsed.data(), &probe);
    TrackedIterator last(parsed.data() + parsed.size(), &probe);
    bool isParsed = nlohmann::json::sax_parse(first, last, &handler);
    if (!isParsed) {
        // A message set by the handler says more, so this general one fills in when there is none.
        if (errorMessage.empty()) {
            errorMessage = name + ": not valid JSON";
        }
        return false;
    }
    return handler.finish();
}

} // namespace svl::cli
