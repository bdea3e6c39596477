#pragma once

#include <sorvel/PlanarConMap.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ArrayAllocator.h"
#include "GraphImpl.h"

namespace svl::detail {

/// Our planar map: a root copy of the graph it was built from whose incidence orders are the
/// rotation of a planar embedding. Faces are traced on demand in O(n + m) and kept until the
/// map's own structure changes.
class SVL_EXPORT PlanarConMapImpl final : public GraphImpl<PlanarConMap> {
public:
    /// A copy of `source` with node v's incidence order replaced by
    /// rotation[first[v]] .. rotation[first[v + 1] - 1] (edge ends of source).
    /// Keeps `first` and `rotation`.
    PlanarConMapImpl(const Graph& source, const IdArray& nodes, IdArray first, IdArray rotation);

    Iterator<Face>* getFaces() override;
    Iterator<node>* getFaceNodes(Face f) override;
    Iterator<edge>* getFaceEdges(Face f) override;
    unsigned faceCount() override;
    void getAllFaceNodes(std::vector<unsigned>& begin, std::vector<node>& nodes) override;
    void getAllNeighbours(std::vector<unsigned>& begin, std::vector<node>& neighbours) override;
    edge succCycleEdge(edge e, node n) const override;
    edge predCycleEdge(edge e, node n) const override;

    /// Marks the faces stale and lets the rotation array go: once the map has changed it no
    /// longer describes it, and freeing cannot fail, so removals still allocate nothing.
    void structureChanged() override;

    /// False, with the broken invariant named in `why`, when the graph structure is
    /// inconsistent or the faces do not trace every edge end exactly once along the rotation.
    /// Traces the faces first if they are stale. O(n + m).
    bool checkInvariants(std::string& why);

    /// The end after x around its node, wrapping.
    std::uint32_t succEnd(std::uint32_t x) const {
        const std::uint32_t next = m_core.nextEnd(x);
        return next != INVALID_ID ? next : m_core.firstEnd(m_core.endNode(x));
    }
    std::uint32_t predEnd(std::uint32_t x) const {
        const std::uint32_t prev = m_core.prevEnd(x);
        return prev != INVALID_ID ? prev : m_core.lastEnd(m_core.endNode(x));
    }

    /// Faces as runs of darts: face f leaves the nodes of its walk along the ends
    /// faceDarts()[faceBegin()[f]] .. faceDarts()[faceBegin()[f + 1] - 1].
    const IdArray& faceBegin() {
        ensureFaces();
        return m_faceBegin;
    }
    const IdArray& faceDarts() {
        ensureFaces();
        return m_faceDarts;
    }

private:
    void ensureFaces();
    /// Every face in the order getFaces numbers them, as runs of darts from faceBegin[f] on;
    /// the darts are end ids or nodes, built from the end; the arrays are the map's own or a
    /// caller's. Replaces both arrays' contents.
    template <class Begins, class Darts>
    void traceFaces(Begins& faceBegin, Darts& darts) const;
    /// The end of e at n (the source end of a loop); INVALID_ID when e is not incident to n.
    std::uint32_t endAt(edge e, node n) const;

    // The rotation the map was built from, as one array by node id: while the map is
    // unchanged (version m_rotationVersion) it is read in sequence instead of along the
    // incidence lists, whose links jump across memory.
    IdArray m_rotationFirst;
    IdArray m_rotation;
    std::uint64_t m_rotationVersion = 0;

    bool m_facesValid = false;
    IdArray m_faceBegin;
    IdArray m_faceDarts;
};

} // namespace svl::detail
