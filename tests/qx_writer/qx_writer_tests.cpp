// The QX exporter, driven as the host drives it: scenes built in the
// stand-in host, the registered "QX" exporter run on them, the QX and LOD
// mesh files and the scene checked afterwards.
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sys/mman.h>
#endif

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lod_mesh.h"
#include "qx_format.h"
#include "standin_host.h"
#include "test_support.h"

namespace {

using test_support::add_surface;
using test_support::add_vertex;
using test_support::crlf;
using test_support::crlf_fault;
using test_support::crlf_lines;
using test_support::file_exists;
using test_support::make_object;
using test_support::read_file;

class QxWriter : public test_support::HostTest {
  protected:
    void SetUp() override
    {
        test_support::ensure_plugin_loaded("qx_writer");
        HostTest::SetUp();
        material_ = host_palette_get_new_material_index(new_material_rgb(0x808080));
    }

    // An empty scene with the grey material, for each case of a table.
    void new_scene()
    {
        standin::reset_scene();
        material_ = host_palette_get_new_material_index(new_material_rgb(0x808080));
    }

    // A one-triangle mesh object spanning x -1..1 and y base..base+1, so its
    // centre is (0, base + 0.5, 0).
    HostObject *make_mesh(const char *name, HostObject *parent, float base = 0.0f,
                          const char *url = LOD_IDENTITY_URL_TEXT)
    {
        HostObject *mesh = make_object(HOST_OBJECT_PLAIN, name, parent);
        add_vertex(mesh, -1, base, 0);
        add_vertex(mesh, 1, base, 0);
        add_vertex(mesh, 0, base + 1, 0);
        add_surface(mesh, {0, 1, 2}, {0, 1, 0}, {0, 0, 1}, material_);
        object_calc_normals(mesh);
        if (url) {
            object_set_url(mesh, url);
        }
        return mesh;
    }

    // A header holder as an import leaves it, first under the world, so that
    // a world export begins with its header record and shows no dialog for it.
    void add_header()
    {
        HostObject *header = make_object(HOST_OBJECT_PLAIN, "[FileHeader]", host_get_world());
        object_set_userdata(header, "[FileHeader]\n1 ; major\n0 ; minor\nTEST\n");
    }

    int run_export(const std::string &path, HostObject *object)
    {
        return standin::run_exporter("QX", path, object);
    }

    // Exports object to scene.qx in the temporary directory and returns the file.
    std::string export_text(HostObject *object, int expected_result = 1)
    {
        EXPECT_EQ(run_export(qx_path(), object), expected_result);
        return read_file(qx_path());
    }

    // The same for a scene without a header record, as most cases here
    // build: the file is written, but a later import would not read it, so
    // the export reports 0 with that dialog alone.
    std::string export_headerless(HostObject *object)
    {
        const std::string text = export_text(object, 0);
        EXPECT_EQ(standin::dialogs(), std::vector<std::string>{header_dialog()});
        return text;
    }

    std::string header_dialog() const
    {
        return "the file '" + qx_path() +
               "' has no [FileHeader] record; a later import will "
               "not read it";
    }

    std::string qx_path() const { return temp_.path("scene.qx"); }
    std::string base() const { return temp_.path("scene"); }

    test_support::TempDir temp_;
    int material_ = 0;
};

// The tag lines alone, in file order: the skeleton of the tree.
std::vector<std::string> tags_of(const std::string &text)
{
    std::vector<std::string> tags;
    for (const std::string &line : crlf_lines(text)) {
        if (!line.empty() && line[0] == '[') {
            tags.push_back(line.substr(0, line.find(' ')));
        }
    }
    return tags;
}

std::string between(const std::string &text, const std::string &from, const std::string &to)
{
    const size_t start = text.find(from);
    if (start == std::string::npos) {
        return "<no " + from + ">";
    }
    const size_t end = text.find(to, start + from.size());
    if (end == std::string::npos) {
        return "<no " + to + ">";
    }
    return text.substr(start + from.size(), end - start - from.size());
}

std::string matrix_block(const std::string &translation_line)
{
    return crlf("[Matrix]\n"
                "1.000000000 0.0000000000 0.0000000000 0.0000000000\n"
                "0.0000000000 1.000000000 0.0000000000 0.0000000000\n"
                "0.0000000000 0.0000000000 1.000000000 0.0000000000\n" +
                translation_line + "\n");
}

TEST_F(QxWriter, RegistersTheQxExporter)
{
    test_support::expect_file_registration({standin::RegistrationKind::exporter, "QX", ".QX", "QX",
                                            "QX file exporter plugin 1.0a",
                                            "QX Export Plugin - Version 1.0a"});
}

// The example scene of the file format, exported under its own path.
TEST_F(QxWriter, WritesTheTankExampleByteForByte)
{
    HostObject *world = host_get_world();
    HostObject *header = make_object(HOST_OBJECT_PLAIN, "[FileHeader]", world);
    object_set_userdata(header, "[FileHeader]\n1 ; major\n0 ; minor\nTANK\n");
    HostObject *tank = make_object(HOST_OBJECT_GROUP, "[0]tank", world);
    object_set_userdata(tank, "[Comment]\nhull#\n");
    object_set_url(tank, LOD_IDENTITY_URL_TEXT);
    make_mesh("tank001.lod", tank, 0.0f);
    HostObject *turret = make_object(HOST_OBJECT_GROUP, "[1]turret", tank);
    object_set_url(turret, LOD_IDENTITY_URL_TEXT);
    make_mesh("tank003.lod", turret, 1.0f);

    test_support::WorkingDirectory here(temp_.dir());
    ASSERT_EQ(run_export("D:\\out\\tank.qx", world), 1);
    EXPECT_EQ(read_file("D:\\out\\tank.qx"),
              read_file(test_support::test_data_path("qx_writer/tank.qx")));
    EXPECT_TRUE(standin::dialogs().empty());

    // Each mesh file holds its triangle centred on the object's centre.
    const std::string mesh = read_file("D:\\out\\tank003.lod");
    EXPECT_EQ(mesh.substr(0, 12), "1 LODShape\r\n");
    EXPECT_NE(mesh.find("\r\n-1.000000000 -0.5000000000 0.0000000000 "), std::string::npos);
    EXPECT_NE(mesh.find("\r\n0.0000000000 0.5000000000 0.0000000000 "), std::string::npos);
    EXPECT_EQ(crlf_fault(mesh), "");
    EXPECT_TRUE(file_exists("D:\\out\\tank001.lod"));
}

TEST_F(QxWriter, EmptySceneWritesAnEmptyFile)
{
    EXPECT_EQ(export_text(host_get_world()), "");
    EXPECT_TRUE(file_exists(qx_path()));
}

// Groups take their number when their block is written (after their
// children), parts blocks when they open (before theirs).
TEST_F(QxWriter, NumbersNestedGroupsAndPartsBlocks)
{
    HostObject *outer = make_object(HOST_OBJECT_GROUP, "[0]outer", host_get_world());
    HostObject *middle = make_object(HOST_OBJECT_GROUP, "[1]middle", outer);
    HostObject *inner = make_object(HOST_OBJECT_GROUP, "[2]inner", middle);
    make_mesh("a001.lod", inner);
    make_object(HOST_OBJECT_GROUP, "[3]side",
                outer);  // no children: outside every block of its own

    const std::string text = export_headerless(host_get_world());
    const std::vector<std::string> expected = {
        "[Parts:0]",    "[Parts:1]",    "[LOD:1]",      "[Group:0]",    "[Matrix]",
        "[Model]",      "[ENDGroup:0]", "[ENDParts:1]", "[Group:1]",    "[Model]",
        "[ENDGroup:1]", "[Group:2]",    "[Model]",      "[ENDGroup:2]", "[ENDParts:0]",
        "[Group:3]",    "[Model]",      "[ENDGroup:3]"};
    EXPECT_EQ(tags_of(text), expected);
    EXPECT_NE(text.find("middle\r\n-1 ; no LOD specified\r\n"), std::string::npos);
    EXPECT_NE(text.find("1 ; Parts number\r\n[ENDGroup:1]"), std::string::npos);
    EXPECT_NE(text.find("0 ; Parts number\r\n[ENDGroup:3]"), std::string::npos);
    EXPECT_EQ(crlf_fault(text), "");
}

TEST_F(QxWriter, MeshChildWithChildrenOpensAnEmptyPartsBlock)
{
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    HostObject *mesh = make_mesh("g001.lod", group);
    make_object(HOST_OBJECT_GROUP, "ignored", mesh);  // a mesh object's children are not visited

    // A later import would not find them: not a full success.
    const std::string text = export_text(group, 0);
    EXPECT_EQ(standin::dialogs().front(), "'g001.lod' is a mesh with children: a QX file holds "
                                          "no children of a mesh, so they are left out");
    const std::vector<std::string> expected = {"[LOD:1]",  "[Parts:0]", "[ENDParts:0]", "[Group:0]",
                                               "[Matrix]", "[Model]",   "[ENDGroup:0]"};
    EXPECT_EQ(tags_of(text), expected);
    EXPECT_NE(text.find("0 ; Parts number\r\n"), std::string::npos);
}

// No [Model] record names the mesh, so a later import would leave it out:
// the file is written all the same, and the user told.
TEST_F(QxWriter, MeshObjectPassedDirectlyWritesItsLodLineAndFile)
{
    HostObject *mesh = make_mesh("part12345.lod", host_get_world());
    EXPECT_EQ(export_text(mesh, 0), crlf("[LOD:345] ; " + base() + "345.lod\n"));
    EXPECT_TRUE(file_exists(base() + "345.lod"));
    EXPECT_EQ(standin::dialogs().front(), "'part12345.lod' is a mesh outside any model: no "
                                          "[Model] record names its file, so a later import "
                                          "leaves it out");
}

// The mesh files are named after the path cut at its first '.', also when
// that '.' stands in a directory name, as the target system names them: a
// later import finds them there, but the user is told where they went.
TEST_F(QxWriter, BasePathIsCutAtTheFirstDot)
{
    add_header();
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]tank", host_get_world());
    make_mesh("tank001.lod", group);
    test_support::WorkingDirectory here(temp_.dir());
    std::filesystem::create_directory("my.models");

