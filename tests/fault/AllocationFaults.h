#pragma once

#include <cstdint>

namespace svl::test {

/// Control of the global operator new that AllocationFaults.cpp puts into the executable that
/// links it: every allocation of the process, in the libraries and plugins too, is counted, and
/// one of them can be made to throw std::bad_alloc. Meant for a single-threaded test that arms
/// the fault around one call and disarms it before checking anything.
class AllocationFaults {
public:
    /// From now on, the allocation with index `n` (0 = the next one) throws std::bad_alloc.
    /// With `persistent`, every allocation after it throws as well, as when memory is gone;
    /// otherwise only that one fails and the rest succeed again.
    static void failAt(std::uint64_t n, bool persistent = false);
    /// No further allocation fails.
    static void disarm();
    /// Whether the armed fault has been thrown since the last failAt.
    static bool hasFired();

    /// Sets the counter of allocations to 0.
    static void resetCount();
    /// Allocations since the last resetCount.
    static std::uint64_t count();

    /// Blocks allocated through operator new and not yet freed, over the whole process.
    static std::int64_t liveBlocks();
};

} // namespace svl::test
