// What the tool does to the paths it writes. Given an output it cannot write, it must stop with
// exit code 2 and a message naming the output, and leave nothing behind: no partial file, no
// temporary file, and an existing output untouched. Given anything it can write (a link, a
// hard-linked or another user's file, a device, a FIFO), it must write the drawing there and
// leave the thing itself as it was. Tested through the binary, as users meet it, as root and as
// an unprivileged user.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int CANNOT_DROP_PRIVILEGES = 125;
// The shell's code for a program that could not be started, also what the dynamic loader
// returns when it cannot read a library.
constexpr int CANNOT_START = 127;

struct ToolRun {
    int exitCode = -1;
    std::string errors;
    std::string output;
};

/// How the tool is started: in `folder`, as the user `uid` when given (the parent must be root),
/// with its standard output and error on the given descriptors.
struct Launch {
    std::vector<std::string> args;
    fs::path folder;
    std::optional<uid_t> uid;
    int outFd = -1;
    int errFd = -1;
    bool isHangupIgnored = false; // as nohup starts a program
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

pid_t startTool(const Launch& l) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(l.outFd >= 0 ? l.outFd : devNull, STDOUT_FILENO);
    ::dup2(l.errFd >= 0 ? l.errFd : devNull, STDERR_FILENO);
    ::umask(022);
    if (l.isHangupIgnored) {
        ::signal(SIGHUP, SIG_IGN);
    }
    if (l.fileSizeLimit != RLIM_INFINITY) {
        // Past the limit a write fails with EFBIG, as on a full disk, instead of killing.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{l.fileSizeLimit, l.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (l.uid && (::setgroups(0, nullptr) != 0 || ::setgid(*l.uid) != 0 || ::setuid(*l.uid) != 0)) {
        ::_exit(CANNOT_DROP_PRIVILEGES);
    }
    if (::chdir(l.folder.c_str()) != 0) {
        ::_exit(126);
    }
    std::vector<char*> argv;
    std::string tool = SVL_LAYOUT_TOOL;
    argv.push_back(tool.data());
    std::vector<std::string> copies = l.args;
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    ::execv(tool.c_str(), argv.data());
    ::_exit(CANNOT_START);
}

/// The exit code, or 128 + the signal that ended the process, as a shell reports it.
int waitTool(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string contentsOf(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    for (off_t at = 0; (got = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += got) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

/// Runs the tool with `args` in `folder`, as the user `uid` when given, and collects its
/// standard output and error.
ToolRun runTool(const std::vector<std::string>& args, const fs::path& folder,
                std::optional<uid_t> uid = std::nullopt) {
    const int outFd = ::memfd_create("stdout", MFD_CLOEXEC);
    const int errFd = ::memfd_create("stderr", MFD_CLOEXEC);
    if (outFd < 0 || errFd < 0) {
        ADD_FAILURE() << "memfd_create: " << std::strerror(errno);
        return {};
    }
    ToolRun run;
    run.exitCode = waitTool(startTool({args, folder, uid, outFd, errFd}));
    run.output = contentsOf(outFd);
    run.errors = contentsOf(errFd);
    ::close(outFd);
    ::close(errFd);
    return run;
}

/// Every path below `root`, hidden files included, with the size and contents of files.
std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string line = entry.path().string();
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            line += " = " + std::string(std::istreambuf_iterator<char>(in), {});
        }
        entries.insert(line);
    }
    return entries;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class ToolOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kessan-output-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // Readable by anyone, so that the tool can run as an unprivileged user.
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        m_input = m_root / "square.edges";
        writeFile(m_input, "a b\nb c\nc d\nd a\n");
        fs::permissions(m_input, fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
        fs::create_directory(m_root / "cwd");
        fs::permissions(m_root / "cwd", fs::perms::all);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_root / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(m_root, ignored);
    }

    /// Runs the tool on the input with `output`, expecting exit code 2, a message naming the
    /// output, and no file created or changed anywhere in the test's folder.
    void expectRefused(const fs::path& output, std::optional<uid_t> uid = std::nullopt) {
        const std::set<std::string> before = listing(m_root);
        const ToolRun run = runTool({m_input.string(), "-o", output.string()}, m_root / "cwd", uid);
        if (run.exitCode == CANNOT_DROP_PRIVILEGES) {
            GTEST_SKIP() << "cannot switch to an unprivileged user here";
        }
        // A checkout inside a folder only its owner may enter (mktemp -d makes those) keeps
        // the tool out of an unprivileged user's reach.
        if (uid && run.exitCode == CANNOT_START) {
            GTEST_SKIP() << "the tool cannot be started as an unprivileged user from here";
        }
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        EXPECT_NE(run.errors.find(output.parent_path().filename().string()), std::string::npos)
            << "the message does not name the output: " << run.errors;
        EXPECT_EQ(listing(m_root), before) << "files were left behind or changed";
    }

    fs::path m_root;
    fs::path m_input;
};

