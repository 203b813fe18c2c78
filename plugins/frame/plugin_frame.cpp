#include "plugin_frame.h"

extern "C" int HostPluginInit(void)
{
    (void)host_get_version_number(); /* any host version is accepted */
    switch (plugin_row.kind) {
    case PLUGIN_FILE_EXPORTER:
        host_register_file_exporter(plugin_row.name, plugin_row.extension, plugin_row.description,
                                    plugin_row.exporter, plugin_row.version_text);
        break;
    case PLUGIN_FILE_IMPORTER:
        host_register_file_importer(plugin_row.name, plugin_row.extension, plugin_row.description,
                                    plugin_row.importer, plugin_row.version_text);
        break;
    case PLUGIN_TOOLS_COMMAND:
        host_add_command(plugin_row.command_name, plugin_row.command);
        host_add_tools_menu_item(plugin_row.menu_label, plugin_row.menu_command_line,
                                 plugin_row.menu_help);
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
    return plugin_row.about;
}

ObjectContents plugin_read_contents(HostObject *object)
{
    ObjectContents contents = {0, 0, nullptr, nullptr, nullptr};
    int unused_count = 0;
    host_object_get_contents(object, &contents.vertex_count, &unused_count, &contents.child_count,
                             &contents.vertices, &contents.surfaces, &contents.children);
    return contents;
}
