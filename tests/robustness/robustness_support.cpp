/*
 * Support code for randomized robustness tests of the LOD and QX importers and exporters. It sizes
 * and seeds test runs from environment variables, supplies seed files and section tags for both
 * formats, and saves a failing case's inputs to the temp directory. It runs a format's registered
 * importer or exporter and uses pairs of probe objects to collect the objects created in between.
 * It snapshots vertex positions across an object tree to detect moved vertices. It also predicts
 * the refusal message a LOD export should give for an unwritable mesh.
 */
#include "robustness_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace robustness {

namespace fs = std::filesystem;

// Writes every stored file of the case into the temp directory, named from test, seed, index and
// file name, so the failing input can be rerun. If the temp directory can't be found, the error
// overload yields an empty base and the files land relative to the working directory.
std::string CaseRecord::where() const
{
    std::ostringstream text;
    text << "seed " << seed_ << " case " << index_ << " of " << test_;
    std::error_code failure;
    const fs::path base = fs::temp_directory_path(failure);
    for (const auto &file : files_) {
        const fs::path path =
            base / ("robustness-" + std::string(test_) + "-" + std::to_string(seed_) + "-" +
                    std::to_string(index_) + "-" + file.first);
        test_support::write_file(path.string(), file.second);
        text << "; " << file.first << " saved as " << path.string();
    }
    return text.str();
}

// Non-Windows runs get three times the base count. A positive VELTARO_ROBUSTNESS_SCALE multiplies
// that, so base 10 with scale "2" gives 60 on Linux. A non-numeric or non-positive scale parses to
// 0 or less and is ignored.
int case_count(int base)
{
#if defined(_WIN32)
    int cases = base;
#else
    int cases = 3 * base;
#endif
    if (const char *scale = std::getenv("VELTARO_ROBUSTNESS_SCALE")) {
        const int factor = std::atoi(scale);
        if (factor > 0) {
            cases *= factor;
        }
    }
    return cases;
}

// The environment offset is added with unsigned wraparound, so base 100 with "5" gives 105. Text
// that strtoul can't parse gives 0, which leaves the base unchanged.
uint32_t test_seed(uint32_t base)
{
    const char *offset = std::getenv("VELTARO_ROBUSTNESS_SEED");
    return offset != nullptr ? base + uint32_t(std::strtoul(offset, nullptr, 10)) : base;
}

// ---- Seeds ----

