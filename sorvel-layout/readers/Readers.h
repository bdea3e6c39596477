#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "InputGraph.h"

namespace svl::cli {

/// Bytes of an input, read in blocks.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Up to `size` bytes into `buffer`; 0 at the end. Throws InputError when reading fails.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

/// Reads a file descriptor it does not own.
class FdSource final : public ByteSource {
public:
    FdSource(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    int m_fd;
    std::string m_name;
};

class StringSource final : public ByteSource {
public:
    explicit StringSource(std::string_view text) : m_text(text) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    std::string_view m_text;
};

/// Bytes already read (to tell the format), then the rest of another source.
class PrefixSource final : public ByteSource {
public:
    PrefixSource(std::string prefix, ByteSource& rest)
        : m_prefix(std::move(prefix)), m_rest(rest) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    std::string m_prefix;
    std::size_t m_at = 0;
    ByteSource& m_rest;
};

/// Up to `size` bytes from the start of `source`, fewer only at its end.
std::string readHead(ByteSource& source, std::size_t size);

/// The whole input, for the formats whose parsers need it at once. Refuses more than
/// `limit` bytes rather than running out of memory on the way.
bool readAll(ByteSource& source, const std::string& name, std::uint64_t limit, std::string& text,
             std::string& errorMessage);

/// "name:line:column: what" (the column left out when 0), the form of every reader's message.
std::string positioned(const std::string& name, std::uint64_t line, std::uint64_t column,
                       const std::string& what);
/// The 1-based line and byte column of `offset` in `text`. O(offset).
std::pair<std::uint64_t, std::uint64_t> lineAndColumn(std::string_view text, std::size_t offset);

/// Counts lines up to increasing offsets of one text, so that giving each of many elements its
/// line costs one pass over the text in total.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : m_text(text) {}
    /// The 1-based line of `offset`; offsets must not decrease between calls.
    std::uint32_t lineAt(std::size_t offset);

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::uint32_t m_line = 1;
};

/// Every reader returns false with a positioned message when the input is malformed; `graph`
/// then holds what was read so far and must be discarded. Each is iterative: nesting depth costs
/// heap, not stack.
bool readEdgeList(ByteSource& source, const std::string& name, InputGraph& graph,
                  std::string& errorMessage);
/// The same result and message as readEdgeList for a text already in memory, read on up to
/// `workers` threads; all threads are joined before it returns.
bool readEdgeListText(std::string_view text, const std::string& name, InputGraph& graph,
                      std::string& errorMessage, unsigned workers);
/// How many threads are worth reading an edge list of `bytes` bytes: 1 below a few MiB, at most
/// the hardware's threads and 8.
unsigned edgeListWorkers(std::uint64_t bytes);
/// For the formats that hold several graphs, `graphIndex` picks one (1-based); 0 means the
/// file must hold exactly one, and more is an error that says how many and how to pick.
bool readGml(std::string_view text, const std::string& name, InputGraph& graph,
             std::string& errorMessage, unsigned graphIndex = 0);
bool readGraphml(std::string_view text, const std::string& name, InputGraph& graph,
                 std::string& errorMessage, unsigned graphIndex = 0);
bool readJson(std::string_view text, const std::string& name, InputGraph& graph,
              std::string& errorMessage);
bool readDot(std::string_view text, const std::string& name, InputGraph& graph,
             std::string& errorMessage, unsigned graphIndex = 0);
/// Pajek's `*Vertices`, `*Edges`, `*Arcs`, `*Edgeslist` and `*Arcslist` sections, as NetworkX,
/// igraph and Pajek write them; a vertex's label becomes its name, as NetworkX reads it.
bool readPajek(std::string_view text, const std::string& name, InputGraph& graph,
               std::string& errorMessage);
/// The most vertices a Pajek file of `bytes` bytes may declare.
inline std::uint64_t maxDeclaredVertices(std::size_t bytes) {
    return 1024 + 64 * std::uint64_t{bytes};
}

/// The messages of a file with several graphs, the same for every format.
std::string severalGraphs(unsigned count);
std::string noSuchGraph(unsigned index, unsigned count);

/// `text` without a leading UTF-8 byte-order mark. Positions count from after it, as an editor
/// shows them.
std::string_view skipBom(std::string_view text);
/// Like findBadNameByte, but tabs and line breaks pass: GraphML, JSON and GML names may hold them.
std::size_t findBadTextByte(std::string_view s);

/// Names end up in XML, JSON and DOT: refuse control characters (but tabs and line breaks, which
/// each writer escapes) and broken UTF-8 once, here.
bool checkNames(const InputGraph& graph, const std::string& name, std::string& errorMessage);

} // namespace svl::cli
