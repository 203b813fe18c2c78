// The LOD exporter (mesh_writer) over a scene that the input builds
// (scene_script.h), the L records' objects selected. It writes "out/" and
// the input's P record (else "out/mesh.lod"). The export must leave the
// scene as it was, and what it wrote must read back by the rule of exports
// that read back (fuzz_support::lod_export_reads_back), through the real LOD
// importer.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene_script.h"
#include "standin_host.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz_support::start("mesh_writer", argc, argv);
    fuzz_support::load("mesh_reader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz_support::OneInput input;
    const scene_script::Built built = scene_script::build(data, size);
    const std::string path = fuzz_support::export_path(built.has_path ? built.path : "mesh.lod");
    if (path.empty()) {
        return 0;
    }
    // The export is of the one selected object, whatever the host passes.
    HostList *selection = host_selection_get_objects();
    const robustness::SceneRecord mesh =
        list_count(selection) == 1
            ? robustness::record_object(static_cast<HostObject *>(selection->item))
            : robustness::SceneRecord{};
    list_free(&selection);
    const int result = fuzz_support::export_leaving_scene("LOD", path, built.exported);
    fuzz_support::lod_export_reads_back(mesh, path, result);
    return 0;
}
