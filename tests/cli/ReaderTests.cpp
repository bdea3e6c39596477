/*
 * Tests how the tool's input is read: the parsers for six graph formats, the guess of a format
 * from its first tokens, and the command-line options. The two large tables feed readText, which
 * calls the reader for the case's format; the good cases are compared through a text summary of
 * the graph, the bad ones through the start of the error message. For edge lists the block reader
 * is the reference, and the reader that splits the text over threads must give the same graph, the
 * same verdict and the same message on fixed and on random files. The random files are made from
 * fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "FormatDetection.h"
#include "Options.h"
#include "Readers.h"

namespace svl::cli {
namespace {

// Calls the reader for f under the file name "in", which is why the expected messages begin that
// way. The edge list reader pulls from a source, while the others get the whole text and are
// followed by checkNames. That runs only if the read succeeded, so the first error's message is
// kept. graphIndex reaches only GML, GraphML and DOT.
bool readText(InputFormat f, const std::string& text, InputGraph& g, std::string& message,
              unsigned graphIndex = 0) {
    switch (f) {
    case InputFormat::EDGELIST: {
        StringSource source(text);
        return readEdgeList(source, "in", g, message);
    }
    case InputFormat::GML:
        return readGml(text, "in", g, message, graphIndex) && checkNames(g, "in", message);
    case InputFormat::GRAPHML:
        return readGraphml(text, "in", g, message, graphIndex) && checkNames(g, "in", message);
    case InputFormat::JSON:
        return readJson(text, "in", g, message) && checkNames(g, "in", message);
    case InputFormat::DOT:
        return readDot(text, "in", g, message, graphIndex) && checkNames(g, "in", message);
    case InputFormat::PAJEK:
        return readPajek(text, "in", g, message) && checkNames(g, "in", message);
    }
    return false;
}

/// "a-b@line" per edge, then the node names in order: enough to compare two reads exactly.
std::string summary(const InputGraph& g) {
    std::string s;
    for (std::size_t e = 0; e < g.edgeCount(); ++e) {
        s += std::string(g.nameOf(g.edges[e].first)) + "-" +
             std::string(g.nameOf(g.edges[e].second)) + "@" + std::to_string(g.edgeLines[e]) + " ";
    }
    s += "|";
    for (std::uint32_t n = 0; n < g.nodeCount(); ++n) {
        s += " " + std::string(g.nameOf(n));
    }
    return s;
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores. It can also steer the test: a name containing SecondGraphPicked makes it
// ask for the file's second graph.
struct GoodCase {
    const char* name;
    InputFormat format;
    std::string text;
    std::string expected;
};

// googletest finds this by argument-dependent lookup and prints the case's name. Without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

const GoodCase GOOD[] = {
    {"EdgeListCommentsCrlfWeightsAndIsolatedNodes", InputFormat::EDGELIST,
     "# header\r\n% also a comment\r\na b 0.5 extra\r\n\r\n  b\tc\r\nlonely\r\nc a",
     "a-b@3 b-c@5 c-a@7 | a b c lonely"},
    {"EdgeListNamesAreTextNotNumbers", InputFormat::EDGELIST, "1000000000 7\n007 7\n",
     "1000000000-7@1 007-7@2 | 1000000000 7 007"},
    {"EdgeListKeepsLoopsAndRepeats", InputFormat::EDGELIST, "x x\nx y\ny x\n",
     "x-x@1 x-y@2 y-x@3 | x y"},
    {"EdgeListUtf8Names", InputFormat::EDGELIST, "Zürich 東京\n", "Zürich-東京@1 | Zürich 東京"},
    {"GmlAsNetworkxWritesIt", InputFormat::GML,
     "graph [\n  directed 1\n  node [\n    id 0\n    label \"a&#34;q\"\n  ]\n  node [ id 1 label "
     "\"b&amp;c\" ]\n  node [ id 2 ]\n  edge [\n    source 0\n    target 1\n  ]\n  edge [ source "
     "2 target 0 weight 1.5e3 attrs [ x 1 ] ]\n]\n",
     "a\"q-b&c@9 2-a\"q@13 | a\"q b&c 2"},
    {"GmlEdgesBeforeNodesAndComments", InputFormat::GML,
     "# made by hand\ngraph [ edge [ source 2 target 1 ] node [ id 1 ] node [ id 2 ] ]",
     "2-1@2 | 1 2"},
    {"GraphmlNestedGraphEdgesFirstAndUndeclaredEnds", InputFormat::GRAPHML,
     "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
     "<key id=\"d0\" for=\"node\"/>\n<graph id=\"G\" edgedefault=\"undirected\">\n"
     "<edge source=\"n1\" target=\"n0\"/>\n<node id=\"n0\"><data key=\"d0\">x</data></node>\n"
     "<node id=\"n1\"><graph id=\"inner\"><node id=\"n1::a\"/>\n<edge source=\"n1::a\" "
     "target=\"zz\"/></graph></node>\n</graph>\n</graphml>\n",
     "n1-n0@5 n1::a-zz@8 | n0 n1 n1::a zz"},
    {"JsonNodeLinkWithLinks", InputFormat::JSON,
     "{\"directed\": false, \"multigraph\": false, \"graph\": {\"name\": \"g\"},\n"
     "\"nodes\": [{\"id\": 0}, {\"id\": \"b\", \"x\": 3}, {\"id\": 2.5}],\n"
     "\"links\": [{\"source\": 0, \"target\": \"b\"},\n{\"source\": \"b\", \"target\": 2.5, "
     "\"w\": [1, {\"q\": null}]}]}",
     "0-b@3 b-2.5@4 | 0 b 2.5"},
    {"JsonNewerEdgesKeyAndImplicitNodes", InputFormat::JSON,
     "{\"nodes\": [{\"id\": \"a\"}], \"edges\": [{\"source\": \"a\", \"target\": \"new\"}]}",
     "a-new@1 | a new"},
    // What people's tools write: spreadsheets and pandas (CSV with a header, quotes, an index
    // column), SNAP's tab-separated lists, files saved with a byte-order mark.
    {"EdgeListBomIsNoPartOfTheFirstName", InputFormat::EDGELIST,
     "\xEF\xBB\xBF"
     "a b\nb c\n",
     "a-b@1 b-c@2 | a b c"},
    {"EdgeListQuotedNamesWithSpaces", InputFormat::EDGELIST,
     "\"New York\" Boston\n\"say \"\"hi\"\"\" \"\"\n",
     "New York-Boston@1 | New York Boston say \"hi\""},
    {"CsvAsPandasWritesIt", InputFormat::EDGELIST,
     "source,target,weight\nNew York,Boston,1.5\n\"Washington, DC\",Boston,2\n",
     "New York-Boston@2 Washington, DC-Boston@3 | New York Boston Washington, DC"},
    {"CsvWithPandasIndexAndGephiHeader", InputFormat::EDGELIST,
     ",Source,Target\r\n0,a,b\r\n1,b,c\r\n,,\r\n", "a-b@2 b-c@3 | a b c"},
    {"CsvWithoutHeaderAndIsolatedNode", InputFormat::EDGELIST, "1,2\n2,3\n4,\n",
     "1-2@1 2-3@2 | 1 2 3 4"},
    {"TabSeparatedNamesKeepSpaces", InputFormat::EDGELIST,
     "# FromNodeId\tToNodeId\nSão Paulo\tRio de Janeiro\t7\n",
     "São Paulo-Rio de Janeiro@2 | São Paulo Rio de Janeiro"},
    {"TabSeparatedWithHeader", InputFormat::EDGELIST, "source\ttarget\nNew York\tBoston\n",
     "New York-Boston@2 | New York Boston"},
    {"TabsWithoutSpacedNamesStayWhitespaceSeparated", InputFormat::EDGELIST, "a\tb\nc d\n",
     "a-b@1 c-d@2 | a b c d"},
    {"EdgeListHeaderInAnyCase", InputFormat::EDGELIST, "FROM TO\nx y\n", "x-y@2 | x y"},
    {"GmlAsIgraphWritesIt", InputFormat::GML,
     "\xEF\xBB\xBF"
     "Creator \"igraph version 0.10\"\nVersion 1\ngraph\n[\n  directed 0\n  node\n  [\n"
     "    id 0\n    name \"a\"\n  ]\n  node [ id 1 ]\n  edge\n  [\n    source 0\n    target 1\n"
     "    weight NAN\n    cap -INF\n  ]\n]\n",
     "0-1@12 | 0 1"},
    {"GmlBareWordIdsAndNamesWithTabs", InputFormat::GML,
     "graph [ node [ id a label \"x&#9;y\" ] node [ id b ] edge [ source a target b ] ]",
     "x\ty-b@1 | x\ty b"},
    {"GmlSecondGraphPicked", InputFormat::GML, "graph [ node [ id 1 ] ]\ngraph [ node [ id 2 ] ]",
     "| 2"},
    {"JsonNaNInfinityAndTypedIds", InputFormat::JSON,
     R"({"directed": true, "nodes": [{"id": 1, "w": NaN}, {"id": "1"}, {"id": "a\tb\nc"}],
"links": [{"source": 1, "target": "1", "w": -Infinity}, {"source": "1", "target": "a\tb\nc"}]})",
     "1-1@2 1-a\tb\nc@2 | 1 1 a\tb\nc"},
    {"JsonLinksAndEdgesThatAgree", InputFormat::JSON,
     R"({"nodes": [{"id": 0}, {"id": 1}], "links": [{"source": 0, "target": 1}],
"edges": [{"source": 0, "target": 1}]})",
     "0-1@1 | 0 1"},
    {"JsonNetworkxAdjacency", InputFormat::JSON,
     R"({"directed": false, "multigraph": false, "graph": [],
"nodes": [{"id": 0}, {"id": 1}, {"id": 2}],
"adjacency": [[{"id": 1}], [{"id": 0}, {"id": 2}, {"id": 1}], [{"id": 1}]]})",
     "0-1@3 1-2@3 1-1@3 | 0 1 2"},
    {"JsonNetworkxAdjacencyDirected", InputFormat::JSON,
     R"({"directed": true, "nodes": [{"id": "a"}, {"id": "b"}],
"adjacency": [[{"id": "b"}], [{"id": "a"}]]})",
     "a-b@2 b-a@2 | a b"},
    {"PajekAsNetworkxWritesIt", InputFormat::PAJEK,
     "*vertices 3\n1 a 0.0 0.0 ellipse\n2 \"b c\" 0.0 0.0 ellipse\n3 d 0.0 0.0 ellipse\n*arcs\n"
     "1 2 1.0\n2 3 1.0\n",
     "a-b c@6 b c-d@7 | a b c d"},
    {"PajekAsIgraphWritesIt", InputFormat::PAJEK,
     "%comment\n*Vertices 4\n*Edges\n1 2\n3 4\n*Edgeslist\n1 3 4\n",
     "1-2@4 3-4@5 1-3@7 1-4@7 | 1 2 3 4"},
    {"GraphmlBomAndSecondGraphPicked", InputFormat::GRAPHML,
     "\xEF\xBB\xBF<graphml><graph id=\"a\"><node id=\"x\"/></graph>\n<graph id=\"b\"><node "
     "id=\"y\"/></graph></graphml>",
     "| y"},
    {"DotLatin1Charset", InputFormat::DOT, "graph { charset=latin1; \"Z\xFCrich\" -- \"K\xF6ln\" }",
     "Zürich-Köln@1 | Zürich Köln"},
    {"DotSecondGraphPicked", InputFormat::DOT,
     "graph A { a -- b }\n/* between */\ndigraph B {\n  c -> d\n}\n", "c-d@4 | c d"},
    {"DotBracesInsideLabelsSecondGraphPicked", InputFormat::DOT,
     "graph {\n  a [label=<x]{<b>y</b>>, xlabel=\"}\"]\n  a -- b\n}\ngraph {\n c -- d }\n",
     "c-d@6 | c d"},
    {"DotLinesOfChainsPortsAndAttributes", InputFormat::DOT,
     "graph {\n  node [shape=box]\n  a:n -- b:s:w -- c\n  c -- \"a\" [label=\"x -- y\"]\n}",
     "a-b@3 b-c@3 c-a@4 | a b c"},
    {"DotNamesOrderAndSubgraphs", InputFormat::DOT,
     "digraph \"G\" {\n  b [label=\"B\"];\n  a -> b;\n  subgraph cluster_x { c; \"d e\" }\n  c "
     "-> \"d e\" [weight=2];\n  b -> a\n}\n",
     "a-b@3 c-d e@5 b-a@6 | b a c d e"},
};

