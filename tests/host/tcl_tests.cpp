// The host's Tcl interpreter: tcl_eval_file, the host's Tcl commands and the
// standin_host executable.
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace {

using test_support::HostTest;
using test_support::make_object;
// Suite names carry "host" so that ctest -R host selects them.
class HostTcl : public HostTest {
  protected:
    // After the base fixture's set-up, each test of this suite is skipped when the build has no
    // Tcl.
    void SetUp() override
    {
        HostTest::SetUp();
        SKIP_WITHOUT_TCL();
    }
};

// The script's result comes back either way; on an error the error text is printed with the
// failure.
std::string eval_ok(const std::string &script)
{
    std::string result;
    EXPECT_TRUE(standin::tcl_eval(script, result)) << script << ": " << result;
    return result;
}

// The counterpart of eval_ok: the script must fail, and its error text is returned for the caller
// to check.
std::string eval_error(const std::string &script)
{
    std::string result;
    EXPECT_FALSE(standin::tcl_eval(script, result)) << script << " succeeded: " << result;
    return result;
}

std::string new_object_script(int type)
{
    return "new_object " + std::to_string(type);
}

void load_test_plugin()
{
    std::string error;
    ASSERT_TRUE(standin::load_plugin(HOST_TEST_PLUGIN, error)) << error;
}

// E.g. "/tmp/d/preview.tcl" becomes "\tmp\d\preview.tcl", which tcl_eval_file must still open.
std::string backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

TEST_F(HostTcl, EvalFileTakesBackslashPathsAndRunsRegisteredCommands)
{
    ASSERT_NO_FATAL_FAILURE(load_test_plugin());
    test_support::TempDir dir;
    // The file's result is that of its last command, so the set gives "42" after the plug-in
    // command has run.
    test_support::write_file(dir.path("preview.tcl"),
                             "host test_plugin_command\nset answer [expr {6 * 7}]\n");
    test_support::write_file(dir.path("broken.tcl"), "host no_such_command\n");

    test_support::StdoutCapture out;
    const std::string result = tcl_eval_file(backslashed(dir.path("preview.tcl")).c_str());
    // The test command prints its line and also puts the same text on the status line.
    EXPECT_EQ(out.text(), "test_plugin_command ran\n");
    EXPECT_EQ(result, "42");
    EXPECT_EQ(standin::status_line(), "test_plugin_command ran");

    // A failed command's error text comes back as the result.
    EXPECT_STREQ(tcl_eval_file(dir.path("broken.tcl").c_str()),
                 "no command registered as \"no_such_command\"");
    const std::string missing = tcl_eval_file(dir.path("missing.tcl").c_str());
    // A missing file gives an error containing Tcl's "couldn't read file".
    EXPECT_NE(missing.find("couldn't read file"), std::string::npos) << missing;

    // The Tools-menu entry runs the same command through its command line.
    std::string menu_result;
    EXPECT_TRUE(standin::run_menu_item("TestPlugin", menu_result)) << menu_result;
    EXPECT_FALSE(standin::run_menu_item("NoSuchEntry", menu_result));
    eval_ok("menu TestPlugin");
    // Three runs of the test command are expected to log three messages: from the file, from
    // run_menu_item and from the menu command.
    EXPECT_EQ(standin::messages().size(), 3u);
}

TEST_F(HostTcl, MenuEntriesRunAtGlobalLevelAsAPickInTheMenuDoes)
{
    // Registered only when absent, so running this test again in one process does not add a second
    // entry.
    if (!standin::find_registration(standin::RegistrationKind::menu_item, "LevelProbe")) {
        host_add_tools_menu_item("LevelProbe", "info level", "the level it runs at");
    }
    // "info level" gives 0 at global level; it must still give 0 when menu is called from inside
    // the proc pick.
    EXPECT_EQ(eval_ok("menu LevelProbe"), "0");
    EXPECT_EQ(eval_ok("proc pick {} { menu LevelProbe }; pick"), "0");
    std::string result;
    EXPECT_TRUE(standin::run_menu_item("LevelProbe", result)) << result;
    EXPECT_EQ(result, "0");
}

TEST_F(HostTcl, SceneCommandsBuildAndShowTheScene)
{
    // The world is id 1, and each new_object returns the next id, 2 then 3.
    EXPECT_EQ(eval_ok("world"), "1");
    EXPECT_EQ(eval_ok(new_object_script(HOST_OBJECT_GROUP)), "2");
    EXPECT_EQ(eval_ok(new_object_script(HOST_OBJECT_PLAIN)), "3");
    eval_ok("add_child 2 3");
    // Braces keep "[0]tank" from being run as a command; in the double-quoted data, Tcl turns the
    // \n into a newline.
    eval_ok("object_set 2 name {[0]tank}; object_set 2 data \"lodGate_2=5.0\\nline\"");
    eval_ok("object_set 3 url {1.0 0.0}");
    HostObject *mesh = standin::object_by_id(3);
    test_support::add_vertex(mesh, 0, 0, 0);
    test_support::add_vertex(mesh, 1, 0.5f, 0);
    test_support::add_vertex(mesh, 1, 1, -2);
    test_support::add_surface(mesh, {0, 1, 2}, {}, {}, 0);
    test_support::add_surface(mesh, {2, 1}, {}, {}, 0);
    search_and_set_texture(mesh, "tex/", "a.bmp");
    object_set_visible(mesh, 0);

    EXPECT_EQ(eval_ok("children 1"), "2");
    EXPECT_EQ(eval_ok("children 2"), "3");
    EXPECT_EQ(eval_ok("object_get 2 name"), "[0]tank");
    EXPECT_EQ(eval_ok("object_get 2 data"), "lodGate_2=5.0\nline");
    EXPECT_EQ(eval_ok("object_get 3 url"), "1.0 0.0");
    EXPECT_EQ(eval_ok("object_get 3 name"), "");
    EXPECT_EQ(eval_ok("object_get 3 type"), std::to_string(HOST_OBJECT_PLAIN));
    EXPECT_EQ(eval_ok("object_get 3 visible"), "0");
    EXPECT_EQ(eval_ok("object_get 3 texture"), "tex/a.bmp");
    // The box spans x 0..1, y 0..1 and z -2..0, so its middle is 0.5 0.5 -1.
    EXPECT_EQ(eval_ok("object_get 3 centre"), "0.5 0.5 -1");
    EXPECT_EQ(eval_ok("object_get 3 vertices"), "{0 0 0} {1 0.5 0} {1 1 -2}");
    EXPECT_EQ(eval_ok("object_get 3 surfaces"), "{0 1 2} {2 1}");
    // Each level indents two more spaces; name, data, url and texture appear only when set, in
    // quotes, with a newline written as \n, and visibility shows as "visible" or "hidden".
    EXPECT_EQ(eval_ok("tree"),
              "1 type 0 vertices 0 surfaces 0 visible\n"
              "  2 type 1 name \"[0]tank\" vertices 0 surfaces 0 visible"
              " data \"lodGate_2=5.0\\nline\"\n"
              "    3 type 0 vertices 3 surfaces 2 hidden url \"1.0 0.0\" texture \"tex/a.bmp\"\n");
    EXPECT_EQ(eval_ok("tree 3"),
              "3 type 0 vertices 3 surfaces 2 hidden url \"1.0 0.0\" texture \"tex/a.bmp\"\n");

    struct {
        const char *script;
        const char *error;
    } const errors[] = {
        {"object_get 9 name", "no object with id \"9\""},
        {"object_get x name", "no object with id \"x\""},
        {"object_get 2 colour", "unknown field \"colour\""},
        {"object_set 2 type 1", "unknown field \"type\""},
        {"add_child 3 2", "cannot move object 2 under object 3"},
        {"children", "wrong # args"},
        {"new_object one", "expected integer"},
        {"host", "wrong # args"},
        {"menu Nothing", "no Tools-menu entry \"Nothing\""},
        {"export NONE /tmp/x", "no exporter registered as \"NONE\""},
        {"import NONE /tmp/x", "no importer registered as \"NONE\""},
    };
    for (const auto &e : errors) {
        const std::string error = eval_error(e.script);
        EXPECT_NE(error.find(e.error), std::string::npos) << e.script << ": " << error;
    }
    // With new_object forced to fail, the Tcl command must report that failure as its error.
    standin::set_new_object_fails(true);
    EXPECT_EQ(eval_error(new_object_script(HOST_OBJECT_GROUP)), "new_object failed");
}

// A script builds a mesh as a user does in the modeller.
TEST_F(HostTcl, ScriptsBuildMeshesVertexByVertex)
{
    // The world is 1, so the first new object is 2.
    EXPECT_EQ(eval_ok(new_object_script(HOST_OBJECT_PLAIN)), "2");
    // add_vertex returns the new vertex's index, counting from 0.
    EXPECT_EQ(eval_ok("add_vertex 2 0 0 0"), "0");
    EXPECT_EQ(eval_ok("add_vertex 2 1 0.5 0"), "1");
    EXPECT_EQ(eval_ok("add_vertex 2 0 1 -2.25"), "2");
    EXPECT_EQ(eval_ok("add_surface 2 2 0 1"), "");
    EXPECT_EQ(eval_ok("add_surface 2 1 2"), "");
    EXPECT_EQ(eval_ok("object_get 2 vertices"), "{0 0 0} {1 0.5 0} {0 1 -2.25}");
    EXPECT_EQ(eval_ok("object_get 2 surfaces"), "{2 0 1} {1 2}");
    const std::vector<HostSurface *> surfaces = standin::object_surfaces(standin::object_by_id(2));
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_NE(surfaces[0]->normal_z, 0.0f);  // the host gives the new surface its normal

    struct {
        const char *script;
        const char *error;
    } const errors[] = {
        {"add_vertex 2 0 0", "wrong # args"},
        {"add_vertex 9 0 0 0", "no object with id \"9\""},
        {"add_vertex 2 0 x 0", "expected floating-point number"},
        {"add_vertex 1 0 0 0", "the world object takes no vertices or surfaces"},
        {"add_surface 2", "wrong # args"},
        {"add_surface 2 0 3", "object 2 has no vertex 3"},
        {"add_surface 2 0 -1", "object 2 has no vertex -1"},
    };
    for (const auto &e : errors) {
        const std::string error = eval_error(e.script);
        EXPECT_NE(error.find(e.error), std::string::npos) << e.script << ": " << error;
    }
    EXPECT_EQ(eval_ok("object_get 2 surfaces"), "{2 0 1} {1 2}");  // nothing half made
}

// A file handler pair registered by the test itself.
HostObject *test_import(const char *path)
{
    // The path chooses the outcome: "fail" logs a dialog and returns null, "world" returns the
    // existing world, "foreign" returns an address the host never made, "container" builds a
    // container root and any other path a group root, each root with two children named "first"
    // and "second".
    if (std::string(path) == "fail") {
        windows_message_dialog("can't open file '%s'", path);
        return nullptr;
    }
    // No new object of the host's: nothing to take over.
    static char not_an_object[64];
    if (std::string(path) == "world") {
        return host_get_world();
    }
    if (std::string(path) == "foreign") {
        return reinterpret_cast<HostObject *>(not_an_object);
    }
    HostObject *root =
        new_object(std::string(path) == "container" ? HOST_OBJECT_CONTAINER : HOST_OBJECT_GROUP);
    object_set_name(root, path);
    for (const char *name : {"first", "second"}) {
        HostObject *child = new_object(HOST_OBJECT_GROUP);
        object_set_name(child, name);
        object_add_child(root, child);
    }
    return root;
}

// Holds the object the last export received, so the test can tell the world default from an object
// given by id.
HostObject *exported_object = nullptr;
int test_export(const char *path, HostObject *object)
{
    exported_object = object;
    // Returns 1 only for the path "ok".
    return std::string(path) == "ok" ? 1 : 0;
}

TEST_F(HostTcl, ImportExportAndSelectCommandsRunTheRegisteredHandlers)
{
    if (!standin::find_registration(standin::RegistrationKind::importer, "TEST")) {
        host_register_file_importer("TEST", ".test", "test files", test_import, "v");
        host_register_file_exporter("TEST", ".test", "test files", test_export, "v");
    }
    // Root 2 with children 3 and 4; only the root is returned.
    EXPECT_EQ(eval_ok("import TEST single"), "2");
    // The container takes id 5 and its children 6 and 7; the container is dropped and its children
    // returned.
    EXPECT_EQ(eval_ok("import TEST container"), "6 7");
    EXPECT_EQ(eval_ok("children [world]"), "2 6 7");
    EXPECT_EQ(standin::object_by_id(5), nullptr) << "the container is dropped";
    // The error text ends with the dialog logged during the failed import.
    EXPECT_EQ(eval_error("import TEST fail"),
              "TEST import of \"fail\" failed: can't open file 'fail'");
    // Both paths fail with no dialog, so the error ends after "failed"; each is tried through Tcl
    // and through run_importer.
    for (const char *path : {"world", "foreign"}) {
        EXPECT_EQ(eval_error(std::string("import TEST ") + path),
                  std::string("TEST import of \"") + path + "\" failed");
        std::vector<HostObject *> imported;
        EXPECT_FALSE(standin::run_importer("TEST", path, imported)) << path;
    }
    const std::vector<std::string> faults = standin::take_host_faults();
    // Only the foreign result counts as a fault, once per route: two in all.
    ASSERT_EQ(faults.size(), 2u) << "the foreign object, from Tcl and from the host's call";
    for (const std::string &fault : faults) {
        EXPECT_EQ(fault.rfind("importer \"TEST\": its result: an object the host never handed "
                              "out (",
                              0),
                  0u)
            << fault;
    }
    // The failed imports leave the world's children as they were.
    EXPECT_EQ(eval_ok("children [world]"), "2 6 7");

    // With no object id the world is exported; the result is the exporter's own 1 or 0.
    EXPECT_EQ(eval_ok("export TEST ok"), "1");
    EXPECT_EQ(exported_object, host_get_world());
    EXPECT_EQ(eval_ok("export TEST no 6"), "0");
    EXPECT_EQ(exported_object, standin::object_by_id(6));

    eval_ok("select 7 2");
    HostList *selection = host_selection_get_objects();
    ASSERT_EQ(list_count(selection), 2);
    EXPECT_EQ(selection->item, standin::object_by_id(7));
    list_free(&selection);
    eval_ok("select");
    EXPECT_EQ(host_selection_get_objects(), nullptr);
    // The error must name the id that does not exist.
    EXPECT_NE(eval_error("select 2 99").find("99"), std::string::npos);

    // Only the dialog from the failed import was logged in this test.
    EXPECT_EQ(eval_ok("messages"), "{can't open file 'fail'}");
}

TEST_F(HostTcl, PluginsCommandListsAboutTextsAndRegistrations)
{
    ASSERT_NO_FATAL_FAILURE(load_test_plugin());
    // Walks the list of plug-in dicts, picks the test plug-in by path and returns its about text
    // and registrations.
    const std::string listing =
        eval_ok("foreach p [plugins] { if {[dict get $p path] eq {" HOST_TEST_PLUGIN "}} { "
                "return [list [dict get $p about] [dict get $p registrations]] } }");
    EXPECT_EQ(listing,
              "{Test Plugin - Version 1.0} {{command test_plugin_command} "
              "{menu_item TestPlugin {host test_plugin_command} {runs the test command}}}");
}

TEST(HostSupport, NestedStdoutCapturesKeepTheirOwnText)
{
    // An inner capture must take only what was printed while it was open, and the outer capture
    // only the rest; reading the text twice must give the same text.
    test_support::StdoutCapture outer;
    std::printf("outer one\n");
    {
        test_support::StdoutCapture inner;
        std::printf("inner\n");
        EXPECT_EQ(inner.text(), "inner\n");
        EXPECT_EQ(inner.text(), "inner\n");
    }
    std::printf("outer two\n");
    EXPECT_EQ(outer.text(), "outer one\nouter two\n");
}

#if defined(_WIN32)
// The executable runs Tcl scripts only.
TEST(HostExecutable, RunsAScriptWithItsArgumentsAndFailsOnATclError)
{
    // On Windows the test only skips when Tcl is missing; it has no checks of its own.
    SKIP_WITHOUT_TCL();
}
#else
// Runs the executable, in directory when one is given; returns its exit
// status and what it printed.
int run_executable(const std::string &arguments, std::string &output,
                   const std::string &directory = "")
{
    // The caller quotes the arguments itself; stderr is merged so error text reaches the output.
    const std::string command = (directory.empty() ? "" : "cd '" + directory + "' && ") + "'" +
                                STANDIN_HOST_EXECUTABLE + "' " + arguments + " 2>&1";
    std::FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    size_t got;
    output.clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    const int status = pclose(pipe);
    // -1 when popen fails or the process did not exit normally; otherwise its exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostExecutable, RunsAScriptWithItsArgumentsAndFailsOnATclError)
{
    const std::string data = HOST_TEST_DATA_DIR;
    const std::string plugin = std::string("--plugin '") + HOST_TEST_PLUGIN + "' ";
    std::string output;
    EXPECT_EQ(
        run_executable(plugin + "'" + data + "/executable_check.tcl' first 'second arg'", output),
        0)
        << output;
    EXPECT_EQ(output, "menu: test_plugin_command ran\nexecutable check passed\n");

    // A script that raises a Tcl error makes the executable exit with 1 and print the error.
    EXPECT_EQ(run_executable(plugin + "'" + data + "/failing_script.tcl'", output), 1);
    EXPECT_NE(output.find("deliberate failure"), std::string::npos) << output;

    // A plug-in that cannot be loaded also gives exit 1, with its path in the message.
    EXPECT_EQ(run_executable("--plugin /nonexistent/plugin.so '" + data + "/executable_check.tcl'",
                             output),
              1);
    EXPECT_NE(output.find("/nonexistent/plugin.so"), std::string::npos) << output;
    // No arguments at all gives exit code 2.
    EXPECT_EQ(run_executable("", output), 2);
}

// The main job's verdict names an import that failed, not only what followed
// from it: here a mesh file of the example tank whose vertex count does not
// convert.
TEST(HostExecutable, MainJobVerdictNamesAFailedImport)
{
    test_support::TempDir work;
    const std::string examples = work.path("examples");
    std::filesystem::copy(EXAMPLES_DIR, examples, std::filesystem::copy_options::recursive);
    std::string mesh = test_support::read_file(examples + "/data/tank001.lod");
    // Three nested finds step past three newlines, so count_line is the start of the fourth line;
    // prefixing "x" there makes its number fail to convert.
    const size_t count_line = mesh.find("\n", mesh.find("\n", mesh.find("\n") + 1) + 1) + 1;
    mesh.insert(count_line, "x");
    {
        std::ofstream(examples + "/data/tank001.lod", std::ios::binary) << mesh;
    }
    const std::string script = std::string("'") + EXAMPLES_DIR + "/main.tcl' ";
    std::string output;
    // The untouched examples pass; the copy with the broken mesh must fail with a verdict naming
    // the QX import.
    EXPECT_EQ(run_executable(script + "'" + EXAMPLES_DIR + "' '" + work.path("good") + "'", output),
              0);
    EXPECT_NE(output.find("\nVerdict: passed: "), std::string::npos) << output;

    EXPECT_EQ(run_executable(script + "'" + examples + "' '" + work.path("bad") + "'", output), 1);
    EXPECT_NE(output.find("\nVerdict: FAILED: 4 problem(s): QX import of tank.qx failed: "),
              std::string::npos)
        << output;
}

// Through a pipe, where the interpreter and the deliverables both buffer
// fully, what each prints still comes out in the order it was printed: the
// script's partial line, then the preview's script, then the preview's own
// message, then the script again.
TEST(HostExecutable, ScriptAndDeliverableOutputKeepTheirOrder)
{
    test_support::TempDir temp;
    // The script prints a partial line, runs the menu entry, prints again and flushes, so any
    // reordering between its output and the deliverable's shows in the result.
    test_support::write_file(temp.path("main.tcl"),
                             "puts -nonewline \"menu: \"\nmenu LodGate_2\nputs after\n"
                             "flush stdout\n");
    std::filesystem::create_directory(temp.path("plugins"));
    // The preview script the deliverable runs, placed under plugins/ in the working folder.
    test_support::write_file(temp.path("plugins/lodGate_2.tcl"), "puts \"script ran\"\n");
    std::string output;
    // Run in the temporary folder so main.tcl and plugins/ resolve relative to it.
    EXPECT_EQ(run_executable("--plugin '" + test_support::plugin_path("lodgate_2") + "' main.tcl",
                             output, temp.dir()),
              0)
        << output;
    // The expected order: the partial line, the preview's output, the deliverable's own error
    // line, then the script's last line.
    EXPECT_EQ(output, "menu: script ran\nerror can't open lodgate_2.tmp file\nafter\n");
}

#endif

}  // namespace
