// The preview command driven as the modeller drives it: the command runs
// through the host, reads the settings file in the working directory, and the
// scene's visibility is checked. Most cases write the settings file
// themselves and leave a script that writes none, so they need no Tcl
// interpreter and run on Windows too; the cases of the example script and the
// Tools-menu entry need one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::make_object;

// This is the exact standard output when the command cannot open the settings file.
const char *const MESSAGE_NO_SETTINGS = "error can't open lodgate_2.tmp file\n";

HostObject *add_group(HostObject *parent, const char *name)
{
    // Created as a group-type object under parent.
    return make_object(HOST_OBJECT_GROUP, name, parent);
}

// A mesh child: one vertex is enough; data is its data string (none if null).
HostObject *add_mesh(HostObject *parent, const char *name, const char *data)
{
    HostObject *mesh = make_object(HOST_OBJECT_PLAIN, name, parent);
    test_support::add_vertex(mesh, 0.0f, 0.0f, 0.0f);
    if (data != nullptr) {
        object_set_userdata(mesh, data);
    }
    return mesh;
}

// A group only counts as one with a child: the walk leaves bare objects alone.
HostObject *add_group_with_mesh(HostObject *parent, const char *name)
{
    HostObject *group = add_group(parent, name);
    add_mesh(group, "Part000.lod", "lodGate_2=50");
    return group;
}

void set_visible(HostObject *object, bool visible)
{
    // Maps the bool to the 1 or 0 the host's setter takes.
    object_set_visible(object, visible ? 1 : 0);
}

std::vector<bool> visibility_of(const std::vector<HostObject *> &objects)
{
    // Visibility is read in the order of objects, so the result can be compared element-wise with
    // an expected vector.
    std::vector<bool> visible;
    for (HostObject *object : objects) {
        visible.push_back(standin::object_visible(object));
    }
    return visible;
}

class LodGate : public test_support::HostTest {
  protected:
    // Loads the plugin and creates plugins/ under the temporary folder, so script_path can be
    // written before each run.
    void SetUp() override
    {
        HostTest::SetUp();
        test_support::ensure_plugin_loaded("lodgate_2");
        std::filesystem::create_directories(temp_.path("plugins"));
    }

    std::string script_path() const { return temp_.path("plugins/lodGate_2.tcl"); }
    std::string settings_path() const { return temp_.path("lodGate_2.tmp"); }

    // The settings file holds record, nothing added, and the script leaves it
    // as it is (where there is no Tcl, the command goes on without it).
    void use_settings(const std::string &record)
    {
        test_support::write_file(settings_path(), record);
        // Every such run replaces the script, so the settings written just above are what the
        // command reads.
        test_support::write_file(script_path(), "# leaves the settings file as it is\n");
    }

    void use_example_script()
    {
        test_support::write_file(script_path(), test_support::read_file(LODGATE_EXAMPLE_SCRIPT));
    }

    void run_preview()
    {
        // The working directory is the temporary folder while in_temp lives, because that is where
        // the command looks for the settings file.
        test_support::WorkingDirectory in_temp(temp_.dir());
        // A fatal assertion inside this helper only returns from the helper, so the calling test
        // goes on to its checks.
        ASSERT_TRUE(standin::run_command("lodgate_plugin"));
    }

    std::string run_preview_capturing_stdout()
    {
        // Standard output is captured only around the run.
        test_support::StdoutCapture capture;
        run_preview();
        return capture.text();
    }

    test_support::TempDir temp_;
};

// ---- Choosing the meshes of a group ----

struct SelectionCase {
    const char *label;
    // The number of entries decides how many meshes the group gets and the length of
    // visible_after.
    std::vector<const char *> mesh_data;  // one mesh child each; null: no data
    // This is the text after "distance" in the settings record.
    const char *viewing_distance;
    std::vector<bool> visible_after;
};

