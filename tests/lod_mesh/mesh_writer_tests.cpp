#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "lod_fixture.h"
#include "lod_mesh.h"

namespace {

using lod_test::LodHostTest;
using test_support::read_file;

// The exporter prints this once for each vertex line it writes, so the triangle prints it three
// times.
const std::string VERTEX_MESSAGE = "normals are now stored in the SVertex structure\n";

class MeshWriter : public LodHostTest {};

TEST_F(MeshWriter, RegistersTheLodExporter)
{
    // The exporter must be registered under the "LOD" key with the .lod extension and exactly
    // these description texts.
    test_support::expect_file_registration({standin::RegistrationKind::exporter, "LOD", ".lod",
                                            "LOD", "level of detail plugin",
                                            "LOD Export Plugin - Version 1.0a"});
}

TEST_F(MeshWriter, WritesTheTriangleByteForByteAndAnnouncesEachVertex)
{
    // The triangle must export to exactly the fixture file the reader tests import. stdout must
    // carry "outputing" with the object's name, followed by one vertex message per corner.
    HostObject *triangle = lod_test::make_triangle("tri");
    const std::string path = temp_.path("tri.lod");
    test_support::StdoutCapture capture;
    EXPECT_EQ(lod_test::export_selected(triangle, path), 1);
    const std::string printed = capture.text();
    EXPECT_EQ(read_file(path), read_file(test_support::test_data_path("lod_mesh/triangle.lod")));
    EXPECT_EQ(printed, "outputing tri\n" + VERTEX_MESSAGE + VERTEX_MESSAGE + VERTEX_MESSAGE);
    EXPECT_TRUE(standin::dialogs().empty());
}

TEST_F(MeshWriter, CubeGivesEveryCornerItsOwnVertexLine)
{
    HostObject *cube = lod_test::make_cube("cube");
    const std::string path = temp_.path("cube.lod");
    ASSERT_EQ(lod_test::export_selected(cube, path), 1);
    const std::vector<std::string> lines = lod_test::crlf_lines(read_file(path));
    // The eight cube vertices produce 24 vertex lines, because each of the 6 faces writes its own
    // line for each of its 4 corners. lines[28] is index 4 + 24, the surface count.
    ASSERT_EQ(lines.size(), 4u + 24u + 1u + 6u);
    EXPECT_EQ(lines[2], "10000.000000");  // no data string
    EXPECT_EQ(lines[3], "24");
    EXPECT_EQ(lines[28], "6");
    // Vertex 1 is a corner of three faces, each time with the u, v of its corner.
    const std::string vertex_1 = "1.000000000 0.0000000000 0.0000000000 0.0000000000 "
                                 "0.0000000000 0.0000000000 ";
    // A vertex line sits at index 4 plus its output number. Vertex 1 is written at output 3, 9 and
    // 20, each time with the u,v of that face's corner.
    EXPECT_EQ(lines[4 + 3], vertex_1 + "0.0000000000 1.000000000");
    EXPECT_EQ(lines[4 + 9], vertex_1 + "1.000000000 0.0000000000");
    EXPECT_EQ(lines[4 + 20], vertex_1 + "0.0000000000 0.0000000000");
    // Each face's corners are numbered consecutively in output order (0 1 2 3, then 4 5 6 7), not
    // by source vertex. The flags field takes 11, 09 or 01 depending on the axis of the face's
    // normal.
    const char *surfaces[6] = {
        "4642 2 4 12 11 0.0000000000 0.0000000000 -1.000000000 0 1 2 3 ",
        "4642 2 4 12 11 0.0000000000 0.0000000000 1.000000000 4 5 6 7 ",
        "4642 2 4 12 09 0.0000000000 -1.000000000 0.0000000000 8 9 10 11 ",
        "4642 2 4 12 09 0.0000000000 1.000000000 0.0000000000 12 13 14 15 ",
        "4642 2 4 12 01 -1.000000000 0.0000000000 0.0000000000 16 17 18 19 ",
        "4642 2 4 12 01 1.000000000 0.0000000000 0.0000000000 20 21 22 23 ",
    };
    for (size_t s = 0; s < 6; ++s) {
        EXPECT_EQ(lines[29 + s], surfaces[s]);
    }
}

TEST_F(MeshWriter, SkipsSurfacesOfOtherTypesAndTheirVertices)
{
    HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, "mixed", nullptr);
    for (int i = 0; i < 6; ++i) {
        test_support::add_vertex(object, float(i), 0, 0);
    }
    // A surface of type 2 is left out together with its corners. Only the three corners of the
    // kept surface become vertex lines, and lines[5] is source vertex 1.
    HostSurface *hidden = test_support::add_surface(object, {3, 4, 5}, {}, {}, 0);
    standin::set_surface_type(hidden, 2);
    test_support::add_surface(object, {0, 1, 2}, {}, {}, 0);
    const std::string path = temp_.path("mixed.lod");
    ASSERT_EQ(lod_test::export_selected(object, path), 1);
    const std::vector<std::string> lines = lod_test::crlf_lines(read_file(path));
    ASSERT_EQ(lines.size(), 4u + 3u + 1u + 1u);
    EXPECT_EQ(lines[3], "3");
    EXPECT_EQ(lines[5].substr(0, 12), "1.000000000 ");
    EXPECT_EQ(lines[7], "1");
    EXPECT_EQ(lines[8].substr(lines[8].size() - 6), "0 1 2 ");
}

