// A test library whose only plugin takes a name the layout test library registers too.

#include <sorvel/Algorithm.h>
#include <sorvel/PluginLister.h>

namespace {

// Shares the name TestRow with the layout test library but differs in group and release (Rival and
// 9.9 against Test and 2.3), so a test can tell which of the two a lookup by name describes.
class Rival final : public svl::LayoutAlgorithm {
public:
    explicit Rival(svl::PluginContext* context) : svl::LayoutAlgorithm(context) {}
    std::string name() const override { return "TestRow"; }
    std::string group() const override { return "Rival"; }
    std::string author() const override { return "core tests"; }
    std::string date() const override { return "01/01/2026"; }
    std::string info() const override { return "Never registered"; }
    std::string release() const override { return "9.9"; }
    std::string sorvelRelease() const override { return "4.8"; }
    bool run() override { return false; }
};

class RivalFactory final : public svl::FactoryInterface {
public:
    // Runs while the library is being loaded, when rivalFactory is built, so the name clash arises
    // at that point.
    RivalFactory() { svl::PluginLister::registerPlugin(this); }
    svl::Plugin* createPluginObject(svl::PluginContext* context) override {
        return new Rival(context);
    }
};

RivalFactory rivalFactory;

} // namespace
