// The operations of svl::MutableContainer; included by sorvel/MutableContainer.h only.
#pragma once

#include <sorvel/Assert.h>
#include <sorvel/Error.h>
#include <sorvel/MutableContainer.h>

#include <algorithm>
#include <ostream>

namespace svl {

// Keeps the values in a dense run or a hash map, whichever suits how full the index range is, and
// handles the calls that the header's inline get and set do not finish. A non-default write in
// setOther first lets compress choose the form for the range including the new index, and only
// then stores the value. The steps share the bounds and the count: in VECT the run covers exactly
// minIndex to maxIndex, and elementInserted counts the non-default values. A new container is an
// empty run with both bounds at UINT_MAX.
template <typename TYPE>
MutableContainer<TYPE>::MutableContainer()
    : vData(std::make_unique<detail::DenseRun<Value>>()), minIndex(UINT_MAX), maxIndex(UINT_MAX),
      defaultValue(StoredType<TYPE>::defaultValue()), state(VECT), elementInserted(0), ratio(0.25),
      compressing(false), reserved(0) {}

template <typename TYPE>
MutableContainer<TYPE>::~MutableContainer() {
    switch (state) {
    case VECT:
        vData.reset();
        break;
    case HASH:
        hData.reset();
        break;
    default:
        // The members still release whatever representation exists: a broken state is no
        // reason to leak it as well.
        reportState(Operation::DESTRUCTOR);
        break;
    }
}

template <typename TYPE>
void MutableContainer<TYPE>::reportState(Operation operation) {
    const std::string name(detail::ContainerTypeName<TYPE>::text());
    std::string signature;
    switch (operation) {
    case Operation::GET:
        signature = "typename svl::StoredType<TYPE>::ReturnedConstValue "
                    "svl::MutableContainer<TYPE>::get(unsigned int) const [with TYPE = " +
                    name + "; typename svl::StoredType<TYPE>::ReturnedConstValue = " + name + "]";
        break;
    case Operation::SET:
        signature =
            "void svl::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = " +
            name + "]";
        break;
    case Operation::COMPRESS:
        signature = "void svl::MutableContainer<TYPE>::compress(unsigned int, unsigned int, "
                    "unsigned int) [with TYPE = " +
                    name + "]";
        break;
    case Operation::SET_ALL:
        signature =
            "void svl::MutableContainer<TYPE>::setAll(const TYPE&) [with TYPE = " + name + "]";
        break;
    case Operation::DESTRUCTOR:
        signature = "svl::MutableContainer<TYPE>::~MutableContainer() [with TYPE = " + name + "]";
        break;
    }
    error() << signature << "unexpected state value (serious bug)" << std::endl;
}

template <typename TYPE>
void MutableContainer<TYPE>::setAll(const TYPE& value) {
    switch (state) {
    case VECT:
        vData->clear();
        break;
    case HASH:
        hData.reset();
        vData = std::make_unique<detail::DenseRun<Value>>();
        break;
    default:
        reportState(Operation::SET_ALL);
        // The reset below declares VECT, so make it true whichever representation survived.
        hData.reset();
        if (vData) {
            vData->clear();
        } else {
            vData = std::make_unique<detail::DenseRun<Value>>();
        }
        break;
    }
    defaultValue = StoredType<TYPE>::clone(value);
    state = VECT;
    // UINT_MAX in both bounds marks the empty range that vectset and getOther test for. reserved
    // is not reset, so a bound given before setAll still serves the first dense write after it.
    maxIndex = minIndex = UINT_MAX;
    elementInserted = 0;
}

// Room is counted from minIndex: with minIndex 3 and bound 10 the run needs room for the 7 values
// at 3 to 9. Without a filled run, the stored bound waits for the first write in vectset.
template <typename TYPE>
void MutableContainer<TYPE>::reserve(unsigned int bound) {
    reserved = bound;
    if (state == VECT && minIndex != UINT_MAX && bound > minIndex) {
        vData->reserve(bound - minIndex);
    }
}

template <typename TYPE>
void MutableContainer<TYPE>::setOther(unsigned int i, const TYPE& value) {
    // UINT_MAX marks an empty range: stored there, a value would read back as the default and
    // the next write would append a second element for the same range.
    SVL_ASSERT(i != UINT_MAX);
    if (i == UINT_MAX) {
        return;
    }
    const bool isDefault = StoredType<TYPE>::equal(value, defaultValue);
    // The density check comes before the store because it may change state, and the switch that
    // stores the value must see the new one. Writing the default skips it, so removals alone never
    // turn a run into a map.
    if (!compressing && !isDefault) {
        compressing = true;
        compress(std::min(i, minIndex), std::max(i, maxIndex), elementInserted);
        compressing = false;
    }

    if (isDefault) {
        // Removal leaves minIndex and maxIndex alone, even when the value at an end goes, so the
        // range can be wider than the values in it.
        switch (state) {
        case VECT:
            if (minIndex <= i && i <= maxIndex) {
                Value& slot = (*vData)[i - minIndex];
                if (!StoredType<TYPE>::equal(slot, defaultValue)) {
                    StoredType<TYPE>::destroy(slot);
                    slot = defaultValue;
                    --elementInserted;
                }
            }
            break;
        case HASH: {
            auto it = hData->find(i);
            if (it != hData->end()) {
                StoredType<TYPE>::destroy(it->second);
                hData->erase(it);
                --elementInserted;
            }
            break;
        }
        default:
            reportState(Operation::SET);
            break;
        }
        return;
    }

    switch (state) {
    case VECT:
        vectset(i, StoredType<TYPE>::clone(value));
        return;
    case HASH: {
        auto [it, isNew] = hData->try_emplace(i, defaultValue);
        if (isNew) {
            ++elementInserted;
        } else {
            StoredType<TYPE>::destroy(it->second);
        }
        it->second = StoredType<TYPE>::clone(value);
        break;
    }
    default:
        reportState(Operation::SET);
        break;
    }
    // vectset keeps the bounds itself and has returned by now; for a map they are widened here,
    // since the next density check measures the range by them.
    maxIndex = std::max(maxIndex, i);
    minIndex = std::min(minIndex, i);
}

template <typename TYPE>
typename StoredType<TYPE>::ReturnedConstValue
MutableContainer<TYPE>::getOther(unsigned int i) const {
    if (maxIndex == UINT_MAX) {
        return StoredType<TYPE>::get(defaultValue);
    }
    switch (state) {
    case VECT:
        if (i > maxIndex || i < minIndex) {
            return StoredType<TYPE>::get(defaultValue);
        }
        return StoredType<TYPE>::get((*vData)[i - minIndex]);
    case HASH: {
        auto it = hData->find(i);
        return StoredType<TYPE>::get(it != hData->end() ? it->second : defaultValue);
    }
    default:
        reportState(Operation::GET);
        return StoredType<TYPE>::get(defaultValue);
    }
}

// The range passed in already includes the new index, the count does not. With 0 to 9 all filled,
// a write at 100 gives a limit of 0.25 * 101 = 25.25; 10 values are fewer, so the run becomes a
// map. Over that range it turns back when a write finds 38 values, the first count above 37.875.
// The test for a run must match isTooSparse in the header, or set would finish writes that ought
// to switch.
template <typename TYPE>
void MutableContainer<TYPE>::compress(unsigned int min, unsigned int max, unsigned int nbElements) {
    if (max == UINT_MAX || max - min < 10) {
        return;
    }
    const double limitValue = ratio * (static_cast<double>(max - min) + 1.0);
    switch (state) {
    case VECT:
        if (nbElements < limitValue) {
            vecttohash();
        }
        break;
    case HASH:
        // The factor 1.5 between the two thresholds keeps a container whose density hovers
        // around one of them from switching back and forth on every write.
        if (nbElements > limitValue * 1.5) {
            hashtovect();
        }
        break;
    default:
        reportState(Operation::COMPRESS);
        break;
    }
}

template <typename TYPE>
void MutableContainer<TYPE>::vectset(unsigned int i, Value value) {
    if (minIndex == UINT_MAX) {
        minIndex = maxIndex = i;
        if (reserved > i) {
            vData->reserve(reserved - i);
        }
        vData->push_back(value);
        ++elementInserted;
        return;
    }
    // Growing at either end is amortised constant time, so a range filled one index at a
    // time costs its length.
    if (i > maxIndex) {
        // maxIndex moves only after its slot exists, so bounds and run stay in step if an
        // allocation throws. From maxIndex 9, a write at 12 appends defaults for 10, 11 and 12,
        // and the last is then overwritten.
        for (; maxIndex < i; ++maxIndex) {
            vData->push_back(defaultValue);
        }
    } else if (i < minIndex) {
        for (; minIndex > i; --minIndex) {
            vData->push_front(defaultValue);
        }
    }
    Value& slot = (*vData)[i - minIndex];
    const bool wasDefault = StoredType<TYPE>::equal(slot, defaultValue);
    if (!wasDefault) {
        StoredType<TYPE>::destroy(slot);
    }
    slot = value;
    if (wasDefault) {
        ++elementInserted;
    }
}

template <typename TYPE>
void MutableContainer<TYPE>::vecttohash() {
    auto map = std::make_unique<std::unordered_map<unsigned int, Value>>();
    map->reserve(elementInserted);
    // If the run holds only defaults, these starting values remain, and setOther widens them to
    // the index it stores. A maxIndex of UINT_MAX would survive that std::max and make getOther
    // see an empty range.
    unsigned int newMaxIndex = 0;
    unsigned int newMinIndex = UINT_MAX;
    elementInserted = 0;
    // Counting k rather than the index itself: maxIndex may be UINT_MAX - 1.
    const std::size_t size = vData->size();
    for (std::size_t k = 0; k < size; ++k) {
        const Value& v = (*vData)[k];
        if (!StoredType<TYPE>::equal(v, defaultValue)) {
            const unsigned int index = minIndex + static_cast<unsigned int>(k);
            // The map takes over the stored value itself, not a clone, so the old slot is not
            // passed to destroy.
            map->emplace(index, v);
            newMaxIndex = std::max(newMaxIndex, index);
            newMinIndex = std::min(newMinIndex, index);
            ++elementInserted;
        }
    }
    maxIndex = newMaxIndex;
    minIndex = newMinIndex;
    hData = std::move(map);
    vData.reset();
    state = HASH;
}

template <typename TYPE>
void MutableContainer<TYPE>::hashtovect() {
    vData = std::make_unique<detail::DenseRun<Value>>();
    // vectset reads UINT_MAX in minIndex as an empty range; with the old bounds it would index a
    // run that holds nothing yet. The rebuilt range may be narrower than before.
    minIndex = maxIndex = UINT_MAX;
    elementInserted = 0;
    state = VECT;
    // Keys come in no particular order, so the run may grow at both ends: 7, 3, 9 give the ranges
    // 7 to 7, 3 to 7 and 3 to 9.
    for (const auto& [key, value] : *hData) {
        if (!StoredType<TYPE>::equal(value, defaultValue)) {
            vectset(key, value);
        }
    }
    hData.reset();
}

} // namespace svl
