#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "planarity/LeftRight.h"

namespace svl::detail::planarity {

/// Puts arrays of 2 MiB and more on huge-page boundaries and asks the kernel for huge pages,
/// as the graph core does for its own arrays: the block pass and the biconnection read and
/// write theirs at places scattered by the node ids, and with 4 KiB pages nearly every such
/// access of a graph of 10^6 nodes would also miss the TLB. Failures throw, as operator new.
template <class T>
struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t HUGE_PAGE = std::size_t{1} << 21;
    HugePageAllocator() = default;
    template <class U>
    constexpr HugePageAllocator(const HugePageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < HUGE_PAGE) {
            return std::allocator<T>().allocate(n);
        }
        void* p = ::operator new (bytes, std::align_val_t{HUGE_PAGE});
        // Only a hint: without huge pages the array works as it is.
        madvise(p, bytes, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < HUGE_PAGE) {
            std::allocator<T>().deallocate(p, n);
        } else {
            ::operator delete (p, std::align_val_t{HUGE_PAGE});
        }
    }
    friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};

template <class T>
using LargeArray = std::vector<T, HugePageAllocator<T>>;

/// The blocks (biconnected components) of a graph given as an adjacency array.
struct Blocks {
    /// The block of each edge, indexed by edge id; NONE for loops and ids without edges.
    LargeArray<std::uint32_t> blockOfEdge;
    std::uint32_t blockCount = 0;
    /// The number of connected components among `nodes`.
    std::uint32_t componentCount = 0;
    std::uint32_t cutVertexCount = 0;
    /// The first node of each connected component in `nodes` order, where its search began.
    std::vector<std::uint32_t> roots;
};

/// Hopcroft and Tarjan's lowpoint method with an edge stack, run from each of `nodes` not yet
/// reached, in that order. Loops belong to no block; parallel edges share one. Blocks are
/// numbered in the order they close. O(n + m), no recursion; besides the result it keeps 5
/// bytes per node and 24 per node on the current search path.
Blocks findBlocks(const Adjacency& g, const std::vector<std::uint32_t>& nodes);

} // namespace svl::detail::planarity
