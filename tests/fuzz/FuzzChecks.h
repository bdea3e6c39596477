#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace svl::fuzz {

/// Stops the run so that libFuzzer keeps the input as a crash, with the broken property (and
/// what the code under test said) on standard error.
[[noreturn]] inline void fail(const char* what, const char* file, int line,
                              const std::string& detail) {
    std::fprintf(stderr, "%s:%d: fuzz property broken: %s\n", file, line, what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  %s\n", detail.c_str());
    }
    std::abort();
}

/// A property whose fault is known and reported but not fixed yet: said once per process on
/// standard error (run-fuzz lists these lines), without stopping the run, so that fuzzing goes
/// on finding other faults meanwhile.
inline void noteKnownFault(const char* what, const char* file, int line,
                           const std::string& detail) {
    static bool isNoted = false;
    if (!isNoted) {
        isNoted = true;
        std::fprintf(stderr, "%s:%d: known fault, not stopping: %s\n  %s\n", file, line, what,
                     detail.c_str());
    }
}

} // namespace svl::fuzz

// A macro, so that the message can quote the broken condition and its place.
#define SVL_FUZZ_KNOWN(cond, detail)                                                               \
    ((cond) ? static_cast<void>(0)                                                                 \
            : ::svl::fuzz::noteKnownFault(#cond, __FILE__, __LINE__, (detail)))
#define SVL_FUZZ_REQUIRE(cond, detail)                                                             \
    ((cond) ? static_cast<void>(0) : ::svl::fuzz::fail(#cond, __FILE__, __LINE__, (detail)))
