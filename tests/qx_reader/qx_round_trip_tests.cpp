// A QX file and its two LOD mesh files, imported and exported again through
// the host, come back byte for byte; long comments of DOF lines import, and
// come back from an export as the first import gave them. Needs the
// qx_writer deliverable.
#include <filesystem>
#include <string>
#include <vector>

#include "qx_reader_fixture.h"

namespace {

using namespace qx_test;

// The example scene: model tank with mesh level 1 and a parts block holding
// model turret with mesh level 3. BASE stands for the export's base path,
// which the [LOD:n] lines and the slot lines name.
const char *const TANK_QX = "[FileHeader]\n1 ; major\n0 ; minor\nTANK\n"
                            "[LOD:1] ; BASE001.lod\n"
                            "[Parts:0]\n"
                            "[LOD:3] ; BASE003.lod\n"
                            "[Group:0]\n"
                            "[Matrix]\n"
                            "1.000000000 0.0000000000 0.0000000000 0.0000000000\n"
                            "0.0000000000 1.000000000 0.0000000000 0.0000000000\n"
                            "0.0000000000 0.0000000000 1.000000000 0.0000000000\n"
                            "0.0000000000 1.500000000 0.0000000000 1.000000000\n"
                            "[Model]\n"
                            "turret\n"
                            "3 ; BASE003.lod\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no Parts specified\n"
                            "[ENDGroup:0]\n"
                            "[ENDParts:0]\n"
                            "[Group:1]\n"
                            "[Comment]\n"
                            "hull#\n"
                            "[Matrix]\n"
                            "1.000000000 0.0000000000 0.0000000000 0.0000000000\n"
                            "0.0000000000 1.000000000 0.0000000000 0.0000000000\n"
                            "0.0000000000 0.0000000000 1.000000000 0.0000000000\n"
                            "0.0000000000 0.5000000000 0.0000000000 1.000000000\n"
                            "[Model]\n"
                            "tank\n"
                            "1 ; BASE001.lod\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "0 ; Parts number\n"
                            "[ENDGroup:1]\n";

// Meshes centred on their own origin, as the writer writes them: a
// two-sided quad facing +z and a one-sided triangle with extra flag bits, a
// colour's high nibble and another aux value.
const char *const HULL_LOD =
    "1 LODShape\n1\n250.000000\n4\n"
    "-1.000000000 -0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.0000000000 0.0000000000\n"
    "1.000000000 -0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "1.000000000 0.0000000000\n"
    "1.000000000 0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "1.000000000 1.000000000\n"
    "-1.000000000 0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.0000000000 1.000000000\n"
    "1\n"
    "0888 0 4 10 90 0.0000000000 0.0000000000 1.000000000 0 1 2 3 \n";

const char *const TURRET_LOD =
    "1 LODShape\n1\n75.500000\n3\n"
    "-0.5000000000 -0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.0000000000 0.0000000000\n"
    "0.5000000000 -0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "1.000000000 0.0000000000\n"
    "0.0000000000 0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.5000000000 1.000000000\n"
    "1\n"
    "4f00 0 3 7 13 0.0000000000 0.0000000000 1.000000000 0 1 2 \n";

std::string with_base(std::string text, const std::string &base)
{
    const std::string marker = "BASE";
    size_t at = text.find(marker);
    while (at != std::string::npos) {
        text.replace(at, marker.size(), base);
        at = text.find(marker, at + base.size());
    }
    return text;
}

TEST_F(QxReader, ImportThenExportGivesTheSameQxAndMeshFiles)
{
    ASSERT_NO_FATAL_FAILURE(test_support::ensure_plugin_loaded("qx_writer"));
    test_support::TempDir out;
    const std::string out_base = out.path("tank");
    const std::string qx = test_support::crlf(with_base(TANK_QX, out_base));
    const std::string hull = test_support::crlf(HULL_LOD);
    const std::string turret = test_support::crlf(TURRET_LOD);
    test_support::write_file(temp_.path("tank.qx"), qx);
    test_support::write_file(temp_.path("tank001.lod"), hull);
    test_support::write_file(temp_.path("tank003.lod"), turret);

    std::vector<HostObject *> imported;
    ASSERT_TRUE(standin::run_importer("QX", temp_.path("tank.qx"), imported));
    EXPECT_EQ(tree_names(host_get_world()),
              "[FileHeader] [1]tank{tank001.lod [0]turret{tank003.lod}}");
    ASSERT_EQ(standin::run_exporter("QX", out_base + ".qx", host_get_world()), 1);

    EXPECT_EQ(test_support::read_file(out_base + ".qx"), qx);
    EXPECT_EQ(test_support::read_file(out_base + "001.lod"), hull);
    EXPECT_EQ(test_support::read_file(out_base + "003.lod"), turret);
}

std::string repeat_line(const std::string &line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line + "\n";
    }
    return text;
}

