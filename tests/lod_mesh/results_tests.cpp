// The LOD library's results: each way a file can break the format gives its
// own reason, the readers' tables are filled only when the whole file is
// read, and the writer says why it wrote nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lod_files.h"
#include "lod_fixture.h"
#include "lod_reader.h"
#include "lod_writer.h"
#include "qx_format.h"

namespace {

using lod_test::LodHostTest;

// Fixture for the result tests that need LodHostTest's setup but no parameters.
class LodResults : public LodHostTest {};

// The reading core with the tables of each importer.
class LodReadingCore : public LodHostTest,
                       public ::testing::WithParamInterface<test_support::LodLimits> {};

TEST_P(LodReadingCore, EachFileGivesItsResultAndReason)
{
    // Each instantiation supplies one importer's table sizes. Both the file cases and the buffers
    // below are built from them.
    const test_support::LodLimits &limits = GetParam();
    const int descriptors = lod_test::open_descriptor_count();
    // Being static, this single LodReadBlocks is reused by every case and both instantiations.
    static LodReadBlocks blocks;
    const std::string path = temp_.path("core.lod");
    // The buffers are sized once from the limits and bound to fresh tables on each case, so every
    // read fills the same storage.
    std::vector<LodVertex> vertices(size_t(limits.vertices));
    std::vector<LodReadSurface> surfaces(size_t(limits.surfaces));
    std::vector<HostSurface *> built_surfaces(size_t(limits.surfaces));
    for (const test_support::LodFileCase &c : test_support::lod_file_cases(limits)) {
        SCOPED_TRACE(c.name);
        test_support::write_file(path, c.text);
        LodReadTables tables;
        lod_read_tables_over(&tables, vertices.data(), limits.vertices, surfaces.data(),
                             built_surfaces.data(), limits.surfaces, &blocks);
        // What an earlier read left.
        tables.vertex_count = -1;
        // Both counts are compared with the case afterwards, so a result path that left them alone
        // would show up as -1.
        tables.surface_count = -1;
        EXPECT_EQ(lod_read_file(path.c_str(), &tables), c.result);
        EXPECT_EQ(tables.vertex_count, c.vertices);
        EXPECT_EQ(tables.surface_count, c.surfaces);
        if (c.result == LOD_OK) {
            EXPECT_EQ(tables.switch_distance, test_support::LOD_CASE_DISTANCE);
            if (c.vertices > 0) {
                // The expectation is that the last vertex's x equals its index, which checks that
                // the final record reached the last slot.
                EXPECT_EQ(vertices[size_t(c.vertices) - 1].x, float(c.vertices - 1));
            }
        } else {
            char why[LOD_FAILURE_TEXT_SIZE];
            // The reason text is built from the result together with the tables just read, and
            // must match the case's text exactly.
            lod_read_failure_text(why, c.result, &tables);
            EXPECT_EQ(why, c.why);
        }
    }
    // The descriptor count must equal its starting value, so no case, failing or not, may leave
    // the file open.
    EXPECT_EQ(lod_test::open_descriptor_count(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(ImportersTables, LodReadingCore,
                         ::testing::Values(test_support::LOD_IMPORT_LIMITS,
                                           test_support::LOD_QX_LOAD_LIMITS),
                         [](const ::testing::TestParamInfo<test_support::LodLimits> &reader) {
                             // The suffix of each test name is the limits' name, so a failure
                             // shows which importer's tables were used.
                             return std::string(reader.param.name);
                         });

TEST_F(LodResults, MissingFileCannotBeOpened)
{
    LodVertex vertex;
    LodReadSurface surface;
    static LodReadBlocks blocks;
    // This is positional initialisation, so its order must follow LodReadTables' field order.
    LodReadTables tables = {&vertex, 1, &surface, nullptr,         1, &blocks,
                            0.0f,    0, 0,        LOD_RECORD_FILE, -1};
    EXPECT_EQ(lod_read_file(temp_.path("none.lod").c_str(), &tables), LOD_CANNOT_OPEN);
    char why[LOD_FAILURE_TEXT_SIZE];
    lod_read_failure_text(why, LOD_CANNOT_OPEN, &tables);
    EXPECT_STREQ(why, "the file does not open");
}

TEST_F(LodResults, WriterSaysWhyItWroteNothing)
{
    const std::string earlier = temp_.path("earlier.lod");
    test_support::write_file(earlier, "kept");
    HostObject *many_corners = test_support::make_object(HOST_OBJECT_PLAIN, "many", nullptr);
    std::vector<int> corners;
    // Using <= adds LOD_MAX_CORNERS + 1 corners, one more than allowed, so the object is refused.
    for (int i = 0; i <= LOD_MAX_CORNERS; ++i) {
        test_support::add_vertex(many_corners, float(i), 0, 0);
        corners.push_back(i);
    }
    test_support::add_surface(many_corners, corners, {}, {}, 0);
    EXPECT_EQ(lod_check_object(many_corners, LOD_MAX_OUTPUT_VERTICES), LOD_OBJECT_REFUSED);
    EXPECT_EQ(lod_write_file(earlier.c_str(), many_corners, "v\n"), LOD_OBJECT_REFUSED);
    // The earlier file still reads "kept", so a refused object does not open or truncate the
    // target.
    EXPECT_EQ(test_support::read_file(earlier), "kept");

    HostObject *triangle = lod_test::make_triangle("tri");
    const std::string missing_folder = temp_.path("none/tri.lod");
    // A path whose folder does not exist gives LOD_CANNOT_OPEN rather than a refusal, because the
    // triangle itself passes the check.
    EXPECT_EQ(lod_write_file(missing_folder.c_str(), triangle, "v\n"), LOD_CANNOT_OPEN);

    EXPECT_EQ(lod_check_object(triangle, LOD_MAX_OUTPUT_VERTICES), LOD_OK);
    test_support::StdoutCapture capture;
    EXPECT_EQ(lod_write_file(earlier.c_str(), triangle, "v\n"), LOD_OK);
    // Printed output is the object's name line followed by the third argument once per vertex,
    // three times for the triangle.
    EXPECT_EQ(capture.text(), "outputing tri\nv\nv\nv\n");
    EXPECT_EQ(test_support::read_file(earlier),
              test_support::read_file(test_support::test_data_path("lod_mesh/triangle.lod")));
}

// Every result from first to last has a text of its own.
template <typename Result>
void expect_a_text_each(Result first, Result last, const char *(*text_of)(Result))
{
    std::set<std::string> texts;
    // An int loop over the enum assumes the results run without gaps from first to last. The set
    // rejects any text shared by two results.
    for (int result = first; result <= last; ++result) {
        const std::string text = text_of(static_cast<Result>(result));
        EXPECT_NE(text, "unknown result") << result;
        EXPECT_TRUE(texts.insert(text).second) << text;
    }
}

TEST(ResultTexts, EveryLodResultHasATextOfItsOwn)
{
    // LOD_WRITTEN_WITH_LOSS is taken as the last LOD result, so every value from LOD_OK up to it
    // is covered.
    expect_a_text_each(LOD_OK, LOD_WRITTEN_WITH_LOSS, lod_result_text);
}

TEST(ResultTexts, EveryQxResultHasATextOfItsOwn)
{
    expect_a_text_each(QX_OK, QX_DOF_LINE_CHANGES, qx_result_text);
}

}  // namespace
