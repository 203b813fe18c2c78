// standin_host [--plugin PATH]... SCRIPT.tcl ?ARG ...?
//
// Loads the deliverables (every module in the plugins folder next to the
// executable, or only those named with --plugin), then evaluates the script
// in the host's Tcl interpreter with argv holding the ARGs.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "standin_host.h"

namespace {

// Bytes of standard output written at a time where it is no terminal.
constexpr size_t STDOUT_BUFFER_SIZE = 1 << 16;

std::string executable_directory(const char *argv0)
{
    std::error_code failure;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) {
        self = std::filesystem::absolute(argv0, failure);
    }
    return self.parent_path().string();
}

int usage()
{
    std::fprintf(stderr, "usage: standin_host [--plugin PATH]... SCRIPT.tcl ?ARG ...?\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    // Fully buffered where standard output is no terminal, as the
    // interpreter's channel is: an export prints a line per vertex. The Tcl
    // commands that run deliverables flush both where one takes over from
    // the other, so that the two keep their order.
    std::setvbuf(stdout, nullptr, standin::standard_output_is_terminal() ? _IOLBF : _IOFBF,
                 STDOUT_BUFFER_SIZE);
    std::vector<std::string> plugin_paths;
    int next = 1;
    while (next < argc && std::strcmp(argv[next], "--plugin") == 0) {
        if (next + 1 >= argc) {
            return usage();
        }
        plugin_paths.push_back(argv[next + 1]);
        next += 2;
    }
    if (next >= argc) {
        return usage();
    }
    const std::string script = argv[next];
    const std::vector<std::string> args(argv + next + 1, argv + argc);

    if (plugin_paths.empty()) {
        plugin_paths = standin::plugin_files_in(executable_directory(argv[0]) + "/plugins");
    }
    for (const std::string &path : plugin_paths) {
        std::string error;
        if (!standin::load_plugin(path, error)) {
            std::fprintf(stderr, "standin_host: %s\n", error.c_str());
            return 1;
        }
    }

    std::string result;
    const bool ok = standin::tcl_eval_script_file(script, args, result);
    if (!ok) {
        std::fprintf(stderr, "%s\n", result.c_str());
    }
    std::fflush(stdout);
    standin::unload_plugins();
    return ok ? 0 : 1;
}
