/*
 * Keeps one Coord per node in a vector indexed by node id, where ids past its end read as
 * m_default.
 */
#include <sorvel/Assert.h>
#include <sorvel/LayoutProperty.h>

namespace svl {

PropertyInterface::~PropertyInterface() = default;

LayoutProperty::LayoutProperty(Graph* graph) : PropertyInterface(graph) {}

LayoutProperty::~LayoutProperty() = default;

void LayoutProperty::setNodeValue(node n, const Coord& c) {
    const Graph* g = getGraph();
    SVL_ASSERT(n.isValid() && (g == nullptr || g->isElement(n)));
    if (!n.isValid() || (g != nullptr && !g->isElement(n))) {
        return;
    }
    if (n.id >= m_values.size()) {
        // Sized to the id bound at once, so filling a whole layout reallocates once.
        const std::size_t bound = g != nullptr ? g->nodeIdBound() : 0;
        // With no graph the bound is 0, so a first write to id 5 makes six entries, five holding
        // m_default.
        m_values.resize(std::max<std::size_t>(bound, std::size_t{n.id} + 1), m_default);
    }
    m_values[n.id] = c;
}

Coord LayoutProperty::getNodeValue(node n) const {
    return n.id < m_values.size() ? m_values[n.id] : m_default;
}

void LayoutProperty::setAllNodeValue(const Coord& c) {
    m_default = c;
    // Emptying the vector makes each id read the new default.
    m_values.clear();
}

} // namespace svl
