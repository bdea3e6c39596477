/*
 * Stage timing on a monotonic clock: begin() stores the start and end() measures from it, so a
 * second begin() simply restarts the measurement.
 */
#include "Progress.h"

#include <cstdio>

namespace svl::cli {

void Progress::begin(const std::string& what) {
    m_start = Clock::now();
    if (m_isShown) {
        std::fprintf(stderr, "sorvel-layout: %s ...", what.c_str());
        std::fflush(stderr);
    }
}

double Progress::end() {
    double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    if (m_isShown) {
        std::fprintf(stderr, " %.2f s\n", seconds);
    }
    return seconds;
}

} // namespace svl::cli
