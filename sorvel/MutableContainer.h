#pragma once

#include <sorvel/StoredType.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

namespace svl {

namespace detail {
/// The value type's name as it appears in the container's error lines.
template <typename TYPE>
struct ContainerTypeName {
    static std::string_view text() {
        // Only a fallback for value types without an entry below; the three types the
        // framework relies on have fixed texts.
        std::string_view pretty = __PRETTY_FUNCTION__;
        const std::string_view key = "TYPE = ";
        const std::size_t from = pretty.find(key);
        if (from == std::string_view::npos) {
            return "TYPE";
        }
        pretty.remove_prefix(from + key.size());
        return pretty.substr(0, pretty.find_first_of(";]"));
    }
};
template <>
struct ContainerTypeName<int> {
    static std::string_view text() { return "int"; }
};
template <>
struct ContainerTypeName<unsigned int> {
    static std::string_view text() { return "unsigned int"; }
};
template <>
struct ContainerTypeName<node> {
    static std::string_view text() { return "svl::node"; }
};

/// Reaches the container's private representation; defined by the container's tests only.
template <typename TYPE>
struct MutableContainerAccess;

/// The values of a run of consecutive indices in one block of memory, so that a read is one
/// load. It grows at either end in amortised constant time: a reallocation leaves room of the
/// run's size on the side that grew and keeps the room on the other side. Room that is never
/// filled is never touched, so the pages behind it stay unused.
template <typename Value>
class DenseRun {
public:
    DenseRun() = default;
    DenseRun(const DenseRun&) = delete;
    DenseRun& operator=(const DenseRun&) = delete;
    ~DenseRun() { release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    Value& operator[](std::size_t k) { return m_first[k]; }
    const Value& operator[](std::size_t k) const { return m_first[k]; }
    const Value* begin() const { return m_first; }
    const Value* end() const { return m_first + m_size; }

    void push_back(Value value) {
        if (m_first + m_size == m_storage + m_capacity) {
            regrow(frontRoom(), std::max<std::size_t>(m_size, MIN_ROOM));
        }
        ::new (static_cast<void*>(m_first + m_size)) Value(value);
        ++m_size;
    }
    void push_front(Value value) {
        if (m_first == m_storage) {
            regrow(std::max<std::size_t>(m_size, MIN_ROOM), backRoom());
        }
        ::new (static_cast<void*>(m_first - 1)) Value(value);
        --m_first;
        ++m_size;
    }
    /// Removes every value and gives the memory back.
    void clear() { release(); }
    /// Room for `count` values from the first one on, without a reallocation while pushing
    /// at the back.
    void reserve(std::size_t count) {
        if (count > m_size + backRoom()) {
            regrow(frontRoom(), count - m_size);
        }
    }

private:
    static constexpr std::size_t MIN_ROOM = 8;

    std::size_t frontRoom() const { return static_cast<std::size_t>(m_first - m_storage); }
    std::size_t backRoom() const { return m_capacity - frontRoom() - m_size; }

    void regrow(std::size_t front, std::size_t back) {
        std::allocator<Value> allocator;
        const std::size_t capacity = front + m_size + back;
        Value* storage = allocator.allocate(capacity);
        Value* first = storage + front;
        try {
            std::uninitialized_copy(m_first, m_first + m_size, first);
        } catch (...) {
            allocator.deallocate(storage, capacity);
            throw;
        }
        const std::size_t size = m_size;
        release();
        m_storage = storage;
        m_capacity = capacity;
        m_first = first;
        m_size = size;
    }

    void release() {
        std::destroy(m_first, m_first + m_size);
        if (m_storage != nullptr) {
            std::allocator<Value>().deallocate(m_storage, m_capacity);
        }
        m_storage = m_first = nullptr;
        m_capacity = m_size = 0;
    }

    Value* m_storage = nullptr;
    std::size_t m_capacity = 0;
    Value* m_first = nullptr;
    std::size_t m_size = 0;
};
} // namespace detail

/// Gives every index from 0 to UINT_MAX - 1 a value of TYPE; an index never written, or last
/// written with the default, reads as the default (the zero value until setAll). The values
/// live in one block over the range of indices in use, growing at either end (VECT) or, when fewer
/// than a quarter of that range hold non-default values, in a hash map of those values only (HASH);
/// it goes back to the queue when more than three eighths do. get is O(1); set is O(1) apart
/// from filling a grown range and the occasional switch, which is linear in the range. The
/// index UINT_MAX is no index: set ignores it (and asserts), get returns the default.
/// Not copyable; one thread at a time.
template <typename TYPE>
class MutableContainer {
public:
    MutableContainer();
    ~MutableContainer();

