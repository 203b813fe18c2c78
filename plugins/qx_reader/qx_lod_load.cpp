/* Loading the LOD mesh file of one level number of a QX model, with the
 * texture of its largest texture index. */
#include <cstring>

#include "qx_reader.h"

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

/* The object of a file read whole into *object, with its texture.
 * LOD_TEXTURE_BEYOND_TABLE (printed) when a texture index is beyond the
 * texture table, LOD_SURFACE_REFUSED (printed) or LOD_NO_OBJECT when the host
 * does not give a surface its material or does not give the object. */
static LodResult qx_lod_build(QxImport *qx, const LodReadTables *tables, HostObject **object)
{
    *object = nullptr;
    unsigned int largest_texture_index = 0;
    for (int i = 0; i < tables->surface_count; ++i) {
        if (tables->surfaces[i].texture_index > largest_texture_index) {
            largest_texture_index = tables->surfaces[i].texture_index;
        }
    }
    if (largest_texture_index >= QX_MAX_TEXTURES) {
        printf("error: LOD file texture index %u beyond %d\r\n", largest_texture_index,
               QX_MAX_TEXTURES - 1);
        return LOD_TEXTURE_BEYOND_TABLE;
    }
    const LodResult built = lod_build_object(tables, object);
    if (built == LOD_SURFACE_REFUSED) {
        printf("error: the host did not give a surface its palette material\r\n");
    }
    if (built != LOD_OK) {
        return built;
    }
    /* A name an earlier import left at that index is used when this file
     * stores none there, kept as the target system does it. */
    if (largest_texture_index != 0) {
        qx_set_texture(*object, qx->texture_names[largest_texture_index]);
    }
    object_calc_normals(*object);
    return LOD_OK;
}

LodResult qx_load_lod_file(QxImport *qx, int level_number, HostObject **mesh)
{
    *mesh = nullptr;
    char file_name[QX_IMPORT_LOD_NAME_SIZE];
    int length =
        snprintf(file_name, sizeof file_name, QX_LOD_FILE_NAME_FORMAT, qx->base_path, level_number);
    if (length < 0 || (size_t)length >= sizeof file_name) {
        printf("error: LOD file name longer than %d characters\r\n", QX_IMPORT_LOD_NAME_SIZE - 1);
        windows_message_dialog("QX import failed");
        display_message("import failed");
        return LOD_NAME_TOO_LONG;
    }
    LodReadTables *tables = &qx->lod_tables;
    lod_read_tables_over(tables, qx->lod_vertices, LOD_QX_LOAD_MAX_VERTICES, qx->lod_surfaces,
                         qx->lod_built_surfaces, LOD_QX_LOAD_MAX_SURFACES, &qx->lod_blocks);
    const LodResult result = lod_read_file(file_name, tables);
    if (result == LOD_CANNOT_OPEN) {
        printf("error: can't open LOD file: %s\r\n", file_name);
        return result;
    }
    display_message("Loading LOD file...");
    if (result == LOD_NOT_LOD_FILE) {
        lod_show_not_lod_file(file_name);
        return result;
    }
    if (result != LOD_OK) {
        char reason[LOD_FAILURE_TEXT_SIZE];
        lod_read_failure_text(reason, result, tables);
        printf("error: LOD file %s refused: %s\r\n", file_name, reason);
    }
    const LodResult built = result == LOD_OK ? qx_lod_build(qx, tables, mesh) : result;
    if (built != LOD_OK) {
        windows_message_dialog("QX import failed");
        display_message("import failed");
        return built;
    }
    lod_name_object(*mesh, file_name, tables->switch_distance);
    return LOD_OK;
}
