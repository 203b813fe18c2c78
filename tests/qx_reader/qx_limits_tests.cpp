// Every table and buffer of the QX importer is a limit: a file beyond one
// fails the import (or, for an LOD mesh file, its slot) with a message that
// names the limit, and a file at the limit still imports.
#include <string>
#include <vector>

#include "qx_format.h"
#include "qx_reader_fixture.h"

namespace {

using namespace qx_test;

// Concatenates count copies of text; a count of 0 or less gives an empty string.
std::string repeat(const std::string &text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// A [Comment] record, whose text ends at the '#' on its last line.
std::string comment(const std::string &text)
{
    return "[Comment]\n" + text + "#\n";
}

// Takes the index as text, so that out-of-range and negative values are written exactly as given.
std::string texture_record(const std::string &path, const std::string &texindex)
{
    return "[TextureFile]\n" + path + "\n" + texindex +
           " ; texindex\n1 ; width\n1 ; height\n1 ; modelDist\n0 ; flags\n0 ; CRC\n";
}

// A well-formed type 1 DOF record up to its min max line; each case appends the name text and its
// '#'.
const std::string DOF_LINE = "[DOF]\n1\n0 0 0 ; origin\n0 1 0 ; axis\n0 1 ; min max\n";

struct LimitCase {
    const char *label;
    std::string records;  // after the header
    const char *printed;  // the message of an import beyond the limit; "" at the limit
};

TEST_F(QxReader, FilesBeyondATableOrBufferFailTheImportSayingWhichLimit)
{
    // The longest text each buffer holds: a size counts its terminator.
    const int longest_line = QX_LINE_SIZE - 1;
    const int longest_name = QX_NAME_SIZE - 1;
    // Half of QX_MODEL_TEXT_SIZE fits one comment alone. It passes longest_text when two such
    // comments belong to one model, or when it is all '(' and each gains a ')'.
    const int longest_text = QX_MODEL_TEXT_SIZE - 1;
    // Slot 0 of each stack is the top level's.
    const int deepest = QX_LEVEL_STACK_SIZE - 1;
    // [ENDGroup:1] closes the level each [Parts:1] opens, so nesting stays shallow while the parts
    // stack grows by one per pair. Otherwise the 1999-level limit would be met first.
    const int most_parts = QX_PARTS_STACK_SIZE - 1;
    const std::string lod_tag = "[LOD:1]";
    // Builds a line of exactly length characters, the [LOD:1] tag padded with 'x', plus its LF.
    // LOD lines change nothing else, so only the length counts.
    const auto record_line = [&lod_tag](int length) {
        return lod_tag + std::string(size_t(length) - lod_tag.size(), 'x') + "\n";
    };
    // A comment's text is the model's text with its tag line and end mark.
    const size_t comment_frame = comment("").size();
    // comment("") is "[Comment]\n#\n", 12 characters, so a comment text of longest_comment
    // characters makes the model's text exactly longest_text long.
    const size_t longest_comment = size_t(longest_text) - comment_frame;
    // A record whose path just fits. QX_HOLDER_TEXT_SIZE / size + 1 copies of it give more text
    // than the holder buffer takes.
    const std::string texture = texture_record(std::string(size_t(longest_name), 'p'), "1");
    // Limits are tested in pairs: one past the limit fails with a message naming the longest text
    // or the table size, and one exactly at the limit imports.
    const LimitCase cases[] = {
        {"models past the table", repeat("[FileReference]\nr\n", QX_MAX_MODELS + 1),
         "error: more than 1000 models\r\n"},
        {"models filling the table", repeat("[FileReference]\nr\n", QX_MAX_MODELS), ""},
        {"record line past its buffer", record_line(longest_line + 1),
         "error: record line longer than 8191 characters\r\n"},
        {"record line filling its buffer", record_line(longest_line), ""},
        {"model name past its buffer", model(std::string(size_t(longest_name) + 1, 'n')),
         "error: model name longer than 255 characters\r\n"},
        {"reference name past its buffer",
         "[FileReference]\n" + std::string(size_t(longest_name) + 1, 'n') + "\n",
         "error: model name longer than 255 characters\r\n"},
        {"model name filling its buffer", model(std::string(size_t(longest_name), 'n')), ""},
        {"levels nested past the stack", repeat("[Group:0]\n", deepest + 1),
         "error: more than 1999 nested levels\r\n"},
        {"levels nested to the stack's depth", repeat("[Group:0]\n", deepest), ""},
        {"parts blocks past the stack", repeat("[Parts:1]\n[ENDGroup:1]\n", most_parts + 1),
         "error: more than 3048 open parts blocks\r\n"},
        {"parts blocks filling the stack", repeat("[Parts:1]\n[ENDGroup:1]\n", most_parts), ""},
        {"two comments past the text buffer together",
         comment(std::string(size_t(QX_MODEL_TEXT_SIZE) / 2, 'c')) +
             comment(std::string(size_t(QX_MODEL_TEXT_SIZE) / 2, 'c')),
         "error: comment text for one model longer than 8191 characters\r\n"},
        {"model text past its buffer", comment(std::string(longest_comment + 1, 'c')) + model("m"),
         "error: model text longer than 8191 characters\r\n"},
        {"model text filling its buffer", comment(std::string(longest_comment, 'c')) + model("m"),
         ""},
        {"comment past its buffer", comment(std::string(size_t(longest_text) + 1, 'c')),
         "error: comment text longer than 8191 characters\r\n"},
        {"comment filling its buffer", comment(std::string(size_t(longest_text), 'c')), ""},
        {"comment without '#'", "[Comment]\nno end", "error: comment text without '#'\r\n"},
        // Each '(' gains its ')', which takes the text past its buffer.
        {"comment past its buffer once balanced",
         comment(std::string(size_t(QX_MODEL_TEXT_SIZE) / 2, '(')),
         "error: text longer than 8191 characters with its parentheses balanced\r\n"},
        // A DOF of type 3 makes no line, so its name can reach the limit alone.
        {"DOF name filling the text buffer",
         "[DOF]\n3\n0 0 0 ; origin\n0 1 0 ; axis\n0 1 ; min max\n" +
             std::string(size_t(longest_text), 'n') + "#\n",
         ""},
        // Comment and name would fit; the DOF line between them does not.
        {"DOF line in front of a long text",
         comment(std::string(size_t(longest_text) - 200, 'c')) + DOF_LINE + std::string(200, 'n') +
             "#\n",
         "error: comment text for one model longer than 8191 characters\r\n"},
        {"texture index past the table", texture_record("a/b.bmp", std::to_string(QX_MAX_TEXTURES)),
         "error: texture index 1000 outside 0 to 999\r\n"},
        {"texture index -1", texture_record("a/b.bmp", "-1"),
         "error: texture index -1 outside 0 to 999\r\n"},
        {"last texture index of the table",
         texture_record("a/b.bmp", std::to_string(QX_MAX_TEXTURES - 1)), ""},
        {"texture path past its buffer",
         texture_record(std::string(size_t(longest_name) + 1, 'p'), "1"),
         "error: texture path longer than 255 characters\r\n"},
        {"texture path filling its buffer", texture, ""},
        {"texture holder text past its buffer",
         repeat(texture, QX_HOLDER_TEXT_SIZE / int(texture.size()) + 1),
         "error: texture file text longer than 32767 characters\r\n"},
    };
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        const std::string path = write_qx("limit.qx", c.records);
        test_support::StdoutCapture capture;
        HostObject *root = import(path);
        const std::string printed = capture.text();
        // An empty printed string marks a case at the limit.
        if (*c.printed != '\0') {
            EXPECT_EQ(root, nullptr);
            // The message is searched for because a failing import may print more. The note is cut
            // to 200 characters since these files are long.
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed.substr(0, 200);
        } else {
            EXPECT_NE(root, nullptr);
            EXPECT_EQ(printed.find("error"), std::string::npos) << printed.substr(0, 200);
        }
        // Even an import that fails on a limit leaves its [FileHeader] holder.
        EXPECT_EQ(world_holders("[FileHeader]").size(), 1u);
    }
}

TEST_F(QxReader, HeaderWordBeyondItsBufferFailsTheImport)
{
    // The word line holds QX_HEADER_WORD_SIZE characters, one more than the buffer takes once its
    // terminator is counted.
    const std::string path =
        write_crlf("word.qx", "[FileHeader]\n1 ; major\n0 ; minor\n" +
                                  std::string(size_t(QX_HEADER_WORD_SIZE), 'w') + "\n");
    test_support::StdoutCapture capture;
    EXPECT_EQ(import(path), nullptr);
    EXPECT_EQ(capture.text(), "error: header word longer than 63 characters\r\n");
}

TEST_F(QxReader, BasePathBeyondItsBufferFailsAndLodNamesThatDoNotFitSkipTheSlot)
{
    // The base path (up to the first '.') fills its buffer.
    const size_t room = size_t(QX_IMPORT_BASE_PATH_SIZE - 1) - temp_.dir().size() - 1;
    const std::string at_limit = write_qx(std::string(room, 'b') + ".qx", model("m", {1}));
    test_support::StdoutCapture capture;
    HostObject *root = import(at_limit);
    // The base path fits, but with "001.lod" added the LOD file name passes 255 characters. Only
    // the slot is skipped: m stays without a level, and the failure is shown while the root is
    // still returned.
    EXPECT_EQ(capture.text(), "error: LOD file name longer than 255 characters\r\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree_names(root), "[0]m");
    EXPECT_EQ(standin::dialogs(), std::vector<std::string>{"QX import failed"});
    EXPECT_EQ(standin::status_line(), "import failed");

    standin::reset_scene();
    const std::string beyond = std::string(room + 1, 'b') + ".qx";
    test_support::StdoutCapture second;
    EXPECT_EQ(import(write_qx(beyond, model("m", {1}))), nullptr);
    // One more character fails before any object is made.
    EXPECT_EQ(second.text(), "error: path longer than 259 characters before its first '.'\r\n");
    EXPECT_TRUE(standin::object_children(host_get_world()).empty());

    // A file that cannot be opened is reported as such, whatever its path.
    standin::reset_scene();
    // The same overlong name for a file that does not exist gives only the open dialog and prints
    // nothing, so the open comes before the length check.
    const std::string missing = temp_.path("missing" + beyond);
    test_support::StdoutCapture third;
    EXPECT_EQ(import(missing), nullptr);
    EXPECT_EQ(third.text(), "");
    EXPECT_EQ(standin::dialogs(),
              std::vector<std::string>{"can't open file '" + missing + "' for reading"});
}

// Each file is the mesh of the last level of a model whose first level is a
// triangle: one that does not load leaves out its level alone.
class QxLevelMeshes : public QxReader {
  protected:
    // Runs each case as level 2 of model m, with the triangle as level 1, and checks what the
    // case's result must leave behind.
    void read_each(const std::vector<test_support::LodFileCase> &cases)
    {
        const std::string level = temp_.path("lim002.lod");
        for (const test_support::LodFileCase &c : cases) {
            SCOPED_TRACE(c.name);
            standin::reset_scene();
            write_crlf("lim001.lod", triangle_lod_file());
            // The case text is written as it is, without crlf(), because its line ends belong to
            // the case.
            test_support::write_file(level, c.text);
            const std::string path = write_qx("lim.qx", model("m", {1, 2}));
            // The descriptor count, equal before and after, shows that every outcome closes the
            // LOD file it opened.
            const int descriptors = test_support::open_descriptor_count();
            test_support::StdoutCapture capture;
            HostObject *root = import(path);
            const std::string printed = capture.text();
            EXPECT_EQ(test_support::open_descriptor_count(), descriptors);
            ASSERT_NE(root, nullptr);
            if (c.result == LOD_OK) {
                EXPECT_EQ(printed, "");
                ASSERT_EQ(tree_names(root), "[0]m{lim001.lod lim002.lod}");
                EXPECT_TRUE(standin::dialogs().empty());
                HostObject *group = standin::object_children(root).at(0);
                HostObject *mesh = standin::object_children(group).at(1);
                EXPECT_EQ(data_of(mesh), test_support::LOD_CASE_KEY);
                const std::vector<HostVertex *> vertices = standin::object_vertices(mesh);
                ASSERT_EQ(vertices.size(), size_t(c.vertices));
                EXPECT_EQ(standin::object_surfaces(mesh).size(), size_t(c.surfaces));
                if (!vertices.empty()) {
                    // The last vertex read must be the file's last one: its x equals count - 1.
                    EXPECT_EQ(vertices.back()->x, float(c.vertices - 1));
                }
                continue;
            }
            // A failed level leaves level 1 alone in the model.
            EXPECT_EQ(tree_names(root), "[0]m{lim001.lod}");
            if (c.result == LOD_NOT_LOD_FILE) {
                EXPECT_EQ(printed, "");
                EXPECT_EQ(
                    standin::dialogs(),
                    std::vector<std::string>{"file " + level +
                                             " is not a LOD file - 'LODShape' header not found"});
                continue;
            }
            // A case may give its own expected output; otherwise the message names the file and
            // the case's reason.
            EXPECT_EQ(printed, !c.qx_printed.empty()
                                   ? c.qx_printed
                                   : "error: LOD file " + level + " refused: " + c.why + "\r\n");
            EXPECT_EQ(standin::dialogs(), std::vector<std::string>{"QX import failed"});
            EXPECT_EQ(standin::status_line(), "import failed");
        }
    }
};

TEST_F(QxLevelMeshes, EachLodFileLoadsWholeOrFailsOnlyItsLevel)
{
    read_each(test_support::lod_file_cases(test_support::LOD_QX_LOAD_LIMITS));
}

// The LOD file's texture index names an entry of the importer's texture table.
TEST_F(QxLevelMeshes, TextureIndexPastTheTableFailsOnlyItsLevel)
{
    // Three vertices and one valid triangle, so only the texture index decides the outcome.
    const std::vector<std::string> three = test_support::numbered_vertices(3);
    const std::string past = std::to_string(QX_MAX_TEXTURES);
    const std::string last = std::to_string(QX_MAX_TEXTURES - 1);
    // -1 is read as the unsigned 32-bit value 4294967295, so it fails the same check as 1000. 999
    // is the last index that loads.
    read_each({
        {"texture index past the table",
         lod_file("250", three, {"0888 " + past + " 3 10 90 0 0 1 0 1 2"}, test_support::CRLF),
         LOD_TEXTURE_BEYOND_TABLE, 0, 0, "", "error: LOD file texture index 1000 beyond 999\r\n"},
        {"negative texture index",
         lod_file("250", three, {"0888 -1 3 10 90 0 0 1 0 1 2"}, test_support::CRLF),
         LOD_TEXTURE_BEYOND_TABLE, 0, 0, "",
         "error: LOD file texture index 4294967295 beyond 999\r\n"},
        {"last texture index of the table",
         lod_file("250", three, {"0888 " + last + " 3 10 90 0 0 1 0 1 2"}, test_support::CRLF),
         LOD_OK, 3, 1},
    });
}

}  // namespace
