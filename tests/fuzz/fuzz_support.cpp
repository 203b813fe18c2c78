#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "scene_script.h"
#include "standin_host.h"

namespace fuzz_support {

namespace fs = std::filesystem;

static fs::path working_folder;

static void remove_working_folder()
{
    std::error_code ignored;
    fs::remove_all(working_folder, ignored);
}

static void fail(const std::string &why)
{
    std::fprintf(stderr, "fuzz target: %s\n", why.c_str());
    std::exit(2);
}

void finding(const std::string &what)
{
    std::fprintf(stderr, "fuzz target: finding: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string plugin_path(const char *deliverable)
{
    return std::string(VELTARO_PLUGIN_DIR) + "/" + deliverable + ".so";
}

void load(const char *deliverable)
{
    std::string error;
    if (!standin::load_plugin(plugin_path(deliverable), error))
        fail(error);
}

// libFuzzer reads its flags after LLVMFuzzerInitialize, from the arguments
// as this leaves them.
static void absolute_artifact_paths(int *argc, char ***argv)
{
    static std::vector<std::string> texts;
    static std::vector<char *> pointers;
    const std::string here = fs::current_path().string();
    bool has_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        for (const char *flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            const size_t length = std::strlen(flag);
            if (argument.compare(0, length, flag) != 0)
                continue;
            has_prefix = has_prefix || flag[1] == 'a';
            const std::string path = argument.substr(length);
            if (!path.empty() && path[0] != '/')
                argument = flag + here + "/" + path;
        }
        texts.push_back(argument);
    }
    if (!has_prefix)
        texts.push_back("-artifact_prefix=" + here + "/");
    for (std::string &text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = pointers.data();
}

void start(const char *deliverable, int *argc, char ***argv)
{
    // A fault the host witnesses ends the run, so libFuzzer keeps its input.
    standin::set_fault_mode(standin::FaultMode::abort);
    load(deliverable);
    if (argc && argv)
        absolute_artifact_paths(argc, argv);
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        fail("cannot silence standard output");

    std::error_code failure;
    working_folder =
        fs::temp_directory_path(failure) / ("veltaro-fuzz-" + std::string(deliverable) + "-" +
                                            std::to_string(static_cast<long>(getpid())));
    fs::create_directories(working_folder / "plugins", failure);
    if (failure)
        fail("cannot make the working folder " + working_folder.string());
    std::atexit(remove_working_folder);
}

InWorkingFolder::InWorkingFolder() : previous_(fs::current_path().string())
{
    std::error_code failure;
    fs::current_path(working_folder, failure);
    if (failure)
        fail("cannot work in " + working_folder.string());
}

InWorkingFolder::~InWorkingFolder()
{
    std::error_code ignored;
    fs::current_path(previous_, ignored);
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

void write_text(const char *name, const std::string &text)
{
    write_file(name, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

std::string export_path(const std::string &name)
{
    std::error_code ignored;
    fs::remove_all("out", ignored);
    fs::create_directory("out", ignored);
    if (name.find("..") != std::string::npos)
        return "";
    return "out/" + name;
}

int export_leaving_scene(const char *format, const std::string &path, HostObject *object)
{
    const std::string before = scene_script::state_of_world(true);
    const int result = standin::run_exporter(format, path, object);
    if (scene_script::state_of_world(true) != before)
        finding(std::string(format) + " export left the scene changed");
    return result;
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
