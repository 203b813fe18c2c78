// The loader and the shared plug-in frame, proven with a plug-in built only
// for these tests, and the export table of every built deliverable.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>

#include "module_loading.h"
#include "test_support.h"

namespace {

using standin::Registration;
using standin::RegistrationKind;

const char *const TEST_PLUGIN = HOST_TEST_PLUGIN;

// A linear search over the loaded plugins by exact path string, giving -1 when none matches, so a
// copy of the module under another file name is a separate entry with its own index.
int loaded_index(const std::string &path)
{
    for (size_t i = 0; i < standin::plugins().size(); ++i) {
        if (standin::plugins()[i].path == path) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Keeps the registry's order, which the test relies on when it reads rows[0] as the command and
// rows[1] as the menu item.
std::vector<Registration> registrations_of(int plugin)
{
    std::vector<Registration> found;
    for (const Registration &r : standin::registrations()) {
        if (r.plugin == plugin) {
            found.push_back(r);
        }
    }
    return found;
}

// ASSERT_TRUE inside a void helper only returns from the helper, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop the test when the load fails; the error text from load_plugin is
// printed with the failure.
void load_or_fail(const std::string &path)
{
    std::string error;
    ASSERT_TRUE(standin::load_plugin(path, error)) << error;
}

TEST(HostLoader, KeepsTheRegistrationsInOrderTaggedWithTheirPlugin)
{
    ASSERT_NO_FATAL_FAILURE(load_or_fail(TEST_PLUGIN));
    const int index = loaded_index(TEST_PLUGIN);
    ASSERT_GE(index, 0);
    const auto rows = registrations_of(index);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, RegistrationKind::command);
    EXPECT_EQ(rows[0].name, "test_plugin_command");
    EXPECT_NE(rows[0].command, nullptr);
    EXPECT_EQ(rows[1].kind, RegistrationKind::menu_item);
    EXPECT_EQ(rows[1].name, "TestPlugin");
    EXPECT_EQ(rows[1].description, "host test_plugin_command");
    EXPECT_EQ(rows[1].text, "runs the test command");
    const Registration *found =
        standin::find_registration(RegistrationKind::menu_item, "TestPlugin");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->plugin, index);

    // Loading the same module again, by its path or by another path to the
    // same file, neither loads nor initialises it again.
    const std::filesystem::path path(TEST_PLUGIN);
    // Inserting "." between folder and file name gives a different string for the same file, e.g.
    // "/b/p.so" becomes "/b/./p.so", so the reload check covers more than an exact-string match.
    const std::string same_file = (path.parent_path() / "." / path.filename()).string();
    const size_t count = standin::registrations().size();
    for (const std::string &again : {std::string(TEST_PLUGIN), same_file}) {
        ASSERT_NO_FATAL_FAILURE(load_or_fail(again));
        EXPECT_EQ(standin::registrations().size(), count) << again;
        // The test plugin must still be the last entry, so neither reload appended a second
        // plugin.
        EXPECT_EQ(standin::plugins().size(), static_cast<size_t>(index) + 1) << again;
    }
}

TEST(HostLoader, AnyHostVersionStillGivesTheRegistrationsAndZero)
{
    ASSERT_NO_FATAL_FAILURE(load_or_fail(TEST_PLUGIN));
    const standin::Plugin &plugin =
        standin::plugins().at(static_cast<size_t>(loaded_index(TEST_PLUGIN)));
    // Zero, negative, huge, NaN and infinite versions are all tried; init is called directly on
    // the already loaded plugin, so each round must add exactly two more registrations, command
    // then menu item, and return 0.
    const float versions[] = {4.0f,
                              0.0f,
                              -1.0f,
                              1e30f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
    for (float version : versions) {
        standin::set_version_number(version);
        const size_t before = standin::registrations().size();
        EXPECT_EQ(plugin.init(), 0) << "version " << version;
        ASSERT_EQ(standin::registrations().size(), before + 2) << "version " << version;
        EXPECT_EQ(standin::registrations()[before].kind, RegistrationKind::command);
        EXPECT_EQ(standin::registrations()[before + 1].kind, RegistrationKind::menu_item);
    }
    // The loop left the version at infinity; reset_scene must bring it back to 4.0.
    standin::reset_scene();
    EXPECT_EQ(host_get_version_number(), 4.0f);
}

TEST(HostLoader, AboutTextIsOneConstantBeforeInitAfterItAndAfterExit)
{
    // A copy under another path is a module of its own, not yet initialised.
    test_support::TempDir dir;
    // The copy is not in the plugin list yet, so open_module gives a handle on which
    // HostPluginAbout runs before any init of that module.
    const std::string copy = dir.path("about_copy.so");
    std::filesystem::copy_file(TEST_PLUGIN, copy);
    std::string error;
    void *handle = standin::open_module(copy, error);
    ASSERT_NE(handle, nullptr) << error;
    auto about = reinterpret_cast<HostPluginAboutFunction>(
        standin::module_function(handle, "HostPluginAbout"));
    ASSERT_NE(about, nullptr);
    const char *before = about();
    EXPECT_STREQ(before, "Test Plugin - Version 1.0");

    ASSERT_NO_FATAL_FAILURE(load_or_fail(copy));
    const standin::Plugin &plugin = standin::plugins().at(static_cast<size_t>(loaded_index(copy)));
    // These compare pointers, not text: about() must hand back the same address before init, after
    // init and after exit.
    EXPECT_EQ(plugin.about(), before);
    EXPECT_EQ(plugin.exit(), 0);
    EXPECT_EQ(plugin.about(), before);
    EXPECT_STREQ(plugin.about(), "Test Plugin - Version 1.0");
    // Only the extra handle from open_module is closed; the copy loaded by load_plugin stays
    // tracked.
    standin::close_module(handle);
}

TEST(HostLoader, RefusesModulesThatAreNotDeliverables)
{
    test_support::TempDir dir;
    const std::string not_a_library = dir.path("text.so");
    test_support::write_file(not_a_library, "not a shared library\n");
    // Each case pairs a module with a piece of the error text expected for it; for the incomplete
    // plugin that piece is HostPluginExit.
    struct Case {
        std::string path;
        const char *reason;
    } const cases[] = {
        {HOST_INCOMPLETE_PLUGIN, "HostPluginExit"},
        {not_a_library, "cannot load"},
        {dir.path("missing.so"), "cannot load"},
    };
    for (const Case &c : cases) {
        // The counts taken before each attempt show a refused module adds no plugin and runs no
        // init; module_is_loaded checks it was not left open either.
        const size_t plugins = standin::plugins().size();
        const size_t registrations = standin::registrations().size();
        std::string error;
        EXPECT_FALSE(standin::load_plugin(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(standin::plugins().size(), plugins);
        EXPECT_EQ(standin::registrations().size(), registrations) << "init must not run";
        EXPECT_FALSE(standin::module_is_loaded(c.path)) << c.path << " stayed loaded";
    }
}

// ---- Export tables ----

// On Windows the DLLs' export and import tables are read by
// scripts/check-dll-exports (the ctest entry dll_exports).
#if !defined(_WIN32)

// A word for the shell, in single quotes.
std::string shell_quoted(const std::string &word)
{
    // Each single quote becomes '\'' (close, escaped quote, reopen), so "it's" becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The names that a shared module defines in its dynamic symbol table, as nm
// lists them ("ADDRESS TYPE NAME"): a lower-case type is a local symbol,
// but for 'u', a unique global one. False when nm fails on the module.
bool dynamic_names(const std::string &path, std::set<std::string> &names)
{
    // stderr is merged so that nm's own error text reaches the failure message when it exits
    // non-zero.
    const std::string command =
        shell_quoted(HOST_NM) + " -D --defined-only " + shell_quoted(path) + " 2>&1";
    std::FILE *listing = popen(command.c_str(), "r");
    if (listing == nullptr) {
        return false;
    }
    std::string output;
    char block[4096];
    size_t got;
    // Reads blocks until fread returns 0, keeping the whole listing before parsing.
    while ((got = std::fread(block, 1, sizeof block, listing)) > 0) {
        output.append(block, got);
    }
    if (pclose(listing) != 0) {
        ADD_FAILURE() << output;
        return false;
    }
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        // Any line that is not three fields with a one-letter type fails the whole listing rather
        // than being skipped.
        if (!(fields >> address >> type >> name) || type.size() != 1) {
            ADD_FAILURE() << "not a symbol line of nm: " << line;
            return false;
        }
        const char kind = type[0];
        // E.g. type "t" (local text) is skipped, while "T" and "u" are kept.
        if (std::islower(static_cast<unsigned char>(kind)) && kind != 'u') {
            continue;
        }
        // A versioned name carries its version after '@'.
        names.insert(name.substr(0, name.find('@')));
    }
    return true;
}

TEST(HostExports, EveryBuiltDeliverableDefinesExactlyTheThreeEntryPoints)
{
    // plugin_path("any") serves only to find the folder the deliverables are built into.
    const std::string plugin_dir =
        std::filesystem::path(test_support::plugin_path("any")).parent_path().string();
    std::vector<std::string> modules = standin::plugin_files_in(plugin_dir);
    modules.push_back(TEST_PLUGIN);
    const std::set<std::string> expected = {"HostPluginInit", "HostPluginExit", "HostPluginAbout"};
    for (const std::string &module : modules) {
        std::set<std::string> names;
        ASSERT_TRUE(dynamic_names(module, names)) << module << ": nm cannot list its symbols";
        // Set equality demands both: no entry point missing and no other exported name.
        EXPECT_EQ(names, expected) << module;
    }
}

#endif

}  // namespace
