/* A deliverable built only for the host's tests: the shared frame with a
 * Tools-menu command, so the loader, the frame and the host's `host` Tcl
 * command can be checked without any real deliverable. */
#include <cstdio>

#include "plugin_frame.h"

static void test_plugin_command(void)
{
    printf("test_plugin_command ran\n");
    display_message("test_plugin_command ran");
}

extern const PluginRow PLUGIN_ROW = plugin_tools_command(
    "test_plugin_command", test_plugin_command, "TestPlugin", "host test_plugin_command",
    "runs the test command", "Test Plugin - Version 1.0");