TEST_F(LodGate, KeepsTheSmallestSwitchDistanceNotBelowTheViewingDistance)
{
    // Cut at 255 characters this would read as 0.
    const std::string long_key = "lodGate_2=" + std::string(250, '0') + "5";
    // Rule traced through the rows: each mesh's switch distance comes from its data. The smallest
    // distance not below the viewing distance is chosen, every mesh at that distance is kept, and
    // the rest are hidden. At viewing distance 1 with 0, 50 and 200, 0 falls below, 50 and 200
    // qualify, and 50 is kept. At 250 none qualifies, so all three are hidden.
    const SelectionCase cases[] = {
        {"near view picks 50",
         {"lodGate_2=0", "lodGate_2=50", "lodGate_2=200"},
         "1",
         {false, true, false}},
        {"equal distance qualifies",
         {"lodGate_2=0", "lodGate_2=50", "lodGate_2=200"},
         "50",
         {false, true, false}},
        {"zero viewing distance picks 0",
         {"lodGate_2=0", "lodGate_2=50", "lodGate_2=200"},
         "0",
         {true, false, false}},
        {"beyond every mesh hides all",
         {"lodGate_2=0", "lodGate_2=50", "lodGate_2=200"},
         "250",
         {false, false, false}},
        {"ties are both kept",
         {"lodGate_2=50", "lodGate_2=200", "lodGate_2=50.0"},
         "10",
         {true, false, true}},
        {"none qualifies but one at exactly 1e38",
         {"lodGate_2=0", "lodGate_2=1e38", "lodGate_2=50"},
         "300",
         {false, true, false}},
        {"a mesh without the key counts as 10000",
         {"lodGate_2=50", "lodGate_2=200", "no key here"},
         "300",
         {false, false, true}},
        {"a mesh without data counts as 10000", {"lodGate_2=50", nullptr}, "300", {false, true}},
        {"the key must start the data string",
         {" lodGate_2=5", "LODGATE_2=5", "lodGate_2=abc", "lodGate_2=20"},
         "1",
         {false, false, false, true}},
        {"text after the number is ignored",
         {"lodGate_2=5 level 3\nmore", "lodGate_2=7"},
         "1",
         {true, false}},
        {"a long data string is read whole", {long_key.c_str(), "lodGate_2=3"}, "4", {true, false}},
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts from an empty scene, so groups from earlier rows do not take part.
        standin::reset_scene();
        HostObject *group = add_group(host_get_world(), "Tank");
        std::vector<HostObject *> meshes;
        for (const char *data : c.mesh_data) {
            meshes.push_back(add_mesh(group, "Tank000.lod", data));
        }
        use_settings(std::string("software 1 damaged 1 undamaged 1 props 1 distance ") +
                     c.viewing_distance);

        run_preview();

        // The group starts with visible meshes, so an expected false means the command hid that
        // mesh.
        EXPECT_EQ(visibility_of(meshes), c.visible_after);
        // "Tank" is switched off by no category in this record, so the group itself stays shown.
        EXPECT_TRUE(standin::object_visible(group));
    }
}

TEST_F(LodGate, SelectedMeshIsLeftAsItIsAndNeverShown)
{
    HostObject *group = add_group(host_get_world(), "Tank");
    HostObject *near = add_mesh(group, "Tank000.lod", "lodGate_2=50");
    HostObject *far = add_mesh(group, "Tank001.lod", "lodGate_2=200");
    // Starting hidden shows that the chosen mesh is left as it is, not made visible; only the
    // others are hidden.
    set_visible(near, false);  // hidden by an earlier run at a larger distance
    use_settings("software 1 damaged 1 undamaged 1 props 1 distance 1");

    run_preview();

    EXPECT_FALSE(standin::object_visible(near));
    EXPECT_FALSE(standin::object_visible(far));
}

// ---- Name categories ----

struct CategoryCase {
    const char *group_name;  // null: the group has no name
    const char *record;
    bool visible_after;
};

