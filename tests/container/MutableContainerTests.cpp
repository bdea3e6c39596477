/*
 * Tests a container that maps unsigned indices to values, with a default for the rest, and that
 * keeps its elements either in a queue over the used range or in a hash map. The public calls set,
 * setAll and get are driven from outside, while MutableContainerAccess reads the private fields to
 * show which storage is in use and to check the rules between them. The last tests overwrite the
 * state with a bad value and redirect the error stream to catch the messages. That redirection is
 * shared, so one capture has to end before the next begins.
 */
#include <sorvel/Error.h>
#include <sorvel/MutableContainer.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

// The container's representation is private; this view lets the tests see which one is in use
// and break `state` on purpose.
template <typename TYPE>
struct svl::detail::MutableContainerAccess {
    using Container = svl::MutableContainer<TYPE>;
    // After corruptState neither this nor isVect holds, so one is not simply the negation of the
    // other.
    static bool isHash(const Container& c) { return c.state == Container::HASH; }
    static bool isVect(const Container& c) { return c.state == Container::VECT; }
    static unsigned minIndex(const Container& c) { return c.minIndex; }
    static unsigned maxIndex(const Container& c) { return c.maxIndex; }
    static unsigned count(const Container& c) { return c.elementInserted; }
    static std::size_t queueSize(const Container& c) { return c.vData ? c.vData->size() : 0; }
    static std::size_t mapSize(const Container& c) { return c.hData ? c.hData->size() : 0; }
    // Only the tag changes: the container still owns its queue or map, and stays broken until
    // setAll or its destruction.
    static void corruptState(Container& c) { c.state = static_cast<typename Container::State>(7); }
    static void compress(Container& c, unsigned min, unsigned max, unsigned nb) {
        c.compress(min, max, nb);
    }

    // Stops at the first broken rule and puts it into why, which stays untouched on success.
    // Nothing here demands a tight range, because removals leave it wider than the stored values.
    static bool checkInvariants(const Container& c, std::string& why) {
        using ST = svl::StoredType<TYPE>;
        if (c.state == Container::VECT) {
            if (!c.vData || c.hData) {
                why = "VECT must own the queue and no map";
                return false;
            }
            // UINT_MAX in minIndex is the mark of an empty container. It needs its own branch,
            // since the size formula below would give UINT_MAX - UINT_MAX + 1 = 1 for a queue that
            // holds nothing.
            if (c.minIndex == UINT_MAX) {
                if (c.maxIndex != UINT_MAX || !c.vData->empty() || c.elementInserted != 0) {
                    why = "an empty VECT container must have no range, queue or count";
                    return false;
                }
                return true;
            }
            // The order test comes first so that the subtraction cannot wrap. The range [5, 7],
            // for example, needs 7 - 5 + 1 = 3 slots, gaps included.
            if (c.maxIndex < c.minIndex ||
                c.vData->size() != std::size_t(c.maxIndex) - c.minIndex + 1) {
                why = "the queue must cover [minIndex, maxIndex] exactly";
                return false;
            }
            unsigned nonDefault = 0;
            // Gaps are queue slots holding the default, so only a comparison with it tells stored
            // elements from filler.
            for (const auto& v : *c.vData) {
                nonDefault += ST::equal(v, c.defaultValue) ? 0u : 1u;
            }
            if (nonDefault != c.elementInserted) {
                why = "elementInserted must count the non-default queue elements";
                return false;
            }
            return true;
        }
        if (c.state != Container::HASH || !c.hData || c.vData) {
            why = "HASH must own the map and no queue";
            return false;
        }
        if (c.hData->size() != c.elementInserted) {
            why = "elementInserted must count the map entries";
            return false;
        }
        for (const auto& [key, value] : *c.hData) {
            if (ST::equal(value, c.defaultValue)) {
                why = "the map must hold no default value";
                return false;
            }
            if (key < c.minIndex || key > c.maxIndex) {
                why = "every key must lie in [minIndex, maxIndex]";
                return false;
            }
        }
        return true;
    }
};

