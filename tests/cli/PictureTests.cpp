/*
 * Checks the SVG, PNG and PDF pictures and the scene they are drawn from, partly by calling the
 * writers in memory and partly by running the built tool through a shell. In memory, graphOf turns
 * a generated edge list into an InputGraph, scatter gives it grid positions, with() adds the
 * settings and written() collects the bytes a writer sends to its Sink. The bytes are then judged
 * by parsing them again, SVG with pugixml and PNG with cairo, while the PDFs go through the
 * poppler tools. The scene's geometry is compared with brute force over pairs of nodes and labels.
 * Random graphs and positions use fixed seeds, so a failing case can be repeated.
 */
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Generators.h"
#include "Scene.h"
#include "Writers.h"

namespace svl::cli {
namespace {

namespace fs = std::filesystem;

const std::string TOOL = SVL_LAYOUT_TOOL;

// A file that cannot be opened gives an empty string. readPng then reports width 0, so a picture
// the tool failed to write shows up as a failed check and not as a crash.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

InputGraph graphOf(const test::EdgeList& e, bool isDirected = false) {
    InputGraph g;
    // All names are interned before the first edge, in order, so node n of the edge list gets id n
    // and the edges below can use their numbers unchanged. Nodes without edges are kept too.
    for (unsigned n = 0; n < e.nodes; ++n) {
        g.intern("n" + std::to_string(n));
    }
    for (auto [u, v] : e.edges) {
        g.addEdge(u, v, 0);
    }
    g.isDirected = isDirected;
    return g;
}

/// A drawing of `g` with random, distinct grid points in a square of side `side`.
Drawing scatter(const InputGraph& g, std::int64_t side, std::uint64_t seed) {
    // Draws points until every node has one of its own, so the square needs at least as many grid
    // points as there are nodes or the loop does not end. The tightest use here is 20 nodes on
    // side 6, which has 36 points.
    Drawing d{g, {}, {}};
    std::mt19937_64 rng = test::makeRng(seed);
    std::set<std::pair<std::int64_t, std::int64_t>> used;
    while (d.x.size() < g.nodeCount()) {
        auto x =
            static_cast<std::int64_t>(test::uniformBelow(rng, static_cast<std::uint64_t>(side)));
        auto y =
            static_cast<std::int64_t>(test::uniformBelow(rng, static_cast<std::uint64_t>(side)));
        // insert reports false for a point already taken, and the draw is repeated. Both
        // coordinates are pushed together, so x and y stay the same length and x.size() counts the
        // placed nodes.
        if (used.insert({x, y}).second) {
            d.x.push_back(x);
            d.y.push_back(y);
        }
    }
    return d;
}

// Takes the drawing by value, so the settings go into a copy and one scattered drawing can serve
// several settings in a test.
Drawing with(Drawing d, const PictureSettings& s) {
    d.picture = s;
    return d;
}

/// Everything a writer writes, through a Sink on a temporary file.
template <typename Write>
std::string written(Write write) {
    std::FILE* f = std::tmpfile();
    {
        // The Sink works on the descriptor beneath f, not through f's own buffer. It is flushed
        // and destroyed before the rewind, so all bytes are in the file by the time it is read
        // from the start.
        Sink sink(::fileno(f), "picture");
        write(sink);
        sink.flush();
    }
    std::rewind(f);
    std::string text;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        text.append(buf, n);
    }
    std::fclose(f);
    return text;
}

// Stays all zero when the bytes are not a readable PNG, so a width of 0 means the read failed.
struct Png {
    int width = 0;
    int height = 0;
    std::size_t inked = 0; // pixels that are not white
};

/// A PNG read back by cairo's own reader.
Png readPng(const std::string& bytes) {
    // The callback cairo takes is a plain C function, so the lambda captures nothing and finds the
    // bytes and its position through this closure.
    struct Reader {
        const std::string& bytes;
        std::size_t at = 0;
    } reader{bytes};
    auto read = [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // cairo expects exactly the length it asks for. A truncated PNG therefore has to end in an
        // error here, since a shorter read could not be reported.
        if (r->at + length > r->bytes.size()) {
            return CAIRO_STATUS_READ_ERROR;
        }
        std::copy_n(r->bytes.data() + r->at, length, data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &reader);
    Png png;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        png.width = cairo_image_surface_get_width(s);
        png.height = cairo_image_surface_get_height(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < png.height; ++y) {
            for (int x = 0; x < png.width; ++x) {
                std::uint32_t px;
                // Pixels are 32-bit values in native byte order, and rows are stride bytes apart,
                // which can be more than width * 4. memcpy reads one without any demand on the
                // pointer's type.
                std::memcpy(&px, data + y * stride + x * 4, 4);
                // The mask drops the top byte, so 0xFFFFFFFF and 0x00FFFFFF both count as white
                // and only the colour decides.
                png.inked += (px & 0xFFFFFFu) != 0xFFFFFFu;
            }
        }
    }
    cairo_surface_destroy(s);
    return png;
}

// Standard error is discarded but standard output is not, so a caller can put its own "> file"
// into args.
int runTool(const std::string& args) {
    int status = std::system((TOOL + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sorvel-pictures-XXXXXX").string();
        // mkdtemp writes the final name over the X's in the buffer, so the buffer must be
        // writable, and m_dir can be set only afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string file(const std::string& name) const { return (m_dir / name).string(); }
    fs::path m_dir;
};

// Names that are markup or syntax in one output format or another.
const char* const HOSTILE[] = {
    "</text><script>alert(1)</script>",
    "\"]; x -> y [",
    "a&b<c>'d'",
    "<!--",
    "]]>",
    "\xC3\xA9t\xC3\xA9",
};

TEST(Svg, HostileNamesComeOutAsTextInEveryPlace) {
    InputGraph g;
    std::vector<std::uint32_t> ids;
    for (const char* name : HOSTILE) {
        ids.push_back(g.intern(name));
    }
    // Links the names in a chain, so each one appears as a node and also as an end of at least one
    // edge, whose tooltip repeats it.
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
        g.addEdge(ids[i], ids[i + 1], 0);
    }
    g.setLabel(ids[0], "<b>label</b> & \x01 control");
    g.graphName = "</title><script>x</script>";
    g.isDirected = true;
    Drawing d = scatter(g, 40, 1);
    PictureSettings s;
    s.labels = LabelMode::ALL;
    std::string svg = written([&](Sink& out) { writeSvg(with(d, s), out); });
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_string(svg.c_str());
    // Parsing comes first: one name left unescaped would usually break the document, and the
    // queries below would then search an empty tree.
    ASSERT_TRUE(parsed) << parsed.description() << "\n" << svg;
    EXPECT_TRUE(doc.select_nodes("//script").empty());
    EXPECT_STREQ(doc.child("svg").child("title").text().get(), "</title><script>x</script>");
    std::vector<std::string> texts, tooltips;
    for (const pugi::xpath_node& t : doc.select_nodes("//text")) {
        texts.emplace_back(t.node().text().get());
    }
    // Tooltips are title children, whether the element is a path, a line or a group inside a
    // group. The document's own title is a child of svg and is not matched.
    for (const pugi::xpath_node& t : doc.select_nodes("//path/title|//line/title|//g/g/title")) {
        tooltips.emplace_back(t.node().text().get());
    }
    // The label replaces the name on the picture; the control character cannot be in XML.
    EXPECT_EQ(texts[0], "<b>label</b> & \xEF\xBF\xBD control");
    // Starts at 1 because node 0 is drawn with its label; its tooltip, label first and name in
    // brackets, is checked separately below.
    for (std::size_t i = 1; i < ids.size(); ++i) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), HOSTILE[i]), texts.end()) << HOSTILE[i];
        EXPECT_NE(std::find(tooltips.begin(), tooltips.end(), HOSTILE[i]), tooltips.end());
    }
    EXPECT_NE(std::find(tooltips.begin(), tooltips.end(),
                        "<b>label</b> & \xEF\xBF\xBD control (</text><script>alert(1)</script>)"),
              tooltips.end());
    // The three bytes are the arrow U+2192, which joins the ends of a directed edge. Neither end
    // has a label, so both show their names.
    EXPECT_NE(std::find(tooltips.begin(), tooltips.end(), "\"]; x -> y [ \xE2\x86\x92 a&b<c>'d'"),
              tooltips.end());
}

