// The QX exporter over the example tank's scene whose objects carry the
// input's texts: NUL-separated fields, three per object in the order of a
// walk of the world's tree (name, data string, URL text); an object without
// its fields keeps what the import gave it.
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "standin_host.h"

static void collect(HostObject *object, std::vector<HostObject *> &objects)
{
    for (HostObject *child : standin::object_children(object)) {
        objects.push_back(child);
        collect(child, objects);
    }
}

static void start_target()
{
    fuzz_support::start("qx_writer");
    fuzz_support::load("qx_reader");
    const char *const files[] = {"tank.qx", "tank001.lod", "tank002.lod", "tank003.lod"};
    for (const char *name : files)
        fuzz_support::copy_example(name);
    std::filesystem::create_directory("out");
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start_target();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    standin::reset_scene();
    std::vector<HostObject *> imported;
    if (!standin::run_importer("QX", "tank.qx", imported))
        return 0;
    std::vector<HostObject *> objects;
    collect(host_get_world(), objects);

    const std::string input(reinterpret_cast<const char *>(data), size);
    size_t field_start = 0;
    for (size_t field = 0; field_start <= input.size() && field / 3 < objects.size(); ++field) {
        size_t field_end = input.find('\0', field_start);
        if (field_end == std::string::npos)
            field_end = input.size();
        const std::string text = input.substr(field_start, field_end - field_start);
        HostObject *object = objects[field / 3];
        switch (field % 3) {
        case 0: object_set_name(object, text.c_str()); break;
        case 1: object_set_userdata(object, text.c_str()); break;
        default: object_set_url(object, text.c_str()); break;
        }
        field_start = field_end + 1;
    }
    standin::run_exporter("QX", "out/scene.QX", host_get_world());
    return 0;
}
