// The QX importer on a QX file and the mesh file of its level 1: the input
// is the QX file, then "%%LOD%%" and the mesh file (none without the mark).
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "standin_host.h"

static const char MESH_MARK[] = "%%LOD%%";

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz_support::start("qx_reader", argc, argv);
    // The importer keeps its texture table and some model entries from one
    // import to the next: put back as loaded, it gives each input's result
    // as that input alone gives it.
    fuzz_support::keep_as_loaded(fuzz_support::plugin_path("qx_reader"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_support::back_as_loaded();
    const fuzz_support::OneInput input;
    const size_t qx_size = fuzz_support::find(data, size, MESH_MARK);
    fuzz_support::write_file("scene.qx", data, qx_size);
    if (qx_size < size) {
        const size_t mesh_start = qx_size + std::strlen(MESH_MARK);
        fuzz_support::write_file("scene001.lod", data + mesh_start, size - mesh_start);
    } else {
        std::remove("scene001.lod");
    }
    std::vector<HostObject *> imported;
    standin::run_importer("QX", "scene.qx", imported);
    return 0;
}
