// A plug-in with the right exports that imports a function the host interface
// does not have, and a function from a DLL that is not part of Windows.
#include "host.h"

extern "C" __declspec(dllimport) int host_secret_function(void);
extern "C" __declspec(dllimport) int runtime_helper(void);

extern "C" int HostPluginInit(void)
{
    return host_secret_function() + runtime_helper();
}

extern "C" int HostPluginExit(void)
{
    return 0;
}

extern "C" const char *HostPluginAbout(void)
{
    return "bad imports";
}
