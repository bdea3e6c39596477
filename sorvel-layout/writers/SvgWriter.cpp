#include <cstdio>

#include "Scene.h"
#include "Writers.h"

namespace svl::cli {
namespace {

// Text from the input lands in element content and attribute values; both get every markup
// character escaped. displayText has already replaced what XML may not hold at all.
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
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Edges drawn as one path element each, when there are too many to give each a tooltip.
constexpr std::size_t EDGES_PER_PATH = 2000;

} // namespace

void writeSvg(const Drawing& d, Sink& out) {
    const InputGraph& g = d.graph;
    const PictureSettings& s = d.picture;
    const Scene sc = makeScene(d, Medium::SVG);
    // The file keeps the grid's integer coordinates (x from 0, y flipped) and maps them to
    // pixels through its viewBox; sizes are turned back into grid units, except the widths of
    // strokes, which stay in pixels on screen at every zoom.
    auto gx = [&](double x) { return number((x - sc.originX) / sc.scale); };
    auto gy = [&](double y) { return number((y - sc.originY) / sc.scale); };
    auto grid = [&](double v) { return number(v / sc.scale); };
    auto px = [&](double x, double y) { return gx(x) + ' ' + gy(y); };
    const bool isDetailed = g.nodeCount() + g.edgeCount() <= DETAILED_SVG_LIMIT;

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << number(sc.width)
        << "\" height=\"" << number(sc.height) << "\" viewBox=\"" << gx(0) << ' ' << gy(0) << ' '
        << grid(sc.width) << ' ' << grid(sc.height) << "\">\n<title>";
    std::string title = !s.caption.empty()    ? s.caption
                        : g.graphName.empty() ? "graph"
                                              : g.graphName;
    xmlText(out, displayText(title));
    out << "</title>\n<style>path,line{vector-effect:non-scaling-stroke}</style>\n<rect x=\""
        << gx(0) << "\" y=\"" << gy(0) << "\" width=\"" << grid(sc.width) << "\" height=\""
        << grid(sc.height) << "\" fill=\"white\"/>\n";

    out << "<g fill=\"none\" stroke=\"" << EDGE_COLOUR << "\" stroke-width=\""
        << number(sc.edgeWidth) << "\" stroke-linecap=\"round\">\n";
    if (isDetailed) {
        for (std::size_t e = 0; e < g.edgeCount(); ++e) {
            auto [u, v] = g.edges[e];
            out << "<line x1=\"" << d.x[u] - sc.minX << "\" y1=\"" << sc.maxY - d.y[u] << "\" x2=\""
                << d.x[v] - sc.minX << "\" y2=\"" << sc.maxY - d.y[v] << "\"><title>";
            xmlText(out, edgeTooltip(g, e));
            out << "</title></line>\n";
        }
    } else {
        for (std::size_t e = 0; e < g.edgeCount(); ++e) {
            auto [u, v] = g.edges[e];
            out << (e % EDGES_PER_PATH == 0 ? "<path d=\"M" : "M") << d.x[u] - sc.minX << ' '
                << sc.maxY - d.y[u] << 'l' << d.x[v] - d.x[u] << ' ' << d.y[u] - d.y[v];
            out << ((e + 1) % EDGES_PER_PATH == 0 || e + 1 == g.edgeCount() ? "\"/>\n" : "");
        }
    }
    out << "</g>\n";

    if (g.isDirected && g.edgeCount() > 0) {
        // Heads in grid units: they grow with a zoom, as the room between nodes does.
        out << "<g fill=\"" << EDGE_COLOUR << "\">\n<path d=\"";
        for (std::size_t e = 0; e < g.edgeCount(); ++e) {
            auto [u, v] = g.edges[e];
            if (u == v) {
                continue;
            }
            Arrow a =
                arrowOf(sc, sc.xOf(d, u), sc.yOf(d, u), sc.xOf(d, v), sc.yOf(d, v), sc.radiusOf(v));
            out << 'M' << px(a.tipX, a.tipY) << 'L' << px(a.leftX, a.leftY) << 'L'
                << px(a.rightX, a.rightY) << 'z';
            if ((e + 1) % EDGES_PER_PATH == 0) {
                out << "\"/>\n<path d=\"";
            }
        }
        out << "\"/>\n</g>\n";
    }

    // A dot is a path of length zero with round caps: its size is its stroke's width, which a
    // zoom leaves alone.
    out << "<g stroke=\"" << DOT_COLOUR << "\" stroke-width=\"" << number(2 * sc.dotRadius)
        << "\" stroke-linecap=\"round\">\n";
    for (std::uint32_t n = 0; n < g.nodeCount(); ++n) {
        auto x = d.x[n] - sc.minX, y = sc.maxY - d.y[n];
        if (sc.isMarked[n]) {
            out << "<g><title>";
            xmlText(out, nodeTooltip(g, n));
            out << "</title><path d=\"M" << x << ' ' << y << "h0\" stroke=\"" << MARK_COLOUR
                << "\" stroke-width=\"" << number(2 * sc.markRadius) << "\"/><path d=\"M" << x
                << ' ' << y << "h0\" stroke=\"white\" stroke-width=\""
                << number(2 * sc.markRadius - 3 * sc.pixel) << "\"/><path d=\"M" << x << ' ' << y
                << "h0\" stroke=\"" << MARK_COLOUR << "\"/></g>\n";
            continue;
        }
        out << "<path d=\"M" << x << ' ' << y << "h0\"><title>";
        xmlText(out, nodeTooltip(g, n));
        out << "</title></path>\n";
    }
    out << "</g>\n";

    if (!sc.labels.empty() || !s.caption.empty()) {
        out << "<g font-family=\"" << FONT_FAMILY << ", sans-serif\" font-size=\""
            << grid(sc.fontSize) << "\" fill=\"" << TEXT_COLOUR
            << "\" stroke=\"white\" stroke-width=\"" << grid(0.25 * sc.fontSize)
            << "\" stroke-linejoin=\"round\" paint-order=\"stroke\" text-anchor=\"middle\">\n";
        std::string down = grid(0.35 * sc.fontSize);
        for (const SceneLabel& l : sc.labels) {
            out << "<text x=\"" << gx(l.x) << "\" y=\"" << gy(l.y) << "\" dy=\"" << down << '"'
                << (sc.isMarked[l.node] ? " font-weight=\"bold\"" : "") << '>';
            xmlText(out, l.text);
            out << "</text>\n";
        }
        if (!s.caption.empty()) {
            out << "<text x=\"" << gx(12 * sc.pixel) << "\" y=\"" << gy(sc.captionY)
                << "\" text-anchor=\"start\">";
            xmlText(out, displayText(s.caption));
            out << "</text>\n";
        }
        out << "</g>\n";
    }
    out << "</svg>\n";
}

} // namespace svl::cli
