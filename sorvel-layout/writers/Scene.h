#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Writers.h"

namespace svl::cli {

/// What a picture is written in: its unit is a pixel at 96 per inch for SVG, a pixel at the
/// chosen dpi for PNG, a point for PDF.
enum class Medium { SVG, PNG, PDF };

/// A label's text and where its box sits, in the picture's units.
struct SceneLabel {
    std::uint32_t node = 0;
    double x = 0; // the box's centre
    double y = 0;
    std::string text;
};

/// A picture's geometry, shared by the SVG and the cairo writers so that all three look alike:
/// where each node lands, how big dots, lines, arrows and text are, and which labels show.
/// Units are the medium's, y downward.
struct Scene {
    double width = 0;
    double height = 0;
    /// Picture units per grid unit; grid point (minX, maxY) lands on (originX, originY).
    double scale = 1;
    double originX = 0;
    double originY = 0;
    std::int64_t minX = 0;
    std::int64_t maxY = 0;
    /// A dot's radius plus half an edge's width stays within a third of the smallest node
    /// distance, so a dot touches no edge that passes a third of that distance from its centre.
    double dotRadius = 0;
    double edgeWidth = 0;
    double markRadius = 0;
    double fontSize = 0;
    double arrowLength = 0;
    double arrowHalfWidth = 0;
    /// One unit of the medium in pixels at 96 per inch, for fixed sizes such as the margin.
    double pixel = 1;
    std::vector<SceneLabel> labels;
    std::vector<bool> isMarked;
    double captionY = 0;

    double xOf(const Drawing& d, std::size_t n) const {
        return originX + static_cast<double>(d.x[n] - minX) * scale;
    }
    double yOf(const Drawing& d, std::size_t n) const {
        return originY + static_cast<double>(maxY - d.y[n]) * scale;
    }
    double radiusOf(std::size_t n) const { return isMarked[n] ? markRadius : dotRadius; }
};

/// Works out a picture of `d`: its size (`d.picture`'s or one from the drawing), the sizes of
/// its marks and the labels that show. O((n + m) log n).
Scene makeScene(const Drawing& d, Medium m);

/// The arrowhead at the end of an edge from (x0, y0) to (x1, y1) whose target dot has radius
/// `r`: its tip at the dot's rim, the base's two corners, and where the line should stop.
struct Arrow {
    double tipX, tipY, leftX, leftY, rightX, rightY, baseX, baseY;
};
Arrow arrowOf(const Scene& scene, double x0, double y0, double x1, double y1, double r);

/// The squared distance of the two closest nodes of `d`; 0 for fewer than two nodes. A sweep
/// over x: O(n log n).
std::int64_t smallestSquaredDistance(const Drawing& d);

/// `s` made safe for a picture: every byte that is not valid UTF-8, and every control
/// character, becomes U+FFFD; past `maxCodePoints` code points it ends in an ellipsis.
std::string displayText(std::string_view s, std::size_t maxCodePoints = SIZE_MAX);

/// What a node's tooltip says: its label and, when that differs, its name.
std::string nodeTooltip(const InputGraph& g, std::uint32_t n);
/// "a → b" for a directed graph, "a – b" otherwise.
std::string edgeTooltip(const InputGraph& g, std::size_t e);

/// The colours both writers use, as "#rrggbb".
inline constexpr const char* EDGE_COLOUR = "#5a6470";
inline constexpr const char* DOT_COLOUR = "#2f6fb0";
inline constexpr const char* MARK_COLOUR = "#c0392b";
inline constexpr const char* TEXT_COLOUR = "#1d2733";
/// The font both writers ask for; DejaVu Sans is what a Debian system has.
inline constexpr const char* FONT_FAMILY = "DejaVu Sans";

} // namespace svl::cli
