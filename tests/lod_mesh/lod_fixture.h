// Shared set-up of the LOD mesh tests: both deliverables loaded into a fresh
// scene, and shortcuts for the objects, materials and calls the tests use.
#ifndef TESTS_LOD_MESH_LOD_FIXTURE_H
#define TESTS_LOD_MESH_LOD_FIXTURE_H

#include <string>
#include <vector>

#include "test_support.h"

namespace lod_test {

class LodHostTest : public test_support::HostTest {
  protected:
    void SetUp() override;
    test_support::TempDir temp_;
};

// A palette material as the importers leave it; returns its palette index.
int add_material(unsigned int rgb, float texture_index, float colour_high, const char *name);

// The triangle of the format's example: vertices (0,0,0), (1,0,0), (0,1,0),
// corner u, v (0,0), (1,0), (0,1), two-sided, normal (0,0,1), grey material,
// data string lodGate_2=250.
HostObject *make_triangle(const char *name);

// A unit cube: 8 vertices, 6 four-corner surfaces with normals set.
HostObject *make_cube(const char *name);

// Selects the object alone and runs the "LOD" exporter with it.
int export_selected(HostObject *object, const std::string &path);

// Runs the "LOD" importer; the imported object, or null.
HostObject *import_lod(const std::string &path);

using test_support::crlf_lines;
using test_support::open_descriptor_count;

}  // namespace lod_test

#endif