class GoodInput : public ::testing::TestWithParam<GoodCase> {};

// Graphs are counted from 1, so index 2 means the second. Index 0 makes no choice, which is fine
// for a file with one graph and is refused for several, as the table of bad cases shows.
TEST_P(GoodInput, ReadsNamesEdgesAndLinesInFileOrder) {
    const GoodCase& c = GetParam();
    InputGraph g;
    std::string message;
    // Files of several graphs: the cases named so read their second.
    unsigned graphIndex =
        std::string(c.name).find("SecondGraphPicked") == std::string::npos ? 0 : 2;
    // Stops the test on a refused input, since a summary of a half-read graph would only add a
    // second, confusing failure.
    ASSERT_TRUE(readText(c.format, c.text, g, message, graphIndex)) << message;
    EXPECT_EQ(summary(g), c.expected);
}

// The lambda names each test after its case, so a single one can be run with a filter; the default
// would be a running number.
INSTANTIATE_TEST_SUITE_P(Readers, GoodInput, ::testing::ValuesIn(GOOD),
                         [](const auto& p) { return std::string(p.param.name); });

// Only the start of the message is held, so a case can fix the position and the first words and
// leave the remaining wording free to change.
struct BadCase {
    const char* name;
    InputFormat format;
    std::string text;
    std::string expectedStart; // position and the start of the explanation
};

