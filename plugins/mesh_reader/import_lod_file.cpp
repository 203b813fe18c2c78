/* mesh_reader: opens one LOD mesh file as a new host object. */
#include <stdio.h>
#include <string.h>

#include "lod_reader.h"
#include "plugin_frame.h"

enum {
    LOD_READ_MAX_VERTICES = 15500,
    LOD_READ_MAX_SURFACES = 4000
};

static LodVertex lod_read_vertices[LOD_READ_MAX_VERTICES];
static LodReadSurface lod_read_surfaces[LOD_READ_MAX_SURFACES];
static int lod_surface_count;
static float lod_switch_distance;

static HostObject *import_lod_file(const char *path);

extern const PluginRow plugin_row =
    plugin_file_importer("LOD", ".lod", "Veltaro .LOD files", import_lod_file,
                         ".LOD importer ver 1.0a", "LOD Import Plugin - Version 1.0a");

static const char identity_url[] =
    "1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0";

/* Reads the tables that follow the distance and builds the object; null when
 * the file breaks the format or the tables' limits, or the host gives no
 * object. */
static HostObject *lod_read_shape(FILE *stream)
{
    int vertex_count = 0;
    if (!lod_read_tables(stream, lod_read_vertices, LOD_READ_MAX_VERTICES, &vertex_count,
                         lod_read_surfaces, LOD_READ_MAX_SURFACES, &lod_surface_count))
        return NULL;
    int material_refused = 0;
    HostObject *object = lod_build_object(lod_read_vertices, vertex_count, lod_read_surfaces,
                                          lod_surface_count, &material_refused);
    if (object != NULL)
        object_calc_normals(object);
    return object;
}

static HostObject *import_lod_file(const char *path)
{
    if (path == NULL || path[0] == '\0')
        return NULL;
    /* Only '/' separates; the host copies the name, so no copy is kept here. */
    const char *last_slash = strrchr(path, '/');
    const char *name = last_slash != NULL ? last_slash + 1 : path;

    FILE *stream = fopen(path, "r");
    if (stream == NULL) {
        windows_message_dialog("can't open file '%s' for reading", path);
        return NULL;
    }
    if (!lod_read_header(stream, &lod_switch_distance)) {
        windows_message_dialog("file %s is not a LOD file - 'LODShape' header not found", path);
        fclose(stream);
        return NULL;
    }
    display_message("Loading LOD file...");
    HostObject *object = lod_read_shape(stream);
    if (object == NULL) {
        windows_message_dialog("LOD import failed");
        display_message("import failed");
        fclose(stream);
        return NULL;
    }
    char key[LOD_KEY_TEXT_SIZE];
    lod_switch_key_text(key, lod_switch_distance);
    object_set_userdata(object, key);
    object_set_name(object, name);
    object_set_url(object, identity_url);
    display_message("Done.");
    fclose(stream);
    return object;
}