    ASSERT_EQ(run_export("my.models/tank.qx", host_get_world()), 1);
    const std::string text = read_file("my.models/tank.qx");
    EXPECT_EQ(crlf_lines(text).at(4), "[LOD:1] ; my001.lod");
    EXPECT_TRUE(file_exists("my001.lod"));
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"the path 'my.models/tank.qx' holds a '.' before its file "
                                       "name: the mesh files are named after the path cut at "
                                       "that '.', as 'my001.lod'"});

    // Backslashes separate folders too; a '.' in the file name alone, or a
    // file without meshes, needs no word.
    struct Case {
        const char *path;
        bool mesh;
        bool dialog;
    } cases[] = {{"my.models\\tank.qx", true, true},
                 {"./tank.qx", true, true},
                 {"tank.v2.qx", true, false},
                 {"my.models/empty.qx", false, false}};
    for (const Case &c : cases) {
        new_scene();
        add_header();
        if (c.mesh) {
            make_mesh("tank001.lod", make_object(HOST_OBJECT_GROUP, "[0]tank", host_get_world()));
        }
        EXPECT_EQ(run_export(c.path, host_get_world()), 1) << c.path;
        EXPECT_EQ(standin::dialogs().size(), c.dialog ? 1u : 0u) << c.path;
    }
}

// Which matrix a group writes, and where its data text stands.
TEST_F(QxWriter, TransformVariantsAndFileReferenceOrder)
{
    const std::string data = "[Comment]\nnote#\n";
    const std::string written_data = crlf(data);
    const std::string url_matrix =
        matrix_block("0.0000000000 0.0000000000 7.000000000 1.000000000");
    const std::string mesh_matrix =
        matrix_block("0.0000000000 0.5000000000 0.0000000000 1.000000000");
    const char *url = "1 0 0 0 0 1 0 0 0 0 1 7";

    struct Case {
        const char *name;
        const char *object_name;
        bool url;
        bool mesh_child;  // else a child group, so the object is still a group
        bool no_children;
        std::string block;                // from [Group:n] to [ENDGroup:n], exclusive
        const char *data_text = nullptr;  // in place of data
    };
    const std::string model = crlf("[Model]\n");
    // A file reference as an import makes one: its record in place of a
    // [Model] record, after the matrix it takes.
    const char *reference = "[FileReference]\nrefs/wheel\n";
    const Case cases[] = {
        {"mesh_matrix_wins_over_url", "[0]g", true, true, false,
         written_data + mesh_matrix + model},
        {"mesh_matrix_data_first_also_for_reference", "[0]ref/g", true, true, false,
         written_data + mesh_matrix + model},
        {"url_matrix_after_data", "[0]g", true, false, false, written_data + url_matrix + model},
        {"url_matrix_before_data_for_reference", "[0]ref/g", true, false, false,
         url_matrix + written_data + model},
        {"data_alone_without_url", "[0]g", false, false, false, written_data + model},
        {"empty_group_with_url", "[0]g", true, false, true, written_data + url_matrix + model},
        {"empty_group_with_slash_has_a_model_record", "[0]refs/wheel", true, false, true,
         url_matrix + written_data + model},
        {"empty_group_without_url", "[0]g", false, false, true, written_data + model},
        {"empty_group_with_slash_without_url", "[0]refs/wheel", false, false, true,
         written_data + model},
        {"file_reference_has_no_model_record", "[0]refs/wheel", true, false, true,
         url_matrix + crlf(reference), reference},
        {"file_reference_without_url", "[0]refs/wheel", false, false, true, crlf(reference),
         reference},
    };
    for (const Case &c : cases) {
        new_scene();
        HostObject *group = make_object(HOST_OBJECT_GROUP, c.object_name, host_get_world());
        object_set_userdata(group, c.data_text != nullptr ? c.data_text : data.c_str());
        if (c.url) {
            object_set_url(group, url);
        }
        if (!c.no_children) {
            if (c.mesh_child) {
                make_mesh("g001.lod", group);
            } else {
                make_object(HOST_OBJECT_GROUP, "[1]child",
                            make_object(HOST_OBJECT_GROUP, "[2]between", group));
            }
        }
        const std::string text = export_headerless(host_get_world());
        const std::string number = c.mesh_child || c.no_children ? "0" : "2";
        std::string block = between(text, crlf("[Group:" + number + "]\n"), "[ENDGroup:" + number);
        const size_t model_at = block.find(model);
        if (model_at != std::string::npos) {
            block = block.substr(0, model_at + model.size());
        }
        EXPECT_EQ(block, c.block) << c.name;
    }
}

TEST_F(QxWriter, GroupWritesTheMatrixOfItsLastMeshChild)
{
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    make_mesh("g001.lod", group, 0.0f);
    make_mesh("g002.lod", group, 4.0f);
    object_set_userdata(
        group, "[Comment]\n(dofTranslate 0,0,0,0,0 (x))\n(dofRotate 0,0,0,0,0,1,0,0 (y))\n#\n");

    const std::string text = export_headerless(group);
    EXPECT_NE(text.find(matrix_block("0.0000000000 4.500000000 0.0000000000 1.000000000")),
              std::string::npos);
    // The origin is mapped by the inverse of that matrix.
    EXPECT_NE(text.find("(dofRotate 0.0000000000,-4.500000000,0.0000000000,"), std::string::npos);
    EXPECT_NE(text.find("1 ; " + base() + "001.lod\r\n2 ; " + base() + "002.lod\r\n"),
              std::string::npos);
}

