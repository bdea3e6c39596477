#include "Tool.h"

#include <sorvel/Algorithm.h>
#include <sorvel/Error.h>
#include <sorvel/Graph.h>
#include <sorvel/LayoutProperty.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "DrawingCheck.h"
#include "FormatDetection.h"
#include "Packing.h"
#include "Progress.h"
#include "Readers.h"
#include "Simplify.h"
#include "Witness.h"
#include "Writers.h"

namespace svl::cli {
namespace {

constexpr const char* TOOL = "sorvel-layout";
// Formats read whole are parsed in memory; past this an edge list, read in blocks, is the way.
// The limits follow what each parser builds per input byte: Graphviz's graph several times the
// text, pugixml's tree about three times, our GML and JSON readers about twice.
std::uint64_t wholeInputLimit(InputFormat f) {
    switch (f) {
    case InputFormat::DOT:
        return std::uint64_t{256} << 20;
    case InputFormat::GRAPHML:
        return std::uint64_t{512} << 20;
    default:
        return std::uint64_t{1} << 30;
    }
}

// A float holds every integer below 2^24 exactly; past it, odd integers round away.
constexpr double EXACT_FLOAT_LIMIT = 16777216.0;
constexpr std::size_t LISTED_FAULTS = 20;

// Parsers quote the bytes they choked on; a terminal gets those as escapes, not as raw junk.
std::string printable(std::string_view s) {
    std::string out;
    while (!s.empty()) {
        std::size_t bad = findBadNameByte(s);
        out.append(s.substr(0, bad));
        if (bad == std::string_view::npos) {
            break;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X",
                      static_cast<unsigned>(static_cast<unsigned char>(s[bad])));
        out += hex;
        s.remove_prefix(bad + 1);
    }
    return out;
}

void say(const std::string& s) {
    std::fprintf(stderr, "%s: %s\n", TOOL, printable(s).c_str());
}

int usageError(const std::string& what) {
    say(what);
    std::fprintf(stderr, "%s\n", usageLine().c_str());
    return EXIT_BAD_INPUT;
}

std::string folderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string executablePath() {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? buf.substr(0, static_cast<std::size_t>(n)) : std::string();
}

/// The plugin folders in the order they are loaded: a plugin registered first keeps its name.
std::vector<std::string> pluginFolders(const Options& options) {
    std::vector<std::string> dirs = options.pluginDirs;
    if (const char* env = std::getenv("SORVEL_PLUGIN_PATH")) {
        std::stringstream ss(env);
        for (std::string d; std::getline(ss, d, ':');) {
            if (!d.empty()) {
                dirs.push_back(d);
            }
        }
    }
    std::string exeDir = folderOf(executablePath());
#ifdef SVL_TOOL_BUILD_BIN_DIR
    // A tool run from the build tree uses the plugins built beside it, not an older install.
    char* real = ::realpath(SVL_TOOL_BUILD_BIN_DIR, nullptr);
    bool isInBuildTree = real != nullptr && exeDir == real;
    std::free(real);
    if (isInBuildTree) {
        dirs.push_back(SVL_PLUGIN_BUILD_DIR);
        return dirs;
    }
#endif
    dirs.push_back(exeDir + "/../" SVL_INSTALL_LIBDIR "/sorvel/plugins");
#ifdef SVL_TOOL_PLUGIN_INSTALL_DIR
    dirs.push_back(SVL_TOOL_PLUGIN_INSTALL_DIR);
#endif
    return dirs;
}

/// Loads every plugin folder; what the loader says goes into `log`, shown only when it matters.
bool loadAllPlugins(const Options& options, std::string& log, std::string& errorMessage) {
    for (const std::string& dir : options.pluginDirs) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            errorMessage = dir + ": not a plugin folder";
            return false;
        }
    }
    std::ostringstream captured;
    svl::setErrorStream(&captured);
    std::set<std::string> seen;
    for (const std::string& dir : pluginFolders(options)) {
        char* real = ::realpath(dir.c_str(), nullptr);
        if (real == nullptr) {
            continue;
        }
        bool isNew = seen.insert(real).second;
        std::free(real);
        if (isNew) {
            std::string messages;
            svl::loadPlugins(dir, messages);
            log += messages;
        }
    }
    svl::setErrorStream(nullptr);
    log += captured.str();
    return true;
}

