/*
 * Counts the allocations made through operator new and makes a chosen one fail. The forms of
 * operator new defined here end in allocate, which asks shouldFail before touching malloc, and the
 * forms of operator delete end in release. Both sides share process-wide atomics with the
 * AllocationFaults methods, which arm the fault and read the results.
 */
#include "AllocationFaults.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// Replacing the global allocation functions in the executable reroutes the shared libraries
// too, since they bind operator new dynamically; the executable exports these (ENABLE_EXPORTS)
// so that a plugin opened later binds to them as well. Blocks come from malloc, so the
// sanitizers still see every block and report leaks.

namespace {

// Index of the next allocation. It advances while disarmed too, and for allocations that are made
// to fail.
std::atomic<std::uint64_t> g_count{0};
std::atomic<std::int64_t> g_live{0};
std::atomic<bool> g_armed{false};
std::atomic<bool> g_persistent{false};
std::atomic<bool> g_fired{false};
std::atomic<std::uint64_t> g_failAt{0};

// Counts before looking at g_armed, so an undisturbed run can measure how many allocations there
// are to fail.
bool shouldFail() {
    const std::uint64_t index = g_count.fetch_add(1, std::memory_order_relaxed);
    if (!g_armed.load(std::memory_order_relaxed)) {
        return false;
    }
    const std::uint64_t target = g_failAt.load(std::memory_order_relaxed);
    // With g_count at 10, failAt(2) gives target 12: indices 10 and 11 succeed and 12 fails. Index
    // 13 fails only if the fault is persistent.
    if (index == target || (g_persistent.load(std::memory_order_relaxed) && index > target)) {
        g_fired.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

void* allocate(std::size_t size, std::size_t alignment) {
    if (shouldFail()) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be mistaken for exhausted memory below, while
    // operator new must return a non-null pointer.
    if (size == 0) {
        size = 1;
    }
    void* p = nullptr;
    // malloc guarantees alignment only up to max_align_t. Memory from either branch can be given
    // to free, so release needs no alignment.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    // Reached only with a real block, so a failed allocation does not show up as a leak.
    g_live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void release(void* p) noexcept {
    // Deleting null is legal and must not lower the live count.
    if (p != nullptr) {
        g_live.fetch_sub(1, std::memory_order_relaxed);
        std::free(p);
    }
}

// Goes through allocate so that nothrow allocations are counted and can fail too; the exception
// becomes the null these forms must return.
void* allocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

constexpr std::size_t PLAIN = alignof(std::max_align_t);

} // namespace

namespace svl::test {

// Disarms first and arms last, so the fault is never active with half-set fields. The target is an
// absolute index, so resetCount belongs before this call: after failAt(3) at count 50 the target
// is 53, and a reset would put it 53 allocations away.
void AllocationFaults::failAt(std::uint64_t n, bool persistent) {
    g_armed.store(false);
    g_fired.store(false);
    g_persistent.store(persistent);
    g_failAt.store(g_count.load() + n);
    g_armed.store(true);
}

// Leaves g_fired alone, so hasFired still answers after disarming.
void AllocationFaults::disarm() {
    g_armed.store(false);
}

bool AllocationFaults::hasFired() {
    return g_fired.load();
}

// Leaves g_live alone, since blocks allocated earlier may still be in use.
void AllocationFaults::resetCount() {
    g_count.store(0);
}

std::uint64_t AllocationFaults::count() {
    return g_count.load();
}

std::int64_t AllocationFaults::liveBlocks() {
    return g_live.load();
}

} // namespace svl::test

// The exported names must be these exact global functions, hence no namespace and no
// visibility attribute beyond the executable's export of all symbols.
void* operator new(std::size_t size) {
    return allocate(size, PLAIN);
}
void* operator new[](std::size_t size) {
    return allocate(size, PLAIN);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size, PLAIN);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size, PLAIN);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size, static_cast<std::size_t>(a));
}

// The size, alignment and nothrow arguments of the other forms are ignored, since free needs only
// the pointer.
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
// The nothrow forms are called when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
