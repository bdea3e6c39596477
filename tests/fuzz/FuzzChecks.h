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

} // namespace svl::fuzz

// A macro, so that the message can quote the broken condition and its place.
#define SVL_FUZZ_REQUIRE(cond, detail)                                                             \
    ((cond) ? static_cast<void>(0) : ::svl::fuzz::fail(#cond, __FILE__, __LINE__, (detail)))
