#pragma once

#include <vector>

namespace svl::detail {

/// The addresses of every registered factory, so the loader can tell which library registered
/// what (a factory lives in the library that defines it).
std::vector<const void*> registeredFactories();

} // namespace svl::detail
