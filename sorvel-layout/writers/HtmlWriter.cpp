// The interactive page: a small HTML shell, the drawing in <script> elements that the browser
// does not run (base64 typed arrays and JSON strings), and viewer.js, which reads them. The data
// format is described at the top of viewer/viewer.js.
//
// Everything from the input reaches the page inside JSON strings, where '<', '>' and '&' are
// written as \u escapes, so no name can end a <script> element or open a tag, and the page stays
// valid UTF-8 because bytes that are not are replaced by U+FFFD before they are written. A name's
// end is stored in UTF-16 units, the unit JavaScript strings count in, so the viewer can cut the
// names out of one string without decoding each.
#include <algorithm>
#include <array>

#include "Writers.h"

namespace svl::cli {
namespace {

/// Streams bytes out as base64, so that no array of the graph's size is built twice.
class Base64Sink {
public:
    explicit Base64Sink(Sink& out) : m_out(out) {}
    Base64Sink(const Base64Sink&) = delete;
    Base64Sink& operator=(const Base64Sink&) = delete;
    ~Base64Sink() = default;

    void putU32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            putByte(static_cast<unsigned char>(v >> (8 * i)));
        }
    }
    void putI32(std::int32_t v) { putU32(static_cast<std::uint32_t>(v)); }
    /// Writes the last partial group with its padding and what is still buffered.
    void finish() {
        if (m_pending > 0) {
            std::uint32_t group = m_group << (8 * (3 - m_pending));
            char quad[4] = {ALPHABET[group >> 18], ALPHABET[(group >> 12) & 63],
                            m_pending == 2 ? ALPHABET[(group >> 6) & 63] : '=', '='};
            m_text.append(quad, 4);
            m_pending = 0;
            m_group = 0;
        }
        m_out << m_text;
        m_text.clear();
    }

private:
    static constexpr const char* ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    void putByte(unsigned char b) {
        m_group = (m_group << 8) | b;
        if (++m_pending < 3) {
            return;
        }
        char quad[4] = {ALPHABET[m_group >> 18], ALPHABET[(m_group >> 12) & 63],
                        ALPHABET[(m_group >> 6) & 63], ALPHABET[m_group & 63]};
        m_text.append(quad, 4);
        m_pending = 0;
        m_group = 0;
        if (m_text.size() >= 1 << 16) {
            m_out << m_text;
            m_text.clear();
        }
    }

    Sink& m_out;
    std::string m_text;
    std::uint32_t m_group = 0;
    int m_pending = 0;
};

/// The code point starting `s` and its length in bytes, or length 0 where `s` does not start
/// with well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        return {b0, 1};
    }
    std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (length == 0 || b0 >= 0xF5 || length > s.size()) {
        return {0, 0};
    }
    char32_t cp = b0 & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return {0, 0};
        }
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    constexpr std::array<char32_t, 5> SMALLEST = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < SMALLEST[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {0, 0};
    }
    return {cp, length};
}

/// Writes `s` as the inside of a JSON string that is safe in a <script> element and returns its
/// length in UTF-16 units as JavaScript will count it.
std::uint64_t scriptJsonText(Sink& out, std::string_view s) {
    const char* hex = "0123456789abcdef";
    std::uint64_t units = 0;
    while (!s.empty()) {
        auto [cp, length] = decodeUtf8(s);
        if (length == 0) {
            out << "\\ufffd";
            s.remove_prefix(1);
            ++units;
            continue;
        }
        if (cp == '"' || cp == '\\') {
            out << '\\' << static_cast<char>(cp);
        } else if (cp < 0x20 || cp == '<' || cp == '>' || cp == '&' || cp == 0x2028 ||
                   cp == 0x2029) {
            out << "\\u" << hex[(cp >> 12) & 15] << hex[(cp >> 8) & 15] << hex[(cp >> 4) & 15]
                << hex[cp & 15];
        } else {
            out << s.substr(0, length);
        }
        units += cp >= 0x10000 ? 2 : 1;
        s.remove_prefix(length);
    }
    return units;
}

