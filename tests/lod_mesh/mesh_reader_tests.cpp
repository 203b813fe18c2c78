#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lod_files.h"
#include "lod_fixture.h"
#include "lod_mesh.h"

namespace {

using lod_test::LodHostTest;
using test_support::CRLF;
using test_support::lod_file;
using test_support::numbered_vertices;
using test_support::read_file;
using test_support::write_file;

// Adds nothing to LodHostTest; it gives the tests their suite name.
class MeshReader : public LodHostTest {};

// The vertices, surfaces and materials of an imported object, as text.
std::string describe(HostObject *object)
{
    // Writes one "v x y z" line per vertex in the object's order. Each surface then gets one line:
    // its two-sided flag, each corner as that vertex's position in the same order followed by the
    // corner's u,v, and its palette index. When the palette holds a material at that index, the
    // line also carries colour word 0 in hex, the texture index, colour_high and the name.
    std::ostringstream out;
    const std::vector<HostVertex *> vertices = standin::object_vertices(object);
    for (const HostVertex *v : vertices) {
        out << "v " << v->x << " " << v->y << " " << v->z << "\n";
    }
    for (HostSurface *surface : standin::object_surfaces(object)) {
        out << "s two_sided " << surface_get_twosided(surface) << " corners";
        // Each corner is matched to a vertex position by a linear search. A corner whose vertex is
        // not among the object's vertices keeps -1, so it shows up in the text instead of stopping
        // the description.
        for (HostList *node = surface->corners; node; node = node->next) {
            const SVertex *corner = static_cast<const SVertex *>(node->item);
            int number = -1;
            for (size_t i = 0; i < vertices.size(); ++i) {
                if (vertices[i] == corner->vertex) {
                    number = static_cast<int>(i);
                }
            }
            out << " " << number << "(" << corner->u << "," << corner->v << ")";
        }
        const HostMaterial *material = host_palette_get_material(surface->palette_index);
        out << " material " << surface->palette_index;
        if (material) {
            // std::dec is restored straight after the colour word. Otherwise the integers printed
            // after it, such as the next surface's corner numbers and palette index, would come
            // out in hexadecimal.
            out << " rgb " << std::hex << material->colour[0] << std::dec << " texture "
                << material->texture_index << " high " << material->colour_high << " name "
                << (material->name ? material->name : "(null)");
        }
        out << "\n";
    }
    return out.str();
}

TEST_F(MeshReader, RegistersTheLodImporter)
{
    // The importer must be registered under the "LOD" key with the .lod extension and exactly
    // these description texts.
    test_support::expect_file_registration({standin::RegistrationKind::importer, "LOD", ".lod",
                                            "Veltaro .LOD files", ".LOD importer ver 1.0a",
                                            "LOD Import Plugin - Version 1.0a"});
}

TEST_F(MeshReader, ImportsTheTriangle)
{
    // The descriptor count is taken before the import, so the last check can show that the
    // importer closed the file after a successful read.
    const int descriptors = lod_test::open_descriptor_count();
    HostObject *object =
        lod_test::import_lod(test_support::test_data_path("lod_mesh/triangle.lod"));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(host_object_get_name(object), "triangle.lod");
    // The data string carries the level-switch distance read from the file's header, here 250, in
    // the importer's own fixed text form.
    EXPECT_STREQ(host_object_get_data(object), "lodGate_2=250.0000000");
    EXPECT_STREQ(host_object_get_url(object), LOD_IDENTITY_URL_TEXT);
    // The palette is empty in a fresh fixture, so the one surface's material lands at index 0; its
    // name starts with that index.
    EXPECT_EQ(describe(object), "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                "s two_sided 1 corners 0(0,0) 1(1,0) 2(0,1) material 0 "
                                "rgb 808080 texture 0 high 0 name 0,10,80\n");
    const HostMaterial *material = host_palette_get_material(0);
    // Only the words from 4 on are checked here; words 0 to 3 may carry the colour.
    for (int word = 4; word < HOST_MATERIAL_COLOUR_WORDS; ++word) {
        EXPECT_EQ(material->colour[word], 0u);
    }
    const HostSurface *surface = standin::object_surfaces(object).at(0);
    EXPECT_EQ(surface->normal_z, 1.0f);  // the host's normals, computed after the surfaces
    EXPECT_TRUE(standin::dialogs().empty());
    // A clean import produces exactly two messages, progress and then "Done.", and no dialog.
    ASSERT_EQ(standin::messages().size(), 2u);
    EXPECT_EQ(standin::messages()[0].text, "Loading LOD file...");
    EXPECT_EQ(standin::messages()[1].text, "Done.");
    EXPECT_EQ(lod_test::open_descriptor_count(), descriptors);
}

TEST_F(MeshReader, SurfaceLinesBecomeSurfacesAndMaterials)
{
    // Five materials are added first, so the file's six surfaces take palette indices 5 to 10.
    // Each surface gets a new entry appended after the existing ones, and the expected names start
    // with those indices.
    for (int i = 0; i < 5; ++i) {
        lod_test::add_material(0, 0, 0, "earlier");
    }
    const std::string path = temp_.path("surfaces.lod");
    // The header's distance is "5". numbered_vertices(9) writes nine vertex lines, whose u,v show
    // up in the corners as n.5,0.25. Each surface line holds, in order: a hex colour, a texture
    // index, a corner count, an aux value, hex flags, the normal and the corner numbers. The cases
    // cover corner counts of 1 and 0, a texture index of -1, an aux value of INT_MIN and flags
    // wider than a byte. Traced: "8531 -1" gives texture 4.29497e+09 because the index is read
    // unsigned, and aux -7 shows up as "9,-7,41" in the name.
    write_file(path,
               lod_file("5", numbered_vertices(9),
                        {"888 3 3 10 90 0 0 1 6 7 8", "888 0 3 10 90 0 0 1 6 0 0",
                         "f000 0 1 10 98 0 0 1 2", "1f000 0 0 10 10 0 0 1 5",
                         "8531 -1 3 -7 41 0 0 1 3 4 5", "888 0 1 -2147483648 ffffff97 0 0 1 0"},
                        CRLF));
    HostObject *object = lod_test::import_lod(path);
    ASSERT_NE(object, nullptr);
    const std::string described = describe(object);
    EXPECT_EQ(described.substr(described.find("s ")),
              // Corners run from the first number on, whatever the others say.
              "s two_sided 1 corners 6(6.5,0.25) 7(7.5,0.25) 8(8.5,0.25) material 5 rgb 808080 "
              "texture 3 high 0 name 5,10,80\n"
              "s two_sided 1 corners 6(6.5,0.25) 7(7.5,0.25) 8(8.5,0.25) material 6 rgb 808080 "
              "texture 0 high 0 name 6,10,80\n"
              "s two_sided 1 corners 2(2.5,0.25) material 7 rgb 0 texture 0 high 0.9375 "
              "name 7,10,80\n"
              "s two_sided 0 corners material 8 rgb 0 texture 0 high 0.9375 name 8,10,00\n"
              "s two_sided 0 corners 3(3.5,0.25) 4(4.5,0.25) 5(5.5,0.25) material 9 rgb 103050 "
              "texture 4.29497e+09 high 0.5 name 9,-7,41\n"
              "s two_sided 1 corners 0(0.5,0.25) material 10 rgb 808080 texture 0 high 0 "
              "name 10,-2147483648,87\n");
    // The distance 5 becomes "5.000000000". The number of decimals depends on the value, as the
    // 250 and 0 files show: "250.0000000" and "0.0000000000".
    EXPECT_STREQ(host_object_get_data(object), "lodGate_2=5.000000000");
}

TEST_F(MeshReader, AnyWhiteSpaceSeparatesItems)
{
    const std::string lines = read_file(test_support::test_data_path("lod_mesh/triangle.lod"));
    std::string lf, spread;
    // Three variants of the triangle file are built. lf drops every carriage return. spread widens
    // each space to space-tab-space and doubles each newline, while keeping the carriage returns.
    // joined is built below.
    for (char c : lines) {
        if (c != '\r') {
            lf += c;
        }
        spread += c == ' '    ? std::string(" \t ")
                  : c == '\n' ? std::string("\n\n")
                              : std::string(1, c);
    }
    // The first line needs its word and the rest may run together.
    std::string joined = "1 LODShape\n";
    // Everything after lf's first line is copied with each newline turned into a space, so all the
    // counts and numbers end up on one line after the header.
    for (size_t i = lf.find('\n') + 1; i < lf.size(); ++i) {
        joined += lf[i] == '\n' ? ' ' : lf[i];
    }

    HostObject *original =
        lod_test::import_lod(test_support::test_data_path("lod_mesh/triangle.lod"));
    ASSERT_NE(original, nullptr);
    const std::string expected = describe(original);
    // All three variants share one temp path; each pass overwrites it before importing.
    for (const std::string &text : {lf, spread, joined}) {
        const std::string path = temp_.path("spaced.lod");
        write_file(path, text);
        HostObject *object = lod_test::import_lod(path);
        ASSERT_NE(object, nullptr) << text;
        EXPECT_STREQ(host_object_get_data(object), "lodGate_2=250.0000000");
        // Each import makes its own material; compare all but the material.
        std::string got = describe(object);
        std::string want = expected;
        // Cutting at " material" drops the palette index and everything after it on the surface
        // line. The vertex lines contain no such text and stay whole.
        got = got.substr(0, got.find(" material"));
        want = want.substr(0, want.find(" material"));
        EXPECT_EQ(got, want) << text;
    }
}

TEST_F(MeshReader, ObjectIsNamedAfterTheTextBehindTheLastSlash)
{
    const std::string triangle = read_file(test_support::test_data_path("lod_mesh/triangle.lod"));
    // A path with '/' gives the object the text after the last slash as its name, here
    // "hull001.lod".
    std::filesystem::create_directory(temp_.path("tank"));
    write_file(temp_.path("tank/hull001.lod"), triangle);
    HostObject *object = lod_test::import_lod(temp_.path("tank/hull001.lod"));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(host_object_get_name(object), "hull001.lod");

    // The working directory becomes the temp directory, so the relative backslash path below
    // resolves inside it.
    test_support::WorkingDirectory here(temp_.dir());
    write_file("tank\\hull002.lod", triangle);
    object = lod_test::import_lod("tank\\hull002.lod");
    ASSERT_NE(object, nullptr);
    // A backslash does not split the path, so the whole relative text becomes the name.
    EXPECT_STREQ(host_object_get_name(object), "tank\\hull002.lod");
}

TEST_F(MeshReader, PathsOfAnyLengthAreRead)
{
    std::string dir = temp_.dir();
    // Each level adds 201 characters, and levels are nested until the whole path is at least 1200
    // characters long.
    while (dir.size() < 1200) {
        dir += "/" + std::string(200, 'd');
        std::filesystem::create_directory(dir);
    }
    const std::string path = dir + "/long.lod";
    write_file(path, read_file(test_support::test_data_path("lod_mesh/triangle.lod")));
    HostObject *object = lod_test::import_lod(path);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(host_object_get_name(object), "long.lod");
}

TEST_F(MeshReader, EmptyTablesGiveAnEmptyObject)
{
    const std::string path = temp_.path("empty.lod");
    // The distance is 0, with no vertex lines and no surface lines, so both counts in the file are
    // zero.
    write_file(path, lod_file("0", {}, {}, CRLF));
    HostObject *object = lod_test::import_lod(path);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(standin::object_vertices(object).empty());
    EXPECT_TRUE(standin::object_surfaces(object).empty());
    EXPECT_STREQ(host_object_get_name(object), "empty.lod");
    EXPECT_STREQ(host_object_get_data(object), "lodGate_2=0.0000000000");
    EXPECT_STREQ(host_object_get_url(object), LOD_IDENTITY_URL_TEXT);
    EXPECT_EQ(standin::status_line(), "Done.");
}

TEST_F(MeshReader, QuietRefusalsAndTheOpenDialog)
{
    const standin::Registration *importer =
        standin::find_registration(standin::RegistrationKind::importer, "LOD");
    ASSERT_NE(importer, nullptr);
    // A null or empty path returns no object and leaves no message of any kind.
    EXPECT_EQ(standin::call_importer("LOD", nullptr), nullptr);
    EXPECT_EQ(standin::call_importer("LOD", ""), nullptr);
    EXPECT_TRUE(standin::messages().empty());

    const std::string missing = temp_.path("missing.lod");
    // A file that cannot be opened gives one dialog naming the path and leaves the status line
    // empty, so no progress message was set.
    EXPECT_EQ(lod_test::import_lod(missing), nullptr);
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"can't open file '" + missing + "' for reading"});
    EXPECT_EQ(standin::status_line(), "");
}

