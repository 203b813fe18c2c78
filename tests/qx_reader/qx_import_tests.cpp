// The QX import as a whole: LOD mesh loading and placement, texture files
// and their lookup, holder objects, failures and repeated imports.
#include <filesystem>
#include <string>
#include <vector>

#include "qx_reader_fixture.h"

namespace {

using namespace qx_test;

// Builds one [TextureFile] record: the path line, then the given index and fixed values for the
// other five fields, each line with its '; name' tail.
std::string texture_record(const std::string &path, int texindex)
{
    return "[TextureFile]\n" + path + "\n" + std::to_string(texindex) +
           " ; texindex\n16 ; width\n16 ; height\n100 ; modelDist\n0 ; flags\n0 ; CRC\n";
}

// A mesh whose surfaces carry the given texture indices.
std::string textured_lod_file(const std::vector<int> &texture_indices)
{
    std::vector<std::string> surfaces;
    for (int index : texture_indices) {
        // The surfaces differ only in their second number, the texture index the importer looks up
        // for the mesh.
        surfaces.push_back("0888 " + std::to_string(index) + " 3 10 90 0 0 1 0 1 2 ");
    }
    return lod_file("10.000000", {"0 0 0 0 0 0 0 0", "1 0 0 0 0 0 1 0", "0 1 0 0 0 0 0 1"},
                    surfaces, test_support::LF);
}

TEST_F(QxReader, LoadsEachLevelFileAndPlacesItByTheModelMatrix)
{
    // A '.' in a directory name cuts the base path there.
    std::filesystem::create_directories(temp_.path("my.models"));
    // Worked through: the cut of .../my.models/tank.qx at its first '.' gives .../my, so level 1
    // is read from my001.lod in the temporary directory, not from inside my.models.
    write_crlf("my001.lod", triangle_lod_file());
    const std::string path = write_crlf(
        "my.models/tank.qx",
        std::string(HEADER) + "[Translate]\n5 0 0\n[Rotate]\n0 0 1.5707963\n" + model("m", {1, 2}));
    test_support::StdoutCapture capture;
    HostObject *root = import(path);
    const std::string printed = capture.text();
    ASSERT_NE(root, nullptr);
    // Level 2 names my002.lod, which was never written: the import only prints the error, shows no
    // dialog and keeps the model with its one loaded level.
    EXPECT_EQ(printed, "error: can't open LOD file: " + temp_.path("my002.lod") + "\r\n");
    EXPECT_TRUE(standin::dialogs().empty());
    // The status line still holds the progress text and not "import failed", so a missing level
    // file does not fail the import.
    EXPECT_EQ(standin::status_line(), "Loading LOD file...");

    HostObject *group = standin::object_children(root).at(0);
    EXPECT_EQ(tree_names(root), "[0]m{my001.lod}");
    HostObject *mesh = standin::object_children(group).at(0);
    EXPECT_EQ(standin::object_type(mesh), HOST_OBJECT_PLAIN);
    EXPECT_EQ(data_of(mesh), "lodGate_2=250.0000000");
    // The mesh carries the model group's matrix text, and its vertices below are already placed by
    // that matrix.
    EXPECT_EQ(url_of(mesh), url_of(group));
    const std::vector<HostVertex *> vertices = standin::object_vertices(mesh);
    ASSERT_EQ(vertices.size(), 3u);
    // (1, 0, 0) turns a quarter about z, then moves by (5, 0, 0).
    EXPECT_NEAR(vertices[1]->x, 5.0f, 1e-6);
    EXPECT_NEAR(vertices[1]->y, 1.0f, 1e-6);
    EXPECT_NEAR(vertices[1]->z, 0.0f, 1e-6);
    ASSERT_EQ(standin::object_surfaces(mesh).size(), 1u);
}

TEST_F(QxReader, LevelNumbersNameTheirFilesWithAtLeastThreeDigits)
{
    // Level 7 gives 007, 1234 keeps its four digits, and -2 gives -002, with the sign in front of
    // three digits.
    for (const char *name : {"plane007.lod", "plane1234.lod", "plane-002.lod"}) {
        write_crlf(name, triangle_lod_file());
    }
    HostObject *root = import(write_qx("plane.qx", model("m", {7, 1234, -2})));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree_names(root), "[0]m{plane007.lod plane1234.lod plane-002.lod}");
}

