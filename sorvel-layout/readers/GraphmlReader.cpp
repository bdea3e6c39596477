/*
 * Parses GraphML with pugixml and fills an InputGraph. The raw text is first checked for entities,
 * then the root's children are scanned to collect keys and choose one graph, so a key may stand
 * after the graph that uses it. The chosen graph is walked in document order: nodes are added at
 * once, while edges wait in a list because their ends may name later nodes. A failure sets the
 * error message and returns false, leaving the graph filled as far as it got.
 */
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Readers.h"

namespace svl::cli {
namespace {

// Cuts up to the last colon, so that a prefixed tag such as "g:node" compares as "node". The
// result views the caller's characters and must not outlive them.
std::string_view localName(const char* qualified) {
    std::string_view s(qualified);
    std::size_t colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// An edge as read, before its ends are looked up. The views point into attribute values of the
// pugixml document, which must still exist when the edges are added.
struct PendingEdge {
    std::string_view source;
    std::string_view target;
    std::size_t offset;
};

// What a key declares for the data elements that refer to its id. The name falls back to the id
// when there is no attr.name.
struct KeyInfo {
    std::string name;
    ValueType type;
};

ValueType typeOf(std::string_view graphmlType) {
    if (graphmlType == "int" || graphmlType == "long") {
        return ValueType::INTEGER;
    }
    if (graphmlType == "float" || graphmlType == "double") {
        return ValueType::REAL;
    }
    return graphmlType == "boolean" ? ValueType::BOOLEAN : ValueType::STRING;
}

// pugixml expands the five predefined entities and character references, and leaves any other
// reference as it is, which would put "&foo;" into a name unseen. A DTD's entities are not
// expanded: an external one reads files, an internal one can grow by powers (the "billion
// laughs"); both are refused where they are declared or used. Comments and CDATA are skipped.
std::size_t findEntityProblem(std::string_view t, std::string& why) {
    // Two searches that memchr serves, so that a big file costs two quick passes: the next
    // reference and the next markup declaration ("<!--", "<![CDATA[", "<!DOCTYPE").
    std::size_t i = 0;
    std::size_t amp = t.find('&');
    std::size_t decl = t.find("<!");
    while (amp != std::string_view::npos) {
        // npos is the largest size_t, so this is false when no declaration is left. A declaration
        // before the next '&' is stepped over first, since it may enclose that '&'.
        if (decl < amp) {
            std::string_view rest = t.substr(decl);
            std::size_t skipTo = decl + 2;
            if (rest.substr(0, 4) == "<!--") {
                std::size_t end = t.find("-->", decl + 4);
                skipTo = end == std::string_view::npos ? t.size() : end + 3;
            } else if (rest.substr(0, 9) == "<![CDATA[") {
                std::size_t end = t.find("]]>", decl + 9);
                skipTo = end == std::string_view::npos ? t.size() : end + 3;
            } else if (rest.substr(0, 9) == "<!DOCTYPE") {
                // With an internal subset the first '>' may close a declaration inside the
                // brackets. In "<!DOCTYPE graphml [<!ELEMENT a ANY>]>" the '[' comes before the
                // first '>', so the end is sought at "]>" instead.
                std::size_t gt = t.find('>', decl);
                std::size_t bracket = t.find('[', decl);
                std::size_t end = bracket < gt ? t.find("]>", bracket) : gt;
                std::size_t entity = t.substr(0, end).find("<!ENTITY", decl);
                if (entity != std::string_view::npos) {
                    why = "entity declarations are not expanded (they can read other files or "
                          "grow without bound); write the text in place of each entity";
                    return entity;
                }
                skipTo = end == std::string_view::npos ? t.size() : end + 1;
            }
            i = skipTo;
            decl = t.find("<!", i);
            // An '&' inside the skipped stretch is no reference; one beyond it still holds and
            // needs no new search.
            if (amp < i) {
                amp = t.find('&', i);
            }
            continue;
        }
        // A candidate runs to the next ';'. Without one, ref is empty and passes; so does "a & b;
        // c", whose ref " b" holds a space.
        std::size_t semi = t.find(';', amp);
        std::string_view ref =
            t.substr(amp + 1, semi == std::string_view::npos ? 0 : semi - amp - 1);
        if (semi != std::string_view::npos && ref.size() < 32 && !ref.empty() && ref[0] != '#' &&
            ref != "amp" && ref != "lt" && ref != "gt" && ref != "quot" && ref != "apos" &&
            ref.find_first_of(" <&\"'") == std::string_view::npos) {
            why = "unknown entity '&" + std::string(ref) + ";'";
            return amp;
        }
        amp = t.find('&', amp + 1);
    }
    return std::string_view::npos;
}

} // namespace

// graphIndex counts from 1; 0 asks for the file's single graph and fails if there are several. The
// graph should come in empty, since an id it already holds counts as used twice.
bool readGraphml(std::string_view text, const std::string& name, InputGraph& graph,
                 std::string& errorMessage, unsigned graphIndex) {
    // Done first, so that pugixml's offsets and those found in the text count from the same byte.
    text = skipBom(text);
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    // An element's offset is that of its name; messages point at the '<' before it.
    auto failAt = [&](std::ptrdiff_t offset, const std::string& what) {
        auto [line, column] =
            lineAndColumn(text, offset < 1 ? 0 : static_cast<std::size_t>(offset - 1));
        errorMessage = positioned(name, line, column, what);
        return false;
    };
    if (!parsed) {
        // The 1 added here cancels the 1 that failAt takes off, as this offset is not that of an
        // element's name.
        return failAt(parsed.offset + 1, std::string("XML: ") + parsed.description());
    }
    std::string why;
    // The raw text is needed here: once parsed, "&amp;foo;" and "&foo;" read the same.
    if (std::size_t bad = findEntityProblem(text, why); bad != std::string_view::npos) {
        return failAt(static_cast<std::ptrdiff_t>(bad) + 1, why);
    }
    pugi::xml_node root = doc.document_element();
    if (localName(root.name()) != "graphml") {
        return failAt(root.offset_debug(), "expected a <graphml> document");
    }
    pugi::xml_node top;
    pugi::xml_node second;
    unsigned count = 0;
    std::unordered_map<std::string, KeyInfo> keys;
    for (pugi::xml_node c : root.children()) {
        std::string_view tag = localName(c.name());
        if (tag == "graph") {
            ++count;
            if (count == 2) {
                second = c;
            }
            // Index 0 takes the first graph for now, and the check on count below refuses it if
            // there are more. An index past the count leaves top empty.
            if (count == std::max(graphIndex, 1u)) {
                top = c;
            }
        } else if (tag == "key") {
            const char* id = c.attribute("id").as_string();
            pugi::xml_attribute attrName = c.attribute("attr.name");
            KeyInfo info{attrName ? attrName.value() : id,
                         typeOf(c.attribute("attr.type").as_string())};
            std::string_view kind = c.attribute("for").as_string();
            for (pugi::xml_node d : c.children()) {
                // Defaults are kept for keys meant for nodes or edges; other keys add none. This
                // uses info, so it must come before the move into keys.
                if (localName(d.name()) == "default" && (kind == "node" || kind == "edge")) {
                    graph.addAttribute(kind == "node" ? Scope::NODE_DEFAULT : Scope::EDGE_DEFAULT,
                                       0, info.name, info.type, d.child_value());
                }
            }
            keys[id] = std::move(info);
        }
    }
    if (count == 0) {
        return failAt(root.offset_debug(), "expected a <graph> inside <graphml>");
    }
    if (graphIndex == 0 && count > 1) {
        return failAt(second.offset_debug(), severalGraphs(count));
    }
    if (!top) {
        errorMessage = name + ": " + noSuchGraph(graphIndex, count);
        return false;
    }
    // A <data> element of text becomes an attribute; yEd's element-valued data (shapes,
    // geometry) is left out.
    auto addData = [&](pugi::xml_node data, Scope scope, std::uint32_t element) {
        // Data whose key was not declared is dropped without an error.
        auto k = keys.find(data.attribute("key").as_string());
        if (k == keys.end() ||
            data.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; })) {
            return;
        }
        graph.addAttribute(scope, element, k->second.name, k->second.type, data.child_value());
        if (scope == Scope::NODE && k->second.name == "label") {
            graph.setLabel(element, data.child_value());
        }
    };
    for (pugi::xml_node c : top.children()) {
        if (localName(c.name()) == "data") {
            addData(c, Scope::GRAPH, 0);
        }
    }
    // A graph without edgedefault counts as undirected. Nested graphs' own edgedefault is not
    // read.
    graph.isDirected = std::strcmp(top.attribute("edgedefault").as_string(), "directed") == 0;
    graph.graphName = top.attribute("id").as_string();
    LineCounter lines(text);
    std::vector<PendingEdge> edges;
    // Nested graphs inside nodes are flattened; the walk is iterative, in document order.
    pugi::xml_node at = top.first_child();
    while (at && at != top) {
        std::string_view tag = localName(at.name());
        if (at.type() == pugi::node_element) {
            if (tag == "node") {
                pugi::xml_attribute id = at.attribute("id");
                if (!id) {
                    return failAt(at.offset_debug(), "<node> without an id");
                }
                // Edge ends are not interned until the walk is over, so a hit here means an
                // earlier node element with the same id, not a forward reference.
                if (graph.find(id.value()) != UINT32_MAX) {
                    return failAt(at.offset_debug(),
                                  std::string("node id '") + id.value() + "' used twice");
                }
                std::uint32_t n = graph.intern(id.value());
                for (pugi::xml_node d : at.children()) {
                    if (localName(d.name()) == "data") {
                        addData(d, Scope::NODE, n);
                    }
                }
            } else if (tag == "edge") {
                pugi::xml_attribute s = at.attribute("source");
                pugi::xml_attribute t = at.attribute("target");
                if (!s || !t) {
                    return failAt(at.offset_debug(), "<edge> without a source and a target");
                }
                // The place in the list serves as the edge's index for its attributes before the
                // graph has the edge. The last loop must therefore add the edges in this order and
                // skip none.
                auto e = static_cast<std::uint32_t>(edges.size());
                edges.push_back(
                    {s.value(), t.value(), static_cast<std::size_t>(at.offset_debug())});
                if (pugi::xml_attribute edgeId = at.attribute("id")) {
                    graph.addAttribute(Scope::EDGE, e, "id", ValueType::STRING, edgeId.value());
                }
                for (pugi::xml_node d : at.children()) {
                    if (localName(d.name()) == "data") {
                        addData(d, Scope::EDGE, e);
                    }
                }
            } else if (tag == "hyperedge") {
                return failAt(at.offset_debug(), "hyperedges cannot be drawn with straight lines");
            }
        }
        // Nodes and graphs are entered; from anything else the walk climbs until it finds a next
        // sibling or reaches top. With node a holding graph g with node b, and node c after a, the
        // order is a, g, b, c.
        if (at.first_child() && (tag == "node" || tag == "graph")) {
            at = at.first_child();
            continue;
        }
        while (at && at != top && !at.next_sibling()) {
            at = at.parent();
        }
        if (at && at != top) {
            at = at.next_sibling();
        }
    }
    // Edges may name nodes declared after them, or never; like NetworkX, such ends become nodes.
    for (const PendingEdge& e : edges) {
        std::uint32_t u = graph.intern(e.source);
        std::uint32_t v = graph.intern(e.target);
        graph.addEdge(u, v, lines.lineAt(e.offset));
    }
    graph.sortAttributes();
    return true;
}

} // namespace svl::cli