// Keeps failure output to the case's name, which matters here because some texts are megabytes
// long or hold control bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Repeats open and then close, so nested("{", 2, "}") is "{{}}". With close left empty the levels
// stay open, which suits formats where the depth has to be refused before the end of the text.
std::string nested(const std::string& open, std::size_t depth, const std::string& close = "") {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) {
        s += open;
    }
    for (std::size_t i = 0; i < depth && !close.empty(); ++i) {
        s += close;
    }
    return s;
}

// Positions are line and column, both from 1: the control byte after "c" on the second line is
// 2:2. GraphmlDeepNesting shows that depth alone is accepted there: 16 characters of opening tags
// and 200000 times 7 for the nested pairs put the faulty node at column 1400017.
// PajekHugeCountFromFewBytes claims two billion vertices in 21 bytes, and has to be refused by
// comparing the count with the size of the file.
const BadCase BAD[] = {
    {"EdgeListControlByte", InputFormat::EDGELIST,
     "a b\nc\x01"
     "d e\n",
     "in:2:2: unexpected control byte 0x01"},
    {"EdgeListNulByte", InputFormat::EDGELIST, "a b\n  x" + std::string(1, '\0') + "y\n",
     "in:2:4: unexpected control byte 0x00"},
    {"EdgeListBrokenUtf8", InputFormat::EDGELIST, "a b\nok \xC3(\n", "in:2:4: invalid UTF-8"},
    {"EdgeListBinaryJunk", InputFormat::EDGELIST,
     "\x7f"
     "ELF\x02\x01",
     "in:1:1: unexpected control"},
    {"GmlListNotClosed", InputFormat::GML, "graph [\n  node [ id 1 ]\n",
     "in:3:1: expected ']' to close 'graph' opened at line 1"},
    {"GmlNodeWithoutId", InputFormat::GML, "graph [\n  node [ label \"a\" ]\n]",
     "in:2:3: node without an id"},
    {"GmlUnknownEdgeEnd", InputFormat::GML,
     "graph [\n node [ id 1 ]\n edge [ source 1 target 2 ]\n]", "in:3:25: no node has id 2"},
    {"GmlRepeatedId", InputFormat::GML, "graph [ node [ id 1 ] node [ id 01 ] ]",
     "in:1:23: id '1' already names another node"},
    {"GmlRepeatedLabel", InputFormat::GML,
     "graph [ node [ id 1 label \"a\" ] node [ id 2 label \"a\" ] ]", "in:1:33: label 'a'"},
    {"GmlStringNotClosed", InputFormat::GML, "graph [\n node [ id 1 label \"x ]\n]",
     "in:2:20: string not closed"},
    {"GmlStrayCharacter", InputFormat::GML, "graph [ @ ]", "in:1:9: unexpected character"},
    {"GmlExtraClose", InputFormat::GML, "graph [ ] ]", "in:1:11: ']' without an open list"},
    {"GmlKeyWithoutValue", InputFormat::GML, "graph [ directed ]", "in:1:18: expected a value"},
    {"GmlNoGraph", InputFormat::GML, "node [ id 1 ]", "in:1:1: expected 'graph ['"},
    {"GmlDeepNesting", InputFormat::GML, "graph [ " + nested("a [ ", 20000),
     "in:1:40003: lists nested deeper than 10000"},
    {"GraphmlMismatchedTag", InputFormat::GRAPHML,
     "<graphml><graph>\n<node id=\"a\">\n</graph></graphml>", "in:3:3: XML: "},
    {"GraphmlNodeWithoutId", InputFormat::GRAPHML,
     "<graphml><graph>\n  <node/>\n</graph></graphml>", "in:2:3: <node> without an id"},
    {"GraphmlRepeatedId", InputFormat::GRAPHML,
     "<graphml><graph><node id=\"a\"/>\n<node id=\"a\"/></graph></graphml>",
     "in:2:1: node id 'a' used twice"},
    {"GraphmlEdgeWithoutTarget", InputFormat::GRAPHML,
     "<graphml><graph>\n\n<edge source=\"a\"/></graph></graphml>", "in:3:1: <edge> without"},
    {"GraphmlHyperedge", InputFormat::GRAPHML, "<graphml><graph><hyperedge/></graph></graphml>",
     "in:1:17: hyperedges"},
    {"GraphmlNotGraphml", InputFormat::GRAPHML, "<svg/>", "in:1:1: expected a <graphml>"},
    {"GraphmlNoGraph", InputFormat::GRAPHML, "<graphml>\n</graphml>", "in:1:1: expected a <graph>"},
    {"GraphmlDeepNesting", InputFormat::GRAPHML,
     "<graphml><graph>" + nested("<a>", 200000, "</a>") + "<node/></graph></graphml>",
     "in:1:1400017: <node> without an id"},
    {"GraphmlNotXml", InputFormat::GRAPHML, "\x01\x02garbage", "in:1:10: XML: "},
    {"JsonTruncated", InputFormat::JSON, "{\"nodes\": [\n{\"id\": 1},\n", "in:3:1: "},
    {"JsonBadLiteral", InputFormat::JSON, "{\"nodes\": [], \"directed\": tru}", "in:1:30: "},
    {"JsonRepeatedId", InputFormat::JSON,
     "{\"nodes\": [{\"id\": 1},\n {\"id\": 1}], \"links\": []}", "in:2:3: node id '1' used twice"},
    {"JsonNodeWithoutId", InputFormat::JSON, "{\"nodes\": [{\"name\": 1}]}",
     "in:1:13: node without an \"id\""},
    {"JsonEdgeWithoutTarget", InputFormat::JSON, "{\"nodes\": [],\n \"links\": [{\"source\": 1}]}",
     "in:2:13: edge without"},
    {"JsonNodeNotObject", InputFormat::JSON, "{\"nodes\": [1, 2]}", "in:1:14: expected an object"},
    {"JsonIdNull", InputFormat::JSON, "{\"nodes\": [{\"id\": null}]}", "in:1:23: node id must be"},
    {"JsonNotObject", InputFormat::JSON, "[1, 2]", "in:1:2: expected a JSON object"},
    {"JsonNotNodeLink", InputFormat::JSON, "{\"a\": 1}", "in:1:1: expected node-link data"},
    {"JsonDeepNesting", InputFormat::JSON, "{\"graph\": " + nested("[", 100000),
     "in:1:10011: nested deeper than 10000"},
    {"JsonInvalidUtf8", InputFormat::JSON, "{\"nodes\": [{\"id\": \"\xff\"}]}", "in:1:"},
    {"DotSyntaxError", InputFormat::DOT, "graph {\n  a -- b\n  c -- = d\n}",
     "in:3:8: syntax error"},
    {"DotNulByte", InputFormat::DOT, "graph { a " + std::string(1, '\0') + " }",
     "in:1:11: unexpected NUL byte"},
    {"DotDeepNesting", InputFormat::DOT, "graph " + nested("{", 2000, "}"),
     "in:1:1007: subgraphs nested deeper than 1000"},
    {"DotEdgeChainBeyondTheParsersStack", InputFormat::DOT,
     "graph {\n a" + nested(" -- a", 20000) + "\n}", "in:2: memory exhausted"},
    {"EdgeListQuoteNotClosed", InputFormat::EDGELIST, "a b\n\"New York Boston\n",
     "in:2:1: quote not closed on this line"},
    {"CsvJunkAfterQuote", InputFormat::EDGELIST, "a,b\n\"x\"y,z\n", "in:2:4: expected ','"},
    {"DotTwoGraphs", InputFormat::DOT, "graph { a }\ngraph { b }\ndigraph { c }",
     "in:2:1: 3 graphs in this file, the tool draws one: --graph N picks the Nth (1 to 3)"},
    {"DotJunkAfterTheGraph", InputFormat::DOT, "graph { a -- b }\n  ]x;", "in:2:3: syntax error"},
    {"GmlTwoGraphs", InputFormat::GML, "graph [ ]\n graph [ ]", "in:2:2: 2 graphs in this file"},
    {"GraphmlTwoGraphs", InputFormat::GRAPHML, "<graphml><graph/>\n<graph/></graphml>",
     "in:2:1: 2 graphs in this file"},
    {"GraphmlEntityDeclared", InputFormat::GRAPHML,
     "<?xml version=\"1.0\"?>\n<!DOCTYPE graphml [\n  <!ENTITY a \"&b;&b;\">\n]>\n"
     "<graphml><graph><node id=\"&a;\"/></graph></graphml>",
     "in:3:3: entity declarations are not expanded"},
    {"GraphmlExternalEntity", InputFormat::GRAPHML,
     "<!DOCTYPE g [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<graphml><graph>"
     "<node id=\"&x;\"/></graph></graphml>",
     "in:1:14: entity declarations are not expanded"},
    {"GraphmlUnknownEntity", InputFormat::GRAPHML,
     "<graphml><graph>\n<!-- &fine; --><node id=\"a&nbsp;b\"/></graph></graphml>",
     "in:2:27: unknown entity '&nbsp;'"},
    {"JsonLinksAndEdgesDisagree", InputFormat::JSON,
     "{\"nodes\": [], \"links\": [{\"source\": 0, \"target\": 1}],\n \"edges\": [{\"source\": 0, "
     "\"target\": 2}]}",
     "in:2:12: \"edges\" lists other edges than \"links\""},
    {"JsonAdjacencyRowsMissing", InputFormat::JSON,
     "{\"nodes\": [{\"id\": 0}, {\"id\": 1}], \"adjacency\": [[]]}",
     "in:1:1: \"adjacency\" has 1 lists for 2 nodes"},
    {"PajekEdgeToNoVertex", InputFormat::PAJEK, "*Vertices 2\n*Edges\n1 3\n",
     "in:3:3: expected a vertex number from 1 to 2"},
    {"PajekUnclosedQuoteFirst", InputFormat::PAJEK, "% x\n\"V\n", "in:2:1: quote not closed"},
    {"PajekHugeCountFromFewBytes", InputFormat::PAJEK, "*Vertices 2000000000\n",
     "in:1:11: *Vertices 2000000000 in a file of 21 bytes"},
    {"PajekMatrix", InputFormat::PAJEK, "*Vertices 2\n*Matrix\n0 1\n1 0\n",
     "in:2:1: the Pajek section '*Matrix' is not read"},
    {"DotControlCharacterInName", InputFormat::DOT, "graph { \"a\x01\" }",
     "in: node 1: name has a control character"},
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

// Calls readText without a graph index, so files with several graphs are refused here and not
// resolved by a choice.
TEST_P(BadInput, IsRefusedWithItsPosition) {
    const BadCase& c = GetParam();
    InputGraph g;
    std::string message;
    ASSERT_FALSE(readText(c.format, c.text, g, message));
    // Compares as many characters as the case gives. A message shorter than that fails too,
    // because substr then returns less than expected.
    EXPECT_EQ(message.substr(0, c.expectedStart.size()), c.expectedStart) << message;
    // The message has to stay on one line even when the offending input contains line breaks.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Readers, BadInput, ::testing::ValuesIn(BAD),
                         [](const auto& p) { return std::string(p.param.name); });

/// "scope/element key=value:type" per attribute in stored order, and the labels.
std::string attributeSummary(const InputGraph& g) {
    // Both tables are indexed by the enumerators' numeric values, so they must follow the order of
    // the scope and type enumerations; a new enumerator needs an entry here. "nd" and "ed" mark
    // defaults for nodes and edges, which are stored once and not copied to each element.
    const char* scopes[] = {"g", "n", "e", "nd", "ed"};
    // As the cases below use them: s text, i whole number, r real, b true or false, 0 null, j a
    // nested JSON value kept as text, h an HTML label.
    const char* types[] = {"s", "i", "r", "b", "0", "j", "h"};
    std::string s;
    for (const Attribute& a : g.attributes()) {
        s += std::string(scopes[static_cast<int>(a.scope)]) + std::to_string(a.element) + " " +
             std::string(g.keyOf(a)) + "=" + std::string(g.valueOf(a)) + ":" +
             types[static_cast<int>(a.type)] + " ";
    }
    for (std::uint32_t n = 0; n < g.nodeCount(); ++n) {
        // A label is listed only where it differs from the name, so a node without one, or one
        // whose label already serves as its name, adds nothing.
        if (g.labelOf(n) != g.nameOf(n)) {
            s += "label" + std::to_string(n) + "=" + std::string(g.labelOf(n)) + " ";
        }
    }
    return s;
}

TEST(Readers, KeepTheAttributesOfTheirFormat) {
    // GML's NAN and -INF come out as NaN and -Infinity, and +2 loses its sign and becomes a whole
    // number. GML's id and label do not appear, since they became the node's name, and its nested
    // graphics list is left out. In the CSV, the leading index column is dropped and empty cells
    // add no attribute, so the third edge has none.
    const GoodCase cases[] = {
        {"Gml", InputFormat::GML,
         "graph [ name \"G\" node [ id 0 label \"a\" color \"red\" graphics [ x 1 ] ]\n"
         "node [ id 1 ] edge [ source 0 target 1 weight NAN w2 -INF w3 +2 ] ]",
         "g0 name=G:s n0 color=red:s e0 weight=NaN:r e0 w2=-Infinity:r e0 w3=2:i "},
        {"Json", InputFormat::JSON,
         R"({"graph": {"name": "G", "tags": [1, {"a": 2}]}, "nodes": [{"id": 0, "label": "Zero",
"w": 1.5, "ok": true, "none": null}], "links": [{"source": 0, "target": 0, "key": 3, "c": "x"}]})",
         "g0 name=G:s g0 tags=[1, {\"a\": 2}]:j n0 label=Zero:s n0 w=1.5:r n0 ok=true:b "
         "n0 none=null:0 e0 key=3:i e0 c=x:s label0=Zero "},
        {"Graphml", InputFormat::GRAPHML,
         R"(<graphml><key id="d0" for="node" attr.name="label" attr.type="string"/>
<key id="d1" for="edge" attr.name="weight" attr.type="double"><default>1.0</default></key>
<key id="d2" for="graph" attr.name="title"/><graph><data key="d2">T</data>
<node id="a"><data key="d0">Alpha</data></node><node id="b"/>
<edge id="e7" source="a" target="b"><data key="d1">2.5</data></edge></graph></graphml>)",
         "g0 title=T:s n0 label=Alpha:s e0 id=e7:s e0 weight=2.5:r ed0 weight=1.0:r "
         "label0=Alpha "},
        {"Dot", InputFormat::DOT,
         "digraph { rankdir=LR; node [shape=box]; a [label=\"A\", color=red]; b; a -> b "
         "[weight=2] }",
         "g0 rankdir=LR:s n0 color=red:s n0 label=A:s e0 weight=2:s nd0 shape=box:s label0=A "},
        {"CsvColumnsAfterAHeader", InputFormat::EDGELIST,
         ",source,target,weight,kind\n0,a,b,1.5,road\n1,b,c,2,\"rail, fast\"\n2,c,d,,\n",
         "e0 weight=1.5:r e0 kind=road:s e1 weight=2:i e1 kind=rail, fast:s "},
        {"DotHtmlLabel", InputFormat::DOT, "graph { a [label=<<b>A</b> &amp; B>] }",
         "n0 label=<b>A</b> &amp; B:h label0=<b>A</b> &amp; B "},
    };
    for (const GoodCase& c : cases) {
        // All cases share one test, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.name);
        InputGraph g;
        std::string message;
        ASSERT_TRUE(readText(c.format, c.text, g, message)) << message;
        EXPECT_EQ(attributeSummary(g), c.expected);
    }
}