TEST_F(LodGate, HidesGroupsWhoseCategoryIsSwitchedOff)
{
    const std::string long_name = std::string(300, 'a') + "Dmg";
    // Traced through the rows: when both a damaged name and "_SW" appear, the damaged switch
    // decides, and when a prop name and "_SW" appear, the props switch decides. "_SW" matches only
    // in upper case, and a lower-case "_sw" name falls under undamaged. A value of -1 is not 0, so
    // Hull stays shown. An unnamed group is shown even with every switch off, and a 303-character
    // name is still matched by its ending.
    const CategoryCase cases[] = {
        {"Tank_SW_Dmg", "software 1 damaged 0 undamaged 1 props 1 distance 1", false},
        {"Tank_SW_Dmg", "software 0 damaged 1 undamaged 0 props 0 distance 1", true},
        {"TankDamage", "software 1 damaged 0 undamaged 1 props 1 distance 1", false},
        {"propFast_SW", "software 1 damaged 1 undamaged 1 props 0 distance 1", false},
        {"propFast_SW", "software 0 damaged 0 undamaged 0 props 1 distance 1", true},
        {"RotorPropBent", "software 1 damaged 1 undamaged 1 props 0 distance 1", false},
        {"propSoft", "software 1 damaged 1 undamaged 1 props 0 distance 1", false},
        {"PropFast", "software 1 damaged 1 undamaged 1 props 0 distance 1", true},
        {"Cockpit_SW", "software 0 damaged 1 undamaged 1 props 1 distance 1", false},
        {"Cockpit_sw", "software 0 damaged 1 undamaged 1 props 1 distance 1", true},
        {"Cockpit_sw", "software 1 damaged 1 undamaged 0 props 1 distance 1", false},
        {"Hull", "software 1 damaged 1 undamaged -1 props 1 distance 1", true},
        {nullptr, "software 0 damaged 0 undamaged 0 props 0 distance 1", true},
        {long_name.c_str(), "software 1 damaged 0 undamaged 1 props 1 distance 1", false},
    };
    for (const CategoryCase &c : cases) {
        SCOPED_TRACE(std::string(c.group_name ? c.group_name : "(no name)") + " / " + c.record);
        standin::reset_scene();
        HostObject *group = add_group(host_get_world(), c.group_name);
        HostObject *mesh = add_mesh(group, "Hull000.lod", "lodGate_2=50");
        // Each group starts in the opposite state to the expected one, so every row needs the
        // command to actually change it.
        set_visible(group, !c.visible_after);
        use_settings(c.record);

        run_preview();

        EXPECT_EQ(standin::object_visible(group), c.visible_after);
        // Only groups are tested against categories; the mesh under each group stays shown.
        EXPECT_TRUE(standin::object_visible(mesh)) << "meshes get no category test";
    }
}

TEST_F(LodGate, NamedWorldObjectFallsInItsCategoryToo)
{
    HostObject *world = host_get_world();
    // The world object is named here, so it goes through the same category test as any group;
    // "World" falls under undamaged, which is off.
    object_set_name(world, "World");
    HostObject *group = add_group(world, nullptr);
    add_mesh(group, "Hull000.lod", "lodGate_2=50");
    use_settings("software 1 damaged 1 undamaged 0 props 1 distance 1");

    run_preview();

    EXPECT_FALSE(standin::object_visible(world));
    EXPECT_TRUE(standin::object_visible(group));
}

// ---- The walk ----