std::vector<PluginInfo> layouts() {
    std::vector<PluginInfo> all = PluginLister::availablePlugins();
    std::erase_if(all, [](const PluginInfo& p) { return p.category != "Layout"; });
    return all;
}

void printList() {
    std::vector<PluginInfo> all = layouts();
    if (all.empty()) {
        std::printf("no layouts registered\n");
        return;
    }
    std::size_t wName = 4, wGroup = 5, wRelease = 7, wInfo = 4;
    for (const PluginInfo& p : all) {
        wName = std::max(wName, p.name.size());
        wGroup = std::max(wGroup, p.group.size());
        wRelease = std::max(wRelease, p.release.size());
        wInfo = std::max(wInfo, p.info.size());
    }
    auto row = [&](const std::string& a, const std::string& b, const std::string& c,
                   const std::string& d, const std::string& e) {
        std::printf("%-*s  %-*s  %-*s  %-*s  %s\n", static_cast<int>(wName), a.c_str(),
                    static_cast<int>(wGroup), b.c_str(), static_cast<int>(wRelease), c.c_str(),
                    static_cast<int>(wInfo), d.c_str(), e.c_str());
    };
    row("NAME", "GROUP", "RELEASE", "INFO", "AUTHOR");
    for (const PluginInfo& p : all) {
        row(p.name, p.group, p.release, p.info, p.author);
    }
}

bool isSameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

/// Replaces `name` by the registered layout it means: itself, else the one layout whose name
/// differs only in case. False with a message when there is none or more than one.
bool resolveLayoutName(std::string& name, std::string& errorMessage) {
    if (const PluginInfo* info = PluginLister::pluginInformation(name)) {
        if (info->category == "Layout") {
            return true;
        }
        errorMessage = "'" + name + "' is not a layout (--list shows the registered layouts)";
        return false;
    }
    std::vector<std::string> matches;
    for (const PluginInfo& p : layouts()) {
        if (isSameNameIgnoringCase(p.name, name)) {
            matches.push_back(p.name);
        }
    }
    if (matches.size() == 1) {
        name = matches[0];
        return true;
    }
    if (matches.empty()) {
        errorMessage = "no layout named '" + name + "' (--list shows the registered layouts)";
    } else {
        errorMessage = "'" + name + "' could mean ";
        for (std::size_t i = 0; i < matches.size(); ++i) {
            errorMessage += (i == 0                    ? "'"
                             : i + 1 == matches.size() ? " or '"
                                                       : ", '") +
                            matches[i] + "'";
        }
        errorMessage += ": give the name in its exact case";
    }
    return false;
}

/// Writing over the input would lose the graph the drawing came from, even when the run
/// succeeds: an output that is the input file (same device and inode, whatever the names or
/// links) is refused before anything is read.
bool checkOutputsAreNotTheInput(const Options& o, std::string& errorMessage) {
    struct stat in {};
    bool isRegularInput = o.input == "-" ? ::fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode)
                                         : ::stat(o.input.c_str(), &in) == 0 && S_ISREG(in.st_mode);
    if (!isRegularInput) {
        return true;
    }
    for (const std::string* out : {&o.output, &o.witness}) {
        dev_t device{};
        ino_t inode{};
        if (regularFileIdentity(*out, device, inode) && device == in.st_dev && inode == in.st_ino) {
            errorMessage = *out + ": is the input file" +
                           (o.input == "-"    ? std::string(" (standard input)")
                            : *out == o.input ? ""
                                              : " " + o.input) +
                           "; writing it would lose the graph: choose another " +
                           (out == &o.output ? "output" : "witness file");
            return false;
        }
    }
    return true;
}

