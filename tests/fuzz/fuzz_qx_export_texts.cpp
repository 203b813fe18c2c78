// The QX exporter over a scene that the input builds (scene_script.h): its
// tree, names, data strings, URL texts and geometry, null texts included.
// It writes "out/" and the input's P record (else "out/scene.QX") from the
// world (or the object of the X record). The export must leave the scene as
// it was, and what it wrote must read back by the rule of exports that read
// back (fuzz_support::qx_export_reads_back), through the real QX importer.
#include <string>

#include "fuzz_support.h"
#include "scene_script.h"
#include "standin_host.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz_support::start("qx_writer", argc, argv);
    fuzz_support::load("qx_reader");
    fuzz_support::keep_as_loaded(fuzz_support::plugin_path("qx_reader"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz_support::OneInput input;
    const scene_script::Built built = scene_script::build(data, size);
    const std::string path = fuzz_support::export_path(built.has_path ? built.path : "scene.QX");
    if (path.empty()) {
        return 0;
    }
    const robustness::SceneRecord scene = built.exported == host_get_world()
                                              ? robustness::record_scene(built.exported)
                                              : robustness::record_object(built.exported);
    const int result = fuzz_support::export_leaving_scene("QX", path, built.exported);
    fuzz_support::qx_export_reads_back(scene, path, result);
    return 0;
}