TEST(Svg, EveryNodeAndEdgeHasATooltipAndLabelsFollowTheMode) {
    InputGraph g = graphOf(test::randomTriangulation(60, 3));
    Drawing d = scatter(g, 400, 3);
    for (LabelMode mode : {LabelMode::ALL, LabelMode::NONE, LabelMode::AUTO}) {
        PictureSettings s;
        s.labels = mode;
        pugi::xml_document doc;
        std::string svg = written([&](Sink& out) { writeSvg(with(d, s), out); });
        ASSERT_TRUE(doc.load_string(svg.c_str()));
        EXPECT_EQ(doc.select_nodes("//line[title]").size(), g.edgeCount());
        EXPECT_EQ(doc.select_nodes("//path[title]").size(), g.nodeCount());
        std::size_t labels = doc.select_nodes("//text").size();
        if (mode == LabelMode::ALL) {
            EXPECT_EQ(labels, g.nodeCount());
        } else if (mode == LabelMode::NONE) {
            EXPECT_EQ(labels, 0u);
        } else {
            EXPECT_GT(labels, 0u);
        }
        EXPECT_NE(svg.find("vector-effect:non-scaling-stroke"), std::string::npos);
        if (mode == LabelMode::NONE) {
            // A fixed size is the SVG's too.
            s.width = 500;
            s.height = 300;
            // load_string copies its input, so the temporary string may be gone once the call
            // returns.
            ASSERT_TRUE(
                doc.load_string(written([&](Sink& out) { writeSvg(with(d, s), out); }).c_str()));
            EXPECT_STREQ(doc.child("svg").attribute("width").value(), "500");
            EXPECT_STREQ(doc.child("svg").attribute("height").value(), "300");
        }
        // Undirected: no arrowheads.
        EXPECT_EQ(svg.find(std::string("<g fill=\"") + EDGE_COLOUR), std::string::npos);
    }
}

