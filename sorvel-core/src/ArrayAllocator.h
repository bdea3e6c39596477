#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace svl::detail {

/// Allocates arrays of 2 MiB and more on huge-page boundaries and asks the kernel to back them
/// with huge pages: the graph core, the planarity engine and the block pass read and write
/// their arrays at places scattered by the node ids, and with 4 KiB pages nearly every such
/// access of a graph of 10^6 nodes would also miss the TLB. Those arrays are mapped from the
/// system and unmapped when freed. Through the heap, a freed array of up to 32 MiB stays
/// resident (glibc raises its mapping threshold to the size of every mapped block it frees),
/// and a layout that builds and drops arrays of the graph's size pass after pass would keep all
/// of them: with its own mappings a 10^6-node triangulation peaks a quarter lower. Smaller
/// arrays come from operator new, so the allocation-failure tests, whose graphs are small,
/// reach them; a mapping that fails throws std::bad_alloc alike. `MIN_HUGE` is the smallest
/// array put on huge pages: short-lived arrays pay for zeroing whole huge pages at once, so they
/// may ask for more.
inline constexpr std::size_t HUGE_PAGE = std::size_t{1} << 21;

inline std::size_t hugePagesFor(std::size_t bytes) {
    return (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
}

inline void* mapOnHugePages(std::size_t bytes) {
    if (bytes > SIZE_MAX - 2 * HUGE_PAGE) {
        throw std::bad_alloc();
    }
    // Mapped one huge page longer, then trimmed at both ends to the aligned part.
    const std::size_t size = hugePagesFor(bytes);
    void* raw =
        mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HUGE_PAGE - 1) & ~std::uintptr_t{HUGE_PAGE - 1};
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const std::size_t tail = start + HUGE_PAGE - aligned;
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    }
#if defined(MADV_HUGEPAGE)
    // Only a hint: where huge pages are off or unsupported the array works as it is.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

template <class T, std::size_t MIN_HUGE = HUGE_PAGE>
struct ArrayAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = ArrayAllocator<U, MIN_HUGE>;
    };
    ArrayAllocator() = default;
    template <class U>
    constexpr ArrayAllocator(const ArrayAllocator<U, MIN_HUGE>&) noexcept {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < MIN_HUGE) {
            return std::allocator<T>().allocate(n);
        }
        return static_cast<T*>(mapOnHugePages(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < MIN_HUGE) {
            std::allocator<T>().deallocate(p, n);
        } else {
            munmap(p, hugePagesFor(n * sizeof(T)));
        }
    }
    friend bool operator==(const ArrayAllocator&, const ArrayAllocator&) { return true; }
};

template <class T, std::size_t MIN_HUGE = HUGE_PAGE>
using Array = std::vector<T, ArrayAllocator<T, MIN_HUGE>>;

/// Node and end ids by the graph's size: freed, they go back to the system at once, so the
/// arrays of one pass do not stay resident under the next.
using IdArray = Array<std::uint32_t>;

} // namespace svl::detail
