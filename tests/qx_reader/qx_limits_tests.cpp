// Every table and buffer of the QX importer is a limit: a file beyond one
// fails the import (or, for an LOD mesh file, its slot) with a message that
// names the limit, and a file at the limit still imports.
#include <string>
#include <vector>

#include "qx_reader_fixture.h"

namespace {

using namespace qx_test;

std::string repeat(const std::string &text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

std::string comment(const std::string &text)
{
    return "[Comment]\n" + text + "#\n";
}

std::string texture_record(const std::string &path, const std::string &texindex)
{
    return "[TextureFile]\n" + path + "\n" + texindex +
           " ; texindex\n1 ; width\n1 ; height\n1 ; modelDist\n0 ; flags\n0 ; CRC\n";
}

const std::string kDof = "[DOF]\n1\n0 0 0 ; origin\n0 1 0 ; axis\n0 1 ; min max\n";

struct LimitCase {
    const char *label;
    std::string records;  // after the header
    const char *printed;  // the message of an import beyond the limit; "" at the limit
};

TEST_F(QxReaderTest, FilesBeyondATableOrBufferFailTheImportSayingWhichLimit)
{
    const LimitCase cases[] = {
        {"1001 models", repeat("[FileReference]\nr\n", 1001), "error: more than 1000 models\r\n"},
        {"1000 models", repeat("[FileReference]\nr\n", 1000), ""},
        {"record line of 8192", "[LOD:1]" + std::string(8185, 'x') + "\n",
         "error: record line longer than 8191 characters\r\n"},
        {"record line of 8191", "[LOD:1]" + std::string(8184, 'x') + "\n", ""},
        {"model name of 256", model(std::string(256, 'n')),
         "error: model name longer than 255 characters\r\n"},
        {"reference name of 256", "[FileReference]\n" + std::string(256, 'n') + "\n",
         "error: model name longer than 255 characters\r\n"},
        {"model name of 255", model(std::string(255, 'n')), ""},
        {"2000 nested levels", repeat("[Group:0]\n", 2000),
         "error: more than 1999 nested levels\r\n"},
        {"1999 nested levels", repeat("[Group:0]\n", 1999), ""},
        {"3049 parts entries", repeat("[Parts:1]\n[ENDGroup:1]\n", 3049),
         "error: more than 3048 open parts blocks\r\n"},
        {"3048 parts entries", repeat("[Parts:1]\n[ENDGroup:1]\n", 3048), ""},
        {"pending text of 10000", comment(std::string(5000, 'c')) + comment(std::string(5000, 'c')),
         "error: comment text for one model longer than 8191 characters\r\n"},
        {"model text of 8192", comment(std::string(8180, 'c')) + model("m"),
         "error: model text longer than 8191 characters\r\n"},
        {"model text of 8191", comment(std::string(8179, 'c')) + model("m"), ""},
        {"comment of 8192", comment(std::string(8192, 'c')),
         "error: comment text longer than 8191 characters\r\n"},
        {"comment of 8191", comment(std::string(8191, 'c')), ""},
        {"comment without '#'", "[Comment]\nno end", "error: comment text without '#'\r\n"},
        {"comment too long once balanced", comment(std::string(5000, '(')),
         "error: text longer than 8191 characters with its parentheses balanced\r\n"},
        // A DOF of type 3 makes no line, so its name can reach the limit alone.
        {"DOF name of 8191",
         "[DOF]\n3\n0 0 0 ; origin\n0 1 0 ; axis\n0 1 ; min max\n" + std::string(8191, 'n') + "#\n",
         ""},
        {"DOF line in front of a long text",
         comment(std::string(8000, 'c')) + kDof + std::string(200, 'n') + "#\n",
         "error: comment text for one model longer than 8191 characters\r\n"},
        {"texture index 1000", texture_record("a/b.bmp", "1000"),
         "error: texture index 1000 outside 0 to 999\r\n"},
        {"texture index -1", texture_record("a/b.bmp", "-1"),
         "error: texture index -1 outside 0 to 999\r\n"},
        {"texture index 999", texture_record("a/b.bmp", "999"), ""},
        {"texture path of 256", texture_record(std::string(256, 'p'), "1"),
         "error: texture path longer than 255 characters\r\n"},
        {"texture path of 255", texture_record(std::string(255, 'p'), "1"), ""},
        {"texture holder text beyond 32767",
         repeat(texture_record(std::string(255, 'p'), "1"), 100),
         "error: texture file text longer than 32767 characters\r\n"},
    };
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        const std::string path = write_qx("limit.qx", c.records);
        test_support::StdoutCapture capture;
        HostObject *root = import(path);
        const std::string printed = capture.text();
        if (*c.printed != '\0') {
            EXPECT_EQ(root, nullptr);
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed.substr(0, 200);
        } else {
            EXPECT_NE(root, nullptr);
            EXPECT_EQ(printed.find("error"), std::string::npos) << printed.substr(0, 200);
        }
        EXPECT_EQ(world_holders("[FileHeader]").size(), 1u);
    }
}

TEST_F(QxReaderTest, HeaderWordBeyondItsBufferFailsTheImport)
{
    const std::string path =
        write_crlf("word.qx", "[FileHeader]\n1 ; major\n0 ; minor\n" + std::string(64, 'w') + "\n");
    test_support::StdoutCapture capture;
    EXPECT_EQ(import(path), nullptr);
    EXPECT_EQ(capture.text(), "error: header word longer than 63 characters\r\n");
}

TEST_F(QxReaderTest, BasePathBeyondItsBufferFailsAndLodNamesThatDoNotFitSkipTheSlot)
{
    // The base path (up to the first '.') holds 259 characters.
    const size_t room = 259 - temp_.dir().size() - 1;
    const std::string at_limit = write_qx(std::string(room, 'b') + ".qx", model("m", {1}));
    test_support::StdoutCapture capture;
    HostObject *root = import(at_limit);
    EXPECT_EQ(capture.text(), "error: LOD file name longer than 255 characters\r\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree_names(root), "[0]m");
    EXPECT_EQ(standin::dialogs(), std::vector<std::string>{"QX import failed"});
    EXPECT_EQ(standin::status_line(), "import failed");

    standin::reset_scene();
    const std::string beyond = std::string(room + 1, 'b') + ".qx";
    test_support::StdoutCapture second;
    EXPECT_EQ(import(write_qx(beyond, model("m", {1}))), nullptr);
    EXPECT_EQ(second.text(), "error: path longer than 259 characters before its first '.'\r\n");
    EXPECT_TRUE(standin::object_children(host_get_world()).empty());

    // A file that cannot be opened is reported as such, whatever its path.
    standin::reset_scene();
    const std::string missing = temp_.path("missing" + beyond);
    test_support::StdoutCapture third;
    EXPECT_EQ(import(missing), nullptr);
    EXPECT_EQ(third.text(), "");
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"can't open file '" + missing + "' for reading"});
}

