/*
 * Builds LOD mesh file texts for the tests and the one table of cases that each reader of the
 * format is checked against. lod_file_with_word writes the header word line, the "1" line, the
 * distance, then the vertex lines and the surface lines, each group after its count, with every
 * line ended by the given line end. lod_file fixes the word to "LODShape", and lod_lines writes
 * files cut short. lod_file_cases combines these into whole files, files that fill or just pass a
 * reader's limits, and files broken at each field, each with its expected result, counts read and
 * reason.
 */
#include "lod_files.h"

namespace test_support {

std::string lod_file(const std::string &distance, const std::vector<std::string> &vertices,
                     const std::vector<std::string> &surfaces, const std::string &line_end)
{
    return lod_file_with_word("LODShape", distance, vertices, surfaces, line_end);
}

std::string lod_file_with_word(const std::string &word, const std::string &distance,
                               const std::vector<std::string> &vertices,
                               const std::vector<std::string> &surfaces,
                               const std::string &line_end)
{
    // Example: lod_file("250", two vertex lines, {}, CRLF) starts "1
    // LODShape\r\n1\r\n250\r\n2\r\n", then the two vertex lines, then "0\r\n".
    std::string text = "1 " + word + line_end + "1" + line_end + distance + line_end +
                       std::to_string(vertices.size()) + line_end;
    for (const std::string &vertex : vertices) {
        text += vertex + line_end;
    }
    // The counts come from the vectors' sizes, so a file built here always counts its own lines;
    // cases whose counts disagree with their lines are built with lod_lines instead.
    text += std::to_string(surfaces.size()) + line_end;
    for (const std::string &surface : surfaces) {
        text += surface + line_end;
    }
    return text;
}

std::vector<std::string> numbered_vertices(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        // Each line's x and u carry i, so no two lines are alike and a vertex read into the wrong
        // slot shows. Example: i = 3 gives "3 0 0 0 0 0 3.5 0.25".
        lines.push_back(std::to_string(i) + " 0 0 0 0 0 " + std::to_string(i) + ".5 0.25");
    }
    return lines;
}

namespace {

// A file cut short: its lines as given, each with CR LF, and nothing after.
std::string lod_lines(const std::vector<std::string> &lines)
{
    // Unlike lod_file, no counts are added and nothing follows the last given line, so the reader
    // meets the end of the file where the case puts it.
    std::string text;
    for (const std::string &line : lines) {
        text += line + CRLF;
    }
    return text;
}

// Triangles over consecutive vertices, spread over all of them.
std::vector<std::string> triangles(int count, int vertices)
{
    std::vector<std::string> lines;
    for (int s = 0; s < count; ++s) {
        // The modulus keeps first + 2 at most vertices - 1, so every corner names a vertex that
        // exists; vertices must be above 2. Example with 10 vertices: s = 0, 1, 2, 3 give first 0,
        // 3, 6 and 9 % 8 = 1.
        const int first = (s * 3) % (vertices - 2);
        lines.push_back("888 0 3 10 00 0 0 1 " + std::to_string(first) + " " +
                        std::to_string(first + 1) + " " + std::to_string(first + 2));
    }
    return lines;
}

}  // namespace

