#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace svl::detail {

/// Allocates arrays of 2 MiB and more on huge-page boundaries and asks the kernel to back them
/// with huge pages: the graph core, the planarity engine and the block pass read and write
/// their arrays at places scattered by the node ids, and with 4 KiB pages nearly every such
/// access of a graph of 10^6 nodes would also miss the TLB. Smaller arrays come from the
/// ordinary heap. Both go through operator new, so allocation failures throw and the
/// allocation-failure tests reach every array. `MIN_HUGE` is the smallest array put on huge
/// pages: short-lived arrays pay for zeroing whole huge pages at once, so they may ask for more.
inline constexpr std::size_t HUGE_PAGE = std::size_t{1} << 21;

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
        void* p = ::operator new (bytes, std::align_val_t{HUGE_PAGE});
#if defined(MADV_HUGEPAGE)
        // Only a hint: where huge pages are off or unsupported the array works as it is.
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < MIN_HUGE) {
            std::allocator<T>().deallocate(p, n);
        } else {
            ::operator delete (p, std::align_val_t{HUGE_PAGE});
        }
    }
    friend bool operator==(const ArrayAllocator&, const ArrayAllocator&) { return true; }
};

template <class T, std::size_t MIN_HUGE = HUGE_PAGE>
using Array = std::vector<T, ArrayAllocator<T, MIN_HUGE>>;

} // namespace svl::detail