TEST_F(ToolOutput, FolderThatDoesNotExistIsRefused) {
    expectRefused(m_root / "no-such-folder" / "drawing.svg");
}

TEST_F(ToolOutput, PathBelowARegularFileIsRefused) {
    writeFile(m_root / "notes.txt", "keep me\n");
    expectRefused(m_root / "notes.txt" / "drawing.svg");
}

// Root writes into a read-only folder anyway, so as root the tool runs as the user nobody.
TEST_F(ToolOutput, ReadOnlyFolderIsRefused) {
    const fs::path locked = m_root / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    std::optional<uid_t> uid;
    if (::geteuid() == 0) {
        uid = 65534;
    }
    expectRefused(locked / "drawing.svg", uid);
}

TEST_F(ToolOutput, FailedRunLeavesAnExistingOutputAlone) {
    const fs::path output = m_root / "drawing.svg";
    writeFile(output, "an earlier drawing\n");
    writeFile(m_root / "k5.edges", "0 1\n0 2\n0 3\n0 4\n1 2\n1 3\n1 4\n2 3\n2 4\n3 4\n");
    struct Failing {
        const char* input;
        int exitCode;
    };
    for (const Failing& f : {Failing{"k5.edges", 1}, Failing{"missing.edges", 2}}) {
        SCOPED_TRACE(f.input);
        const std::set<std::string> before = listing(m_root);
        const ToolRun run =
            runTool({(m_root / f.input).string(), "-o", output.string()}, m_root / "cwd");
        EXPECT_EQ(run.exitCode, f.exitCode) << run.errors;
        EXPECT_FALSE(run.errors.empty());
        EXPECT_EQ(listing(m_root), before) << "files were left behind or changed";
    }
}

constexpr uid_t NOBODY = 65534;

/// The folder one case works in, owned by the user the tool runs as.
struct Work {
    fs::path dir;
    std::optional<uid_t> uid; // the tool runs as this user; the test itself as root
    std::string drawing;      // what the tool writes for the input, as CSV
    ino_t inode = 0;          // of the file a case expects to be written in place
    int readerFd = -1;        // the reading end a FIFO case holds open

    bool isPrivileged() const { return !uid && ::geteuid() == 0; }
    void own(const fs::path& p) const {
        if (uid) {
            EXPECT_EQ(::lchown(p.c_str(), *uid, *uid), 0) << p << ": " << std::strerror(errno);
        }
    }
    fs::path file(const std::string& name, const std::string& text, fs::perms mode) const {
        fs::path p = dir / name;
        writeFile(p, text);
        fs::permissions(p, mode);
        own(p);
        return p;
    }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct stat statOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p << ": " << std::strerror(errno);
    return st;
}

constexpr fs::perms RW_R_R =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms RW_ALL = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::group_write |
                             fs::perms::others_read | fs::perms::others_write;

