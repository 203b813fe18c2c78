// What the fuzz targets share. Each target is a stand-in host: it loads the
// real deliverable and calls its registered callback as the host does, with
// the fuzzer's input as the file, scene or texts the callback reads.
#ifndef TESTS_FUZZ_FUZZ_SUPPORT_H
#define TESTS_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "host.h"
#include "scene_record.h"

// Each target defines both: the first runs once before any input (so the
// deliverables are loaded, and their coverage known, from the start).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz_support {

// Once per process: has the host abort at the first fault it witnesses and
// show no dialogs (it logs them), loads the deliverable (ends the process when it cannot), silences
// standard output (the deliverables' diagnostics) and makes a fresh working
// folder under the temporary folder ($TMPDIR), removed at a normal exit.
// A crash leaves it: scripts/fuzz runs the targets in a scratch folder of
// its own. Makes the artifact paths of the arguments absolute, since an
// input that crashes does so inside the working folder.
void start(const char *deliverable, int *argc, char ***argv);
// Loads one more deliverable (one that makes the scene a target works on).
void load(const char *deliverable);
// For a deliverable that keeps state between callbacks: its writable
// memory as it stands now, right after loading, is kept (module_state.cpp),
// and back_as_loaded() puts it back, so that the deliverable starts each
// input as a freshly loaded one.
void keep_as_loaded(const std::string &path);
void back_as_loaded();
// Where a deliverable is loaded from.
std::string plugin_path(const char *deliverable);

// While alive, the process works in the working folder, so the callbacks
// get paths relative to it: the QX plug-ins cut a path at its first '.', and
// the preview reads its files from the working folder.
class InWorkingFolder {
  public:
    InWorkingFolder();
    ~InWorkingFolder();
    InWorkingFolder(const InWorkingFolder &) = delete;
    InWorkingFolder &operator=(const InWorkingFolder &) = delete;

  private:
    std::string previous_;
};

// One input's run: in the working folder, on a fresh scene, and leaving no
// scene behind, so that the input frees all it made. libFuzzer runs again,
// under its leak check, every input that allocates more than it frees.
class OneInput {
  public:
    OneInput();
    ~OneInput();
    OneInput(const OneInput &) = delete;
    OneInput &operator=(const OneInput &) = delete;

  private:
    InWorkingFolder here_;
};

// Inside the working folder.
void write_file(const char *name, const uint8_t *data, size_t size);
void write_text(const char *name, const std::string &text);
// For the export targets, in the working folder: empties the folder "out"
// and gives the path "out/" and name, or "" when name could lead out of it.
std::string export_path(const std::string &name);
// Runs the exporter as the host does and returns its result; a scene that
// the export left changed (texts, tree, vertices, surfaces, palette) is a
// finding, whatever the result.
int export_leaving_scene(const char *format, const std::string &path, HostObject *object);

// The oracle of the export targets, the rule of exports that read back
// (scene_record.h): an export that returns 1 writes what an import gives
// back whole (the QX export's corner positions where the meshes' frames are
// rotations that keep their precision); one that returns 0 shows a dialog,
// for the QX export one that names an object or the file. scene is the record, taken before the
// export, of what it was to write; result what it returned. The QX export's
// mesh files must keep its promises too (mesh_file_faults). Reading back
// resets the scene. A broken rule is a finding.
void qx_export_reads_back(const robustness::SceneRecord &scene, const std::string &path,
                          int result);
void lod_export_reads_back(const robustness::SceneRecord &scene, const std::string &path,
                           int result);

// Where the separator first stands in the input, or size when it does not.
size_t find(const uint8_t *data, size_t size, const char *separator);

// Ends the run as a finding: the reason on standard error, then abort, so
// that libFuzzer keeps the input.
[[noreturn]] void finding(const std::string &what);

}  // namespace fuzz_support

#endif
