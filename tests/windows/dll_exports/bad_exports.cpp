// A plug-in whose export table is wrong in the two ways a DLL goes wrong in
// practice: an extra exported helper, and (on 32-bit) a stdcall entry point
// whose exported name is decorated as HostPluginExit@0. (host.h is left out:
// it declares the entry points as they must be.)
extern "C" {
__declspec(dllexport) int plugin_helper(void);
__declspec(dllexport) int HostPluginInit(void);
__declspec(dllexport) int __stdcall HostPluginExit(void);
__declspec(dllexport) const char *HostPluginAbout(void);
}

extern "C" __declspec(dllexport) int plugin_helper(void)
{
    return 1;
}

extern "C" __declspec(dllexport) int HostPluginInit(void)
{
    return 0;
}

extern "C" __declspec(dllexport) int __stdcall HostPluginExit(void)
{
    return 0;
}

extern "C" __declspec(dllexport) const char *HostPluginAbout(void)
{
    return "bad exports";
}