// A surface line without corner numbers would make the readers take the next
// line's first item as its corner and misread the rest of the file.
TEST_F(MeshWriter, SurfacesWithoutCornersAreLeftOutSoTheFileReadsBack)
{
    // The reader plugin is loaded so that the written file can be imported back within this test.
    test_support::ensure_plugin_loaded("mesh_reader");
    HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, "gap", nullptr);
    for (int i = 0; i < 6; ++i) {
        test_support::add_vertex(object, float(i), float(i % 2), 0);
    }
    test_support::add_surface(object, {0, 1, 2}, {}, {}, 0);
    test_support::add_surface(object, {}, {}, {}, 0);
    test_support::add_surface(object, {3, 4, 5}, {}, {}, 0);
    const std::string path = temp_.path("gap.lod");
    ASSERT_EQ(lod_test::export_selected(object, path), 1);
    const std::vector<std::string> lines = lod_test::crlf_lines(read_file(path));
    // The empty surface adds neither vertex lines nor a surface line: 6 corners and 2 surfaces
    // remain.
    ASSERT_EQ(lines.size(), 4u + 6u + 1u + 2u);
    EXPECT_EQ(lines[10], "2");

    std::vector<HostObject *> imported;
    ASSERT_TRUE(standin::run_importer("LOD", path, imported));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(standin::object_surfaces(imported[0]).size(), 2u);
    EXPECT_EQ(standin::object_vertices(imported[0]).size(), 6u);
}

// The surface line that the exporter writes for a triangle whose one surface
// has this palette index, two-sided state and the normal (0,0,1); result,
// when given, takes what the export returned (the file is read either way).
std::string exported_surface_line(const std::string &path, int palette_index, bool two_sided,
                                  int *result = nullptr)
{
    HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, "surface", nullptr);
    test_support::add_vertex(object, 0, 0, 0);
    test_support::add_vertex(object, 1, 0, 0);
    test_support::add_vertex(object, 0, 1, 0);
    HostSurface *surface = test_support::add_surface(object, {0, 1, 2}, {}, {}, palette_index);
    surface_set_twosided(surface, two_sided ? 1 : 0);
    surface->normal_z = 1;
    // The file is removed first, so a failed export cannot leave the previous case's line to be
    // read.
    std::remove(path.c_str());
    const int exported = lod_test::export_selected(object, path);
    if (result == nullptr && exported != 1) {
        return "(not exported)";  // a caller that takes no result expects a whole export
    }
    if (result != nullptr) {
        *result = exported;
    }
    const std::vector<std::string> lines = lod_test::crlf_lines(read_file(path));
    return lines.size() == 9 ? lines[8] : "(" + std::to_string(lines.size()) + " lines)";
}