std::string where(const std::string& file, std::uint32_t line) {
    return line == 0 ? file : file + ":" + std::to_string(line);
}

std::string edgeText(const InputGraph& g, std::uint32_t e) {
    auto [u, v] = g.edges[e];
    return std::string(g.nameOf(u)) + " -- " + std::string(g.nameOf(v));
}

std::string formatsWithExtensions() {
    std::string list;
    for (const OutputFormatInfo& f : outputFormats()) {
        list += (list.empty() ? "" : ", ") + std::string(f.name) + " (";
        std::istringstream in(f.extensions);
        bool isFirst = true;
        for (std::string ext; in >> ext; isFirst = false) {
            list += (isFirst ? "." : " .") + ext;
        }
        list += ")";
    }
    return list;
}

/// The format of the output at `path`: for the main output -T, else the extension; for the
/// witness the extension, else -T. A stream (standard output, a device, a FIFO) without either
/// gets CSV; a file without either is refused, since a wrong guess would be silent.
bool outputFormatFor(const Options& o, const std::string& path, bool isMainOutput,
                     OutputFormat& format, std::string& errorMessage) {
    std::optional<OutputFormat> byExtension = outputFormatOfPath(path);
    std::optional<OutputFormat> chosen =
        isMainOutput ? (o.to ? o.to : byExtension) : (byExtension ? byExtension : o.to);
    if (!chosen && isStreamPath(path)) {
        chosen = OutputFormat::CSV;
    }
    if (chosen) {
        format = *chosen;
        return true;
    }
    std::string ext = extensionOf(path);
    errorMessage = path + ": " +
                   (ext.empty() ? std::string("no extension to tell the output format")
                                : "the tool does not write '." + ext + "' files") +
                   "; it writes " + formatsWithExtensions() + ": name one with -T or an extension";
    return false;
}

/// Settles, before anything is read, where each output goes (-O: the input's name and the
/// format's first extension) and in which format, and that none of them is the input.
bool planOutputs(Options& o, OutputFormat& outFormat, OutputFormat& witnessFormat,
                 std::string& errorMessage) {
    if (o.isOutputBesideInput) {
        std::istringstream extensions(
            outputFormatInfo(o.to.value_or(OutputFormat::CSV)).extensions);
        std::string ext;
        extensions >> ext;
        o.output = o.input + "." + ext;
    }
    return checkOutputsAreNotTheInput(o, errorMessage) &&
           outputFormatFor(o, o.output, true, outFormat, errorMessage) &&
           (o.witness.empty() || outputFormatFor(o, o.witness, false, witnessFormat, errorMessage));
}

void writeDrawing(OutputFormat f, const Drawing& d, Sink& out) {
    outputFormatInfo(f).write(d, out);
}

PictureSettings pictureSettings(const Options& o) {
    PictureSettings s;
    s.labels = o.labels;
    s.width = o.width;
    s.height = o.height;
    s.dpi = o.dpi;
    return s;
}

/// Moves the drawing so that its smallest x and y are 0: helper nodes the layout removed, and
/// isolated nodes, leave no offset from the origin. The grid's shape is unchanged.
void moveToOrigin(Drawing& d) {
    if (d.x.empty()) {
        return;
    }
    std::int64_t dx = *std::min_element(d.x.begin(), d.x.end());
    std::int64_t dy = *std::min_element(d.y.begin(), d.y.end());
    for (std::int64_t& x : d.x) {
        x -= dx;
    }
    for (std::int64_t& y : d.y) {
        y -= dy;
    }
}