// Holders are copied out as they are, the one header record at the start of
// the file; an object without a name holds records only when its text is
// records, else it is a model with an empty name.
TEST_F(QxWriter, CopiesHolderTextsVerbatimWithCrLf)
{
    HostObject *world = host_get_world();
    const std::string textures = "[TextureFile]\nD:/tex/a.bmp\n1 ; texindex\n64 ; width\n"
                                 "64 ; height\n10.00000000 ; modelDist\n1f ; flags\n7 ; CRC\n";
    const std::string more_textures = "[TextureFile]\nskin.bmp\n2 ; texindex\n32 ; width\n"
                                      "16 ; height\n0.5000000000 ; modelDist\n0 ; flags\n"
                                      "12 ; CRC\n";
    object_set_userdata(make_object(HOST_OBJECT_PLAIN, "[TextureFile]", world), textures.c_str());
    object_set_userdata(make_object(HOST_OBJECT_PLAIN, nullptr, world), more_textures.c_str());
    make_object(HOST_OBJECT_PLAIN, "[FileHeader]", world);  // no data string: writes nothing
    add_header();
    object_set_userdata(make_object(HOST_OBJECT_PLAIN, nullptr, world),
                        "free text\n\nwithout a name");
    object_set_userdata(make_object(HOST_OBJECT_PLAIN, "[fileheader]", world), "not a holder\n");

    // Their data strings are no [Comment] blocks, which a later import would
    // not read: left out.
    const std::string text = export_text(world, 0);
    EXPECT_EQ(standin::dialogs(),
              (std::vector<std::string>{
                  "the data string of '(no name)' is not a [Comment] block as an import reads "
                  "one, so it is left out",
                  "the data string of '[fileheader]' is not a [Comment] block as an import reads "
                  "one, so it is left out"}));
    EXPECT_EQ(text.substr(0, text.find("[Group:0]")),
              crlf("[FileHeader]\n1 ; major\n0 ; minor\nTEST\n" + textures + more_textures));
    // The name's text behind its ']' is the model name: empty for both.
    EXPECT_NE(text.find("[Group:0]\r\n[Model]\r\n\r\n-1 ; no LOD"), std::string::npos);
    EXPECT_NE(text.find("[Group:1]\r\n[Model]\r\n\r\n-1 ; no LOD"), std::string::npos);
}

// A path is copied text: each LF in it reaches the file as CR LF, as in
// every other line. A model name is one line of the file: only its first
// line is written, and the user told.
TEST_F(QxWriter, LineBreaksInNamesAndPathBecomeCrLf)
{
    add_header();
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]two\nlines", host_get_world());
    make_mesh("g001.lod", group);
#if defined(_WIN32)
    const std::string stem = "scene";  // Windows file names hold no line break
#else
    const std::string stem = "new\nline";
#endif
    const std::string path = temp_.path(stem + ".qx");
    const std::string base_text = crlf(temp_.path(stem));

    ASSERT_EQ(run_export(path, host_get_world()), 0);
    std::vector<std::string> dialogs = {"the model name of '[0]two\nlines' holds a line break; "
                                        "only its first line is written"};
#if !defined(_WIN32)
    dialogs.push_back("the path '" + path +
                      "' holds a line break: the file's references to its mesh files break "
                      "with it, and a later import will not find them");
#endif
    EXPECT_EQ(standin::dialogs(), dialogs);
    const std::string text = read_file(path);
    EXPECT_EQ(crlf_fault(text), "") << text;
    EXPECT_EQ(text.substr(0, text.find("[Group:0]")),
              crlf("[FileHeader]\n1 ; major\n0 ; minor\nTEST\n") + "[LOD:1] ; " + base_text +
                  "001.lod\r\n");
    EXPECT_NE(text.find("[Model]\r\ntwo\r\n1 ; " + base_text + "001.lod\r\n"), std::string::npos)
        << text;
    EXPECT_TRUE(file_exists(temp_.path(stem + "001.lod")));
}

// An import takes a record line by the first tag it holds anywhere: a path
// holding a tag matched ahead of "[LOD:" turns the lines naming the mesh
// files into other records. The file is still written whole, and the user
// told; a tag matched after "[LOD:" does no harm.
TEST_F(QxWriter, TagTextInPathIsReported)
{
    struct Case {
        const char *stem;
        const char *tag;  // null: nothing to report
    };
    const Case cases[] = {
        {"a[FileHeader]b", "[FileHeader]"},
        {"[MaterialTable]", "[MaterialTable]"},
#if !defined(_WIN32)  // Windows file names hold no ':'
        {"a[Parts:1]", "[Parts:"},
        {"[Group:[FileHeader]", "[FileHeader]"},  // the first in match order
#endif
        {"a[Model]b", nullptr},
        {"a.b[FileHeader]", nullptr},  // the lines name "a001.lod": cut at the first '.'
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stem);
        new_scene();
        add_header();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        make_mesh("g001.lod", group);
        const std::string path = temp_.path(std::string(c.stem) + ".qx");

        EXPECT_EQ(run_export(path, host_get_world()), c.tag ? 0 : 1);
        std::vector<std::string> dialogs;
        if (c.tag) {
            dialogs.push_back("the path '" + path + "' holds the tag text '" + c.tag +
                              "': the file's lines that name its mesh files read back as that "
                              "record, and a later import goes wrong on them");
        }
        EXPECT_EQ(standin::dialogs(), dialogs);
        EXPECT_TRUE(file_exists(path));
    }
}

TEST_F(QxWriter, LevelNumbersFromMeshNames)
{
    struct Case {
        const char *name;
        int level;
        const char *slot;  // the [Model] slot line, without the base path
    } cases[] = {
        {"tank002.lod", 2, "2 ; %s002.lod"},
        {"box.lod", 999, "999 ; %s999.lod"},
        // -1 would be an empty slot: the mesh takes the first free number.
        {"part12345.lod", 345, "345 ; %s345.lod"},
        {"tank-01.lod", 1, "1 ; %s001.lod"},
        {nullptr, 999, "999 ; %s999.lod"},
        {"noextension", 999, "999 ; %s999.lod"},
        {"12.lod", 12, "12 ; %s012.lod"},
        {"7.a.b", 7, "7 ; %s007.lod"},
        {".lod", 999, "999 ; %s999.lod"},
        {"dir.v2/x042.lod", 999, "999 ; %s999.lod"},
    };
    for (const Case &c : cases) {
        standin::reset_scene();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        make_mesh(c.name, group);
        const std::string text = export_headerless(group);
        char number[16];
        std::snprintf(number, sizeof number, "%.3d", c.level);
        const std::string file = base() + number + ".lod";
        EXPECT_EQ(crlf_lines(text).at(0), "[LOD:" + std::to_string(c.level) + "] ; " + file)
            << (c.name ? c.name : "(no name)");
        EXPECT_TRUE(file_exists(file)) << file;
        char slot[512];
        std::snprintf(slot, sizeof slot, c.slot, base().c_str());
        EXPECT_NE(text.find(std::string("[Model]\r\ng\r\n") + slot + "\r\n"), std::string::npos)
            << (c.name ? c.name : "(no name)");
    }
}

