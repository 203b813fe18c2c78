#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "standin_host.h"

namespace fuzz_support {

namespace fs = std::filesystem;

static fs::path working_directory;

static void remove_working_directory()
{
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(ignored), ignored);
    fs::remove_all(working_directory, ignored);
}

static void fail(const std::string &why)
{
    std::fprintf(stderr, "fuzz target: %s\n", why.c_str());
    std::exit(2);
}

void load(const char *deliverable)
{
    std::string error;
    const std::string path = std::string(VELTARO_PLUGIN_DIR) + "/" + deliverable + ".so";
    if (!standin::load_plugin(path, error))
        fail(error);
}

void start(const char *deliverable)
{
    // A fault the host witnesses ends the run, so libFuzzer keeps its input.
    standin::set_fault_mode(standin::FaultMode::abort);
    load(deliverable);
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        fail("cannot silence standard output");

    std::error_code failure;
    working_directory =
        fs::temp_directory_path(failure) / ("veltaro-fuzz-" + std::string(deliverable) + "-" +
                                            std::to_string(static_cast<long>(getpid())));
    fs::create_directories(working_directory / "plugins", failure);
    fs::current_path(working_directory, failure);
    if (failure)
        fail("cannot make the working directory " + working_directory.string());
    std::atexit(remove_working_directory);
}

void write_file(const char *name, const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(name, "wb");
    if (file == nullptr)
        fail(std::string("cannot write ") + name);
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        fail(std::string("cannot write ") + name);
    std::fclose(file);
}

void copy_example(const char *name)
{
    std::ifstream in(std::string(VELTARO_EXAMPLE_DATA_DIR) + "/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        fail(std::string("no example file ") + name);
    write_file(name, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

size_t find(const uint8_t *data, size_t size, const char *separator)
{
    const size_t length = std::strlen(separator);
    for (size_t at = 0; at + length <= size; ++at) {
        if (std::memcmp(data + at, separator, length) == 0)
            return at;
    }
    return size;
}

}  // namespace fuzz_support
