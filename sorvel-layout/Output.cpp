#include "Output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace svl::cli {
namespace {

// What the signal handler may touch: fixed arrays filled before a temporary file exists, so that
// the handler calls nothing but unlink, sigaction and raise.
constexpr int SLOT_COUNT = 4;
constexpr std::size_t SLOT_SIZE = 4096;
char g_slotPaths[SLOT_COUNT][SLOT_SIZE];
volatile std::sig_atomic_t g_isSlotArmed[SLOT_COUNT];
constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
bool g_areHandlersInstalled = false;

extern "C" void removeTemporariesAndDie(int sig) {
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (g_isSlotArmed[i] != 0) {
            ::unlink(g_slotPaths[i]);
        }
    }
    // Dying by the signal itself tells the shell what happened (and stops a script's loop).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    ::raise(sig);
}

sigset_t cleanupSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int sig : CLEANUP_SIGNALS) {
        ::sigaddset(&set, sig);
    }
    return set;
}

void installHandlers() {
    if (g_areHandlersInstalled) {
        return;
    }
    g_areHandlersInstalled = true;
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    action.sa_mask = cleanupSignals();
    for (int sig : CLEANUP_SIGNALS) {
        struct sigaction old {};
        // A signal ignored on entry (nohup, a background job) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            ::sigaction(sig, &action, nullptr);
        }
    }
}

/// Holds the cleanup signals back while a temporary file is made, renamed or copied, so that
/// the handler never sees a half-made slot and a target is never left half-copied.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set = cleanupSignals();
        ::sigprocmask(SIG_BLOCK, &set, &m_old);
    }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
    ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &m_old, nullptr); }

private:
    sigset_t m_old;
};

/// A free slot holding `path`, or -1 when none is free. Call with the signals blocked.
int armSlot(const std::string& path) {
    if (path.size() >= SLOT_SIZE) {
        return -1;
    }
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (g_isSlotArmed[i] == 0) {
            std::memcpy(g_slotPaths[i], path.c_str(), path.size() + 1);
            g_isSlotArmed[i] = 1;
            return i;
        }
    }
    return -1;
}

void disarmSlot(int slot) {
    if (slot >= 0) {
        g_isSlotArmed[slot] = 0;
    }
}

std::string folderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string realPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    std::string out = real == nullptr ? std::string() : std::string(real);
    std::free(real);
    return out;
}

/// N when `link` is /proc/self/fd/N (what /dev/stdout and /dev/fd/N lead to) and N is open.
int ownDescriptor(const std::string& link) {
    std::string::size_type slash = link.rfind('/');
    if (slash == std::string::npos) {
        return -1;
    }
    std::string folder = realPath(link.substr(0, slash + 1));
    if (folder.empty() ||
        (folder != realPath("/proc/self/fd") && folder != realPath("/proc/thread-self/fd"))) {
        return -1;
    }
    int fd = -1;
    const char* first = link.data() + slash + 1;
    const char* last = link.data() + link.size();
    auto [end, ec] = std::from_chars(first, last, fd);
    if (ec != std::errc() || end != last || first == last || ::fcntl(fd, F_GETFD) == -1) {
        return -1;
    }
    return fd;
}

/// Where a path leads once symbolic links are followed.
struct Destination {
    std::string path; // the last name reached, which is not a link (or is one of our descriptors)
    bool exists = false;
    struct stat st {};
    int descriptor = -1;
    int error = 0; // errno of a failed lookup; 0 when `path` is a new name or exists
};

Destination follow(const std::string& path) {
    Destination d;
    d.path = path;
    // Linux's own limit on links followed in one lookup.
    for (int hop = 0; hop < 40; ++hop) {
        if (::lstat(d.path.c_str(), &d.st) != 0) {
            if (errno != ENOENT) {
                d.error = errno;
            }
            return d;
        }
        d.exists = true;
        if (!S_ISLNK(d.st.st_mode)) {
            return d;
        }
        if ((d.descriptor = ownDescriptor(d.path)) >= 0) {
            return d;
        }
        std::string target(4096, '\0');
        ssize_t n = ::readlink(d.path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            d.error = n < 0 ? errno : ENAMETOOLONG;
            return d;
        }
        target.resize(static_cast<std::size_t>(n));
        d.path = target[0] == '/' ? target : folderOf(d.path) + target;
        d.exists = false;
    }
    d.error = ELOOP;
    return d;
}

