/*
 * Writes a drawing as GraphML by building the whole XML tree in memory and then saving it to the
 * sink through a small adapter. A first pass over the attributes gives each combination of element
 * kind, name and type a key id. The key defaults and the data elements later look their ids up in
 * the same map, so they must form the tuple in the same way. Input attributes x and y of nodes
 * give way to the drawing's own coordinates.
 */
#include <pugixml.hpp>

#include <map>
#include <string>
#include <tuple>

#include "Writers.h"

namespace svl::cli {
namespace {

// Lets pugixml save into a Sink: the library hands over the text in pieces, and each goes straight
// on. The Sink is held by reference and must outlive the writer.
class SinkWriter final : public pugi::xml_writer {
public:
    explicit SinkWriter(Sink& out) : m_out(out) {}
    void write(const void* data, std::size_t size) override {
        m_out << std::string_view(static_cast<const char*>(data), size);
    }

private:
    Sink& m_out;
};

// Defaults map to the same word as the elements they apply to, so a node default and a node's own
// value with the same name and type share one key.
const char* forOf(Scope s) {
    switch (s) {
    case Scope::GRAPH:
        return "graph";
    case Scope::NODE:
    case Scope::NODE_DEFAULT:
        return "node";
    default:
        return "edge";
    }
}

// GraphML types a key for all its values; values of different types get keys of their own, as
// NetworkX writes them, so that an integer stays an integer.
const char* typeName(ValueType t) {
    switch (t) {
    case ValueType::INTEGER:
        return "long";
    case ValueType::REAL:
        return "double";
    case ValueType::BOOLEAN:
        return "boolean";
    default:
        return "string";
    }
}

using KeyId = std::tuple<std::string, std::string, std::string>; // for, name, type

KeyId keyIdOf(const InputGraph& g, const Attribute& a) {
    return {forOf(a.scope), std::string(g.keyOf(a)), typeName(a.type)};
}

// Only nodes lose x and y; a graph or edge attribute with such a name is kept as ordinary data.
bool isCoordinate(Scope s, std::string_view key) {
    return (s == Scope::NODE || s == Scope::NODE_DEFAULT) && (key == "x" || key == "y");
}

} // namespace

void writeGraphml(const Drawing& d, Sink& out) {
    const InputGraph& g = d.graph;
    // One key per kind, name and type, numbered in the order they first appear.
    std::map<KeyId, std::string> keys;
    // The map sorts by tuple, so the order of first appearance is kept here.
    std::vector<KeyId> order;
    for (const Attribute& a : g.attributes()) {
        if (isCoordinate(a.scope, g.keyOf(a))) {
            continue;
        }
        KeyId id = keyIdOf(g, a);
        // The size is read before the insertion, so the first key is d0 and the next new one d1; a
        // repeated combination inserts nothing and uses up no number.
        if (keys.try_emplace(id, "d" + std::to_string(keys.size())).second) {
            order.push_back(id);
        }
    }

    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("graphml");
    root.append_attribute("xmlns") = "http://graphml.graphdrawing.org/xmlns";
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xsi:schemaLocation") =
        "http://graphml.graphdrawing.org/xmlns "
        "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd";
    for (const KeyId& id : order) {
        pugi::xml_node k = root.append_child("key");
        k.append_attribute("id") = keys[id].c_str();
        k.append_attribute("for") = std::get<0>(id).c_str();
        k.append_attribute("attr.name") = std::get<1>(id).c_str();
        k.append_attribute("attr.type") = std::get<2>(id).c_str();
    }
    // The ids x and y cannot clash with the others, which are a d and a number.
    for (const char* axis : {"x", "y"}) {
        pugi::xml_node k = root.append_child("key");
        k.append_attribute("id") = axis;
        k.append_attribute("for") = "node";
        k.append_attribute("attr.name") = axis;
        k.append_attribute("attr.type") = "double";
    }
    // Key defaults go inside their key, as GraphML wants them.
    for (Scope s : {Scope::NODE_DEFAULT, Scope::EDGE_DEFAULT}) {
        auto [a, end] = g.attributesOf(s, 0);
        for (; a != end; ++a) {
            if (isCoordinate(s, g.keyOf(*a))) {
                continue;
            }
            const std::string& keyId = keys[keyIdOf(g, *a)];
            for (pugi::xml_node k : root.children("key")) {
                if (keyId == k.attribute("id").value() && !k.child("default")) {
                    k.append_child("default").text() = std::string(g.valueOf(*a)).c_str();
                }
            }
        }
    }
    pugi::xml_node top = root.append_child("graph");
    if (!g.graphName.empty()) {
        top.append_attribute("id") = g.graphName.c_str();
    }
    top.append_attribute("edgedefault") = g.isDirected ? "directed" : "undirected";
    // pugixml takes null-terminated strings and copies them, so one buffer can turn each
    // string_view into such a string and be reused at once.
    std::string text;
    auto data = [&](pugi::xml_node parent, Scope s, std::uint32_t element) {
        auto [a, end] = g.attributesOf(s, element);
        for (; a != end; ++a) {
            std::string_view key = g.keyOf(*a);
            // An edge's id becomes an attribute of its element further down, so it is not repeated
            // as data.
            if (isCoordinate(s, key) || (s == Scope::EDGE && key == "id")) {
                continue;
            }
            pugi::xml_node node = parent.append_child("data");
            node.append_attribute("key") = keys[keyIdOf(g, *a)].c_str();
            text.assign(g.valueOf(*a));
            node.text() = text.c_str();
        }
    };
    data(top, Scope::GRAPH, 0);
    for (std::size_t n = 0; n < g.nodeCount(); ++n) {
        auto node = static_cast<std::uint32_t>(n);
        pugi::xml_node xn = top.append_child("node");
        text.assign(g.nameOf(node));
        xn.append_attribute("id") = text.c_str();
        data(xn, Scope::NODE, node);
        xn.append_child("data").append_attribute("key") = "x";
        // Whole numbers are valid text for a key declared double.
        xn.last_child().text() = static_cast<long long>(d.x[n]);
        xn.append_child("data").append_attribute("key") = "y";
        xn.last_child().text() = static_cast<long long>(d.y[n]);
    }
    for (std::size_t e = 0; e < g.edgeCount(); ++e) {
        auto edge = static_cast<std::uint32_t>(e);
        pugi::xml_node xe = top.append_child("edge");
        if (const Attribute* id = g.findAttribute(Scope::EDGE, edge, "id")) {
            text.assign(g.valueOf(*id));
            xe.append_attribute("id") = text.c_str();
        }
        text.assign(g.nameOf(g.edges[e].first));
        xe.append_attribute("source") = text.c_str();
        text.assign(g.nameOf(g.edges[e].second));
        xe.append_attribute("target") = text.c_str();
        data(xe, Scope::EDGE, edge);
    }
    SinkWriter writer(out);
    // The encoding is given outright so that the bytes match the declaration built above.
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
}

} // namespace svl::cli