std::vector<LodFileCase> lod_file_cases(const LodLimits &limits)
{
    // Must agree with LOD_CASE_DISTANCE and LOD_CASE_KEY, which the header says every file of the
    // table that reads uses.
    const std::string distance = "250";
    const std::vector<std::string> two = numbered_vertices(2);
    const std::vector<std::string> three = numbered_vertices(3);
    const std::vector<std::string> four = numbered_vertices(4);
    // Its last three numbers are the corners 0, 1 and 2, so it fits any file with three or more
    // vertices.
    const std::string triangle = "888 0 3 10 90 0 0 1 0 1 2";
    const std::string not_lod = "the first line is not \"1 LODShape\"";
    // One past each table limit: the smallest counts that must be refused with
    // LOD_COUNT_BEYOND_TABLE.
    const int past_vertices = limits.vertices + 1;
    const int past_surfaces = limits.surfaces + 1;
    const auto past_the_table = [](const char *count, int limit) {
        // Example with a limit of 100: "the vertex count 101 is more than the table holds (at most
        // 100)".
        return std::string("the ") + count + " " + std::to_string(limit + 1) +
               " is more than the table holds (at most " + std::to_string(limit) + ")";
    };
    const std::string vertices_past = past_the_table("vertex count", limits.vertices);
    const std::string surfaces_past = past_the_table("surface count", limits.surfaces);
    // The first line's word is read into a buffer of LOD_HEADER_WORD_SIZE:
    // a word that fills it whole is one character past what it holds.
    const std::string long_word(LOD_HEADER_WORD_SIZE, 'L');
    // It begins with the right word, then x's bring it to the full buffer size, so a reader that
    // stops at the buffer's end would see only "LODShape" followed by more characters.
    const std::string long_header_word =
        "LODShape" + std::string(LOD_HEADER_WORD_SIZE - (sizeof "LODShape" - 1), 'x');
    // A whole file but for its first line.
    const auto first_line =
        [body = lod_file(distance, three, {triangle}, CRLF)](const std::string &line) {
            // find(CRLF) + 2 skips the first line and its line end, so the given line heads an
            // otherwise whole file of three vertices and one triangle.
            return line + CRLF + body.substr(body.find(CRLF) + 2);
        };

    // The failing cases run in the order a reader meets the fields: header, distance, vertex
    // count, vertex lines, surface count, surface lines, corners. Each expects 0 vertices and 0
    // surfaces read; only the LOD_OK cases give counts.
    return {
        {"two vertices and a surface", lod_file(distance, two, {"888 0 2 10 0 0 0 1 0 1"}, CRLF),
         LOD_OK, 2, 1},
        {"vertices and no surfaces", lod_file(distance, two, {}, CRLF), LOD_OK, 2, 0},
        {"no vertices and no surfaces", lod_file(distance, {}, {}, CRLF), LOD_OK, 0, 0},
        {"tables filled to the limits",
         lod_file(distance, numbered_vertices(limits.vertices),
                  triangles(limits.surfaces, limits.vertices), CRLF),
         LOD_OK, limits.vertices, limits.surfaces},

        {"empty file", "", LOD_NOT_LOD_FILE, 0, 0, not_lod},
        {"other first word", first_line("1 LODShapes"), LOD_NOT_LOD_FILE, 0, 0, not_lod},
        {"first word in capitals", first_line("1 LODSHAPE"), LOD_NOT_LOD_FILE, 0, 0, not_lod},
        {"first number 2", first_line("2 LODShape"), LOD_NOT_LOD_FILE, 0, 0, not_lod},
        {"blank before the first line", first_line(" 1 LODShape"), LOD_NOT_LOD_FILE, 0, 0, not_lod},
        {"no first number", first_line("LODShape"), LOD_NOT_LOD_FILE, 0, 0, not_lod},
        {"first word past its buffer", first_line("1 " + long_word), LOD_NOT_LOD_FILE, 0, 0,
         not_lod},
        {"header word run on past its buffer", first_line("1 " + long_header_word),
         LOD_NOT_LOD_FILE, 0, 0, not_lod},

        {"distance not a number", lod_file("far", four, {triangle}, CRLF), LOD_BAD_DISTANCE, 0, 0,
         "the level-switch distance is not a number"},
        {"nothing after the header", lod_lines({"1 LODShape", "1"}), LOD_BAD_DISTANCE, 0, 0,
         "the level-switch distance is not a number"},

        {"vertex count not a number", lod_lines({"1 LODShape", "1", distance, "many", "0"}),
         LOD_BAD_ITEM, 0, 0, "the vertex count does not convert"},
        {"negative vertex count", lod_lines({"1 LODShape", "1", distance, "-1", "0"}),
         LOD_NEGATIVE_COUNT, 0, 0, "the vertex count -1 is below 0"},
        {"vertex count past the limit, nothing after it",
         lod_lines({"1 LODShape", "1", distance, std::to_string(past_vertices)}),
         LOD_COUNT_BEYOND_TABLE, 0, 0, vertices_past},
        {"vertices past the limit", lod_file(distance, numbered_vertices(past_vertices), {}, CRLF),
         LOD_COUNT_BEYOND_TABLE, 0, 0, vertices_past},

        {"short vertex line", lod_lines({"1 LODShape", "1", distance, "1", "0 0 0", "0"}),
         LOD_BAD_ITEM, 0, 0, "vertex 0 does not convert"},
        {"first vertex not a number", lod_file(distance, {"0 0 x 0 0 0 0 0"}, {}, CRLF),
         LOD_BAD_ITEM, 0, 0, "vertex 0 does not convert"},
        {"second vertex not a number", lod_file(distance, {two[0], "1 0 x 0 0 0 0 0"}, {}, CRLF),
         LOD_BAD_ITEM, 0, 0, "vertex 1 does not convert"},
        {"fewer vertex lines than counted", lod_lines({"1 LODShape", "1", distance, "4", two[0]}),
         LOD_BAD_ITEM, 0, 0, "vertex 1 does not convert"},

        {"no surface count", lod_lines({"1 LODShape", "1", distance, "0"}), LOD_BAD_ITEM, 0, 0,
         "the surface count does not convert"},
        {"surface count not a number", lod_lines({"1 LODShape", "1", distance, "0", "some"}),
         LOD_BAD_ITEM, 0, 0, "the surface count does not convert"},
        {"negative surface count",
         lod_lines({"1 LODShape", "1", distance, "2", two[0], two[1], "-3"}), LOD_NEGATIVE_COUNT, 0,
         0, "the surface count -3 is below 0"},
        {"surface count past the limit, nothing after it",
         lod_lines(
             {"1 LODShape", "1", distance, "2", two[0], two[1], std::to_string(past_surfaces)}),
         LOD_COUNT_BEYOND_TABLE, 0, 0, surfaces_past},
        {"surfaces past the limit",
         lod_file(distance, three, std::vector<std::string>(size_t(past_surfaces), triangle), CRLF),
         LOD_COUNT_BEYOND_TABLE, 0, 0, surfaces_past},

        {"surface item not a number",
         lod_file(distance, four, {"888 0 3 ten 00 0 0 1 0 1 2"}, CRLF), LOD_BAD_ITEM, 0, 0,
         "surface 0 does not convert"},
        {"no corner numbers", lod_file(distance, three, {"0888 0 3 10 90 0 0 1"}, CRLF),
         LOD_BAD_ITEM, 0, 0, "surface 0 does not convert"},
        {"a corner number missing", lod_file(distance, two, {"888 0 2 10 0 0 0 1 0"}, CRLF),
         LOD_BAD_ITEM, 0, 0, "surface 0 does not convert"},
        {"fewer surface lines than counted",
         lod_lines({"1 LODShape", "1", distance, "0", "2", "888 0 0 10 00 0 0 1 0"}), LOD_BAD_ITEM,
         0, 0, "surface 1 does not convert"},
        {"corners of the second surface past the vertices",
         lod_file(distance, three, {triangle, "0888 0 3 10 90 0 0 1 1 2 3"}, CRLF),
         LOD_CORNERS_PAST_VERTICES, 0, 0, "surface 1 has corners past the vertices read"},
        {"second corner past the vertices",
         lod_file(distance, two, {"888 0 2 10 0 0 0 1 1 2"}, CRLF), LOD_CORNERS_PAST_VERTICES, 0, 0,
         "surface 0 has corners past the vertices read"},
        {"negative first corner", lod_file(distance, four, {"888 0 3 10 00 0 0 1 -1 0 1"}, CRLF),
         LOD_CORNERS_PAST_VERTICES, 0, 0, "surface 0 has corners past the vertices read"},
        {"huge corner count", lod_file(distance, four, {"888 0 2147483647 10 00 0 0 1 1 2"}, CRLF),
         LOD_CORNERS_PAST_VERTICES, 0, 0, "surface 0 has corners past the vertices read"},
    };
}

}  // namespace test_support
