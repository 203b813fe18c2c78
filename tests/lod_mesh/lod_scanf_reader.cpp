/*
 * Reads LOD files a second way, with fscanf, so that reading_difference can compare lod_read_file
 * against it on the same file. read_header requires "1 LODShape" and then reads the switch
 * distance. read_tables reads a vertex count and its vertices, then a surface count and its
 * surfaces. It publishes the counts only if every item was read. read_with fills both readers'
 * tables with the same marker bytes first. The comparison then reports the first difference, in
 * order: result, counts, distance bits, then the first differing record. It returns an empty
 * string when the readings agree.
 */
#include "lod_scanf_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace lod_test {
namespace {

LodResult read_header(std::FILE *stream, float *switch_distance)
{
    char word[LOD_HEADER_WORD_SIZE];
    if (std::fscanf(stream, "1 %255s\n", word) != 1 || std::strcmp(word, "LODShape") != 0) {
        return LOD_NOT_LOD_FILE;
    }
    (void)std::fscanf(stream, "1\n");
    if (std::fscanf(stream, "%f\n", switch_distance) != 1) {
        return LOD_BAD_DISTANCE;
    }
    return LOD_OK;
}

// A count equal to the capacity is accepted. For example, with capacity 8, a count of 8 passes and
// a count of 9 gives LOD_COUNT_BEYOND_TABLE.
LodResult read_count(std::FILE *stream, int capacity, int *count)
{
    if (std::fscanf(stream, "%d\n", count) != 1) {
        return LOD_BAD_ITEM;
    }
    if (*count < 0) {
        return LOD_NEGATIVE_COUNT;
    }
    if (*count > capacity) {
        return LOD_COUNT_BEYOND_TABLE;
    }
    return LOD_OK;
}

LodResult read_vertex(std::FILE *stream, LodVertex *vertex)
{
    if (std::fscanf(stream, "%f %f %f %f %f %f %f %f\n", &vertex->x, &vertex->y, &vertex->z,
                    &vertex->nx, &vertex->ny, &vertex->nz, &vertex->u, &vertex->v) != 8) {
        return LOD_BAD_ITEM;
    }
    return LOD_OK;
}

LodResult read_surface(std::FILE *stream, int vertex_count, LodReadSurface *surface)
{
    int texture_index = 0;
    // The colour word and flags are read in hexadecimal. The texture index is read as a signed int
    // and cast afterwards, so "-1" becomes 0xFFFFFFFF.
    if (std::fscanf(stream, "%x %d %d %d %x %f %f %f %d", &surface->colour_word, &texture_index,
                    &surface->vertex_count, &surface->aux_value, &surface->flags,
                    &surface->normal_x, &surface->normal_y, &surface->normal_z,
                    &surface->first_vertex) != 9) {
        return LOD_BAD_ITEM;
    }
    surface->texture_index = static_cast<unsigned int>(texture_index);
    // The last test is written as first_vertex > vertex_count - count so that first + count cannot
    // overflow. For example, with 4 vertices, count 3 and first 2, 2 > 1 is true and the surface
    // is rejected.
    if (surface->vertex_count > 0 &&
        (surface->first_vertex < 0 || surface->vertex_count > vertex_count ||
         surface->first_vertex > vertex_count - surface->vertex_count)) {
        return LOD_CORNERS_PAST_VERTICES;
    }
    // Only the first corner index is kept. The remaining vertex_count - 1 integers must still be
    // read, or LOD_BAD_ITEM is returned.
    for (int corner = 1; corner < surface->vertex_count; ++corner) {
        int dropped = 0;
        if (std::fscanf(stream, "%d", &dropped) != 1) {
            return LOD_BAD_ITEM;
        }
    }
    (void)std::fscanf(stream, "\n");
    return LOD_OK;
}

LodResult read_tables(std::FILE *stream, LodReadTables *tables)
{
    int vertices_in_file = 0;
    LodResult result = read_count(stream, tables->vertex_capacity, &vertices_in_file);
    // Vertices are written into the table as they are read. A failure partway leaves the earlier
    // slots overwritten, while the counts stay at the zeros set by the caller.
    for (int i = 0; result == LOD_OK && i < vertices_in_file; ++i) {
        result = read_vertex(stream, &tables->vertices[i]);
    }
    int surfaces_in_file = 0;
    if (result == LOD_OK) {
        result = read_count(stream, tables->surface_capacity, &surfaces_in_file);
    }
    for (int i = 0; result == LOD_OK && i < surfaces_in_file; ++i) {
        // The surfaces' corner check uses the vertex count from the file, not the table's
        // capacity.
        result = read_surface(stream, vertices_in_file, &tables->surfaces[i]);
    }
    if (result == LOD_OK) {
        tables->vertex_count = vertices_in_file;
        tables->surface_count = surfaces_in_file;
    }
    return result;
}

// One reading: the result, the counts and distance, and the tables' bytes.
struct Reading {
    LodResult result = LOD_OK;
    int vertex_count = 0;
    int surface_count = 0;
    uint32_t distance_bits = 0;
    std::vector<LodVertex> vertices;
    std::vector<LodReadSurface> surfaces;
};

// Both readings start from identical marker bytes. Slots a reader never writes therefore compare
// equal, and any slot written differently shows up.
Reading read_with(LodResult (*reader)(const char *, LodReadTables *), const std::string &path,
                  int vertex_capacity, int surface_capacity)
{
    Reading reading;
    reading.vertices.resize(static_cast<size_t>(vertex_capacity));
    reading.surfaces.resize(static_cast<size_t>(surface_capacity));
    // What an earlier file left: the readers write over it, fully or in part.
    std::memset(reading.vertices.data(), 0xA5, reading.vertices.size() * sizeof(LodVertex));
    std::memset(reading.surfaces.data(), 0x5A, reading.surfaces.size() * sizeof(LodReadSurface));
    static LodReadBlocks blocks;
    LodReadTables tables = {reading.vertices.data(),
                            vertex_capacity,
                            reading.surfaces.data(),
                            nullptr,
                            surface_capacity,
                            &blocks,
                            -1.0f,
                            -1,
                            -1,
                            LOD_RECORD_FILE,
                            -1};
    reading.result = reader(path.c_str(), &tables);
    reading.vertex_count = tables.vertex_count;
    reading.surface_count = tables.surface_count;
    // The distance is copied as raw bits so that the comparison is exact, even for NaN.
    std::memcpy(&reading.distance_bits, &tables.switch_distance, sizeof reading.distance_bits);
    return reading;
}

// A record's fields, every one 32 bits wide, in hexadecimal.
template <typename Record>
std::string field_bits(const Record &record)
{
    // Each record must split evenly into 32-bit words, and each word is printed in hexadecimal.
    // For example, a float of 1.0 shows as 3f800000.
    static_assert(sizeof(Record) % sizeof(uint32_t) == 0, "records of 32-bit fields");
    uint32_t fields[sizeof(Record) / sizeof(uint32_t)];
    std::memcpy(fields, &record, sizeof fields);
    std::ostringstream text;
    text << std::hex;
    for (uint32_t field : fields) {
        text << ' ' << field;
    }
    return text.str();
}

template <typename Record>
std::string first_different_record(const char *what, const std::vector<Record> &block,
                                   const std::vector<Record> &scanf)
{
    // The two vectors are read with the same capacity, so they are the same length.
    for (size_t i = 0; i < block.size(); ++i) {
        if (std::memcmp(&block[i], &scanf[i], sizeof(Record)) != 0) {
            return std::string(what) + " " + std::to_string(i) + ":" + field_bits(block[i]) +
                   ", with fscanf:" + field_bits(scanf[i]);
        }
    }
    return "";
}

}  // namespace

