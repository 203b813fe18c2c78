// The QX importer's record loop, nesting state, header, comment, DOF and
// transform records, driven through the registered importer callback.
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qx_format.h"
#include "qx_reader_fixture.h"

namespace {

using namespace qx_test;

TEST_F(QxReader, RegistersTheQxImporterAndItsAboutText)
{
    // The QX importer must be registered for .qx files with exactly these texts.
    test_support::expect_file_registration({standin::RegistrationKind::importer, "QX", ".qx",
                                            "Veltaro .QX files", ".QX importer ver 1.0a",
                                            "QX Import Plugin - Version 1.0a"});
}

// Each model records the state it met: T (its URL), P (its data) and the
// innermost parts number (its parent).
TEST_F(QxReader, NestingLevelsSaveAndRestoreTransformAndPendingText)
{
    // Traced: K is pending at the top level, and [Group:0] saves it as that level's baseline. A
    // takes the translation and K. [ENDParts:9] and [ENDGroup:7] each close the innermost open
    // block, although their numbers differ from the ones that opened it.
    const std::string path =
        write_qx("nesting.qx", "[Comment]\nK#\n"
                               "[Group:0]\n"
                               "[Translate]\n1 2 3\n" +
                                   model("A", {}, 4) + "[Parts:4]\n" + model("B") + model("D") +
                                   "[ENDParts:9]\n" + model("C") + "[ENDGroup:7]\n" + model("E"));
    HostObject *root = import(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(standin::object_type(root), HOST_OBJECT_CONTAINER);
    EXPECT_EQ(name_of(root), "<null>");
    // B and D hang under A because A's parts number 4 matches the block. The bracketed numbers
    // count models in file order across all levels.
    EXPECT_EQ(tree_names(root), "[0]A{[1]B [2]D} [3]C [4]E");

    const std::vector<HostObject *> top = standin::object_children(root);
    const std::vector<HostObject *> parts = standin::object_children(top[0]);
    const std::string kept = "[Comment]\nK#\n";
    EXPECT_EQ(data_of(top[0]), kept);
    EXPECT_EQ(url_of(top[0]), "1.000000000 0.0000000000 0.0000000000 1.000000000 "
                              "0.0000000000 1.000000000 0.0000000000 2.000000000 "
                              "0.0000000000 0.0000000000 1.000000000 3.000000000 "
                              "0.0000000000 0.0000000000 0.0000000000 1.000000000");
    EXPECT_EQ(data_of(parts[0]), "");  // [Parts:] empties the pending text
    EXPECT_EQ(url_of(parts[0]), IDENTITY_URL);
    EXPECT_EQ(data_of(parts[1]), kept);  // the baseline of the parts level
    EXPECT_EQ(data_of(top[1]), kept);    // the baseline of the group level
    EXPECT_EQ(url_of(top[1]), IDENTITY_URL);
    EXPECT_EQ(data_of(top[2]), "");  // the top level's baseline
    EXPECT_EQ(standin::object_type(top[0]), HOST_OBJECT_GROUP);
}

TEST_F(QxReader, EndRecordsRestoreTheEnclosingBaselineNotTheStateBeforeTheLevel)
{
    // [ENDGroup:2] brings back the baseline saved when [Group:1] opened, the identity. It does not
    // bring back the translation set before [Group:2], so M gets the identity URL.
    const std::string path = write_qx(
        "baseline.qx", "[Group:1]\n[Translate]\n1 0 0\n[Group:2]\n[ENDGroup:2]\n" + model("M") +
                           "[ENDGroup:1]\n"
                           // [Parts:3] closed by [ENDGroup:3] leaves 3 as the parts number.
                           + model("Owner", {}, 3) + "[Parts:3]\n[ENDGroup:3]\n" + model("P") +
                           "[ENDParts:0]\n" + model("Q") +
                           // A file reference drops the pending text and owns nothing.
                           "[Comment]\nnote#\n[FileReference]\nparts/wheel\n" + model("R"));
    HostObject *root = import(path);
    ASSERT_NE(root, nullptr);
    // The reference is numbered like a model. R after it gets no data because the reference
    // dropped the pending note.
    EXPECT_EQ(tree_names(root), "[0]M [1]Owner{[2]P} [3]Q [4]parts/wheel [5]R");
    const std::vector<HostObject *> top = standin::object_children(root);
    EXPECT_EQ(url_of(top[0]), IDENTITY_URL);
    EXPECT_EQ(data_of(top[3]), "[FileReference]\nparts/wheel\n");
    EXPECT_EQ(data_of(top[4]), "");
}

struct RecordCase {
    const char *label;
    std::string records;  // after the header
    bool imports;
    const char *tree;     // names below the root when it imports
    const char *printed;  // what standard output must hold
};

TEST_F(QxReader, RecognisesRecordsByTagOrderAnywhereInTheLine)
{
    // Tags are looked for anywhere in a line in one fixed order, and the first found in that order
    // wins, whatever its position. [FileHeader] comes before [LOD: and [Model], and [Model] before
    // [Group:.
    const RecordCase cases[] = {
        {"earlier tag in match order wins", "[Model] [Group:3]\n" + model("m"), true, "[0]m", ""},
        {"header inside a LOD path", "[LOD:1] ; D:\\[FileHeader]\\a001.lod\n", false, "",
         "error: unxecpected file header\r\n"},
        {"model and header on one line", "[Model][FileHeader]\n", false, "",
         "error: unxecpected file header\r\n"},
        {"ENDParts is not Parts",
         model("X", {}, 2) + "[Parts:2]\n" + model("Y") + "[ENDParts:2]\n" + model("Z"), true,
         "[0]X{[1]Y} [2]Z", ""},
        // A [Parts: line whose number cannot be read opens a block no
        // model owns: its models stay at the top level.
        {"parts tag after a blank",
         model("X", {}, 0) + " [Parts:0]\n" + model("Y") + "[ENDParts:0]\n", true, "[0]X [1]Y", ""},
        {"parts tag without digits",
         model("X", {}, 0) + "[Parts:]\n" + model("Y") + "[ENDParts:0]\n", true, "[0]X [1]Y", ""},
        {"parts block numbered -1", "[Parts:-1]\n" + model("Y") + "[ENDParts:-1]\n", true, "[0]Y",
         ""},
        {"parts block nobody owns", "[Parts:8]\n" + model("Y") + "[ENDParts:8]\n" + model("Z"),
         true, "[1]Z", ""},
        {"first owner in file order, also a later one",
         "[Parts:6]\n" + model("Y") + "[ENDParts:6]\n" + model("O1", {}, 6) + model("O2", {}, 6),
         true, "[1]O1{[0]Y} [2]O2", ""},
        {"empty line after a model ends the records", model("a") + "\n" + model("b"), true, "[0]a",
         ""},
        {"empty line after a matrix is skipped",
         "[Matrix]\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n\n" + model("b"), true, "[0]b", ""},
        {"a line of blanks is no tag", model("a") + "   \n", false, "",
         "Invalid record or unexpected data\r\n   \r\n"},
        {"tags are case-sensitive", "[model]\n", false, "",
         "Invalid record or unexpected data\r\n[model]\r\n"},
        {"material table is reported and skipped", "[MaterialTable]\n" + model("a"), true, "[0]a",
         "error: unexpected materialtable record\r\n"},
        {"material table then a line without tag", "[MaterialTable]\njunk\n", false, "",
         "error: unexpected materialtable record\r\nInvalid record or unexpected data\r\njunk\r\n"},
        {"name list", "[NameList]\n", false, "", "error: unexpected namelist record\r\n"},
        {"empty model name", model(""), true, "[0]", ""},
        {"last line without line end", "[FileReference]\nref", true, "[0]ref", ""},
        {"END records with no open level change nothing",
         "[ENDGroup:0]\n[ENDParts:0]\n" + model("a"), true, "[0]a", ""},
        {"LOD lines change nothing", "[LOD:4] ; x004.lod\n" + model("a"), true, "[0]a", ""},
        {"blocks left open", "[Group:0]\n[Parts:1]\n" + model("a"), true, "", ""},
        {"comment with text after its '#'", "[Comment]\nhi#ab[Model]\nm\n-1\n-1\n-1\n-1\n-1\n-1\n",
         true, "[0]m", "error: <cr> expectederror: <lf> expected"},
    };
    // Models left out still take their number: Y in the unowned block is [0] and is dropped, so Z
    // shows as [1]. An empty printed string is found in any output.
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        const std::string path = write_qx("case.qx", c.records);
        test_support::StdoutCapture capture;
        HostObject *root = import(path);
        const std::string printed = capture.text();
        EXPECT_EQ(root != nullptr, c.imports);
        if (root != nullptr) {
            EXPECT_EQ(tree_names(root), c.tree);
        }
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        // Each case, failing or not, makes exactly one header holder.
        EXPECT_EQ(world_holders("[FileHeader]").size(), 1u);
    }
}

TEST_F(QxReader, SlotLinesGiveTheirLeadingNumberWhateverFollows)
{
    write_crlf("tank003.lod", triangle_lod_file());
    // The level lines are 3, 3;x, the one with a file name, -1, then -1 after two blank lines that
    // are passed over; the final -1 is the parts number. Only each line's leading number counts.
    const std::string slots = "3\n3;x\n3 ; D:\\out\\tank003.lod\n-1\n\n\n-1\n-1\n";
    const std::string path = write_qx("tank.qx", "[Model]\nm\n" + slots);
    HostObject *root = import(path);
    ASSERT_NE(root, nullptr);
    // Three slots name level 3; with the base path tank, each reads tank003.lod.
    EXPECT_EQ(tree_names(root), "[0]m{tank003.lod tank003.lod tank003.lod}");

    // A slot line without a number keeps what the entry held, here from the
    // import before.
    const std::string again = write_qx("tank.again.qx", "[Model]\nn\nnone\n-1\n-1\n-1\n-1\n-1\n");
    root = import(again);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree_names(root), "[0]n{tank003.lod}");
}

