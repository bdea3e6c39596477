#include "Output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace svl::cli {

Sink::Sink(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {
    m_buffer.reserve(CAPACITY);
}

Sink& Sink::operator<<(std::int64_t v) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
    (void)ec;
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
}

void Sink::flush() {
    const char* p = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw OutputError{m_name + ": cannot write: " + std::strerror(errno)};
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    m_buffer.clear();
}

OutputFile::OutputFile(const std::string& path) : m_path(path) {
    if (path == "-") {
        m_sink = std::make_unique<Sink>(STDOUT_FILENO, "standard output");
        return;
    }
    std::string::size_type slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        throw OutputError{path + ": is a folder, not a file name"};
    }
    // Same folder as the target, so that the rename is atomic; hidden, so that a crash leaves
    // at most a dot-file behind.
    m_temp = dir + "." + base + ".XXXXXX";
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0) {
        int e = errno;
        m_temp.clear();
        throw OutputError{path + ": cannot create: " + std::strerror(e)};
    }
    m_sink = std::make_unique<Sink>(m_fd, path);
}

OutputFile::~OutputFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
    }
}

void OutputFile::commit() {
    m_sink->flush();
    if (m_temp.empty()) {
        return;
    }
    // mkstemp makes the file private; give it the mode a plain create would have.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(m_fd, 0666 & ~mask) != 0 || ::fsync(m_fd) != 0) {
        throw OutputError{m_path + ": cannot write: " + std::strerror(errno)};
    }
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        throw OutputError{m_path + ": cannot write: " + std::strerror(errno)};
    }
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        throw OutputError{m_path + ": cannot replace: " + std::strerror(errno)};
    }
    m_temp.clear();
}

} // namespace svl::cli