/// Hands out one byte per read, the worst case for a reader that works in blocks.
class ByteByByte final : public ByteSource {
public:
    // Keeps a view and not a copy, so the text must outlive the source. Each object can be read
    // through once.
    explicit ByteByByte(std::string_view text) : m_text(text) {}
    // Returning 0 means the end of the input, so a byte must be returned as long as there is one
    // and room for it. Returning 1 when more was asked for is allowed, and a reader must not take
    // a short read for the end.
    std::size_t read(char* buffer, std::size_t size) override {
        if (m_text.empty() || size == 0) {
            return 0;
        }
        *buffer = m_text.front();
        m_text.remove_prefix(1);
        return 1;
    }

private:
    // The part not yet handed out; it shrinks from the front by one byte per read.
    std::string_view m_text;
};

TEST(EdgeListReader, ReadsTheSameWhateverTheReadSizes) {
    // Has both kinds of line end, both comment signs, a blank line, a lone name and no newline at
    // the end. Read byte by byte, each \r arrives in a different read from its \n, and each name
    // is split over several.
    std::string text = "# c\r\nalpha beta 1\r\n\r\ngamma\nbeta gamma\n% x\ndelta alpha";
    InputGraph whole, pieces;
    std::string m1, m2;
    StringSource all(text);
    ByteByByte bytes(text);
    ASSERT_TRUE(readEdgeList(all, "in", whole, m1)) << m1;
    ASSERT_TRUE(readEdgeList(bytes, "in", pieces, m2)) << m2;
    // The summary includes line numbers, so a line counted twice at a block's edge would show even
    // if the names were right.
    EXPECT_EQ(summary(whole), summary(pieces));
}

