// Every allocation of the process can be made to fail once, at a chosen count, so that run
// meets an exception at each point where it can get one.

#include <sorvel/Algorithm.h>
#include <sorvel/LayoutProperty.h>

#include <Generators.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "Kessan.h"
#include "KessanTesting.h"

namespace {
// -1: allocations never fail; otherwise the number of allocations that still succeed.
std::atomic<long> allocationsBeforeFailure{-1};
} // namespace

void* operator new(std::size_t size) {
    long left = allocationsBeforeFailure.load();
    while (left >= 0) {
        const long next = left == 0 ? -1 : left - 1;
        if (allocationsBeforeFailure.compare_exchange_weak(left, next)) {
            if (left == 0) {
                throw std::bad_alloc();
            }
            break;
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// The nothrow form too (std::stable_sort asks for its buffer with it): otherwise the
// library's own would hand out blocks that the replaced delete below cannot free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Whichever allocation fails, the caller's graph keeps exactly its own elements.
TEST(KessanRun, LeavesTheGraphAsItWasWhenAnAllocationFails) {
    const svl::test::EdgeList lists[] = {
        svl::test::relabel(svl::test::randomTree(9, 4), 4),
        svl::test::disjointUnion({svl::test::cycle(5), svl::test::path(3)}),
    };
    for (const auto& list : lists) {
        unsigned failures = 0;
        for (long failAt = 0;; ++failAt) {
            SCOPED_TRACE("allocation " + std::to_string(failAt) + " fails");
            auto built = svl::test::build(list);
            svl::LayoutProperty layout(built.graph.get());
            const auto before = svl::test::snapshot(*built.graph);
            svl::AlgorithmContext context;
            context.graph = built.graph.get();
            context.result = &layout;
            Kessan kessan(&context);
            bool threw = false;
            bool ran = false;
            allocationsBeforeFailure = failAt;
            try {
                ran = kessan.run();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            const bool failedInside = allocationsBeforeFailure.exchange(-1) == -1;
            ASSERT_EQ(before.diff(svl::test::snapshot(*built.graph)), "");
            if (!failedInside) {
                // The run finished before the chosen allocation: every point has been tried.
                EXPECT_TRUE(ran);
                break;
            }
            failures += threw ? 1 : 0;
        }
        EXPECT_GT(failures, 10u);
    }
}

} // namespace