// Records are compared only when the result, the counts and the distance agree. They are compared
// over the full capacity, so writes beyond the counts also show.
std::string reading_difference(const std::string &path, int vertex_capacity, int surface_capacity)
{
    const Reading block = read_with(lod_read_file, path, vertex_capacity, surface_capacity);
    const Reading scanf =
        read_with(lod_read_file_with_scanf, path, vertex_capacity, surface_capacity);
    std::ostringstream difference;
    if (block.result != scanf.result) {
        difference << "result " << block.result << ", with fscanf " << scanf.result;
    } else if (block.vertex_count != scanf.vertex_count ||
               block.surface_count != scanf.surface_count) {
        difference << "counts " << block.vertex_count << " " << block.surface_count
                   << ", with fscanf " << scanf.vertex_count << " " << scanf.surface_count;
    } else if (block.distance_bits != scanf.distance_bits) {
        difference << "distance differs";
    }
    if (!difference.str().empty()) {
        return difference.str();
    }
    const std::string vertices = first_different_record("vertex", block.vertices, scanf.vertices);
    return vertices.empty() ? first_different_record("surface", block.surfaces, scanf.surfaces)
                            : vertices;
}

LodResult lod_read_file_with_scanf(const char *path, LodReadTables *tables)
{
    // The counts and the default distance are set before opening, so an unopened file still leaves
    // defined values. After opening, the stream is closed on every path.
    tables->vertex_count = 0;
    tables->surface_count = 0;
    tables->switch_distance = LOD_DEFAULT_SWITCH_DISTANCE;
    std::FILE *stream = std::fopen(path, "r");
    if (stream == nullptr) {
        return LOD_CANNOT_OPEN;
    }
    LodResult result = read_header(stream, &tables->switch_distance);
    if (result == LOD_OK) {
        result = read_tables(stream, tables);
    }
    std::fclose(stream);
    return result;
}

}  // namespace lod_test