TEST(EdgeListReader, LinesLongerThanItsBufferKeepTheirFirstTwoNames) {
    // 20 MiB, well over the 8 MiB read buffer, so no line holding it can fit in the buffer whole.
    const std::string tail(20u << 20, '9');
    std::string text = "a b " + tail + "\nb c\n";
    InputGraph g;
    std::string message;
    StringSource source(text);
    ASSERT_TRUE(readEdgeList(source, "in", g, message)) << message;
    EXPECT_EQ(summary(g), "a-b@1 b-c@2 | a b c");

    std::string longName = "x " + tail + "\n";
    InputGraph h;
    StringSource longSource(longName);
    // Now the long part is the second name itself. It cannot be cut without changing the node, so
    // the file is refused at the name's first character, column 3.
    ASSERT_FALSE(readEdgeList(longSource, "in", h, message));
    // Prints only the first 80 characters on failure, in case the message carries the name.
    EXPECT_EQ(message.substr(0, 8), "in:1:3: ") << message.substr(0, 80);

    std::string longFirst = "\n" + tail + " y\n";
    InputGraph k;
    StringSource longFirstSource(longFirst);
    ASSERT_FALSE(readEdgeList(longFirstSource, "in", k, message));
    EXPECT_EQ(message, "in:2:1: name longer than the 8 MiB read buffer");

    // Split over threads, a long line is cut as the block reader cuts it.
    for (const std::string* t : {&text, &longName, &longFirst}) {
        InputGraph serial, parallel;
        std::string serialMessage, parallelMessage;
        StringSource again(*t);
        const bool isRead = readEdgeList(again, "in", serial, serialMessage);
        // Three workers get the same text. Its verdict must be the block reader's, success or
        // refusal, and not merely some sensible answer of its own.
        EXPECT_EQ(readEdgeListText(*t, "in", parallel, parallelMessage, 3), isRead);
        EXPECT_EQ(parallelMessage, serialMessage);
        // This is compared for the two refused texts as well, so the graph left behind by a failed
        // read has to match too.
        EXPECT_EQ(summary(parallel), summary(serial));
    }
}