// The inverse group matrix of these examples has the rows (0, 1, 0, 0),
// (-1, 0, 0, 10), (0, 0, 1, 0), (0, 0, 0, 1). The lines stand in a comment
// block, as an import leaves them; a line a later import would not give
// back as it was is reported.
TEST_F(QxWriter, RewritesDofLinesIntoTheGroupFrame)
{
    const char *group_url = "0 -1 0 10 1 0 0 0 0 0 1 0 0 0 0 1";
    enum Outcome { READS_BACK, LINE_CHANGES, CARRIAGE_RETURN, UNBALANCED, LEFT_OUT };
    const auto comment = [](const std::string &text) { return "[Comment]\n" + text + "#\n"; };
    struct Case {
        const char *name;
        std::string data;
        std::string expected;  // as written, before CR LF
        Outcome outcome;
    } cases[] = {
        {"rotate_with_name",
         comment("(dofRotate 10.00000000,5.000000000,0.0000000000,0.0000000000,1.000000000,"
                 "0.0000000000,-1.000000000,1.000000000 (hinge))\n"),
         comment("(dofRotate 5.000000000,0.0000000000,0.0000000000,1.000000000,0.0000000000,"
                 "0.0000000000,-1.000000000,1.000000000  hinge)\n"),
         READS_BACK},
        {"translate_with_name",
         comment("(dofTranslate 0.0000000000,1.000000000,0.0000000000,-2.000000000,2.000000000 "
                 "(slide))\n"),
         comment("(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,2.000000000  "
                 "slide)\n"),
         READS_BACK},
        // Ends that the importer would not turn back into the same text are
        // written as they stand: a name text, further numbers, a CR.
        {"typed_without_blank_parenthesis_keeps_its_name",
         comment("(dofTranslate 0,1,0,-2,2 slide)\n"),
         comment("(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,2.000000000 "
                 "slide)\n"),
         READS_BACK},
        {"empty_name_passes",
         comment(
             "(dofTranslate 0.0000000000,1.000000000,0.0000000000,-2.000000000,2.000000000 )\n"),
         comment(
             "(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,2.000000000 )\n"),
         READS_BACK},
        // Rewriting would take the end mark for the line's own text.
        {"line_against_the_end_mark", comment("(dofTranslate 0,1,0,-2,2 (s))"), "", LEFT_OUT},
        {"indented_is_not_recognised", comment(" (dofTranslate 0,1,0,-2,2 (s))\n"),
         comment(" (dofTranslate 0,1,0,-2,2 (s))\n"), READS_BACK},
        {"other_case_is_not_recognised", comment("(DofTranslate 0,1,0,-2,2 (s))\n"),
         comment("(DofTranslate 0,1,0,-2,2 (s))\n"), READS_BACK},
        {"too_few_numbers", comment("(dofRotate 1,2,3,4,5,6,7 (s))\n"),
         comment("(dofRotate 1,2,3,4,5,6,7 (s))\n"), READS_BACK},
        {"blank_before_a_comma_is_not_recognised", comment("(dofTranslate 0 ,1,0,-2,2 (s))\n"),
         comment("(dofTranslate 0 ,1,0,-2,2 (s))\n"), READS_BACK},
        {"white_space_before_each_number", comment("(dofTranslate\t0,  1,\t0, -2,2 (s))\n"),
         comment("(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,2.000000000  "
                 "s)\n"),
         READS_BACK},
        {"extra_numbers_are_kept_as_text", comment("(dofTranslate 0,1,0,-2,2,9,9 (s))\n"),
         comment("(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,2.000000000,"
                 "9,9 (s))\n"),
         READS_BACK},
        {"min_printed_from_float", comment("(dofTranslate 0,0,1,0.1,2 (s))\n"),
         comment("(dofTranslate 0.0000000000,0.0000000000,1.000000000,0.1000000015,2.000000000  "
                 "s)\n"),
         READS_BACK},
        {"cr_lf_line_keeps_its_end", comment("(dofTranslate 0,1,0,-2,2 (s) )\r\n"),
         comment("(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,2.000000000 "
                 "(s) )\r\n"),
         CARRIAGE_RETURN},
        {"ends_in_blank_parenthesis", comment("(dofTranslate 0,1,0,-2,2 (\n"),
         comment(
             "(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,2.000000000 (\n"),
         UNBALANCED},
        {"nothing_behind_the_numbers", comment("(dofTranslate 0,1,0,-2,2\n"),
         comment("(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,2.000000000\n"),
         UNBALANCED},
        {"name_between_parentheses_and_more", comment("(dofRotate 10,5,0,0,1,0,-1,1 (a) b)\n"),
         comment("(dofRotate 5.000000000,0.0000000000,0.0000000000,1.000000000,0.0000000000,"
                 "0.0000000000,-1.000000000,1.000000000 (a) b)\n"),
         READS_BACK},
        // A number that is no finite float may not read back on every
        // system.
        {"number_not_finite", comment("(dofTranslate 0,1,0,-2,inf (s))\n"),
         comment("(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,inf  s)\n"),
         LINE_CHANGES},
        {"other_lines_pass", comment("some (text)\n\n"), comment("some (text)\n\n"), READS_BACK},
        {"empty_text", "", "", READS_BACK},
        {"mixed", comment("left door\n(dofRotate 10,5,0,0,1,0,-1,1 (hinge))\n"),
         comment("left door\n(dofRotate 5.000000000,0.0000000000,0.0000000000,1.000000000,"
                 "0.0000000000,0.0000000000,-1.000000000,1.000000000  hinge)\n"),
         READS_BACK},
    };
    for (const Case &c : cases) {
        standin::reset_scene();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        object_set_url(group, group_url);
        object_set_userdata(group, c.data.c_str());
        const std::string text = export_text(group, 0);
        EXPECT_EQ(between(text, "[Group:0]\r\n", "[Matrix]\r\n"), crlf(c.expected)) << c.name;
        std::vector<std::string> dialogs;
        if (c.outcome == LINE_CHANGES) {
            dialogs.push_back(
                "the data string of '[0]g' does not read back whole: a DOF line in "
                "it does not come back as it stands (its numbers must stay finite, and "
                "the group's frame must keep their digits)");
        }
        if (c.outcome == CARRIAGE_RETURN) {
            dialogs.push_back("the data string of '[0]g' does not read back whole: an import drops "
                              "its carriage returns");
        }
        if (c.outcome == UNBALANCED) {
            dialogs.push_back("the data string of '[0]g' does not read back whole: an import "
                              "balances its parentheses");
        }
        if (c.outcome == LEFT_OUT) {
            dialogs.push_back("the data string of '[0]g' is not a [Comment] block as an import "
                              "reads one, so it is left out");
        }
        dialogs.push_back(header_dialog());
        EXPECT_EQ(standin::dialogs(), dialogs) << c.name;
    }
}

std::string repeat_line(const std::string &line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line + "\n";
    }
    return text;
}

// The importer takes at most 8191 characters for a model's text. DOF lines
// whose ten-digit numbers would pass that are written with each number in
// its shortest form; a text that its mapping alone makes too long is left
// out and reported.
TEST_F(QxWriter, DofLinesTooLongWithTenDigitsAreWrittenShort)
{
    const char *quarter_turn = "0 -1 0 10 1 0 0 0 0 0 1 0 0 0 0 1";
    const char *moved = "1 0 0 0.5 0 1 0 0.25 0 0 1 0 0 0 0 1";
    const std::string typed = repeat_line("(dofTranslate 0,1,0,-2,2 s)", 110);
    // With its "[Comment]\n" and "#\n", the text fills what an import reads.
    const size_t frame = std::string("[Comment]\n#\n").size();
    const std::string rotations = repeat_line("(dofRotate 1,2,3,0,0,1,-1,1 a)", 263);
    const std::string at_limit =
        rotations + std::string(size_t(QX_MODEL_TEXT_SIZE - 1) - frame - rotations.size(), 'x');
    const struct {
        const char *name;
        const char *url;
        std::string data;
        std::string expected;  // as written, before CR LF
        const char *dialog;    // "" for none
    } cases[] = {
        {"ten digits fit", quarter_turn, "[Comment]\n(dofTranslate 0,1,0,-2,2 (s))\n#\n",
         "[Comment]\n(dofTranslate 1.000000000,0.0000000000,0.0000000000,-2.000000000,"
         "2.000000000  s)\n#\n",
         ""},
        {"identity keeps the typed numbers", LOD_IDENTITY_URL_TEXT, "[Comment]\n" + typed + "#\n",
         "[Comment]\n" + typed + "#\n", ""},
        {"turned numbers in their shortest form", quarter_turn, "[Comment]\n" + typed + "#\n",
         "[Comment]\n" + repeat_line("(dofTranslate 1,0,0,-2,2 s)", 110) + "#\n", ""},
        {"at the limit", LOD_IDENTITY_URL_TEXT, "[Comment]\n" + at_limit + "#\n",
         "[Comment]\n" + at_limit + "#\n", ""},
        // Left out, so that the file still imports.
        {"too long once mapped", moved, "[Comment]\n" + at_limit + "#\n", "",
         "the data string of '[0]g' is longer than an import reads back (8191 characters, its DOF "
         "lines written out), so it is left out"},
    };
    for (const auto &c : cases) {
        standin::reset_scene();
        add_header();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        object_set_url(group, c.url);
        object_set_userdata(group, c.data.c_str());
        const std::string text = export_text(host_get_world(), *c.dialog == '\0' ? 1 : 0);
        EXPECT_EQ(between(text, "[Group:0]\r\n", "[Matrix]\r\n"), crlf(c.expected)) << c.name;
        if (*c.dialog == '\0') {
            EXPECT_TRUE(standin::dialogs().empty()) << c.name;
        } else {
            EXPECT_EQ(standin::dialogs(), std::vector<std::string>{c.dialog}) << c.name;
        }
    }
}