TEST_F(MeshReader, EachFileImportsWholeOrFailsCleanly)
{
    const std::string path = temp_.path("case.lod");
    // The cases come from lod_files.h. Each one gives the file text, the expected result and
    // counts under LOD_IMPORT_LIMITS. reset_scene runs before each case, so the world and palette
    // checks see only this import.
    for (const test_support::LodFileCase &c :
         test_support::lod_file_cases(test_support::LOD_IMPORT_LIMITS)) {
        SCOPED_TRACE(c.name);
        standin::reset_scene();
        write_file(path, c.text);
        const int descriptors = lod_test::open_descriptor_count();
        HostObject *object = lod_test::import_lod(path);
        EXPECT_EQ(lod_test::open_descriptor_count(), descriptors);
        if (c.result == LOD_OK) {
            ASSERT_NE(object, nullptr);
            // Every successful case carries the same data text, LOD_CASE_KEY.
            EXPECT_EQ(test_support::data_of(object), test_support::LOD_CASE_KEY);
            const std::vector<HostVertex *> vertices = standin::object_vertices(object);
            ASSERT_EQ(vertices.size(), size_t(c.vertices));
            EXPECT_EQ(standin::object_surfaces(object).size(), size_t(c.surfaces));
            if (!vertices.empty()) {
                // The check expects the case files to number vertex x from 0. A last x of count
                // minus one then shows that all vertices were read, in order.
                EXPECT_EQ(vertices.back()->x, float(c.vertices - 1));
            }
            EXPECT_TRUE(standin::dialogs().empty());
            EXPECT_EQ(standin::status_line(), "Done.");
            continue;
        }
        EXPECT_EQ(object, nullptr);
        // A failed import must leave no child in the world and no palette entry, so nothing partly
        // built remains.
        EXPECT_TRUE(standin::object_children(host_get_world()).empty());
        EXPECT_EQ(standin::palette_size(), 0);
        if (c.result == LOD_NOT_LOD_FILE) {
            // A missing header gives a single message, the dialog, with no "Loading" progress and
            // an empty status line.
            ASSERT_EQ(standin::messages().size(), 1u);
            EXPECT_EQ(standin::dialogs(),
                      std::vector<std::string>{"file " + path +
                                               " is not a LOD file - 'LODShape' header not found"});
            EXPECT_EQ(standin::status_line(), "");
            continue;
        }
        // Any other failure gives three messages: progress, the "LOD import failed" dialog and one
        // more whose text is not checked. The status line shows "import failed".
        ASSERT_EQ(standin::messages().size(), 3u);
        EXPECT_EQ(standin::messages()[0].text, "Loading LOD file...");
        EXPECT_EQ(standin::messages()[1].kind, standin::MessageKind::dialog);
        EXPECT_EQ(standin::messages()[1].text, "LOD import failed");
        EXPECT_EQ(standin::status_line(), "import failed");
    }
}

