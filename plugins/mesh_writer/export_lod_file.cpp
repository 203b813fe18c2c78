/* mesh_writer: exports the one selected object as an LOD mesh file. */
#include "lod_writer.h"
#include "plugin_frame.h"

static int export_lod_file(const char *path, HostObject *passed_object);

/* Printed once per vertex written. */
static const char MESH_WRITER_VERTEX_MESSAGE[] =
    "normals are now stored in the SVertex structure\n";

extern const PluginRow PLUGIN_ROW =
    plugin_file_exporter("LOD", ".lod", "LOD", export_lod_file, "level of detail plugin",
                         "LOD Export Plugin - Version 1.0a");

/* The host passes an object, but the export is always of the selection. */
static int export_lod_file(const char *path, HostObject *passed_object)
{
    (void)passed_object;
    HostList *selection = host_selection_get_objects();
    int selected = list_count(selection);
    if (selected >= 2) {
        windows_message_dialog("only one object may be selected for export");
        list_free(&selection);
        return 0;
    }
    if (selected < 1) {
        windows_message_dialog("an object must be selected for export");
        if (selection != nullptr) {
            list_free(&selection);
        }
        return 0;
    }
    HostObject *object = (HostObject *)selection->item;

    int written = 0;
    if (path != nullptr && path[0] != '\0') {
        written = lod_write_file(path, object, MESH_WRITER_VERTEX_MESSAGE) == LOD_OK;
    }
    list_free(&selection);
    return written;
}