/// What an output path can name, and what writing the drawing there must do to it.
struct TargetCase {
    const char* name;
    /// Makes what the path names in w.dir; returns the path for -o ("" skips the case).
    std::string (*make)(Work& w);
    void (*check)(const Work& w, const ToolRun& run);
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

void expectDrawn(const ToolRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

const TargetCase TARGETS[] = {
    {"NewName", [](Work&) { return std::string("new.csv"); },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         EXPECT_EQ(slurp(w.dir / "new.csv"), w.drawing);
         EXPECT_EQ(statOf(w.dir / "new.csv").st_mode & 07777, 0644u);
     }},
    {"PrivateFileKeepsItsMode",
     [](Work& w) {
         w.file("private.csv", "old", fs::perms::owner_read | fs::perms::owner_write);
         return std::string("private.csv");
     },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         EXPECT_EQ(slurp(w.dir / "private.csv"), w.drawing);
         EXPECT_EQ(statOf(w.dir / "private.csv").st_mode & 07777, 0600u);
     }},
    // Root's rename hands the file back to its owner; a user who may write another's file but
    // not own it writes it in place instead.
    {"FileOfAnotherUserKeepsItsOwner",
     [](Work& w) {
         fs::path p = w.dir / "shared.csv";
         writeFile(p, "old");
         fs::permissions(p, w.uid ? RW_ALL : RW_R_R);
         uid_t owner = w.uid ? 0 : NOBODY;
         EXPECT_EQ(::chown(p.c_str(), owner, owner), 0);
         return std::string("shared.csv");
     },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         EXPECT_EQ(slurp(w.dir / "shared.csv"), w.drawing);
         struct stat st = statOf(w.dir / "shared.csv");
         EXPECT_EQ(st.st_uid, w.uid ? 0u : NOBODY);
         EXPECT_EQ(st.st_gid, w.uid ? 0u : NOBODY);
         EXPECT_EQ(st.st_mode & 07777, w.uid ? 0666u : 0644u);
     }},
    {"SymlinkStaysALink",
     [](Work& w) {
         w.file("target.csv", "old",
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         fs::create_symlink("target.csv", w.dir / "link.csv");
         w.own(w.dir / "link.csv");
         return std::string("link.csv");
     },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         ASSERT_TRUE(fs::is_symlink(w.dir / "link.csv"));
         EXPECT_EQ(fs::read_symlink(w.dir / "link.csv"), "target.csv");
         EXPECT_EQ(slurp(w.dir / "target.csv"), w.drawing);
         EXPECT_EQ(statOf(w.dir / "target.csv").st_mode & 07777, 0640u);
     }},
    // Each relative link is read from its own folder; the last one names a new file.
    {"RelativeLinksThroughAFolderToANewName",
     [](Work& w) {
         fs::create_directory(w.dir / "sub");
         w.own(w.dir / "sub");
         fs::create_symlink("sub/hop.csv", w.dir / "chain.csv");
         fs::create_symlink("../made.csv", w.dir / "sub" / "hop.csv");
         w.own(w.dir / "chain.csv");
         w.own(w.dir / "sub" / "hop.csv");
         return (w.dir / "chain.csv").string();
     },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         EXPECT_TRUE(fs::is_symlink(w.dir / "chain.csv"));
         EXPECT_TRUE(fs::is_symlink(w.dir / "sub" / "hop.csv"));
         EXPECT_EQ(slurp(w.dir / "made.csv"), w.drawing);
         EXPECT_FALSE(fs::exists(w.dir / "sub" / "made.csv"));
     }},
    // Renaming would leave the other name with the old drawing: every link must see the new.
    {"HardLinkedFileIsWrittenInPlace",
     [](Work& w) {
         fs::path p =
             w.file("linked.csv",
                    "an old drawing, longer than the new one\n" + std::string(200, '#'), RW_R_R);
         fs::create_hard_link(p, w.dir / "alias.csv");
         w.inode = statOf(p).st_ino;
         return std::string("linked.csv");
     },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         EXPECT_EQ(slurp(w.dir / "linked.csv"), w.drawing);
         EXPECT_EQ(slurp(w.dir / "alias.csv"), w.drawing);
         EXPECT_EQ(statOf(w.dir / "alias.csv").st_ino, w.inode);
         EXPECT_EQ(statOf(w.dir / "alias.csv").st_nlink, 2u);
     }},
    {"WritableFileInAReadOnlyFolderIsWrittenInPlace",
     [](Work& w) {
         fs::create_directory(w.dir / "locked");
         w.own(w.dir / "locked");
         fs::path p = w.file("locked/drawing.csv", "old", RW_ALL);
         w.inode = statOf(p).st_ino;
         fs::permissions(w.dir / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
         return std::string("locked/drawing.csv");
     },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         EXPECT_EQ(slurp(w.dir / "locked" / "drawing.csv"), w.drawing);
         if (!w.isPrivileged()) {
             EXPECT_EQ(statOf(w.dir / "locked" / "drawing.csv").st_ino, w.inode);
         }
     }},
    // Root may write it; anybody else is refused, as by any program that opens it.
    {"ReadOnlyFile",
     [](Work& w) {
         w.file("readonly.csv", "old",
                fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return std::string("readonly.csv");
     },
     [](const Work& w, const ToolRun& run) {
         if (w.isPrivileged()) {
             expectDrawn(run);
             EXPECT_EQ(slurp(w.dir / "readonly.csv"), w.drawing);
         } else {
             EXPECT_EQ(run.exitCode, 2);
             EXPECT_NE(run.errors.find("readonly.csv: cannot write: Permission denied"),
                       std::string::npos)
                 << run.errors;
             EXPECT_EQ(slurp(w.dir / "readonly.csv"), "old");
         }
         EXPECT_EQ(statOf(w.dir / "readonly.csv").st_mode & 07777, 0444u);
     }},
    // A null device of the test's own where root may make one: renaming over the system's
    // /dev/null would break the machine if the tool were wrong. Without an extension a device
    // gets CSV, as standard output does.
    {"CharacterDeviceStaysADevice",
     [](Work& w) {
         if (::geteuid() != 0) {
             return std::string("/dev/null");
         }
         fs::path p = w.dir / "null";
         if (::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
             return std::string();
         }
         ::chmod(p.c_str(), 0666);
         return std::string("null");
     },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         fs::path p = ::geteuid() == 0 ? w.dir / "null" : fs::path("/dev/null");
         struct stat st = statOf(p);
         EXPECT_TRUE(S_ISCHR(st.st_mode));
         EXPECT_EQ(st.st_rdev, ::makedev(1, 3));
     }},
    {"FifoIsWrittenAsAStream",
     [](Work& w) {
         fs::path p = w.dir / "pipe";
         EXPECT_EQ(::mkfifo(p.c_str(), 0666), 0);
         ::chmod(p.c_str(), 0666);
         // Opened first, so that the tool's open does not wait for a reader; the drawing fits
         // in the pipe's buffer.
         w.readerFd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         return std::string("pipe");
     },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         EXPECT_TRUE(S_ISFIFO(statOf(w.dir / "pipe").st_mode));
         std::string got;
         char buffer[4096];
         ssize_t n;
         while ((n = ::read(w.readerFd, buffer, sizeof buffer)) > 0) {
             got.append(buffer, static_cast<std::size_t>(n));
         }
         EXPECT_EQ(got, w.drawing);
     }},
    // What /dev/stdout is: a link to the process's own descriptor, written as standard output.
    {"LinkToStandardOutput",
     [](Work& w) {
         fs::create_symlink("/proc/self/fd/1", w.dir / "out");
         w.own(w.dir / "out");
         return std::string("out");
     },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         EXPECT_EQ(run.output, w.drawing);
         EXPECT_TRUE(fs::is_symlink(w.dir / "out"));
     }},
    {"DescriptorPath", [](Work&) { return std::string("/dev/fd/1"); },
     [](const Work& w, const ToolRun& run) {
         expectDrawn(run);
         EXPECT_EQ(run.output, w.drawing);
     }},
    {"SocketIsRefused",
     [](Work& w) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::string path = (w.dir / "sock").string();
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
         return std::string("sock");
     },
     [](const Work& w, const ToolRun& run) {
         EXPECT_EQ(run.exitCode, 2);
         EXPECT_NE(run.errors.find("sock: is a socket"), std::string::npos) << run.errors;
         EXPECT_TRUE(S_ISSOCK(statOf(w.dir / "sock").st_mode));
     }},
    {"FolderIsRefused",
     [](Work& w) {
         fs::create_directory(w.dir / "folder.csv");
         w.own(w.dir / "folder.csv");
         return std::string("folder.csv");
     },
     [](const Work& w, const ToolRun& run) {
         EXPECT_EQ(run.exitCode, 2);
         EXPECT_NE(run.errors.find("folder.csv: is a folder"), std::string::npos) << run.errors;
         EXPECT_TRUE(fs::is_directory(w.dir / "folder.csv"));
     }},
};