TEST(Svg, LargeDrawingsDrawEdgesAsLongPathsButKeepEveryNodesTooltip) {
    InputGraph g = graphOf(test::randomTriangulation(13000, 5), true);
    Drawing d = scatter(g, 20000, 5);
    std::string svg = written([&](Sink& out) { writeSvg(with(d, PictureSettings{}), out); });
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(svg.c_str()));
    EXPECT_EQ(doc.select_nodes("//path[title]").size(), g.nodeCount());
    EXPECT_TRUE(doc.select_nodes("//line").empty());
    std::size_t moves = 0, heads = 0;
    // A path without a title holds edges or arrowheads, since each node's path has one. Each edge
    // must add exactly one "l" and each arrowhead one "z", so the totals reveal an edge lost or
    // drawn twice when many share a path.
    for (const pugi::xpath_node& p : doc.select_nodes("//path[not(title)]/@d")) {
        std::string dd = p.attribute().value();
        moves += static_cast<std::size_t>(std::count(dd.begin(), dd.end(), 'l'));
        heads += static_cast<std::size_t>(std::count(dd.begin(), dd.end(), 'z'));
    }
    EXPECT_EQ(moves, g.edgeCount());
    EXPECT_EQ(heads, g.edgeCount());
}

// The scene's promises, checked against brute force on random drawings: the dot and half an
// edge fit in a third of the smallest node distance, and with labels on auto no label box
// covers another node's dot or another label.
TEST(Scene, DotsFitTheGapAndAutomaticLabelsCoverNothing) {
    // Goes from crowded to sparse: seed 0 puts 20 nodes on 36 grid points, seed 11 puts 295 nodes
    // on 336 x 336.
    for (std::uint64_t seed = 0; seed < 12; ++seed) {
        unsigned n = 20 + static_cast<unsigned>(seed) * 25;
        InputGraph g = graphOf(test::randomTree(n, seed));
        Drawing d = scatter(g, static_cast<std::int64_t>(6 + seed * 30), seed);
        SCOPED_TRACE("tree of " + std::to_string(n) + ", seed " + std::to_string(seed));
        for (Medium m : {Medium::SVG, Medium::PNG, Medium::PDF}) {
            Scene sc = makeScene(with(d, PictureSettings{}), m);
            std::int64_t best = INT64_MAX;
            for (std::size_t a = 0; a < n; ++a) {
                for (std::size_t b = a + 1; b < n; ++b) {
                    std::int64_t dx = d.x[a] - d.x[b], dy = d.y[a] - d.y[b];
                    best = std::min(best, dx * dx + dy * dy);
                }
            }
            // Squared distances are whole numbers, so the scene's own search must match the brute
            // force exactly, with no tolerance. The gap below rests on this value.
            ASSERT_EQ(smallestSquaredDistance(d), best);
            double gap = std::sqrt(static_cast<double>(best)) * sc.scale;
            // Two neighbouring dots, each with half an edge width, then take at most two thirds of
            // the gap and leave a third free. The 1e-9 only absorbs rounding.
            EXPECT_LE(sc.dotRadius + sc.edgeWidth / 2, gap / 3 + 1e-9);
            EXPECT_GT(sc.dotRadius, 0.0);
            std::vector<std::array<double, 4>> boxes;
            for (const SceneLabel& l : sc.labels) {
                // Half the estimated text width, at 0.31 of the font size per character: "n12" at
                // size 10 gives 9.3. UTF-8 continuation bytes are skipped, so an accented letter
                // of two bytes counts once.
                double hw =
                    0.31 * sc.fontSize *
                    static_cast<double>(std::count_if(l.text.begin(), l.text.end(), [](char c) {
                        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                    }));
                double hh = 0.6 * sc.fontSize;
                boxes.push_back({l.x - hw, l.y - hh, l.x + hw, l.y + hh});
                for (std::size_t v = 0; v < n; ++v) {
                    if (v == l.node) {
                        continue;
                    }
                    double x = sc.xOf(d, v), y = sc.yOf(d, v);
                    // The label box is widened by the dot's radius on each side, so the test is on
                    // the node's centre. The corners make this slightly stricter than a round dot
                    // needs.
                    bool isInside = x > l.x - hw - sc.dotRadius && x < l.x + hw + sc.dotRadius &&
                                    y > l.y - hh - sc.dotRadius && y < l.y + hh + sc.dotRadius;
                    EXPECT_FALSE(isInside) << "label of " << l.node << " covers node " << v;
                }
            }
            for (std::size_t a = 0; a < boxes.size(); ++a) {
                for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                    bool overlaps = boxes[a][0] < boxes[b][2] && boxes[b][0] < boxes[a][2] &&
                                    boxes[a][1] < boxes[b][3] && boxes[b][1] < boxes[a][3];
                    EXPECT_FALSE(overlaps) << "labels " << a << " and " << b;
                }
            }
            EXPECT_GE(sc.width, 2 * sc.pixel * 12);
        }
    }
}