/// A random edge list in one of the dialects the first row can choose, with comments, blank
/// lines, quoted and non-ASCII names, lone names, extra columns and, when `hasFault`, one
/// malformed line somewhere.
std::string randomEdgeList(std::uint64_t seed, bool hasFault) {
    std::mt19937_64 rng(seed);
    // Uses the remainder and not std::uniform_int_distribution, whose results differ between
    // standard libraries, so a seed means the same file everywhere. The argument must not be 0;
    // the slight bias does not matter here.
    auto below = [&](std::uint64_t n) { return static_cast<std::size_t>(rng() % n); };
    // 0 is separated by spaces, 1 by commas, 2 by tabs, and 3 by spaces under a "src dst" header.
    const std::size_t dialect = below(4);
    const char* separator = dialect == 1 ? "," : dialect == 2 ? "\t" : " ";
    // A small pool repeats names often and gives loops and repeated edges; a pool of 1 has a
    // single name. Large pools give mostly new nodes.
    const std::size_t pool = 1 + below(300);
    // The spelling depends only on i, so drawing a number again names the same node. For i = 7 the
    // remainder is 2 and the text is "q""7" in quotes, which reads as q"7, because a doubled quote
    // inside quotes stands for one.
    auto nameOf = [&](std::size_t i) {
        switch (i % 5) {
        case 0:
            return std::to_string(i);
        case 1:
            return "\"n " + std::to_string(i) + "\"";
        case 2:
            return "\"q\"\"" + std::to_string(i) + "\"";
        case 3:
            // Begins as a byte-order mark does: one only at the very start of the file.
            return "\xEF\xBB\xBF\xC3\xA9" + std::to_string(i);
        default:
            return "v" + std::to_string(i);
        }
    };
    // A quarter of the files begin with a byte-order mark, which has to be dropped there, while
    // the same bytes inside the names of case 3 must be kept.
    std::string text = below(4) == 0 ? "\xEF\xBB\xBF" : "";
    for (std::size_t i = below(3); i > 0; --i) {
        text += below(2) == 0 ? "# a comment\n" : "\n";
    }
    if (dialect == 3) {
        text += "src dst\n";
    } else if (below(3) == 0) {
        // A third of the files in the other dialects get a header, written with the file's own
        // separator.
        text += std::string("source") + separator + "target" + "\n";
    }
    const std::size_t lines = below(400);
    // Can equal lines, in which case no line is faulty. A text made with hasFault may therefore
    // still be readable, so the tests ask the serial reader for the verdict and do not assume a
    // failure.
    const std::size_t faultAt = below(lines + 1);
    for (std::size_t l = 0; l < lines; ++l) {
        if (hasFault && l == faultAt) {
            // In order: a control byte, a quote that is not closed on its line, a byte that is not
            // UTF-8, and text right after a closing quote.
            const char* faults[] = {"a\x01b c", "\"open c", "\xFF x", "x \"y\"z"};
            text += faults[below(4)];
        } else {
            // One line in ten is a note or blank, one is a lone name and one has a third column;
            // the other seven are plain edges.
            switch (below(10)) {
            case 0:
                text += below(2) == 0 ? "% note" : "";
                break;
            case 1:
                text += nameOf(below(pool));
                break;
            case 2:
                text += nameOf(below(pool)) + separator + nameOf(below(pool)) + separator + "7";
                break;
            default:
                text += nameOf(below(pool)) + separator + nameOf(below(pool));
            }
        }
        // The last line lacks its newline in about half the files, and each line picks its own
        // ending, so LF and CRLF mix within one file.
        if (l + 1 < lines || below(2) == 0) {
            text += below(5) == 0 ? "\r\n" : "\n";
        }
    }
    return text;
}

