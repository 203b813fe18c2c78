/*
 * Gives the LOD tests a fresh scene with the mesh_writer and mesh_reader plugins loaded after the
 * base set-up. It also builds their fixed inputs: palette materials, a triangle and a unit cube
 * with normals and corner u, v. The exporter and importer named "LOD" are run through standin.
 * export_selected makes the object the whole selection before exporting it.
 */
#include "lod_fixture.h"

#include <filesystem>

namespace lod_test {

void LodHostTest::SetUp()
{
    HostTest::SetUp();
    test_support::ensure_plugin_loaded("mesh_writer");
    test_support::ensure_plugin_loaded("mesh_reader");
}

// The texture index and colour_high are set before the material enters the palette, and the name
// is set after the index is taken.
int add_material(unsigned int rgb, float texture_index, float colour_high, const char *name)
{
    HostMaterial *material = new_material_rgb(rgb);
    material->texture_index = texture_index;
    material->colour_high = colour_high;
    const int index = host_palette_get_new_material_index(material);
    host_material_set_name(material, name);
    return index;
}

HostObject *make_triangle(const char *name)
{
    HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, name, nullptr);
    test_support::add_vertex(object, 0, 0, 0);
    test_support::add_vertex(object, 1, 0, 0);
    test_support::add_vertex(object, 0, 1, 0);
    const int grey = add_material(0x808080, 0, 0, nullptr);
    HostSurface *surface = test_support::add_surface(object, {0, 1, 2}, {0, 1, 0}, {0, 0, 1}, grey);
    surface_set_twosided(surface, 1);
    surface->normal_x = 0;
    surface->normal_y = 0;
    surface->normal_z = 1;
    object_set_userdata(object, "lodGate_2=250");
    return object;
}

HostObject *make_cube(const char *name)
{
    HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, name, nullptr);
    // Bits 0, 1 and 2 of i are x, y and z. For example, i = 6 (binary 110) gives the vertex (0, 1,
    // 1).
    for (int i = 0; i < 8; ++i) {
        test_support::add_vertex(object, float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    }
    struct Face {
        int corners[4];
        float normal[3];
    };
    // Each face lists its four corner indices and an outward normal. For example, the first face
    // uses 0, 2, 3 and 1, the four z = 0 corners, with normal (0, 0, -1).
    const Face faces[6] = {
        {{0, 2, 3, 1}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}},  {{0, 1, 5, 4}, {0, -1, 0}},
        {{2, 6, 7, 3}, {0, 1, 0}},  {{0, 4, 6, 2}, {-1, 0, 0}}, {{1, 3, 7, 5}, {1, 0, 0}},
    };
    const int material = add_material(0x204060, 2, 0.25f, "0,12,01");
    for (const Face &face : faces) {
        HostSurface *surface = test_support::add_surface(
            object, {face.corners[0], face.corners[1], face.corners[2], face.corners[3]},
            {0, 1, 1, 0}, {0, 0, 1, 1}, material);
        surface->normal_x = face.normal[0];
        surface->normal_y = face.normal[1];
        surface->normal_z = face.normal[2];
    }
    return object;
}

int export_selected(HostObject *object, const std::string &path)
{
    standin::select_objects({object});
    return standin::run_exporter("LOD", path, object);
}

HostObject *import_lod(const std::string &path)
{
    std::vector<HostObject *> imported;
    // Returns null if the importer fails or gives no object. Otherwise only the first imported
    // object is returned.
    if (!standin::run_importer("LOD", path, imported) || imported.empty()) {
        return nullptr;
    }
    return imported.front();
}

}  // namespace lod_test
