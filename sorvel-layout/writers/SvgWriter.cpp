#include <algorithm>
#include <cstdio>

#include "Writers.h"

namespace svl::cli {
namespace {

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

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

} // namespace

void writeSvg(const Drawing& d, Sink& out) {
    const InputGraph& g = d.graph;
    std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (g.nodeCount() > 0) {
        auto [lx, hx] = std::minmax_element(d.x.begin(), d.x.end());
        auto [ly, hy] = std::minmax_element(d.y.begin(), d.y.end());
        minX = *lx, maxX = *hx, minY = *ly, maxY = *hy;
    }
    auto width = static_cast<double>(maxX - minX);
    auto height = static_cast<double>(maxY - minY);
    // Pixels per grid unit: about 20 for small graphs, fitting 1600 pixels across for big ones,
    // never less than 400 pixels for tiny ones.
    double span = std::max({width, height, 1.0});
    double unit = std::clamp(span * 20.0, 400.0, 1600.0) / span;
    bool isLabelled = g.nodeCount() <= 150 && unit >= 12;
    // Sizes in pixels, turned into grid units: renderers differ on non-scaling strokes.
    double radius = std::clamp(0.3 * unit, 1.5, 4.5) / unit;
    double stroke = std::clamp(0.15 * unit, 0.75, 1.6) / unit;
    double fontSize = std::min(12.0, 0.75 * unit) / unit;
    double pad = (isLabelled ? 12.0 + 6.0 * fontSize * unit : 10.0) / unit;
    double viewW = width + 2 * pad;
    double viewH = height + 2 * pad;

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
        << number(viewW * unit) << "\" height=\"" << number(viewH * unit) << "\" viewBox=\""
        << number(-pad) << ' ' << number(-pad) << ' ' << number(viewW) << ' ' << number(viewH)
        << "\">\n<title>";
    xmlText(out, g.graphName.empty() ? std::string_view("graph") : std::string_view(g.graphName));
    out << "</title>\n<rect x=\"" << number(-pad) << "\" y=\"" << number(-pad) << "\" width=\""
        << number(viewW) << "\" height=\"" << number(viewH) << "\" fill=\"white\"/>\n";
    // Grid coordinates stay integers in the file: x shifted to start at 0, y flipped so that it
    // grows upward on the screen.
    out << "<g stroke=\"#5a6470\" stroke-width=\"" << number(stroke)
        << "\" stroke-linecap=\"round\">\n";
    for (auto [u, v] : g.edges) {
        out << "<line x1=\"" << d.x[u] - minX << "\" y1=\"" << maxY - d.y[u] << "\" x2=\""
            << d.x[v] - minX << "\" y2=\"" << maxY - d.y[v] << "\"/>\n";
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
