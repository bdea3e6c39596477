/*
 * Runs the layout tool as a child process and checks what a user would see: its exit code,
 * standard output, standard error and the files it leaves. The fixture gives each test a work
 * folder of its own, feeds a child from files there and collects its streams into a Result once it
 * has ended. Tests build on that by comparing runs with each other, reading written files back
 * through the project's readers or outside programs, and looking for fixed message text. A table
 * of failing command lines drives one parameterised test, which also requires that nothing was
 * written. The streams have fixed file names, so one run must end before the next starts in the
 * same folder.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Generators.h"
#include "Readers.h"

namespace svl::cli {
namespace {

namespace fs = std::filesystem;

// The three paths come from macros that the build must define as string literals.
const std::string TOOL = SVL_LAYOUT_TOOL;
const std::string DATA = SVL_TEST_DATA_DIR;
// Plugins in this folder supply the layouts "Collapse", which puts two nodes on one point, and
// "Far", whose grid is too wide for a float. The exit codes 3 and 4 are reached through them.
const std::string FAULTY_PLUGINS = SVL_FAULTY_PLUGIN_DIR;

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file. A test that must
// tell the two apart needs leftovers() or a check on content.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end of
// the statement, before a child can open the file.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so it needs a writable string, and that
        // string holds the real folder name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "sorvel-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path file(const std::string& name) const { return m_dir / name; }

    /// Runs the tool with `args`, `input` on standard input, and no terminal anywhere.
    Result run(const std::vector<std::string>& args, const std::string& input = "") const {
        // Written even for empty input, so that a second run in the same test meets end of file at
        // once instead of reading the previous run's input.
        spit(file("stdin"), input);
        // The child must not inherit, and then flush, what the parent has buffered.
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t pid = ::fork();
        if (pid == 0) {
            // Reopening the standard streams in the child leaves the parent's own untouched, and
            // the redirection survives execv. Mode "wb" truncates, so each run replaces the last
            // capture; earlier Results stay valid because they hold copies.
            std::FILE* in = std::freopen(file("stdin").c_str(), "rb", stdin);
            std::FILE* out = std::freopen(file("stdout").c_str(), "wb", stdout);
            std::FILE* err = std::freopen(file("stderr").c_str(), "wb", stderr);
            // _exit ends the child without running the parent's exit handlers or flushing
            // inherited buffers, which would otherwise act a second time. 127 is the shell's code
            // for a command that could not be run, and no test expects it.
            if (in == nullptr || out == nullptr || err == nullptr) {
                ::_exit(127);
            }
            // execv takes pointers to non-const char but does not change the strings. The pointers
            // borrow from TOOL and `args`, which outlive the call.
            std::vector<char*> argv{const_cast<char*>(TOOL.c_str())};
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            // execv finds the end of the list by this null pointer.
            argv.push_back(nullptr);
            ::execv(TOOL.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        Result r;
        // Follows the shell's convention for a child killed by a signal: a segmentation fault,
        // signal 11, gives 139. A crash therefore cannot pass for one of the exit codes 0 to 4
        // that the tests expect.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = slurp(file("stdout"));
        r.err = slurp(file("stderr"));
        return r;
    }

    /// Files in the work folder other than the ones the harness itself made.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) {
            std::string n = e.path().filename().string();
            // These are the three names run() uses, so a new capture file there must be added here
            // too, or the exact comparisons of leftovers() fail.
            if (n != "stdin" && n != "stdout" && n != "stderr") {
                names.push_back(n);
            }
        }
        // Directory iteration has no defined order; sorting lets callers compare with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

// Puts a graph into a comparable string: edges in stored order, then node names by index. A single
// edge from a to b gives "a-b |a|b". Equal summaries thus need the same node numbering, edge order
// and edge ends, not merely isomorphic graphs.
std::string summaryOf(const InputGraph& g) {
    std::string s;
    for (auto [u, v] : g.edges) {
        s += std::string(g.nameOf(u)) + "-" + std::string(g.nameOf(v)) + " ";
    }
    for (std::uint32_t n = 0; n < g.nodeCount(); ++n) {
        s += "|" + std::string(g.nameOf(n));
    }
    return s;
}

TEST_F(Tool, EveryInputFormatGivesTheSameVerifiedDrawing) {
    Result reference = run({"--verify", DATA + "/small.edges"});
    ASSERT_EQ(reference.code, 0) << reference.err;
    EXPECT_EQ(reference.out.substr(0, 9), "node,x,y\n");
    // Passes when a row for x&y exists with or without quotes; only the absence of both forms
    // makes the expression true.
    EXPECT_NE(reference.out.find("\n\"x&y\",") == std::string::npos &&
                  reference.out.find("\nx&y,") == std::string::npos,
              true)
        << reference.out;
    // One header line and one line for each of the six nodes.
    EXPECT_EQ(std::count(reference.out.begin(), reference.out.end(), '\n'), 7);
    for (const char* ext : {"dot", "gml", "graphml", "json"}) {
        SCOPED_TRACE(ext);
        Result r = run({"--verify", "-T", "csv", DATA + "/small." + ext});
        ASSERT_EQ(r.code, 0) << r.err;
        // The comparison is byte for byte, so each reader must also number the nodes in the same
        // order, or rows and coordinates would differ.
        EXPECT_EQ(r.out, reference.out);
    }
    Result piped = run({"-", "--verify"}, slurp(DATA + "/small.edges"));
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, reference.out);
}

TEST_F(Tool, ALargeEdgeListFileReadsAsTheSameBytesThroughAPipe) {
    // Several MiB make the tool read a file on several threads; a pipe is read on one. Long
    // ignored columns keep the graph small enough for a quick layout.
    const svl::test::EdgeList tree = svl::test::relabel(svl::test::randomTree(40000, 3), 4);
    // A line comes to about 140 bytes, so the roughly 40000 edges give more than 5 MB, past the 4
    // MiB asserted below. Shortening the padding or the tree could drop the file under that bound.
    const std::string padding(120, 'x');
    std::string text = "# a tree\n";
    for (const auto& [u, v] : tree.edges) {
        text += "node" + std::to_string(u) + " node" + std::to_string(v) + " " + padding + "\n";
    }
    ASSERT_GT(text.size(), std::size_t{4} << 20);
    const fs::path big = file("big.edges");
    std::ofstream(big) << text;
    Result fromFile = run({"--verify", big.string()});
    ASSERT_EQ(fromFile.code, 0) << fromFile.err;
    Result piped = run({"-", "--verify"}, text);
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(fromFile.out, piped.out);

    // A fault late in the file is placed as the serial reader places it.
    const std::string broken = text + "a \"open\n";
    std::ofstream(big) << broken;
    Result bad = run({big.string()});
    EXPECT_EQ(bad.code, 2);
    // The comment line and one line per edge come first, so the broken line is number edges + 2.
    // Its quote is the third character, after "a" and a space, hence column 3.
    const std::string at = ":" + std::to_string(tree.edges.size() + 2) + ":3: quote not closed";
    EXPECT_NE(bad.err.find(big.string() + at), std::string::npos) << bad.err;
    EXPECT_NE(run({"-"}, broken).err.find("<stdin>" + at), std::string::npos);
}

TEST_F(Tool, WrittenJsonAndDotReadBackAsTheSameGraph) {
    InputGraph original;
    std::string message;
    {
        // The reference graph is read directly from the source text, so a fault shared by the
        // tool's writer and reader still shows as a difference.
        std::string text = slurp(DATA + "/small.edges");
        StringSource s(text);
        ASSERT_TRUE(readEdgeList(s, "small.edges", original, message)) << message;
    }
    for (const char* ext : {"json", "dot"}) {
        SCOPED_TRACE(ext);
        fs::path out = file(std::string("small.") + ext);
        Result r = run({DATA + "/small.edges", "-o", out.string()});
        ASSERT_EQ(r.code, 0) << r.err;
        std::string text = slurp(out);
        InputGraph back;
        bool isRead = std::string(ext) == "json" ? readJson(text, out, back, message)
                                                 : readDot(text, out, back, message);
        ASSERT_TRUE(isRead) << message;
        EXPECT_EQ(summaryOf(back), summaryOf(original));
        // The written file carries coordinates as well; fed back in, it must still give the
        // drawing that the original edge list gives.
        Result again = run({out.string()});
        ASSERT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(again.out, run({DATA + "/small.edges"}).out);
    }
}

TEST_F(Tool, NetworkxReadsTheJsonBack) {
    // Probes the same interpreter that runs the script later. A machine without networkx skips the
    // test instead of failing it.
    if (std::system("/usr/bin/python3 -c 'import networkx' 2>/dev/null") != 0) {
        GTEST_SKIP() << "networkx is not installed";
    }
    fs::path out = file("g.json");
    ASSERT_EQ(run({DATA + "/small.edges", "-o", out.string()}).code, 0);
    // The list comparison fixes the node order as well as the names. The doubled backslash leaves
    // the escape for Python to decode, so the C++ source needs no non-ASCII character.
    spit(file("check.py"),
         "import json, sys, networkx as nx\n"
         "g = nx.node_link_graph(json.load(open(sys.argv[1])))\n"
         "assert list(g.nodes) == ['a', 'b', 'c', 'd', 'x&y', '\\u00e9'], list(g.nodes)\n"
         "assert g.number_of_edges() == 8\n"
         "assert all(isinstance(d['x'], int) and isinstance(d['y'], int) for _, d in "
         "g.nodes(data=True))\n"
         "print('ok')\n");
    // Single quotes keep the shell from splitting the paths. Both output streams go to py.out, so
    // a failed assertion's text appears in the test message.
    std::string command = "/usr/bin/python3 '" + file("check.py").string() + "' '" + out.string() +
                          "' > '" + file("py.out").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp(file("py.out"));
}

TEST_F(Tool, SvgIsWellFormedWithOneDotPerNodeAndOneLinePerEdge) {
    fs::path out = file("g.svg");
    Result r = run({DATA + "/small.gml", "-o", out.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(out.c_str()));
    pugi::xml_node svg = doc.child("svg");
    ASSERT_TRUE(svg);
    EXPECT_TRUE(svg.attribute("viewBox"));
    // Only nodes are drawn as a path with a title child, so this counts the six nodes without
    // counting other paths.
    EXPECT_EQ(svg.select_nodes("//path[title]").size(), 6u);
    EXPECT_EQ(svg.select_nodes("//line").size(), 8u);
    // The parser decodes entities, so a match with the bare "&" means that the file held it
    // escaped.
    EXPECT_TRUE(svg.select_node("//text[text()='x&y']"));
}

TEST_F(Tool, GraphvizDrawsTheDotOutput) {
    if (std::system("neato -V 2>/dev/null") != 0) {
        GTEST_SKIP() << "neato is not installed";
    }
    fs::path dot = file("g.dot");
    ASSERT_EQ(run({DATA + "/small.edges", "-o", dot.string()}).code, 0);
    // With -n2 neato takes the node positions from the file instead of computing its own, so the
    // written positions have to be readable to it.
    std::string command =
        "neato -n2 -Tsvg '" + dot.string() + "' -o '" + file("n.svg").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file("n.svg").c_str()));
}

TEST_F(Tool, BigTriangulationIsDrawnAndVerified) {
    test::EdgeList g = test::randomTriangulation(3000, 11);
    std::string text;
    for (auto [u, v] : g.edges) {
        text += "n" + std::to_string(u) + " n" + std::to_string(v) + "\n";
    }
    spit(file("t.edges"), text);
    Result r =
        run({"--verify", "--stats", "-q", file("t.edges").string(), "-o", file("t.csv").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // A triangulation with n nodes has 3n - 6 edges: 3 * 3000 - 6 = 8994. A lost or doubled edge
    // would change the count.
    EXPECT_NE(r.err.find("nodes: 3000\nedges: 8994\ngrid: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("verify: "), std::string::npos);
}

// One failing command line and what it must produce. Besides the two prefixes noted below, an
// argument that is exactly "$" stands for the folder of faulty plugins.
struct FailureCase {
    const char* name;
    std::vector<std::string> args; // "@" starts a path in the test data, "%" one in the work folder
    int code;
    std::vector<std::string> messages; // each must appear on standard error
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// The expected codes form a scheme: 1 for a graph that is not planar simple, 2 for a bad command
// line or a file that cannot be read or written, 3 for a drawing that fails verification, 4 for
// coordinates past 2^24. That bound is 16777216, beyond which a float no longer holds every
// integer; the Far case reaches 83886088.
const FailureCase FAILURES[] = {
    {"MissingFile", {"%nope.edges"}, 2, {"nope.edges: cannot open: No such file"}},
    {"Folder", {"@"}, 2, {"is a folder"}},
    {"MalformedGml", {"@broken.gml"}, 2, {"broken.gml:4:1: expected ']' to close 'edge'"}},
    {"BinaryJunkAsEdgeList",
     {"-f", "edgelist", "%junk"},
     2,
     {"junk:1:1: unexpected control byte 0x7F"}},
    {"UnknownOutputFormat", {"-T", "bmp", "@small.edges"}, 2, {"unknown output format", "usage:"}},
    {"UnknownOption", {"--fast"}, 2, {"unknown option '--fast'", "usage:"}},
    {"UnknownLayout", {"-a", "Spring", "@small.edges"}, 2, {"no layout named 'Spring'", "usage:"}},
    {"UnwritableOutput", {"@small.edges", "-o", "%missing/dir/out.csv"}, 2, {"cannot create"}},
    {"NotPlanar",
     {"@k5.edges"},
     1,
     {"sorvel-layout: The graph must be planar simple: it is not planar\n", "subdivision of K5",
      "k5.edges:2: 1 -- 2", "k5.edges:13: 4 -- 5"}},
    {"Loop",
     {"@loop.edges"},
     1,
     {"sorvel-layout: The graph must be planar simple: it has 1 loop\n",
      "loop.edges:2: loop b -- b", "--simplify (-s) would draw it"}},
    {"RepeatedEdge",
     {"@repeated.edges", "--witness", "%w.svg"},
     1,
     {"The graph must be planar simple: it has 1 repeated edge\n",
      "repeated.edges:1, 3: edge a -- b appears 2 times", "--simplify (-s) would draw it",
      "no witness written to"}},
    {"VerificationFails",
     {"--plugins", "$", "-a", "Collapse", "--verify", "@small.edges"},
     3,
     {"verification failed: nodes 'a' at (0, 0) and 'b' share a point"}},
    {"CoordinatesBeyondAFloat",
     {"--plugins", "$", "-a", "Far", "@small.edges"},
     4,
     {"the grid is about 83886088 x 0, past 2^24", "nothing written", "in smaller parts"}},
    {"OutputIsTheInput",
     {"-f", "edgelist", "%out.csv", "-o", "%out.csv"},
     2,
     {"out.csv: is the input file; writing it would lose the graph"}},
    {"UnknownOutputExtension",
     {"@small.edges", "-o", "%g.bmp"},
     2,
     {"g.bmp: the tool does not write '.bmp' files; it writes svg (.svg), ", "dot (.dot .gv)",
      "csv (.csv)", ": name one with -T"}},
    {"NoOutputExtension", {"@small.edges", "-o", "%g"}, 2, {"g: no extension to tell the output"}},
    {"UnknownWitnessExtension",
     {"@k5.edges", "--witness", "%w.bmp"},
     2,
     {"w.bmp: the tool does not write '.bmp' files"}},
    {"EmptyOutputName",
     {"@small.edges", "-o", ""},
     2,
     {"option -o needs a file name, not an empty one", "usage:"}},
    {"EmptyWitnessName",
     {"@k5.edges", "--witness="},
     2,
     {"option --witness needs a file name", "usage:"}},
    {"BesideTheInputAndNamed", {"-O", "@small.edges"}, 2, {"-o and -O exclude each other"}},
    {"UnknownOptionAmongCombinedFlags",
     {"-qz", "@small.edges"},
     2,
     {"unknown option '-z' in '-qz'"}},
};

class Failures : public Tool, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, ExitCodeAndMessageAndNothingWritten) {
    const FailureCase& c = GetParam();
    // Four control bytes and seven letters make the length 11. The first byte is the 0x7F that the
    // BinaryJunkAsEdgeList case expects to see reported at 1:1.
    spit(file("junk"), std::string("\x7f\x01\x02\x03garbage", 11));
    // Serves as the default output for cases without -o and as the input in OutputIsTheInput.
    // Either way its text must survive the run.
    spit(file("out.csv"), "keep me");
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        // The checks for an empty argument matter: EmptyOutputName passes "" and it has to reach
        // the tool unchanged.
        if (!a.empty() && a[0] == '@') {
            args.push_back(DATA + "/" + a.substr(1));
        } else if (!a.empty() && a[0] == '%') {
            args.push_back(file(a.substr(1)).string());
        } else if (a == "$") {
            args.push_back(FAULTY_PLUGINS);
        } else {
            args.push_back(a);
        }
    }
    // Cases without -o get one that points at the prefilled file, so a failing run that wrote
    // anyway would be noticed. BesideTheInputAndNamed depends on this: its table row holds only
    // -O, and the conflict arises from the -o added here.
    bool hasOutput = std::find(args.begin(), args.end(), "-o") != args.end();
    if (!hasOutput) {
        args.push_back("-o");
        args.push_back(file("out.csv").string());
    }
    Result r = run(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    for (const std::string& m : c.messages) {
        EXPECT_NE(r.err.find(m), std::string::npos) << "missing '" << m << "' in:\n" << r.err;
    }
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(file("out.csv")), "keep me");
    // An exact list, so a partial output, a temporary file or an unwanted witness such as w.svg
    // also fails the test.
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"junk", "out.csv"}));
}

// The case name becomes part of the test name, so names in the table must be unique and use only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Tool, Failures, ::testing::ValuesIn(FAILURES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Tool, WitnessIsWrittenInTheRequestedFormat) {
    Result r = run({DATA + "/k33.edges", "--witness", file("w.json").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("these 10 edges form a subdivision of K3,3"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("b3 -- t1"), std::string::npos) << r.err;
    InputGraph w;
    std::string message;
    ASSERT_TRUE(readJson(slurp(file("w.json")), "w.json", w, message)) << message;
    // K3,3 has 6 nodes and 9 edges. Here one of its edges is split by the node m, which gives 7
    // nodes and 10 edges. The edge b3 -- t1 from the input does not belong to the subdivision and
    // must not be listed above.
    EXPECT_EQ(w.edgeCount(), 10u);
    EXPECT_EQ(w.nodeCount(), 7u);

    Result csv = run({DATA + "/k33.edges", "--witness", file("w.csv").string()});
    EXPECT_EQ(csv.code, 1);
    std::string rows = slurp(file("w.csv"));
    EXPECT_EQ(rows.substr(0, 19), "source,target,line\n");
    EXPECT_NE(rows.find("a3,m,9\n"), std::string::npos) << rows;
}

TEST_F(Tool, ListHelpAndVersion) {
    Result list = run({"--list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("NAME"), std::string::npos);
    EXPECT_NE(list.out.find("Kessan"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Planar"), std::string::npos) << list.out;
    Result withTests = run({"--list", "--plugins", FAULTY_PLUGINS});
    EXPECT_NE(withTests.out.find("Collapse"), std::string::npos) << withTests.out;
    ::setenv("SORVEL_PLUGIN_PATH", ("/nonexistent:" + FAULTY_PLUGINS).c_str(), 1);
    // The child inherits the variable through execv. The first folder in the list does not exist,
    // and the plugins of the second must be loaded all the same. The variable is removed right
    // after the run so that later ones do not see it.
    Result fromEnvironment = run({"--list"});
    ::unsetenv("SORVEL_PLUGIN_PATH");
    EXPECT_NE(fromEnvironment.out.find("Far"), std::string::npos) << fromEnvironment.out;
    EXPECT_NE(fromEnvironment.out.find("Kessan"), std::string::npos) << fromEnvironment.out;
    Result help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The same idiom is used in other tests here.
    EXPECT_EQ(help.out.rfind("usage: sorvel-layout", 0), 0u);
    EXPECT_NE(help.out.find("Examples:"), std::string::npos);
    Result version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("sorvel-layout ", 0), 0u);
}

TEST_F(Tool, NamesAreEscapedForEachFormat) {
    const std::string edges = "\"a,b\" \"\"\"q<&>'\\\"\n";
    Result csv = run({"-T", "csv"}, edges);
    ASSERT_EQ(csv.code, 0) << csv.err;
    EXPECT_NE(csv.out.find("\n\"a,b\",0,0\n\"\"\"q<&>'\\\",2,0\n"), std::string::npos) << csv.out;
    for (const char* format : {"json", "dot"}) {
        SCOPED_TRACE(format);
        Result r = run({"-T", format}, edges);
        ASSERT_EQ(r.code, 0) << r.err;
        InputGraph back;
        std::string message;
        bool isRead = std::string(format) == "json" ? readJson(r.out, "out", back, message)
                                                    : readDot(r.out, "out", back, message);
        ASSERT_TRUE(isRead) << message << "\n" << r.out;
        ASSERT_EQ(back.nodeCount(), 2u);
        EXPECT_EQ(back.nameOf(0), "a,b");
        // Graphviz cannot keep a backslash just before a quote or the end: it comes back doubled.
        EXPECT_EQ(back.nameOf(1), std::string(format) == "json" ? "\"q<&>'\\" : "\"q<&>'\\\\");
    }
    Result svg = run({"-T", "svg"}, edges);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(svg.out.c_str()));
    bool hasLabel = false;
    for (pugi::xpath_node t : doc.select_nodes("//text")) {
        // child_value returns the text with entities decoded, so the label must equal the original
        // name exactly.
        hasLabel = hasLabel || std::string(t.node().child_value()) == "\"q<&>'\\";
    }
    EXPECT_TRUE(hasLabel) << svg.out;
}

TEST_F(Tool, OutputFormatFollowsTheExtensionAndReplacesAWholeFile) {
    spit(file("g.svg"), "old");
    ASSERT_EQ(run({DATA + "/small.edges", "-o", file("g.svg").string()}).code, 0);
    EXPECT_EQ(slurp(file("g.svg")).rfind("<?xml", 0), 0u);
    // .txt is not an extension the tool would choose JSON for; -T decides, and the name is used as
    // given.
    ASSERT_EQ(run({DATA + "/small.edges", "-T", "json", "-o", file("g.txt").string()}).code, 0);
    EXPECT_EQ(slurp(file("g.txt")).rfind("{", 0), 0u);
    // Shows that replacing the old file leaves no temporary file beside it.
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"g.svg", "g.txt"}));
}

// All ten pairs of five nodes, which makes the complete graph K5, not planar. One more edge "5 5"
// adds a loop without changing that.
const char K5[] = "1 2\n1 3\n1 4\n1 5\n2 3\n2 4\n2 5\n3 4\n3 5\n4 5\n";

// Without a newline, find returns npos and the whole string comes back.
std::string firstLine(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

TEST_F(Tool, RefusalNamesItsCauseOnTheFirstLine) {
    // isSimplifiable says whether dropping loops and repeats would be enough to draw the graph. In
    // LoopsAndRepeats, "b b" and "c c" are the two loops and the second "a b" is the repeat, and
    // what remains is planar. With K5 beneath the loop it would not help.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        const char* cause;
        bool isSimplifiable;
    };
    const Case cases[] = {
        {"NotPlanar", {}, K5, "it is not planar", false},
        {"LoopsAndRepeats",
         {},
         "a b\nb b\nc c\nb c\na b\n",
         "it has 2 loops and 1 repeated edge",
         true},
        {"LoopAndNotPlanar",
         {},
         std::string(K5) + "5 5\n",
         "it has 1 loop and is not planar",
         false},
        {"BothDirectionsOfADirectedEdge",
         {"-f", "dot"},
         "digraph { a -> b; b -> c; b -> a }",
         "it has 1 repeated edge",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = run(c.args, c.input);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(firstLine(r.err),
                  std::string("sorvel-layout: The graph must be planar simple: ") + c.cause);
        // Compares two truth values, so the hint must be present when it would help and absent
        // when it would not.
        EXPECT_EQ(r.err.find("--simplify") != std::string::npos, c.isSimplifiable) << r.err;
    }
}

TEST_F(Tool, StatsGiveTheWitnessSearchItsTime) {
    Result r = run({"--stats", "--witness", file("w.json").string()}, K5);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("\nwitness: "), std::string::npos) << r.err;
}

// Another name for the same file is still the input: hard links and symbolic links included.
TEST_F(Tool, AnOutputThatIsTheInputIsRefusedUnderAnyName) {
    spit(file("k5.edges"), K5);
    fs::create_hard_link(file("k5.edges"), file("k5-hard.dot"));
    // A relative link target is resolved from the link's own folder, so this points at the file
    // beside it.
    fs::create_symlink("k5.edges", file("k5-soft.svg"));
    const std::vector<std::string> outputs[] = {
        {"--witness", file("k5.edges").string()},
        {"--witness", file("k5-soft.svg").string()},
        {"-o", file("k5-hard.dot").string()},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output[1]);
        std::vector<std::string> args = {"-f", "edgelist", file("k5.edges").string()};
        args.insert(args.end(), output.begin(), output.end());
        Result r = run(args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(output[1] + ": is the input file"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(file("k5.edges")), K5);
    }
    // Standard input redirected from the file the output names.
    std::string command = "'" + TOOL + "' -o '" + file("k5.edges").string() + "' < '" +
                          file("k5.edges").string() + "' 2>/dev/null";
    // run() always redirects standard input from its own file, so a shell is used here to connect
    // it to the output's file. The shell passes on the tool's exit code.
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    EXPECT_EQ(slurp(file("k5.edges")), K5);
}

// A witness from an earlier run is the user's file: it stays, but must not pass for this
// graph's witness.
TEST_F(Tool, StaleWitnessIsLeftAloneAndCalledStale) {
    struct Case {
        const char* name;
        const char* input;
        int code;
    };
    // Neither run produces a witness: the first graph is drawn, the second is refused for a loop
    // alone. The old file therefore stays, whatever the exit code.
    for (const Case& c : {Case{"Drawn", "a b\nb c\n", 0}, Case{"RefusedForALoop", "a a\n", 1}}) {
        SCOPED_TRACE(c.name);
        spit(file("why.svg"), "an earlier witness");
        Result r = run({"--witness", file("why.svg").string(), "-T", "csv"}, c.input);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find("why.svg: left untouched, and stale: it is from an earlier run"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(slurp(file("why.svg")), "an earlier witness");
    }
}

/// The CSV rows of a drawing as (x, y) per node.
std::vector<std::pair<long, long>> pointsOfCsv(const std::string& csv) {
    std::vector<std::pair<long, long>> points;
    std::istringstream in(csv);
    std::string line;
    // Drops the header row.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // Splits from the right, because a quoted name may contain commas. In `"a,b",12,7` the
        // last comma is at index 8 and the one before it at 5, which gives x = 12 and y = 7. A
        // name with a line break would be split across rows, so it must not occur in the input.
        std::size_t b = line.rfind(','), a = line.rfind(',', b - 1);
        points.emplace_back(std::stol(line.substr(a + 1, b - a - 1)),
                            std::stol(line.substr(b + 1)));
    }
    return points;
}

// The layout leaves room for the helper nodes it removes and puts isolated nodes aside; the
// tool moves the drawing back to the origin without changing its extent.
TEST_F(Tool, CoordinatesStartAtZeroAndKeepTheGridsExtent) {
    for (test::Family family : test::allPlanarFamilies()) {
        for (std::uint64_t seed : {1u, 2u}) {
            test::EdgeList g = test::planarFamily(family, 40, seed);
            SCOPED_TRACE(test::caseLabel(family, 40, seed));
            // A line with a single name gives an isolated node, so each drawing includes one that
            // is set aside from the rest.
            std::string text = "lonely\n";
            for (auto [u, v] : g.edges) {
                text += "n" + std::to_string(u) + " n" + std::to_string(v) + "\n";
            }
            Result r = run({"--stats", "-T", "csv"}, text);
            ASSERT_EQ(r.code, 0) << r.err;
            // The minima start at the largest long, so output without rows fails the checks for
            // zero instead of passing them.
            long lowX = LONG_MAX, lowY = LONG_MAX, highX = 0, highY = 0;
            for (auto [x, y] : pointsOfCsv(r.out)) {
                lowX = std::min(lowX, x);
                lowY = std::min(lowY, y);
                highX = std::max(highX, x);
                highY = std::max(highY, y);
            }
            EXPECT_EQ(lowX, 0);
            EXPECT_EQ(lowY, 0);
            // With both minima at zero, the maxima are the extent itself. The newline in the
            // search keeps "12 x 3" from matching a reported "12 x 30".
            std::string grid = "grid: " + std::to_string(highX) + " x " + std::to_string(highY);
            EXPECT_NE(r.err.find(grid + "\n"), std::string::npos) << r.err;
        }
    }
    Result witness = run({"--witness", file("w.dot").string()}, K5);
    ASSERT_EQ(witness.code, 1) << witness.err;
    std::string dot = slurp(file("w.dot"));
    long lowX = LONG_MAX, lowY = LONG_MAX;
    // The marker is five characters long, so x begins at `at + 5` and runs to the comma. For y,
    // stol stops by itself at the closing quote.
    for (std::size_t at = dot.find("pos=\""); at != std::string::npos;
         at = dot.find("pos=\"", at + 1)) {
        std::size_t comma = dot.find(',', at);
        lowX = std::min(lowX, std::stol(dot.substr(at + 5, comma - at - 5)));
        lowY = std::min(lowY, std::stol(dot.substr(comma + 1)));
    }
    EXPECT_EQ(lowX, 0) << dot;
    EXPECT_EQ(lowY, 0) << dot;
}

// What Graphviz users type: -Tsvg, -T SVG, flags combined with an option's value, names in any
// case, and -O for an output beside the input.
TEST_F(Tool, GraphvizHabitsGiveTheSameDrawing) {
    // -O writes beside the input, so the input is copied into the work folder to keep the shared
    // test data unchanged.
    const std::string input = file("g.edges").string();
    std::filesystem::copy_file(DATA + "/small.edges", input);
    Result reference = run({"-T", "svg", input});
    ASSERT_EQ(reference.code, 0) << reference.err;
    // In -qTsvg the value follows the combined flags directly; in -qT it is the next argument. The
    // reference names no layout, so the two variants with -a also require the default to draw as
    // Kessan does.
    const std::vector<std::string> variants[] = {
        {"-Tsvg", input},
        {"-T", "SVG", input},
        {"-qTsvg", input},
        {"--to=Svg", "-a", "kessan", input},
        {"-aKESSAN", "-qT", "svg", input},
    };
    for (const auto& args : variants) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Result r = run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, reference.out);
    }
    Result beside = run({"-Tsvg", "-O", input});
    ASSERT_EQ(beside.code, 0) << beside.err;
    EXPECT_EQ(beside.out, "");
    // The new extension is added to the full input name, giving g.edges.svg and not g.svg. Without
    // -T the output beside the input is CSV.
    EXPECT_EQ(slurp(input + ".svg"), reference.out);
    ASSERT_EQ(run({"-O", input}).code, 0);
    EXPECT_EQ(slurp(input + ".csv"), run({input}).out);
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"g.edges", "g.edges.csv", "g.edges.svg"}));

    // Standard input has no file name from which -O could form one, so this is a usage error.
    Result piped = run({"-O", "-Tsvg"}, slurp(input));
    EXPECT_EQ(piped.code, 2);
    EXPECT_NE(piped.err.find("-O names the output after the input file"), std::string::npos)
        << piped.err;
    // With -T the extension is the user's choice.
    ASSERT_EQ(run({input, "-T", "json", "-o", file("g.png").string()}).code, 0);
    EXPECT_EQ(slurp(file("g.png")).rfind("{", 0), 0u);
}

} // namespace
} // namespace svl::cli
