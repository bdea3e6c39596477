#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace svl::cli {

struct Drawing;
class Sink;

enum class InputFormat { EDGELIST, DOT, GML, GRAPHML, JSON, PAJEK };
enum class OutputFormat { SVG, PNG, PDF, DOT, JSON, CSV, GRAPHML, HTML };
/// Which node labels a picture shows; AUTO shows those with room around their node.
enum class LabelMode { AUTO, ALL, NONE };

/// One format the tool writes. A new format is an enumerator above and a row in the table
/// that outputFormats() returns; names, extensions, -O, the help and the messages follow.
struct OutputFormatInfo {
    OutputFormat format;
    const char* name;       // what -T takes (any case)
    const char* extensions; // space-separated, lower case; -O appends the first
    void (*write)(const Drawing&, Sink&);
};

/// Every format the tool writes, in the order the help lists them.
std::span<const OutputFormatInfo> outputFormats();
const OutputFormatInfo& outputFormatInfo(OutputFormat f);
/// "svg, dot, json, csv": for messages.
std::string outputFormatNames();

/// The tool's exit codes.
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_REFUSED = 1,       // the algorithm refused the graph
    EXIT_BAD_INPUT = 2,     // unreadable input, bad usage, unwritable output
    EXIT_UNVERIFIED = 3,    // --verify found a fault in the drawing
    EXIT_GRID_TOO_LARGE = 4 // coordinates beyond what a float holds exactly
};

/// The largest side --size accepts: cairo's image surfaces stop at 32767 pixels.
inline constexpr std::int64_t MAX_PICTURE_SIDE = 32767;

struct Options {
    std::string input = "-";
    std::string output = "-";
    std::optional<InputFormat> from;
    std::optional<OutputFormat> to;
    std::string algorithm = "Kessan";
    std::vector<std::string> pluginDirs;
    std::string witness;
    LabelMode labels = LabelMode::AUTO;
    /// A picture's size: pixels for SVG and PNG, points for PDF; 0 picks one from the drawing.
    std::int64_t width = 0;
    std::int64_t height = 0;
    /// Pixels per inch of a PNG: scales dots, strokes and text together.
    double dpi = 96.0;
    bool isOutputBesideInput = false; // -O
    bool hasOutput = false;           // -o was given
    bool isListing = false;
    bool hasStats = false;
    bool isVerifying = false;
    bool isPacking = false;
    bool isQuiet = false;
    bool isSimplifying = false; // loops dropped, parallel and opposite edges merged
    unsigned graphIndex = 0;    // --graph N, 1-based; 0 when not given
    bool isHelp = false;
    bool isVersion = false;
};

/// Fills `options` from the command line, Graphviz-style as well as GNU-style: "-o FILE",
/// "-oFILE", "--output FILE", "--output=FILE", and short flags combined ("-qTcsv"). False with
/// a message for an unknown option, a missing or empty value, an unknown format, or options
/// that exclude each other.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& errorMessage);

/// Format names in any case ("SVG", "Dot").
std::optional<InputFormat> inputFormatNamed(const std::string& name);
std::optional<OutputFormat> outputFormatNamed(const std::string& name);
/// The format a file's extension implies, if any (case does not matter).
std::optional<InputFormat> inputFormatOfPath(const std::string& path);
std::optional<OutputFormat> outputFormatOfPath(const std::string& path);
/// The extension of `path` in lower case without the dot; "" when it has none.
std::string extensionOf(const std::string& path);

std::string usageLine();
std::string helpText();

} // namespace svl::cli