TEST_F(QxWriter, MeshObjectIsUnchangedAfterTheExport)
{
    // Turned a quarter about z and placed at (3, 4, 5).
    const char *url = "0 -1 0 3 1 0 0 4 0 0 1 5 0 0 0 1";
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    object_set_userdata(group, "[Comment]\nc#\n");
    HostObject *mesh = make_object(HOST_OBJECT_PLAIN, "g004.lod", group);
    const float points[][3] = {{2.5f, 4, 5}, {3.5f, 4.25f, 5}, {3, 6, 5.5f}, {2.75f, 3, 4.5f}};
    for (const auto &p : points) {
        add_vertex(mesh, p[0], p[1], p[2]);
    }
    add_surface(mesh, {0, 1, 2}, {}, {}, material_);
    add_surface(mesh, {0, 2, 3}, {}, {}, material_);
    object_calc_normals(mesh);
    object_set_userdata(mesh, "lodGate_2=250.0000000");
    object_set_url(mesh, url);

    const std::string text = export_headerless(host_get_world());
    EXPECT_STREQ(host_object_get_name(mesh), "g004.lod");
    EXPECT_STREQ(host_object_get_data(mesh), "lodGate_2=250.0000000");
    EXPECT_STREQ(host_object_get_url(mesh), url);
    const std::vector<HostVertex *> vertices = standin::object_vertices(mesh);
    ASSERT_EQ(vertices.size(), 4u);
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_NEAR(vertices[i]->x, points[i][0], 1e-5f) << i;
        EXPECT_NEAR(vertices[i]->y, points[i][1], 1e-5f) << i;
        EXPECT_NEAR(vertices[i]->z, points[i][2], 1e-5f) << i;
    }

    // The group's matrix carries the URL's rotation and the mesh's centre
    // (3, 4.5, 5), not the URL's translation; the mesh file holds the
    // vertices relative to the centre, turned back by the rotation.
    EXPECT_NE(text.find(crlf("[Matrix]\n"
                             "0.0000000000 1.000000000 0.0000000000 0.0000000000\n"
                             "-1.000000000 0.0000000000 0.0000000000 0.0000000000\n"
                             "0.0000000000 0.0000000000 1.000000000 0.0000000000\n"
                             "3.000000000 4.500000000 5.000000000 1.000000000\n")),
              std::string::npos)
        << text;
    const std::string mesh_file = read_file(base() + "004.lod");
    // Vertex (3, 6, 5.5) is (0, 1.5, 0.5) from the centre; turned back: (1.5, 0, 0.5).
    EXPECT_NE(mesh_file.find("\r\n1.500000000 0.0000000000 0.5000000000 "), std::string::npos)
        << mesh_file;
    EXPECT_NE(mesh_file.find("\r\n250.000000\r\n"), std::string::npos);
}

// A [Matrix] block is written as its URL text gives it; one that holds a
// number that is not finite makes an import's transform not-a-numbers, so
// the user is told and the export returns 0.
TEST_F(QxWriter, MatrixBlockNotFiniteIsReported)
{
    const std::string inf_w = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 inf";
    const std::string nan_x = "1 0 0 nan 0 1 0 0 0 0 1 0 0 0 0 1";
    struct Case {
        const char *what;
        std::string url;
        bool on_mesh;  // else on the group, which has no mesh child
        bool reported;
    };
    const Case cases[] = {
        {"a level mesh's URL text", inf_w, true, true},
        {"a group's URL text", nan_x, false, true},
        {"a finite URL text", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        new_scene();
        add_header();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        if (c.on_mesh) {
            make_mesh("g001.lod", group, 0.0f, c.url.c_str());
        } else {
            object_set_url(group, c.url.c_str());
        }

        const std::string text = export_text(host_get_world(), c.reported ? 0 : 1);
        std::vector<std::string> dialogs;
        if (c.reported) {
            dialogs.push_back("the [Matrix] block of '[0]g' holds a number that is not finite, "
                              "from a URL text: a later import turns everything under it into "
                              "not-a-numbers");
        }
        EXPECT_EQ(standin::dialogs(), dialogs);
        EXPECT_NE(text.find("[Matrix]\r\n"), std::string::npos) << text;  // written as it stands
    }
}

// A URL matrix whose rotation part cannot be inverted would turn the mesh
// into not-a-numbers for good; the mesh is written unturned instead, the
// user told, and the scene left as it was.
TEST_F(QxWriter, SingularUrlMatrixLeavesTheMeshIntact)
{
    const char *const urls[] = {"0", "1 2 3 0 2 4 6 0"};
    for (const char *url : urls) {
        new_scene();
        add_header();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        HostObject *mesh = make_mesh("g001.lod", group, 2.0f, url);

        export_text(host_get_world(), 0);
        EXPECT_EQ(standin::dialogs(),
                  std::vector<std::string>{"the URL matrix of 'g001.lod' cannot be inverted; the "
                                           "mesh of 'g001.lod' is written without turning it "
                                           "back"})
            << url;
        const std::vector<HostVertex *> vertices = standin::object_vertices(mesh);
        ASSERT_EQ(vertices.size(), 3u);
        EXPECT_EQ(vertices[0]->x, -1.0f) << url;
        EXPECT_EQ(vertices[0]->y, 2.0f) << url;
        EXPECT_EQ(vertices[2]->y, 3.0f) << url;
        // Centred, unturned.
        EXPECT_NE(read_file(base() + "001.lod").find("\r\n0.0000000000 0.5000000000 0.0000000000 "),
                  std::string::npos)
            << url;
    }
}

// Every level of a model is written in the frame of its last level: when
// that frame cannot be inverted, the dialog for each level names the level
// that gives the frame and the level being written.
TEST_F(QxWriter, SingularFrameDialogNamesEachLevelWritten)
{
    add_header();
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    make_mesh("g001.lod", group, 0.0f);
    make_mesh("g002.lod", group, 2.0f);
    make_mesh("g003.lod", group, 4.0f, "1 2 3 0 2 4 6 0");

    export_text(host_get_world(), 0);
    const std::string frame = "the URL matrix of 'g003.lod' cannot be inverted; the mesh of '";
    const std::string unturned = "' is written without turning it back";
    EXPECT_EQ(standin::dialogs(), (std::vector<std::string>{frame + "g001.lod" + unturned,
                                                            frame + "g002.lod" + unturned,
                                                            frame + "g003.lod" + unturned}));
}

// Moving the mesh back by the inverse moves would leave it rounded, and an
// infinite vertex would make every centre and so every vertex not-a-number;
// the scene gets its vertices back exactly.
TEST_F(QxWriter, MeshVerticesComeBackExactly)
{
    struct Case {
        const char *label;
        const char *url;
        std::vector<HostVertex> points;
    };
    const Case cases[] = {
        {"turned and far from the origin",
         "0.6 -0.8 0 3 0.8 0.6 0 4 0 0 1 5 0 0 0 1",
         {{1000.1f, -2000.3f, 0.7f}, {1001.7f, -1999.9f, 0.3f}, {1000.9f, -2001.1f, 1.9f}}},
        {"one infinite vertex",
         LOD_IDENTITY_URL_TEXT,
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {INFINITY, 0.5f, 0}}},
    };
    for (const Case &c : cases) {
        new_scene();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        HostObject *mesh = make_object(HOST_OBJECT_PLAIN, "g001.lod", group);
        for (const HostVertex &p : c.points) {
            add_vertex(mesh, p.x, p.y, p.z);
        }
        add_surface(mesh, {0, 1, 2}, {}, {}, material_);
        object_set_url(mesh, c.url);

        run_export(qx_path(), host_get_world());
        const std::vector<HostVertex *> vertices = standin::object_vertices(mesh);
        ASSERT_EQ(vertices.size(), c.points.size()) << c.label;
        for (size_t i = 0; i < vertices.size(); ++i) {
            EXPECT_EQ(vertices[i]->x, c.points[i].x) << c.label << " " << i;
            EXPECT_EQ(vertices[i]->y, c.points[i].y) << c.label << " " << i;
            EXPECT_EQ(vertices[i]->z, c.points[i].z) << c.label << " " << i;
        }
    }
}

