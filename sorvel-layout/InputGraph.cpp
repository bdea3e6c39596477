/*
 * Keeps a graph's names, edges and attributes in flat buffers and finds nodes by name through a
 * hash index. Names come singly through intern() and addTwin() or in bulk through appendNames(),
 * which only marks the index stale; the next look-up rebuilds it. Probes end at an empty slot, so
 * the table is kept at most half full. Attributes are appended by addAttribute() and must then be
 * ordered by sortAttributes() before attributesOf() or findAttribute() is called, since both rely
 * on a binary search.
 */
#include "InputGraph.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace svl::cli {

// The length is mixed into the start value because the last 0 to 7 bytes are padded with zeros:
// "a" and "a" followed by a zero byte load the same word and differ only by length. The index
// keeps just the low 32 bits, hence the final folds of the high half into the low one. Words are
// loaded in machine byte order, so a hash is not portable between machines.
std::uint64_t hashName(std::string_view s) {
    constexpr std::uint64_t M = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = 0x243F6A8885A308D3ull ^ (s.size() * M);
    const char* p = s.data();
    std::size_t n = s.size();
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * M;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * M;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

// For a broken sequence the result is the offset of its lead byte, not of the byte that broke it.
// Tabs and line breaks count as control characters.
std::size_t findBadNameByte(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) {
                return i;
            }
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07u;
        } else {
            return i;
        }
        if (i + len > s.size()) {
            return i;
        }
        for (std::size_t k = 1; k < len; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) {
                return i;
            }
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // The smallest code point each length may encode, indexed by length, which refuses
        // overlong forms: C0 80 decodes to 0, below 0x80. C3 A9 gives (3 << 6) | 0x29 = 0xE9 and
        // passes. Surrogates are refused as well.
        const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return i;
        }
        i += len;
    }
    return std::string_view::npos;
}

void InputGraph::reserve(std::size_t nodes, std::size_t edgeCount) {
    m_nameEnd.reserve(nodes);
    edges.reserve(edgeCount);
    edgeLines.reserve(edgeCount);
}

// The returned pointers lead into the two buffers themselves, so they must be filled before
// anything else adds a name, which may reallocate them. Until then nameOf() on the new nodes has
// no meaning.
InputGraph::NameSpace InputGraph::appendNames(std::size_t count, std::size_t bytes) {
    if (nodeCount() + count >= MAX_ELEMENTS) {
        throw std::length_error("more than 2^31 nodes");
    }
    const std::size_t oldBytes = m_names.size();
    const std::size_t oldCount = m_nameEnd.size();
    m_names.resize(oldBytes + bytes);
    m_nameEnd.resize(oldCount + count);
    m_isIndexStale = count != 0 || m_isIndexStale;
    return NameSpace{m_names.data() + oldBytes, m_nameEnd.data() + oldCount, oldBytes};
}

void InputGraph::index() const {
    // Rebuilt whole, in node order, so that a twin stays behind the first node of its name.
    m_isIndexStale = false;
    // A power of two, so that `& mask` can stand for a modulo, and at least twice the names: 1000
    // nodes ask for 2002 slots and get 2048.
    std::size_t size = 1024;
    while (size < 2 * (nodeCount() + 1)) {
        size *= 2;
    }
    m_slots.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::uint32_t n = 0; n < nodeCount(); ++n) {
        const std::string_view name = nameOf(n);
        auto h = static_cast<std::uint32_t>(hashName(name));
        std::size_t at = h & mask;
        bool isTwin = false;
        for (; m_slots[at] != 0; at = (at + 1) & mask) {
            std::uint64_t s = m_slots[at];
            if ((s >> 32) == h && nameOf(static_cast<std::uint32_t>(s) - 1) == name) {
                isTwin = true;
                break;
            }
        }
        if (!isTwin) {
            m_slots[at] = (std::uint64_t{h} << 32) | (n + 1);
        }
    }
}

// Doubles the table without reading a name: a slot's upper half is the full 32-bit hash, enough to
// place it anew. Stored names are distinct, so no comparison is needed and the order of insertion
// does not matter.
void InputGraph::grow() const {
    std::size_t size = m_slots.empty() ? 1024 : m_slots.size() * 2;
    std::vector<std::uint64_t> slots(size, 0);
    std::size_t mask = size - 1;
    for (std::uint64_t s : m_slots) {
        if (s == 0) {
            continue;
        }
        std::size_t at = (s >> 32) & mask;
        while (slots[at] != 0) {
            at = (at + 1) & mask;
        }
        slots[at] = s;
    }
    m_slots.swap(slots);
}

std::uint32_t InputGraph::find(std::string_view name) const {
    if (m_isIndexStale) {
        index();
    }
    if (m_slots.empty()) {
        return UINT32_MAX;
    }
    auto h = static_cast<std::uint32_t>(hashName(name));
    std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = h & mask; m_slots[at] != 0; at = (at + 1) & mask) {
        std::uint64_t s = m_slots[at];
        if ((s >> 32) == h && nameOf(static_cast<std::uint32_t>(s) - 1) == name) {
            return static_cast<std::uint32_t>(s) - 1;
        }
    }
    return UINT32_MAX;
}