std::string failure(const std::string& path, const char* what, int error) {
    return path + ": " + what + ": " + std::strerror(error);
}

int unnamedFileIn(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = dir + "/.sorvel-layout.XXXXXX";
    SignalBlock block;
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::unlink(name.c_str());
    }
    return fd;
}

/// An unnamed file for staging, in $TMPDIR or else /tmp: nothing to remove however the run
/// ends. -1 with errno set, and `dir` the folder last tried, when neither will do.
int stagingFile(std::string& dir) {
    const char* env = std::getenv("TMPDIR");
    if (env != nullptr && *env != '\0') {
        dir = env;
        if (int fd = unnamedFileIn(dir); fd >= 0) {
            return fd;
        }
    }
    dir = "/tmp";
    return unnamedFileIn(dir);
}

} // namespace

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
    if (path.empty()) {
        throw OutputError{"an output file name is empty"};
    }
    if (path == "-") {
        m_sink = std::make_unique<Sink>(STDOUT_FILENO, "standard output");
        return;
    }
    Destination d = follow(path);
    if (d.error != 0) {
        throw OutputError{failure(path, "cannot create", d.error)};
    }
    if (d.descriptor >= 0) {
        m_fd = ::fcntl(d.descriptor, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0) {
            throw OutputError{failure(path, "cannot write", errno)};
        }
        m_sink = std::make_unique<Sink>(m_fd, path);
        return;
    }
    if (!d.exists) {
        openReplacement(d.path, nullptr);
        return;
    }
    if (S_ISDIR(d.st.st_mode)) {
        throw OutputError{path + ": is a folder, not a file name"};
    }
    if (S_ISSOCK(d.st.st_mode)) {
        throw OutputError{path + ": is a socket; the tool writes files, devices and FIFOs"};
    }
    if (!S_ISREG(d.st.st_mode)) {
        // A device or FIFO is written as a stream: replacing it would break whoever uses it.
        m_fd = ::open(d.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            throw OutputError{failure(path, "cannot write", errno)};
        }
        m_sink = std::make_unique<Sink>(m_fd, path);
        return;
    }
    // A file the user may not write stays as it is, although its folder would allow a rename.
    if (::faccessat(AT_FDCWD, d.path.c_str(), W_OK, AT_EACCESS) != 0) {
        throw OutputError{failure(path, "cannot write", errno)};
    }
    m_target = d.path;
    if (d.st.st_nlink == 1) {
        openReplacement(d.path, &d.st);
        if (m_sink) {
            return;
        }
    }
    m_kind = Kind::IN_PLACE;
    m_destFd = ::open(d.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (m_destFd < 0) {
        throw OutputError{failure(path, "cannot write", errno)};
    }
    std::string stagingDir;
    m_fd = stagingFile(stagingDir);
    if (m_fd < 0) {
        int e = errno;
        throw OutputError{failure(path, ("cannot stage the drawing in " + stagingDir).c_str(), e)};
    }
    // A full temporary folder must not read as a full disk under the file itself.
    m_sink = std::make_unique<Sink>(m_fd, path + " (staged in " + stagingDir + ")");
}

