// The LOD library's results: each way a file can break the format gives its
// own reason, the readers' tables are filled only when the whole file is
// read, and the writer says why it wrote nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lod_fixture.h"
#include "lod_reader.h"
#include "lod_writer.h"
#include "qx_format.h"

namespace {

using lod_test::LodHostTest;

class LodResults : public LodHostTest {};

const char two_vertices[] = "1 LODShape\n1\n250.0\n2\n"
                            "0 0 0 0 0 0 0 0\n1 0 0 0 0 0 1 0\n";

TEST_F(LodResults, EachBrokenFileGivesItsReason)
{
    const int descriptors = lod_test::open_descriptor_count();
    struct Case {
        const char *what;
        std::string text;
        LodResult result;
        const char *why;  // what the failure text says, "" for LOD_OK
    };
    const Case cases[] = {
        {"whole file", std::string(two_vertices) + "1\n888 0 2 10 0 0 0 1 0 1\n", LOD_OK, ""},
        {"no surfaces", std::string(two_vertices) + "0\n", LOD_OK, ""},
        {"other first word", "1 LODShapes\n1\n250\n0\n0\n", LOD_NOT_LOD_FILE,
         "the first line is not \"1 LODShape\""},
        {"first word too long", "1 " + std::string(300, 'L') + "\n1\n250\n0\n0\n", LOD_NOT_LOD_FILE,
         "the first line is not \"1 LODShape\""},
        {"empty file", "", LOD_NOT_LOD_FILE, "the first line is not \"1 LODShape\""},
        {"distance not a number", "1 LODShape\n1\nfar\n0\n0\n", LOD_BAD_DISTANCE,
         "the level-switch distance is not a number"},
        {"vertex count not a number", "1 LODShape\n1\n250\nmany\n0\n", LOD_BAD_ITEM,
         "the vertex count does not convert"},
        {"short vertex line", "1 LODShape\n1\n250\n1\n0 0 0\n0\n", LOD_BAD_ITEM,
         "vertex 0 does not convert"},
        {"surface cut short", std::string(two_vertices) + "1\n888 0 2 10 0 0 0 1 0\n", LOD_BAD_ITEM,
         "surface 0 does not convert"},
        {"negative vertex count", "1 LODShape\n1\n250\n-1\n0\n", LOD_NEGATIVE_COUNT,
         "the vertex count -1 is below 0"},
        {"negative surface count", std::string(two_vertices) + "-3\n", LOD_NEGATIVE_COUNT,
         "the surface count -3 is below 0"},
        {"vertices beyond the table", "1 LODShape\n1\n250\n3\n", LOD_COUNT_BEYOND_TABLE,
         "the vertex count 3 is more than the table holds (at most 2)"},
        {"surfaces beyond the table", std::string(two_vertices) + "3\n", LOD_COUNT_BEYOND_TABLE,
         "the surface count 3 is more than the table holds (at most 2)"},
        {"corners past the vertices", std::string(two_vertices) + "1\n888 0 2 10 0 0 0 1 1 2\n",
         LOD_CORNERS_PAST_VERTICES, "surface 0 has corners past the vertices read"},
        {"first corner negative", std::string(two_vertices) + "1\n888 0 1 10 0 0 0 1 -1\n",
         LOD_CORNERS_PAST_VERTICES, "surface 0 has corners past the vertices read"},
    };
    for (const Case &c : cases) {
        const std::string path = temp.path("core.lod");
        test_support::write_file(path, c.text);
        LodVertex vertices[2];
        LodReadSurface surfaces[2];
        static LodReadBlocks blocks;
        LodReadTables tables = {vertices, 2,  surfaces, nullptr,         2, &blocks,
                                0.0f,     -1, -1,       LOD_RECORD_FILE, -1};
        EXPECT_EQ(lod_read_file(path.c_str(), &tables), c.result) << c.what;
        if (c.result == LOD_OK) {
            EXPECT_EQ(tables.vertex_count, 2) << c.what;
            EXPECT_EQ(tables.switch_distance, 250.0f) << c.what;
        } else {
            EXPECT_EQ(tables.vertex_count, 0) << c.what;
            EXPECT_EQ(tables.surface_count, 0) << c.what;
            char why[LOD_FAILURE_TEXT_SIZE];
            lod_read_failure_text(why, c.result, &tables);
            EXPECT_STREQ(why, c.why) << c.what;
        }
    }
    EXPECT_EQ(lod_test::open_descriptor_count(), descriptors);
}

TEST_F(LodResults, MissingFileCannotBeOpened)
{
    LodVertex vertex;
    LodReadSurface surface;
    static LodReadBlocks blocks;
    LodReadTables tables = {&vertex, 1, &surface, nullptr,         1, &blocks,
                            0.0f,    0, 0,        LOD_RECORD_FILE, -1};
    EXPECT_EQ(lod_read_file(temp.path("none.lod").c_str(), &tables), LOD_CANNOT_OPEN);
    char why[LOD_FAILURE_TEXT_SIZE];
    lod_read_failure_text(why, LOD_CANNOT_OPEN, &tables);
    EXPECT_STREQ(why, "the file does not open");
}

TEST_F(LodResults, WriterSaysWhyItWroteNothing)
{
    const std::string earlier = temp.path("earlier.lod");
    test_support::write_file(earlier, "kept");
    HostObject *many_corners = test_support::make_object(HOST_OBJECT_PLAIN, "many", nullptr);
    std::vector<int> corners;
    for (int i = 0; i <= LOD_MAX_CORNERS; ++i) {
        test_support::add_vertex(many_corners, float(i), 0, 0);
        corners.push_back(i);
    }
    test_support::add_surface(many_corners, corners, {}, {}, 0);
    EXPECT_EQ(lod_check_object(many_corners, LOD_MAX_OUTPUT_VERTICES), LOD_OBJECT_REFUSED);
    EXPECT_EQ(lod_write_file(earlier.c_str(), many_corners, "v\n"), LOD_OBJECT_REFUSED);
    EXPECT_EQ(test_support::read_file(earlier), "kept");

    HostObject *triangle = lod_test::make_triangle("tri");
    const std::string missing_folder = temp.path("none/tri.lod");
    EXPECT_EQ(lod_write_file(missing_folder.c_str(), triangle, "v\n"), LOD_CANNOT_OPEN);

    EXPECT_EQ(lod_check_object(triangle, LOD_MAX_OUTPUT_VERTICES), LOD_OK);
    test_support::StdoutCapture capture;
    EXPECT_EQ(lod_write_file(earlier.c_str(), triangle, "v\n"), LOD_OK);
    EXPECT_EQ(capture.text(), "outputing tri\nv\nv\nv\n");
    EXPECT_EQ(test_support::read_file(earlier),
              test_support::read_file(test_support::test_data_path("lod_mesh/triangle.lod")));
}

// Every result from first to last has a text of its own.
template <typename Result>
void expect_a_text_each(Result first, Result last, const char *(*text_of)(Result))
{
    std::set<std::string> texts;
    for (int result = first; result <= last; ++result) {
        const std::string text = text_of(static_cast<Result>(result));
        EXPECT_NE(text, "unknown result") << result;
        EXPECT_TRUE(texts.insert(text).second) << text;
    }
}

TEST(ResultTexts, EveryLodResultHasATextOfItsOwn)
{
    expect_a_text_each(LOD_OK, LOD_TEXTURE_BEYOND_TABLE, lod_result_text);
}

TEST(ResultTexts, EveryQxResultHasATextOfItsOwn)
{
    expect_a_text_each(QX_OK, QX_DOF_LINE_CHANGES, qx_result_text);
}

}  // namespace