// Whether a label shows depends on the room around its node, not on how many nodes there are.
TEST(Scene, AutomaticLabelsDependOnRoomNotOnCount) {
    test::EdgeList grid = test::grid(40, 40);
    InputGraph g = graphOf(grid);
    for (std::int64_t spacing : {1, 12}) {
        Drawing d{g, {}, {}};
        // Node 85 is in column 5 of row 2, so it lands on (5, 2) with spacing 1 and on (60, 24)
        // with spacing 12.
        for (unsigned v = 0; v < grid.nodes; ++v) {
            d.x.push_back(spacing * (v % 40));
            d.y.push_back(spacing * (v / 40));
        }
        PictureSettings s;
        // Gives about 5.3 for spacing 1 and 64 for spacing 12. The node count stays at 1600, so a
        // change in the number of labels can come only from the room.
        s.nodeGap = 4.0 * static_cast<double>(spacing) * 16.0 / 12.0;
        std::size_t shown = makeScene(with(d, s), Medium::SVG).labels.size();
        if (spacing == 1) {
            EXPECT_LT(shown, g.nodeCount() / 4);
        } else {
            EXPECT_EQ(shown, g.nodeCount());
        }
    }
}

TEST(Scene, DisplayTextReplacesWhatNoPictureMayHoldAndShortens) {
    // The literals below are split after each hex escape, because a following b or c would be read
    // as another hex digit.
    EXPECT_EQ(displayText("plain"), "plain");
    EXPECT_EQ(displayText("a\x01"
                          "b\xFF"
                          "c"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c");
    // The limit counts characters, not bytes, and the ellipsis is one of them: three accented
    // letters cut to 2 become one letter and the ellipsis.
    EXPECT_EQ(displayText("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xE2\x80\xA6");
    EXPECT_EQ(displayText("abc", 3), "abc");
}

TEST(Png, ReadsBackAtTheAskedSizeAndIsNotBlank) {
    InputGraph g = graphOf(test::randomTriangulation(200, 9), true);
    Drawing d = scatter(g, 50, 9);
    PictureSettings s;
    s.width = 640;
    s.height = 360;
    Png png = readPng(written([&](Sink& out) { writePng(with(d, s), out); }));
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 360);
    // At least 2 percent of the picture, 4608 of 230400 pixels, has to be inked, so a few stray
    // dots do not pass for a drawing.
    EXPECT_GT(png.inked, 640u * 360u / 50);
    // Sized from the drawing: every side within the bounds the scene promises, dpi scaling it.
    Png natural = readPng(written([&](Sink& out) { writePng(with(d, PictureSettings{}), out); }));
    // Clears the fixed 640 x 360, so the size comes from the drawing again and dpi has something
    // to scale.
    s = PictureSettings{};
    s.dpi = 192;
    Png doubled = readPng(written([&](Sink& out) { writePng(with(d, s), out); }));
    EXPECT_GE(std::max(natural.width, natural.height), 320);
    EXPECT_LE(std::max(natural.width, natural.height), 4096 + 400);
    EXPECT_NEAR(doubled.width, 2 * natural.width, 2);
    // Nothing to draw still gives a picture.
    InputGraph empty;
    Drawing none{empty, {}, {}};
    EXPECT_GT(
        readPng(written([&](Sink& out) { writePng(with(none, PictureSettings{}), out); })).width,
        0);
}

TEST(Png, AFailedWriteIsReportedNotIgnored) {
    InputGraph g = graphOf(test::randomTriangulation(1000, 2));
    Drawing d = scatter(g, 1400, 2);
    PictureSettings s;
    // Large enough that the PNG outgrows the Sink's buffer while cairo is still writing it.
    s.width = 1400;
    s.height = 1400;
    s.labels = LabelMode::NONE;
    // Makes sure the picture exceeds 1 MiB; a small one could sit in the buffer until flush and
    // miss the failure during cairo's callbacks.
    ASSERT_GT(written([&](Sink& out) { writePng(with(d, s), out); }).size(), std::size_t{1} << 20);
    // On Linux, opening /dev/full succeeds and each write to it fails as if the disk were full.
    int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Sink sink(fd, "full.png");
    EXPECT_THROW(
        {
            writePng(with(d, s), sink);
            sink.flush();
        },
        OutputError);
    ::close(fd);
    // The two sides together make 1,073,676,289 pixels, about 4 GiB at four bytes each. This has
    // to be refused with the same exception type.
    s.width = s.height = 32767;
    Sink unused(fd, "huge.png");
    EXPECT_THROW(writePng(with(d, s), unused), OutputError);
}

TEST_F(TempDir, ToolWritesPngAndPdfByExtensionAndByFormat) {
    std::ofstream(file("g.edges")) << "alpha beta\nbeta gamma\ngamma alpha\ngamma delta\n";
    ASSERT_EQ(runTool(file("g.edges") + " -o " + file("g.png") + " --size 300x200"), 0);
    Png png = readPng(slurp(file("g.png")));
    EXPECT_EQ(png.width, 300);
    EXPECT_EQ(png.height, 200);
    EXPECT_GT(png.inked, 100u);
    ASSERT_EQ(runTool("-T png " + file("g.edges") + " > " + file("stdout.png")), 0);
    EXPECT_GT(readPng(slurp(file("stdout.png"))).width, 0);

    ASSERT_EQ(runTool(file("g.edges") + " -o " + file("g.pdf") + " --size 420x297"), 0);
    // The extension .out names no picture format, so -T alone has to choose PDF here.
    ASSERT_EQ(runTool("-T pdf " + file("g.edges") + " -o " + file("g.out")), 0);
    // The PNG checks and the PDF runs above have already counted, so a machine without poppler
    // skips only the look inside the PDFs.
    if (std::system("pdfinfo -v >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    }
    for (const char* name : {"g.pdf", "g.out"}) {
        std::string info = file(std::string(name) + ".info");
        ASSERT_EQ(std::system(("pdfinfo " + file(name) + " > " + info).c_str()), 0) << name;
        std::string text = slurp(info);
        auto field = [&](const std::string& key) {
            // The newline put in front lets a key on the first line match too. It also shifts
            // positions by one, so "at" is where the key starts in text itself, and the value is
            // sought after key, colon and one space.
            std::size_t at = ("\n" + text).find("\n" + key + ":");
            if (at == std::string::npos) {
                return std::string();
            }
            at = text.find_first_not_of(' ', at + key.size() + 2);
            return text.substr(at, text.find('\n', at) - at);
        };
        EXPECT_EQ(field("Pages"), "1") << text;
        EXPECT_EQ(field("Title"), "graph") << text;
        // Labels are text in the PDF, not only shapes.
        std::string words = file(std::string(name) + ".txt");
        ASSERT_EQ(std::system(("pdftotext " + file(name) + " " + words).c_str()), 0);
        EXPECT_NE(slurp(words).find("gamma"), std::string::npos);
        // Only g.pdf was written with --size; g.out takes its size from the drawing.
        if (std::string(name) == "g.pdf") {
            EXPECT_EQ(field("Page size"), "420 x 297 pts") << text;
        }
    }
}

TEST_F(TempDir, BadPictureOptionsAndTooLargePicturesExit2LeavingNothing) {
    std::ofstream(file("g.edges")) << "a b\n";
    for (const char* args : {"--size 0x10", "--size 10", "--size 10x40000", "--dpi 0", "--dpi 1e9",
                             "--labels some", "--size 32767x32767"}) {
        EXPECT_EQ(runTool(file("g.edges") + " -o " + file("g.png") + " " + args), 2) << args;
    }
    std::vector<std::string> left;
    // The directory must hold just the input, so a partly written picture or a leftover temporary
    // file would fail the test as well.
    for (const auto& e : fs::directory_iterator(m_dir)) {
        left.push_back(e.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"g.edges"});
}

} // namespace
} // namespace svl::cli
