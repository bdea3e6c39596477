#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Generators.h"

namespace svl::test {

/// "K5" or "K3,3" when `witness` is a subdivision of it made of distinct edges of `input`
/// (either direction); otherwise "" and `why` names the first fault found. Checks the whole
/// structure (branch nodes, the paths between them, which pairs they join), not only degrees.
/// O(k log k + m log m), no recursion.
std::string kuratowskiKindIn(const EdgeList& input,
                             const std::vector<std::pair<unsigned, unsigned>>& witness,
                             std::string& why);

} // namespace svl::test