// A mesh the export refuses is refused before it is moved: whatever the
// reason, the host's vertices stay bit for bit and no mesh file is written.
TEST_F(QxWriter, RefusedMeshesAreLeftBitForBit)
{
    const char *turned = "0.6 -0.8 0 3 0.8 0.6 0 4 0 0 1 5 0 0 0 1";
    struct Case {
        const char *label;
        int vertex_count;
        HostVertex odd_vertex;  // the last vertex
        float first_u;          // u of the surface's first corner
        std::string dialog;
    };
    const Case cases[] = {
        {"over the writer's vertex limit",
         LOD_MAX_SOURCE_VERTICES + 1,
         {1000.1f, -2000.3f, 0.7f},
         0,
         "can't export 'g001.lod' as a LOD file: it has more vertices than 24000"},
        {"an infinite vertex",
         4,
         {INFINITY, 0.5f, 0},
         0,
         "the mesh of 'g001.lod' has a vertex that is not a finite number; it is not written"},
        {"a not-a-number vertex",
         4,
         {0.25f, NAN, 1},
         0,
         "the mesh of 'g001.lod' has a vertex that is not a finite number; it is not written"},
        {"a not-a-number texture coordinate",
         4,
         {0.25f, 0.5f, 1},
         NAN,
         "the mesh of 'g001.lod' has a vertex that is not a finite number; it is not written"},
    };
    for (const Case &c : cases) {
        new_scene();
        add_header();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        HostObject *mesh = make_object(HOST_OBJECT_PLAIN, "g001.lod", group);
        for (int i = 0; i + 1 < c.vertex_count; ++i) {
            add_vertex(mesh, 1000.1f + float(i % 97) * 0.37f, -2000.3f + float(i % 89) * 0.13f,
                       float(i % 7) * 0.3f);
        }
        add_vertex(mesh, c.odd_vertex.x, c.odd_vertex.y, c.odd_vertex.z);
        HostSurface *surface = add_surface(mesh, {0, 1, 2}, {c.first_u, 1, 0}, {}, material_);
        object_calc_normals(mesh);
        object_set_url(mesh, turned);
        const float normal[3] = {surface->normal_x, surface->normal_y, surface->normal_z};
        std::vector<HostVertex> before;
        for (const HostVertex *vertex : standin::object_vertices(mesh)) {
            before.push_back(*vertex);
        }

        export_text(host_get_world(), 0);
        EXPECT_EQ(standin::dialogs(), std::vector<std::string>{c.dialog}) << c.label;
        const std::vector<HostVertex *> after = standin::object_vertices(mesh);
        ASSERT_EQ(after.size(), before.size()) << c.label;
        for (size_t i = 0; i < after.size(); ++i) {
            ASSERT_EQ(std::memcmp(after[i], &before[i], sizeof(HostVertex)), 0)
                << c.label << ", vertex " << i;
        }
        EXPECT_EQ(std::memcmp(normal, &surface->normal_x, sizeof normal), 0) << c.label;
        EXPECT_FALSE(file_exists(base() + "001.lod")) << c.label;
    }
}

// The [Matrix] block of a model places every level of it on import, so every
// level is written in that frame: the last level's centre and URL rotation.
TEST_F(QxWriter, LevelsWithDifferentCentresAreWrittenInTheFrameOfTheMatrixBlock)
{
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    HostObject *first = make_object(HOST_OBJECT_PLAIN, "g001.lod", group);
    add_vertex(first, 0, 0, 0);
    add_vertex(first, 2, 0, 0);
    add_vertex(first, 0, 2, 0);
    add_surface(first, {0, 1, 2}, {}, {}, material_);
    object_set_url(first, LOD_IDENTITY_URL_TEXT);
    HostObject *second = make_object(HOST_OBJECT_PLAIN, "g002.lod", group);
    add_vertex(second, 0, 0, 0);
    add_vertex(second, 1, 0, 0);
    add_vertex(second, 0, 1, 0);
    add_surface(second, {0, 1, 2}, {}, {}, material_);
    object_set_url(second, "0 -1 0 0 1 0 0 0 0 0 1 0 0 0 0 1");

    const std::string text = export_headerless(group);
    // The second level's frame: turned a quarter about z, centred on (0.5, 0.5, 0).
    EXPECT_NE(text.find(crlf("[Matrix]\n"
                             "0.0000000000 1.000000000 0.0000000000 0.0000000000\n"
                             "-1.000000000 0.0000000000 0.0000000000 0.0000000000\n"
                             "0.0000000000 0.0000000000 1.000000000 0.0000000000\n"
                             "0.5000000000 0.5000000000 0.0000000000 1.000000000\n")),
              std::string::npos)
        << text;
    // (2, 0, 0) of the first level is (1.5, -0.5, 0) from that centre; turned
    // back, (-0.5, -1.5, 0).
    const std::string first_file = read_file(base() + "001.lod");
    EXPECT_NE(first_file.find("\r\n-0.5000000000 -1.500000000 0.0000000000 "), std::string::npos)
        << first_file;
    EXPECT_NE(read_file(base() + "002.lod").find("\r\n-0.5000000000 -0.5000000000 0.0000000000 "),
              std::string::npos);
}

// A level far from the one whose frame the model's levels share keeps too
// few digits in it: the file is written, the user told, the result 0. Levels
// a few hundred units apart keep theirs.
TEST_F(QxWriter, LevelThatItsModelsFrameKeepsTooFewDigitsOfIsReported)
{
    struct Case {
        float far_base;
        bool reported;
    };
    for (const Case c : {Case{7.5e9f, true}, Case{500.0f, false}}) {
        new_scene();
        add_header();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        make_mesh("g001.lod", group);
        make_mesh("g002.lod", group, c.far_base);

        export_text(host_get_world(), c.reported ? 0 : 1);
        const std::vector<std::string> dialogs = standin::dialogs();
        EXPECT_TRUE(file_exists(base() + "001.lod")) << c.far_base;
        if (!c.reported) {
            EXPECT_TRUE(dialogs.empty()) << dialogs.front();
            continue;
        }
        ASSERT_EQ(dialogs.size(), 1u) << c.far_base;
        EXPECT_EQ(dialogs[0].rfind("a later import moves a vertex of the mesh of 'g001.lod' by up "
                                   "to ",
                                   0),
                  0u)
            << dialogs[0];
        EXPECT_NE(dialogs[0].find(": the frame of 'g002.lod', which every level of its model is "
                                  "written in, keeps too few of its digits"),
                  std::string::npos)
            << dialogs[0];
    }
}

// Only an imported scene has a header to copy; a file without one is still
// written, and the user told that a later import will not read it: no
// success.
TEST_F(QxWriter, FileWithoutHeaderRecordIsWrittenWithADialog)
{
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    make_mesh("g001.lod", group);
    const std::string without = export_text(host_get_world(), 0);
    EXPECT_EQ(without.substr(0, 7), "[LOD:1]");
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"the file '" + qx_path() +
                                       "' has no [FileHeader] "
                                       "record; a later import will not read it"});

    standin::reset_scene();
    add_header();
    group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    make_mesh("g001.lod", group);
    EXPECT_EQ(export_text(host_get_world()).substr(0, 14), "[FileHeader]\r\n");
    EXPECT_TRUE(standin::dialogs().empty());
    // An empty file reads back as an empty scene: nothing to tell.
    standin::reset_scene();
    EXPECT_EQ(export_text(host_get_world()), "");
    EXPECT_TRUE(standin::dialogs().empty());
}