TEST(EdgeListReader, ReadsOnManyThreadsExactlyAsOnOne) {
    // A third of the 300 seeds, 0, 3, 6 and so on, ask for a fault.
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        const bool hasFault = seed % 3 == 0;
        const std::string text = randomEdgeList(seed, hasFault);
        SCOPED_TRACE("seed " + std::to_string(seed) + (hasFault ? " with a fault" : ""));
        InputGraph serial;
        std::string serialMessage;
        StringSource source(text);
        // The reader on one thread is the reference for everything below, so this test shows
        // agreement; whether the result is right is the table tests' task.
        const bool isRead = readEdgeList(source, "in", serial, serialMessage);
        // Files have from 0 to 399 random lines, so eight threads can outnumber the lines, and the
        // cuts fall in different places for each count.
        for (unsigned workers : {2u, 3u, 8u}) {
            InputGraph parallel;
            std::string message;
            ASSERT_EQ(readEdgeListText(text, "in", parallel, message, workers), isRead)
                << workers << " threads: " << message << " | " << serialMessage;
            // With several threads, a later part may meet a fault while an earlier part is still
            // being read. The message must still be the one the serial reader gives, with its line
            // number counted from the start of the file.
            EXPECT_EQ(message, serialMessage) << workers << " threads";
            if (isRead) {
                EXPECT_EQ(summary(parallel), summary(serial)) << workers << " threads";
                // Compared apart from the summary, which does not contain it.
                EXPECT_EQ(parallel.formatDetail, serial.formatDetail);
                // The index the parallel reader leaves out is built at the first look-up.
                const std::uint32_t last = static_cast<std::uint32_t>(serial.nodeCount()) - 1;
                // With no nodes, "last" has wrapped round to the largest value and there is no
                // name to ask for, so both look-ups are skipped.
                if (serial.nodeCount() > 0) {
                    EXPECT_EQ(parallel.find(serial.nameOf(last)), last);
                    // Interning a name that is already there must return its old id. This has to
                    // come before the next check, which adds a node.
                    EXPECT_EQ(parallel.intern(serial.nameOf(0)), 0u);
                }
                // The generator makes no name with a tab, so this one is new and must get the next
                // free id, also in an empty graph.
                EXPECT_EQ(parallel.intern("never in a file\t"), serial.nodeCount());
            }
        }
    }
}

