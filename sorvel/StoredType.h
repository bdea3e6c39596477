#pragma once

#include <sorvel/Handles.h>

#include <type_traits>

namespace svl {

/// How a container stores, compares, copies and releases values of TYPE. For plain values
/// (numbers, handles) the stored value is the value itself, copied and compared as is.
template <typename TYPE>
struct StoredType {
    using Value = TYPE;
    using ReturnedValue = TYPE;
    using ReturnedConstValue = TYPE;

    static constexpr bool isPointer = false;

    static const Value& get(const Value& v) { return v; }
    static bool equal(const Value& a, const Value& b) { return a == b; }
    static Value clone(const Value& v) { return v; }
    static void destroy(Value&) {}
    /// The zero value. For node it is the node with id 0, not the invalid node: a container
    /// that should read as "no node" gets the invalid node through setAll.
    static Value defaultValue() {
        if constexpr (std::is_same_v<TYPE, node>) {
            return node(0);
        } else {
            return TYPE();
        }
    }
};

} // namespace svl