/// Each target once as the user running the tests and once as an unprivileged user, since root
/// passes permission checks that anyone else meets.
class OutputTargets : public ToolOutput,
                      public ::testing::WithParamInterface<std::tuple<TargetCase, bool>> {};

TEST_P(OutputTargets, EachKindOfPathIsWrittenWithoutHarm) {
    const auto& [c, isUnprivileged] = GetParam();
    Work w;
    if (isUnprivileged) {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the tests already run unprivileged: the other pass covers it";
        }
        w.uid = NOBODY;
    }
    w.dir = m_root / "w";
    fs::create_directory(w.dir);
    w.own(w.dir);
    ToolRun reference = runTool({m_input.string(), "-T", "csv"}, w.dir, w.uid);
    if (reference.exitCode == CANNOT_DROP_PRIVILEGES || reference.exitCode == CANNOT_START) {
        GTEST_SKIP() << "the tool cannot be started as an unprivileged user here";
    }
    ASSERT_EQ(reference.exitCode, 0) << reference.errors;
    w.drawing = reference.output;
    ASSERT_FALSE(w.drawing.empty());

    std::string output = c.make(w);
    if (output.empty()) {
        GTEST_SKIP() << "cannot make this kind of file here";
    }
    const ToolRun run = runTool({m_input.string(), "-o", output}, w.dir, w.uid);
    c.check(w, run);
    if (w.readerFd >= 0) {
        ::close(w.readerFd);
    }
    if (output != "out" && output != "/dev/fd/1") {
        EXPECT_EQ(run.output, "");
    }
    for (const auto& e : fs::recursive_directory_iterator(m_root)) {
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
    }
    std::error_code ignored;
    fs::permissions(w.dir / "locked", fs::perms::owner_all, ignored);
}

