#pragma once

#include <sorvel/Algorithm.h>
#include <sorvel/PluginLister.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine.h"
#include "ReadableExport.h"

/// Crossing-free straight-line drawings meant to be looked at. Accepts what Kessan accepts
/// (planar simple graphs); lays out each connected component on its own, starting from Kessan's
/// drawing of it, and packs the components side by side. Every result is snapped to the
/// integer grid and checked with exact arithmetic before it is written; the user's graph is
/// never changed, not even for the time of the call.
class READABLE_EXPORT Readable : public svl::LayoutAlgorithm {
public:
    explicit Readable(const svl::PluginContext* context);
    ~Readable() override;

    std::string name() const override;
    std::string group() const override;
    std::string author() const override;
    std::string date() const override;
    std::string info() const override;
    std::string release() const override;
    std::string sorvelRelease() const override;

    /// True for a planar simple graph; otherwise false with Kessan's message.
    bool check(std::string& errorMessage) override;
    /// Writes one integer coordinate per node into `result`. False, with nothing written, when
    /// the graph is not planar and simple, when there is no graph or no layout property, or
    /// when not even Kessan's drawing of a component passes the exact check. Only a graph whose
    /// Kessan grid already passes 2^24 gets coordinates a float holds only rounded, as Kessan's.
    bool run() override;
};

class READABLE_EXPORT ReadableFactory : public svl::FactoryInterface {
public:
    /// Hands this factory to the registry.
    ReadableFactory();
    svl::Plugin* createPluginObject(svl::PluginContext* context) override;
};

/// Registers the plugin while the library loads.
extern READABLE_EXPORT ReadableFactory ReadableFactoryInitializer;

namespace svl::readable {

using EngineFunction = std::function<std::vector<Point>(
    const EmbeddedGraph&, const std::vector<Point>&, const PlaneCheck&)>;

/// For the frame's tests: every later run calls `engine` in place of layoutReadable, so a test
/// can hand back drawings that must fail the frame's checks. An empty function restores the
/// engine. Not for concurrent use with a running layout.
READABLE_EXPORT void setEngineForTesting(EngineFunction engine);

} // namespace svl::readable
