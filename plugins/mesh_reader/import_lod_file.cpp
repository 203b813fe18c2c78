/* mesh_reader: opens one LOD mesh file as a new host object. */
#include "lod_reader.h"
#include "plugin_frame.h"

/* Everything one import keeps: one file at a time. In static storage for
 * its size. */
typedef struct MeshImport {
    LodVertex vertices[LOD_IMPORT_MAX_VERTICES];
    TABLE_GUARD(after_vertices);
    LodReadSurface surfaces[LOD_IMPORT_MAX_SURFACES];
    TABLE_GUARD(after_surfaces);
    HostSurface *built_surfaces[LOD_IMPORT_MAX_SURFACES];
    TABLE_GUARD(after_built_surfaces);
    LodReadBlocks blocks;
    LodReadTables tables;
} MeshImport;

static MeshImport mesh_import;

static HostObject *import_lod_file(const char *path);

extern const PluginRow PLUGIN_ROW =
    plugin_file_importer("LOD", ".lod", "Veltaro .LOD files", import_lod_file,
                         ".LOD importer ver 1.0a", "LOD Import Plugin - Version 1.0a");

/* The object of a file read whole; null when the host gives no object. */
static HostObject *mesh_import_build(const LodReadTables *tables)
{
    HostObject *object = nullptr;
    if (lod_build_object(tables, &object) != LOD_OK) {
        return nullptr;
    }
    object_calc_normals(object);
    return object;
}

static HostObject *import_lod_file(const char *path)
{
    if (path == nullptr || path[0] == '\0') {
        return nullptr;
    }
    MeshImport *import = &mesh_import;
    /* The guards between the tables (table_guard.h). */
    TABLE_GUARD_SET(import, after_vertices);
    TABLE_GUARD_SET(import, after_surfaces);
    TABLE_GUARD_SET(import, after_built_surfaces);
    LodReadTables *tables = &import->tables;
    lod_read_tables_over(tables, import->vertices, LOD_IMPORT_MAX_VERTICES, import->surfaces,
                         import->built_surfaces, LOD_IMPORT_MAX_SURFACES, &import->blocks);
    const LodResult result = lod_read_file(path, tables);
    if (result == LOD_CANNOT_OPEN) {
        windows_message_dialog("can't open file '%s' for reading", path);
        return nullptr;
    }
    if (result == LOD_NOT_LOD_FILE) {
        lod_show_not_lod_file(path);
        return nullptr;
    }
    display_message("Loading LOD file...");
    HostObject *object = result == LOD_OK ? mesh_import_build(tables) : nullptr;
    if (object == nullptr) {
        windows_message_dialog("LOD import failed");
        display_message("import failed");
        return nullptr;
    }
    lod_name_object(object, path, tables->switch_distance);
    object_set_url(object, LOD_IDENTITY_URL_TEXT);
    display_message("Done.");
    return object;
}
