#pragma once

#include <kessan/KessanExport.h>
#include <sorvel/Algorithm.h>
#include <sorvel/MutableContainer.h>
#include <sorvel/PluginLister.h>

#include <string>
#include <vector>

/// The planar straight-line layout on the integer grid. Accepts planar simple graphs; the
/// graph is triangulated for the time of the call and keeps exactly its own elements.
class KESSAN_EXPORT Kessan : public svl::LayoutAlgorithm {
public:
    explicit Kessan(const svl::PluginContext* context);
    ~Kessan() override;

    std::string name() const override;
    std::string group() const override;
    std::string author() const override;
    std::string date() const override;
    std::string info() const override;
    std::string release() const override;
    std::string sorvelRelease() const override;

    /// True for a planar simple graph; otherwise false with the message replaced.
    bool check(std::string& errorMessage) override;
    /// Writes one coordinate per node into `result`. False, with nothing written and the graph
    /// as it was, for a graph of more than three nodes that is not planar and simple, or when
    /// there is no graph or no layout property.
    bool run() override;

    /// Places every node of the planar map `map` by the shift method along the canonical
    /// order `order` and writes the coordinates into `result`. Linear in the size of the map.
    /// False, with nothing written, when `order` is not a canonical ordering of the map (a node
    /// missing or repeated, or a node whose earlier neighbours are fewer than two or not
    /// consecutive on the contour).
    bool drawFPP(svl::Graph* map, const std::vector<svl::node>& order);

    /// Turns the offsets of the tree below `v` (its parent at absolute x `delta`) into
    /// absolute x values: pre-order, left before right, with a stack of its own, so a tree as
    /// deep as the graph is fine. `left` and `right` must form a tree; the invalid `v` does
    /// nothing.
    void accumulateOffset(svl::node v, int delta, svl::MutableContainer<int>& deltaX,
                          const svl::MutableContainer<svl::node>& left,
                          const svl::MutableContainer<svl::node>& right);
};

class KESSAN_EXPORT KessanFactory : public svl::FactoryInterface {
public:
    /// Hands this factory to the registry.
    KessanFactory();
    svl::Plugin* createPluginObject(svl::PluginContext* context) override;
};

/// Registers the plugin while the library loads.
extern KESSAN_EXPORT KessanFactory KessanFactoryInitializer;