TEST_F(QxReader, KeepsTextureRecordsInOneHolderPerImport)
{
    // Both records use index 3, so the second replaces the first in the table while both stay in
    // the holder text.
    const std::string records =
        "[TextureFile]\ntextures/wing.bmp\n3 ; texindex\n256 ; width\n128 ; height\n"
        "150.5 ; modelDist\n1f ; flags\n977 ; CRC\n\n"
        "[TextureFile]\ntextures/other.bmp\n3 ; texindex\n1 ; width\n2 ; height\n"
        "0.1 ; modelDist\n0 ; flags\n-1 ; CRC\n" +
        model("m", {1});
    write_crlf("tex001.lod", textured_lod_file({1, 3, 0}));
    HostObject *root = import(write_qx("tex.qx", records));
    ASSERT_NE(root, nullptr);
    // All texture records of one import share a single holder under the world, named by the record
    // tag.
    const std::vector<HostObject *> holders = world_holders("[TextureFile]");
    ASSERT_EQ(holders.size(), 1u);
    // The holder keeps the records back to back without the blank line. 150.5 is rewritten with
    // seven decimals. 0.1 becomes 0.1000000015, since a float holds no exact 0.1. A CRC of -1
    // becomes 4294967295, its unsigned 32-bit value, and the flags 1f come back unchanged.
    EXPECT_EQ(data_of(holders[0]),
              "[TextureFile]\ntextures/wing.bmp\n3 ; texindex\n256 ; width\n128 ; height\n"
              "150.5000000 ; modelDist\n1f ; flags\n977 ; CRC\n"
              "[TextureFile]\ntextures/other.bmp\n3 ; texindex\n1 ; width\n2 ; height\n"
              "0.1000000015 ; modelDist\n0 ; flags\n4294967295 ; CRC\n");
    // The largest texture index of the mesh picks the path; the later record won.
    HostObject *mesh = standin::object_children(standin::object_children(root).at(0)).at(0);
    // Worked: the mesh indices 1, 3 and 0 give 3, and the table entry for 3 holds the later
    // record's path.
    EXPECT_EQ(standin::object_texture(mesh), "textures/other.bmp");
}