// The one model group under the world; null when there is not exactly one.
HostObject *only_model()
{
    HostObject *found = nullptr;
    for (HostObject *child : standin::object_children(host_get_world())) {
        if (name_of(child).compare(0, 3, "[0]") != 0) {
            continue;
        }
        if (found != nullptr) {
            return nullptr;
        }
        found = child;
    }
    return found;
}

// A comment of DOF lines that fits its model unmapped must import however
// long the mapped lines would be with ten-digit numbers, and an export of
// what the import gave must read back to the same data string.
TEST_F(QxReader, LongCommentsOfDofLinesImportAndComeBackAsTheyWereImported)
{
    ASSERT_NO_FATAL_FAILURE(test_support::ensure_plugin_loaded("qx_writer"));
    // A quarter turn about z with the translation (10, 0, 0), column by column.
    const std::string quarter_turn = "[Matrix]\n0 1 0 0\n-1 0 0 0\n0 0 1 0\n10 0 0 1\n";
    const std::string typed = repeat_line("(dofTranslate 0,1,0,-2,2 s)", 110);
    const std::string exported = repeat_line("(dofRotate 1,2,3,0,0,1,-1,1  hinge)", 110);
    const std::string at_limit =
        repeat_line("(dofRotate 1,2,3,0,0,1,-1,1 a)", 263) + std::string(26, 'x');
    // Numbers as a user may type them and ends as an export writes them: the
    // identity leaves both as they are.
    const std::string odd_at_limit =
        repeat_line("(dofTranslate .5,1.0,+0,-2e0,2  s)", 233) + std::string(24, 'x');
    const struct {
        const char *label;
        std::string records;  // in front of model m
        std::vector<int> levels;
        std::string data;  // what the import gives m
    } cases[] = {
        // 3,080 characters, which the ten-digit form would make 8,800.
        {"typed lines, no transform",
         "[Comment]\n" + typed + "#\n",
         {},
         "[Comment]\n" + typed + "#\n"},
        {"typed lines, a level mesh off the origin",
         "[Comment]\n" + typed + "#\n",
         {1},
         "[Comment]\n" + typed + "#\n"},
        {"typed lines, a quarter turn",
         "[Comment]\n" + typed + "#\n" + quarter_turn,
         {},
         "[Comment]\n" + repeat_line("(dofTranslate -1,0,0,-2,2 s)", 110) + "#\n"},
        {"lines as an export writes them, a quarter turn",
         "[Comment]\n" + exported + "#\n" + quarter_turn,
         {1},
         "[Comment]\n" + repeat_line("(dofRotate 8,1,3,0,0,1,-1,1  hinge)", 110) + "#\n"},
        // 8,191 characters in all; the level mesh is centred on the origin.
        {"rotate lines at the model text's limit, no transform",
         "[Comment]\n" + at_limit + "#\n",
         {2},
         "[Comment]\n" + at_limit + "#\n"},
        {"typed numbers and exported ends at the limit, no transform",
         "[Comment]\n" + odd_at_limit + "#\n",
         {2},
         "[Comment]\n" + odd_at_limit + "#\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        write_crlf("long001.lod", triangle_lod_file());
        write_crlf("long002.lod",
                   lod_file("250.000000",
                            {"-1 -1 0 0 0 0 0 0", "1 -1 0 0 0 0 1 0", "0 1 0 0 0 0 0 1"},
                            {"0888 0 3 10 90 0 0 1 0 1 2 "}, test_support::LF));
        const std::string path = write_qx("long.qx", c.records + model("m", c.levels));
        std::vector<HostObject *> imported;
        test_support::StdoutCapture capture;
        ASSERT_TRUE(standin::run_importer("QX", path, imported)) << capture.text();
        ASSERT_NE(only_model(), nullptr);
        EXPECT_EQ(data_of(only_model()), c.data);
        EXPECT_EQ(standin::object_children(only_model()).size(), c.levels.size());

        test_support::TempDir out;
        ASSERT_EQ(standin::run_exporter("QX", out.path("again.qx"), host_get_world()), 1);
        EXPECT_TRUE(standin::dialogs().empty());
        standin::reset_scene();
        ASSERT_TRUE(standin::run_importer("QX", out.path("again.qx"), imported)) << capture.text();
        ASSERT_NE(only_model(), nullptr);
        EXPECT_EQ(data_of(only_model()), c.data);
        EXPECT_EQ(standin::object_children(only_model()).size(), c.levels.size());
    }
}

}  // namespace
