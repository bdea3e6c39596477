// Round trips through NetworkX, the writer and reader these formats are mostly made with: a
// graph NetworkX writes, drawn by the tool, must come back into NetworkX with the same nodes,
// edges and attributes (the drawing's x and y aside). The checks run in Python, one script per
// format; a test is skipped when NetworkX is missing.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Readers.h"

namespace {

namespace fs = std::filesystem;

// The build passes the tool's path in as a macro. Keeping it as a std::string lets the command
// lines below be joined with +.
const std::string TOOL = SVL_LAYOUT_TOOL;
// The probe in hasNetworkx and the check scripts share this one interpreter, so the decision to
// skip holds for the Python that would run the check.
const std::string PYTHON = "/usr/bin/python3";

// Runs a bare import in a shell and looks at the exit status. A missing interpreter also gives a
// nonzero status, so that case skips the tests as well.
bool hasNetworkx() {
    return std::system((PYTHON + " -c 'import networkx' >/dev/null 2>&1").c_str()) == 0;
}

// The graph every round trip starts from: names with a tab, a newline, markup and quotes,
// integer and string ids that print alike, and NaN, infinite, boolean and text attributes.
const char* COMMON = R"(
import math, subprocess, sys, json
import networkx as nx

tool, folder = sys.argv[1], sys.argv[2]

def graph(directed=False, typed_ids=True):
    g = nx.DiGraph() if directed else nx.Graph()
    g.graph["name"] = "roads"
    names = ["a\tb", "line\nbreak", '"]; x -> y [', "</text><script>", "Zürich"]
    if typed_ids:
        names += [1, "1"]
    for i, n in enumerate(names):
        g.add_node(n, label="L%d" % i, rank=i, ok=(i % 2 == 0))
    g.add_edge(names[0], names[1], weight=1.5, kind="road")
    g.add_edge(names[1], names[2], weight=float("nan"))
    g.add_edge(names[2], names[3], weight=float("inf"))
    g.add_edge(names[3], names[4], weight=-2)
    if directed:
        g.add_edge(names[1], names[0], weight=3.0)
    if typed_ids:
        g.add_edge(names[5], names[6])
        g.add_edge(names[6], names[0])
    return g

def same(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    return a == b and type(a) == type(b)

def check(want, got, what):
    def fail(why):
        sys.exit("%s: %s" % (what, why))
    if set(want.nodes) != set(got.nodes):
        fail("nodes %r != %r" % (sorted(map(repr, want.nodes)), sorted(map(repr, got.nodes))))
    if want.is_directed() != got.is_directed():
        fail("directed %r != %r" % (want.is_directed(), got.is_directed()))
    for n, data in want.nodes(data=True):
        back = {k: v for k, v in got.nodes[n].items() if k not in ("x", "y")}
        if set(data) != set(back) or not all(same(data[k], back[k]) for k in data):
            fail("node %r: %r != %r" % (n, data, back))
        if not isinstance(got.nodes[n].get("x"), (int, float)):
            fail("node %r has no x" % (n,))
    if set(want.edges) != set(got.edges):
        fail("edges %r != %r" % (sorted(map(repr, want.edges)), sorted(map(repr, got.edges))))
    for u, v, data in want.edges(data=True):
        back = got.edges[u, v]
        if set(data) != set(back) or not all(same(data[k], back[k]) for k in data):
            fail("edge %r-%r: %r != %r" % (u, v, data, back))
    for k, v in want.graph.items():
        if not same(got.graph.get(k), v):
            fail("graph attribute %s: %r != %r" % (k, v, got.graph.get(k)))

def draw(path, fmt_in, fmt_out, out):
    r = subprocess.run([tool, "-s", "-f", fmt_in, "-T", fmt_out, "-o", out, path],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("the tool failed: " + r.stderr)
)";

// One format pair to check. The script is not complete by itself: it is written out straight after
// COMMON and relies on its graph, check, draw and folder.
struct RoundTrip {
    // Becomes the last part of the test's name, so it must be unique in TRIPS and hold nothing but
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Passes by running to its end. To fail it calls sys.exit with a text, which Python prints to
    // stderr before it exits with status 1.
    const char* script;
};

// GraphML and GML compare the result with what NetworkX reads back from its own input file, not
// with g, so changes made by NetworkX itself don't count against the tool. They also turn
// typed_ids off: GraphML ids come back as strings, so 1 and "1" would become one node. Scripts
// that loop over directed reuse the same file names, each pass overwriting the last.
const RoundTrip TRIPS[] = {
    {"JsonToJson", R"(
for directed in (False, True):
    g = graph(directed)
    json.dump(nx.node_link_data(g), open(folder + "/in.json", "w"))
    draw(folder + "/in.json", "json", "json", folder + "/out.json")
    text = open(folder + "/out.json").read()
    if text.count('"links"') != 1 or '"edges"' in text:
        sys.exit("the edges are not written once, under links")
    check(g, nx.node_link_graph(json.loads(text)), "json directed=%s" % directed)
)"},
    {"GraphmlToGraphml", R"(
for directed in (False, True):
    g = graph(directed, typed_ids=False)
    nx.write_graphml(g, folder + "/in.graphml")
    draw(folder + "/in.graphml", "graphml", "graphml", folder + "/out.graphml")
    back = nx.read_graphml(folder + "/out.graphml")
    check(nx.read_graphml(folder + "/in.graphml"), back, "graphml directed=%s" % directed)
)"},
    {"GmlToJson", R"(
for directed in (False, True):
    g = graph(directed, typed_ids=False)
    for n in g.nodes:
        del g.nodes[n]["label"]  # GML's label is the node's name
    nx.write_gml(g, folder + "/in.gml")
    want = nx.read_gml(folder + "/in.gml")
    draw(folder + "/in.gml", "gml", "json", folder + "/out.json")
    check(want, nx.node_link_graph(json.load(open(folder + "/out.json"))),
          "gml directed=%s" % directed)
)"},
    {"JsonToDotKeepsDirectionAndAttributes", R"(
g = graph(True, typed_ids=False)
json.dump(nx.node_link_data(g), open(folder + "/in.json", "w"))
draw(folder + "/in.json", "json", "dot", folder + "/out.dot")
r = subprocess.run([tool, "-s", "-T", "json", "-o", folder + "/back.json", folder + "/out.dot"],
                   capture_output=True, text=True)
if r.returncode != 0:
    sys.exit("the DOT output does not read back: " + r.stderr)
back = nx.node_link_graph(json.load(open(folder + "/back.json")))
if set(back.edges) != set(g.edges) or not back.is_directed():
    sys.exit("DOT lost edges or their direction: %r" % sorted(map(repr, back.edges)))
if back.edges["a\tb", "line\nbreak"].get("kind") != "road":
    sys.exit("DOT lost an edge attribute: %r" % back.edges["a\tb", "line\nbreak"])
)"},
};

// Carries the parameter and nothing else; each test makes and removes its own folder.
class NetworkxRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(NetworkxRoundTrip, KeepsNodesEdgesAndAttributes) {
    if (!hasNetworkx()) {
        GTEST_SKIP() << "networkx is not installed for " << PYTHON;
    }
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string,
    // and the path may be taken from it only after the call.
    std::string tmpl = (fs::temp_directory_path() / "sorvel-roundtrip-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    { std::ofstream(dir / "check.py") << COMMON << GetParam().script; }
    // The script receives the tool as argv[1] and the folder as argv[2]. Its stream was a
    // temporary, already closed, so the file is complete when Python opens it. The 2>&1 comes
    // after the redirection to the log, which sends the text of sys.exit there too.
    std::string command = PYTHON + " " + (dir / "check.py").string() + " '" + TOOL + "' '" +
                          dir.string() + "' > '" + (dir / "log").string() + "' 2>&1";
    int status = std::system(command.c_str());
    std::ifstream logFile(dir / "log");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    // The log is in memory by now, so the folder can go before the expectation that may print it.
    fs::remove_all(dir);
    // system returns a wait status, not an exit code. WEXITSTATUS means something only if
    // WIFEXITED holds, hence the order of the two tests.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
}

// Names each case after its name field instead of its index, giving for example
// Tool/NetworkxRoundTrip.KeepsNodesEdgesAndAttributes/JsonToJson.
INSTANTIATE_TEST_SUITE_P(Tool, NetworkxRoundTrip, ::testing::ValuesIn(TRIPS),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace

namespace svl::cli {
namespace {

struct ToolRun {
    // Stays at -1 when there is no normal exit, such as death by a signal, so it can't be confused
    // with the tool's own 0 or 1.
    int code = -1;
    std::string out;
    std::string err;
};

/// The tool on `input` (standard input) with `args`.
ToolRun runTool(const std::string& args, const std::string& input) {
    std::string tmpl = (fs::temp_directory_path() / "sorvel-writers-XXXXXX").string();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a ToolRun.
    EXPECT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    { std::ofstream(dir / "in", std::ios::binary) << input; }
    // args stands outside the quotes so that the shell splits it into separate options. The two
    // output streams go to separate files, so a drawing can be parsed without messages mixed into
    // it.
    std::string command = "'" + TOOL + "' " + args + " < '" + (dir / "in").string() + "' > '" +
                          (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'";
    int status = std::system(command.c_str());
    std::ifstream outFile(dir / "out", std::ios::binary);
    ToolRun r;
    r.out.assign(std::istreambuf_iterator<char>(outFile), std::istreambuf_iterator<char>());
    std::ifstream errFile(dir / "err", std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(errFile), std::istreambuf_iterator<char>());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    fs::remove_all(dir);
    return r;
}

// Names and attribute values that are syntax in one of the outputs: each must come back as
// the text it was.
std::string nlohmannQuote(const std::string& s) {
    // Dumping a JSON string gives the surrounding quotes and the escapes together: a tab becomes
    // \t and a quote becomes \". Invalid UTF-8 would make dump throw.
    return nlohmann::json(s).dump();
}

// The order matters: entries 0 and 1 are the ends of the test's edge, entry 2 is its attribute,
// and node n is later compared with entry n. The entries must differ from each other, since they
// serve as node ids.
const std::string HOSTILE[] = {"\"]; x -> y [", "</text><script>", "a,b\"c", "tab\there",
                               "line\nbreak",   "back\\",          "&amp;",  "{\"id\": 1}"};

TEST(Writers, HostileNamesComeOutAsText) {
    std::string json = "{\"nodes\": [";
    // Each string is used twice, as the node's id and as its note, so names and attribute values
    // go through the escaping of each writer.
    for (std::size_t i = 0; i < std::size(HOSTILE); ++i) {
        json += std::string(i == 0 ? "" : ", ") + "{\"id\": " + nlohmannQuote(HOSTILE[i]) +
                ", \"note\": " + nlohmannQuote(HOSTILE[i]) + "}";
    }
    json += "], \"links\": [{\"source\": " + nlohmannQuote(HOSTILE[0]) +
            ", \"target\": " + nlohmannQuote(HOSTILE[1]) + ", \"w\": " + nlohmannQuote(HOSTILE[2]) +
            "}]}";
    for (const char* format : {"json", "dot", "graphml", "csv"}) {
        SCOPED_TRACE(format);
        ToolRun r = runTool(std::string("-f json -T ") + format, json);
        ASSERT_EQ(r.code, 0);
        // CSV is checked as text, by building the field the writer should have produced for each
        // name.
        if (std::string(format) == "csv") {
            for (const std::string& name : HOSTILE) {
                // Opens the quoted form and doubles the inner quotes; the closing quote is added
                // in the search below. So a,b"c turns into "a,b""c".
                std::string quoted = "\"";
                for (char c : name) {
                    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                }
                // A comma, a quote or a line break calls for quoting. A tab or a backslash does
                // not, so those names are expected bare.
                bool needsQuotes = name.find_first_of(",\"\n\r") != std::string::npos;
                // The newline before and the comma after pin the match to a whole first field, so
                // a name found inside another column or as part of a longer name doesn't count.
                // The first node's row has the header's newline before it.
                EXPECT_NE(r.out.find("\n" + (needsQuotes ? quoted + "\"" : name) + ","),
                          std::string::npos)
                    << name << "\n"
                    << r.out;
            }
            continue;
        }
        // Declared inside the loop so that each format is read into an empty graph.
        InputGraph back;
        std::string message;
        // The last branch stands for graphml, since csv has already left the loop body.
        bool isRead = std::string(format) == "json"  ? readJson(r.out, "out", back, message)
                      : std::string(format) == "dot" ? readDot(r.out, "out", back, message)
                                                     : readGraphml(r.out, "out", back, message);
        ASSERT_TRUE(isRead) << message << "\n" << r.out;
        // Has to stop the test on a mismatch, because the loop below uses node numbers as indexes
        // into HOSTILE.
        ASSERT_EQ(back.nodeCount(), std::size(HOSTILE)) << r.out;
        ASSERT_EQ(back.edgeCount(), 1u) << r.out;
        // Expects the nodes back in the order they were written, not merely as the same set.
        for (std::uint32_t n = 0; n < back.nodeCount(); ++n) {
            std::string want = HOSTILE[n];
            // Graphviz cannot keep a backslash at the end of a string: it comes back doubled.
            if (std::string(format) == "dot" && want.back() == '\\') {
                want += '\\';
            }
            EXPECT_EQ(back.nameOf(n), want);
            const Attribute* note = back.findAttribute(Scope::NODE, n, "note");
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(back.valueOf(*note), want);
        }
        const Attribute* w = back.findAttribute(Scope::EDGE, 0, "w");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(back.valueOf(*w), HOSTILE[2]);
    }
}

TEST(Simplify, DrawsLoopsRepeatsAndBothDirectionsAndKeepsEveryEdge) {
    // Six edges on four nodes: a pair in both directions, a loop, a repeat of b to c with an
    // attribute on one copy, and d with no edge at all.
    const std::string dot = "digraph { a -> b; b -> a; a -> a; b -> c [color=red]; b -> c;\n"
                            "c -> a; d }\n";
    // Without simplifying, the same input is refused with exit code 1.
    EXPECT_EQ(runTool("-f dot -T csv", dot).code, 1);
    ToolRun csv = runTool("-f dot -s -T csv", dot);
    ASSERT_EQ(csv.code, 0);
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 5) << csv.out; // header, 4 nodes
    ToolRun r = runTool("-f dot --simplify --verify -T dot", dot);
    ASSERT_EQ(r.code, 0);
    InputGraph back;
    std::string message;
    ASSERT_TRUE(readDot(r.out, "out", back, message)) << message << "\n" << r.out;
    EXPECT_TRUE(back.isDirected);
    EXPECT_EQ(back.nodeCount(), 4u);
    // All six edges are in the output, the loop and the repeat included, though the drawing was
    // made from a simplified graph.
    EXPECT_EQ(back.edgeCount(), 6u) << r.out;
    EXPECT_NE(r.out.find("\"b\" -> \"c\" [color=\"red\"]"), std::string::npos) << r.out;
}

// Standard input has no extension: the first bytes choose the reader, and --stats says which.
// Before, each of these was read as an edge list of nodes named "digraph", "{", "->".
TEST(FormatDetection, StandardInputIsReadAsTheFormatItAnnounces) {
    // The input text, and the part of the --stats report expected on standard error.
    struct Case {
        const char* text;
        const char* format;
    };
    // The DOT case puts a byte order mark and a comment before the keyword, so detection has to
    // get past both. The GML case starts with a word DOT also uses, and what follows has to tell
    // them apart.
    const Case cases[] = {
        {"\xEF\xBB\xBF// roads\ndigraph { a -> b; b -> c }\n", "format: dot (from the content)"},
        {"graph [ node [ id 1 ] node [ id 2 ] edge [ source 1 target 2 ] ]",
         "format: gml (from the content)"},
        {"<?xml version=\"1.0\"?><graphml><graph><node id=\"a\"/></graph></graphml>",
         "format: graphml (from the content)"},
        {"{\"nodes\": [{\"id\": 1}], \"links\": []}", "format: json (from the content)"},
        {"*Vertices 2\n*Edges\n1 2\n", "format: pajek (from the content)"},
        {"source,target\nNew York,Boston\n",
         "format: edgelist (from the content), comma-separated, with a header row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No -f here, since that would name the format and leave nothing to detect.
        ToolRun r = runTool("--stats -T csv", c.text);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find(c.format), std::string::npos) << r.err;
        // Catches a keyword that was taken for a node name and so ended up in the CSV rows.
        EXPECT_EQ(r.out.find("digraph"), std::string::npos) << r.out;
    }
}

TEST(Regression, Issue14_EdgeListWithByteOrderMarkIsNotAnotherGraph) {
    // K5 saved with a BOM was drawn, its first node named "\xEF\xBB\xBF1".
    std::string k5 = "\xEF\xBB\xBF";
    // Writes the ten pairs of five nodes, one more than the nine edges a planar graph on five
    // nodes can have. If the mark stuck to the first 1, the edge 1 2 would hang from a sixth node
    // and the rest, K5 less one edge, would be planar.
    for (int u = 1; u <= 5; ++u) {
        for (int v = u + 1; v <= 5; ++v) {
            k5 += std::to_string(u) + " " + std::to_string(v) + "\n";
        }
    }
    ToolRun r = runTool("-f edgelist -T csv", k5);
    EXPECT_EQ(r.code, 1) << r.out;
}

TEST(Regression, Issue14_DotLoopsAndRepeatsNameTheirLines) {
    ToolRun r = runTool("-f dot -T csv", "digraph {\n  a -> b\n  b -> b\n  a -> b\n}\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("<stdin>:3: loop b -- b"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("<stdin>:2, 4: edge a -- b appears 2 times"), std::string::npos) << r.err;
}

} // namespace
} // namespace svl::cli