TEST_F(LodGate, VisitsTheChildrenOfHiddenGroupsAndOnlyGroups)
{
    HostObject *world = host_get_world();
    HostObject *damaged = add_group(world, "TankDmg");
    HostObject *inner = add_group(damaged, "Turret");
    HostObject *inner_near = add_mesh(inner, "Turret000.lod", "lodGate_2=50");
    HostObject *inner_far = add_mesh(inner, "Turret001.lod", "lodGate_2=200");
    HostObject *inner_damaged = add_group(damaged, "GunDmg");
    add_mesh(inner_damaged, "Gun000.lod", "lodGate_2=50");
    // A mesh with children is a mesh: its children are not visited.
    HostObject *mesh_with_children = add_mesh(inner, "Turret002.lod", "lodGate_2=50");
    HostObject *under_mesh = add_group(mesh_with_children, "Hatch");
    add_mesh(under_mesh, "Hatch000.lod", "lodGate_2=50");
    // An object with neither vertices nor children is left untouched.
    HostObject *empty_shown = make_object(HOST_OBJECT_GROUP, "EmptyDmg", inner);
    HostObject *empty_hidden = make_object(HOST_OBJECT_GROUP, "Empty", inner);
    // Everything the walk may show starts hidden, so a true result below means the command showed
    // it.
    for (HostObject *object : {world, damaged, inner, under_mesh, empty_hidden}) {
        set_visible(object, false);
    }
    use_settings("software 1 damaged 0 undamaged 1 props 1 distance 1");

    run_preview();

    EXPECT_TRUE(standin::object_visible(world));
    // The damaged group is hidden, yet its children are still visited: Turret is shown and its
    // meshes are chosen.
    EXPECT_FALSE(standin::object_visible(damaged));
    EXPECT_TRUE(standin::object_visible(inner));
    EXPECT_TRUE(standin::object_visible(inner_near));
    EXPECT_FALSE(standin::object_visible(inner_far));
    // Turret000 and Turret002 both have distance 50 and tie, so both stay shown; Turret001 at 200
    // is hidden.
    EXPECT_TRUE(standin::object_visible(mesh_with_children));
    EXPECT_FALSE(standin::object_visible(inner_damaged));
    // Hatch hangs under a mesh, which is not walked, so it keeps its starting hidden state.
    EXPECT_FALSE(standin::object_visible(under_mesh));
    EXPECT_TRUE(standin::object_visible(empty_shown));
    EXPECT_FALSE(standin::object_visible(empty_hidden));
}

// ---- The settings file ----

TEST_F(LodGate, MissingSettingsFileChangesNothing)
{
    HostObject *world = host_get_world();
    HostObject *group = add_group(world, "TankDmg");
    HostObject *near = add_mesh(group, "Tank000.lod", "lodGate_2=0");
    HostObject *far = add_mesh(group, "Tank001.lod", "lodGate_2=200");
    set_visible(world, false);
    const std::vector<HostObject *> objects = {world, group, near, far};
    // This is the state before either run. After a run that finds no settings file, every object
    // must match it again.
    const std::vector<bool> before = visibility_of(objects);

    const char *const scripts[] = {
        "# leaves no settings file\n",
        "error {the script fails}\n",
    };
    for (const char *script : scripts) {
        SCOPED_TRACE(script);
        test_support::write_file(script_path(), script);

        EXPECT_EQ(run_preview_capturing_stdout(), MESSAGE_NO_SETTINGS);

        EXPECT_EQ(visibility_of(objects), before);
        EXPECT_FALSE(test_support::file_exists(settings_path()));
    }
}

TEST_F(LodGate, SettingsFileOfAnEarlierRunIsReadWhenTheScriptLeavesNone)
{
    HostObject *group = add_group_with_mesh(host_get_world(), "TankDmg");
    // This file is left from an earlier run. The script writes nothing, so the command reads it
    // unchanged and prints nothing.
    test_support::write_file(settings_path(),
                             "software 1 damaged 1 undamaged 1 props 1 distance 1");
    test_support::write_file(script_path(), "# leaves no settings file\n");
    set_visible(group, false);

    EXPECT_EQ(run_preview_capturing_stdout(), "");

    EXPECT_TRUE(standin::object_visible(group));
    EXPECT_EQ(test_support::read_file(settings_path()),
              "software 1 damaged 1 undamaged 1 props 1 distance 1");
}

struct RecordCase {
    const char *label;
    const char *record;
    // Shown afterwards: groups "Cockpit_SW", "TankDmg", "propSoft", "Hull".
    std::vector<bool> groups_visible;
    // Only one of the four LOD meshes is expected to be shown.
    const char *selected;  // data string of the one mesh left shown
};