/// Leaves m_sink empty, and nothing behind, when an existing file is better written in place:
/// its folder refuses new files, or the new file could not get the old one's owner.
void OutputFile::openReplacement(const std::string& target, const struct stat* old) {
    m_kind = Kind::REPLACE;
    m_target = target;
    std::string::size_type slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) {
        throw OutputError{m_path + ": is a folder, not a file name"};
    }
    // Same folder as the target, so that the rename is atomic; hidden, so that a crash leaves
    // at most a dot-file behind.
    std::string temp = folderOf(target) + "." + base + ".XXXXXX";
    {
        SignalBlock block;
        installHandlers();
        m_fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (m_fd < 0) {
            int e = errno;
            if (old != nullptr && (e == EACCES || e == EPERM || e == EROFS)) {
                return;
            }
            throw OutputError{failure(m_path, "cannot create", e)};
        }
        m_temp = temp;
        m_slot = armSlot(m_temp);
    }
    if (m_slot < 0) {
        throw OutputError{m_path + ": cannot create: the name is too long"};
    }
    if (old != nullptr) {
        m_hasOldFile = true;
        m_uid = old->st_uid;
        m_gid = old->st_gid;
        m_mode = old->st_mode & 07777;
        struct stat made {};
        if (::fstat(m_fd, &made) != 0 ||
            ((made.st_uid != m_uid || made.st_gid != m_gid) && ::fchown(m_fd, m_uid, m_gid) != 0)) {
            SignalBlock block;
            ::close(m_fd);
            m_fd = -1;
            ::unlink(m_temp.c_str());
            disarmSlot(m_slot);
            m_slot = -1;
            m_temp.clear();
            return;
        }
    } else {
        // mkstemp makes the file private; give it the mode a plain create would have.
        mode_t mask = ::umask(0);
        ::umask(mask);
        m_mode = 0666 & ~mask;
    }
    m_sink = std::make_unique<Sink>(m_fd, m_path);
}

OutputFile::~OutputFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (m_destFd >= 0) {
        ::close(m_destFd);
    }
    if (!m_temp.empty()) {
        SignalBlock block;
        ::unlink(m_temp.c_str());
        disarmSlot(m_slot);
    }
}

void OutputFile::commit() {
    m_sink->flush();
    switch (m_kind) {
    case Kind::STREAM:
        return;
    case Kind::REPLACE:
        commitReplacement();
        return;
    case Kind::IN_PLACE:
        commitInPlace();
        return;
    }
}

void OutputFile::commitReplacement() {
    if (::fchmod(m_fd, m_mode) != 0 || ::fsync(m_fd) != 0) {
        throw OutputError{failure(m_path, "cannot write", errno)};
    }
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        throw OutputError{failure(m_path, "cannot write", errno)};
    }
    SignalBlock block;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        throw OutputError{failure(m_path, "cannot replace", errno)};
    }
    disarmSlot(m_slot);
    m_temp.clear();
}

void OutputFile::commitInPlace() {
    off_t size = ::lseek(m_fd, 0, SEEK_END);
    struct stat st {};
    if (size < 0 || ::fstat(m_destFd, &st) != 0) {
        throw OutputError{failure(m_path, "cannot write", errno)};
    }
    SignalBlock block;
    // Space first: a full disk then leaves the old contents whole.
    if (size > st.st_size) {
        int e = ::posix_fallocate(m_destFd, st.st_size, size - st.st_size);
        if (e != 0 && e != EOPNOTSUPP && e != EINVAL) {
            (void)::ftruncate(m_destFd, st.st_size);
            throw OutputError{failure(m_path, "cannot write (the file is unchanged)", e)};
        }
    }
    std::string buffer(std::size_t{1} << 20, '\0');
    for (off_t at = 0; at < size;) {
        ssize_t got = ::pread(m_fd, buffer.data(), buffer.size(), at);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            throw OutputError{
                failure(m_path, "cannot write (the file may be damaged)", got < 0 ? errno : EIO)};
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::pwrite(m_destFd, buffer.data() + done,
                                   static_cast<std::size_t>(got - done), at + done);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw OutputError{failure(m_path, "cannot write (the file may be damaged)", errno)};
            }
            done += put;
        }
        at += got;
    }
    if (::ftruncate(m_destFd, size) != 0 || ::fsync(m_destFd) != 0) {
        throw OutputError{failure(m_path, "cannot write (the file may be damaged)", errno)};
    }
}

bool regularFileIdentity(const std::string& path, dev_t& device, ino_t& inode) {
    struct stat st {};
    if (path.empty() || path == "-" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

bool isStreamPath(const std::string& path) {
    if (path == "-") {
        return true;
    }
    Destination d = follow(path);
    return d.error == 0 && d.exists &&
           (d.descriptor >= 0 || (!S_ISREG(d.st.st_mode) && !S_ISDIR(d.st.st_mode)));
}

} // namespace svl::cli
