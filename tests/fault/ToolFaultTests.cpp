// The tool, given an output it cannot write, must stop with exit code 2 and a message naming
// the output, and leave nothing behind: no partial file, no temporary file, and an existing
// output untouched. Tested through the binary, as users meet it.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
};

/// Runs the tool with `args` in `folder`, as the user `uid` when given (the parent must be
/// root), and collects its standard error.
ToolRun runTool(const std::vector<std::string>& args, const fs::path& folder,
                std::optional<uid_t> uid = std::nullopt) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0)) {
            ::_exit(CANNOT_DROP_PRIVILEGES);
        }
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        std::vector<char*> argv;
        std::string tool = SVL_LAYOUT_TOOL;
        argv.push_back(tool.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execv(tool.c_str(), argv.data());
        ::_exit(CANNOT_START);
    }
    ::close(pipeFds[1]);
    ToolRun run;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        run.errors.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

} // namespace
