/* A module that lacks HostPluginExit: the host must refuse it. */
#include "host.h"

extern "C" PLUGIN_EXPORT int HostPluginInit(void)
{
    host_add_command("incomplete_plugin_command", 0);
    return 0;
}

extern "C" PLUGIN_EXPORT const char *HostPluginAbout(void)
{
    return "Incomplete Plugin";
}
