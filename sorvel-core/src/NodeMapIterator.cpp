/*
 * Yields the neighbours of n in the map's cyclic edge order, starting after an edge to cn and
 * leaving cn out.
 */
#include <sorvel/NodeMapIterator.h>

namespace svl {

NodeMapIterator::NodeMapIterator(Graph* map, node cn, node n) : m_center(n), m_excluded(cn) {
    const auto* m = dynamic_cast<const PlanarConMap*>(map);
    if (m == nullptr || !m->isElement(n)) {
        return;
    }
    for (edge e : iterate(m->incidentEdges(n))) {
        if (m->oppositeOf(e, n) == cn) {
            m_current = e;
            break;
        }
    }
    if (!m_current.isValid()) {
        return;
    }
    m_map = m;
    // The starting edge is not counted: at degree 4, three steps complete the turn.
    m_remaining = m->degreeOf(n) - 1;
}

// Edges to cn are skipped here and not in next(), so call this before each next(); repeating it
// moves no further.
bool NodeMapIterator::hasNext() {
    while (m_remaining > 0) {
        const edge following = m_map->succCycleEdge(m_current, m_center);
        if (m_map->oppositeOf(following, m_center) != m_excluded) {
            return true;
        }
        // A second edge to cn: cn is not yielded.
        m_current = following;
        --m_remaining;
    }
    return false;
}

node NodeMapIterator::next() {
    m_current = m_map->succCycleEdge(m_current, m_center);
    --m_remaining;
    return m_map->oppositeOf(m_current, m_center);
}

} // namespace svl
