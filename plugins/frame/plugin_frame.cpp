/*
 * The plugin's entry points for the host. Init registers one feature chosen by PLUGIN_ROW's kind
 * (a file exporter, a file importer, or a command with a Tools menu item), and About returns
 * PLUGIN_ROW's text.
 */
#include "plugin_frame.h"

extern "C" int HostPluginInit(void)
{
    (void)host_get_version_number(); /* any host version is accepted */
    // A kind outside these three cases registers nothing, and init still returns 0.
    switch (PLUGIN_ROW.kind) {
    case PLUGIN_FILE_EXPORTER:
        host_register_file_exporter(PLUGIN_ROW.name, PLUGIN_ROW.extension, PLUGIN_ROW.description,
                                    PLUGIN_ROW.exporter, PLUGIN_ROW.version_text);
        break;
    case PLUGIN_FILE_IMPORTER:
        host_register_file_importer(PLUGIN_ROW.name, PLUGIN_ROW.extension, PLUGIN_ROW.description,
                                    PLUGIN_ROW.importer, PLUGIN_ROW.version_text);
        break;
    case PLUGIN_TOOLS_COMMAND:
        host_add_command(PLUGIN_ROW.command_name, PLUGIN_ROW.command);
        host_add_tools_menu_item(PLUGIN_ROW.menu_label, PLUGIN_ROW.menu_command_line,
                                 PLUGIN_ROW.menu_help);
        break;
    }
    return 0;
}

extern "C" int HostPluginExit(void)
{
    return 0;
}

extern "C" const char *HostPluginAbout(void)
{
    return PLUGIN_ROW.about;
}

ObjectContents plugin_read_contents(HostObject *object)
{
    ObjectContents contents = {0, 0, nullptr, nullptr, nullptr};
    // The host's second count is read here and dropped. The contents keep only the vertex and
    // child counts and the three lists, which start as zero and null.
    int unused_count = 0;
    host_object_get_contents(object, &contents.vertex_count, &unused_count, &contents.child_count,
                             &contents.vertices, &contents.surfaces, &contents.children);
    return contents;
}