TEST_F(MeshWriter, MaterialNamesAndTwoSidedStateGiveAuxValueAndFlags)
{
    struct Case {
        const char *material_name;  // null: a material without a name text
        bool two_sided;
        bool palette_has_material;
        const char *surface_start;  // normal (0,0,1): the Z bit is always added
    };
    // The fourth field comes from the name's second number: "3,25,..." gives 25, and "5,7" gives 7
    // even without a third part. A name not in that form, or no name, gives 10. The top flag bit
    // follows the two-sided state and not the name: "3,25,80" one-sided gives 10, and "3,25,00"
    // two-sided gives 90. Colour 0x808080 writes as 0888, and texture 7.9 writes as 7.
    const Case cases[] = {
        {"3,25,00", true, true, "0888 7 3 25 90 "}, {"3,25,80", false, true, "0888 7 3 25 10 "},
        {"5,7", false, true, "0888 7 3 7 10 "},     {"5,7,41", true, true, "0888 7 3 7 d1 "},
        {"steel", false, true, "0888 7 3 10 10 "},  {nullptr, false, true, "0888 7 3 10 10 "},
        {nullptr, true, false, "0000 0 3 10 90 "},
    };
    for (const Case &c : cases) {
        standin::reset_scene();
        // add_material returns the new entry's palette index. Index 3 is left empty in the reset
        // palette, so that case writes colour 0000, texture 0 and the default aux value 10.
        const int index = c.palette_has_material
                              ? lod_test::add_material(0x808080, 7.9f, 0, c.material_name)
                              : 3;  // nothing in the palette there
        const std::string line = exported_surface_line(temp_.path("named.lod"), index, c.two_sided);
        EXPECT_EQ(line.substr(0, std::string(c.surface_start).size()), c.surface_start)
            << (c.material_name ? c.material_name : "(no name)");
    }
}

// The surface line's integers at their extremes, in printf's "%.4x %d %d %d
// %.2x" form: more hexadecimal digits where the value needs them, a minus
// sign, the full width of an int.
TEST_F(MeshWriter, SurfaceIntegersAtTheirExtremesAreWrittenInFull)
{
    struct Case {
        unsigned int rgb;
        float texture_index;
        float colour_high;
        const char *material_name;
        bool two_sided;
        const char *surface_start;  // normal (0,0,1): the Z bit is always added
        // A texture index that an import reads as another (it reads the
        // index as unsigned) is written as it stands and reported.
        const char *dialog;
    };
    // In the first case a NaN texture index is written as -2147483648, and colour_high 4096 widens
    // the colour field to 10000888. Third case: 2147483520 is the largest float below 2^31, so it
    // prints exactly. Fourth case: aux -1 keeps its minus sign. Last case: colour ffffff with
    // colour_high 0.9375 gives ffff, and name flags 7f plus the two-sided bit give ff.
    const Case cases[] = {
        {0x808080, NAN, 4096.0f, "1,-2147483648,ffffffff", true,
         "10000888 -2147483648 3 -2147483648 ffffffff ",
         "the mesh of 'surface' has a surface whose texture index -2147483648 is outside the 0 "
         "to 2147483647 an import reads back; it is written as it stands"},
        {0x808080, -7.9f, 0.5f, "1,2147483647,0", false, "8888 -7 3 2147483647 10 ",
         "the mesh of 'surface' has a surface whose texture index -7 is outside the 0 to "
         "2147483647 an import reads back; it is written as it stands"},
        {0x808080, 2147483520.0f, 0, "1,0,5", false, "0888 2147483520 3 0 15 ", nullptr},
        {0x000000, 0, 0, "1,-1,1", false, "0000 0 3 -1 11 ", nullptr},
        {0xffffff, 15.0f, 0.9375f, "1,10,7f", true, "ffff 15 3 10 ff ", nullptr},
    };
    for (const Case &c : cases) {
        standin::reset_scene();
        const int index =
            lod_test::add_material(c.rgb, c.texture_index, c.colour_high, c.material_name);
        int result = -1;
        EXPECT_EQ(exported_surface_line(temp_.path("extreme.lod"), index, c.two_sided, &result),
                  std::string(c.surface_start) + "0.0000000000 0.0000000000 1.000000000 0 1 2 ")
            << c.material_name;
        // A reported texture index still writes the whole file, but the export then returns 0.
        EXPECT_EQ(result, c.dialog ? 0 : 1) << c.material_name;
        EXPECT_EQ(standin::dialogs(),
                  c.dialog ? std::vector<std::string>{c.dialog} : std::vector<std::string>{})
            << c.material_name;
    }
}

