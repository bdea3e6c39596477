/*
 * Renders drawings to HTML and reads the pages back, comparing what comes out with the graph that
 * went in. pageOf produces the page text, dataOf takes the content of one script element from it
 * by id, and wordsOf and cut turn that content into 32-bit numbers and strings. Text is compared
 * in UTF-16 because the end offsets count UTF-16 units, so byte offsets would drift after the
 * first non-ASCII character. One hostile graph exercises escaping and text, and a few tiny graphs
 * exercise the number arrays.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostileGraph.h"
#include "Options.h"

namespace svl::cli {
namespace {

namespace fs = std::filesystem;

/// The page writeHtml makes of `d`, through a real Sink on a temporary file.
std::string pageOf(const Drawing& d) {
    // The process id keeps test processes running at the same time from sharing a file. Within one
    // process the name repeats, so calls must follow one another.
    fs::path path = fs::temp_directory_path() / ("svl-html-" + std::to_string(::getpid()));
    {
        // The inner block ends the OutputFile's lifetime before the file is opened for reading.
        OutputFile file(path.string());
        writeHtml(d, file.sink());
        file.commit();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    fs::remove(path);
    return ss.str();
}

// Matches may overlap, since each search resumes one character after the last hit: "aa" occurs
// twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

/// The text of the <script> element with this id; fails the test when there is none.
std::string dataOf(const std::string& page, const std::string& id) {
    // The closing bracket is part of the pattern, so id must be the last attribute of its tag.
    std::string open = "id=\"" + id + "\">";
    std::size_t begin = page.find(open);
    EXPECT_NE(begin, std::string::npos) << id;
    // EXPECT_NE records the failure but does not stop, so this return keeps npos out of the
    // arithmetic below.
    if (begin == std::string::npos) {
        return "";
    }
    begin += open.size();
    // Stops at the first closing tag, as an HTML parser would, so a name that leaked one would cut
    // the data short.
    return page.substr(begin, page.find("</script>", begin) - begin);
}

// Decodes base64 into little-endian 32-bit words. "AQAAAA==" gives the bytes 1, 0, 0, 0 and so the
// single word 1; empty text gives no words.
std::vector<std::uint32_t> wordsOf(const std::string& base64) {
    auto value = [](char c) -> unsigned {
        const std::string alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::size_t at = alphabet.find(c);
        EXPECT_NE(at, std::string::npos) << "not base64: " << c;
        return static_cast<unsigned>(at & 63);
    };
    EXPECT_EQ(base64.size() % 4, 0u);
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 3 < base64.size(); i += 4) {
        unsigned quad[4];
        for (std::size_t k = 0; k < 4; ++k) {
            // Padding counts as zero bits to keep the 24-bit group aligned; the checks below then
            // drop the bytes it stands for.
            quad[k] = base64[i + k] == '=' ? 0 : value(base64[i + k]);
        }
        unsigned group = quad[0] << 18 | quad[1] << 12 | quad[2] << 6 | quad[3];
        bytes.push_back(static_cast<unsigned char>(group >> 16));
        if (base64[i + 2] != '=') {
            bytes.push_back(static_cast<unsigned char>(group >> 8));
        }
        if (base64[i + 3] != '=') {
            bytes.push_back(static_cast<unsigned char>(group));
        }
    }
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        // The top byte is widened to unsigned first, because shifting a promoted int of 128 or
        // more by 24 would overflow into the sign bit.
        words.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                        static_cast<std::uint32_t>(bytes[i + 3]) << 24);
    }
    return words;
}

/// UTF-8 to UTF-16, as a browser decodes the page; `s` must be valid.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask strips the length bits from the lead byte, leaving 5, 4 or 3 payload bits for
        // lengths 2, 3 and 4.
        char32_t cp = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (cp >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: F0 9D 94 8A decodes to 0x1D50A,
            // which is written as D835 DD0A and counts as two units in the offsets.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

/// Cuts one JSON string into pieces at the UTF-16 offsets in `ends`, as the viewer does.
std::vector<std::u16string> cut(const std::string& jsonString, const std::string& endsBase64) {
    // nlohmann's parser refuses invalid UTF-8, so parsing also checks the page's encoding.
    std::u16string all = utf16(nlohmann::json::parse(jsonString).get<std::string>());
    std::vector<std::u16string> pieces;
    std::uint32_t begin = 0;
    for (std::uint32_t end : wordsOf(endsBase64)) {
        // Ends are exclusive and may repeat: an end equal to begin yields an empty piece, which is
        // how the empty name arrives.
        EXPECT_LE(begin, end);
        EXPECT_LE(end, all.size());
        pieces.push_back(all.substr(begin, end - begin));
        begin = end;
    }
    // The last end must reach the end of the text, so no characters are left without an owner.
    EXPECT_EQ(begin, all.size());
    return pieces;
}

TEST(HtmlWriter, HostileTextStaysInsideItsElements) {
    test::HostileDrawing hostile;
    std::string page = pageOf(hostile.drawing());
    // meta, xy, edges, names and their ends, labels and their ends, the viewer.
    EXPECT_EQ(countOf(page, "<script"), 8u);
    EXPECT_EQ(countOf(page, "</script>"), 8u);
    EXPECT_EQ(countOf(page, "<title>"), 1u);
    EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;script&gt;alert(3)&lt;/script&gt;</title>"),
              std::string::npos);
    for (const char* id : {"svl-meta", "svl-names", "svl-labels"}) {
        std::string data = dataOf(page, id);
        // Script content is not entity-decoded, and JSON quotes do not hide a closing tag from the
        // HTML parser, so these characters must not appear literally even inside strings.
        EXPECT_EQ(data.find_first_of("<>&"), std::string::npos) << id << ": " << data;
    }
    nlohmann::json meta = nlohmann::json::parse(dataOf(page, "svl-meta"));
    EXPECT_EQ(meta["name"], hostile.graph.graphName);
    EXPECT_EQ(meta["nodes"], 12);
    // Eleven rim nodes each have one edge to the next rim node and one from the hub, which makes
    // 22.
    EXPECT_EQ(meta["edges"], 22);
    EXPECT_EQ(meta["directed"], true);
    EXPECT_EQ(meta["labelled"], true);
}

TEST(HtmlWriter, NamesAndLabelsCutAtTheirUtf16Ends) {
    test::HostileDrawing hostile;
    std::string page = pageOf(hostile.drawing());
    std::vector<std::u16string> names =
        cut(dataOf(page, "svl-names"), dataOf(page, "svl-name-ends"));
    std::vector<std::u16string> labels =
        cut(dataOf(page, "svl-labels"), dataOf(page, "svl-label-ends"));
    ASSERT_EQ(names.size(), test::HOSTILE_NAMES.size());
    ASSERT_EQ(labels.size(), test::HOSTILE_NAMES.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        std::string expected = test::HOSTILE_NAMES[i];
        // The one byte that is not UTF-8 becomes U+FFFD; everything else arrives as it was.
        if (std::size_t bad = expected.find('\xFF'); bad != std::string::npos) {
            // One replacement is enough, as the byte occurs once in the whole list. The same
            // expected text then serves for the label.
            expected.replace(bad, 1, "\xEF\xBF\xBD");
        }
        EXPECT_EQ(names[i], utf16(expected));
        // Only nodes 0 and 7 have labels of their own; the others are expected to show their
        // names.
        EXPECT_EQ(labels[i], utf16(i == 0   ? std::string("<b>bold</b>")
                                   : i == 7 ? std::string("label \xF0\x9D\x94\x8A")
                                            : expected));
    }
}

TEST(HtmlWriter, FormatIsNamedHtmlOrComesFromTheExtension) {
    EXPECT_EQ(outputFormatNamed("html"), OutputFormat::HTML);
    EXPECT_EQ(outputFormatOfPath("graph.html"), OutputFormat::HTML);
    // Case is ignored, the short extension counts too, and the dot in the directory name must not
    // be taken for the extension's.
    EXPECT_EQ(outputFormatOfPath("dir.v2/GRAPH.HTM"), OutputFormat::HTML);
    EXPECT_EQ(outputFormatOfPath("graph.html.txt"), std::nullopt);
}

// One small graph. The name becomes part of the test's name, so it must be unique and
// alphanumeric; edges hold indices into points.
struct ArrayCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::int64_t>> points;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

// One to three nodes end the base64 of every array on each of its three paddings.
const ArrayCase ARRAY_CASES[] = {
    {"Empty", {}, {}},
    {"OneNode", {{0, 0}}, {}},
    {"TwoNodes", {{3, -7}, {16777215, -16777215}}, {{1, 0}}},
    {"ThreeNodes", {{0, 0}, {4, 0}, {2, 2}}, {{0, 1}, {1, 2}, {2, 0}}},
};

class Arrays : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(Arrays, CoordinatesAndEdgesRoundTrip) {
    const ArrayCase& c = GetParam();
    InputGraph g;
    // The graph is still empty here, and the checks below hold only if d sees the nodes and edges
    // added to g afterwards.
    Drawing d{g, {}, {}};
    std::vector<std::uint32_t> expectedXy, expectedEdges;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        g.intern("n" + std::to_string(i));
        d.x.push_back(c.points[i].first);
        d.y.push_back(c.points[i].second);
        // Negative coordinates are compared in two's complement: -7 becomes 0xFFFFFFF9.
        expectedXy.push_back(static_cast<std::uint32_t>(c.points[i].first));
        expectedXy.push_back(static_cast<std::uint32_t>(c.points[i].second));
    }
    for (auto [u, v] : c.edges) {
        g.addEdge(u, v, 1);
        // Edges are expected in insertion order with their ends unswapped, so {1, 0} must come
        // back as 1, 0.
        expectedEdges.push_back(u);
        expectedEdges.push_back(v);
    }
    std::string page = pageOf(d);
    EXPECT_EQ(wordsOf(dataOf(page, "svl-xy")), expectedXy);
    EXPECT_EQ(wordsOf(dataOf(page, "svl-edges")), expectedEdges);
    std::vector<std::u16string> names =
        cut(dataOf(page, "svl-names"), dataOf(page, "svl-name-ends"));
    ASSERT_EQ(names.size(), c.points.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], utf16("n" + std::to_string(i)));
    }
    // With no label set, the element must be absent altogether rather than empty.
    EXPECT_EQ(page.find("id=\"svl-labels\""), std::string::npos);
}

// The last argument puts the case name in place of an index, as in
// HtmlWriter/Arrays.CoordinatesAndEdgesRoundTrip/OneNode.
INSTANTIATE_TEST_SUITE_P(HtmlWriter, Arrays, ::testing::ValuesIn(ARRAY_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace svl::cli
