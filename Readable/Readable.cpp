// The frame around the readable layout: the user's graph is split into connected components,
// each copied into a graph of its own, drawn by Kessan (the fallback) and embedded; the engine
// improves the drawing, every candidate is snapped and checked exactly, and the checked
// drawings are packed side by side. The user's graph is only read.

#include "Readable.h"

#include <sorvel/Categories.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PlanarityTest.h>
#include <sorvel/SimpleTest.h>

#include <algorithm>
#include <utility>

#include "Frame.h"

// Defined after the category constants of <sorvel/Categories.h>, which a unit builds in order.
ReadableFactory ReadableFactoryInitializer;

namespace svl::readable {
namespace {

EngineFunction& engineOverride() {
    static EngineFunction engine;
    return engine;
}

std::vector<Point> runEngine(const EmbeddedGraph& g, const std::vector<Point>& fallback,
                             const PlaneCheck& isPlane) {
    const EngineFunction& engine = engineOverride();
    return engine ? engine(g, fallback, isPlane) : layoutReadable(g, fallback, isPlane);
}

} // namespace

void setEngineForTesting(EngineFunction engine) {
    engineOverride() = std::move(engine);
}

void layOutComponent(const ComponentInput& input, const LocalEdges& edges,
                     std::vector<GridPoint>& out) {
    std::vector<Point> fallback;
    std::vector<GridPoint> snappedFallback;
    snapCheckedGrid(input.kessan, edges, fallback, snappedFallback);
    std::vector<GridPoint> scratch;
    const std::size_t nodeCount = fallback.size();
    const PlaneCheck isPlane = [&edges, &scratch, nodeCount](const std::vector<Point>& points) {
        return points.size() == nodeCount && snapPlane(points, edges, scratch);
    };
    const std::vector<Point> drawn = runEngine(input.embedded, fallback, isPlane);
    const bool isFallback =
        drawn.size() == fallback.size() &&
        std::equal(drawn.begin(), drawn.end(), fallback.begin(),
                   [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; });
    if (!isFallback && drawn.size() == fallback.size() && snapPlane(drawn, edges, out)) {
        return;
    }
    out = std::move(snappedFallback);
}

} // namespace svl::readable

ReadableFactory::ReadableFactory() {
    svl::PluginLister::registerPlugin(this);
}

svl::Plugin* ReadableFactory::createPluginObject(svl::PluginContext* context) {
    return new Readable(context);
}

Readable::Readable(const svl::PluginContext* context) : svl::LayoutAlgorithm(context) {}

Readable::~Readable() = default;

std::string Readable::name() const {
    return "Readable";
}
std::string Readable::group() const {
    return "Planar";
}
std::string Readable::author() const {
    return "The Sorvel and Kessan developers";
}
std::string Readable::date() const {
    return "24/12/2026";
}
std::string Readable::info() const {
    return "Stable";
}
std::string Readable::release() const {
    return "1.0";
}
std::string Readable::sorvelRelease() const {
    return "4.8";
}

bool Readable::check(std::string& errorMessage) {
    // Kessan's test and message: Kessan draws every component first, so Readable can take
    // exactly what Kessan takes.
    if (graph != nullptr && svl::PlanarityTest::isPlanar(graph) &&
        svl::SimpleTest::isSimple(graph)) {
        return true;
    }
    errorMessage = "The graph must be planar simple";
    return false;
}

bool Readable::run() {
    using namespace svl::readable;
    if (graph == nullptr || result == nullptr) {
        return false;
    }
    // run may come without check. Components of up to three nodes never reach Kessan, which
    // would refuse their loops and repeated edges; planarity is settled by each component's
    // embedding below.
    if (!svl::SimpleTest::isSimple(graph)) {
        return false;
    }
    const svl::GraphComponents components = splitComponents(*graph);
    std::vector<svl::GridPoint> points(components.nodes.size());
    LocalEdges edges;
    std::vector<svl::GridPoint> drawn;
    for (std::uint32_t c = 0; c < components.count(); ++c) {
        const std::uint32_t first = components.nodeBegin[c];
        const std::uint32_t size = components.nodeBegin[c + 1] - first;
        edges.assign(components.edges.begin() + components.edgeBegin[c],
                     components.edges.begin() + components.edgeBegin[c + 1]);
        if (size <= 3) {
            drawn = placeSmallComponent(size, edges);
        } else {
            ComponentInput input;
            if (!prepareComponent(size, edges, input)) {
                return false;
            }
            layOutComponent(input, edges, drawn);
        }
        std::copy(drawn.begin(), drawn.end(), points.begin() + first);
    }
    return packAndWrite(components, std::move(points), *result);
}
