// A test library with two plugins: a layout that puts the nodes on a row, and an algorithm
// that is not a layout.

#include <sorvel/Algorithm.h>
#include <sorvel/PluginLister.h>

namespace {

// Places nodes by their position in the iteration over allNodes and refuses loops in check. A
// graph without edges passes check and fails in run, so the two kinds of refusal can be tested
// apart.
class RowLayout final : public svl::LayoutAlgorithm {
public:
    explicit RowLayout(svl::PluginContext* context) : svl::LayoutAlgorithm(context) {}
    std::string name() const override { return "TestRow"; }
    std::string group() const override { return "Test"; }
    std::string author() const override { return "core tests"; }
    std::string date() const override { return "01/01/2026"; }
    std::string info() const override { return "Nodes in a row"; }
    std::string release() const override { return "2.3"; }
    std::string sorvelRelease() const override { return "4.8"; }
    // Sets errorMessage just before returning false and leaves it untouched when the graph is
    // accepted.
    bool check(std::string& errorMessage) override {
        for (svl::edge e : svl::iterate(graph->allEdges())) {
            if (graph->sourceOf(e) == graph->targetOf(e)) {
                errorMessage = "TestRow refuses loops";
                return false;
            }
        }
        return true;
    }
    // Fails on graphs without edges, so that a failing run can be tested.
    bool run() override {
        // Returns before the first setNodeValue, so a failed run leaves the result as it was.
        if (graph->edgeCount() == 0) {
            return false;
        }
        // The first three nodes get (0, 0), (1, 0) and (2, 0).
        float x = 0;
        for (svl::node n : svl::iterate(graph->allNodes())) {
            result->setNodeValue(n, svl::Coord(x, 0));
            x += 1;
        }
        return true;
    }
};

class Counter final : public svl::Algorithm {
public:
    explicit Counter(svl::PluginContext* context) : svl::Algorithm(context) {}
    std::string name() const override { return "TestCounter"; }
    std::string group() const override { return "Test"; }
    std::string author() const override { return "core tests"; }
    std::string date() const override { return "01/01/2026"; }
    std::string info() const override { return "Counts nothing"; }
    std::string release() const override { return "1.0"; }
    std::string sorvelRelease() const override { return "4.8"; }
    bool run() override { return true; }
};

// Constructing a factory registers it, so the static objects below register their plugins while
// the library is being loaded, with no further call.
template <class P>
class Factory final : public svl::FactoryInterface {
public:
    Factory() { svl::PluginLister::registerPlugin(this); }
    // The factory keeps no pointer to the new plugin, so whoever receives it has to delete it.
    svl::Plugin* createPluginObject(svl::PluginContext* context) override { return new P(context); }
};

// Static objects in one source file are built from top to bottom, so TestRow registers before
// TestCounter.
Factory<RowLayout> rowFactory;
Factory<Counter> counterFactory;

} // namespace