void scriptJsonString(Sink& out, std::string_view s) {
    out << '"';
    scriptJsonText(out, s);
    out << '"';
}

/// Text between tags: the graph's name in <title>.
void htmlText(Sink& out, std::string_view s) {
    while (!s.empty()) {
        auto [cp, length] = decodeUtf8(s);
        if (length == 0) {
            out << "\xEF\xBF\xBD";
            s.remove_prefix(1);
            continue;
        }
        switch (cp) {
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
            out << "&#39;";
            break;
        default:
            out << s.substr(0, length);
        }
        s.remove_prefix(length);
    }
}

void openData(Sink& out, const char* id, const char* type) {
    out << "<script type=\"" << type << "\" id=\"" << id << "\">";
}

/// All of one kind of text (names or labels) as one JSON string, and where each ends.
template <typename TextOf>
void writeTexts(Sink& out, const char* textId, const char* endsId, std::size_t count,
                TextOf textOf) {
    openData(out, textId, "application/json");
    out << '"';
    std::vector<std::uint32_t> ends;
    ends.reserve(count);
    std::uint64_t end = 0;
    for (std::size_t n = 0; n < count; ++n) {
        end += scriptJsonText(out, textOf(static_cast<std::uint32_t>(n)));
        // Past 2^32 units no browser would hold the string anyway; the viewer clamps.
        ends.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(end, UINT32_MAX)));
    }
    out << "\"</script>\n";
    openData(out, endsId, "application/octet-stream");
    Base64Sink b64(out);
    for (std::uint32_t e : ends) {
        b64.putU32(e);
    }
    b64.finish();
    out << "</script>\n";
}

} // namespace

void writeHtml(const Drawing& d, Sink& out) {
    const InputGraph& g = d.graph;
    bool isLabelled = false;
    for (std::size_t n = 0; n < g.nodeCount() && !isLabelled; ++n) {
        auto node = static_cast<std::uint32_t>(n);
        isLabelled = g.labelOf(node) != g.nameOf(node);
    }

    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"sorvel-layout\">\n<title>";
    htmlText(out, g.graphName.empty() ? std::string_view("graph") : std::string_view(g.graphName));
    out << "</title>\n</head>\n<body>\n<noscript>This page draws the graph with JavaScript, "
           "which is turned off.</noscript>\n";

    openData(out, "svl-meta", "application/json");
    out << "{\"name\": ";
    scriptJsonString(out, g.graphName);
    out << ", \"nodes\": " << static_cast<std::int64_t>(g.nodeCount())
        << ", \"edges\": " << static_cast<std::int64_t>(g.edgeCount())
        << ", \"directed\": " << (g.isDirected ? "true" : "false")
        << ", \"labelled\": " << (isLabelled ? "true" : "false") << "}</script>\n";

    // The tool refuses coordinates beyond 2^24, so each fits an Int32 exactly.
    openData(out, "svl-xy", "application/octet-stream");
    {
        Base64Sink b64(out);
        for (std::size_t n = 0; n < g.nodeCount(); ++n) {
            b64.putI32(static_cast<std::int32_t>(d.x[n]));
            b64.putI32(static_cast<std::int32_t>(d.y[n]));
        }
        b64.finish();
    }
    out << "</script>\n";
    openData(out, "svl-edges", "application/octet-stream");
    {
        Base64Sink b64(out);
        for (auto [u, v] : g.edges) {
            b64.putU32(u);
            b64.putU32(v);
        }
        b64.finish();
    }
    out << "</script>\n";

    writeTexts(out, "svl-names", "svl-name-ends", g.nodeCount(),
               [&](std::uint32_t n) { return g.nameOf(n); });
    if (isLabelled) {
        writeTexts(out, "svl-labels", "svl-label-ends", g.nodeCount(),
                   [&](std::uint32_t n) { return g.labelOf(n); });
    }

    out << "<script>\n" << viewerScript() << "\n</script>\n</body>\n</html>\n";
}

} // namespace svl::cli
