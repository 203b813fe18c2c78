#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
    if (!standin::load_plugin(plugin_path(deliverable), error)) {
        fail(error);
    }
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
            if (argument.compare(0, length, flag) != 0) {
                continue;
            }
            has_prefix = has_prefix || flag[1] == 'a';
            const std::string path = argument.substr(length);
            if (!path.empty() && path[0] != '/') {
                argument = flag + here + "/" + path;
            }
        }
        texts.push_back(argument);
    }
    if (!has_prefix) {
        texts.push_back("-artifact_prefix=" + here + "/");
    }
    for (std::string &text : texts) {
        pointers.push_back(&text[0]);
    }
    pointers.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = pointers.data();
}

void start(const char *deliverable, int *argc, char ***argv)
{
    // A fault the host witnesses ends the run, so libFuzzer keeps its input.
    standin::set_fault_mode(standin::FaultMode::abort);
    standin::set_dialogs_shown(false);
    load(deliverable);
    if (argc && argv) {
        absolute_artifact_paths(argc, argv);
    }
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        fail("cannot silence standard output");
    }

    std::error_code failure;
    working_folder =
        fs::temp_directory_path(failure) / ("veltaro-fuzz-" + std::string(deliverable) + "-" +
                                            std::to_string(static_cast<long>(getpid())));
    fs::create_directories(working_folder / "plugins", failure);
    if (failure) {
        fail("cannot make the working folder " + working_folder.string());
    }
    std::atexit(remove_working_folder);
}

InWorkingFolder::InWorkingFolder() : previous_(fs::current_path().string())
{
    std::error_code failure;
    fs::current_path(working_folder, failure);
    if (failure) {
        fail("cannot work in " + working_folder.string());
    }
}

InWorkingFolder::~InWorkingFolder()
{
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

OneInput::OneInput()
{
    standin::reset_scene();
}

OneInput::~OneInput()
{
    standin::reset_scene();
}

void write_file(const char *name, const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(name, "wb");
    if (file == nullptr) {
        fail(std::string("cannot write ") + name);
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        fail(std::string("cannot write ") + name);
    }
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
    if (name.find("..") != std::string::npos) {
        return "";
    }
    return "out/" + name;
}

int export_leaving_scene(const char *format, const std::string &path, HostObject *object)
{
    const std::string before = scene_script::state_of_world(true);
    const int result = standin::run_exporter(format, path, object);
    if (scene_script::state_of_world(true) != before) {
        finding(std::string(format) + " export left the scene changed");
    }
    return result;
}

// The file's bytes; "" when it is none (a path may name a folder).
static std::string read_file(const std::string &path)
{
    std::error_code failure;
    if (!fs::is_regular_file(path, failure)) {
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// After a 0: the dialog that says why.
static void check_refusal(const char *format, const std::string &path, bool names_an_object)
{
    const std::vector<std::string> dialogs = standin::dialogs();
    if (dialogs.empty()) {
        finding(std::string(format) + " export returned 0 without a dialog");
    }
    if (names_an_object && !robustness::a_dialog_names_an_object(dialogs, host_get_world(), path)) {
        finding(std::string(format) +
                " export returned 0 with no dialog that names an object: " + dialogs.front());
    }
}

// After a 1: what an import of path gives back in a fresh scene.
static void check_read_back(const char *format, const robustness::SceneRecord &scene,
                            const std::string &path)
{
    standin::reset_scene();
    std::vector<HostObject *> imported;
    if (!standin::run_importer(format, path, imported)) {
        finding(std::string(format) + " export returned 1 for a file that does not import");
    }
    const std::string differences =
        robustness::scene_differences(scene, robustness::record_scene(host_get_world()));
    if (!differences.empty()) {
        finding(std::string(format) + " export returned 1 for a file that reads back with " +
                differences);
    }
}

// Whether the rotation of each mesh's URL text (the frame it is written in)
// keeps its corners within the record's precision through an export and an
// import: a rotation whose first and last pivots are not small, as the
// round-trip property tests build them. The matrix inverse works without
// pivoting, as the target system's, so any other matrix costs digits.
static bool frames_keep_precision(HostObject *object)
{
    for (HostObject *child : standin::object_children(object)) {
        if (!frames_keep_precision(child)) {
            return false;
        }
    }
    if (standin::object_vertices(object).empty()) {
        return true;
    }
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (const char *url = host_object_get_url(object)) {
        (void)std::sscanf(url, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &m[0], &m[1],
                          &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11],
                          &m[12], &m[13], &m[14], &m[15]);
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) {
                dot += double(m[4 * i + k]) * m[4 * j + k];
            }
            if (!(std::fabs(dot - (i == j ? 1.0 : 0.0)) < 1e-3)) {
                return false;
            }
        }
    }
    return std::fabs(m[0]) >= 0.1f && std::fabs(m[10]) >= 0.1f;
}

// The record without its corners' positions, which then are not compared.
static void forget_positions(std::vector<robustness::MeshRecord> &meshes)
{
    for (robustness::MeshRecord &mesh : meshes) {
        mesh.corners.clear();
    }
}

static void forget_positions(std::vector<robustness::ModelRecord> &models)
{
    for (robustness::ModelRecord &model : models) {
        forget_positions(model.meshes);
        forget_positions(model.parts);
    }
}

void qx_export_reads_back(const robustness::SceneRecord &scene, const std::string &path, int result)
{
    const std::string text = read_file(path);
    const std::string base = path.substr(0, path.find('.'));
    const fs::path folder = fs::path(base).parent_path();
    std::error_code failure;
    // A line break in the base path breaks every mesh file reference: the
    // export says so and returns 0, and then the references need not hold.
    const bool references_break = base.find_first_of("\r\n") != std::string::npos;
    if (fs::is_directory(folder, failure) && !(references_break && result == 0)) {
        const std::string faults = robustness::mesh_file_faults(text, folder.string(), base);
        if (!faults.empty()) {
            finding("QX export's mesh files: " + faults);
        }
    }
    if (result != 1) {
        check_refusal("QX", path, true);
        return;
    }
    // No import reads a file without a header: only an empty file, of an
    // empty scene, is whole.
    if (text.compare(0, 12, "[FileHeader]") != 0) {
        if (!text.empty()) {
            finding("QX export returned 1 for a file without a [FileHeader] record");
        }
        return;
    }
    robustness::SceneRecord expected = scene;
    if (!frames_keep_precision(host_get_world())) {
        forget_positions(expected.loose_meshes);
        forget_positions(expected.models);
    }
    // The importer's state from earlier inputs must not change what it reads.
    back_as_loaded();
    check_read_back("QX", expected, path);
}

void lod_export_reads_back(const robustness::SceneRecord &scene, const std::string &path,
                           int result)
{
    if (result != 1) {
        check_refusal("LOD", path, false);
        return;
    }
    // The file holds the mesh alone; its children are objects of their own.
    robustness::SceneRecord mesh = scene;
    for (robustness::MeshRecord &record : mesh.loose_meshes) {
        record.children = 0;
    }
    check_read_back("LOD", mesh, path);
}

size_t find(const uint8_t *data, size_t size, const char *separator)
{
    // Not memcmp at every place: libFuzzer hooks memcmp, and that hook over
    // a large input took a tenth of the QX import target's time.
    const uint8_t *end = data + size;
    const uint8_t *mark = reinterpret_cast<const uint8_t *>(separator);
    const std::boyer_moore_horspool_searcher searcher(mark, mark + std::strlen(separator));
    return size_t(std::search(data, end, searcher) - data);
}

}  // namespace fuzz_support
