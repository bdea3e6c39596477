#include <pugixml.hpp>

#include <cstring>

#include "Readers.h"

namespace svl::cli {
namespace {

std::string_view localName(const char* qualified) {
    std::string_view s(qualified);
    std::size_t colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

struct PendingEdge {
    std::string_view source;
    std::string_view target;
    std::size_t offset;
};

} // namespace

bool readGraphml(std::string_view text, const std::string& name, InputGraph& graph,
                 std::string& errorMessage) {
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
        return failAt(parsed.offset + 1, std::string("XML: ") + parsed.description());
    }
    pugi::xml_node root = doc.document_element();
    if (localName(root.name()) != "graphml") {
        return failAt(root.offset_debug(), "expected a <graphml> document");
    }
    pugi::xml_node top;
    for (pugi::xml_node c : root.children()) {
        if (localName(c.name()) == "graph") {
            top = c;
            break;
        }
    }
    if (!top) {
        return failAt(root.offset_debug(), "expected a <graph> inside <graphml>");
    }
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
                if (graph.find(id.value()) != UINT32_MAX) {
                    return failAt(at.offset_debug(),
                                  std::string("node id '") + id.value() + "' used twice");
                }
                graph.intern(id.value());
            } else if (tag == "edge") {
                pugi::xml_attribute s = at.attribute("source");
                pugi::xml_attribute t = at.attribute("target");
                if (!s || !t) {
                    return failAt(at.offset_debug(), "<edge> without a source and a target");
                }
                edges.push_back(
                    {s.value(), t.value(), static_cast<std::size_t>(at.offset_debug())});
            } else if (tag == "hyperedge") {
                return failAt(at.offset_debug(), "hyperedges cannot be drawn with straight lines");
            }
        }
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
    return true;
}

} // namespace svl::cli
