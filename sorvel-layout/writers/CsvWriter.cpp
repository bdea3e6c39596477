/*
 * Writes a drawing as CSV, with one row per node for its name and position, or one row per edge
 * for its two end names and a line number. Rows collect in a string that goes to the sink once it
 * reaches 64 KiB. A last forced flush sends the rest, so a graph without rows still gives its
 * header.
 */
#include <charconv>

#include "Writers.h"

namespace svl::cli {
namespace {

// Rows are formatted into a block of their own and handed to the sink a block at a time: a
// million rows then cost a few large copies instead of several small appends each.
constexpr std::size_t BLOCK = std::size_t{1} << 16;

bool needsQuotes(std::string_view s) {
    // Outer spaces are quoted because some readers trim them from a bare field.
    if (!s.empty() && (s.front() == ' ' || s.back() == ' ')) {
        return true;
    }
    for (char c : s) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            return true;
        }
    }
    return false;
}

void csvField(std::string& out, std::string_view s) {
    if (!needsQuotes(s)) {
        out.append(s);
        return;
    }
    out += '"';
    for (char c : s) {
        // A quote inside the field is doubled, so a"b becomes "a""b".
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void csvNumber(std::string& out, std::int64_t v) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
    (void)ec;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void flushBlock(std::string& block, Sink& out, bool isLast) {
    if (block.size() >= BLOCK || isLast) {
        out << std::string_view(block);
        block.clear();
    }
}

} // namespace

void writeCsv(const Drawing& d, Sink& out) {
    std::string block = "node,x,y\n";
    // The size is checked only after a whole row, so the spare half takes the overshoot.
    block.reserve(2 * BLOCK);
    for (std::size_t n = 0; n < d.graph.nodeCount(); ++n) {
        csvField(block, d.graph.nameOf(static_cast<std::uint32_t>(n)));
        block += ',';
        csvNumber(block, d.x[n]);
        block += ',';
        csvNumber(block, d.y[n]);
        block += '\n';
        flushBlock(block, out, false);
    }
    flushBlock(block, out, true);
}

void writeCsvEdges(const InputGraph& g, Sink& out) {
    std::string block = "source,target,line\n";
    block.reserve(2 * BLOCK);
    for (std::size_t e = 0; e < g.edgeCount(); ++e) {
        csvField(block, g.nameOf(g.edges[e].first));
        block += ',';
        csvField(block, g.nameOf(g.edges[e].second));
        block += ',';
        csvNumber(block, static_cast<std::int64_t>(g.edgeLines[e]));
        block += '\n';
        flushBlock(block, out, false);
    }
    flushBlock(block, out, true);
}

} // namespace svl::cli
