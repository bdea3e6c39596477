// The compiled half of the `sorvel` Python package. It turns numpy edge arrays into framework
// graphs, calls the framework (planarity test, planar map, layout plugins, the tool's witness
// search) and hands the answers back as numpy arrays; the package's __init__.py speaks NetworkX.
// Every call that touches a graph runs without the GIL, on data copied out of Python first, so
// Python threads can lay out several graphs at once.
#include <sorvel/Error.h>
#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PlanarConMap.h>
#include <sorvel/PlanarityTest.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Witness.h"

namespace py = pybind11;

namespace {

using EdgeArray = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
using svl::cli::EdgeVector;

// Node ids are 32-bit in the framework and its invalid id is the largest one.
constexpr std::uint64_t MAX_NODES = std::uint64_t{1} << 31;

/// The edges of an (m, 2) array as id pairs; a ValueError names the first row whose id is not a
/// node. Called with the GIL held; the loop itself is plain C++.
EdgeVector readEdges(const EdgeArray& array, std::uint64_t n) {
    if (n > MAX_NODES) {
        throw py::value_error("n = " + std::to_string(n) + " is more than 2^31 nodes");
    }
    if (array.ndim() != 2 || array.shape(1) != 2) {
        throw py::value_error("edges must be an (m, 2) array of node ids");
    }
    auto rows = static_cast<std::size_t>(array.shape(0));
    if (rows >= MAX_NODES) {
        throw py::value_error("more than 2^31 edges");
    }
    const std::int64_t* data = array.data();
    EdgeVector edges(rows);
    auto bound = static_cast<std::int64_t>(n);
    for (std::size_t r = 0; r < rows; ++r) {
        std::int64_t u = data[2 * r], v = data[2 * r + 1];
        if (u < 0 || u >= bound || v < 0 || v >= bound) {
            std::int64_t bad = (u < 0 || u >= bound) ? u : v;
            throw py::value_error("edges row " + std::to_string(r) + ": node id " +
                                  std::to_string(bad) +
                                  " is not in 0 .. n-1 (n = " + std::to_string(n) + ")");
        }
        edges[r] = {static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(v)};
    }
    return edges;
}

/// The underlying simple graph's edges: loops dropped, each pair of nodes once, smaller id
/// first. Bucketed by the smaller end, so O(n + m) with no sort.
EdgeVector simpleEdges(const EdgeVector& edges, std::size_t n) {
    std::vector<std::uint32_t> begin(n + 1, 0);
    for (auto [u, v] : edges) {
        if (u != v) {
            ++begin[std::min(u, v) + 1];
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        begin[i + 1] += begin[i];
    }
    std::vector<std::uint32_t> far(begin[n]);
    {
        std::vector<std::uint32_t> at(begin.begin(), begin.end() - 1);
        for (auto [u, v] : edges) {
            if (u != v) {
                far[at[std::min(u, v)]++] = std::max(u, v);
            }
        }
    }
    // seen[w] == u + 1 while the bucket of u is read: w was already paired with u.
    std::vector<std::uint32_t> seen(n, 0);
    EdgeVector simple;
    simple.reserve(far.size());
    for (std::uint32_t u = 0; u < n; ++u) {
        for (std::uint32_t i = begin[u]; i < begin[u + 1]; ++i) {
            std::uint32_t w = far[i];
            if (seen[w] != u + 1) {
                seen[w] = u + 1;
                simple.emplace_back(u, w);
            }
        }
    }
    return simple;
}

/// A new root graph whose node with id i is node i of the edge list.
std::unique_ptr<svl::Graph> buildGraph(const EdgeVector& edges, std::size_t n) {
    std::unique_ptr<svl::Graph> g(svl::newGraph());
    std::vector<svl::node> nodes(n);
    for (auto& v : nodes) {
        v = g->newNode();
    }
    for (auto [u, v] : edges) {
        g->newEdge(nodes[u], nodes[v]);
    }
    return g;
}

/// Raised when a layout refuses a graph or fails; __init__.py finds out why.
struct LayoutRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

py::array_t<double> layoutEdges(const EdgeArray& array, std::uint64_t n,
                                const std::string& algorithm) {
    EdgeVector edges = readEdges(array, n);
    auto count = static_cast<std::size_t>(n);
    std::vector<double> xy(2 * count);
    std::string errorMessage;
    bool isDrawn = false;
    {
        py::gil_scoped_release release;
        std::unique_ptr<svl::Graph> g = buildGraph(simpleEdges(edges, count), count);
        EdgeVector().swap(edges);
        svl::LayoutProperty layout(g.get());
        isDrawn = svl::applyLayoutAlgorithm(g.get(), algorithm, &layout, errorMessage);
        if (isDrawn) {
            for (std::size_t i = 0; i < count; ++i) {
                svl::Coord c = layout.getNodeValue(svl::node(static_cast<std::uint32_t>(i)));
                xy[2 * i] = c.getX();
                xy[2 * i + 1] = c.getY();
            }
        }
    }
    if (!isDrawn) {
        throw LayoutRefused(errorMessage.empty() ? algorithm + " could not lay out the graph"
                                                 : errorMessage);
    }
    py::array_t<double> result({static_cast<py::ssize_t>(count), py::ssize_t{2}});
    std::copy(xy.begin(), xy.end(), result.mutable_data());
    return result;
}

bool isPlanarEdges(const EdgeArray& array, std::uint64_t n) {
    EdgeVector edges = readEdges(array, n);
    py::gil_scoped_release release;
    std::unique_ptr<svl::Graph> g = buildGraph(edges, static_cast<std::size_t>(n));
    return svl::PlanarityTest::isPlanar(g.get());
}

/// The planar rotation of the simple graph as (begin, neighbours): node v's neighbours in
/// counter-clockwise order are neighbours[begin[v]:begin[v + 1]]. None when not planar.
py::object rotationEdges(const EdgeArray& array, std::uint64_t n) {
    EdgeVector edges = readEdges(array, n);
    auto count = static_cast<std::size_t>(n);
    std::vector<unsigned> begin;
    std::vector<svl::node> neighbours;
    bool isPlanar = false;
    {
        py::gil_scoped_release release;
        std::unique_ptr<svl::Graph> g = buildGraph(simpleEdges(edges, count), count);
        std::unique_ptr<svl::PlanarConMap> map(svl::computePlanarConMap(g.get()));
        if (map) {
            isPlanar = true;
            map->getAllNeighbours(begin, neighbours);
        }
    }
    if (!isPlanar) {
        return py::none();
    }
    py::array_t<std::int64_t> b(static_cast<py::ssize_t>(begin.size()));
    py::array_t<std::int64_t> w(static_cast<py::ssize_t>(neighbours.size()));
    std::copy(begin.begin(), begin.end(), b.mutable_data());
    std::int64_t* out = w.mutable_data();
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        out[i] = neighbours[i].id;
    }
    return py::make_tuple(b, w);
}

/// The edges of a K5 or K3,3 subdivision in the simple graph, as a (k, 2) array; (0, 2) when
/// the graph is planar. The search is the framework's, as the tool uses it.
py::array_t<std::int64_t> witnessEdges(const EdgeArray& array, std::uint64_t n) {
    EdgeVector edges = readEdges(array, n);
    auto count = static_cast<std::size_t>(n);
    EdgeVector witness;
    {
        py::gil_scoped_release release;
        EdgeVector simple = simpleEdges(edges, count);
        EdgeVector().swap(edges);
        for (std::uint32_t e : svl::cli::kuratowskiWitness(simple, count)) {
            witness.push_back(simple[e]);
        }
    }
    py::array_t<std::int64_t> result({static_cast<py::ssize_t>(witness.size()), py::ssize_t{2}});
    std::int64_t* out = result.mutable_data();
    for (std::size_t i = 0; i < witness.size(); ++i) {
        out[2 * i] = witness[i].first;
        out[2 * i + 1] = witness[i].second;
    }
    return result;
}

/// Loads every plugin library of a folder; returns how many loaded and what the loader said.
std::pair<unsigned, std::string> loadPluginFolder(const std::string& directory) {
    std::ostringstream captured;
    std::string messages;
    svl::setErrorStream(&captured);
    unsigned loaded = svl::loadPlugins(directory, messages);
    svl::setErrorStream(nullptr);
    return {loaded, messages + captured.str()};
}

std::vector<std::string> layoutNames() {
    std::vector<std::string> names;
    for (const svl::PluginInfo& p : svl::PluginLister::availablePlugins()) {
        if (p.category == "Layout") {
            names.push_back(p.name);
        }
    }
    return names;
}

} // namespace

