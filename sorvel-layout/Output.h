#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace svl::cli {

/// Buffered writes to a file descriptor it does not own; throws OutputError when a write fails,
/// so that a full disk is reported and the temporary file discarded.
class Sink {
public:
    explicit Sink(int fd, std::string name);
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink() = default;

    Sink& operator<<(std::string_view s) {
        if (m_buffer.size() + s.size() > CAPACITY) {
            flush();
        }
        m_buffer.append(s);
        return *this;
    }
    Sink& operator<<(char c) {
        if (m_buffer.size() + 1 > CAPACITY) {
            flush();
        }
        m_buffer.push_back(c);
        return *this;
    }
    Sink& operator<<(std::int64_t v);
    /// Writes out what is buffered.
    void flush();
    const std::string& name() const { return m_name; }

private:
    static constexpr std::size_t CAPACITY = std::size_t{1} << 20;
    int m_fd;
    std::string m_name;
    std::string m_buffer;
};

/// A write that failed: the message names the file and the reason. Exit code 2.
struct OutputError {
    std::string message;
};

/// The destination of one output: standard output for "-", else a temporary file in the target's
/// folder that commit() renames into place; destroyed uncommitted, it leaves nothing behind.
class OutputFile {
public:
    /// Throws OutputError when the temporary file cannot be made.
    explicit OutputFile(const std::string& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
    Sink& sink() { return *m_sink; }
    /// Flushes, syncs and renames; throws OutputError on failure.
    void commit();

private:
    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
    std::unique_ptr<Sink> m_sink;
};

} // namespace svl::cli
