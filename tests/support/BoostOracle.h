#pragma once

#include "Generators.h"

namespace svl::test {

/// Planarity by Boost's Boyer-Myrvold test, an oracle independent of our own code. Loops and
/// repeated edges are dropped first, as they do not change planarity. O(n + m log m).
bool boostIsPlanar(const EdgeList& g);

} // namespace svl::test