namespace {

using svl::node;
template <typename TYPE>
using Access = svl::detail::MutableContainerAccess<TYPE>;
using IntAccess = Access<int>;

template <typename TYPE>
void expectValid(const svl::MutableContainer<TYPE>& c) {
    std::string why;
    EXPECT_TRUE(Access<TYPE>::checkInvariants(c, why)) << why;
}

/// Redirects error() for the life of the object.
class CapturedErrors {
public:
    CapturedErrors() { svl::setErrorStream(&m_out); }
    // Passes nullptr and not the stream that was set before, so these objects must not be nested.
    // It also keeps the stream pointer from outliving m_out.
    ~CapturedErrors() { svl::setErrorStream(nullptr); }
    // A copy would switch the redirection off when it died, while the original still relied on it.
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;
    std::string text() const { return m_out.str(); }

private:
    std::ostringstream m_out;
};

TEST(MutableContainer, NewContainerReadsTheZeroValueEverywhere) {
    svl::MutableContainer<int> ints;
    svl::MutableContainer<unsigned int> unsigneds;
    svl::MutableContainer<node> nodes;
    for (unsigned i : {0u, 1u, 1000000u, UINT_MAX - 1, UINT_MAX}) {
        EXPECT_EQ(ints.get(i), 0);
        EXPECT_EQ(unsigneds.get(i), 0u);
        // The zero node, not the invalid one.
        EXPECT_EQ(nodes.get(i), node(0));
    }
    expectValid(ints);
}

TEST(MutableContainer, FirstWriteIntoAnEmptyContainerStaysDenseWithOneElement) {
    for (unsigned i : {0u, 1u, 1000000u, UINT_MAX - 1}) {
        SCOPED_TRACE(i);
        for (bool afterSetAll : {false, true}) {
            svl::MutableContainer<int> c;
            if (afterSetAll) {
                c.set(3, 1);
                // The span is 298 with one element stored before this write, so the container goes
                // to the map and setAll has to come back from there.
                c.set(300, 1);
                c.setAll(-1);
            }
            c.set(i, 42);
            EXPECT_TRUE(IntAccess::isVect(c));
            EXPECT_EQ(IntAccess::minIndex(c), i);
            EXPECT_EQ(IntAccess::maxIndex(c), i);
            EXPECT_EQ(IntAccess::queueSize(c), 1u);
            EXPECT_EQ(IntAccess::count(c), 1u);
            EXPECT_EQ(c.get(i), 42);
            // Index 0 has no left neighbour, and i - 1 would wrap to UINT_MAX, so 1 is probed
            // there.
            EXPECT_EQ(c.get(i == 0 ? 1 : i - 1), afterSetAll ? -1 : 0);
            expectValid(c);
        }
    }
}

TEST(MutableContainer, WritingTheDefaultIntoAnEmptyContainerChangesNothing) {
    svl::MutableContainer<node> c;
    c.setAll(node());
    // node() equals the default just set, so a range of [17, 17] must not appear.
    c.set(17, node());
    EXPECT_EQ(Access<node>::minIndex(c), UINT_MAX);
    EXPECT_EQ(Access<node>::maxIndex(c), UINT_MAX);
    EXPECT_EQ(Access<node>::queueSize(c), 0u);
    EXPECT_EQ(c.get(17), node());
    expectValid(c);
}

TEST(MutableContainer, DenseRangeGrowsAtBothEndsAndDownToIndexZero) {
    svl::MutableContainer<int> c;
    c.set(5, 1);
    c.set(7, 3);
    c.set(0, 9); // span 8: too small for the density test
    EXPECT_TRUE(IntAccess::isVect(c));
    EXPECT_EQ(IntAccess::minIndex(c), 0u);
    EXPECT_EQ(IntAccess::maxIndex(c), 7u);
    EXPECT_EQ(IntAccess::queueSize(c), 8u);
    // Only three of the eight slots were written; the fillers at 1 to 4 and 6 are not counted.
    EXPECT_EQ(IntAccess::count(c), 3u);
    const std::vector<int> expected = {9, 0, 0, 0, 0, 1, 0, 3};
    for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(c.get(i), expected[i]) << i;
    }
    EXPECT_EQ(c.get(8), 0);
    expectValid(c);

    // Values at 0 and 9 only: a range of 10 never switches however empty it is.
    svl::MutableContainer<int> ends;
    ends.set(0, 1);
    // 4 * 1 is below the span of 10, so it is the minimum span alone that keeps the queue.
    ends.set(9, 1);
    EXPECT_TRUE(IntAccess::isVect(ends));
    EXPECT_EQ(IntAccess::queueSize(ends), 10u);
    expectValid(ends);
}

