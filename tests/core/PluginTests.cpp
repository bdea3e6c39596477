/*
 * Exercises the plugin base classes, the register of factories and the loading of shared
 * libraries. Probe and ProbeFactory supply plugins built into the test program, while the loader
 * tests take library and folder paths from SVL_TEST_ macros. The register is shared by the whole
 * process, so tests compare counts with a value read beforehand, and tests that need TestRow load
 * its library themselves. Results come back as a bool or count plus a message; a refused duplicate
 * name is also written to the error stream, which CapturedErrors redirects.
 */
#include <sorvel/Algorithm.h>
#include <sorvel/Categories.h>
#include <sorvel/Error.h>
#include <sorvel/PluginLister.h>
#include <sorvel/PluginLoader.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "CoreTesting.h"

namespace svl::test {
namespace {

// Sends error() into a string for the lifetime of the guard.
class CapturedErrors {
public:
    CapturedErrors() { setErrorStream(&m_stream); }
    // The destructor body runs before m_stream is destroyed, so the redirection ends while the
    // stream still exists. Guards don't nest: the end of an inner one also ends the redirection of
    // an outer one.
    ~CapturedErrors() { setErrorStream(nullptr); }
    // A copy would own a different stream, and its destructor would end the redirection while the
    // first guard is still in use.
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;
    std::string text() const { return m_stream.str(); }

private:
    std::ostringstream m_stream;
};

// Smallest concrete plugin over a chosen base class. One string serves as both release() and
// sorvelRelease(), so a single case can check how both are split.
template <class Base>
class Probe final : public Base {
public:
    Probe(const PluginContext* context, std::string name, std::string release)
        : Base(context), m_name(std::move(name)), m_release(std::move(release)) {}
    std::string name() const override { return m_name; }
    std::string group() const override { return "Probe"; }
    std::string author() const override { return "tests"; }
    std::string date() const override { return "today"; }
    std::string info() const override { return "probe"; }
    std::string release() const override { return m_release; }
    std::string sorvelRelease() const override { return m_release; }
    bool run() override { return true; }
    // Base is a template parameter, so the inherited member is found only through this->.
    Graph* boundGraph() const { return this->graph; }

private:
    std::string m_name;
    std::string m_release;
};

TEST(PluginBases, AnswerTheirOwnIdentityTexts) {
    const Probe<Algorithm> algorithm(nullptr, "a", "1.1");
    const Probe<PropertyAlgorithm> property(nullptr, "p", "1.1");
    const Probe<LayoutAlgorithm> layout(nullptr, "l", "1.1");
    EXPECT_EQ(algorithm.category(), ALGORITHM_CATEGORY);
    EXPECT_EQ(algorithm.category(), "Algorithm");
    EXPECT_EQ(property.category(), "Property");
    EXPECT_EQ(layout.category(), "Layout");
    // The three probes are unrelated pointer types, and a braced list needs one element type,
    // hence the casts to the common base.
    for (const Plugin* p :
         {static_cast<const Plugin*>(&algorithm), static_cast<const Plugin*>(&property),
          static_cast<const Plugin*>(&layout)}) {
        EXPECT_EQ(p->icon(), ":/sorvel/gui/icons/32/plugin_algorithm.png");
        EXPECT_EQ(p->id(), 0);
        EXPECT_EQ(p->programmingLanguage(), "C++");
        EXPECT_TRUE(p->getParameters().empty());
        EXPECT_TRUE(p->getDependencies().empty());
    }
    Probe<Algorithm> checked(nullptr, "c", "1.1");
    // The starting text makes a write visible: the inherited check() has to accept without
    // touching the message.
    std::string message = "untouched";
    EXPECT_TRUE(checked.check(message));
    EXPECT_EQ(message, "untouched");
}

struct ReleaseCase {
    const char* release;
    const char* major;
    const char* minor;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter
// instead of its raw bytes.
void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << '"' << c.release << '"';
}

// Covers the edges of the split: "2.10.3" gives 2 and 10 and drops the third part, "12" has no dot
// and gets minor 0, the empty text gives 0 and 0, and the non-numeric minor of "3.x" reads as 0.
const ReleaseCase RELEASES[] = {
    {"1.1", "1", "1"}, {"4.8", "4", "8"}, {"2.10.3", "2", "10"},
    {"12", "12", "0"}, {"", "0", "0"},    {"3.x", "3", "0"},
};
class Releases : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(Releases, SplitAtTheFirstDot) {
    const ReleaseCase& c = GetParam();
    const Probe<Algorithm> p(nullptr, "r", c.release);
    EXPECT_EQ(p.major(), c.major);
    EXPECT_EQ(p.minor(), c.minor);
    EXPECT_EQ(p.sorvelMajor(), c.major);
    EXPECT_EQ(p.sorvelMinor(), c.minor);
}
INSTANTIATE_TEST_SUITE_P(Plugin, Releases, ::testing::ValuesIn(RELEASES));

// A property that is not a LayoutProperty, used as a result of the wrong type for a layout
// algorithm.
class OtherProperty final : public PropertyInterface {
public:
    using PropertyInterface::PropertyInterface;
};

TEST(PluginBases, ReadGraphAndResultFromAnAlgorithmContextOnly) {
    auto g = graphFrom({1, {}});
    LayoutProperty layout(g.get());
    OtherProperty other(g.get());
    AlgorithmContext context;
    context.graph = g.get();
    context.result = &layout;
    struct Case {
        const PluginContext* context;
        Graph* graph;
        bool hasResult;
    };
    const PluginContext plain;
    AlgorithmContext wrongResult;
    wrongResult.graph = g.get();
    wrongResult.result = &other;
    // A null context and a plain PluginContext both leave graph and result null. With a result of
    // the wrong type the graph is still taken and only the result stays null, so the two are
    // decided separately.
    for (const Case& c : {Case{&context, g.get(), true}, Case{nullptr, nullptr, false},
                          Case{&plain, nullptr, false}, Case{&wrongResult, g.get(), false}}) {
        // Derives from LayoutAlgorithm so that g() and r() can hand out the inherited graph and
        // result.
        struct Exposed : LayoutAlgorithm {
            using LayoutAlgorithm::LayoutAlgorithm;
            std::string name() const override { return "x"; }
            std::string group() const override { return ""; }
            std::string author() const override { return ""; }
            std::string date() const override { return ""; }
            std::string info() const override { return ""; }
            std::string release() const override { return ""; }
            std::string sorvelRelease() const override { return ""; }
            bool run() override { return true; }
            Graph* g() const { return graph; }
            LayoutProperty* r() const { return result; }
        };
        const Exposed plugin(c.context);
        EXPECT_EQ(plugin.g(), c.graph);
        EXPECT_EQ(plugin.r(), c.hasResult ? &layout : nullptr);
    }
}

template <class Base>
class ProbeFactory final : public FactoryInterface {
public:
    explicit ProbeFactory(std::string name) : m_name(std::move(name)) {}
    // Each call hands a new object to the caller, who must delete it. The count lets a test see
    // when the lister builds a plugin.
    Plugin* createPluginObject(PluginContext* context) override {
        ++made;
        return new Probe<Base>(context, m_name, "3.4");
    }
    int made = 0;

private:
    std::string m_name;
};

TEST(PluginLister, KeepsFactoriesByNameAndRefusesASecondOfTheSameName) {
    // The lister goes on using a registered factory after registerPlugin returns, as the rise of
    // zeta.made shows. Static storage keeps the factories alive for later tests in the same
    // process.
    static ProbeFactory<LayoutAlgorithm> zeta("RegistryZeta");
    static ProbeFactory<Algorithm> alpha("RegistryAlpha");
    static ProbeFactory<Algorithm> rival("RegistryZeta");
    const unsigned before = PluginLister::registeredCount();
    PluginLister::registerPlugin(&zeta);
    PluginLister::registerPlugin(&alpha);
    EXPECT_EQ(PluginLister::registeredCount(), before + 2);
    {
        // The guard must exist before the refused registration, since the error is written during
        // that call. One newline in the text means exactly one error line.
        const CapturedErrors errors;
        PluginLister::registerPlugin(&rival);
        const std::string text = errors.text();
        EXPECT_NE(text.find("'RegistryZeta'"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    }
    EXPECT_EQ(PluginLister::registeredCount(), before + 2);

    const PluginInfo* info = PluginLister::pluginInformation("RegistryZeta");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->category, "Layout");
    EXPECT_EQ(info->release, "3.4");
    EXPECT_EQ(info->group, "Probe");
    EXPECT_EQ(PluginLister::pluginInformation("NoSuchPlugin"), nullptr);
    EXPECT_TRUE(PluginLister::pluginExists("RegistryAlpha"));
    EXPECT_FALSE(PluginLister::pluginExists("NoSuchPlugin"));

    // Registration may already have built an object, so the count is compared with its value just
    // before the request.
    const int made = zeta.made;
    const std::unique_ptr<Plugin> p(PluginLister::getPluginObject("RegistryZeta", nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zeta.made, made + 1);
    EXPECT_EQ(rival.made, 1); // only for reading its name
    EXPECT_EQ(PluginLister::getPluginObject("NoSuchPlugin", nullptr), nullptr);

    const std::vector<PluginInfo> all = PluginLister::availablePlugins();
    EXPECT_EQ(all.size(), PluginLister::registeredCount());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
}

struct LoadFailure {
    const char* name;
    const char* path;
    const char* reason;
};

void PrintTo(const LoadFailure& c, std::ostream* os) {
    *os << c.name;
}

// The macros have to be string literals: the first row joins one with a file name by literal
// concatenation. The Folder row passes a directory where a library file is expected.
const LoadFailure LOAD_FAILURES[] = {
    {"MissingFile", SVL_TEST_PLUGIN_DIR "/no-such-library.so", "no such file"},
    {"Folder", SVL_TEST_PLUGIN_DIR, "not a shared library"},
    {"TextFile", SVL_TEST_NOT_A_LIBRARY, "not a loadable shared library"},
    {"RegistersNothing", SVL_TEST_EMPTY_PLUGIN, "registers no plugin"},
};
class LoadFailures : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(LoadFailures, NameTheFileAndTheReason) {
    const LoadFailure& c = GetParam();
    std::string message;
    EXPECT_FALSE(loadPluginLibrary(c.path, message));
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the path.
    EXPECT_EQ(message.rfind(c.path, 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
}
// Test names may hold only letters and digits here and must be unique, which the name fields of
// the table have to respect.
INSTANTIATE_TEST_SUITE_P(PluginLoader, LoadFailures, ::testing::ValuesIn(LOAD_FAILURES),
                         [](const auto& p) { return std::string(p.param.name); });

// The expected wording is that of the glibc loader, so this test depends on running with it.
TEST(PluginLoader, TextFileReasonComesFromTheDynamicLoader) {
    std::string message;
    EXPECT_FALSE(loadPluginLibrary(SVL_TEST_NOT_A_LIBRARY, message));
    EXPECT_NE(message.find("invalid ELF header"), std::string::npos) << message;
}

TEST(PluginLoader, LoadsALibraryOnceAndItsPluginsRun) {
    std::string message;
    ASSERT_TRUE(loadPluginLibrary(SVL_TEST_LAYOUT_PLUGIN, message)) << message;
    const unsigned count = PluginLister::registeredCount();
    // Loading the same library again counts as success but must add no plugin, which lets other
    // tests repeat the load freely.
    EXPECT_TRUE(loadPluginLibrary(SVL_TEST_LAYOUT_PLUGIN, message)) << message;
    EXPECT_EQ(PluginLister::registeredCount(), count);
    // Stops the test here if the plugin is absent, because the next lines dereference the
    // information pointer.
    ASSERT_TRUE(PluginLister::pluginExists("TestRow"));
    EXPECT_EQ(PluginLister::pluginInformation("TestRow")->category, "Layout");
    EXPECT_EQ(PluginLister::pluginInformation("TestCounter")->category, "Algorithm");

    auto g = graphFrom({3, {{0, 1}}});
    LayoutProperty layout(g.get());
    message.clear();
    EXPECT_TRUE(applyLayoutAlgorithm(g.get(), "TestRow", &layout, message)) << message;
    EXPECT_EQ(layout.getNodeValue(node(2)), Coord(2, 0));
}

struct ApplyFailure {
    const char* name;
    const char* plugin;
    EdgeList graph;
    const char* message;
};

void PrintTo(const ApplyFailure& c, std::ostream* os) {
    *os << c.name;
}

// The rows fail at successive stages: lookup by name, kind of plugin, check() and run(). The
// single loop 0-0 is turned down by the check, while two nodes without edges get past it and fail
// in the run.
const ApplyFailure APPLY_FAILURES[] = {
    {"UnknownName", "NoSuchLayout", {1, {}}, "NoSuchLayout: no such plugin"},
    {"NotALayout", "TestCounter", {1, {}}, "TestCounter: not a layout algorithm"},
    {"CheckRefuses", "TestRow", {1, {{0, 0}}}, "TestRow refuses loops"},
    {"RunFails", "TestRow", {2, {}}, "TestRow: the layout failed"},
};
class ApplyFailures : public ::testing::TestWithParam<ApplyFailure> {};

TEST_P(ApplyFailures, ReturnFalseWithAMessage) {
    const ApplyFailure& c = GetParam();
    std::string message;
    // Loading here lets each case run alone or after others, in any order.
    ASSERT_TRUE(loadPluginLibrary(SVL_TEST_LAYOUT_PLUGIN, message)) << message;
    auto g = graphFrom(c.graph);
    LayoutProperty layout(g.get());
    EXPECT_FALSE(applyLayoutAlgorithm(g.get(), c.plugin, &layout, message));
    EXPECT_EQ(message, c.message);
}
INSTANTIATE_TEST_SUITE_P(PluginLoader, ApplyFailures, ::testing::ValuesIn(APPLY_FAILURES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PluginLoader, ALibraryWhoseOnlyNameIsTakenIsRefusedWithAnErrorLine) {
    std::string message;
    // The first library has to be in place before its rival, otherwise the rival would get the
    // name TestRow.
    ASSERT_TRUE(loadPluginLibrary(SVL_TEST_LAYOUT_PLUGIN, message)) << message;
    const CapturedErrors errors;
    EXPECT_FALSE(loadPluginLibrary(SVL_TEST_RIVAL_PLUGIN, message));
    EXPECT_NE(message.find("registers no plugin"), std::string::npos) << message;
    EXPECT_NE(errors.text().find("'TestRow' is already registered"), std::string::npos)
        << errors.text();
    // The group tells which plugin holds the name: it is still the one registered first.
    EXPECT_EQ(PluginLister::pluginInformation("TestRow")->group, "Test");
}

TEST(PluginLoader, LoadsAFolderInNameOrderAndListsEachFailure) {
    std::string message;
    // Only the layout library counts as loaded, and it has to count even when an earlier test in
    // this process loaded it already.
    EXPECT_EQ(loadPlugins(SVL_TEST_PLUGIN_DIR, message), 1u);
    // empty, layout, rival, text file: the layout comes before its rival and wins the name.
    std::istringstream lines(message);
    std::vector<std::string> failures;
    for (std::string line; std::getline(lines, line);) {
        failures.push_back(line);
    }
    // The indexing below needs three entries, so a different number ends the test at once.
    ASSERT_EQ(failures.size(), 3u) << message;
    EXPECT_NE(failures[0].find("empty"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("rival"), std::string::npos) << failures[1];
    EXPECT_NE(failures[2].find("not_a_library"), std::string::npos) << failures[2];
    EXPECT_EQ(PluginLister::pluginInformation("TestRow")->group, "Test");

    // Clearing the earlier failures makes the last check meaningful: a missing folder yields 0 and
    // no message, unlike a missing library file, which is reported.
    message.clear();
    EXPECT_EQ(loadPlugins(SVL_TEST_PLUGIN_DIR "/missing-folder", message), 0u);
    EXPECT_EQ(message, "");
}

} // namespace
} // namespace svl::test
