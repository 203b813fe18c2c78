/* The frame every deliverable shares: its three exports register the one
 * row below with the host. Each deliverable defines plugin_row. */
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

extern const PluginRow plugin_row;

#endif
