/* Loading the LOD mesh file of one level number of a QX model, with the
 * texture of its largest texture index. */
#include <cstring>

#include "lod_reader.h"
#include "qx_reader.h"

static LodVertex qx_lod_vertices[QX_LOD_MAX_VERTICES];
static LodReadSurface qx_lod_surfaces[QX_LOD_MAX_SURFACES];

/* Splits the texture path at its last '/'; a path without one gives no texture. */
static void qx_set_texture(HostObject *object, const char *texture_path)
{
    const char *slash = strrchr(texture_path, '/');
    if (slash == nullptr) {
        return;
    }
    char directory[QX_NAME_SIZE];
    size_t directory_length = (size_t)(slash - texture_path) + 1;
    memcpy(directory, texture_path, directory_length);
    directory[directory_length] = '\0';
    search_and_set_texture(object, directory, slash + 1);
}

HostObject *qx_lod_read_shape(QxImport *qx, FILE *stream)
{
    int vertex_count = 0;
    int lod_surface_count = 0;
    if (!lod_read_tables(stream, qx_lod_vertices, QX_LOD_MAX_VERTICES, &vertex_count,
                         qx_lod_surfaces, QX_LOD_MAX_SURFACES, &lod_surface_count)) {
        printf("error: LOD file refused: an item that does not convert, a negative count, "
               "more than %d vertices or %d surfaces, or corners past the vertices\r\n",
               QX_LOD_MAX_VERTICES, QX_LOD_MAX_SURFACES);
        return nullptr;
    }
    unsigned int largest_texture_index = 0;
    for (int i = 0; i < lod_surface_count; ++i) {
        if (qx_lod_surfaces[i].texture_index > largest_texture_index) {
            largest_texture_index = qx_lod_surfaces[i].texture_index;
        }
    }
    if (largest_texture_index >= QX_MAX_TEXTURES) {
        printf("error: LOD file texture index %u beyond %d\r\n", largest_texture_index,
               QX_MAX_TEXTURES - 1);
        return nullptr;
    }
    int material_refused = 0;
    HostObject *object = lod_build_object(qx_lod_vertices, vertex_count, qx_lod_surfaces,
                                          lod_surface_count, &material_refused);
    if (material_refused) {
        printf("error: the host did not give a surface its palette material\r\n");
        qx->material_refused = 1;
    }
    if (object == nullptr) {
        return nullptr;
    }
    /* A name an earlier import left at that index is used when this file
     * stores none there, kept as the target system does it. */
    if (largest_texture_index != 0) {
        qx_set_texture(object, qx->texture_names[largest_texture_index]);
    }
    object_calc_normals(object);
    return object;
}

HostObject *qx_load_lod_file(QxImport *qx, int level_number)
{
    char file_name[QX_IMPORT_LOD_NAME_SIZE];
    int length = snprintf(file_name, sizeof file_name, "%s%.3d.lod", qx->base_path, level_number);
    if (length < 0 || (size_t)length >= sizeof file_name) {
        printf("error: LOD file name longer than %d characters\r\n", QX_IMPORT_LOD_NAME_SIZE - 1);
        windows_message_dialog("QX import failed");
        display_message("import failed");
        return nullptr;
    }
    const char *slash = strrchr(file_name, '/');
    const char *object_name = slash != nullptr ? slash + 1 : file_name;

    FILE *stream = fopen(file_name, "r");
    if (stream == nullptr) {
        printf("error: can't open LOD file: %s\r\n", file_name);
        return nullptr;
    }
    float lod_switch_distance = 0.0f;
    display_message("Loading LOD file...");
    if (!lod_read_header(stream, &lod_switch_distance)) {
        windows_message_dialog("file %s is not a LOD file - 'LODShape' header not found",
                               file_name);
        fclose(stream);
        return nullptr;
    }
    HostObject *object = qx_lod_read_shape(qx, stream);
    if (object == nullptr) {
        windows_message_dialog("QX import failed");
        display_message("import failed");
        fclose(stream);
        return nullptr;
    }
    char key[LOD_KEY_TEXT_SIZE];
    lod_switch_key_text(key, lod_switch_distance);
    object_set_userdata(object, key);
    object_set_name(object, object_name);
    fclose(stream);
    return object;
}
