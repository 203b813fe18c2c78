// The level-of-detail preview command over a scene that the input builds
// (scene_script.h), with the input's T record as the settings file (none
// without one). The command may change the visibility of objects alone.
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "scene_script.h"
#include "standin_host.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz_support::start("lodgate_2", argc, argv);
    fuzz_support::InWorkingFolder here;
    // The command has the host run this script first; an empty one does nothing.
    fuzz_support::write_text("plugins/lodGate_2.tcl", "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz_support::OneInput input;
    const scene_script::Built built = scene_script::build(data, size);
    if (built.has_settings) {
        fuzz_support::write_text("lodGate_2.tmp", built.settings);
    } else {
        std::remove("lodGate_2.tmp");
    }
    const std::string before = scene_script::state_of_world(false);
    standin::run_command("lodgate_plugin");
    if (scene_script::state_of_world(false) != before) {
        fuzz_support::finding("the preview changed more than the visibility of objects");
    }
    return 0;
}