/// The witness as a graph of its own, drawn so that the picture shows the crossings it cannot
/// avoid.
void writeWitness(const Options& o, OutputFormat witnessFormat, const InputGraph& g,
                  const std::vector<std::uint32_t>& edges) {
    InputGraph w;
    w.graphName = "witness";
    for (std::uint32_t e : edges) {
        std::uint32_t u = w.intern(g.nameOf(g.edges[e].first));
        std::uint32_t v = w.intern(g.nameOf(g.edges[e].second));
        w.addEdge(u, v, g.edgeLines[e]);
    }
    OutputFile file(o.witness);
    if (witnessFormat == OutputFormat::CSV) {
        writeCsvEdges(w, file.sink());
    } else {
        Drawing d{w, {}, {}};
        WitnessPicture picture = witnessPicture(w.edges, w.nodeCount());
        for (auto [x, y] : picture.at) {
            d.x.push_back(x);
            d.y.push_back(y);
        }
        moveToOrigin(d);
        // Every node of a witness is labelled: its names are what the user looks for.
        d.picture = pictureSettings(o);
        d.picture.labels = o.labels == LabelMode::NONE ? LabelMode::NONE : LabelMode::ALL;
        d.picture.nodeGap = 36.0;
        d.picture.marked = picture.branches;
        d.picture.caption = picture.caption;
        writeDrawing(witnessFormat, d, file.sink());
    }
    file.commit();
}

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// What to say about --witness FILE once the graph turned out planar: a file from an earlier
/// run is the user's, so it stays, but it must not pass for this graph's witness.
void sayNoWitness(const std::string& witness) {
    struct stat st {};
    if (witness.empty()) {
        return;
    }
    if (::stat(witness.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        say(witness + ": left untouched, and stale: it is from an earlier run; this graph is "
                      "planar, so it has no witness");
    } else {
        say("no witness written to " + witness + ": the graph is planar");
    }
}

/// Says why the graph was refused, in terms of the user's file: the cause on the first line
/// after the layout's own words, then the loops, repeated edges or subdivision behind it.
/// Returns the seconds the planarity test and the witness search took.
double explainRefusal(const Options& o, OutputFormat witnessFormat, const std::string& file,
                      const InputGraph& g, const std::string& refusal, Progress& progress) {
    SimplicityFaults faults = findSimplicityFaults(g.edges);
    progress.begin("looking for a K5 or K3,3 subdivision");
    std::vector<std::uint32_t> witness = kuratowskiWitness(g.edges, g.nodeCount());
    const bool isPlanarGraph = witness.empty();
    double seconds = progress.end();

    std::vector<std::string> has;
    if (!faults.loops.empty()) {
        has.push_back(counted(faults.loops.size(), "loop", "loops"));
    }
    if (!faults.repeats.empty()) {
        has.push_back(counted(faults.repeats.size(), "repeated edge", "repeated edges"));
    }
    std::string cause;
    if (!has.empty()) {
        cause = ": it has " + has[0] + (has.size() > 1 ? " and " + has[1] : "");
        cause += isPlanarGraph ? "" : " and is not planar";
    } else if (!isPlanarGraph) {
        cause = ": it is not planar";
    }
    say((refusal.empty() ? o.algorithm + " refused the graph" : refusal) + cause);

    std::size_t listed = 0;
    for (std::uint32_t e : faults.loops) {
        if (listed++ < LISTED_FAULTS) {
            say(where(file, g.edgeLines[e]) + ": loop " + edgeText(g, e));
        }
    }
    for (const auto& group : faults.repeats) {
        if (listed++ < LISTED_FAULTS) {
            std::string lines;
            for (std::uint32_t e : group) {
                if (g.edgeLines[e] != 0) {
                    lines += (lines.empty() ? "" : ", ") + std::to_string(g.edgeLines[e]);
                }
            }
            say(file + (lines.empty() ? "" : ":" + lines) + ": edge " + edgeText(g, group[0]) +
                " appears " + std::to_string(group.size()) + " times");
        }
    }
    if (listed > LISTED_FAULTS) {
        say("... and " + std::to_string(listed - LISTED_FAULTS) + " more loops or repeated edges");
    }
    if (isPlanarGraph) {
        if (!has.empty()) {
            say("--simplify (-s) would draw it: loops are dropped and repeated edges drawn as one");
        }
        sayNoWitness(o.witness);
        return seconds;
    }
    EdgeVector witnessEdges;
    for (std::uint32_t e : witness) {
        witnessEdges.push_back(g.edges[e]);
    }
    std::string kind = kuratowskiKind(witnessEdges);
    say(file + ": not planar: these " + std::to_string(witness.size()) +
        " edges form a subdivision of " + (kind.empty() ? "K5 or K3,3" : kind) + ":");
    for (std::uint32_t e : witness) {
        std::fprintf(stderr, "  %s: %s\n", where(file, g.edgeLines[e]).c_str(),
                     edgeText(g, e).c_str());
    }
    if (!o.witness.empty()) {
        writeWitness(o, witnessFormat, g, witness);
        say("witness written to " + o.witness);
    }
    return seconds;
}

std::string faultText(const InputGraph& g, const std::string& file, const DrawingFault& f,
                      const Drawing& d) {
    auto nodeText = [&](std::uint32_t n) {
        std::string s(1, '\'');
        s.append(g.nameOf(n));
        s += "' at (" + std::to_string(d.x[n]) + ", " + std::to_string(d.y[n]) + ")";
        return s;
    };
    auto edgeAt = [&](std::uint32_t e) {
        return edgeText(g, e) + " (" + where(file, g.edgeLines[e]) + ")";
    };
    switch (f.kind) {
    case DrawingFault::Kind::SAME_POINT:
        return "nodes " + nodeText(f.a) + " and '" + std::string(g.nameOf(f.b)) + "' share a point";
    case DrawingFault::Kind::THROUGH_NODE:
        return "edge " + edgeAt(f.a) + " passes through node " + nodeText(f.b);
    case DrawingFault::Kind::CROSSING:
        return "edges " + edgeAt(f.a) + " and " + edgeAt(f.b) + " cross";
    case DrawingFault::Kind::NONE:
        break;
    }
    return "";
}

bool readInput(const Options& o, std::optional<InputFormat> given, const std::string& file,
               InputGraph& graph, std::optional<InputFormat>& chosen, Progress& progress,
               std::string& errorMessage) {
    int fd = STDIN_FILENO;
    if (o.input != "-") {
        fd = ::open(o.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            errorMessage = file + ": cannot open: " + std::strerror(errno);
            return false;
        }
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd != STDIN_FILENO) {
                ::close(fd);
            }
        }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errorMessage = file + ": is a folder";
        return false;
    }
    // A 10^6-edge DOT file is about 16 MiB and takes seconds.
    bool isBig = S_ISREG(st.st_mode) && st.st_size > (std::int64_t{8} << 20);
    progress.setShown(!o.isQuiet && isBig && ::isatty(STDERR_FILENO));
    progress.begin("reading " + file);
    FdSource fdSource(fd, file);
    try {
        // Without a telling extension the first bytes decide; they are read again by the reader.
        std::string head;
        if (!given) {
            head = readHead(fdSource, DETECTION_BYTES);
        }
        const InputFormat format =
            given ? *given : detectFormat(head).value_or(InputFormat::EDGELIST);
        chosen = format;
        PrefixSource source(std::move(head), fdSource);
        bool canHoldSeveral = format == InputFormat::DOT || format == InputFormat::GML ||
                              format == InputFormat::GRAPHML;
        if (o.graphIndex > 1 && !canHoldSeveral) {
            errorMessage = file + ": " + noSuchGraph(o.graphIndex, 1) + " (" + formatName(format) +
                           " holds one)";
            return false;
        }
        const unsigned workers =
            S_ISREG(st.st_mode) ? edgeListWorkers(static_cast<std::uint64_t>(st.st_size)) : 1;
        if (format == InputFormat::EDGELIST && workers > 1) {
            // A large file is worth holding whole: its lines are then read on several threads.
            std::string text;
            // readAll reads in blocks of 1 MiB: room for one past the end keeps it from
            // copying the whole file to a larger buffer at its last read.
            text.reserve(static_cast<std::size_t>(st.st_size) + (std::size_t{1} << 20));
            if (!readAll(source, file, UINT64_MAX, text, errorMessage) ||
                !readEdgeListText(text, file, graph, errorMessage, workers)) {
                return false;
            }
        } else if (format == InputFormat::EDGELIST) {
            if (!readEdgeList(source, file, graph, errorMessage)) {
                return false;
            }
        } else {
            std::string text;
            if (!readAll(source, file, wholeInputLimit(format), text, errorMessage)) {
                return false;
            }
            bool isRead = false;
            switch (format) {
            case InputFormat::DOT:
                isRead = readDot(text, file, graph, errorMessage, o.graphIndex);
                break;
            case InputFormat::GML:
                isRead = readGml(text, file, graph, errorMessage, o.graphIndex);
                break;
            case InputFormat::GRAPHML:
                isRead = readGraphml(text, file, graph, errorMessage, o.graphIndex);
                break;
            case InputFormat::PAJEK:
                isRead = readPajek(text, file, graph, errorMessage);
                break;
            case InputFormat::JSON:
                isRead = readJson(text, file, graph, errorMessage);
                break;
            case InputFormat::EDGELIST:
                break;
            }
            if (!isRead || !checkNames(graph, file, errorMessage)) {
                return false;
            }
        }
    } catch (const std::length_error&) {
        errorMessage = file + ": more than 2^31 nodes or edges";
        return false;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::runtime_error& e) {
        errorMessage = e.what();
        return false;
    }
    if (graph.edgeCount() >= MAX_ELEMENTS) {
        errorMessage = file + ": more than 2^31 edges";
        return false;
    }
    return true;
}