PYBIND11_MODULE(_sorvel, m) {
    m.doc() = "The compiled part of sorvel; use the functions of the sorvel package instead.";
    py::register_exception<LayoutRefused>(m, "LayoutRefused", PyExc_RuntimeError);
    m.def("layout", &layoutEdges, py::arg("edges"), py::arg("n"), py::arg("algorithm"),
          "Grid coordinates, as an (n, 2) float64 array, of the named layout of the simple "
          "graph underlying an (m, 2) int64 edge array; LayoutRefused with the layout's message "
          "when it refuses the graph.");
    m.def("is_planar", &isPlanarEdges, py::arg("edges"), py::arg("n"),
          "Whether the graph of an (m, 2) int64 edge array on nodes 0 .. n-1 is planar.");
    m.def("rotation", &rotationEdges, py::arg("edges"), py::arg("n"),
          "(begin, neighbours): every node's neighbours in counter-clockwise order in a planar "
          "embedding of the simple graph, or None when it is not planar.");
    m.def("witness", &witnessEdges, py::arg("edges"), py::arg("n"),
          "The (k, 2) edges of a K5 or K3,3 subdivision of the simple graph; (0, 2) if planar.");
    m.def("load_plugins", &loadPluginFolder, py::arg("directory"),
          "Loads a plugin folder; (how many libraries loaded, the loader's messages).");
    m.def("layouts", &layoutNames, "The names of the registered layouts, sorted.");
    m.attr("VERSION") = SVL_VERSION;
    m.attr("BUILD_PACKAGE_DIR") = SVL_PYTHON_BUILD_PACKAGE_DIR;
    m.attr("BUILD_PLUGIN_DIR") = SVL_PLUGIN_BUILD_DIR;
}
