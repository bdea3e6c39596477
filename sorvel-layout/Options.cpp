#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace svl::cli {
namespace {

std::string extensionOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace

std::optional<InputFormat> inputFormatNamed(const std::string& name) {
    if (name == "edgelist") {
        return InputFormat::EDGELIST;
    }
    if (name == "dot") {
        return InputFormat::DOT;
    }
    if (name == "gml") {
        return InputFormat::GML;
    }
    if (name == "graphml") {
        return InputFormat::GRAPHML;
    }
    if (name == "json") {
        return InputFormat::JSON;
    }
    if (name == "pajek") {
        return InputFormat::PAJEK;
    }
    return std::nullopt;
}

std::optional<OutputFormat> outputFormatNamed(const std::string& name) {
    if (name == "svg") {
        return OutputFormat::SVG;
    }
    if (name == "dot") {
        return OutputFormat::DOT;
    }
    if (name == "json") {
        return OutputFormat::JSON;
    }
    if (name == "csv") {
        return OutputFormat::CSV;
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
    return ext.empty() ? std::nullopt : inputFormatNamed(ext);
}

std::optional<OutputFormat> outputFormatOfPath(const std::string& path) {
    std::string ext = extensionOf(path);
    if (ext == "gv") {
        return OutputFormat::DOT;
    }
    return ext.empty() ? std::nullopt : outputFormatNamed(ext);
}

bool parseOptions(int argc, const char* const* argv, Options& options, std::string& errorMessage) {
    bool hasInput = false;
    bool areOptionsOver = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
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
        // Options with a value accept "-o FILE", "-oFILE", "--output FILE" and "--output=FILE".
        std::string name = arg;
        std::optional<std::string> attached;
        if (arg.rfind("--", 0) == 0) {
            if (auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                attached = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2) {
            name = arg.substr(0, 2);
            attached = arg.substr(2);
        }
        auto value = [&](std::string& out) {
            if (attached) {
                out = *attached;
                return true;
            }
            if (i + 1 >= argc) {
                errorMessage = "option " + name + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto flag = [&](bool& out) {
            if (attached) {
                errorMessage = "option " + name + " takes no value";
                return false;
            }
            out = true;
            return true;
        };
        std::string v;
        if (name == "-o" || name == "--output") {
            if (!value(options.output)) {
                return false;
            }
        } else if (name == "-T" || name == "--to") {
            if (!value(v)) {
                return false;
            }
            options.to = outputFormatNamed(v);
            if (!options.to) {
                errorMessage = "unknown output format '" + v + "' (svg, dot, json, csv, graphml)";
                return false;
            }
        } else if (name == "-f" || name == "--from") {
            if (!value(v)) {
                return false;
            }
            options.from = inputFormatNamed(v);
            if (!options.from) {
                errorMessage =
                    "unknown input format '" + v + "' (edgelist, dot, gml, graphml, json, pajek)";
                return false;
            }
        } else if (name == "-a" || name == "--algorithm") {
            if (!value(options.algorithm)) {
                return false;
            }
        } else if (name == "--plugins") {
            if (!value(v)) {
                return false;
            }
            options.pluginDirs.push_back(v);
        } else if (name == "--witness") {
            if (!value(options.witness)) {
                return false;
            }
        } else if (name == "-s" || name == "--simplify") {
            if (!flag(options.isSimplifying)) {
                return false;
            }
        } else if (name == "--graph") {
            if (!value(v)) {
                return false;
            }
            char* end = nullptr;
            unsigned long n = std::strtoul(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n == 0 || n > 1000000 || v[0] == '-') {
                errorMessage = "--graph needs a graph's number, 1 for the first ('" + v + "')";
                return false;
            }
            options.graphIndex = static_cast<unsigned>(n);
        } else if (name == "--list") {
            if (!flag(options.isListing)) {
                return false;
            }
        } else if (name == "--stats") {
            if (!flag(options.hasStats)) {
                return false;
            }
        } else if (name == "--verify") {
            if (!flag(options.isVerifying)) {
                return false;
            }
        } else if (name == "-q" || name == "--quiet") {
            if (!flag(options.isQuiet)) {
                return false;
            }
        } else if (name == "-h" || name == "--help") {
            if (!flag(options.isHelp)) {
                return false;
            }
        } else if (name == "--version") {
            if (!flag(options.isVersion)) {
                return false;
            }
        } else {
            errorMessage = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

std::string usageLine() {
    return "usage: sorvel-layout [-o FILE] [-T svg|dot|json|csv|graphml] "
           "[-f edgelist|dot|gml|graphml|json|pajek] [--graph N] [-s] [-a NAME] [--plugins DIR] "
           "[--list] [--stats] [--verify] [--witness FILE] [--quiet] [INPUT]";
}

std::string helpText() {
    return usageLine() + R"(

Lays out a planar graph as a straight-line drawing on an integer grid.

  INPUT                 graph file; absent or '-' reads standard input
  -o, --output FILE     write here (default: standard output); the file is replaced only
                        once the whole drawing is written
  -T, --to FORMAT       svg, dot, json, csv, graphml (default: from the output's extension,
                        else csv)
  -f, --from FORMAT     edgelist, dot, gml, graphml, json, pajek (default: from the input's
                        extension: .txt .edges .edgelist .csv .tsv .dot .gv .gml .graphml
                        .json .net .paj, else from the first bytes, else edgelist)
      --graph N         the Nth graph of a DOT, GML or GraphML file that holds several
  -s, --simplify        drop loops and merge parallel and opposite edges before the layout;
                        the outputs still list every edge of the input
  -a, --algorithm NAME  the layout to apply (default: Kessan)
      --plugins DIR     load plugins from DIR too (also: SORVEL_PLUGIN_PATH, ':'-separated)
      --list            list the registered layouts
      --stats           sizes, grid and the time of each stage on standard error
      --verify          check the drawing with exact arithmetic before writing it
      --witness FILE    for a non-planar graph, write the K5 or K3,3 subdivision found
  -q, --quiet           no progress lines
  -h, --help            this text
      --version         the tool's version

Exit codes: 0 drawn; 1 the layout refused the graph; 2 unreadable input, bad usage or
unwritable output; 3 --verify found a fault; 4 the grid is too large for exact coordinates.

Examples:
  sorvel-layout graph.edges -o graph.svg
  sorvel-layout --verify --stats roads.graphml -o roads.json
  sorvel-layout -f dot -T dot < graph.dot | neato -n2 -Tpng -o graph.png
  sorvel-layout k33.gml --witness why.svg
)";
}

} // namespace svl::cli