TEST_F(QxReader, TexturesComeFromTheLargestIndexSplitAtTheLastSlash)
{
    // Every case also writes index 0 with its own path. A mesh whose largest index is 0 therefore
    // shows that index 0 gives no texture even when it has an entry. Paths need a '/', which may
    // lead or end the path.
    const struct {
        const char *label;
        const char *entry;
        std::vector<int> indices;
        const char *texture;
    } cases[] = {
        {"directory and file", "textures/skin.bmp", {0, 2}, "textures/skin.bmp"},
        {"no slash gives no texture", "skin.bmp", {2}, ""},
        {"root directory", "/skin.bmp", {2}, "/skin.bmp"},
        {"directory alone", "textures/", {2}, "textures/"},
        {"all indices 0", "textures/skin.bmp", {0, 0}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same two files, so the scene of the case before must be cleared
        // first.
        standin::reset_scene();
        write_crlf("tex001.lod", textured_lod_file(c.indices));
        HostObject *root =
            import(write_qx("tex.qx", texture_record(c.entry, 2) +
                                          texture_record("zero/entry.bmp", 0) + model("m", {1})));
        ASSERT_NE(root, nullptr);
        HostObject *mesh = standin::object_children(standin::object_children(root).at(0)).at(0);
        EXPECT_EQ(standin::object_texture(mesh), c.texture);
    }
}

TEST_F(QxReader, SecondImportAddsHoldersAndFindsTexturesOfTheFirst)
{
    // Both mesh files use index 7, which only the failing first import defines.
    write_crlf("first001.lod", textured_lod_file({7}));
    write_crlf("second001.lod", textured_lod_file({7}));
    // The first import fails deep inside open levels with text pending.
    const std::string first =
        write_qx("first.qx", texture_record("old/seven.bmp", 7) +
                                 "[Group:0]\n[Translate]\n1 1 1\n[Comment]\npending#\njunk\n");
    // The junk line fails the import while [Group:0] is still open with a translation and a
    // comment pending. Its texture record has already been stored.
    EXPECT_EQ(import(first), nullptr);
    // second.qx has no texture records, so index 7 can only be found in the entry left by the
    // failed import.
    HostObject *root = import(write_qx("second.qx", model("m", {1})));
    ASSERT_NE(root, nullptr);
    // Every import adds a [FileHeader] holder, the failed one included. A [TextureFile] holder is
    // made only by an import that has texture records.
    EXPECT_EQ(world_holders("[FileHeader]").size(), 2u);
    EXPECT_EQ(world_holders("[TextureFile]").size(), 1u);
    HostObject *group = standin::object_children(root).at(0);
    // Nothing from the failed import's open level reaches the new model: no pending comment and no
    // translation.
    EXPECT_EQ(data_of(group), "");
    EXPECT_EQ(url_of(group), IDENTITY_URL);
    EXPECT_EQ(standin::object_texture(standin::object_children(group).at(0)), "old/seven.bmp");

    // A third import with its own texture records makes its own holder.
    EXPECT_NE(import(write_qx("third.qx", texture_record("new/seven.bmp", 7))), nullptr);
    EXPECT_EQ(world_holders("[TextureFile]").size(), 2u);
    EXPECT_EQ(world_holders("[FileHeader]").size(), 3u);
}

TEST_F(QxReader, HoldersStayUnderTheWorldWhenTheImportFails)
{
    const std::string path =
        write_qx("fails.qx", texture_record("a/b.bmp", 1) + model("m") + "junk\n");
    test_support::StdoutCapture capture;
    EXPECT_EQ(import(path), nullptr);
    EXPECT_EQ(capture.text(), "Invalid record or unexpected data\r\njunk\r\n");
    // The two holders made before the bad line stay under the world, while no model group or root
    // is left.
    EXPECT_EQ(tree_names(host_get_world()), "[FileHeader] [TextureFile]");
}

TEST_F(QxReader, RefusesMissingPathsAndUnreadableFiles)
{
    // An empty path fails at once, without the dialog that an unopenable file gets.
    EXPECT_EQ(import(""), nullptr);
    EXPECT_TRUE(standin::dialogs().empty());
    const std::string missing = temp_.path("missing.qx");
    EXPECT_EQ(import(missing), nullptr);
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"can't open file '" + missing + "' for reading"});
    // No holder is made for a file that could not be opened.
    EXPECT_TRUE(standin::object_children(host_get_world()).empty());
}

TEST_F(QxReader, NotAnLodFileSkipsTheSlotWithTheHeaderDialog)
{
    // The upper-case LODSHAPE is not taken as the header. Level 1 is left out with a dialog, while
    // level 2 still loads.
    write_crlf("bad001.lod", "1 LODSHAPE\n1\n250.0\n0\n0\n");
    write_crlf("bad002.lod", triangle_lod_file());
    HostObject *root = import(write_qx("bad.qx", model("m", {1, 2})));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree_names(root), "[0]m{bad002.lod}");
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"file " + temp_.path("bad001.lod") +
                                       " is not a LOD file - 'LODShape' header not found"});
}

