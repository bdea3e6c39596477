#pragma once

#include <sorvel/StoredType.h>

#include <climits>
#include <deque>
#include <memory>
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
} // namespace detail

/// Gives every index from 0 to UINT_MAX - 1 a value of TYPE; an index never written, or last
/// written with the default, reads as the default (the zero value until setAll). The values
/// live in a double-ended queue over the range of indices in use (VECT) or, when fewer than a
/// quarter of that range hold non-default values, in a hash map of those values only (HASH);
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
    void set(unsigned int i, const TYPE& value);
    /// The value of index i, as a copy.
    typename StoredType<TYPE>::ReturnedConstValue get(unsigned int i) const;

private:
    friend struct detail::MutableContainerAccess<TYPE>;

    using Value = typename StoredType<TYPE>::Value;
    // A fixed underlying type keeps any stored number a valid State, so the branches for an
    // impossible state are well defined.
    enum State : int { VECT = 0, HASH = 1 };

    MutableContainer(const MutableContainer&) = delete;
    MutableContainer& operator=(const MutableContainer&) = delete;

    void compress(unsigned int min, unsigned int max, unsigned int nbElements);
    void vectset(unsigned int i, Value value);
    void vecttohash();
    void hashtovect();
    enum class Operation { GET, SET, COMPRESS, SET_ALL, DESTRUCTOR };
    /// One line on error(): the operation's signature, then the complaint. Kept out of line
    /// and cold, so the text building stays off the paths that run on every call.
    [[gnu::cold, gnu::noinline]] static void reportState(Operation operation);

    std::unique_ptr<std::deque<Value>> vData;
    std::unique_ptr<std::unordered_map<unsigned int, Value>> hData;
    unsigned int minIndex;
    unsigned int maxIndex;
    Value defaultValue;
    State state;
    unsigned int elementInserted;
    double ratio;
    bool compressing;
};

} // namespace svl

#include <sorvel/cxx/MutableContainer.cxx>