    /// Forgets every stored value; every index then reads as `value`.
    void setAll(const TYPE& value);
    /// Gives index i the value `value`; writing the default removes i's value.
    void set(unsigned int i, const TYPE& value) {
        // A write inside the dense range that cannot make the container switch is finished
        // here; the rest, with every representation change, goes through setOther.
        if (state == VECT) {
            const std::size_t k = i - minIndex;
            if (k < vData->size()) {
                Value& slot = (*vData)[k];
                const bool wasDefault = StoredType<TYPE>::equal(slot, defaultValue);
                if (StoredType<TYPE>::equal(value, defaultValue)) {
                    if (!wasDefault) {
                        StoredType<TYPE>::destroy(slot);
                        slot = defaultValue;
                        --elementInserted;
                    }
                    return;
                }
                if (compressing || !isTooSparse(minIndex, maxIndex, elementInserted)) {
                    if (!wasDefault) {
                        StoredType<TYPE>::destroy(slot);
                    }
                    slot = StoredType<TYPE>::clone(value);
                    elementInserted += wasDefault ? 1 : 0;
                    return;
                }
            }
        }
        setOther(i, value);
    }
    /// The value of index i, as a copy.
    typename StoredType<TYPE>::ReturnedConstValue get(unsigned int i) const {
        if (state == VECT) {
            const std::size_t k = i - minIndex;
            if (k < vData->size()) {
                return StoredType<TYPE>::get((*vData)[k]);
            }
        }
        return getOther(i);
    }
    /// Asks the memory system for the place of index i's value ahead of a get or set at a
    /// scattered index; changes nothing. Inlined always: a call that only prefetches has no
    /// effect the compiler must keep.
    [[gnu::always_inline]] void prefetch(unsigned int i) const {
        if (state == VECT) {
            const std::size_t k = i - minIndex;
            if (k < vData->size()) {
                __builtin_prefetch(&(*vData)[k]);
            }
        }
    }
    /// Prepares for values at the indices below `bound`: filling them from the lowest one
    /// upwards then never moves the dense values. Changes nothing that get or set show.
    void reserve(unsigned int bound);

private:
    friend struct detail::MutableContainerAccess<TYPE>;

    using Value = typename StoredType<TYPE>::Value;
    // A fixed underlying type keeps any stored number a valid State, so the branches for an
    // impossible state are well defined.
    enum State : int { VECT = 0, HASH = 1 };

    MutableContainer(const MutableContainer&) = delete;
    MutableContainer& operator=(const MutableContainer&) = delete;

    [[gnu::noinline]] void setOther(unsigned int i, const TYPE& value);
    [[gnu::noinline]] typename StoredType<TYPE>::ReturnedConstValue getOther(unsigned int i) const;
    /// Whether compress would turn the dense side into the map over [min, max].
    bool isTooSparse(unsigned int min, unsigned int max, unsigned int nbElements) const {
        return max != UINT_MAX && max - min >= 10 &&
               nbElements < ratio * (static_cast<double>(max - min) + 1.0);
    }
    void compress(unsigned int min, unsigned int max, unsigned int nbElements);
    void vectset(unsigned int i, Value value);
    void vecttohash();
    void hashtovect();
    enum class Operation { GET, SET, COMPRESS, SET_ALL, DESTRUCTOR };
    /// One line on error(): the operation's signature, then the complaint. Kept out of line
    /// and cold, so the text building stays off the paths that run on every call.
    [[gnu::cold, gnu::noinline]] static void reportState(Operation operation);

    std::unique_ptr<detail::DenseRun<Value>> vData;
    std::unique_ptr<std::unordered_map<unsigned int, Value>> hData;
    unsigned int minIndex;
    unsigned int maxIndex;
    Value defaultValue;
    State state;
    unsigned int elementInserted;
    double ratio;
    bool compressing;
    // The bound given to reserve, used by the first dense write; 0 when none was given.
    unsigned int reserved;
};

} // namespace svl

#include <sorvel/cxx/MutableContainer.cxx>
