// The tool's --readable and --pack, end to end through the built binary.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Generators.h"
#include "Geometry.h"

namespace svl::cli {
namespace {

namespace fs = std::filesystem;
using svl::test::EdgeList;
using svl::test::Point;

const std::string TOOL = SVL_LAYOUT_TOOL;

class PackedTool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sorvel-pack-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    // Runs after each test, so the input files and captured output of one test cannot reach the
    // next.
    void TearDown() override { fs::remove_all(m_dir); }

    /// Writes g as an edge list, node i named "n<i>", every node on a line of its own first so
    /// that isolated ones count.
    std::string write(const EdgeList& g, const std::string& name) const {
        const std::string path = (m_dir / name).string();
        // The stream's destructor flushes and closes the file when this function returns, so the
        // tool started next sees all of it.
        std::ofstream out(path);
        for (unsigned v = 0; v < g.nodes; ++v) {
            out << "n" << v << "\n";
        }
        for (auto [u, v] : g.edges) {
            out << "n" << u << " n" << v << "\n";
        }
        return path;
    }

    /// Runs the tool; the exit code, with standard output in `out` and standard error in `err`.
    int run(const std::string& args, std::string& out, std::string& err) const {
        const fs::path o = m_dir / "stdout";
        const fs::path e = m_dir / "stderr";
        // The arguments are left unquoted so that the shell splits them into options. Standard
        // input is /dev/null, so a tool that reads it meets the end of input instead of waiting on
        // the terminal.
        const std::string command =
            TOOL + " " + args + " > '" + o.string() + "' 2> '" + e.string() + "' < /dev/null";
        const int status = std::system(command.c_str());
        auto slurp = [](const fs::path& p) {
            std::ifstream in(p);
            std::stringstream ss;
            ss << in.rdbuf();
            return ss.str();
        };
        out = slurp(o);
        err = slurp(e);
        // std::system returns a wait status, not the exit code, so it has to be unpacked. A shell
        // that did not exit normally gives -1, which matches none of the codes the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path m_dir;
};

/// The points of a CSV drawing of nodes named n0 .. n(count - 1).
std::vector<Point> pointsOf(const std::string& csv, unsigned count) {
    std::vector<Point> p(count, Point{0, 0});
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "node,x,y");
    unsigned seen = 0;
    while (std::getline(in, line)) {
        const auto a = line.find(',');
        const auto b = line.find(',', a + 1);
        // For "n12,3,-4" the commas are at 3 and 5, which gives node 12, x 3 and y -4. Placing a
        // row by its name makes the order of rows irrelevant, and at() throws for a node beyond
        // count.
        const unsigned v = static_cast<unsigned>(std::stoul(line.substr(1, a - 1)));
        p.at(v) = {std::stoll(line.substr(a + 1, b - a - 1)), std::stoll(line.substr(b + 1))};
        ++seen;
    }
    // Without this count, a node that has no row would pass as a point at 0,0.
    EXPECT_EQ(seen, count);
    return p;
}

EdgeList mixedGraph() {
    return svl::test::relabel(svl::test::disjointUnion({svl::test::randomTriangulation(40, 2),
                                                        {3, {}},
                                                        svl::test::path(2),
                                                        svl::test::cycle(5),
                                                        svl::test::randomTree(25, 4),
                                                        svl::test::grid(3, 4)}),
                              7);
}

TEST_F(PackedTool, ReadableIsShortForTheAlgorithmAndDrawsPlane) {
    const EdgeList g = mixedGraph();
    const std::string file = write(g, "mixed.edges");
    std::string out, err, longOut;
    ASSERT_EQ(run("--readable --verify " + file, out, err), 0) << err;
    ASSERT_EQ(run("-a Readable " + file, longOut, err), 0) << err;
    // The first run has --verify and the second does not, so verifying must leave standard output
    // unchanged.
    EXPECT_EQ(out, longOut);
    std::string why;
    EXPECT_TRUE(svl::test::isPlaneDrawing(pointsOf(out, g.nodes), g, why)) << why;
}

// Each component comes out exactly as the layout draws it alone, moved by a whole offset, and
// the components' boxes stay apart.
TEST_F(PackedTool, PackKeepsEveryComponentsOwnDrawingAndKeepsThemApart) {
    const EdgeList g = mixedGraph();
    std::string out, err;
    for (const std::string layout : {"Kessan", "Readable"}) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(run("--pack --verify -a " + layout + " " + write(g, "mixed.edges"), out, err), 0)
            << err;
        const std::vector<Point> packed = pointsOf(out, g.nodes);
        std::string why;
        EXPECT_TRUE(svl::test::isPlaneDrawing(packed, g, why)) << why;

        // The components, each as a graph of its own with nodes in increasing order.
        std::vector<unsigned> root(g.nodes);
        for (unsigned v = 0; v < g.nodes; ++v) {
            root[v] = v;
        }
        // Follows links up to the root and shortens the path on the way: with 5 -> 3 -> 1, find(5)
        // links 5 straight to 1.
        auto find = [&](unsigned v) {
            while (root[v] != v) {
                v = root[v] = root[root[v]];
            }
            return v;
        };
        for (auto [u, v] : g.edges) {
            // The larger root goes under the smaller, so a component's root is its smallest node.
            // Ends that already share root r only set root[r] to r again.
            root[std::max(find(u), find(v))] = std::min(find(u), find(v));
        }
        std::map<unsigned, std::vector<unsigned>> parts;
        for (unsigned v = 0; v < g.nodes; ++v) {
            // Nodes arrive in increasing order, so each list is sorted, as lower_bound below
            // needs. In {4, 9, 12}, node 9 becomes node 1 of the part.
            parts[find(v)].push_back(v);
        }
        struct Box {
            std::int64_t minX, minY, maxX, maxY;
        };
        std::vector<Box> boxes;
        for (const auto& [r, nodes] : parts) {
            EdgeList part{static_cast<unsigned>(nodes.size()), {}};
            for (auto [u, v] : g.edges) {
                if (find(u) == r) {
                    const auto iu = std::lower_bound(nodes.begin(), nodes.end(), u) - nodes.begin();
                    const auto iv = std::lower_bound(nodes.begin(), nodes.end(), v) - nodes.begin();
                    part.edges.emplace_back(iu, iv);
                }
            }
            Box b{packed[nodes[0]].x, packed[nodes[0]].y, packed[nodes[0]].x, packed[nodes[0]].y};
            for (unsigned v : nodes) {
                b = {std::min(b.minX, packed[v].x), std::min(b.minY, packed[v].y),
                     std::max(b.maxX, packed[v].x), std::max(b.maxY, packed[v].y)};
            }
            boxes.push_back(b);
            // A lone node has no shape to compare, but its box is already stored and still counts
            // in the overlap check.
            if (nodes.size() == 1) {
                continue;
            }
            std::string alone;
            ASSERT_EQ(run("-a " + layout + " " + write(part, "part.edges"), alone, err), 0) << err;
            const std::vector<Point> own = pointsOf(alone, part.nodes);
            // The first node sets the offset and the others must share it: packed (10, 4) against
            // own (2, 1) gives 8 and 3. A part that was turned, mirrored or stretched would fail.
            const std::int64_t dx = packed[nodes[0]].x - own[0].x;
            const std::int64_t dy = packed[nodes[0]].y - own[0].y;
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                EXPECT_EQ(packed[nodes[i]].x - own[i].x, dx);
                EXPECT_EQ(packed[nodes[i]].y - own[i].y, dy);
            }
        }
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& a = boxes[i];
                const Box& b = boxes[j];
                // The box ends are points of the drawing, so the comparison is strict: maxX 7
                // against minX 7 does not count as apart.
                EXPECT_TRUE(a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY ||
                            b.maxY < a.minY)
                    << "components " << i << " and " << j << " overlap";
            }
        }
    }
}

TEST_F(PackedTool, RefusalsAreTheSameWithReadableAndPack) {
    // K3,3 is not planar, and the two edgeless nodes give --pack more than one component. The
    // messages are compared whole, so all three runs read the same file.
    const EdgeList k33 = svl::test::disjointUnion({svl::test::completeBipartite(3, 3), {2, {}}});
    const std::string file = write(k33, "k33.edges");
    std::string out, err, kessanErr;
    ASSERT_EQ(run(file, out, kessanErr), 1);
    EXPECT_EQ(run("--readable " + file, out, err), 1);
    EXPECT_EQ(err, kessanErr);
    EXPECT_EQ(run("--pack " + file, out, err), 1);
    EXPECT_EQ(err, kessanErr);
    EXPECT_EQ(out, "");
}

} // namespace
} // namespace svl::cli