/// What --stats prints: whatever the run got to, also when it stops early.
class StatsReport {
public:
    explicit StatsReport(bool isShown) : m_isShown(isShown) {}
    StatsReport(const StatsReport&) = delete;
    StatsReport& operator=(const StatsReport&) = delete;
    ~StatsReport() {
        if (!m_isShown) {
            return;
        }
        if (!m_format.empty()) {
            std::fprintf(stderr, "format: %s\n", m_format.c_str());
        }
        if (m_hasGraph) {
            std::fprintf(stderr, "nodes: %zu\nedges: %zu\n", m_nodes, m_edges);
        }
        if (m_simpleEdges) {
            std::fprintf(stderr, "edges drawn: %zu\n", *m_simpleEdges);
        }
        if (m_hasGrid) {
            std::fprintf(stderr, "grid: %lld x %lld\n", static_cast<long long>(m_width),
                         static_cast<long long>(m_height));
        }
        for (const auto& [stage, seconds] : m_times) {
            std::fprintf(stderr, "%s: %.3f s\n", stage.c_str(), seconds);
        }
    }
    void graph(std::size_t nodes, std::size_t edges) {
        m_hasGraph = true;
        m_nodes = nodes;
        m_edges = edges;
    }
    void grid(std::int64_t width, std::int64_t height) {
        m_hasGrid = true;
        m_width = width;
        m_height = height;
    }
    void time(const std::string& stage, double seconds) { m_times.emplace_back(stage, seconds); }
    void format(std::string what) { m_format = std::move(what); }
    void simpleEdges(std::size_t count) { m_simpleEdges = count; }

private:
    bool m_isShown;
    std::string m_format;
    std::optional<std::size_t> m_simpleEdges;
    bool m_hasGraph = false;
    bool m_hasGrid = false;
    std::size_t m_nodes = 0;
    std::size_t m_edges = 0;
    std::int64_t m_width = 0;
    std::int64_t m_height = 0;
    std::vector<std::pair<std::string, double>> m_times;
};

} // namespace