namespace {

// Kept with LF line endings here; lod_seed_files passes each entry through test_support::crlf
// before handing it out.
const char *const LOD_SEEDS[] = {
    // The format's own triangle.
    "1 LODShape\n1\n250.000000\n3\n"
    "0.0000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.0000000000 0.0000000000\n"
    "1.000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "1.000000000 0.0000000000\n"
    "0.0000000000 1.000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.0000000000 1.000000000\n"
    "1\n0888 0 3 10 90 0.0000000000 0.0000000000 1.000000000 0 1 2 \n",
    // A quad and a triangle with texture indices, flags and a colour nibble.
    "1 LODShape\n1\n50.000000\n7\n"
    "-2.000000000 -1.000000000 0.0000000000 0 0 0 0.0000000000 0.0000000000\n"
    "2.000000000 -1.000000000 0.0000000000 0 0 0 1.000000000 0.0000000000\n"
    "2.000000000 1.000000000 0.0000000000 0 0 0 1.000000000 1.000000000\n"
    "-2.000000000 1.000000000 0.0000000000 0 0 0 0.0000000000 1.000000000\n"
    "0.0 0.0 1.5 0 0 0 0.5 0.5\n"
    "1.0 0.0 1.5 0 0 0 0.25 0.75\n"
    "0.0 1.0 1.5 0 0 0 0.125 0.375\n"
    "2\n"
    "8531 1 4 10 10 0.0000000000 0.0000000000 1.000000000 0 1 2 3 \n"
    "f00f 2 3 -7 e7 0.0 1.0 0.0 4 5 6 \n",
    // Vertices and no surface.
    "1 LODShape\n1\n10000.000000\n2\n"
    "1.000000000e+010 -2.500000000e-007 0 0 0 0 0 0\n"
    "3 4 5 0 0 0 1 1\n0\n",
    // Nothing at all.
    "1 LODShape\n1\n0.000000\n0\n0\n",
};

// A single QX file that puts a Group inside a Parts block, next to top-level groups, DOF,
// Translate, Rotate, Matrix, Comment, FileReference and texture sections, and ends with a bare
// Model that has no comments.
const char *const QX_SEED =
    "[FileHeader]\n1 ; major\n0 ; minor\nTANK\n"
    "[TextureFile]\ntextures/camo.bmp\n1 ; texindex\n64 ; width\n64 ; height\n"
    "150.5000000 ; modelDist\n1f ; flags\n977 ; CRC\n"
    "[TextureFile]\nskin.bmp\n2 ; texindex\n32 ; width\n16 ; height\n"
    "10.00000000 ; modelDist\n0 ; flags\n-1 ; CRC\n"
    "[LOD:1] ; m001.lod\n"
    "[LOD:2] ; m002.lod\n"
    "[Parts:0]\n"
    "[LOD:3] ; m003.lod\n"
    "[Group:0]\n"
    "[Translate]\n0 1.5 0\n"
    "[Rotate]\n0.1 0.2 0.3\n"
    "[DOF]\n2 ; rotate\n1 2 3 ; origin\n0 0 1 ; axis\n-0.5 0.5 ; min max\n(flap#\n"
    "[Model]\nturret\n3 ; m003.lod\n1 ; m001.lod\n-1 ; no LOD specified\n"
    "-1 ; no LOD specified\n-1 ; no LOD specified\n-1 ; no Parts specified\n"
    "[ENDGroup:0]\n"
    "[Comment]\nref note#\n"
    "[FileReference]\nother/ref.qx\n"
    "[ENDParts:0]\n"
    "[Group:1]\n"
    "[Comment]\nhull\n(dofTranslate 0.0,0.0,1.0,-1.0,1.0 (hatch))\nsecond line#\n"
    "[DOF]\n1\n0 0 0 ; origin\n1 0 0 ; axis\n0 2 ; min max\nhatch#\n"
    "[Matrix]\n"
    "1.000000000 0.0000000000 0.0000000000 0.0000000000\n"
    "0.0000000000 0.0000000000 1.000000000 0.0000000000\n"
    "0.0000000000 -1.000000000 0.0000000000 0.0000000000\n"
    "0.0000000000 0.5000000000 2.000000000 1.000000000\n"
    "[Model]\ntankSW\n1 ; m001.lod\n2 ; m002.lod\n-1 ; no LOD specified\n"
    "-1 ; no LOD specified\n-1 ; no LOD specified\n0 ; Parts number\n"
    "[ENDGroup:1]\n"
    "[Model]\nwreck Dmg\n2\n-1\n-1\n-1\n-1\n-1\n";

}  // namespace

std::vector<std::string> lod_seed_files()
{
    std::vector<std::string> seeds;
    for (const char *seed : LOD_SEEDS) {
        seeds.push_back(test_support::crlf(seed));
    }
    return seeds;
}

std::string qx_seed_file()
{
    return test_support::crlf(QX_SEED);
}

std::vector<std::string> lod_tags()
{
    // Section prefixes such as "[Group:" omit the number and closing bracket; "[model]" is a
    // lower-case variant of "[Model]".
    return {"1 LODShape", "LODShape", "1", "lodGate_2="};
}

std::vector<std::string> qx_tags()
{
    return {
        "[FileHeader]", "[NameList]",    "[MaterialTable]", "[Group:",     "[Parts:",  "[LOD:",
        "[Model]",      "[Comment]",     "[FileReference]", "[Translate]", "[Rotate]", "[Matrix]",
        "[DOF]",        "[TextureFile]", "[ENDGroup:",      "[ENDParts:",  "#",        "[model]"};
}

// ---- Descriptors and objects ----

int probe_object_id()
{
    // Each call creates a new plain object, and that object stays in place after the call returns.
    return standin::object_id(new_object(HOST_OBJECT_PLAIN));
}

std::vector<HostObject *> objects_between(int first_probe, int second_probe)
{
    std::vector<HostObject *> objects;
    // Both bounds are exclusive, so the probes themselves are left out: probes 10 and 14 give ids
    // 11, 12 and 13. Ids with no live object are skipped.
    for (int id = first_probe + 1; id < second_probe; ++id) {
        if (HostObject *object = standin::object_by_id(id)) {
            objects.push_back(object);
        }
    }
    return objects;
}

HostObject *import_file(const char *format, const std::string &path)
{
    const standin::Registration *importer =
        standin::find_registration(standin::RegistrationKind::importer, format);
    // A missing registration and a registration without an importer function are treated alike: a
    // non-fatal test failure and a null result.
    if (importer == nullptr || importer->importer == nullptr) {
        ADD_FAILURE() << "no importer " << format;
        return nullptr;
    }
    // The capture lives until the function returns, so it spans the whole importer call.
    test_support::StdoutCapture quiet;
    return standin::call_importer(format, path.c_str());
}

