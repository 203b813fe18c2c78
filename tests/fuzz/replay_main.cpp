// Replays fuzz inputs without libFuzzer (GCC builds): each argument is a file
// or a folder of files, each file one input. A fault shows as the
// sanitizers' report or a crash; the input's name is printed first.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace fs = std::filesystem;

static int replay(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return 0;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "input %s\n", path.string().c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return 1;
}

int main(int argc, char **argv)
{
    // The target works in a directory of its own, so the paths are taken first.
    std::vector<fs::path> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(fs::absolute(argv[i]));
    }
    LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    for (const fs::path &argument : arguments) {
        if (!fs::is_directory(argument)) {
            replayed += replay(argument);
            continue;
        }
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(argument)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path &file : files) {
            replayed += replay(file);
        }
    }
    std::fprintf(stderr, "replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