TEST_F(MeshWriter, LevelSwitchDistanceFromTheDataString)
{
    struct Case {
        const char *data;
        const char *line;
    };
    // The distance is taken only when the data begins exactly with "lodGate_2=" (no leading space,
    // same case) followed by a number. Text after the number is ignored. Anything else falls back
    // to 10000, and "-0" is written as 0.000000.
    const Case cases[] = {
        {"lodGate_2=42.5", "42.500000"},   {nullptr, "10000.000000"},
        {"lodGate_2=abc", "10000.000000"}, {" lodGate_2=5", "10000.000000"},
        {"LODGATE_2=5", "10000.000000"},   {"lodGate_2=5 and more text", "5.000000"},
        {"lodGate_2=-0", "0.000000"},
    };
    const std::string long_data = "lodGate_2=12" + std::string(3000, ' ') + "and text";
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({long_data.c_str(), "12.000000"});  // longer than any working copy
    for (const Case &c : all) {
        standin::reset_scene();
        HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, "far", nullptr);
        test_support::add_vertex(object, 0, 0, 0);
        // One vertex and a one-corner surface give seven lines: four header lines, one vertex
        // line, the count and one surface line.
        test_support::add_surface(object, {0}, {}, {}, 0);
        object_set_userdata(object, c.data);
        const std::string path = temp_.path("far.lod");
        ASSERT_EQ(lod_test::export_selected(object, path), 1);
        const std::vector<std::string> lines = lod_test::crlf_lines(read_file(path));
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[2], c.line) << (c.data ? c.data : "(null)");
    }
}

// An LOD mesh file holds surfaces and their corners; a file without them,
// or with a number that is not finite, would not read back as the object.
TEST_F(MeshWriter, ObjectsThatWouldNotReadBackAreRefusedAndTheFileIsUntouched)
{
    struct Case {
        const char *what;
        int vertices;
        std::vector<int> corners;  // one surface over these, when any
        HostVertex odd_vertex;     // replaces the first vertex
        float odd_u;               // of the first corner
        const char *dialog;
    };
    const Case cases[] = {
        {"no vertices (a group, say)",
         0,
         {},
         {0, 0, 0},
         0,
         "can't export 'odd' as a LOD file: it has no vertices"},
        {"vertices but no surface",
         3,
         {},
         {0, 0, 0},
         0,
         "can't export 'odd' as a LOD file: it has no surface with corners"},
        {"an infinite vertex",
         3,
         {0, 1, 2},
         {INFINITY, 0, 0},
         0,
         "the mesh of 'odd' has a vertex that is not a finite number; it is not written"},
        {"a not-a-number vertex",
         3,
         {0, 1, 2},
         {0, NAN, 0},
         0,
         "the mesh of 'odd' has a vertex that is not a finite number; it is not written"},
        {"a not-a-number texture coordinate",
         3,
         {0, 1, 2},
         {0, 0, 0},
         NAN,
         "the mesh of 'odd' has a vertex that is not a finite number; it is not written"},
    };
    for (const Case &c : cases) {
        standin::reset_scene();
        HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, "odd", nullptr);
        test_support::make_object(HOST_OBJECT_GROUP, "child", object);
        for (int i = 0; i < c.vertices; ++i) {
            // Only the first vertex is replaced by odd_vertex. The others sit at x = i, with y
            // alternating between 0 and 1.
            const HostVertex at = i == 0 ? c.odd_vertex : HostVertex{float(i), float(i % 2), 0};
            test_support::add_vertex(object, at.x, at.y, at.z);
        }
        if (!c.corners.empty()) {
            // odd_u becomes the u of the surface's first corner; its v is 1.
            test_support::add_surface(object, c.corners, {c.odd_u, 1, 0}, {0, 0, 1}, 0);
        }
        const std::string path = temp_.path("odd.lod");
        // The file is written beforehand, so an unchanged text shows that the refusal came before
        // the file was opened.
        test_support::write_file(path, "untouched");
        test_support::StdoutCapture capture;
        EXPECT_EQ(lod_test::export_selected(object, path), 0) << c.what;
        // Nothing is printed, not even the "outputing" line, so these checks all run before the
        // first announcement.
        EXPECT_EQ(capture.text(), "") << c.what;
        EXPECT_EQ(standin::dialogs(), std::vector<std::string>{c.dialog}) << c.what;
        EXPECT_EQ(read_file(path), "untouched") << c.what;
    }
}