INSTANTIATE_TEST_SUITE_P(Tool, OutputTargets,
                         ::testing::Combine(::testing::ValuesIn(TARGETS), ::testing::Bool()),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) ? "_AsNobody" : "_AsInvoker");
                         });

// A write that fails half-way (the file size limit stands in for a full disk) leaves every kind
// of file as it was, whether it was being replaced or staged for writing in place.
TEST_F(ToolOutput, FailedWriteLeavesTheFileAsItWas) {
    std::string edges;
    for (unsigned i = 1; i < 500; ++i) {
        edges += "n" + std::to_string(i - 1) + " n" + std::to_string(i) + "\n";
    }
    writeFile(m_root / "path.edges", edges);
    const fs::path dir = m_root / "w";
    fs::create_directory(dir);
    writeFile(dir / "old.csv", "an earlier drawing\n");
    writeFile(dir / "linked.csv", "an earlier drawing\n");
    fs::create_hard_link(dir / "linked.csv", dir / "alias.csv");
    for (const char* output : {"new.csv", "old.csv", "linked.csv"}) {
        SCOPED_TRACE(output);
        const std::set<std::string> before = listing(m_root);
        const int errFd = ::memfd_create("stderr", MFD_CLOEXEC);
        Launch launch{{(m_root / "path.edges").string(), "-o", output}, dir, {}, -1, errFd};
        launch.fileSizeLimit = 1024;
        const int code = waitTool(startTool(launch));
        const std::string errors = contentsOf(errFd);
        ::close(errFd);
        EXPECT_EQ(code, 2) << errors;
        EXPECT_EQ(errors.rfind(std::string("sorvel-layout: ") + output, 0), 0u) << errors;
        EXPECT_NE(errors.find("cannot write: File too large"), std::string::npos) << errors;
        EXPECT_EQ(listing(m_root), before) << "files were left behind or changed";
    }
}

