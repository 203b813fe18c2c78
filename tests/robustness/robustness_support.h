// What the robustness tests share: the seed files, the deliverables' calls
// as the host makes them (quietly, with standard output captured), the scene
// checks made after every call, and the record of one case that saves its
// mutant files when a check fails.
#ifndef TESTS_ROBUSTNESS_ROBUSTNESS_SUPPORT_H
#define TESTS_ROBUSTNESS_ROBUSTNESS_SUPPORT_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace robustness {

// The number of cases of a test: base on Windows (wine's file calls are
// slow), three times that elsewhere; VELTARO_ROBUSTNESS_SCALE=<n> multiplies
// it for a longer search by hand.
int case_count(int base);
// A test's seed: base, or base plus VELTARO_ROBUSTNESS_SEED to search other
// cases by hand. Failure messages name the seed in use.
uint32_t test_seed(uint32_t base);

// One mutated case: the test's seed and the case index reproduce it; where()
// saves the case's files beside the system's temporary files and says where.
class CaseRecord {
  public:
    CaseRecord(const char *test, uint32_t seed, int index) : test_(test), seed_(seed), index_(index)
    {}
    void add_file(const std::string &name, const std::string &bytes) { files_[name] = bytes; }
    std::string where() const;

  private:
    const char *test_;
    uint32_t seed_;
    int index_;
    std::map<std::string, std::string> files_;
};

// Seeds: LOD mesh files and a QX file that names meshes 1, 2 and 3, all with
// CR LF line ends.
std::vector<std::string> lod_seed_files();
std::string qx_seed_file();
std::vector<std::string> lod_tags();
std::vector<std::string> qx_tags();

using test_support::open_descriptor_count;

// The id the next object of the scene will get (made and left unlinked), so
// that the objects a call made lie between two probes.
int probe_object_id();
std::vector<HostObject *> objects_between(int first_probe, int second_probe);

HostObject *import_file(const char *format, const std::string &path);  // stdout captured
int export_file(const char *format, const std::string &path, HostObject *object);

// The vertices of every object in the world's tree, by object.
typedef std::map<HostObject *, std::vector<HostVertex>> VertexSnapshot;
VertexSnapshot snapshot_vertices(HostObject *root);
// Empty when every vertex is exactly as before (a not-a-number as a
// not-a-number); else the first difference.
std::string vertex_changes(const VertexSnapshot &before, const VertexSnapshot &after);

using test_support::crlf_fault;

// The dialog with which the LOD mesh writer must refuse mesh because its file
// would not read back as the mesh: no vertices, no plain surface with
// corners, or a corner whose position or texture coordinates are not finite.
// Empty when none of these holds.
std::string unreadable_mesh_refusal(HostObject *mesh);

using test_support::name_of;
bool starts_with(const std::string &text, const std::string &prefix);

}  // namespace robustness

#endif
