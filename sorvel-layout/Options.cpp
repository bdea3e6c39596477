/*
 * Turns the command line into an Options object and prints the usage and help texts, driven by two
 * tables. parseOptions() walks the words from left to right, finds the OPTIONS row for each
 * option, fetches a value if the row names one, and lets the row's `apply` check it and store it.
 * Failure is reported by a false result with a message, and parsing stops there. The usage line
 * and help walk the same rows. OUTPUT_FORMATS ties each output format to its name, extensions and
 * writer, and serves the look-ups by enum, name and path.
 */
#include "Options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <sstream>

#include "Writers.h"
#include <cstdlib>

namespace svl::cli {
namespace {

// Names and extensions must be lower case, because what the user typed is lowered before it is
// compared. Extensions are separated by spaces. The row order is the order in which messages and
// help list the formats, and the first row is what outputFormatInfo() falls back to.
const OutputFormatInfo OUTPUT_FORMATS[] = {
    {OutputFormat::SVG, "svg", "svg", writeSvg},     {OutputFormat::PNG, "png", "png", writePng},
    {OutputFormat::PDF, "pdf", "pdf", writePdf},     {OutputFormat::DOT, "dot", "dot gv", writeDot},
    {OutputFormat::JSON, "json", "json", writeJson}, {OutputFormat::CSV, "csv", "csv", writeCsv},
    {OutputFormat::GRAPHML, "graphml", "graphml", writeGraphml},
    {OutputFormat::HTML, "html", "html htm", writeHtml},
};

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Compares whole words, so "htm" is found in "html htm" but "ht" is not, as a substring search
// would have it.
bool hasWord(const char* words, const std::string& word) {
    std::istringstream in(words);
    for (std::string w; in >> w;) {
        if (w == word) {
            return true;
        }
    }
    return false;
}

/// One command-line option. A new option is a row in OPTIONS (and a field in Options); parsing,
/// combined short flags, the usage line and the help follow from the row.
struct OptionSpec {
    char shortName;        // '\0' when there is none
    const char* longName;  // without the dashes; nullptr when there is none
    const char* valueName; // nullptr for a flag
    const char* help;      // '\n' between lines
    // Called once for each time the option occurs, with an empty value for a flag. It must set
    // errorMessage when it returns false. The lambdas in the table capture nothing, which is what
    // lets them convert to this plain function pointer.
    bool (*apply)(Options& o, const std::string& value, std::string& errorMessage);
};

// Returns true so that a flag's `apply` can be a single expression.
bool setFlag(bool& flag) {
    flag = true;
    return true;
}

// An empty name can arrive through `-o ""` or `--witness=`; it is refused before `out` is touched.
bool setFileName(std::string& out, const std::string& value, const char* option,
                 std::string& errorMessage) {
    if (value.empty()) {
        errorMessage = std::string("option ") + option + " needs a file name, not an empty one";
        return false;
    }
    out = value;
    return true;
}

// Takes the whole string or nothing: from_chars skips no blanks and accepts no plus sign, the end
// test refuses "12px", and a number too large for 64 bits comes back as an error. `out` may have
// been overwritten even when the result is false.
bool parseCount(const std::string& s, std::int64_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= 1 && out <= MAX_PICTURE_SIDE;
}

// Splits at the first x: "1200x800" gives "1200" and "800". In "1x2x3" the second part is "2x3",
// which parseCount() refuses, as it does the empty part of "1200x". A bad height leaves the new
// width behind, so callers must give up on false.
bool parseSize(const std::string& v, std::int64_t& width, std::int64_t& height) {
    std::string::size_type x = v.find_first_of("xX");
    return x != std::string::npos && parseCount(v.substr(0, x), width) &&
           parseCount(v.substr(x + 1), height);
}

bool parseDpi(const std::string& v, double& dpi) {
    double d = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    // The range is tested in the positive and then negated because from_chars accepts "nan", for
    // which both comparisons are false; `d < 10.0 || d > 2400.0` would let it through. `dpi` keeps
    // its old value on failure.
    if (ec != std::errc() || end != v.data() + v.size() || !(d >= 10.0 && d <= 2400.0)) {
        return false;
    }
    dpi = d;
    return true;
}

// Help and usage show the rows in this order. The look-ups return the first match, so a name must
// not occur twice, and each row needs a short or a long name. The order given on the command line
// matters too: a repeated option overwrites what it stored before, except for --plugins.
const OptionSpec OPTIONS[] = {
    {'o', "output", "FILE",
     "write here (default: standard output); a file is replaced only once\n"
     "the whole drawing is written",
     [](Options& o, const std::string& v, std::string& e) {
         // Recorded apart from the name for the check against -O at the end of parseOptions().
         o.hasOutput = true;
         return setFileName(o.output, v, "-o", e);
     }},
    {'O', nullptr, nullptr, "write beside the input: INPUT.EXT, EXT the format's extension",
     [](Options& o, const std::string&, std::string&) { return setFlag(o.isOutputBesideInput); }},
    {'T', "to", "FORMAT", "", // the formats are listed from their table
     [](Options& o, const std::string& v, std::string& e) {
         o.to = outputFormatNamed(v);
         if (!o.to) {
             e = "unknown output format '" + v + "' (" + outputFormatNames() + ")";
         }
         return o.to.has_value();
     }},
    {'f', "from", "FORMAT",
     "edgelist, dot, gml, graphml, json, pajek (default: from the input's\n"
     "extension: .txt .edges .edgelist .csv .tsv .dot .gv .gml .graphml\n"
     ".json .net .paj, else from the first bytes, else edgelist)",
     [](Options& o, const std::string& v, std::string& e) {
         o.from = inputFormatNamed(v);
         if (!o.from) {
             e = "unknown input format '" + v + "' (edgelist, dot, gml, graphml, json, pajek)";
         }
         return o.from.has_value();
     }},
    {'\0', "graph", "N", "the Nth graph of a DOT, GML or GraphML file that holds several",
     [](Options& o, const std::string& v, std::string& e) {
         char* end = nullptr;
         unsigned long n = std::strtoul(v.c_str(), &end, 10);
         // strtoul needs help at the edges: for an empty string it stops at the terminator as if
         // all were well, it wraps negative numbers round to positive ones, and it returns the
         // largest value on overflow, which the upper bound catches. That bound also makes the
         // cast below lossless.
         if (v.empty() || *end != '\0' || n == 0 || n > 1000000 || v[0] == '-') {
             e = "--graph needs a graph's number, 1 for the first ('" + v + "')";
             return false;
         }
         o.graphIndex = static_cast<unsigned>(n);
         return true;
     }},
    {'s', "simplify", nullptr,
     "drop loops and merge parallel and opposite edges before the layout;\n"
     "the outputs still list every edge of the input",
     [](Options& o, const std::string&, std::string&) { return setFlag(o.isSimplifying); }},
    {'a', "algorithm", "NAME", "the layout to apply (default: Kessan; any case)",
     [](Options& o, const std::string& v, std::string&) {
         // Any name is accepted here, and none is looked up.
         o.algorithm = v;
         return true;
     }},
    {'\0', "readable", nullptr, "the layout for people to read, short for -a Readable",
     [](Options& o, const std::string&, std::string&) {
         // Shares its field with -a, so the later of the two wins: `--readable -a Kessan` ends
         // with Kessan.
         o.algorithm = "Readable";
         return true;
     }},
    {'\0', "pack", nullptr, "lay out each connected component on its own, then pack them",
     [](Options& o, const std::string&, std::string&) { return setFlag(o.isPacking); }},
    {'\0', "plugins", "DIR", "load plugins from DIR too (also: SORVEL_PLUGIN_PATH, ':'-separated)",
     [](Options& o, const std::string& v, std::string&) {
         // Adds to the list instead of replacing it, so the option may be repeated and the
         // directories keep their order.
         o.pluginDirs.push_back(v);
         return true;
     }},
    {'\0', "list", nullptr, "list the registered layouts",
     [](Options& o, const std::string&, std::string&) { return setFlag(o.isListing); }},
    {'\0', "stats", nullptr, "sizes, grid and the time of each stage on standard error",
     [](Options& o, const std::string&, std::string&) { return setFlag(o.hasStats); }},
    {'\0', "verify", nullptr, "check the drawing with exact arithmetic before writing it",
     [](Options& o, const std::string&, std::string&) { return setFlag(o.isVerifying); }},
    {'\0', "witness", "FILE",
     "for a non-planar graph, write the K5 or K3,3 subdivision found\n"
     "(format from the extension, else -T)",
     [](Options& o, const std::string& v, std::string& e) {
         return setFileName(o.witness, v, "--witness", e);
     }},
    {'\0', "labels", "MODE",
     "which node labels a picture shows: auto (those that fit beside\n"
     "their node without covering another node, an edge or a label),\n"
     "all, none",
     [](Options& o, const std::string& v, std::string& e) {
         std::string mode = lowerCase(v);
         if (mode == "auto") {
             o.labels = LabelMode::AUTO;
         } else if (mode == "all") {
             o.labels = LabelMode::ALL;
         } else if (mode == "none") {
             o.labels = LabelMode::NONE;
         } else {
             e = "unknown label mode '" + v + "' (auto, all, none)";
             return false;
         }
         return true;
     }},
    {'\0', "size", "WxH",
     "a picture's size: pixels for SVG and PNG, points for PDF (default:\n"
     "from the drawing, its smallest node distance 16 pixels, within 400\n"
     "to 4096 pixels a side); the drawing is fitted inside, centred",
     [](Options& o, const std::string& v, std::string& e) {
         if (!parseSize(v, o.width, o.height)) {
             e = "bad --size '" + v + "' (WIDTHxHEIGHT, e.g. 1200x800, each 1 to " +
                 std::to_string(MAX_PICTURE_SIDE) + ")";
             return false;
         }
         return true;
     }},
    {'\0', "dpi", "N", "a PNG's pixels per inch (default 96): dots, lines and text scale",
     [](Options& o, const std::string& v, std::string& e) {
         if (!parseDpi(v, o.dpi)) {
             e = "bad --dpi '" + v + "' (a number from 10 to 2400)";
             return false;
         }
         return true;
     }},
    {'q', "quiet", nullptr, "no progress lines",
     [](Options& o, const std::string&, std::string&) { return setFlag(o.isQuiet); }},
    {'h', "help", nullptr, "this text",
     [](Options& o, const std::string&, std::string&) { return setFlag(o.isHelp); }},
    {'\0', "version", nullptr, "the tool's version",
     [](Options& o, const std::string&, std::string&) { return setFlag(o.isVersion); }},
};

// Case matters: -o and -O are different options.
const OptionSpec* shortOption(char c) {
    for (const OptionSpec& s : OPTIONS) {
        if (s.shortName != '\0' && s.shortName == c) {
            return &s;
        }
    }
    return nullptr;
}

// Names must match in full; abbreviations are not taken. The null test comes first because a
// std::string must not be compared with a null pointer.
const OptionSpec* longOption(const std::string& name) {
    for (const OptionSpec& s : OPTIONS) {
        if (s.longName != nullptr && name == s.longName) {
            return &s;
        }
    }
    return nullptr;
}

// Gives a row's help text with its line breaks. The -T row holds an empty string in the table, and
// its text is built here so that a new output format shows up by itself.
std::string helpOf(const OptionSpec& s) {
    if (s.shortName != 'T') {
        return s.help;
    }
    // Made from the format table, so it is wrapped here to the width of the other entries.
    std::string words = outputFormatNames() + " (default: from the output's extension:";
    // Each extension gets its own dot: "dot gv" becomes " .dot .gv".
    for (const OutputFormatInfo& f : outputFormats()) {
        std::istringstream in(f.extensions);
        for (std::string ext; in >> ext;) {
            words += " ." + ext;
        }
    }
    words += "; standard output, a device or a FIFO: csv)";
    constexpr std::size_t WIDTH = 70;
    std::string text;
    std::size_t lineStart = 0;
    std::istringstream in(words);
    for (std::string word; in >> word;) {
        // The 1 is the space before the word. On a line of 66 characters a word of 3 makes 70 and
        // stays, while one of 4 makes 71 and starts a new line. A word at the start of a line is
        // never wrapped, however long, so no empty line can arise.
        if (text.size() > lineStart && text.size() - lineStart + 1 + word.size() > WIDTH) {
            text += '\n';
            lineStart = text.size();
        } else if (text.size() > lineStart) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

} // namespace

std::span<const OutputFormatInfo> outputFormats() {
    return OUTPUT_FORMATS;
}

// The reference is to a row of the static table and stays valid for the whole run. A value without
// a row gets the first one, SVG.
const OutputFormatInfo& outputFormatInfo(OutputFormat f) {
    for (const OutputFormatInfo& info : OUTPUT_FORMATS) {
        if (info.format == f) {
            return info;
        }
    }
    return OUTPUT_FORMATS[0];
}

std::string outputFormatNames() {
    std::string names;
    for (const OutputFormatInfo& f : OUTPUT_FORMATS) {
        names += (names.empty() ? "" : ", ") + std::string(f.name);
    }
    return names;
}

// The last dot counts only when it lies in the file name: "a.b/c" has none, since its dot comes
// before the slash. "x.tar.GZ" gives "gz", "x." gives an empty string, and "dir/.gv" gives "gv"
// although nothing stands before the dot.
std::string extensionOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    return lowerCase(path.substr(dot + 1));
}

// Serves both -f, where nullopt becomes an error message, and inputFormatOfPath(), where it means
// that the extension tells nothing.
std::optional<InputFormat> inputFormatNamed(const std::string& name) {
    std::string n = lowerCase(name);
    if (n == "edgelist") {
        return InputFormat::EDGELIST;
    }
    if (n == "dot") {
        return InputFormat::DOT;
    }
    if (n == "gml") {
        return InputFormat::GML;
    }
    if (n == "graphml") {
        return InputFormat::GRAPHML;
    }
    if (n == "json") {
        return InputFormat::JSON;
    }
    if (name == "pajek") {
        return InputFormat::PAJEK;
    }
    return std::nullopt;
}

// Matches format names, not extensions: "gv" and "htm" are refused here, though
// outputFormatOfPath() accepts both.
std::optional<OutputFormat> outputFormatNamed(const std::string& name) {
    std::string n = lowerCase(name);
    for (const OutputFormatInfo& f : OUTPUT_FORMATS) {
        if (n == f.name) {
            return f.format;
        }
    }
    if (name == "html") {
        return OutputFormat::HTML;
    }
    if (name == "graphml") {
        return OutputFormat::GRAPHML;
    }
    return std::nullopt;
}

std::optional<InputFormat> inputFormatOfPath(const std::string& path) {
    std::string ext = extensionOf(path);
    if (ext == "txt" || ext == "edges" || ext == "edgelist") {
        return InputFormat::EDGELIST;
    }
    if (ext == "gv") {
        return InputFormat::DOT;
    }
    if (ext == "net" || ext == "paj") {
        return InputFormat::PAJEK;
    }
    if (ext == "csv" || ext == "tsv") {
        return InputFormat::EDGELIST;
    }
    // Extensions that are themselves format names, such as .dot, .gml, .graphml and .json, are
    // resolved here; only those that differ need a line above.
    return ext.empty() ? std::nullopt : inputFormatNamed(ext);
}

// "graph.HTM" has the extension "htm", found among the words "html htm", and so gives HTML. A path
// without an extension gives nullopt, which leaves the choice to the caller.
std::optional<OutputFormat> outputFormatOfPath(const std::string& path) {
    std::string ext = extensionOf(path);
    for (const OutputFormatInfo& f : OUTPUT_FORMATS) {
        if (!ext.empty() && hasWord(f.extensions, ext)) {
            return f.format;
        }
    }
    return std::nullopt;
}

// On false, `options` holds whatever was applied before the failing word, so it should not be
// used. Fields whose options do not occur keep the values the caller passed in.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& errorMessage) {
    // Kept apart from options.input because an empty word counts as an input too, and a second one
    // must still be noticed.
    bool hasInput = false;
    bool areOptionsOver = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is an input, not an option, which also means that the short options below
        // have at least one letter after the dash. After "--" each word is an input: `-- -odd.gml`
        // names the file "-odd.gml".
        if (areOptionsOver || arg == "-" || arg.empty() || arg[0] != '-') {
            if (hasInput) {
                errorMessage =
                    "more than one input file ('" + options.input + "' and '" + arg + "')";
                return false;
            }
            options.input = arg;
            hasInput = true;
            continue;
        }
        if (arg == "--") {
            areOptionsOver = true;
            continue;
        }
        // Advances the loop's own `i`, so that the value is not read again as an option or input.
        // The next word is taken even when it starts with a dash: `-o -q` sets the output to "-q".
        auto nextValue = [&](const std::string& name, std::string& out) {
            if (i + 1 >= argc) {
                errorMessage = "option " + name + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (arg.rfind("--", 0) == 0) {
            // Only the first '=' separates: `--output=a=b` has the value "a=b". Without one, `eq`
            // is npos and the name is the whole word. `--to=` passes an empty value on and does
            // not reach for the next word.
            std::string::size_type eq = arg.find('=');
            std::string name = arg.substr(0, eq);
            const OptionSpec* spec = longOption(name.substr(2));
            if (spec == nullptr) {
                errorMessage = "unknown option '" + arg + "'";
                return false;
            }
            std::string value;
            if (spec->valueName == nullptr) {
                if (eq != std::string::npos) {
                    errorMessage = "option " + name + " takes no value";
                    return false;
                }
            } else if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (!nextValue(name, value)) {
                return false;
            }
            if (!spec->apply(options, value, errorMessage)) {
                return false;
            }
            continue;
        }
        // Short options: flags may share one dash, and an option with a value takes the rest
        // of the word ("-qTcsv") or else the next word.
        for (std::size_t at = 1; at < arg.size(); ++at) {
            const OptionSpec* spec = shortOption(arg[at]);
            std::string name = std::string("-") + arg[at];
            if (spec == nullptr) {
                // Inside a group the letter and the word are both shown: "-qz" gives "unknown
                // option '-z' in '-qz'".
                errorMessage = "unknown option '" + (at == 1 ? arg : name + "' in '" + arg) + "'";
                return false;
            }
            std::string value;
            bool isLast = spec->valueName != nullptr;
            if (isLast) {
                if (at + 1 < arg.size()) {
                    value = arg.substr(at + 1);
                } else if (!nextValue(name, value)) {
                    return false;
                }
            }
            if (!spec->apply(options, value, errorMessage)) {
                return false;
            }
            if (isLast) {
                break;
            }
        }
    }
    // Tested after the loop, so that it does not matter which of the two came first.
    if (options.isOutputBesideInput && options.hasOutput) {
        errorMessage = "-o and -O exclude each other: -O names the output after the input";
        return false;
    }
    return true;
}

std::string usageLine() {
    std::string line = "usage: sorvel-layout";
    for (const OptionSpec& s : OPTIONS) {
        // Help and version are left out of the synopsis; helpText() still lists them.
        if (s.shortName == 'h' ||
            (s.longName != nullptr && std::strcmp(s.longName, "version") == 0)) {
            continue;
        }
        std::string name =
            s.shortName != '\0' ? std::string("-") + s.shortName : std::string("--") + s.longName;
        std::string item =
            " [" + name + (s.valueName != nullptr ? std::string(" ") + s.valueName : "") + "]";
        // Wrapped under the name, as man pages show a synopsis.
        if (line.size() - line.rfind('\n') - 1 + item.size() > 96) {
            line += "\n                    ";
        }
        line += item;
    }
    return line + " [INPUT]";
}

std::string helpText() {
    std::string text = usageLine() +
                       "\n\nLays out a planar graph as a straight-line drawing on an integer "
                       "grid.\n\n  INPUT                 graph file; absent or '-' reads "
                       "standard input\n";
    constexpr std::size_t COLUMN = 24;
    for (const OptionSpec& s : OPTIONS) {
        std::string head = "  ";
        // Two blanks stand in for a missing short name, and two more for the comma below, so that
        // the long names line up.
        head += s.shortName != '\0' ? std::string("-") + s.shortName : std::string("  ");
        if (s.longName != nullptr) {
            head += std::string(s.shortName != '\0' ? ", --" : "  --") + s.longName;
        }
        if (s.valueName != nullptr) {
            head += std::string(" ") + s.valueName;
        }
        // Pads to the help column but leaves at least one space: a head of 22 characters grows to
        // 24, one of 30 to 31, which shifts the first line of its help.
        head.resize(std::max(head.size() + 1, COLUMN), ' ');
        std::istringstream lines(helpOf(s));
        bool isFirst = true;
        // The head is printed with the first line of help, so a row whose help came out empty
        // would vanish from the list.
        for (std::string l; std::getline(lines, l);) {
            text += (isFirst ? head : std::string(COLUMN, ' ')) + l + "\n";
            isFirst = false;
        }
    }
    // The raw string begins with a line break, which makes the blank line above the exit codes.
    // Its text is printed as it stands, so it must not be indented with the code.
    return text + R"(
Exit codes: 0 drawn; 1 the layout refused the graph; 2 unreadable input, bad usage or
unwritable output; 3 --verify found a fault; 4 the grid is too large for exact coordinates.

Examples:
  sorvel-layout graph.edges -o graph.svg
  sorvel-layout --readable --verify graph.edges -o graph.svg
  sorvel-layout --verify --stats roads.graphml -o roads.json
  sorvel-layout -f dot -Tdot < graph.dot | neato -n2 -Tpng -o graph.png
  sorvel-layout -Tsvg -O graph.gml                 # writes graph.gml.svg
  sorvel-layout k33.gml --witness why.svg
  sorvel-layout roads.graphml -o roads.html
)";
}

} // namespace svl::cli