// An import refuses a file of more models than its table holds: such a file
// is written as before, but reported.
TEST_F(QxWriter, MoreModelsThanAnImportReadsAreReported)
{
    const int limit = QX_MAX_MODELS;
    for (const int models : {limit, limit + 1}) {
        SCOPED_TRACE(models);
        standin::reset_scene();
        add_header();
        for (int i = 0; i < models; ++i) {
            make_object(HOST_OBJECT_GROUP, ("[" + std::to_string(i) + "]m").c_str(),
                        host_get_world());
        }
        const std::string text = export_text(host_get_world(), models > limit ? 0 : 1);
        size_t records = 0;
        for (const std::string &tag : tags_of(text)) {
            records += tag == "[Model]";
        }
        EXPECT_EQ(records, size_t(models));
        if (models > limit) {
            EXPECT_EQ(standin::dialogs(),
                      std::vector<std::string>{"'[1000]m' is model 1001 of the file; an import "
                                               "reads at most 1000 models and will not read the "
                                               "file"});
        } else {
            EXPECT_TRUE(standin::dialogs().empty());
        }
    }
}

// The normals are recalculated after the mesh is turned into its own frame,
// so its file carries the turned normal, and again after it is turned back.
TEST_F(QxWriter, MeshFileCarriesNormalsOfItsOwnFrame)
{
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    // In the plane x = 0; the URL turns x into y.
    HostObject *mesh = make_object(HOST_OBJECT_PLAIN, "g001.lod", group);
    add_vertex(mesh, 0, 0, 0);
    add_vertex(mesh, 0, 1, 0);
    add_vertex(mesh, 0, 0, 1);
    HostSurface *surface = add_surface(mesh, {0, 1, 2}, {}, {}, material_);
    object_calc_normals(mesh);
    object_set_url(mesh, "0 -1 0 0 1 0 0 0 0 0 1 0 0 0 0 1");
    ASSERT_EQ(surface->normal_x, 1.0f);
    ASSERT_EQ(surface->normal_y, 0.0f);

    export_headerless(host_get_world());
    // Turned back, the normal (1, 0, 0) is (0, -1, 0), with the Y axis bit.
    EXPECT_NE(read_file(base() + "001.lod")
                  .find("\r\n0888 0 3 10 08 0.0000000000 -1.000000000 0.0000000000 0 1 2 \r\n"),
              std::string::npos)
        << read_file(base() + "001.lod");
    EXPECT_NEAR(surface->normal_x, 1.0f, 1e-6f);
    EXPECT_NEAR(surface->normal_y, 0.0f, 1e-6f);
    EXPECT_NEAR(surface->normal_z, 0.0f, 1e-6f);
}

TEST_F(QxWriter, FailuresReturnZero)
{
    const std::string missing_dir = temp_.path("no/such/dir/x.qx");
    // One character past what the path buffer holds.
    const std::string long_path = temp_.path(
        std::string(size_t(QX_EXPORT_PATH_SIZE) - temp_.dir().size() - 1 - 3, 'a') + ".qx");

    struct Case {
        const char *name;
        const char *path;    // null: the host passes a null path
        std::string dialog;  // "" for none
    } cases[] = {
        {"null_path", nullptr, ""},
        {"empty_path", "", ""},
        {"unopenable_path", missing_dir.c_str(),
         "can't open file '" + missing_dir + "' for writing"},
        {"path_too_long", long_path.c_str(),
         "can't write '" + long_path + "': a path may hold at most 255 characters"},
        {"write_error", "/dev/full", "error writing file '/dev/full'"},
    };
    const standin::Registration *exporter =
        standin::find_registration(standin::RegistrationKind::exporter, "QX");
    ASSERT_NE(exporter, nullptr);
    for (const Case &c : cases) {
        standin::reset_scene();
        HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
        object_set_userdata(group, "[Comment]\ntext that does not fit a full device#\n");
        EXPECT_EQ(standin::call_exporter("QX", c.path, group), 0) << c.name;
        const std::vector<std::string> dialogs = standin::dialogs();
        if (c.dialog.empty()) {
            EXPECT_TRUE(dialogs.empty()) << c.name;
        } else {
            EXPECT_EQ(dialogs, std::vector<std::string>{c.dialog}) << c.name;
        }
    }
    std::error_code failure;
    EXPECT_FALSE(std::filesystem::exists(long_path, failure));
}

// A mesh file name that an import would not read (the path cut at its '.'
// with the level number and ".lod", longer than 255 characters) is not
// written; the rest of the scene is.
TEST_F(QxWriter, MeshFileNamesLongerThanAnImportReadsAreLeftOut)
{
    add_header();
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    make_mesh("g001.lod", group);
    // The path cut at its '.', with "001.lod", is one character past what an
    // import reads.
    const std::string level_file = "001.lod";
    const size_t cut = size_t(QX_IMPORT_LOD_NAME_SIZE) - level_file.size();
    const std::string folder = temp_.dir() + "/";
    const std::string path = folder + std::string(cut - folder.size(), 'p') + ".qx";
    const std::string mesh_file = path.substr(0, cut) + level_file;
    ASSERT_EQ(mesh_file.size(), size_t(QX_IMPORT_LOD_NAME_SIZE));

    EXPECT_EQ(run_export(path, host_get_world()), 0);
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"the mesh file of 'g001.lod' would be '" + mesh_file +
                                       "', longer than the 255 characters an import reads; it "
                                       "is not written"});
    EXPECT_FALSE(file_exists(mesh_file));
    EXPECT_NE(read_file(path).find("[Model]\r\ng\r\n-1 ; no LOD"), std::string::npos);
}

// A mesh file that cannot be created fails the export, but the rest of the
// scene is still written.
TEST_F(QxWriter, UnopenableMeshFileIsReportedAndTheRestWritten)
{
    add_header();
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]g", host_get_world());
    make_mesh("g001.lod", group);
    make_mesh("g002.lod", group, 3.0f);
    std::filesystem::create_directory(base() + "001.lod");  // in the way of the file

    const std::string text = export_text(host_get_world(), 0);
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"can't open file '" + base() + "001.lod' for writing"});
    EXPECT_TRUE(file_exists(base() + "002.lod"));
    // The file not written is named nowhere: it may hold another mesh.
    const std::vector<std::string> expected = {"[FileHeader]", "[LOD:2]", "[Group:0]",
                                               "[Matrix]",     "[Model]", "[ENDGroup:0]"};
    EXPECT_EQ(tags_of(text), expected);
    EXPECT_NE(text.find("[Model]\r\ng\r\n2 ; " + base() + "002.lod\r\n-1 ; no LOD"),
              std::string::npos)
        << text;
}

TEST_F(QxWriter, SixthMeshChildKeepsItsFileButNoSlot)
{
    add_header();
    HostObject *group = make_object(HOST_OBJECT_GROUP, "[0]big", host_get_world());
    for (int i = 1; i <= QX_MAX_LODS + 1; ++i) {
        make_mesh(("big00" + std::to_string(i) + ".lod").c_str(), group, float(i));
    }

    // The sixth mesh would not come back with an import: not a full success.
    const std::string text = export_text(host_get_world(), 0);
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"'[0]big' has 6 LOD meshes; only the first 5 fill its "
                                       "[Model] record, the others are written to their files "
                                       "alone"});
    std::string slots;
    for (int i = 1; i <= QX_MAX_LODS; ++i) {
        slots += std::to_string(i) + " ; " + base() + "00" + std::to_string(i) + ".lod\r\n";
    }
    EXPECT_NE(text.find("[Model]\r\nbig\r\n" + slots + "-1 ; no Parts specified\r\n"),
              std::string::npos)
        << text;
    for (int i = 1; i <= QX_MAX_LODS + 1; ++i) {
        EXPECT_NE(text.find("[LOD:" + std::to_string(i) + "]"), std::string::npos);
        EXPECT_TRUE(file_exists(base() + "00" + std::to_string(i) + ".lod"));
    }
    // The matrix is that of the fifth mesh, the last one the record names.
    EXPECT_NE(text.find("0.0000000000 5.500000000 0.0000000000 1.000000000\r\n"),
              std::string::npos);
}

