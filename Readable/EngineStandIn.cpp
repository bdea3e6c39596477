// Stands in for the layout engine while its folder is absent: the frame then returns
// Kessan's drawing, snapped and checked like any other.

#include "Engine.h"

namespace svl::readable {

std::vector<Point> layoutReadable(const EmbeddedGraph&, const std::vector<Point>& fallback,
                                  const PlaneCheck&) {
    return fallback;
}

} // namespace svl::readable
