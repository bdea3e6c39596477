#pragma once

#include <sorvel/Coord.h>
#include <sorvel/Graph.h>

#include <vector>

namespace svl {

/// What every property has in common: the graph it is bound to.
class SVL_EXPORT PropertyInterface {
public:
    explicit PropertyInterface(Graph* graph) : m_graph(graph) {}
    PropertyInterface(const PropertyInterface&) = delete;
    PropertyInterface& operator=(const PropertyInterface&) = delete;
    virtual ~PropertyInterface();
    Graph* getGraph() const { return m_graph; }

private:
    Graph* m_graph;
};

/// One Coord per node of a graph; a node never set reads (0, 0, 0). 12 bytes per node id.
class SVL_EXPORT LayoutProperty final : public PropertyInterface {
public:
    explicit LayoutProperty(Graph* graph);
    ~LayoutProperty() override;
    /// Stores c for n; n is a node of the bound graph. O(1) amortised.
    void setNodeValue(node n, const Coord& c);
    /// The value of n, (0, 0, 0) when never set. O(1).
    Coord getNodeValue(node n) const;
    /// Every node reads c from now on.
    void setAllNodeValue(const Coord& c);

private:
    std::vector<Coord> m_values;
    Coord m_default;
};

} // namespace svl