TEST_F(MeshWriter, UnnamedObjectIsAnnouncedAsNull)
{
    // An object without a name is announced as "(null)"; the export still succeeds and writes one
    // message per vertex.
    HostObject *object = lod_test::make_triangle(nullptr);
    test_support::StdoutCapture capture;
    EXPECT_EQ(lod_test::export_selected(object, temp_.path("unnamed.lod")), 1);
    EXPECT_EQ(capture.text(), "outputing (null)\n"
                              "normals are now stored in the SVertex structure\n"
                              "normals are now stored in the SVertex structure\n"
                              "normals are now stored in the SVertex structure\n");
}

TEST_F(MeshWriter, WritesTheSelectedObjectNotThePassedOne)
{
    HostObject *triangle = lod_test::make_triangle("tri");
    HostObject *other = lod_test::make_cube("cube");
    // Only the triangle is selected. The cube is handed to the exporter as the object, yet the
    // file must match the triangle fixture.
    standin::select_objects({triangle});
    const std::string path = temp_.path("selected.lod");
    EXPECT_EQ(standin::run_exporter("LOD", path, other), 1);
    EXPECT_EQ(read_file(path), read_file(test_support::test_data_path("lod_mesh/triangle.lod")));
}

TEST_F(MeshWriter, RefusalsLeaveTheFileAlone)
{
    struct Case {
        const char *what;
        int selected;        // objects selected
        const char *path;    // null: a null path; "<missing dir>": a path that cannot open
        const char *dialog;  // "" for none
    };
    const Case cases[] = {
        {"two selected, empty path", 2, "", "only one object may be selected for export"},
        {"two selected", 2, "file", "only one object may be selected for export"},
        {"none selected", 0, "file", "an object must be selected for export"},
        {"null path", 1, nullptr, ""},
        {"empty path", 1, "", ""},
    };
    const standin::Registration *exporter =
        standin::find_registration(standin::RegistrationKind::exporter, "LOD");
    ASSERT_NE(exporter, nullptr);
    for (const Case &c : cases) {
        standin::reset_scene();
        HostObject *first = lod_test::make_triangle("first");
        HostObject *second = lod_test::make_triangle("second");
        std::vector<HostObject *> selection;
        if (c.selected >= 1) {
            selection.push_back(first);
        }
        if (c.selected >= 2) {
            selection.push_back(second);
        }
        standin::select_objects(selection);
        // A null path and an empty path both leave path empty, so no "untouched" file is made for
        // them. A null c.path still reaches the exporter as nullptr.
        const std::string path = c.path && *c.path ? temp_.path(c.path) : "";
        if (!path.empty()) {
            test_support::write_file(path, "untouched");
        }
        test_support::StdoutCapture capture;
        const int result = standin::call_exporter("LOD", c.path ? path.c_str() : nullptr, first);
        EXPECT_EQ(capture.text(), "") << c.what;
        EXPECT_EQ(result, 0) << c.what;
        const std::vector<std::string> dialogs = standin::dialogs();
        if (*c.dialog) {
            ASSERT_EQ(dialogs.size(), 1u) << c.what;
            EXPECT_EQ(dialogs[0], c.dialog) << c.what;
        } else {
            EXPECT_TRUE(dialogs.empty()) << c.what;
        }
        if (!path.empty()) {
            EXPECT_EQ(read_file(path), "untouched") << c.what;
        }
    }
}

TEST_F(MeshWriter, NoSelectionCreatesNoFile)
{
    lod_test::make_triangle("tri");
    standin::select_objects({});
    const std::string path = temp_.path("never.lod");
    // With nothing selected the exporter returns 0 before creating the file.
    EXPECT_EQ(standin::run_exporter("LOD", path, nullptr), 0);
    EXPECT_FALSE(test_support::file_exists(path));
}