// Lines end at CR only: a bare LF is part of the line, and the byte after a
// CR is taken as its LF whatever it is.
TEST_F(QxReader, LinesRunToTheirCrAndTheByteAfterItIsTakenAsLf)
{
    // In the second case the tag line runs up to the first CR and so holds "first", leaving
    // "second" as the reference's name. After a lone CR, the next byte X is swallowed as its LF
    // with an error, and the name is still read.
    const struct {
        const char *label;
        std::string bytes;  // raw, after the header
        const char *tree;
        const char *printed;
    } cases[] = {
        {"bare LF inside a name", "[FileReference]\r\na\nb\r\n", "[0]a\nb", ""},
        {"bare LF joins the tag line to the next", "[FileReference]\nfirst\r\nsecond\r\n",
         "[0]second", ""},
        {"CR followed by another byte", "[FileReference]\rXname\r\n", "[0]name",
         "error: expecting <lf>\r\n"},
        {"last line ends in CR alone", "[FileReference]\r\nname\r", "[0]name",
         "error: expecting <lf>\r\n"},
        {"skipped slot line ends in CR alone",
         "[Model]\r\nm\r\n-1 ; x\rX-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n[FileReference]\r\nr\r\n",
         "[0]m [1]r", "error: expecting <lf>\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        const std::string path = temp_.path("lines.qx");
        // The header is made CR LF, but the case bytes are written raw, so every line end is
        // exactly as the case gives it.
        test_support::write_file(path, test_support::crlf(HEADER) + c.bytes);
        test_support::StdoutCapture capture;
        HostObject *root = import(path);
        EXPECT_EQ(capture.text(), c.printed);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(tree_names(root), c.tree);
    }
}

struct HeaderCase {
    const char *label;
    std::string file;  // the whole file, LF
    bool imports;
    const char *holder_data;  // the "[FileHeader]" holder's data string
    const char *tree;
};

TEST_F(QxReader, ReadsAnyHeaderIntoItsHolderWithDecimalNumbers)
{
    // The two numbers are read as decimal and written back with their '; major' and '; minor'
    // tails, and missing ones become 0. Without a header, the first line is taken as the word,
    // which the holder shows without its leading '['.
    const HeaderCase cases[] = {
        {"header only", HEADER, true, "[FileHeader]\n1 ; major\n0 ; minor\nTANK\n", ""},
        {"numbers from 10 stay decimal", "[FileHeader]\n12 ; major\n345 ; minor\nW\n", true,
         "[FileHeader]\n12 ; major\n345 ; minor\nW\n", ""},
        {"missing numbers read as 0", "[FileHeader]\nW\n" + model("a"), true,
         "[FileHeader]\n0 ; major\n0 ; minor\nW\n", "[0]a"},
        {"empty line after the word is passed over", std::string(HEADER) + "\n" + model("a"), true,
         "[FileHeader]\n1 ; major\n0 ; minor\nTANK\n", "[0]a"},
        {"empty word line takes the next line's first word",
         "[FileHeader]\n1 ; major\n0 ; minor\n\n[Group:0]\n" + model("a"), true,
         "[FileHeader]\n1 ; major\n0 ; minor\n[Group:0]\n", "[0]a"},
        {"no header: the first tag line becomes the word", "[Group:0]\n" + model("a"), true,
         "[FileHeader]\n0 ; major\n0 ; minor\nGroup:0]\n", "[0]a"},
        {"a word filling its buffer",
         "[FileHeader]\n1 ; major\n0 ; minor\n" +
             std::string(size_t(QX_HEADER_WORD_SIZE) - 1, 'w') + "\n",
         true, nullptr, ""},
        {"empty file", "", true, "[FileHeader]\n0 ; major\n0 ; minor\n\n", ""},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        HostObject *root = import(write_crlf("header.qx", c.file));
        EXPECT_EQ(root != nullptr, c.imports);
        if (root != nullptr) {
            EXPECT_EQ(tree_names(root), c.tree);
        }
        const std::vector<HostObject *> holders = world_holders("[FileHeader]");
        ASSERT_EQ(holders.size(), 1u);
        // A null holder_data skips the text check, used where the word is too long to spell out.
        if (c.holder_data != nullptr) {
            EXPECT_EQ(data_of(holders[0]), c.holder_data);
        }
        // The holder is a plain object whatever the header held.
        EXPECT_EQ(standin::object_type(holders[0]), HOST_OBJECT_PLAIN);
    }
}

struct DofCase {
    const char *label;
    std::string records;  // before one [Model] m
    std::string data;     // m's data string
    const char *printed;
};

TEST_F(QxReader, BuildsDofLinesAndCommentsInFrontOfTheModel)
{
    // Type 2 gives dofRotate with origin, axis and min max; type 1 gives dofTranslate with only
    // axis and min max. The name keeps its parentheses or gains them.
    const std::string dof2 =
        "[DOF]\n2 ; rotate\n1 2 3 ; origin\n0 0 1 ; axis\n-0.5 0.5 ; min max\n";
    // Later DOF records go in front of earlier ones, and comment texts join with nothing between
    // them. So 'first\nline' and '(x' become 'first\nline(x)' once balanced.
    const std::string dof1 = "[DOF]\n1\n0 0 0 ; origin\n0 1 0 ; axis\n-2 2 ; min max\n";
    const std::string flap =
        "(dofRotate 1.000000000,2.000000000,3.000000000,0.0000000000,0.0000000000,1.000000000,"
        "-0.5000000000,0.5000000000 (flap))\n";
    // A quarter turn about z with the translation (10, 0, 0), column by column.
    const std::string quarter_turn = "[Matrix]\n0 1 0 0\n-1 0 0 0\n0 0 1 0\n10 0 0 1\n";
    // Worked example for the quarter turn: the origin (1,0,0) turns to (0,1,0), and the
    // translation (10,0,0) makes it 10,1,0. The axis (1,0,0) only turns, giving 0,1,0.
    const DofCase cases[] = {
        {"rotate example", dof2 + "(flap)#\n", "[Comment]\n" + flap + "#\n", ""},
        {"name over two lines", dof1 + "(left\n flap)#\n",
         "[Comment]\n(dofTranslate 0.0000000000,1.000000000,0.0000000000,-2.000000000,"
         "2.000000000 (left flap))\n#\n",
         ""},
        {"unbalanced name", dof1 + "(a#\n",
         "[Comment]\n(dofTranslate 0.0000000000,1.000000000,0.0000000000,-2.000000000,"
         "2.000000000 (a))\n#\n",
         ""},
        {"empty name", dof1 + "#\n",
         "[Comment]\n(dofTranslate 0.0000000000,1.000000000,0.0000000000,-2.000000000,"
         "2.000000000 )\n#\n",
         ""},
        {"latest DOF first, comments after",
         dof1 + "(one)#\n" + dof2 + "(flap)#\n[Comment]\nfirst\nline#\n[Comment]\n(x#\n",
         ("[Comment]\n" + std::string(flap) +
          "(dofTranslate 0.0000000000,1.000000000,0.0000000000,-2.000000000,2.000000000 (one))\n"
          "first\nline(x)#\n"),
         ""},
        {"invalid type",
         "[Comment]\nc#\n[DOF]\n3\n0 0 0 ; origin\n0 0 1 ; axis\n0 1 ; min max\n(z)#\n",
         "[Comment]\nc#\n", "invalid DOF\n"},
        {"origin mapped with the translation, axis without",
         quarter_turn + "[DOF]\n2\n1 0 0 ; origin\n1 0 0 ; axis\n0 1 ; min max\n(hinge)#\n",
         "[Comment]\n(dofRotate 10.00000000,1.000000000,0.0000000000,0.0000000000,1.000000000,"
         "0.0000000000,0.0000000000,1.000000000 (hinge))\n#\n",
         ""},
        {"parentheses balanced in comments", "[Comment]\n)x(#\n[Comment]\na)#\n",
         "[Comment]\n)x((a)#\n", ""},
        // An exported model's DOF lines stand in its comment in the frame of
        // the [Matrix] block after it: they go into the scene's frame with
        // the model and get their names' parentheses back.
        {"exported DOF lines mapped by the model's transform",
         "[Comment]\n(dofRotate 1,0,0,1,0,0,0,1  hinge)\n"
         "(dofTranslate 1,0,0,-2,2  slide (left))\nnot (dofRotate 1,0,0,1,0,0,0,1  x)\n"
         "(dofRotate 1,0,0,1,0,0,0,1 )\n#\n" +
             quarter_turn,
         "[Comment]\n(dofRotate 10.00000000,1.000000000,0.0000000000,0.0000000000,"
         "1.000000000,0.0000000000,0.0000000000,1.000000000 (hinge))\n"
         "(dofTranslate 0.0000000000,1.000000000,0.0000000000,-2.000000000,2.000000000 "
         "(slide (left)))\nnot (dofRotate 1,0,0,1,0,0,0,1  x)\n"
         "(dofRotate 10.00000000,1.000000000,0.0000000000,0.0000000000,1.000000000,"
         "0.0000000000,0.0000000000,1.000000000 )\n#\n",
         ""},
        {"DOF records and exported lines together",
         "[Comment]\nplain\n(dofTranslate 1,0,0,-2,2  slide)\n#\n" + quarter_turn +
             "[DOF]\n2\n1 0 0 ; origin\n1 0 0 ; axis\n0 1 ; min max\n(hinge)#\n",
         "[Comment]\n(dofRotate 10.00000000,1.000000000,0.0000000000,0.0000000000,1.000000000,"
         "0.0000000000,0.0000000000,1.000000000 (hinge))\nplain\n"
         "(dofTranslate 0.0000000000,1.000000000,0.0000000000,-2.000000000,2.000000000 "
         "(slide))\n#\n",
         ""},
    };
    for (const DofCase &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        const std::string path = write_qx("dof.qx", c.records + model("m"));
        test_support::StdoutCapture capture;
        HostObject *root = import(path);
        const std::string printed = capture.text();
        ASSERT_NE(root, nullptr);
        const std::vector<HostObject *> models = standin::object_children(root);
        ASSERT_FALSE(models.empty());
        // Only a line that begins with (dofRotate or (dofTranslate is mapped: 'not (dofRotate…'
        // stays as written, and an empty name keeps its ' )'.
        EXPECT_EQ(data_of(models.back()), c.data);
        // Only the invalid type prints anything, ending in LF alone; the other cases look for an
        // empty string.
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    }
}

// A malformed [DOF] fails the import and leaves the host running with its scene.
TEST_F(QxReader, MalformedDofFailsTheImportWithoutEndingTheHost)
{
    const std::string dof = "[DOF]\n1\n0 0 0 ; origin\n0 1 0 ; axis\n-2 2 ; min max\n";
    const struct {
        const char *label;
        std::string tail;  // raw bytes after the min max line
        const char *printed;
    } cases[] = {
        {"text after '#'", "(x)#x\r\n", "error: <cr> expected"},
        {"CR without LF", "(x)#\rx\n", "error: <lf> expected"},
        {"end of file before '#'", "(x)", "error: <cr> expected"},
        {"end of file right after '#'", "(x)#", "error: <cr> expected"},
        {"name text past its buffer", std::string(size_t(QX_MODEL_TEXT_SIZE), 'n') + "#\r\n",
         "error: <cr> expected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        // An object made before the import must still be under the world after the failure, next
        // to the header holder.
        HostObject *kept =
            test_support::make_object(HOST_OBJECT_PLAIN, "user object", host_get_world());
        const std::string path = temp_.path("bad_dof.qx");
        // The tail goes in raw between CR LF text, so its exact bytes around the '#' reach the
        // reader.
        test_support::write_file(path, test_support::crlf(HEADER + dof) + c.tail +
                                           test_support::crlf(model("m")));
        test_support::StdoutCapture capture;
        EXPECT_EQ(import(path), nullptr);
        EXPECT_EQ(capture.text(), c.printed);
        EXPECT_EQ(tree_names(host_get_world()), "user object [FileHeader]");
        EXPECT_EQ(standin::object_parent(kept), host_get_world());
    }
}

TEST_F(QxReader, TransformRecordsActOnTheModelPointFirst)
{
    // A quarter turn about x takes (0,1,0) to (0,0,1), which the turn about z leaves in place. The
    // fourth matrix line, 5 6 7 1, is the translation column.
    const struct {
        const char *label;
        std::string records;
        float point[3];   // a model point
        float placed[3];  // where the model's matrix puts it
    } cases[] = {
        {"translate then zero rotate",
         "[Translate]\n1 2 3\n[Rotate]\n0 0 0\n",
         {0, 0, 0},
         {1, 2, 3}},
        {"matrix lines are columns",
         "[Matrix]\n1 0 0 0\n0 1 0 0\n0 0 1 0\n5 6 7 1\n",
         {0, 0, 0},
         {5, 6, 7}},
        {"rotate about x first, then z", "[Rotate]\n1.5707963 0 1.5707963\n", {0, 1, 0}, {0, 0, 1}},
        {"rotation acts before the earlier translation",
         "[Translate]\n5 0 0\n[Rotate]\n0 0 1.5707963\n",
         {1, 0, 0},
         {5, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        HostObject *root = import(write_qx("transform.qx", c.records + model("m")));
        ASSERT_NE(root, nullptr);
        const std::vector<float> m = url_matrix(standin::object_children(root).at(0));
        ASSERT_EQ(m.size(), 16u);
        // The matrix text reads row by row with the translation as the fourth number of each row,
        // so placed is the row times (point, 1).
        for (size_t row = 0; row < 3; ++row) {
            const float placed = m[4 * row] * c.point[0] + m[4 * row + 1] * c.point[1] +
                                 m[4 * row + 2] * c.point[2] + m[4 * row + 3];
            EXPECT_NEAR(placed, c.placed[row], 1e-6) << "row " << row;
        }
        // The matrix's last number must be exactly 1.
        EXPECT_EQ(m[15], 1.0f);
    }
    // The translation with a zero rotation stays exact.
    standin::reset_scene();
    HostObject *root = import(write_qx("exact.qx", cases[0].records + model("m")));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(url_of(standin::object_children(root).at(0)),
              "1.000000000 0.0000000000 0.0000000000 1.000000000 "
              "0.0000000000 1.000000000 0.0000000000 2.000000000 "
              "0.0000000000 0.0000000000 1.000000000 3.000000000 "
              "0.0000000000 0.0000000000 0.0000000000 1.000000000");
}

// A model whose owner is itself, or one of its own part models, would make a
// cycle in the host's tree: it is reported and left out.
TEST_F(QxReader, LeavesOutModelsThatWouldOwnThemselves)
{
    // In the second case A sits in block 1, owned by B, and B in block 2, owned by A. Neither can
    // be placed, so both are reported by their file-order numbers and the tree is empty.
    const struct {
        const char *label;
        std::string records;
        const char *tree;
        const char *printed;
    } cases[] = {
        {"own parts block", "[Parts:5]\n" + model("A", {}, 5) + "[ENDParts:5]\n" + model("B"),
         "[1]B", "error: model [0]A is a part of itself, left out\r\n"},
        {"two models owning each other",
         "[Parts:1]\n" + model("A", {}, 2) + "[ENDParts:1]\n[Parts:2]\n" + model("B", {}, 1) +
             "[ENDParts:2]\n",
         "",
         "error: model [0]A is a part of itself, left out\r\n"
         "error: model [1]B is a part of itself, left out\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        standin::reset_scene();
        const std::string path = write_qx("cycle.qx", c.records);
        test_support::StdoutCapture capture;
        HostObject *root = import(path);
        // Each model left out prints one line, in file order.
        EXPECT_EQ(capture.text(), c.printed);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(tree_names(root), c.tree);
    }
}

// The owner of a parts block is the first model in file order that carries
// its number. Random files, up to the full table of models, with parts
// numbers from a wide range (so that many share a slot of any index by
// number) and from a few small ones (so that many models share a number),
// against a plain scan of the models.
TEST_F(QxReader, PartModelsHangUnderTheFirstModelWithTheirNumber)
{
    // The fixed seed makes every run build the same files.
    std::mt19937 random(1103);
    for (int round = 0; round < 12; ++round) {
        // Round 0 fills the table with 1000 models, the most one import takes.
        const size_t count = round == 0 ? 1000 : 1 + size_t(random() % 400);
        std::vector<int> wide;
        for (int i = 0; i < 700; ++i) {
            wide.push_back(int(random()));
        }
        // INT_MAX and INT_MIN are always among the wide numbers, so both ends of int turn up as
        // parts numbers.
        wide.push_back(INT_MAX);
        wide.push_back(INT_MIN);
        auto parts_number = [&]() {
            const unsigned pick = random() % 8;
            // Picks 0, 1 or 2 for three eighths, -1 for one eighth and a wide number for half.
            return pick < 3 ? int(pick) : pick == 3 ? -1 : wide[random() % wide.size()];
        };

        std::vector<int> numbers(count), blocks(count);
        std::string records;
        for (size_t i = 0; i < count; ++i) {
            numbers[i] = parts_number();
            // About one model in three stands outside any block. A block number that comes out as
            // -1 is written as a plain model too, matching the owner rule below.
            blocks[i] = random() % 3 == 0 ? -1 : parts_number();
            const std::string record = model("m" + std::to_string(i), {}, numbers[i]);
            if (blocks[i] == -1) {
                records += record;
            } else {
                records += "[Parts:" + std::to_string(blocks[i]) + "]\n" + record +
                           "[ENDParts:" + std::to_string(blocks[i]) + "]\n";
            }
        }

        // The scan: -1 the root, -2 nobody.
        std::vector<int> owner(count);
        for (size_t i = 0; i < count; ++i) {
            owner[i] = blocks[i] == -1 ? -1 : -2;
            // The first j in file order whose parts number equals the block owns i, i itself
            // included.
            for (size_t j = 0; j < count && owner[i] == -2; ++j) {
                if (numbers[j] == blocks[i]) {
                    owner[i] = int(j);
                }
            }
        }
        auto owns_itself = [&](size_t i) {
            int step = owner[i];
            // Walks up the owners at most count steps, stopping at the root or at nobody. Reaching
            // i means i would hang under itself; a chain caught in a cycle without i just runs out
            // of steps.
            for (size_t n = 0; step >= 0 && n < count; ++n, step = owner[size_t(step)]) {
                if (size_t(step) == i) {
                    return true;
                }
            }
            return false;
        };
        std::vector<std::vector<size_t>> children(count + 1);  // the last is the root's
        for (size_t i = 0; i < count; ++i) {
            if (owner[i] == -1) {
                children[count].push_back(i);
            } else if (owner[i] >= 0 && !owns_itself(i)) {
                children[size_t(owner[i])].push_back(i);
            }
        }
        std::function<std::string(size_t)> expected_tree = [&](size_t parent) {
            std::string text;
            for (size_t child : children[parent]) {
                if (!text.empty()) {
                    text += " ";
                }
                // Each name is the bracketed file-order number followed by m and the same index,
                // as model() named it.
                text += "[" + std::to_string(child) + "]m" + std::to_string(child);
                if (!children[child].empty()) {
                    text += "{" + expected_tree(child) + "}";
                }
            }
            return text;
        };

        SCOPED_TRACE("round " + std::to_string(round));
        standin::reset_scene();
        const std::string path = write_qx("owners.qx", records);
        test_support::StdoutCapture capture;  // the models left out are reported
        HostObject *root = import(path);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(tree_names(root), expected_tree(count));
    }
}

}  // namespace
