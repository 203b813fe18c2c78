/* The frame every deliverable shares: its three exports register the one
 * row below with the host. Each deliverable defines plugin_row with one of
 * the constructors below. The frame also reads an object's contents for the
 * deliverables that walk the scene. */
#ifndef PLUGINS_FRAME_PLUGIN_FRAME_H
#define PLUGINS_FRAME_PLUGIN_FRAME_H

#include "host.h"

typedef enum PluginKind {
    PLUGIN_FILE_EXPORTER,
    PLUGIN_FILE_IMPORTER,
    PLUGIN_TOOLS_COMMAND
} PluginKind;

typedef struct PluginRow {
    PluginKind kind;
    /* File exporter or importer: name, extension, description, version text. */
    const char *name;
    const char *extension;
    const char *description;
    HostExporterCallback exporter;
    HostImporterCallback importer;
    const char *version_text;
    /* Tools command: registered first, then its menu entry. */
    const char *command_name;
    HostCommandFunction command;
    const char *menu_label;
    const char *menu_command_line;
    const char *menu_help;
    /* Returned by HostPluginAbout. */
    const char *about;
} PluginRow;

/* One constructor per kind, taking what the host calls receive in the order
 * they receive it, then the About text: a row holds only its own kind's
 * fields. */
/* The fields both file kinds share. */
constexpr PluginRow plugin_file_row(PluginKind kind, const char *name, const char *extension,
                                    const char *description, const char *version_text,
                                    const char *about)
{
    PluginRow row{};
    row.kind = kind;
    row.name = name;
    row.extension = extension;
    row.description = description;
    row.version_text = version_text;
    row.about = about;
    return row;
}

constexpr PluginRow plugin_file_exporter(const char *name, const char *extension,
                                         const char *description, HostExporterCallback callback,
                                         const char *version_text, const char *about)
{
    PluginRow row =
        plugin_file_row(PLUGIN_FILE_EXPORTER, name, extension, description, version_text, about);
    row.exporter = callback;
    return row;
}

constexpr PluginRow plugin_file_importer(const char *name, const char *extension,
                                         const char *description, HostImporterCallback callback,
                                         const char *version_text, const char *about)
{
    PluginRow row =
        plugin_file_row(PLUGIN_FILE_IMPORTER, name, extension, description, version_text, about);
    row.importer = callback;
    return row;
}

/* The command is registered first, then its Tools-menu entry. */
constexpr PluginRow plugin_tools_command(const char *command_name, HostCommandFunction command,
                                         const char *menu_label, const char *menu_command_line,
                                         const char *menu_help, const char *about)
{
    PluginRow row{};
    row.kind = PLUGIN_TOOLS_COMMAND;
    row.command_name = command_name;
    row.command = command;
    row.menu_label = menu_label;
    row.menu_command_line = menu_command_line;
    row.menu_help = menu_help;
    row.about = about;
    return row;
}

extern const PluginRow PLUGIN_ROW;

/* What the host tells of an object's contents: its counts and its lists,
 * which the host owns. */
typedef struct ObjectContents {
    int vertex_count;
    int child_count;
    HostList *vertices;
    HostList *surfaces;
    HostList *children;
} ObjectContents;

ObjectContents plugin_read_contents(HostObject *object);

#endif
