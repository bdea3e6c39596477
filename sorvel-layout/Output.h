#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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

/// The destination of one output, chosen by what the path names once symbolic links are
/// followed (a link stays a link; its target is written):
/// - "-", /dev/stdout, /dev/fd/N: that descriptor, as a stream.
/// - a new name, or a regular file with one link: a temporary file in the target's folder that
///   commit() renames over it, with the old file's mode and, where allowed, its owner.
/// - a regular file with more links, or in a folder the user may not write: the drawing is
///   staged in an unnamed temporary file and copied over the file's contents by commit(), so
///   that every link sees it and the file keeps its inode, mode and owner.
/// - anything else (a character device, a FIFO): opened and written as a stream.
/// Destroyed uncommitted, it leaves nothing behind and an existing file untouched (a stream
/// gets what was written so far). SIGINT, SIGTERM and SIGHUP, unless ignored when the first
/// output was opened, remove a temporary file before the process dies by the same signal, and
/// wait while commit() renames or copies, so that a file is either old or whole.
class OutputFile {
public:
    /// Throws OutputError when the destination cannot be made or written.
    explicit OutputFile(const std::string& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
    Sink& sink() { return *m_sink; }
    /// Flushes, syncs and renames or copies into place; throws OutputError on failure.
    void commit();

private:
    enum class Kind { STREAM, REPLACE, IN_PLACE };

    void openReplacement(const std::string& target, const struct stat* old);
    void commitReplacement();
    void commitInPlace();

    std::string m_path;
    Kind m_kind = Kind::STREAM;
    std::string m_target; // the file a REPLACE or IN_PLACE output ends up in
    std::string m_temp;   // REPLACE: the temporary file's name while it exists
    int m_slot = -1;      // REPLACE: where the signal handler finds m_temp
    bool m_hasOldFile = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    mode_t m_mode = 0;
    int m_fd = -1;     // what the sink writes to, when it is ours to close
    int m_destFd = -1; // IN_PLACE: the target, opened before anything is written
    std::unique_ptr<Sink> m_sink;
};

/// The regular file that `path` names, following symbolic links: true with its device and
/// inode, false for a new name, "-", or anything that is not a regular file.
bool regularFileIdentity(const std::string& path, dev_t& device, ino_t& inode);

/// True when `path`, once links are followed, names something that is written as a stream (a
/// character device, a FIFO, a socket, a descriptor of this process) rather than a file.
bool isStreamPath(const std::string& path);

} // namespace svl::cli
