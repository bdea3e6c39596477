/*
 * Wraps a 32-bit id in three distinct types, so that the compiler rejects a node where an edge or
 * a face is expected. A default-built handle holds INVALID_ID, and isValid() tests for that value
 * alone: it cannot tell whether a graph still contains the element.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <functional>

namespace svl {

/// Handles are plain ids; all graphs of one hierarchy, and a planar map built from a graph,
/// use the same handles for the same elements.
inline constexpr std::uint32_t INVALID_ID = 0xFFFFFFFFu;

struct node {
    std::uint32_t id = INVALID_ID;
    constexpr node() = default;
    constexpr explicit node(std::uint32_t i) : id(i) {}
    constexpr bool isValid() const { return id != INVALID_ID; }
    // Compares ids, so an invalid handle sorts after every valid one and equals any other invalid
    // node.
    friend constexpr auto operator<=>(node, node) = default;
};

struct edge {
    std::uint32_t id = INVALID_ID;
    constexpr edge() = default;
    constexpr explicit edge(std::uint32_t i) : id(i) {}
    constexpr bool isValid() const { return id != INVALID_ID; }
    friend constexpr auto operator<=>(edge, edge) = default;
};

struct Face {
    std::uint32_t id = INVALID_ID;
    constexpr Face() = default;
    constexpr explicit Face(std::uint32_t i) : id(i) {}
    constexpr bool isValid() const { return id != INVALID_ID; }
    friend constexpr auto operator<=>(Face, Face) = default;
};

} // namespace svl

// Hashing just the id agrees with operator==, as unordered containers require.
template <>
struct std::hash<svl::node> {
    std::size_t operator()(svl::node n) const noexcept { return std::hash<std::uint32_t>{}(n.id); }
};
template <>
struct std::hash<svl::edge> {
    std::size_t operator()(svl::edge e) const noexcept { return std::hash<std::uint32_t>{}(e.id); }
};
template <>
struct std::hash<svl::Face> {
    std::size_t operator()(svl::Face f) const noexcept { return std::hash<std::uint32_t>{}(f.id); }
};
