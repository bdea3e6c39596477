#pragma once

#include <sorvel/PlanarConMap.h>

namespace svl {

/// The neighbours of n in a planar map, except cn, in the map's cyclic order around n,
/// starting with the one after cn. Yields nothing when `map` is not a PlanarConMap or cn is
/// not a neighbour of n. Where nextFaceEdge(map, e, targetOf(e)) leads to w,
/// NodeMapIterator(map, targetOf(e), w) yields sourceOf(e) first. Construction is O(degree).
class SVL_EXPORT NodeMapIterator final : public Iterator<node> {
public:
    NodeMapIterator(Graph* map, node cn, node n);
    bool hasNext() override;
    node next() override;

private:
    const PlanarConMap* m_map = nullptr;
    node m_center;
    node m_excluded;
    edge m_current;
    unsigned m_remaining = 0;
};

} // namespace svl