TEST_F(LodGate, ReadsTheRecordUpToItsFirstMismatch)
{
    const RecordCase cases[] = {
        {"empty file: defaults", "", {false, false, false, true}, "lodGate_2=1"},
        {"every switch on, distance 25.5",
         "software 1 damaged 1 undamaged 1 props 1 distance 25.5",
         {true, true, true, true},
         "lodGate_2=25.5"},
        {"ends after damaged", "software 1 damaged 1", {true, true, false, true}, "lodGate_2=1"},
        {"no number for damaged",
         "software 1 damaged x undamaged 0 props 1 distance 30",
         {true, false, false, true},
         "lodGate_2=1"},
        {"word in other case",
         "Software 1 damaged 1 undamaged 0 props 1 distance 30",
         {false, false, false, true},
         "lodGate_2=1"},
        {"any white space, or none, between items",
         "software\r\n1damaged  1\n\nundamaged\t0 props 1distance 5",
         {true, true, true, false},
         "lodGate_2=25.5"},
        {"leading blank matches no word",
         " software 1 damaged 1 undamaged 1 props 1 distance 30",
         {false, false, false, true},
         "lodGate_2=1"},
    };
    const char *const mesh_data[] = {"lodGate_2=0", "lodGate_2=1", "lodGate_2=25.5",
                                     "lodGate_2=30.5"};
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        HostObject *world = host_get_world();
        std::vector<HostObject *> groups;
        for (const char *name : {"Cockpit_SW", "TankDmg", "propSoft", "Hull"}) {
            groups.push_back(add_group_with_mesh(world, name));
        }
        // The LOD group is unnamed, so it is never hidden by a category, and its four meshes show
        // only the distance read.
        HostObject *lods = add_group(world, nullptr);
        std::vector<HostObject *> meshes;
        std::vector<bool> meshes_visible;
        for (const char *data : mesh_data) {
            meshes.push_back(add_mesh(lods, "Lod.lod", data));
            // The mesh whose data equals the row's selected string is the one expected to stay
            // shown.
            meshes_visible.push_back(std::string(data) == c.selected);
        }
        use_settings(c.record);

        run_preview();

        EXPECT_EQ(visibility_of(groups), c.groups_visible);
        EXPECT_EQ(visibility_of(meshes), meshes_visible);
    }
}

// ---- Registration and the Tools menu ----

TEST_F(LodGate, RegistersTheCommandFirstAndItsMenuEntrySecond)
{
    const standin::Registration *command =
        standin::find_registration(standin::RegistrationKind::command, "lodgate_plugin");
    ASSERT_NE(command, nullptr);
    // The plugin index is read from the command's registration, and every registration under it is
    // then collected in order.
    const int plugin = command->plugin;
    ASSERT_GE(plugin, 0);
    ASSERT_LT(plugin, static_cast<int>(standin::plugins().size()));
    EXPECT_STREQ(standin::plugins()[static_cast<size_t>(plugin)].about(),
                 "LodGate_2 Plugin - Version 1.0a");

    std::vector<standin::Registration> made;
    for (const standin::Registration &r : standin::registrations()) {
        if (r.plugin == plugin) {
            made.push_back(r);
        }
    }
    // Exactly two registrations: first the command, then the Tools-menu entry whose description
    // invokes that command.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].kind, standin::RegistrationKind::command);
    EXPECT_EQ(made[0].name, "lodgate_plugin");
    EXPECT_NE(made[0].command, nullptr);
    EXPECT_EQ(made[1].kind, standin::RegistrationKind::menu_item);
    EXPECT_EQ(made[1].name, "LodGate_2");
    EXPECT_EQ(made[1].description, "host lodgate_plugin");
    EXPECT_EQ(made[1].text, "hide lower detail LODs");
}