std::uint32_t InputGraph::intern(std::string_view name) {
    if (m_isIndexStale) {
        index();
    }
    // Must come before the probe, since growing changes the mask and moves the slots. It also
    // makes the first table: with no names, 2 > 0 holds.
    if (2 * (m_nameEnd.size() + 1) > m_slots.size()) {
        grow();
    }
    auto h = static_cast<std::uint32_t>(hashName(name));
    std::size_t mask = m_slots.size() - 1;
    std::size_t at = h & mask;
    for (; m_slots[at] != 0; at = (at + 1) & mask) {
        std::uint64_t s = m_slots[at];
        if ((s >> 32) == h && nameOf(static_cast<std::uint32_t>(s) - 1) == name) {
            return static_cast<std::uint32_t>(s) - 1;
        }
    }
    if (nodeCount() >= MAX_ELEMENTS - 1) {
        throw std::length_error("more than 2^31 nodes");
    }
    // The probe ended on an empty slot, and `at` still points there for the new entry.
    m_names.append(name);
    m_nameEnd.push_back(m_names.size());
    auto n = static_cast<std::uint32_t>(m_nameEnd.size() - 1);
    m_slots[at] = (std::uint64_t{h} << 32) | (n + 1);
    return n;
}

// A twin gets a name but no slot, which is why look-ups keep returning the first node.
std::uint32_t InputGraph::addTwin(std::string_view name) {
    if (find(name) == UINT32_MAX) {
        return intern(name);
    }
    if (nodeCount() >= MAX_ELEMENTS - 1) {
        throw std::length_error("more than 2^31 nodes");
    }
    m_names.append(name);
    m_nameEnd.push_back(m_names.size());
    return static_cast<std::uint32_t>(m_nameEnd.size() - 1);
}

void InputGraph::setIdIsNumber(std::uint32_t n, bool isNumber) {
    if (m_isNumericId.size() <= n) {
        // Sized for all present nodes at once, so that marking them in turn does not resize each
        // time; unmarked ones read as not numeric.
        m_isNumericId.resize(std::max<std::size_t>(n + 1, nodeCount()), false);
    }
    m_isNumericId[n] = isNumber;
}

void InputGraph::addAttribute(Scope scope, std::uint32_t element, std::string_view key,
                              ValueType type, std::string_view value) {
    // Files use a few keys over and over: those are found without building a string.
    std::uint32_t k = 0;
    while (k < m_keys.size() && k < 16 && m_keys[k] != key) {
        ++k;
    }
    // Either the scan ran out of keys or it gave up after 16, in which case the key may still be
    // known and the map decides. A new key's index is the size of m_keys before the push, which
    // keeps map and list in step.
    if (k == m_keys.size() || k == 16) {
        auto [it, isNew] =
            m_keyIndex.try_emplace(std::string(key), static_cast<std::uint32_t>(m_keys.size()));
        if (isNew) {
            m_keys.emplace_back(key);
        }
        k = it->second;
    }
    if (value.size() > UINT32_MAX) {
        throw std::length_error("an attribute value of more than 4 GiB");
    }
    m_attributes.push_back(Attribute{element, k, m_attributeText.size(),
                                     static_cast<std::uint32_t>(value.size()), scope, type});
    m_attributeText.append(value);
}

void InputGraph::sortAttributes() {
    std::stable_sort(m_attributes.begin(), m_attributes.end(),
                     [](const Attribute& a, const Attribute& b) {
                         return a.scope != b.scope ? a.scope < b.scope : a.element < b.element;
                     });
}

// Compares by the same order as sortAttributes(); the two must change together. An element without
// attributes gives two equal pointers. They are invalid once an attribute is added.
std::pair<const Attribute*, const Attribute*>
InputGraph::attributesOf(Scope scope, std::uint32_t element) const {
    auto [lo, hi] = std::equal_range(
        m_attributes.begin(), m_attributes.end(), Attribute{element, 0, 0, 0, scope, {}},
        [](const Attribute& a, const Attribute& b) {
            return a.scope != b.scope ? a.scope < b.scope : a.element < b.element;
        });
    const Attribute* base = m_attributes.data();
    return {base + (lo - m_attributes.begin()), base + (hi - m_attributes.begin())};
}

const Attribute* InputGraph::findAttribute(Scope scope, std::uint32_t element,
                                           std::string_view key) const {
    auto [a, end] = attributesOf(scope, element);
    // The last one wins, as when a DOT statement sets an attribute twice.
    const Attribute* found = nullptr;
    for (; a != end; ++a) {
        if (keyOf(*a) == key) {
            found = a;
        }
    }
    return found;
}

} // namespace svl::cli