TEST(MutableContainer, DenseSideSwitchesWhenFourTimesTheCountIsBelowTheSpan) {
    for (unsigned before : {5u, 4u}) {
        SCOPED_TRACE(before);
        svl::MutableContainer<int> c;
        c.set(0, 1);
        c.set(9, 1);
        // Fills 1 to before - 2, inside the range, which with 0 and 9 makes before elements and
        // leaves the span at 10.
        for (unsigned i = 1; i + 1 < before; ++i) {
            c.set(i, 1);
        }
        ASSERT_EQ(IntAccess::count(c), before);
        ASSERT_EQ(IntAccess::queueSize(c), 10u);
        // The test uses the count before the write: 4 * 5 = 20 is not below 20 and keeps the
        // queue, 4 * 4 = 16 is and moves everything to the map.
        c.set(19, 7); // span 20
        if (before == 5) {
            EXPECT_TRUE(IntAccess::isVect(c));
            EXPECT_EQ(IntAccess::queueSize(c), 20u);
            EXPECT_EQ(IntAccess::count(c), 6u);
        } else {
            EXPECT_TRUE(IntAccess::isHash(c));
            EXPECT_EQ(IntAccess::mapSize(c), 5u);
            EXPECT_EQ(IntAccess::minIndex(c), 0u);
            EXPECT_EQ(IntAccess::maxIndex(c), 19u);
        }
        EXPECT_EQ(c.get(19), 7);
        EXPECT_EQ(c.get(0), 1);
        EXPECT_EQ(c.get(10), 0);
        expectValid(c);
    }
}

TEST(MutableContainer, SparseSideSwitchesWhenEightTimesTheCountExceedsThreeSpans) {
    // For a span of 16 the queue is given up below 4 elements and the map above 6. In between the
    // container keeps what it has, so a count near one limit does not make it flip back and forth.
    svl::MutableContainer<int> c;
    c.set(0, 1);
    c.set(15, 1); // 4 * 1 < 16: into the map
    ASSERT_TRUE(IntAccess::isHash(c));
    for (unsigned i : {3u, 5u, 7u, 9u}) {
        c.set(i, 1);
    }
    ASSERT_EQ(IntAccess::count(c), 6u);
    ASSERT_TRUE(IntAccess::isHash(c));
    c.set(11, 2); // 8 * 6 = 48 is not above 3 * 16
    EXPECT_TRUE(IntAccess::isHash(c));
    EXPECT_EQ(IntAccess::mapSize(c), 7u);
    c.set(12, 3); // 56 > 48: back to the queue before storing
    EXPECT_TRUE(IntAccess::isVect(c));
    EXPECT_EQ(IntAccess::queueSize(c), 16u);
    EXPECT_EQ(IntAccess::count(c), 8u);
    EXPECT_EQ(c.get(11), 2);
    EXPECT_EQ(c.get(12), 3);
    EXPECT_EQ(c.get(13), 0);
    expectValid(c);
}

TEST(MutableContainer, RemovalKeepsTheRepresentationAndTheRange) {
    svl::MutableContainer<int> dense;
    for (unsigned i = 0; i < 10; ++i) {
        dense.set(i, int(i) + 1);
    }
    for (unsigned i = 0; i < 10; ++i) {
        // Writing the default is the removal; it resets the slot and lowers the count but leaves
        // the ends of the queue in place.
        dense.set(i, 0);
    }
    dense.set(50, 0); // outside the range: nothing to remove
    EXPECT_TRUE(IntAccess::isVect(dense));
    EXPECT_EQ(IntAccess::queueSize(dense), 10u);
    EXPECT_EQ(IntAccess::count(dense), 0u);
    expectValid(dense);
    dense.set(100, 5); // nothing left to carry over: the map holds index 100 alone
    EXPECT_TRUE(IntAccess::isHash(dense));
    EXPECT_EQ(IntAccess::mapSize(dense), 1u);
    // The old range [0, 9] is dropped in the conversion because no element was left in it;
    // otherwise the map's range would start at 0.
    EXPECT_EQ(IntAccess::minIndex(dense), 100u);
    EXPECT_EQ(IntAccess::maxIndex(dense), 100u);
    EXPECT_EQ(dense.get(100), 5);
    EXPECT_EQ(dense.get(3), 0);
    expectValid(dense);

    svl::MutableContainer<int> sparse;
    sparse.set(0, 1);
    sparse.set(1000, 2);
    sparse.set(500, 3);
    ASSERT_TRUE(IntAccess::isHash(sparse));
    // 500 comes twice and 7 was not stored: removing an absent index must leave the unsigned count
    // alone, or it would wrap below zero.
    for (unsigned i : {0u, 1000u, 500u, 500u, 7u}) {
        sparse.set(i, 0);
    }
    EXPECT_TRUE(IntAccess::isHash(sparse));
    EXPECT_EQ(IntAccess::count(sparse), 0u);
    EXPECT_EQ(IntAccess::minIndex(sparse), 0u);
    EXPECT_EQ(IntAccess::maxIndex(sparse), 1000u);
    expectValid(sparse);
    sparse.set(10, 4); // still sparse within the old range
    EXPECT_TRUE(IntAccess::isHash(sparse));
    EXPECT_EQ(sparse.get(10), 4);
    EXPECT_EQ(sparse.get(0), 0);
    expectValid(sparse);
}