TEST_F(MeshWriter, PathThatCannotBeOpenedIsNamedInTheDialog)
{
    HostObject *triangle = lod_test::make_triangle("tri");
    // The directory does not exist, so opening fails, and the dialog quotes the full path.
    const std::string path = temp_.path("no such directory/tri.lod");
    EXPECT_EQ(lod_test::export_selected(triangle, path), 0);
    ASSERT_EQ(standin::dialogs().size(), 1u);
    EXPECT_EQ(standin::dialogs()[0], "can't open file '" + path + "' for writing");
}

TEST_F(MeshWriter, WriteErrorIsReportedAndTheResultIsZero)
{
    // Opened rather than looked up: under wine the Unix device is reached
    // through drive Z: but is no file that a lookup finds.
    std::FILE *full = std::fopen("/dev/full", "wb");
    if (!full) {
        GTEST_SKIP() << "no /dev/full here";
    }
    std::fclose(full);
    HostObject *cube = lod_test::make_cube("cube");
    // /dev/full opens but refuses every write, so the cube export must fail with a write-error
    // dialog and a result of 0.
    EXPECT_EQ(lod_test::export_selected(cube, "/dev/full"), 0);
    ASSERT_EQ(standin::dialogs().size(), 1u);
    EXPECT_EQ(standin::dialogs()[0], "error writing file '/dev/full'");
}

// ---- The writer's tables ----

// An object with vertex_count vertices and surface_count surfaces of
// corners corners each, the corners running over the vertices in turn.
HostObject *make_mesh(const char *name, int vertex_count, int surface_count, int corners)
{
    HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, name, nullptr);
    for (int i = 0; i < vertex_count; ++i) {
        test_support::add_vertex(object, float(i), 0, 0);
    }
    // next runs on modulo vertex_count, so corners cycle through the vertices from one surface to
    // the next. vertex_count must therefore be above zero whenever a surface has corners.
    int next = 0;
    for (int s = 0; s < surface_count; ++s) {
        HostSurface *surface = new_surface();
        for (int c = 0; c < corners; ++c, next = (next + 1) % vertex_count) {
            // Every corner is added with u and v of 0.
            surface_add_vertex(surface, host_object_get_vertex_at_index(object, next), 0, 0);
        }
        object_add_surface(object, surface);
    }
    return object;
}

// Surfaces of the most corners that fill the output table exactly.
const int SURFACES_OF_MOST_CORNERS = LOD_MAX_OUTPUT_VERTICES / LOD_MAX_CORNERS;
static_assert(SURFACES_OF_MOST_CORNERS * LOD_MAX_CORNERS == LOD_MAX_OUTPUT_VERTICES,
              "whole surfaces of the most corners fill the output table");

TEST_F(MeshWriter, ObjectsBeyondTheTablesAreRefusedAndTheFileIsUntouched)
{
    struct Case {
        int vertices, surfaces, corners;
        const char *dialog;
    };
    // Each case lies one past a single limit. Traced: 24001 vertices with no surface; 4001
    // triangles; one surface of 21 corners over 21 vertices; 626 surfaces of 20 corners, 12520
    // corners in all.
    const Case cases[] = {
        {LOD_MAX_SOURCE_VERTICES + 1, 0, 0,
         "can't export 'big' as a LOD file: it has more vertices than 24000"},
        {3, LOD_MAX_SURFACES + 1, 3,
         "can't export 'big' as a LOD file: it has more surfaces than 4000"},
        {LOD_MAX_CORNERS + 1, 1, LOD_MAX_CORNERS + 1,
         "can't export 'big' as a LOD file: a surface has more corners than 20"},
        {LOD_MAX_CORNERS, SURFACES_OF_MOST_CORNERS + 1, LOD_MAX_CORNERS,
         "can't export 'big' as a LOD file: its surfaces have more corners in all than 12500"},
    };
    for (const Case &c : cases) {
        standin::reset_scene();
        HostObject *object = make_mesh("big", c.vertices, c.surfaces, c.corners);
        const std::string path = temp_.path("big.lod");
        test_support::write_file(path, "untouched");
        test_support::StdoutCapture capture;
        EXPECT_EQ(lod_test::export_selected(object, path), 0) << c.dialog;
        EXPECT_EQ(capture.text(), "") << c.dialog;
        EXPECT_EQ(standin::dialogs(), std::vector<std::string>{c.dialog});
        EXPECT_EQ(read_file(path), "untouched") << c.dialog;
    }
}

