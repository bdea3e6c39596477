/*
 * Writes a drawing as one SVG document, in a single pass from the header to the closing tag. The
 * bounding box fixes a scale in pixels per grid unit, and sizes meant in pixels are divided by it,
 * because the viewBox is in grid units. Edges come first, then node circles, then labels, since
 * SVG paints later elements over earlier ones.
 */
#include <algorithm>
#include <cstdio>

#include "Writers.h"

namespace svl::cli {
namespace {

// Escapes the five characters XML reserves; other bytes pass through unchanged, so multi-byte
// UTF-8 names stay whole.
void xmlText(Sink& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
        case '&':
            out << "&amp;";
            break;
        case '<':
            out << "&lt;";
            break;
        case '>':
            out << "&gt;";
            break;
        case '"':
            out << "&quot;";
            break;
        case '\'':
            out << "&apos;";
            break;
        default:
            out << c;
        }
    }
}

// Keeps four significant digits: 0.123456 becomes 0.1235 and 12346 becomes 1.235e+04. That suits
// sizes and margins, but would merge distant grid coordinates, which are therefore written as
// integers.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

} // namespace

void writeSvg(const Drawing& d, Sink& out) {
    const InputGraph& g = d.graph;
    std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Without nodes there is no element to dereference, so the box stays at zero.
    if (g.nodeCount() > 0) {
        auto [lx, hx] = std::minmax_element(d.x.begin(), d.x.end());
        auto [ly, hy] = std::minmax_element(d.y.begin(), d.y.end());
        minX = *lx, maxX = *hx, minY = *ly, maxY = *hy;
    }
    auto width = static_cast<double>(maxX - minX);
    auto height = static_cast<double>(maxY - minY);
    // Pixels per grid unit: about 900 pixels across, no more than 60 per unit for tiny graphs.
    double unit = std::clamp(900.0 / std::max({width, height, 1.0}), 0.001, 60.0);
    // With at most 100 nodes, labels appear while the longer side is up to 64 units: 900 / 64 is
    // 14.06, but 900 / 65 is 13.85.
    bool isLabelled = g.nodeCount() <= 100 && unit >= 14;
    // Four pixels, capped at 0.3 units so that circles on neighbouring grid points never touch.
    double radius = std::min(4.0 / unit, 0.3);
    double fontSize = 11.0 / unit;
    double pad = (isLabelled ? 22.0 : 10.0) / unit;
    double viewW = width + 2 * pad;
    double viewH = height + 2 * pad;

    // Multiplying by the unit turns the size back into pixels: a labelled drawing 30 units wide
    // has unit 30 and comes out 30 * 30 + 2 * 22 = 944 pixels wide.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
        << number(viewW * unit) << "\" height=\"" << number(viewH * unit) << "\" viewBox=\""
        << number(-pad) << ' ' << number(-pad) << ' ' << number(viewW) << ' ' << number(viewH)
        << "\">\n<title>";
    xmlText(out, g.graphName.empty() ? std::string_view("graph") : std::string_view(g.graphName));
    out << "</title>\n<rect x=\"" << number(-pad) << "\" y=\"" << number(-pad) << "\" width=\""
        << number(viewW) << "\" height=\"" << number(viewH) << "\" fill=\"white\"/>\n";
    // Grid coordinates stay integers in the file: x shifted to start at 0, y flipped so that it
    // grows upward on the screen. Strokes keep their pixel width at any scale.
    out << "<g stroke=\"#5a6470\" stroke-width=\"1.2\" stroke-linecap=\"round\" "
           "vector-effect=\"non-scaling-stroke\">\n";
    for (auto [u, v] : g.edges) {
        out << "<line x1=\"" << d.x[u] - minX << "\" y1=\"" << maxY - d.y[u] << "\" x2=\""
            << d.x[v] - minX << "\" y2=\"" << maxY - d.y[v]
            << "\" vector-effect=\"non-scaling-stroke\"/>\n";
    }
    out << "</g>\n<g fill=\"#2f6fb0\" stroke=\"white\" stroke-width=\"" << number(radius * 0.3)
        << "\">\n";
    std::string r = number(radius);
    for (std::size_t n = 0; n < g.nodeCount(); ++n) {
        out << "<circle cx=\"" << d.x[n] - minX << "\" cy=\"" << maxY - d.y[n] << "\" r=\"" << r
            << '"';
        if (isLabelled) {
            out << "><title>";
            xmlText(out, g.nameOf(static_cast<std::uint32_t>(n)));
            out << "</title></circle>\n";
        } else {
            out << "/>\n";
        }
    }
    out << "</g>\n";
    if (isLabelled) {
        out << "<g font-family=\"sans-serif\" font-size=\"" << number(fontSize)
            << "\" fill=\"#1d2733\" stroke=\"white\" stroke-width=\"" << number(fontSize * 0.25)
            << "\" paint-order=\"stroke\">\n";
        // Labels sit just outside the circle, to the upper right; dy is negative because SVG's y
        // grows downward.
        std::string dx = number(radius * 1.2);
        std::string dy = number(-radius * 1.2);
        for (std::size_t n = 0; n < g.nodeCount(); ++n) {
            out << "<text x=\"" << d.x[n] - minX << "\" y=\"" << maxY - d.y[n] << "\" dx=\"" << dx
                << "\" dy=\"" << dy << "\">";
            xmlText(out, g.nameOf(static_cast<std::uint32_t>(n)));
            out << "</text>\n";
        }
        out << "</g>\n";
    }
    out << "</svg>\n";
}

} // namespace svl::cli
