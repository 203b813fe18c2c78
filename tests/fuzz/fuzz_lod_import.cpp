// The LOD importer on one LOD mesh file: the input.
#include <vector>

#include "fuzz_support.h"
#include "standin_host.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz_support::start("mesh_reader", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz_support::OneInput input;
    fuzz_support::write_file("mesh.lod", data, size);
    std::vector<HostObject *> imported;
    standin::run_importer("LOD", "mesh.lod", imported);
    return 0;
}
