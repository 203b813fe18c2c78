// LOD mesh files for the tests: their builder, and the one table of files
// that every reader of the format reads the same way: the reading core, the
// LOD importer and the QX importer's level meshes.
#ifndef TESTS_SUPPORT_LOD_FILES_H
#define TESTS_SUPPORT_LOD_FILES_H

#include <string>
#include <utility>
#include <vector>

#include "lod_mesh.h"

namespace test_support {

const char *const CRLF = "\r\n";
const char *const LF = "\n";

// An LOD mesh file: the header with the distance line, then the vertex
// lines and the surface lines with their counts, each line ended by line_end.
std::string lod_file(const std::string &distance, const std::vector<std::string> &vertices,
                     const std::vector<std::string> &surfaces, const std::string &line_end);
// The same with another word than "LODShape" in the header.
std::string lod_file_with_word(const std::string &word, const std::string &distance,
                               const std::vector<std::string> &vertices,
                               const std::vector<std::string> &surfaces,
                               const std::string &line_end);

// Vertex lines whose x is the vertex's number and whose u is that number
// and a half: "7 0 0 0 0 0 7.5 0.25".
std::vector<std::string> numbered_vertices(int count);

// The tables a reader reads a file into, and the reader's name.
struct LodLimits {
    const char *name;
    int vertices;
    int surfaces;
};
const LodLimits LOD_IMPORT_LIMITS = {"LodImporter", LOD_IMPORT_MAX_VERTICES,
                                     LOD_IMPORT_MAX_SURFACES};
const LodLimits LOD_QX_LOAD_LIMITS = {"QxLevelMesh", LOD_QX_LOAD_MAX_VERTICES,
                                      LOD_QX_LOAD_MAX_SURFACES};

// Every file of the table that reads says this distance, and its vertices
// are numbered_vertices.
const float LOD_CASE_DISTANCE = 250.0f;
const char *const LOD_CASE_KEY = "lodGate_2=250.0000000";

struct LodFileCase {
    LodFileCase(std::string case_name, std::string file_text, LodResult expected, int vertices_read,
                int surfaces_read, std::string reason = "", std::string printed = "")
        : name(std::move(case_name)), text(std::move(file_text)), result(expected),
          vertices(vertices_read), surfaces(surfaces_read), why(std::move(reason)),
          qx_printed(std::move(printed))
    {}

    std::string name;
    std::string text;  // the file's bytes
    LodResult result = LOD_OK;
    // For LOD_OK: the vertices and surfaces read (0 otherwise).
    int vertices = 0;
    int surfaces = 0;
    // Otherwise why, as the reading core says it (lod_read_failure_text)
    // and the QX importer prints it.
    std::string why;
    // What the QX importer prints where it is not the reading core's reason.
    std::string qx_printed;
};

// The files read into tables of limits: whole ones, ones that fill the
// tables and ones just past them, and ones that break the format.
std::vector<LodFileCase> lod_file_cases(const LodLimits &limits);

}  // namespace test_support

#endif