TEST_F(MeshWriter, ObjectsFillingTheTablesAreWritten)
{
    struct Case {
        int vertices, surfaces, corners;
    };
    // Each case lies exactly at a limit. The first holds 24000 vertices but writes only its
    // triangle's three vertex lines. The second has 4000 triangles. The third has 625 surfaces of
    // 20 corners, 12500 vertex lines in all.
    const Case cases[] = {{LOD_MAX_SOURCE_VERTICES, 1, 3},
                          {3, LOD_MAX_SURFACES, 3},
                          {LOD_MAX_CORNERS, SURFACES_OF_MOST_CORNERS, LOD_MAX_CORNERS}};
    for (const Case &c : cases) {
        standin::reset_scene();
        HostObject *object = make_mesh("full", c.vertices, c.surfaces, c.corners);
        const std::string path = temp_.path("full.lod");
        test_support::StdoutCapture capture;
        EXPECT_EQ(lod_test::export_selected(object, path), 1);
        // The announcements are read off the capture and not checked; this test is only about the
        // file's shape.
        capture.text();
        EXPECT_TRUE(standin::dialogs().empty());
        const std::vector<std::string> lines = lod_test::crlf_lines(read_file(path));
        const int corners = c.surfaces * c.corners;
        ASSERT_EQ(lines.size(), size_t(4 + corners + 1 + c.surfaces));
        EXPECT_EQ(lines[3], std::to_string(corners));
        const std::string &last = lines.back();
        // Corners are numbered consecutively, so the last surface line ends with corners - 1 and
        // the trailing space. For the 625 surfaces of 20 corners that is "12499 ".
        EXPECT_EQ(last.substr(last.size() - std::to_string(corners - 1).size() - 1),
                  std::to_string(corners - 1) + " ");
    }
}

TEST_F(MeshWriter, SurfacesTheHostShouldNeverHoldAreRefused)
{
    struct Case {
        bool foreign_corner;     // a corner on another object's vertex
        int extra_corner_count;  // corner count above the corner list's length
        const char *dialog;
    };
    const Case cases[] = {
        {true, 0,
         "can't export 'stray' as a LOD file: a surface corner is not one of its vertices"},
        {false, 2,
         "can't export 'stray' as a LOD file: a surface has fewer corners than its corner count"},
    };
    for (const Case &c : cases) {
        standin::reset_scene();
        HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, "stray", nullptr);
        HostObject *other = test_support::make_object(HOST_OBJECT_PLAIN, "other", nullptr);
        test_support::add_vertex(object, 0, 0, 0);
        test_support::add_vertex(object, 1, 0, 0);
        test_support::add_vertex(object, 0, 1, 0);
        // This vertex belongs to the other object, so a surface using it has a corner outside its
        // own object's vertices.
        HostVertex *foreign = test_support::add_vertex(other, 0, 1, 0);
        HostSurface *surface = new_surface();
        surface_add_vertex(surface, host_object_get_vertex_at_index(object, 0), 0, 0);
        surface_add_vertex(surface, host_object_get_vertex_at_index(object, 1), 0, 0);
        surface_add_vertex(
            surface, c.foreign_corner ? foreign : host_object_get_vertex_at_index(object, 2), 0, 0);
        // The corner count is raised above the three corners in the list without adding any
        // corners.
        surface->corner_count =
            static_cast<unsigned short>(surface->corner_count + c.extra_corner_count);
        object_add_surface(object, surface);
        const std::string path = temp_.path("stray.lod");
        test_support::write_file(path, "untouched");
        EXPECT_EQ(lod_test::export_selected(object, path), 0) << c.dialog;
        EXPECT_EQ(standin::dialogs(), std::vector<std::string>{c.dialog});
        EXPECT_EQ(read_file(path), "untouched") << c.dialog;
        surface->corner_count = 3;  // as the host made it, for the host to free
    }
}

}  // namespace
