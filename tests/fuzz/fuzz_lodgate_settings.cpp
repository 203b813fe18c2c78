// The level-of-detail preview command on a settings file, the input, over
// the example tank's scene.
#include <vector>

#include "fuzz_support.h"
#include "standin_host.h"

static void import_example_scene()
{
    fuzz_support::load("qx_reader");
    const char *const files[] = {"tank.qx", "tank001.lod", "tank002.lod", "tank003.lod"};
    for (const char *name : files)
        fuzz_support::copy_example(name);
    // The command has the host run this script first; an empty one does nothing.
    fuzz_support::write_file("plugins/lodGate_2.tcl", nullptr, 0);
    std::vector<HostObject *> imported;
    standin::run_importer("QX", "tank.qx", imported);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start("lodgate_2");
    import_example_scene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_support::write_file("lodGate_2.tmp", data, size);
    standin::run_command("lodgate_plugin");
    return 0;
}