TEST_F(QxWriter, TooLongTextsAreReportedAndNeverOverrun)
{
    add_header();
    HostObject *world = host_get_world();
    const std::string long_name = "[0]" + std::string(size_t(QX_NAME_SIZE), 'n');
    make_object(HOST_OBJECT_GROUP, long_name.c_str(), world);
    HostObject *big = make_object(HOST_OBJECT_GROUP, "[1]big", world);
    object_set_url(big, LOD_IDENTITY_URL_TEXT);
    const std::string big_data = "[Comment]\n" + std::string(40000, 'x') + "\n#\n";
    object_set_userdata(big, big_data.c_str());
    HostObject *long_line = make_object(HOST_OBJECT_GROUP, "[2]line", world);
    object_set_url(long_line, LOD_IDENTITY_URL_TEXT);
    const std::string line_data =
        "[Comment]\n(dofTranslate 0,1,0,-2,2 (" + std::string(9000, 'y') + "))\n#\n";
    object_set_userdata(long_line, line_data.c_str());
    const std::string holder_data = "[TextureFile]\n" + std::string(50000, 'h') +
                                    "\n1 ; texindex\n1 ; width\n1 ; height\n"
                                    "1.000000000 ; modelDist\n0 ; flags\n0 ; CRC\n";
    object_set_userdata(make_object(HOST_OBJECT_PLAIN, "[TextureFile]", world),
                        holder_data.c_str());

    const std::string text = export_text(world, 0);
    ASSERT_EQ(standin::dialogs().size(), 4u);
    EXPECT_EQ(standin::dialogs()[0], "the model name of '" + long_name +
                                         "' is longer than 255 characters; it is written cut "
                                         "short");
    EXPECT_NE(text.find("[Model]\r\n" + std::string(size_t(QX_NAME_SIZE) - 1, 'n') + "\r\n-1"),
              std::string::npos);
    // Texts an import could not read would break the file: left out.
    EXPECT_EQ(standin::dialogs()[1], "the data string of '[1]big' is longer than an import reads "
                                     "back (8191 characters, its DOF lines written out), so it is "
                                     "left out");
    EXPECT_EQ(text.find("xxx"), std::string::npos);
    EXPECT_NE(standin::dialogs()[2].find("'[2]line' is longer than an import reads back"),
              std::string::npos);
    EXPECT_EQ(text.find("yyy"), std::string::npos);
    // A texture path longer than an import reads: the holder is left out.
    EXPECT_EQ(standin::dialogs()[3], "the text of '[TextureFile]' is not a [FileHeader] or "
                                     "[TextureFile] record as an import reads one, so it is left "
                                     "out");
    EXPECT_EQ(text.find("hhh"), std::string::npos);
}

// ---- A deep tree on a small stack ----

struct DeepExport {
    std::string path;
    HostObject *root;
    int result = -1;
};

#if !defined(_WIN32)
void *run_deep_export(void *argument)
{
    DeepExport *job = static_cast<DeepExport *>(argument);
    job->result = standin::run_exporter("QX", job->path, job->root);
    return nullptr;
}
#endif

const unsigned char STACK_PAINT = 0xA5;

// Reads stack memory that sanitizer frames may have left poisoned.
__attribute__((no_sanitize_address)) size_t untouched_bytes(const unsigned char *stack, size_t size)
{
    size_t untouched = 0;
    while (untouched < size && stack[untouched] == STACK_PAINT) {
        ++untouched;
    }
    return untouched;
}

#if defined(_WIN32)
// A Windows thread runs on a stack of the system's making, so the thread
// paints 1 MiB of its own stack below its frame, runs the export on it and
// counts the bytes that the export changed.
const size_t PAINTED_STACK = 1 << 20;

struct PaintedRun {
    DeepExport *job;
    size_t used;
};

__attribute__((noinline)) void paint_stack(uintptr_t *lowest)
{
    unsigned char area[PAINTED_STACK];
    std::memset(area, STACK_PAINT, sizeof area);
    __asm__ volatile("" : : "r"(area) : "memory");  // the paint must be written
    *lowest = reinterpret_cast<uintptr_t>(area);
}

__attribute__((noinline)) DWORD WINAPI run_painted_export(void *argument)
{
    PaintedRun *run = static_cast<PaintedRun *>(argument);
    uintptr_t lowest = 0;
    paint_stack(&lowest);
    run->job->result = standin::run_exporter("QX", run->job->path, run->job->root);
    run->used = PAINTED_STACK -
                untouched_bytes(reinterpret_cast<const unsigned char *>(lowest), PAINTED_STACK);
    return 0;
}

size_t stack_used_by_export(DeepExport &job)
{
    PaintedRun run{&job, 0};
    HANDLE thread = CreateThread(nullptr, 4 * PAINTED_STACK, run_painted_export, &run,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    EXPECT_NE(thread, nullptr);
    if (thread) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    return run.used;
}
#else
// Runs the export on a thread whose 1 MiB stack is painted beforehand and
// returns how many bytes of it were used.
size_t stack_used_by_export(DeepExport &job)
{
    const size_t size = 1 << 20;
    void *stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(stack, MAP_FAILED);
    std::memset(stack, STACK_PAINT, size);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, size);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attributes, run_deep_export, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    const size_t used = size - untouched_bytes(static_cast<unsigned char *>(stack), size);
    munmap(stack, size);
    return used;
}
#endif

// A chain of depth groups, each the only child of the one above, with one
// mesh at the bottom; the top group holds the file's header record.
HostObject *make_chain(int depth, int material)
{
    HostObject *root = make_object(HOST_OBJECT_GROUP, "[0]level", host_get_world());
    HostObject *header = make_object(HOST_OBJECT_PLAIN, "[FileHeader]", root);
    object_set_userdata(header, "[FileHeader]\n1 ; major\n0 ; minor\nDEEP\n");
    HostObject *parent = root;
    for (int i = 1; i < depth; ++i) {
        parent = make_object(HOST_OBJECT_GROUP, "[0]level", parent);
    }
    HostObject *mesh = make_object(HOST_OBJECT_PLAIN, "deep001.lod", parent);
    add_vertex(mesh, 0, 0, 0);
    add_vertex(mesh, 1, 0, 0);
    add_vertex(mesh, 0, 1, 0);
    add_surface(mesh, {0, 1, 2}, {}, {}, material);
    object_calc_normals(mesh);
    return root;
}

TEST_F(QxWriter, ThousandLevelTreeExportsOnASmallStack)
{
    const int shallow_depth = 100, deep_depth = 1000;
    DeepExport shallow{temp_.path("shallow.qx"), make_chain(shallow_depth, material_)};
    DeepExport deep{temp_.path("deep.qx"), make_chain(deep_depth, material_)};

    test_support::StdoutCapture quiet;
    const size_t shallow_used = stack_used_by_export(shallow);
    const size_t deep_used = stack_used_by_export(deep);
    quiet.text();

    ASSERT_EQ(shallow.result, 1);
    ASSERT_EQ(deep.result, 1);
    const size_t per_level = (deep_used - shallow_used) / (deep_depth - shallow_depth);
    // A thousand levels take at most three quarters of the host thread's
    // 1 MiB stack, leaving the rest to the host's own frames.
    const size_t per_level_limit = (size_t(1) << 20) * 3 / 4 / deep_depth;
    EXPECT_LT(per_level, per_level_limit) << "stack bytes per level of the tree";
    RecordProperty("stack_bytes_per_level", static_cast<int>(per_level));

    const std::vector<std::string> tags = tags_of(read_file(deep.path));
    // The header, [LOD:1] and [Matrix] of the bottom group, a parts block
    // above it per level
    ASSERT_EQ(tags.size(), 3u + 2 * (deep_depth - 1) + 3 * deep_depth);
    EXPECT_EQ(tags.front(), "[FileHeader]");
    EXPECT_EQ(tags[1], "[Parts:0]");
    EXPECT_EQ(tags[deep_depth - 1], "[Parts:998]");
    EXPECT_EQ(tags[deep_depth], "[LOD:1]");
    EXPECT_EQ(tags.back(), "[ENDGroup:999]");
}

}  // namespace