TEST_F(QxReaderTest, LodFilesBeyondTheLoadingLimitsFailOnlyTheirSlot)
{
    const std::string vertex = "0 0 0 0 0 0 0 0";
    const std::string surface = "0888 0 3 10 90 0 0 1 0 1 2";
    const std::vector<std::string> three(3, vertex);
    const std::string refused = "error: LOD file " + temp_.path("lim001.lod") + " refused: ";
    const struct {
        const char *label;
        std::string file;
        std::string printed;  // "" when the file loads
    } cases[] = {
        {"12000 vertices, 4000 surfaces",
         lod_file("1.0", std::vector<std::string>(12000, vertex),
                  std::vector<std::string>(4000, surface)),
         ""},
        {"12001 vertices", lod_file("1.0", std::vector<std::string>(12001, vertex), {}),
         refused + "the vertex count 12001 is more than the table holds (at most 12000)\r\n"},
        {"4001 surfaces", lod_file("1.0", three, std::vector<std::string>(4001, surface)),
         refused + "the surface count 4001 is more than the table holds (at most 4000)\r\n"},
        {"corners past the vertices",
         lod_file("1.0", three, {surface, "0888 0 3 10 90 0 0 1 1 2 3"}),
         refused + "surface 1 has corners past the vertices read\r\n"},
        {"negative vertex count", "1 LODShape\n1\n1.0\n-1\n0\n",
         refused + "the vertex count -1 is below 0\r\n"},
        {"negative surface count",
         "1 LODShape\n1\n1.0\n3\n" + vertex + "\n" + vertex + "\n" + vertex + "\n-2\n",
         refused + "the surface count -2 is below 0\r\n"},
        {"surface count that does not convert", "1 LODShape\n1\n1.0\n0\nsome\n",
         refused + "the surface count does not convert\r\n"},
        {"vertex that does not convert", lod_file("1.0", {vertex, "0 0 x 0 0 0 0 0"}, {}),
         refused + "vertex 1 does not convert\r\n"},
        {"surface that does not convert", lod_file("1.0", three, {"0888 0 3 10 90 0 0 1"}),
         refused + "surface 0 does not convert\r\n"},
        {"distance that is not a number", "1 LODShape\n1\nfar\n0\n0\n",
         refused + "the level-switch distance is not a number\r\n"},
        {"texture index 1000", lod_file("1.0", three, {"0888 1000 3 10 90 0 0 1 0 1 2"}),
         "error: LOD file texture index 1000 beyond 999\r\n"},
        {"negative texture index", lod_file("1.0", three, {"0888 -1 3 10 90 0 0 1 0 1 2"}),
         "error: LOD file texture index 4294967295 beyond 999\r\n"},
        {"texture index 999", lod_file("1.0", three, {"0888 999 3 10 90 0 0 1 0 1 2"}), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        write_crlf("lim001.lod", c.file);
        write_crlf("lim002.lod", triangle_lod_file());
        const std::string path = write_qx("lim.qx", model("m", {1, 2}));
        test_support::StdoutCapture capture;
        HostObject *root = import(path);
        const std::string printed = capture.text();
        ASSERT_NE(root, nullptr);
        if (!c.printed.empty()) {
            EXPECT_EQ(printed, c.printed);
            EXPECT_EQ(tree_names(root), "[0]m{lim002.lod}");
            EXPECT_EQ(standin::dialogs(), std::vector<std::string>{"QX import failed"});
        } else {
            EXPECT_EQ(printed, "");
            EXPECT_EQ(tree_names(root), "[0]m{lim001.lod lim002.lod}");
            EXPECT_TRUE(standin::dialogs().empty());
        }
    }
}

TEST_F(QxReaderTest, FailedMeshShowsImportFailedOnTheStatusLine)
{
    write_crlf("st001.lod", "1 LODShape\n1\n1.0\n-1\n0\n");
    HostObject *root = import(write_qx("st.qx", model("m", {1})));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(standin::status_line(), "import failed");
}

}  // namespace
