// Layouts that misbehave on purpose, loaded by the tool's tests through --plugins, so that the
// paths for a faulty drawing and for coordinates beyond a float's exact range are exercised.
#include <sorvel/Algorithm.h>
#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>

#include <string>

namespace {

enum class Fault { COLLAPSE, FAR };

template <Fault F>
class FaultyLayout final : public svl::LayoutAlgorithm {
public:
    explicit FaultyLayout(const svl::PluginContext* c) : svl::LayoutAlgorithm(c) {}
    std::string name() const override { return F == Fault::COLLAPSE ? "Collapse" : "Far"; }
    std::string group() const override { return "Test"; }
    std::string author() const override { return "cli tests"; }
    std::string date() const override { return "01/01/2026"; }
    std::string info() const override { return "Broken on purpose"; }
    std::string release() const override { return "0.1"; }
    std::string sorvelRelease() const override { return "4.8"; }
    bool run() override {
        float x = 0;
        for (svl::node n : svl::iterate(graph->allNodes())) {
            // Collapse: every node on one point. Far: 2^24 + 1 apart, past a float's integers.
            result->setNodeValue(n, svl::Coord(x, 0));
            x += F == Fault::COLLAPSE ? 0.0f : 16777218.0f;
        }
        return true;
    }
};

template <Fault F>
class FaultyFactory final : public svl::FactoryInterface {
public:
    FaultyFactory() { svl::PluginLister::registerPlugin(this); }
    svl::Plugin* createPluginObject(svl::PluginContext* c) override {
        return new FaultyLayout<F>(c);
    }
};

FaultyFactory<Fault::COLLAPSE> g_collapse;
FaultyFactory<Fault::FAR> g_far;

} // namespace
