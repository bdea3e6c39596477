#pragma once

#include <sorvel/Assert.h>

#include <memory>
#include <optional>

namespace svl {

/// A one-pass walk over elements. Every iterator the framework hands out is a new object that
/// its receiver deletes, also when it stops early.
template <typename T>
class Iterator {
public:
    virtual ~Iterator() = default;
    virtual bool hasNext() = 0;
    /// The next element; only valid after hasNext() answered true.
    virtual T next() = 0;
};

/// Owns an iterator the framework handed out and walks it once in a range-for.
/// The iterator is deleted when the range dies: after the loop, on break, return or throw.
template <typename T>
class IteratorRange {
public:
    explicit IteratorRange(Iterator<T>* it) : m_it(it) { SVL_ASSERT(it != nullptr); }
    struct End {};
    struct Cursor {
        Iterator<T>* it;
        std::optional<T> current;
        const T& operator*() const { return *current; }
        bool operator!=(End) const { return current.has_value(); }
        Cursor& operator++() {
            current = it->hasNext() ? std::optional<T>(it->next()) : std::nullopt;
            return *this;
        }
    };
    Cursor begin() {
        Cursor first{m_it.get(), std::nullopt};
        return ++first;
    }
    End end() const { return {}; }

private:
    std::unique_ptr<Iterator<T>> m_it;
};

template <typename T>
IteratorRange<T> iterate(Iterator<T>* it) {
    return IteratorRange<T>(it);
}

/// An iterator over a half-open range of a container the iterator itself does not own.
template <typename T, typename It>
class RangeIterator final : public Iterator<T> {
public:
    RangeIterator(It first, It last) : m_cur(first), m_end(last) {}
    bool hasNext() override { return m_cur != m_end; }
    T next() override { return T(*m_cur++); }

private:
    It m_cur;
    It m_end;
};

} // namespace svl
