/* mesh_reader: opens one LOD mesh file as a new host object. */
#include "lod_reader.h"
#include "plugin_frame.h"

/* The importer's tables: one file at a time. */
static LodVertex lod_read_vertices[LOD_IMPORT_MAX_VERTICES];
static LodReadSurface lod_read_surfaces[LOD_IMPORT_MAX_SURFACES];
static LodReadTables lod_import = {lod_read_vertices,
                                   LOD_IMPORT_MAX_VERTICES,
                                   lod_read_surfaces,
                                   LOD_IMPORT_MAX_SURFACES,
                                   LOD_DEFAULT_SWITCH_DISTANCE,
                                   0,
                                   0,
                                   LOD_RECORD_FILE,
                                   -1};

static HostObject *import_lod_file(const char *path);

extern const PluginRow plugin_row =
    plugin_file_importer("LOD", ".lod", "Veltaro .LOD files", import_lod_file,
                         ".LOD importer ver 1.0a", "LOD Import Plugin - Version 1.0a");

static const char identity_url[] =
    "1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0";

/* The object of a file read whole; null when the host gives no object. */
static HostObject *lod_import_build(const LodReadTables *tables)
{
    HostObject *object = nullptr;
    if (lod_build_object(tables, &object) != LOD_OK)
        return nullptr;
    object_calc_normals(object);
    return object;
}

static HostObject *import_lod_file(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    LodReadTables *tables = &lod_import;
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
    HostObject *object = result == LOD_OK ? lod_import_build(tables) : nullptr;
    if (object == nullptr) {
        windows_message_dialog("LOD import failed");
        display_message("import failed");
        return nullptr;
    }
    lod_name_object(object, path, tables->switch_distance);
    object_set_url(object, identity_url);
    display_message("Done.");
    return object;
}
