#pragma once

#include <sorvel/SorvelExport.h>

namespace svl::detail {
/// Reports a broken precondition and aborts; never returns.
[[noreturn]] SVL_EXPORT void assertionFailed(const char* expression, const char* file, int line);
} // namespace svl::detail

// A caller's mistake stops a debug build at once; a release build goes on with the defined,
// harmless result that each operation documents.
#if !defined(NDEBUG) || defined(SVL_ASSERTIONS)
#define SVL_ASSERT(cond)                                                                           \
    ((cond) ? static_cast<void>(0) : ::svl::detail::assertionFailed(#cond, __FILE__, __LINE__))
#else
#define SVL_ASSERT(cond) static_cast<void>(0)
#endif

#if defined(SVL_EXPENSIVE_CHECKS)
#define SVL_EXPENSIVE_ASSERT(cond) SVL_ASSERT(cond)
#else
#define SVL_EXPENSIVE_ASSERT(cond) static_cast<void>(0)
#endif
