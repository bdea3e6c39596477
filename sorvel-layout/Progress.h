#pragma once

#include <chrono>
#include <string>

namespace svl::cli {

/// Times the stages of a run and, when asked to show them, announces each on standard error so
/// that a long layout never looks hung.
class Progress {
public:
    /// Lines are written only when `isShown`; the caller decides (a terminal and a big graph).
    explicit Progress(bool isShown) : m_isShown(isShown) {}
    void setShown(bool isShown) { m_isShown = isShown; }
    void begin(const std::string& what);
    /// Ends the current stage; its time in seconds.
    double end();

private:
    using Clock = std::chrono::steady_clock;
    bool m_isShown;
    Clock::time_point m_start;
};

} // namespace svl::cli
