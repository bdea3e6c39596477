#pragma once

namespace svl {

/// A point of a layout: three 32-bit floats, in grid units.
class Coord {
public:
    constexpr Coord() = default;
    constexpr Coord(float x, float y, float z = 0.0f) : m_x(x), m_y(y), m_z(z) {}
    constexpr float getX() const { return m_x; }
    constexpr float getY() const { return m_y; }
    constexpr float getZ() const { return m_z; }
    constexpr void setX(float x) { m_x = x; }
    constexpr void setY(float y) { m_y = y; }
    constexpr void setZ(float z) { m_z = z; }
    friend constexpr bool operator==(const Coord&, const Coord&) = default;

private:
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
};

} // namespace svl