int runTool(int argc, const char* const* argv) {
    Options o;
    std::string message;
    if (!parseOptions(argc, argv, o, message)) {
        return usageError(message);
    }
    if (o.isHelp) {
        std::fputs(helpText().c_str(), stdout);
        return EXIT_OK;
    }
    if (o.isVersion) {
        std::printf("%s %s\n", TOOL, SVL_TOOL_VERSION);
        return EXIT_OK;
    }
    std::string loaderLog;
    if (!loadAllPlugins(o, loaderLog, message)) {
        return usageError(message);
    }
    if (o.isListing) {
        // Whoever lists plugins may be looking for one that did not load: say why.
        std::fputs(loaderLog.c_str(), stderr);
        printList();
        return EXIT_OK;
    }
    if (!resolveLayoutName(o.algorithm, message)) {
        if (!loaderLog.empty()) {
            std::fputs(loaderLog.c_str(), stderr);
        }
        return usageError(message);
    }

    const std::string file = o.input == "-" ? "<stdin>" : o.input;
    if (o.isOutputBesideInput && o.input == "-") {
        return usageError("-O names the output after the input file; standard input has no "
                          "name: use -o FILE");
    }
    OutputFormat outFormat{};
    OutputFormat witnessFormat{};
    if (!planOutputs(o, outFormat, witnessFormat, message)) {
        say(message);
        return EXIT_BAD_INPUT;
    }
    std::optional<InputFormat> given = o.from ? o.from : inputFormatOfPath(o.input);
    Progress progress(false);
    StatsReport stats(o.hasStats);
    InputGraph input;
    std::optional<InputFormat> format;
    bool isRead = readInput(o, given, file, input, format, progress, message);
    if (format) {
        stats.format(formatName(*format) + (given ? "" : " (from the content)") +
                     (input.formatDetail.empty() ? "" : ", " + input.formatDetail));
    }
    if (!isRead) {
        say(message);
        return EXIT_BAD_INPUT;
    }
    stats.time("read", progress.end());
    stats.graph(input.nodeCount(), input.edgeCount());
    // Under --simplify the layout, its check and the verification see each node pair once; the
    // writers still get every edge of the input, a merged one drawn as the same segment.
    std::vector<std::uint32_t> kept;
    InputGraph simple;
    if (o.isSimplifying) {
        kept = simpleEdgeIndices(input.edges);
        simple = withEdges(input, kept);
        stats.simpleEdges(kept.size());
    }
    const InputGraph& laidOut = o.isSimplifying ? simple : input;
    progress.setShown(!o.isQuiet && ::isatty(STDERR_FILENO) &&
                      input.nodeCount() + input.edgeCount() >= 1000000);

    progress.begin("building the graph");
    std::unique_ptr<Graph> graph(newGraph());
    const node first = addNodesAndEdges(graph.get(), static_cast<unsigned>(input.nodeCount()),
                                        laidOut.edges.data(), laidOut.edges.size());
    std::vector<node> nodes(input.nodeCount());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i] = node(first.id + static_cast<unsigned>(i));
    }
    stats.time("build", progress.end());

    LayoutProperty layout(graph.get());
    AlgorithmContext context;
    context.graph = graph.get();
    context.result = &layout;
    std::unique_ptr<Plugin> plugin(PluginLister::getPluginObject(o.algorithm, &context));
    auto* algorithm = dynamic_cast<LayoutAlgorithm*>(plugin.get());
    if (algorithm == nullptr) {
        return usageError("'" + o.algorithm + "' is not a layout");
    }
    progress.begin("checking");
    std::string refusal;
    bool isAccepted = algorithm->check(refusal);
    stats.time("check", progress.end());
    if (!isAccepted) {
        stats.time("witness", explainRefusal(o, witnessFormat, file, laidOut, refusal, progress));
        return EXIT_REFUSED;
    }
    progress.begin("laying out");
    bool isDrawn =
        o.isPacking ? layOutEachComponent(*graph, o.algorithm, layout) : algorithm->run();
    stats.time("layout", progress.end());
    plugin.reset();
    if (!isDrawn) {
        say(o.algorithm + " could not lay out the graph");
        return EXIT_REFUSED;
    }

    // The whole box first: a grid too large is reported with its size, not its first far node.
    double lowX = 0, highX = 0, lowY = 0, highY = 0;
    bool isExact = true;
    for (std::size_t i = 0; i < input.nodeCount(); ++i) {
        Coord c = layout.getNodeValue(nodes[i]);
        double x = c.getX(), y = c.getY();
        lowX = i == 0 ? x : std::min(lowX, x);
        highX = i == 0 ? x : std::max(highX, x);
        lowY = i == 0 ? y : std::min(lowY, y);
        highY = i == 0 ? y : std::max(highY, y);
        // 2^24 itself may be 2^24 + 1 rounded, so it is refused too.
        isExact = isExact && std::fabs(x) < EXACT_FLOAT_LIMIT && std::fabs(y) < EXACT_FLOAT_LIMIT;
    }
    if (!isExact) {
        char size[64];
        std::snprintf(size, sizeof size, "%.0f x %.0f", highX - lowX, highY - lowY);
        say(std::string("the grid is about ") + size +
            ", past 2^24 = 16777216, beyond what the layout's float coordinates hold exactly; "
            "nothing written");
        say("the grid grows as about 2n x n for n nodes (a face of more than three nodes counts "
            "one more): draw the graph in smaller parts, for example each connected component on "
            "its own, or choose another layout (--list)");
        return EXIT_GRID_TOO_LARGE;
    }
    Drawing drawing{input, {}, {}};
    drawing.x.resize(input.nodeCount());
    drawing.y.resize(input.nodeCount());
    for (std::size_t i = 0; i < input.nodeCount(); ++i) {
        Coord c = layout.getNodeValue(nodes[i]);
        double x = c.getX(), y = c.getY();
        if (x != std::floor(x) || y != std::floor(y)) {
            say(o.algorithm + " placed '" +
                std::string(input.nameOf(static_cast<std::uint32_t>(i))) +
                "' off the integer grid; nothing written");
            return EXIT_GRID_TOO_LARGE;
        }
        drawing.x[i] = static_cast<std::int64_t>(x);
        drawing.y[i] = static_cast<std::int64_t>(y);
    }
    graph.reset();
    if (input.nodeCount() > 0) {
        auto [lx, hx] = std::minmax_element(drawing.x.begin(), drawing.x.end());
        auto [ly, hy] = std::minmax_element(drawing.y.begin(), drawing.y.end());
        stats.grid(*hx - *lx, *hy - *ly);
    }
    moveToOrigin(drawing);
    sayNoWitness(o.witness);

    if (o.isVerifying) {
        progress.begin("verifying");
        std::vector<GridPoint> points(input.nodeCount());
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i] = {drawing.x[i], drawing.y[i]};
        }
        DrawingFault fault = checkDrawing(points, laidOut.edges);
        stats.time("verify", progress.end());
        if (fault.kind != DrawingFault::Kind::NONE) {
            say("verification failed: " + faultText(laidOut, file, fault, drawing) +
                "; nothing written");
            return EXIT_UNVERIFIED;
        }
    }

    progress.begin("writing " + (o.output == "-" ? std::string("standard output") : o.output));
    {
        OutputFile out(o.output);
        drawing.picture = pictureSettings(o);
        writeDrawing(outFormat, drawing, out.sink());
        out.commit();
    }
    stats.time("write", progress.end());

    return EXIT_OK;
}

} // namespace svl::cli