TEST_F(LodGate, MenuEntryRunsThePreviewWithTheExampleScript)
{
    // Needs a Tcl interpreter because the example script writes the settings file itself.
    SKIP_WITHOUT_TCL();
    HostObject *world = host_get_world();
    HostObject *tank = add_group(world, "Tank");
    HostObject *damaged = add_group_with_mesh(world, "TankDmg");
    std::vector<HostObject *> meshes;
    for (const char *data : {"lodGate_2=0", "lodGate_2=50", "lodGate_2=200"}) {
        meshes.push_back(add_mesh(tank, "Tank.lod", data));
    }
    use_example_script();
    test_support::WorkingDirectory in_temp(temp_.dir());
    std::string result;

    // Without lodgate_distance the example's default viewing distance is 1.
    ASSERT_TRUE(standin::tcl_eval("unset -nocomplain lodgate_distance", result)) << result;
    ASSERT_TRUE(standin::run_menu_item("LodGate_2", result)) << result;
    // The example script writes software 1, damaged 0, undamaged 1 and props 0, so TankDmg is
    // hidden while Tank stays shown.
    EXPECT_EQ(test_support::read_file(settings_path()),
              "software 1 damaged 0 undamaged 1 props 0 distance 1.0\n");
    // At distance 1, the smallest switch distance not below 1 among 0, 50 and 200 is 50.
    EXPECT_EQ(visibility_of(meshes), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(standin::object_visible(tank));
    EXPECT_FALSE(standin::object_visible(damaged));

    for (HostObject *mesh : meshes) {
        // The command never shows a mesh, so all of them are shown again before the second run;
        // otherwise the 200 mesh would stay hidden.
        set_visible(mesh, true);
    }
    ASSERT_TRUE(standin::tcl_eval("set lodgate_distance 100", result)) << result;
    const bool ran = standin::run_menu_item("LodGate_2", result);
    std::string ignored;
    // The variable is unset before the result is asserted, so it is cleared even when the menu
    // item failed.
    standin::tcl_eval("unset -nocomplain lodgate_distance", ignored);
    ASSERT_TRUE(ran) << result;
    EXPECT_EQ(test_support::read_file(settings_path()),
              "software 1 damaged 0 undamaged 1 props 0 distance 100\n");
    // At distance 100, only 200 is not below it, so the last mesh is kept.
    EXPECT_EQ(visibility_of(meshes), (std::vector<bool>{false, false, true}));
}

// ---- An imported scene, as a user previews it ----

TEST_F(LodGate, PreviewsAnImportedQxSceneThroughTheMenu)
{
    SKIP_WITHOUT_TCL();
    test_support::ensure_plugin_loaded("qx_reader");
    // Two models, "tank" and "tankDmg", each with the meshes tank000.lod to
    // tank002.lod at switch distances 0, 50 and 200.
    for (const char *file : {"tank.qx", "tank000.lod", "tank001.lod", "tank002.lod"}) {
        const std::string data = test_support::test_data_path(std::string("lodgate_2/") + file);
        test_support::write_file(temp_.path(file), test_support::read_file(data));
    }
    use_example_script();
    test_support::WorkingDirectory in_temp(temp_.dir());
    std::string result;
    std::vector<HostObject *> imported;
    // Imports the scene from tank.qx.
    ASSERT_TRUE(standin::run_importer("QX", "tank.qx", imported));
    ASSERT_TRUE(standin::tcl_eval("set lodgate_distance 20", result)) << result;

    // At distance 20, the smallest of 0, 50 and 200 not below it is 50, so each model's middle
    // mesh is expected.
    const bool ran = standin::run_menu_item("LodGate_2", result);
    std::string ignored;
    standin::tcl_eval("unset -nocomplain lodgate_distance", ignored);
    ASSERT_TRUE(ran) << result;

    std::vector<HostObject *> models;
    // Only imported objects with children are taken as the models; the other imported objects are
    // not checked.
    for (HostObject *object : imported) {
        if (!standin::object_children(object).empty()) {
            models.push_back(object);
        }
    }
    ASSERT_EQ(models.size(), 2u);
    EXPECT_STREQ(host_object_get_name(models[0]), "[0]tank");
    EXPECT_TRUE(standin::object_visible(models[0]));
    EXPECT_STREQ(host_object_get_name(models[1]), "[1]tankDmg");
    // "[1]tankDmg" is hidden because the example script turns damaged off, while "[0]tank" stays
    // shown.
    EXPECT_FALSE(standin::object_visible(models[1]));
    for (HostObject *model : models) {
        EXPECT_EQ(visibility_of(standin::object_children(model)),
                  (std::vector<bool>{false, true, false}));
    }
}

}  // namespace
