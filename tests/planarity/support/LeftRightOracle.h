#pragma once

#include <cstdint>
#include <vector>

#include "planarity/LeftRight.h"

/// The left-right engine's answers as they were before its rework for speed, for the tests
/// to hold the engine to: same contract as detail::planarity::isPlanar and embed.
namespace svl::test::leftright_oracle {

bool isPlanar(const detail::planarity::Adjacency& g);
bool embed(const detail::planarity::Adjacency& g, std::vector<std::uint32_t>& rotation);

} // namespace svl::test::leftright_oracle
