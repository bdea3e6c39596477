/*
 * Sends error messages to a replaceable stream, std::cerr by default, and aborts the process when
 * an assertion fails.
 */
#include <sorvel/Assert.h>
#include <sorvel/Error.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace svl {
namespace {
std::ostream* errorStream = nullptr;
} // namespace

std::ostream& error() {
    return errorStream != nullptr ? *errorStream : std::cerr;
}

// The stream is borrowed and must outlive its use; null restores std::cerr.
void setErrorStream(std::ostream* stream) {
    errorStream = stream;
}

namespace detail {
void assertionFailed(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
    std::abort();
}
} // namespace detail
} // namespace svl