TEST(InputGraph, InternsManyNamesOnceEach) {
    InputGraph g;
    // The first round creates the names, and the second must get the same ids back, which fails if
    // a name is lost or stored again as the table grows.
    for (int round = 0; round < 2; ++round) {
        for (std::uint32_t i = 0; i < 100000; ++i) {
            EXPECT_EQ(g.intern("n" + std::to_string(i)), i);
        }
    }
    EXPECT_EQ(g.nodeCount(), 100000u);
    EXPECT_EQ(g.find("n99999"), 99999u);
    // UINT32_MAX is the answer for an unknown name, so it cannot serve as a node's id.
    EXPECT_EQ(g.find("n100000"), UINT32_MAX);
}

TEST(FormatDetection, FirstTokensTellTheFormat) {
    struct Case {
        const char* text;
        std::optional<InputFormat> expected;
    };
    // A keyword alone is not enough: "graph" needs a brace, perhaps after a name, for DOT, or a
    // bracket for GML. An edge list whose first node is called graph therefore gives no answer,
    // and neither does "digraphs", which only begins like a keyword. Comments and a byte-order
    // mark are skipped first. Edge lists have no sign of their own, so they, empty text and
    // comments alone give nullopt.
    const Case cases[] = {
        {"\xEF\xBB\xBF// made by hand\n/* x */ digraph G {", InputFormat::DOT},
        {"strict graph { a -- b }", InputFormat::DOT},
        {"graph \"G\" {", InputFormat::DOT},
        {"Graph G {", InputFormat::DOT},
        {"graph [\n  directed 0", InputFormat::GML},
        {"Creator \"igraph version 0.10\"\nVersion 1\ngraph\n[", InputFormat::GML},
        {"# comment\n  <?xml version=\"1.0\"?><graphml>", InputFormat::GRAPHML},
        {"  {\"directed\": false", InputFormat::JSON},
        {"% Pajek\n*Vertices 3\n", InputFormat::PAJEK},
        {"*network roads\n", InputFormat::PAJEK},
        {"graph b\nb c\n", std::nullopt},
        {"digraphs x\n", std::nullopt},
        {"source,target\na,b\n", std::nullopt},
        {"", std::nullopt},
        {"# only a comment", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectFormat(c.text), c.expected) << c.text;
    }
}

TEST(Options, FormatsFollowExtensionsUnlessGiven) {
    // Extensions are compared without regard to case.
    EXPECT_EQ(inputFormatOfPath("a/b.GraphML"), InputFormat::GRAPHML);
    EXPECT_EQ(inputFormatOfPath("x.gv"), InputFormat::DOT);
    EXPECT_EQ(inputFormatOfPath("x.edges"), InputFormat::EDGELIST);
    // Only the last part of the path counts; the dot in a directory's name is no extension.
    EXPECT_EQ(inputFormatOfPath("dir.json/file"), std::nullopt);
    EXPECT_EQ(outputFormatOfPath("out.SVG"), OutputFormat::SVG);
    EXPECT_EQ(outputFormatOfPath("out"), std::nullopt);

    // Mixes the ways to give a value: joined to a short option, after an equals sign, and as the
    // next argument. The formats given contradict the extensions on purpose.
    const char* argv[] = {"t", "-Tjson", "--from=gml", "-o", "x.svg", "--verify", "in.txt"};
    Options o;
    std::string message;
    // The count of 7 includes the program's name, as argc does.
    ASSERT_TRUE(parseOptions(7, argv, o, message)) << message;
    // JSON although the output is called x.svg, so an explicit -T wins over the extension.
    EXPECT_EQ(o.to, OutputFormat::JSON);
    EXPECT_EQ(o.from, InputFormat::GML);
    EXPECT_EQ(o.output, "x.svg");
    EXPECT_EQ(o.input, "in.txt");
    EXPECT_TRUE(o.isVerifying);
}

TEST(Options, RefusesWhatItDoesNotKnow) {
    struct Case {
        // Starts with the program's name, so the option under test is the second entry.
        std::vector<const char*> args;
        const char* expected;
    };
    const Case cases[] = {
        {{"t", "--bogus"}, "unknown option '--bogus'"},
        {{"t", "-T", "bmp"}, "unknown output format 'bmp'"},
        {{"t", "--from", "xml"}, "unknown input format 'xml'"},
        {{"t", "-o"}, "option -o needs a value"},
        {{"t", "--verify=yes"}, "option --verify takes no value"},
        {{"t", "a", "b"}, "more than one input file"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string message;
        EXPECT_FALSE(parseOptions(static_cast<int>(c.args.size()), c.args.data(), o, message));
        // Compares only the start, so a message may go on, for instance with a list of the known
        // formats.
        EXPECT_EQ(message.substr(0, std::string(c.expected).size()), c.expected) << message;
    }
}

} // namespace
} // namespace svl::cli
