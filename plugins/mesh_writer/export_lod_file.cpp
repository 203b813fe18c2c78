/* mesh_writer: exports the one selected object as an LOD mesh file. */
#include <stdio.h>

#include "lod_writer.h"
#include "plugin_frame.h"

static int export_lod_file(const char *path, HostObject *passed_object);

extern const PluginRow plugin_row =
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
        if (selection != NULL)
            list_free(&selection);
        return 0;
    }
    HostObject *object = (HostObject *)selection->item;

    if (path == NULL || path[0] == '\0' || !lod_check_object(object)) {
        list_free(&selection);
        return 0;
    }
    FILE *stream = fopen(path, "wb");
    if (stream == NULL) {
        windows_message_dialog("can't open file '%s' for writing", path);
        list_free(&selection);
        return 0;
    }
    int written = lod_output_object(stream, object);
    int closed = fclose(stream) == 0;
    list_free(&selection);
    if (!written || !closed) {
        windows_message_dialog("error writing file '%s'", path);
        return 0;
    }
    return 1;
}