TEST_F(MeshReader, HostGivingNoObjectFailsTheImport)
{
    // The host's object creation is made to fail for this one import and is switched back before
    // the checks.
    standin::set_new_object_fails(true);
    HostObject *object =
        lod_test::import_lod(test_support::test_data_path("lod_mesh/triangle.lod"));
    standin::set_new_object_fails(false);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(standin::dialogs(), std::vector<std::string>{"LOD import failed"});
    EXPECT_EQ(standin::status_line(), "import failed");
}

// A surface's palette index is 16 bits wide in the host: once the palette
// is past it, the host refuses the surface its material, and the import
// fails rather than leave surfaces with another material.
TEST_F(MeshReader, MaterialTheHostRefusesFailsTheImport)
{
    const std::string path = temp_.path("two.lod");
    write_file(path, lod_file("1", numbered_vertices(6),
                              {"0f00 0 3 10 00 0 0 1 0 1 2", "00f0 0 3 10 00 0 0 1 3 4 5"}, CRLF));
    lod_test::add_material(0x808080, 0, 0, "0,10,00");
    lod_test::add_material(0x808080, 0, 0, "1,10,00");
    standin::set_palette_index_limit(2);  // the first surface takes 2, the second 3
    // A throwaway object reveals the next object id. The later check that a new object gets
    // exactly this id shows that the failed import created no object.
    const int first_new_id = standin::object_id(new_object(HOST_OBJECT_PLAIN)) + 1;

    testing::internal::CaptureStderr();
    EXPECT_EQ(lod_test::import_lod(path), nullptr);
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("host: surface_set_col refused: palette index 3 outside 0 to 2"),
              std::string::npos)
        << refused;
    EXPECT_EQ(standin::dialogs(), std::vector<std::string>{"LOD import failed"});
    EXPECT_EQ(standin::status_line(), "import failed");
    // None made in between; the entries added stay.
    EXPECT_EQ(standin::object_id(new_object(HOST_OBJECT_PLAIN)), first_new_id);
    // Four entries remain: the two added above and the two the failed import appended at indices 2
    // and 3.
    EXPECT_EQ(standin::palette_size(), 4);

    // Below the limit the same file imports.
    standin::set_palette_index_limit(5);
    HostObject *object = lod_test::import_lod(path);
    ASSERT_NE(object, nullptr);
    const std::vector<HostSurface *> surfaces = standin::object_surfaces(object);
    ASSERT_EQ(surfaces.size(), 2u);
    // The second import appends after those four entries, so its surfaces take indices 4 and 5.
    EXPECT_EQ(surfaces[0]->palette_index, 4);
    EXPECT_EQ(surfaces[1]->palette_index, 5);
}