// A material the host refuses fails the whole import: the palette is full,
// so every later mesh would lose its materials too.
TEST_F(QxReader, MaterialTheHostRefusesFailsTheImport)
{
    write_crlf("full001.lod", triangle_lod_file());
    write_crlf("full002.lod", textured_lod_file({0, 0}));
    const std::string path =
        write_qx("full.qx", texture_record("textures/a.bmp", 1) + model("m", {1, 2}));
    standin::set_palette_index_limit(1);  // level 1 takes 0; level 2 takes 1, then 2

    // The host's refusal message goes to standard error, so it is captured there and not with
    // StdoutCapture.
    testing::internal::CaptureStderr();
    EXPECT_EQ(import(path), nullptr);
    const std::string refused = testing::internal::GetCapturedStderr();
    // Index 2 lies outside 0 to 1, the range that a limit of 1 allows.
    EXPECT_NE(refused.find("host: surface_set_col refused: palette index 2 outside 0 to 1"),
              std::string::npos)
        << refused;
    EXPECT_EQ(standin::dialogs(), std::vector<std::string>{"QX import failed"});
    EXPECT_EQ(standin::status_line(), "import failed");
    // As with other failures, the holders stay under the world, but no model group or root does.
    EXPECT_EQ(tree_names(host_get_world()), "[FileHeader] [TextureFile]");
    EXPECT_EQ(standin::palette_size(), 3);
}

// Each object the import asks the host for, refused in turn: a holder, a
// model group or the root fails the import with the importer's dialog and
// status; a level mesh costs only its slot, with the same dialog.
TEST_F(QxReader, EveryObjectTheHostRefusesFailsTheImportOrItsSlot)
{
    write_crlf("each001.lod", triangle_lod_file());
    const std::string path =
        write_qx("each.qx", texture_record("textures/a.bmp", 1) + model("m", {1}, 0) +
                                "[Parts:0]\n" + model("p") + "[ENDParts:0]\n");
    // A fail index of 0 refuses nothing; this first run only counts the objects the import
    // requests.
    standin::set_new_object_fails_at(0);
    HostObject *whole = import(path);
    ASSERT_NE(whole, nullptr);
    // m's parts number 0 matches the parts block, so p hangs under m after m's level mesh.
    EXPECT_EQ(tree_names(whole), "[0]m{each001.lod [1]p}");
    const int calls = standin::new_object_calls();
    // The holders, the two model groups, the level mesh and the root.
    EXPECT_EQ(calls, 6);
    // Counting from 1, the fourth request is the level mesh; a refusal of any other request fails
    // the whole import.
    const int mesh_call = 4;

    for (int call = 1; call <= calls; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        standin::reset_scene();
        standin::set_new_object_fails_at(call);
        test_support::StdoutCapture capture;
        HostObject *root = import(path);
        const std::string printed = capture.text();
        // The setting goes back to 0 as soon as the import returns, so only that one import sees
        // the refusal.
        standin::set_new_object_fails_at(0);
        EXPECT_EQ(standin::dialogs(), std::vector<std::string>{"QX import failed"});
        EXPECT_EQ(standin::status_line(), "import failed");
        // A refused level mesh keeps the rest of the tree, yet the importer still shows its
        // failure dialog and status.
        if (call == mesh_call) {
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(tree_names(root), "[0]m{[1]p}");
        } else {
            EXPECT_EQ(root, nullptr);
            EXPECT_EQ(printed, "error: the host gave no object\r\n");
        }
    }
}

TEST_F(QxReader, ImportedSceneIsTakenOverByTheHost)
{
    write_crlf("scene001.lod", triangle_lod_file());
    std::vector<HostObject *> imported;
    // run_importer goes through the host's own path; the models it returns end up directly under
    // the world.
    ASSERT_TRUE(
        standin::run_importer("QX", write_qx("scene.qx", model("a", {1}) + model("b")), imported));
    // There are no texture records, so only the header holder appears beside a and b, which are in
    // file order.
    EXPECT_EQ(tree_names(host_get_world()), "[FileHeader] [0]a{scene001.lod} [1]b");
    EXPECT_EQ(imported.size(), 2u);
}

}  // namespace
