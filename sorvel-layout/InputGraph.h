#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace svl::cli {

/// What an attribute belongs to; the defaults are DOT's `node [...]` and `edge [...]`
/// statements and GraphML's key defaults, kept apart so that a writer can say them once.
enum class Scope : std::uint8_t { GRAPH, NODE, EDGE, NODE_DEFAULT, EDGE_DEFAULT };
/// How a value was written, so that a JSON output gives back what the file held: a number stays
/// a number, a nested list stays JSON, a DOT HTML label stays one.
enum class ValueType : std::uint8_t { STRING, INTEGER, REAL, BOOLEAN, NONE, JSON, HTML };

/// One attribute of one element; its key and value text live in the graph's buffers.
struct Attribute {
    std::uint32_t element;
    std::uint32_t key;
    std::uint64_t begin;
    std::uint32_t size;
    Scope scope;
    ValueType type;
};

/// More nodes or edges than this are refused: the framework's handles are 32-bit and a count
/// this large would exhaust memory long before the layout finished.
inline constexpr std::uint64_t MAX_ELEMENTS = std::uint64_t{1} << 31;

/// A graph as read from a file, before it becomes a framework graph: nodes are named, in the order
/// they first appear, and each edge remembers the line it was read from (0 when the format's
/// parser does not tell), so that every message can point into the user's file.
class InputGraph {
public:
    /// The node named `name`, added at the end when new. O(|name|) expected.
    std::uint32_t intern(std::string_view name);
    /// The node named `name`, or UINT32_MAX when there is none. Not safe beside another call
    /// on the same graph: the first look-up after appendNames() builds the index.
    std::uint32_t find(std::string_view name) const;
    /// Room for `count` new nodes whose names take `bytes` bytes in all, for a reader that
    /// numbers names itself (on several threads): node nodeCount() + i gets the bytes
    /// names[ends[i - 1] .. ends[i]) (from 0 for i = 0), where `ends` holds offsets into
    /// `names` that the caller writes, in increasing order. The names must be distinct from
    /// each other and from those already in; the index is rebuilt at the next look-up.
    struct NameSpace {
        char* names;
        std::uint64_t* ends;
        std::uint64_t base; // what to add to an offset into `names` for an entry of `ends`
    };
    NameSpace appendNames(std::size_t count, std::size_t bytes);
    void addEdge(std::uint32_t u, std::uint32_t v, std::uint32_t line) {
        edges.emplace_back(u, v);
        edgeLines.push_back(line);
    }

    std::size_t nodeCount() const { return m_nameEnd.size(); }
    std::size_t edgeCount() const { return edges.size(); }
    std::string_view nameOf(std::uint32_t n) const {
        std::uint64_t begin = n == 0 ? 0 : m_nameEnd[n - 1];
        return std::string_view(m_names).substr(begin, m_nameEnd[n] - begin);
    }
    /// What a picture shows for node `n`: its label where the file gave one, else its name.
    std::string_view labelOf(std::uint32_t n) const {
        auto it = m_labels.find(n);
        return it == m_labels.end() ? nameOf(n) : std::string_view(it->second);
    }
    void setLabel(std::uint32_t n, std::string label) { m_labels[n] = std::move(label); }
    void reserve(std::size_t nodes, std::size_t edgeCount);

    /// A node named `name` even when another node has that name already: JSON's `1` and `"1"`
    /// are two nodes. find() returns the first of such twins.
    std::uint32_t addTwin(std::string_view name);
    /// Marks node ids as typed: `isNumber` says per node whether its id was a number. Formats
    /// whose ids carry no type leave this unset, and writers guess from the text.
    void setIdIsNumber(std::uint32_t n, bool isNumber);
    bool hasTypedIds() const { return !m_isNumericId.empty(); }
    bool isIdNumber(std::uint32_t n) const { return n < m_isNumericId.size() && m_isNumericId[n]; }

    /// Appends an attribute; call sortAttributes() once all are in.
    void addAttribute(Scope scope, std::uint32_t element, std::string_view key, ValueType type,
                      std::string_view value);
    /// Orders the attributes by scope and element, each element's in the order they were added.
    void sortAttributes();
    /// The attributes of one element, in file order. Needs sortAttributes(). O(log attributes).
    std::pair<const Attribute*, const Attribute*> attributesOf(Scope scope,
                                                               std::uint32_t element) const;
    bool hasAttributes() const { return !m_attributes.empty(); }
    const std::vector<Attribute>& attributes() const { return m_attributes; }
    std::string_view keyOf(const Attribute& a) const { return m_keys[a.key]; }
    std::string_view valueOf(const Attribute& a) const {
        return std::string_view(m_attributeText).substr(a.begin, a.size);
    }
    /// The value of `key` on one element, or nullptr. Needs sortAttributes().
    const Attribute* findAttribute(Scope scope, std::uint32_t element, std::string_view key) const;

    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<std::uint32_t> edgeLines;
    std::string graphName;
    bool isDirected = false;
    bool isStrict = false; // DOT's `strict`: Graphviz merged repeated edges while reading
    /// What the reader made of the file's dialect ("comma-separated, with a header row"), shown
    /// under --stats.
    std::string formatDetail;

private:
    void grow() const;
    /// Indexes the names appended since the index was last whole.
    void index() const;

    // All names in one buffer: a name costs its bytes plus eight, not a string object each.
    std::string m_names;
    std::vector<std::uint64_t> m_nameEnd;
    // Open addressing: each slot holds the name's 32-bit hash above its node index + 1 (0 is
    // empty), so that a probe costs one cache line and compares names only on a likely match.
    mutable std::vector<std::uint64_t> m_slots;
    mutable bool m_isIndexStale = false;
    // Few files label their nodes, so labels are kept apart from the names.
    std::unordered_map<std::uint32_t, std::string> m_labels;
    // Attributes in one list and their text in one buffer: a file without any costs nothing,
    // and one with a few per element costs about 32 bytes each beyond its text.
    std::vector<Attribute> m_attributes;
    std::string m_attributeText;
    std::vector<std::string> m_keys;
    std::unordered_map<std::string, std::uint32_t> m_keyIndex;
    std::vector<bool> m_isNumericId;
};

/// A fast 64-bit hash of a byte string, good enough for interning.
std::uint64_t hashName(std::string_view s);

/// The first byte offset in `s` that is not valid UTF-8 or is a control character, or npos.
std::size_t findBadNameByte(std::string_view s);

} // namespace svl::cli