TEST_F(MeshReader, ExportOfAnImportedFileReproducesIt)
{
    const std::string triangle = test_support::test_data_path("lod_mesh/triangle.lod");
    const std::string cube = temp_.path("cube.lod");
    // The cube is exported first so that there is a file to import and export again.
    ASSERT_EQ(lod_test::export_selected(lod_test::make_cube("cube"), cube), 1);
    const std::string odd = temp_.path("odd.lod");
    // The odd file has a distance of 0.001 and vertex numbers near the float limits (-1.19e-7,
    // 2e10). Its one surface has colour 7abc, texture 12, aux -3 and flags c5.
    write_file(odd,
               lod_file("0.001000",
                        {"-1.192092896e-007 2.000000000e+010 3.000000000 0.0000000000 "
                         "0.0000000000 0.0000000000 0.2500000000 -0.7500000000",
                         "1.000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
                         "0.0000000000 0.5000000000 0.1000000015",
                         "0.0000000000 1.000000000 0.0000000000 0.0000000000 0.0000000000 "
                         "0.0000000000 3.000000000 4.000000000"},
                        {"7abc 12 3 -3 c5 0.0000000000 0.0000000000 1.000000000 0 1 2 "}, CRLF));
    // The host recomputes the normal, so the odd file's normal is the computed
    // one; its flags 0xc5 come back from the material name plus the Z bit.
    for (const std::string &path : {triangle, cube}) {
        standin::reset_scene();
        HostObject *object = lod_test::import_lod(path);
        ASSERT_NE(object, nullptr) << path;
        const std::string again = temp_.path("again.lod");
        ASSERT_EQ(lod_test::export_selected(object, again), 1);
        // Both the triangle fixture and the cube file must come back byte for byte after an import
        // and a second export.
        EXPECT_EQ(read_file(again), read_file(path)) << path;
    }
    standin::reset_scene();
    HostObject *object = lod_test::import_lod(odd);
    ASSERT_NE(object, nullptr);
    const std::string again = temp_.path("again.lod");
    ASSERT_EQ(lod_test::export_selected(object, again), 1);
    const std::vector<std::string> lines = lod_test::crlf_lines(read_file(again));
    const std::vector<std::string> original = lod_test::crlf_lines(read_file(odd));
    ASSERT_EQ(lines.size(), original.size());
    // Every line but the last must match exactly. The last is the surface line, whose normal and
    // flags change as the existing comments explain.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i], original[i]);
    }
    // The colour, texture index, corner count and aux value survive the round trip unchanged.
    EXPECT_EQ(lines.back().substr(0, 13), "7abc 12 3 -3 ");
    EXPECT_EQ(lines.back().substr(13, 3), "d5 ");  // 0xc5 and the Z bit
}

}  // namespace
