#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <memory>
#include <optional>

#include "Scene.h"
#include "Writers.h"

namespace svl::cli {
namespace {

// A PNG's pixels live in memory at four bytes each; past this the picture is refused, not
// left to fail half-way.
constexpr double MAX_PNG_PIXELS = 268435456.0;

/// Where cairo's stream callbacks write: the Sink, whose failure must not unwind through C
/// code, so it is kept here and thrown again once cairo has returned.
struct StreamTarget {
    Sink* sink;
    std::optional<OutputError> failure;
};

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
    auto* target = static_cast<StreamTarget*>(closure);
    if (target->failure) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    try {
        *target->sink << std::string_view(reinterpret_cast<const char*>(data), length);
    } catch (const OutputError& e) {
        target->failure = e;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

void setColour(cairo_t* cr, const char* hex) {
    unsigned long v = std::strtoul(hex + 1, nullptr, 16);
    cairo_set_source_rgb(cr, static_cast<double>((v >> 16) & 0xFF) / 255.0,
                         static_cast<double>((v >> 8) & 0xFF) / 255.0,
                         static_cast<double>(v & 0xFF) / 255.0);
}

void check(cairo_status_t status, const StreamTarget& target, const Sink& out) {
    if (target.failure) {
        throw *target.failure;
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        throw OutputError{out.name() +
                          ": cannot draw the picture: " + cairo_status_to_string(status)};
    }
}

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

/// Hands back what cairo and fontconfig keep for fonts between pictures. Fontconfig loses
/// track of a few of its blocks otherwise, which a leak checker reports at exit; the next
/// picture builds the caches again.
struct FontCaches {
    FontCaches() = default;
    FontCaches(const FontCaches&) = delete;
    FontCaches& operator=(const FontCaches&) = delete;
    ~FontCaches() {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

/// The same picture the SVG writer makes, in the scene's units.
void draw(cairo_t* cr, const Drawing& d, const Scene& sc) {
    const PictureSettings& s = d.picture;
    const InputGraph& g = d.graph;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    setColour(cr, EDGE_COLOUR);
    cairo_set_line_width(cr, sc.edgeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Stroked sixteen at a time: cairo fills a stroke as one polygon, whose cost grows faster
    // than its length once the lines in it cross; one stroke per edge costs more in calls.
    std::size_t batch = 0;
    for (auto [u, v] : g.edges) {
        cairo_move_to(cr, sc.xOf(d, u), sc.yOf(d, u));
        cairo_line_to(cr, sc.xOf(d, v), sc.yOf(d, v));
        if (++batch == 16) {
            cairo_stroke(cr);
            batch = 0;
        }
    }
    cairo_stroke(cr);
    if (g.isDirected) {
        for (auto [u, v] : g.edges) {
            if (u == v) {
                continue;
            }
            Arrow a =
                arrowOf(sc, sc.xOf(d, u), sc.yOf(d, u), sc.xOf(d, v), sc.yOf(d, v), sc.radiusOf(v));
            cairo_move_to(cr, a.tipX, a.tipY);
            cairo_line_to(cr, a.leftX, a.leftY);
            cairo_line_to(cr, a.rightX, a.rightY);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
    }

    setColour(cr, DOT_COLOUR);
    for (std::size_t n = 0; n < g.nodeCount(); ++n) {
        if (!sc.isMarked[n] && sc.dotRadius > 0) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, sc.xOf(d, n), sc.yOf(d, n), sc.dotRadius, 0, 2 * M_PI);
        }
    }
    cairo_fill(cr);
    for (std::size_t n = 0; n < g.nodeCount(); ++n) {
        if (!sc.isMarked[n]) {
            continue;
        }
        double x = sc.xOf(d, n), y = sc.yOf(d, n);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, sc.markRadius, 0, 2 * M_PI);
        setColour(cr, MARK_COLOUR);
        cairo_fill(cr);
        cairo_arc(cr, x, y, sc.markRadius - 1.5 * sc.pixel, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        cairo_arc(cr, x, y, sc.dotRadius, 0, 2 * M_PI);
        setColour(cr, MARK_COLOUR);
        cairo_fill(cr);
    }

    if (sc.labels.empty() && s.caption.empty()) {
        return;
    }
    cairo_set_font_size(cr, sc.fontSize);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    auto text = [&](const std::string& t, double x, double y, bool isBold, bool isCentred) {
        cairo_select_font_face(cr, FONT_FAMILY, CAIRO_FONT_SLANT_NORMAL,
                               isBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, t.c_str(), &ext);
        double left = isCentred ? x - ext.x_advance / 2 : x;
        cairo_move_to(cr, left, y);
        cairo_text_path(cr, t.c_str());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 0.25 * sc.fontSize);
        cairo_stroke(cr);
        // Shown as text, not filled as a path, so that a PDF's labels can be searched.
        cairo_move_to(cr, left, y);
        setColour(cr, TEXT_COLOUR);
        cairo_show_text(cr, t.c_str());
    };
    for (const SceneLabel& l : sc.labels) {
        text(l.text, l.x, l.y + 0.35 * sc.fontSize, sc.isMarked[l.node], true);
    }
    if (!s.caption.empty()) {
        text(displayText(s.caption), 12 * sc.pixel, sc.captionY, false, false);
    }
}

} // namespace

void writePng(const Drawing& d, Sink& out) {
    FontCaches caches;
    Scene sc = makeScene(d, Medium::PNG);
    double w = std::max(1.0, std::ceil(sc.width)), h = std::max(1.0, std::ceil(sc.height));
    if (w * h > MAX_PNG_PIXELS) {
        throw OutputError{out.name() + ": a picture of " + std::to_string(std::llround(w)) + "x" +
                          std::to_string(std::llround(h)) +
                          " pixels is more than a PNG may have here (2^28 pixels); ask for a "
                          "smaller --size or --dpi"};
    }
    Surface surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h)));
    StreamTarget target{&out, std::nullopt};
    check(cairo_surface_status(surface.get()), target, out);
    {
        Context cr(cairo_create(surface.get()));
        draw(cr.get(), d, sc);
        check(cairo_status(cr.get()), target, out);
    }
    check(cairo_surface_write_to_png_stream(surface.get(), writeToSink, &target), target, out);
}

void writePdf(const Drawing& d, Sink& out) {
    FontCaches caches;
    const PictureSettings& s = d.picture;
    Scene sc = makeScene(d, Medium::PDF);
    StreamTarget target{&out, std::nullopt};
    Surface surface(cairo_pdf_surface_create_for_stream(writeToSink, &target, sc.width, sc.height));
    check(cairo_surface_status(surface.get()), target, out);
    std::string title = displayText(!s.caption.empty()          ? s.caption
                                    : d.graph.graphName.empty() ? std::string("graph")
                                                                : d.graph.graphName);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "sorvel-layout");
    {
        Context cr(cairo_create(surface.get()));
        draw(cr.get(), d, sc);
        check(cairo_status(cr.get()), target, out);
    }
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()), target, out);
}

} // namespace svl::cli