struct SignalCase {
    const char* name;
    int signal;
    bool isIgnored; // the tool was started ignoring it, as nohup does
    bool hasOldFile;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

const SignalCase SIGNALS[] = {
    {"Interrupt", SIGINT, false, true},
    {"Terminate", SIGTERM, false, false},
    {"Hangup", SIGHUP, false, true},
    {"HangupUnderNohup", SIGHUP, true, true},
};

class SignalWhileWriting : public ToolOutput, public ::testing::WithParamInterface<SignalCase> {};

// The signal goes out the moment the temporary file appears, so it lands while tens of megabytes
// are being written (a star of long names makes the drawing big and its layout quick). Should the
// write win the race, the run still has to die by the signal with the file whole.
TEST_P(SignalWhileWriting, RemovesTheTemporaryFileAndDiesByTheSignal) {
    const SignalCase& c = GetParam();
    const std::string pad(2000, 'x');
    {
        std::ofstream edges(m_root / "big.edges", std::ios::binary);
        for (unsigned i = 1; i < 8000; ++i) {
            edges << "hub" << pad << " n" << i << pad << '\n';
        }
    }
    const fs::path dir = m_root / "w";
    fs::create_directory(dir);
    if (c.hasOldFile) {
        writeFile(dir / "big.dot", "an earlier drawing\n");
    }
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0) << std::strerror(errno);
    const int errFd = ::memfd_create("stderr", MFD_CLOEXEC);
    Launch launch{{(m_root / "big.edges").string(), "-o", "big.dot"}, dir, {}, -1, errFd};
    launch.isHangupIgnored = c.isIgnored;
    const pid_t pid = startTool(launch);

    bool isSent = false;
    alignas(inotify_event) char events[4096];
    for (int waited = 0; !isSent && waited < 1200; ++waited) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; !isSent && at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            if (e->len > 0 && e->name[0] == '.') {
                isSent = ::kill(pid, c.signal) == 0;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    ::close(watch);
    const int code = waitTool(pid);
    const std::string errors = contentsOf(errFd);
    ::close(errFd);
    ASSERT_TRUE(isSent) << "no temporary file appeared: " << errors;

    const std::string written = slurp(dir / "big.dot");
    const bool isWhole = written.size() > 1000000 && written.ends_with("\n}\n");
    if (c.isIgnored) {
        EXPECT_EQ(code, 0) << errors;
        EXPECT_TRUE(isWhole);
    } else {
        EXPECT_EQ(code, 128 + c.signal) << errors;
        const std::string old = c.hasOldFile ? "an earlier drawing\n" : "";
        EXPECT_TRUE(written == old || isWhole)
            << "the output is neither the old file nor whole: " << written.size() << " bytes";
    }
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Tool, SignalWhileWriting, ::testing::ValuesIn(SIGNALS),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