TEST(MutableContainer, OverwritingAValueKeepsTheCountInBothRepresentations) {
    for (unsigned far : {5u, 5000u}) {
        svl::MutableContainer<unsigned int> c;
        c.set(0, 1);
        c.set(far, 2);
        const bool isHash = Access<unsigned int>::isHash(c);
        // A span of 6 is too short to switch, while 5001 with one element goes to the map.
        EXPECT_EQ(isHash, far > 10);
        c.set(far, 3);
        c.set(0, 4);
        EXPECT_EQ(Access<unsigned int>::count(c), 2u);
        EXPECT_EQ(Access<unsigned int>::isHash(c), isHash);
        EXPECT_EQ(c.get(far), 3u);
        EXPECT_EQ(c.get(0), 4u);
        expectValid(c);
    }
}

TEST(MutableContainer, SetAllFromHashReturnsToAnEmptyQueueWithTheNewDefault) {
    svl::MutableContainer<node> c;
    c.set(2, node(7));
    c.set(90000, node(8));
    ASSERT_TRUE(Access<node>::isHash(c));
    c.setAll(node());
    EXPECT_TRUE(Access<node>::isVect(c));
    EXPECT_EQ(Access<node>::queueSize(c), 0u);
    EXPECT_EQ(Access<node>::minIndex(c), UINT_MAX);
    for (unsigned i : {0u, 2u, 90000u, UINT_MAX}) {
        EXPECT_EQ(c.get(i), node());
    }
    expectValid(c);
    // node(0), the old default, is an ordinary value now.
    c.set(4, node(0));
    EXPECT_EQ(c.get(4), node(0));
    // A count of 1 shows that node(0) was really stored and not taken for the default.
    EXPECT_EQ(Access<node>::count(c), 1u);
}

TEST(MutableContainer, ReadsOutsideTheRangeGiveTheDefault) {
    svl::MutableContainer<int> dense;
    dense.setAll(-3);
    dense.set(10, 1);
    dense.set(12, 1);
    svl::MutableContainer<int> sparse;
    sparse.setAll(-3);
    sparse.set(10, 1);
    sparse.set(10000, 1);
    ASSERT_TRUE(IntAccess::isVect(dense));
    ASSERT_TRUE(IntAccess::isHash(sparse));
    for (const svl::MutableContainer<int>* c : {&dense, &sparse}) {
        // 11 is a gap inside the dense range, 13 and 9999 lie past it but are gaps in the sparse
        // one, and the rest are outside both.
        for (unsigned i : {0u, 9u, 11u, 13u, 9999u, 10001u, UINT_MAX - 1, UINT_MAX}) {
            EXPECT_EQ(c->get(i), -3) << i;
        }
    }
}

TEST(MutableContainer, IndexUintMaxIsNoIndex) {
    svl::MutableContainer<int> c;
#if !defined(NDEBUG) || defined(SVL_ASSERTIONS)
    EXPECT_DEATH(c.set(UINT_MAX, 5), "assertion failed");
#else
    // UINT_MAX also marks an empty range, so this write has to be ignored; the next one then finds
    // a still empty container and makes a queue of one.
    c.set(UINT_MAX, 5);
    c.set(4, 6);
    EXPECT_EQ(IntAccess::queueSize(c), 1u);
    EXPECT_EQ(c.get(4), 6);
    EXPECT_EQ(c.get(UINT_MAX), 0);
    expectValid(c);
#endif
}