int export_file(const char *format, const std::string &path, HostObject *object)
{
    const standin::Registration *exporter =
        standin::find_registration(standin::RegistrationKind::exporter, format);
    if (exporter == nullptr || exporter->exporter == nullptr) {
        ADD_FAILURE() << "no exporter " << format;
        // Returns -1 when no exporter is registered; otherwise the result is whatever the exporter
        // returns.
        return -1;
    }
    test_support::StdoutCapture quiet;
    return standin::call_exporter(format, path.c_str(), object);
}

// ---- Vertices ----

namespace {

void snapshot_into(HostObject *object, VertexSnapshot &snapshot)
{
    // Indexing with operator[] creates an entry even for an object with no vertices, so
    // vertex_changes can still detect that it left the tree.
    std::vector<HostVertex> &vertices = snapshot[object];
    for (HostVertex *vertex : standin::object_vertices(object)) {
        // Copies each vertex by value, so later edits to the host's vertices don't change the
        // snapshot.
        vertices.push_back(*vertex);
    }
    for (HostObject *child : standin::object_children(object)) {
        snapshot_into(child, snapshot);
    }
}

bool same_float(float before, float after)
{
    // An unchanged NaN counts as equal, and so do +0 and -0, because == treats them as equal.
    return before == after || (std::isnan(before) && std::isnan(after));
}

}  // namespace

VertexSnapshot snapshot_vertices(HostObject *root)
{
    VertexSnapshot snapshot;
    snapshot_into(root, snapshot);
    return snapshot;
}

// Returns a description of the first difference it finds, or an empty string when none is found.
// Objects present only in `after` are not checked, and only x, y and z are compared.
std::string vertex_changes(const VertexSnapshot &before, const VertexSnapshot &after)
{
    for (const auto &entry : before) {
        const auto found = after.find(entry.first);
        if (found == after.end()) {
            return "object " + name_of(entry.first) + " left the tree";
        }
        const std::vector<HostVertex> &old_vertices = entry.second;
        const std::vector<HostVertex> &new_vertices = found->second;
        if (old_vertices.size() != new_vertices.size()) {
            return "object " + name_of(entry.first) + " changed its vertex count";
        }
        for (size_t i = 0; i < old_vertices.size(); ++i) {
            const HostVertex &a = old_vertices[i];
            const HostVertex &b = new_vertices[i];
            if (!same_float(a.x, b.x) || !same_float(a.y, b.y) || !same_float(a.z, b.z)) {
                std::ostringstream text;
                // Nine significant digits are enough to show any two distinct floats differently.
                text.precision(9);
                text << "vertex " << i << " of " << name_of(entry.first) << " moved from (" << a.x
                     << ", " << a.y << ", " << a.z << ") to (" << b.x << ", " << b.y << ", " << b.z
                     << ")";
                return text.str();
            }
        }
    }
    return "";
}

// Returns the message a LOD export of this mesh is expected to give, or an empty string if the
// mesh should be writable. The checks run in order: no vertices, then no plain surface with
// corners, then a non-finite value.
std::string unreadable_mesh_refusal(HostObject *mesh)
{
    const char *text = host_object_get_name(mesh);
    const std::string name = text != nullptr ? text : "(null)";
    if (standin::object_vertices(mesh).empty()) {
        return "can't export '" + name + "' as a LOD file: it has no vertices";
    }
    bool any_corner = false, finite = true;
    for (HostSurface *surface : standin::object_surfaces(mesh)) {
        // Surfaces of other types are skipped, so a mesh whose corners all sit on such surfaces is
        // reported as having none.
        if (surface_get_type(surface) != HOST_SURFACE_PLAIN) {
            continue;
        }
        for (HostList *node = surface->corners; node != nullptr; node = node->next) {
            const SVertex *corner = static_cast<const SVertex *>(node->item);
            any_corner = true;
            // Checks only vertices reached through corners, plus each corner's u and v; a stray
            // non-finite vertex that no corner uses does not count.
            finite = finite && std::isfinite(corner->vertex->x) &&
                     std::isfinite(corner->vertex->y) && std::isfinite(corner->vertex->z) &&
                     std::isfinite(corner->u) && std::isfinite(corner->v);
        }
    }
    if (!any_corner) {
        return "can't export '" + name + "' as a LOD file: it has no surface with corners";
    }
    if (!finite) {
        return "the mesh of '" + name +
               "' has a vertex that is not a finite number; it is not "
               "written";
    }
    return "";
}

bool starts_with(const std::string &text, const std::string &prefix)
{
    // compare clamps its count to the text's length, so a prefix longer than the text gives false,
    // and an empty prefix always gives true.
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace robustness
