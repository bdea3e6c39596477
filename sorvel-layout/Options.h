#pragma once

#include <optional>
#include <string>
#include <vector>

namespace svl::cli {

enum class InputFormat { EDGELIST, DOT, GML, GRAPHML, JSON, PAJEK };
enum class OutputFormat { SVG, DOT, JSON, CSV, GRAPHML };

/// The tool's exit codes.
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_REFUSED = 1,       // the algorithm refused the graph
    EXIT_BAD_INPUT = 2,     // unreadable input, bad usage, unwritable output
    EXIT_UNVERIFIED = 3,    // --verify found a fault in the drawing
    EXIT_GRID_TOO_LARGE = 4 // coordinates beyond what a float holds exactly
};

struct Options {
    std::string input = "-";
    std::string output = "-";
    std::optional<InputFormat> from;
    std::optional<OutputFormat> to;
    std::string algorithm = "Kessan";
    std::vector<std::string> pluginDirs;
    std::string witness;
    bool isListing = false;
    bool hasStats = false;
    bool isVerifying = false;
    bool isQuiet = false;
    bool isSimplifying = false; // loops dropped, parallel and opposite edges merged
    unsigned graphIndex = 0;    // --graph N, 1-based; 0 when not given
    bool isHelp = false;
    bool isVersion = false;
};

/// Fills `options` from the command line; false with a message for an unknown option, a
/// missing value or an unknown format.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& errorMessage);

std::optional<InputFormat> inputFormatNamed(const std::string& name);
std::optional<OutputFormat> outputFormatNamed(const std::string& name);
/// The format a file's extension implies, if any (case does not matter).
std::optional<InputFormat> inputFormatOfPath(const std::string& path);
std::optional<OutputFormat> outputFormatOfPath(const std::string& path);

std::string usageLine();
std::string helpText();

} // namespace svl::cli