// Values and counts must match a plain map of the non-default values after every operation,
// over long runs whose index patterns drive the container through both representations.
TEST(MutableContainer, MatchesAMapModelOverRandomOperationSequences) {
    unsigned switchesToHash = 0;
    unsigned switchesToVect = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937_64 rng(seed);
        auto below = [&rng](std::uint64_t bound) { return static_cast<unsigned>(rng() % bound); };
        svl::MutableContainer<int> c;
        std::unordered_map<unsigned, int> model;
        int defaultValue = 0;
        // Each phase writes into a window of its own place and width, from a dense run of a
        // few indices to a sparse spread over millions.
        unsigned base = 0;
        unsigned width = 16;
        unsigned removePercent = 20;
        bool wasHash = false;
        for (unsigned step = 0; step < 6000; ++step) {
            // Step 0 starts a phase too, so the values above are replaced at once. Elements of
            // earlier phases stay stored, and a distant new window can stretch the range enough to
            // force the map.
            if (step % 500 == 0) {
                base = below(4) == 0 ? 0 : below(3000000);
                width = 1u << (2 + below(18));
                removePercent = below(70);
            }
            // Out of 1000, rolls below 3 reset, 3 to 5 reserve, then removals follow up to 10 *
            // removePercent, and the rest write. With removePercent 20, rolls 6 to 199 remove.
            const unsigned roll = below(1000);
            unsigned index = base + below(width);
            if (roll < 3) {
                defaultValue = int(below(5)) - 2;
                c.setAll(defaultValue);
                model.clear();
            } else if (roll < 6) {
                // A hint only: nothing the model sees may change.
                c.reserve(base + below(width));
            } else if (roll < 10 * removePercent && !model.empty() && below(2) == 0) {
                // Remove a stored index; the map's own order is arbitrary enough.
                auto it = model.begin();
                std::advance(it, below(std::min<std::size_t>(model.size(), 8)));
                // The index is needed again for the read after the erase, which invalidates the
                // iterator.
                index = it->first;
                c.set(index, defaultValue);
                model.erase(it);
            } else if (roll < 10 * removePercent) {
                c.set(index, defaultValue);
                model.erase(index);
            } else {
                // Values reach from -3 to 3 and defaults from -2 to 2, so some writes hit the
                // default and must act as removals.
                const int value = int(below(7)) - 3;
                c.set(index, value);
                if (value == defaultValue) {
                    model.erase(index);
                } else {
                    model[index] = value;
                }
            }
            const bool isHash = IntAccess::isHash(c);
            switchesToHash += (isHash && !wasHash) ? 1 : 0;
            // A setAll that leaves the map counts here as well as a switch caused by density.
            switchesToVect += (!isHash && wasHash) ? 1 : 0;
            wasHash = isHash;

            ASSERT_EQ(IntAccess::count(c), model.size()) << "step " << step;
            auto expected = [&](unsigned i) {
                auto it = model.find(i);
                return it == model.end() ? defaultValue : it->second;
            };
            ASSERT_EQ(c.get(index), expected(index)) << "step " << step;
            for (int k = 0; k < 4; ++k) {
                // Reaches 10 indices past either end of the window, to read outside it as well.
                // For a base under 10 the shift is left out, as it could wrap below zero.
                const unsigned probe = base + below(width + 20) - (base >= 10 ? 10 : 0);
                c.prefetch(probe);
                ASSERT_EQ(c.get(probe), expected(probe)) << "step " << step << " probe " << probe;
            }
            // The full check walks all the storage, so it runs only now and then; as 97 does not
            // divide 500, it falls on different points of the phases.
            if (step % 97 == 0) {
                std::string why;
                ASSERT_TRUE(IntAccess::checkInvariants(c, why)) << why << " at step " << step;
                // Together with the equal counts above, finding each model entry proves that the
                // container holds no stray element.
                for (const auto& [i, v] : model) {
                    ASSERT_EQ(c.get(i), v) << "step " << step << " index " << i;
                }
            }
        }
    }
    // The runs must have crossed both thresholds many times to mean anything.
    EXPECT_GT(switchesToHash, 50u);
    EXPECT_GT(switchesToVect, 50u);
}

