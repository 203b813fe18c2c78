// The LOD reading core as it read with fscanf alone, item after item from
// the stream: the reference that the block reader, which converts plain
// numbers itself, is compared with, result, counts and table bits.
#ifndef TESTS_LOD_MESH_LOD_SCANF_READER_H
#define TESTS_LOD_MESH_LOD_SCANF_READER_H

#include <string>

#include "lod_reader.h"

namespace lod_test {

// As lod_read_file: the same results, and the same table entries written,
// also on the way to a failure.
LodResult lod_read_file_with_scanf(const char *path, LodReadTables *tables);

// Reads the file with lod_read_file and with lod_read_file_with_scanf into
// tables of these capacities, filled alike beforehand: "" when the results,
// counts, distances and every bit of the tables agree, else the first
// difference.
std::string reading_difference(const std::string &path, int vertex_capacity, int surface_capacity);

}  // namespace lod_test

#endif
