/*
 * Builds a Drawing with integer coordinates from two texts: an edge list and a CSV table of node
 * positions. Edges are read first, so nodes are numbered by first appearance there, and names
 * found only in the table follow. Positions are held as exact decimals until all rows are in,
 * because the power of ten that turns them into integers depends on the finest decimal among them.
 * No step goes through floating point. A failing step returns false with a message that its
 * callers pass up.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "DrawingQuality.h"

namespace svl::quality {

namespace {

// Needed by scaled: a value still within 2^61 can pass the 64-bit range when multiplied by ten,
// and must be held to be compared.
__extension__ using Wide = __int128;

// Text from a file, shown in a message: bytes outside printable ASCII as \xNN, cut short.
std::string shown(const std::string& text) {
    std::string out;
    for (const char ch : text.substr(0, 60)) {
        // Where char is signed, a byte from 0x80 up would be negative and so would the index into
        // hex.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            out.push_back(static_cast<char>(c));
        } else {
            const char* hex = "0123456789ABCDEF";
            out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        }
    }
    return text.size() > 60 ? out + "..." : out;
}

std::string inQuotes(const std::string& text) {
    std::string out = "'";
    out += shown(text);
    out += "'";
    return out;
}

// A decimal number as mantissa * 10^exponent, trailing zeros moved into the exponent.
struct Decimal {
    std::int64_t mantissa = 0;
    int exponent = 0;
};

// Collects the significant digits as text and counts the decimal places in exponent. "-12.50"
// gives digits 1250 and exponent -2, then 125 and -1 once the zero is stripped, so the result is
// -125 * 10^-1. On failure why is set and out stays as it was.
bool parseDecimal(const std::string& text, Decimal& out, std::string& why) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    int exponent = 0;
    bool seenDigit = false, seenPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            seenDigit = true;
            // Leading zeros are not stored but still count as decimal places: "0.05" becomes digit
            // 5 with exponent -2.
            if (!digits.empty() || c != '0') {
                digits.push_back(c);
            }
            if (seenPoint) {
                --exponent;
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit) {
        why = inQuotes(text) + " is not a number";
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            ++i;
        }
        if (i == text.size()) {
            why = inQuotes(text) + " has an empty exponent";
            return false;
        }
        long e = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            // The cap keeps e from overflowing on a long run of digits and lets it fit an int.
            e = std::min(e * 10 + (text[i] - '0'), 100000L);
        }
        exponent += static_cast<int>(expNegative ? -e : e);
    }
    if (i != text.size()) {
        why = inQuotes(text) + " is not a number";
        return false;
    }
    // Must come before the length check, so that 1 followed by 30 zeros passes as one digit. It
    // also keeps "1.500" from asking for more than one decimal place.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // Eighteen digits stay below 10^18, which fits std::int64_t, so the loop below cannot
    // overflow.
    if (digits.size() > 18) {
        why = inQuotes(text) + " has more than 18 significant digits";
        return false;
    }
    std::int64_t m = 0;
    for (char c : digits) {
        m = m * 10 + (c - '0');
    }
    out.mantissa = negative ? -m : m;
    // Zero gets exponent 0, so "0.000" does not raise the scale shared by all coordinates.
    out.exponent = digits.empty() ? 0 : exponent;
    return true;
}

// mantissa * 10^power within ±MAX_COORDINATE, or false.
bool scaled(std::int64_t mantissa, int power, std::int64_t& out) {
    Wide v = mantissa;
    // Stopping at zero avoids idle rounds for a large power; other values leave the range after at
    // most 19 rounds.
    for (int k = 0; k < power && v != 0; ++k) {
        v *= 10;
        if (v > MAX_COORDINATE || v < -MAX_COORDINATE) {
            return false;
        }
    }
    // Covers power 0, where the loop does not run.
    if (v > MAX_COORDINATE || v < -MAX_COORDINATE) {
        return false;
    }
    out = static_cast<std::int64_t>(v);
    return true;
}

std::string trim(const std::string& s) {
    // The set includes \r because std::getline leaves it at the end of lines from files with CRLF
    // endings.
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// One CSV row into fields; a field in double quotes may hold commas and "" for a quote.
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.push_back(c);
            }
        } else if (c == '"' && trim(field).empty()) {
            // A quote opens a quoted field only after nothing but blanks, which are dropped; later
            // in an unquoted field it is an ordinary character.
            field.clear();
            quoted = wasQuoted = true;
        } else if (c == ',') {
            // Blanks inside quotes are kept, those around an unquoted field are not.
            fields.push_back(wasQuoted ? field : trim(field));
            field.clear();
            wasQuoted = false;
        } else if (!wasQuoted) {
            field.push_back(c);
        }
    }
    fields.push_back(wasQuoted ? field : trim(field));
    return fields;
}

bool readFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    // Checked first because opening a folder as a stream can succeed on Linux. With ec given, a
    // failed check does not throw, and a missing path is reported by the open below.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot read";
        return false;
    }
    text = s.str();
    return true;
}

} // namespace

// On failure out may be partly filled. notes is written only when edges were dropped, otherwise it
// keeps what the caller had in it.
bool parseDrawing(const std::string& graphText, const std::string& drawingText,
                  const std::string& graphName, const std::string& drawingName, Drawing& out,
                  std::string& error, std::string& notes) {
    out = Drawing{};
    std::unordered_map<std::string, std::uint32_t> index;
    const auto node = [&](const std::string& name) {
        // The next free index is offered; emplace ignores it if the name is already known.
        const auto [it, isNew] = index.emplace(name, static_cast<std::uint32_t>(out.names.size()));
        if (isNew) {
            out.names.push_back(name);
        }
        return it->second;
    };
    std::unordered_set<std::uint64_t> seen;
    std::uint64_t loops = 0, repeats = 0;
    std::istringstream graph(graphText);
    std::string line;
    while (std::getline(graph, line)) {
        std::istringstream words(line);
        std::string u, v;
        if (!(words >> u) || u[0] == '#' || u[0] == '%') {
            continue;
        }
        // Registered before the second word is read, so a line with one name declares a node
        // without edges.
        const std::uint32_t a = node(u);
        if (!(words >> v)) {
            continue;
        }
        const std::uint32_t b = node(v);
        if (a == b) {
            ++loops;
            continue;
        }
        // The smaller index goes in the upper half, so 3-7 and 7-3 give one key and the second
        // counts as a repeat.
        const std::uint64_t key = std::uint64_t{std::min(a, b)} << 32 | std::max(a, b);
        if (!seen.insert(key).second) {
            ++repeats;
            continue;
        }
        out.edges.emplace_back(std::min(a, b), std::max(a, b));
    }

    std::vector<Decimal> xs, ys;
    std::vector<std::uint64_t> row;
    std::vector<bool> placed;
    std::istringstream drawing(drawingText);
    int minExponent = 0;
    for (std::uint64_t lineNo = 1; std::getline(drawing, line); ++lineNo) {
        const std::vector<std::string> f = csvFields(line);
        // Skips blank or short rows and the header; fields past the third are ignored.
        if (f.size() < 3 || (f[0] == "node" && f[1] == "x")) {
            continue;
        }
        // A name absent from the graph becomes a new node of degree 0.
        const std::uint32_t v = node(f[0]);
        if (v >= xs.size()) {
            xs.resize(std::size_t{v} + 1);
            ys.resize(std::size_t{v} + 1);
            // Row 0 means not placed yet, which works because line numbers start at 1.
            row.resize(std::size_t{v} + 1, 0);
        }
        const std::string where = drawingName + ":" + std::to_string(lineNo) + ": ";
        if (row[v] != 0) {
            error = where + "node " + inQuotes(f[0]) + " already placed on line " +
                    std::to_string(row[v]);
            return false;
        }
        std::string why;
        if (!parseDecimal(f[1], xs[v], why) || !parseDecimal(f[2], ys[v], why)) {
            error = where + why;
            return false;
        }
        row[v] = lineNo;
        // Starts from 0, so it never becomes positive and whole numbers are never scaled down.
        minExponent = std::min(minExponent, std::min(xs[v].exponent, ys[v].exponent));
    }
    const std::uint32_t n = static_cast<std::uint32_t>(out.names.size());
    // Graph nodes without a row may lie past the end of these vectors, so they are extended before
    // row is read for every node.
    xs.resize(n);
    ys.resize(n);
    row.resize(n, 0);
    std::uint32_t missing = 0;
    std::string example;
    for (std::uint32_t v = 0; v < n; ++v) {
        if (row[v] == 0 && missing++ == 0) {
            example = out.names[v];
        }
    }
    if (missing > 0) {
        error = drawingName + ": " + std::to_string(missing) + " of the " + std::to_string(n) +
                " nodes of " + graphName + " have no position, e.g. " + inQuotes(example);
        return false;
    }
    // With 1.25 and 3e2 the exponents are -2 and 2, so scaleDigits is 2 and the integers are 125
    // and 30000. No power passed to scaled is negative.
    out.scaleDigits = -minExponent;
    out.x.resize(n);
    out.y.resize(n);
    for (std::uint32_t v = 0; v < n; ++v) {
        if (!scaled(xs[v].mantissa, xs[v].exponent + out.scaleDigits, out.x[v]) ||
            !scaled(ys[v].mantissa, ys[v].exponent + out.scaleDigits, out.y[v])) {
            error = drawingName + ":" + std::to_string(row[v]) + ": the position of " +
                    inQuotes(out.names[v]) + ", scaled by 10^" + std::to_string(out.scaleDigits) +
                    " to hold every coordinate's decimals as an integer, exceeds 2^61";
            return false;
        }
    }
    if (loops > 0 || repeats > 0) {
        notes = graphName + ": dropped " + std::to_string(loops) + " loops, " +
                std::to_string(repeats) + " repeated edges";
    }
    return true;
}

bool readDrawing(const std::string& graphPath, const std::string& drawingPath, Drawing& out,
                 std::string& error, std::string& notes) {
    std::string graphText, drawingText;
    // The chain stops at the first failure, so error describes that one; the paths double as the
    // names in messages.
    return readFile(graphPath, graphText, error) && readFile(drawingPath, drawingText, error) &&
           parseDrawing(graphText, drawingText, graphPath, drawingPath, out, error, notes);
}

} // namespace svl::quality