// Every operation that branches on the representation names itself when `state` holds
// neither; the texts are fixed per value type.
template <typename TYPE>
void expectErrorLines(const std::string& name) {
    SCOPED_TRACE(name);
    const std::string tail = "unexpected state value (serious bug)\n";
    using A = Access<TYPE>;
    auto container = std::make_unique<svl::MutableContainer<TYPE>>();
    container->set(1, svl::StoredType<TYPE>::clone(TYPE(2)));
    A::corruptState(*container);
    {
        CapturedErrors errors;
        EXPECT_EQ(container->get(1), svl::StoredType<TYPE>::defaultValue());
        EXPECT_EQ(errors.text(),
                  "typename svl::StoredType<TYPE>::ReturnedConstValue "
                  "svl::MutableContainer<TYPE>::get(unsigned int) const [with TYPE = " +
                      name + "; typename svl::StoredType<TYPE>::ReturnedConstValue = " + name +
                      "]" + tail);
    }
    const std::string setLine =
        "void svl::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = " + name +
        "]" + tail;
    const std::string compressLine = "void svl::MutableContainer<TYPE>::compress(unsigned int, "
                                     "unsigned int, unsigned int) [with TYPE = " +
                                     name + "]" + tail;
    {
        CapturedErrors errors;
        // Writing the default takes the removal path, which skips the density test, so set alone
        // complains.
        container->set(1, svl::StoredType<TYPE>::defaultValue());
        EXPECT_EQ(errors.text(), setLine);
    }
    {
        // The density test runs first (a span of 40), then the write itself complains; it
        // stores nothing but still widens the range.
        CapturedErrors errors;
        container->set(40, TYPE(3));
        EXPECT_EQ(errors.text(), compressLine + setLine);
        EXPECT_EQ(A::maxIndex(*container), 40u);
        EXPECT_EQ(A::minIndex(*container), 1u);
    }
    {
        CapturedErrors errors;
        A::compress(*container, 0, 100, 1);
        EXPECT_EQ(errors.text(), compressLine);
    }
    {
        CapturedErrors errors;
        container->setAll(TYPE(5));
        EXPECT_EQ(errors.text(),
                  "void svl::MutableContainer<TYPE>::setAll(const TYPE&) [with TYPE = " + name +
                      "]" + tail);
        // setAll restores a sound, empty container.
        EXPECT_TRUE(A::isVect(*container));
        expectValid(*container);
        container->set(3, TYPE(6));
        EXPECT_EQ(container->get(3), TYPE(6));
        EXPECT_EQ(container->get(4), TYPE(5));
    }
    // setAll repaired the state, so it has to be broken again for the destructor to have something
    // to report.
    A::corruptState(*container);
    {
        CapturedErrors errors;
        // The container is held by pointer for this step: reset() destroys it while the capture is
        // live, whereas at the end of the function the message would escape it.
        container.reset();
        EXPECT_EQ(errors.text(), "svl::MutableContainer<TYPE>::~MutableContainer() [with TYPE = " +
                                     name + "]" + tail);
    }
}

TEST(MutableContainer, BrokenStateIsReportedWithTheOperationsSignature) {
    expectErrorLines<int>("int");
    expectErrorLines<unsigned int>("unsigned int");
    expectErrorLines<node>("svl::node");
    // Other value types name themselves the same way.
    expectErrorLines<double>("double");
}

TEST(MutableContainer, BrokenStateInTheMapIsStillReleasedAndRecovered) {
    svl::MutableContainer<int> c;
    c.set(0, 1);
    c.set(100000, 2);
    ASSERT_TRUE(IntAccess::isHash(c));
    IntAccess::corruptState(c);
    // Swallows the complaint from setAll, whose text another test compares. Being declared after c
    // it is destroyed first, and by then c is sound again and has nothing to report.
    CapturedErrors errors;
    c.setAll(0);
    // The map is gone and a queue is back, so later writes cannot touch a missing queue.
    EXPECT_EQ(IntAccess::mapSize(c), 0u);
    c.set(5, 9);
    EXPECT_EQ(c.get(5), 9);
    expectValid(c);
}

} // namespace
