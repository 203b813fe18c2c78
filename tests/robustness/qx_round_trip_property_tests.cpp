// Round trips through the QX exporter and importer over random scenes built
// in the host and random QX files of our own: nested groups and parts,
// translations and turns, models with up to five levels whose centres
// differ, named DOF lines. Every level comes back where it stood, and a
// second export writes the DOF lines of the first.
//
// Then scenes of every kind: names, data strings, holders and meshes of
// every kind, anywhere in the tree. Each export either reports 0 with a
// dialog that names an object, or what it wrote reads back whole: every
// mesh (corners within float precision, surfaces, materials) and every
// model (name, data string, place in the hierarchy). Either way no export
// writes one mesh file twice or names a file it did not write. A table of
// the cases found before keeps each of them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "lod_mesh.h"
#include "qx_format.h"
#include "robustness_support.h"
#include "scene_record.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;

// Three builders make the random inputs, each from a Random seeded per case: QxFileBuilder writes
// QX text and its LOD mesh files, while HostSceneBuilder and EveryKindSceneBuilder fill the host
// world directly. The QxRoundTrip fixture takes each case through export_world, import_afresh and
// a second export, and compares SceneRecords, the per-level corner lists from collect_levels, and
// the DOF lines picked out of both exports. EveryKindRoundTrip also accepts a result of 0 when a
// dialog names an object, and then checks only what the file reads back. Reports of lost precision
// alone are counted in precision_reports_, end a case early, and are bounded at the end of each
// random test. Every loop that builds a scene resets the world first, and BASE_ROUND_TRIP_SEED
// scaled by 1, 3 or 7 gives each random test its own seeds.
const uint32_t BASE_ROUND_TRIP_SEED = 4104;
// Surfaces of the most corners whose corners fill a QX level's table.
const int SURFACES_FILLING_A_LEVEL = LOD_QX_LOAD_MAX_VERTICES / LOD_MAX_CORNERS;
// If the vertex limit were not a whole multiple of the corner limit, SURFACES_FILLING_A_LEVEL
// would fall short of the limit. The table cases for one surface more and one surface fewer would
// then no longer sit exactly on either side of it.
static_assert(SURFACES_FILLING_A_LEVEL * LOD_MAX_CORNERS == LOD_QX_LOAD_MAX_VERTICES,
              "whole surfaces of the most corners fill a level");

// Integers through modulo and floats from them, so that a seed gives the
// same case on every platform.
class Random {
  public:
    // The standard fixes the output sequence of std::mt19937 for a given seed but not the
    // algorithms of the distribution classes, so no distribution is used here.
    explicit Random(uint32_t seed) : engine_(seed) {}
    // n must be nonzero. The small modulo bias does not matter, because only reproducibility
    // counts here.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }
    bool chance(uint32_t one_in) { return below(one_in) == 0; }
    // A number in [low, high] in steps of 1/64.
    float between(float low, float high)
    {
        // The step count is truncated to whole 64ths: between(-3, 3) has 384 steps and 385
        // possible values, from -3 to 3 in steps of 0.015625.
        const uint32_t steps = uint32_t((high - low) * 64.0f);
        return low + float(below(steps + 1)) / 64.0f;
    }

  private:
    std::mt19937 engine_;
};

std::string number(double value)
{
    char text[64];
    // Nine significant digits are enough for a float to read back to the same float, so a number
    // written into a QX file or a URL text comes back as the value the builder used.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A rotation by angle about a unit axis, as a row-major 3x3.
void rotation(Random &random, float r[9])
{
    // This builds the axis-angle rotation in double and rounds each element to float only at the
    // end. The angle lies in [-3, 3] radians, so it covers almost a full turn either way.
    const double angle = random.between(-3.0f, 3.0f);
    // The axis is never zero. between(-1, 1) gives -1 + k/64, and adding 0.1 reaches 0 only for k
    // = 57.6, which is not an integer, so z is nonzero and length is positive.
    double axis[3] = {random.between(-1, 1), random.between(-1, 1), random.between(-1, 1) + 0.1};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double &a : axis) {
        a /= length;
    }
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    // Standard axis-angle matrix, row-major: for angle pi/2 about z it gives {0,-1,0, 1,0,0,
    // 0,0,1}.
    const double m[9] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
                         t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
                         t * x * z - s * y, t * y * z + s * x, t * z * z + c};
    for (int i = 0; i < 9; ++i) {
        r[i] = float(m[i]);
    }
}

// ---- What is compared ----

// The positions of a mesh's surface corners in surface order: what an LOD
// mesh file keeps of a mesh (one file vertex per corner).
typedef std::map<int, std::vector<HostVertex>> LevelCorners;  // by level number

// This reads the three characters before the first '.' as the level number. "m003.lod" gives 3 and
// "r012.lod" gives 12. "tank-01.lod" gives atoi("-01") = -1.
int level_of(HostObject *mesh)
{
    const std::string name = name_of(mesh);
    const size_t dot = name.find('.');
    // A name without a '.', or with fewer than three characters before it, has no level and maps
    // to -1.
    if (dot == std::string::npos || dot < 3) {
        return -1;
    }
    return std::atoi(name.substr(dot - 3, 3).c_str());
}

// Objects without vertices are treated as containers and searched recursively. An object with
// vertices is a level, and its children are not visited. Corners are appended in surface order, so
// a vertex shared by two surfaces appears once for each.
void collect_levels(HostObject *object, LevelCorners &levels)
{
    for (HostObject *child : standin::object_children(object)) {
        if (standin::object_vertices(child).empty()) {
            collect_levels(child, levels);
            continue;
        }
        // The map is keyed by level number, so meshes whose names give the same number append to
        // one list.
        std::vector<HostVertex> &corners = levels[level_of(child)];
        for (HostSurface *surface : standin::object_surfaces(child)) {
            for (HostList *node = surface->corners; node != nullptr; node = node->next) {
                // A corner node's item is an SVertex that points at the host vertex. The vertex is
                // copied, so later changes to the scene do not alter the recorded positions.
                corners.push_back(*static_cast<SVertex *>(node->item)->vertex);
            }
        }
    }
}

// Float precision of the scene's size: turning a mesh back into its frame
// divides by the URL matrix's pivots, and a small one costs digits.
bool close(double expected, double actual)
{
    // The tolerance is 2e-3 absolute plus 1e-4 relative. For an expected value of 100 it allows a
    // difference of 0.012, and for 0 it allows 0.002.
    return std::fabs(expected - actual) <= 2e-3 + 1e-4 * std::fabs(expected);
}

// Returns an empty string when every level matches, otherwise a description of the first
// difference only. Corners are compared by index, so a reordering within a level counts as a move.
std::string level_differences(const LevelCorners &expected, const LevelCorners &actual)
{
    // Comparing sizes first means a later lookup can only fail for a level number that changed,
    // not for one that was added.
    if (expected.size() != actual.size()) {
        return std::to_string(expected.size()) + " levels became " + std::to_string(actual.size());
    }
    for (const auto &level : expected) {
        const auto found = actual.find(level.first);
        if (found == actual.end()) {
            return "level " + std::to_string(level.first) + " is missing";
        }
        if (found->second.size() != level.second.size()) {
            return "level " + std::to_string(level.first) + " changed its corner count";
        }
        // Both lists have the same length here, so found->second[i] is in range.
        for (size_t i = 0; i < level.second.size(); ++i) {
            const HostVertex &a = level.second[i];
            const HostVertex &b = found->second[i];
            if (!close(a.x, b.x) || !close(a.y, b.y) || !close(a.z, b.z)) {
                std::ostringstream text;
                text.precision(9);
                text << "corner " << i << " of level " << level.first << " moved from (" << a.x
                     << ", " << a.y << ", " << a.z << ") to (" << b.x << ", " << b.y << ", " << b.z
                     << ")";
                return text.str();
            }
        }
    }
    return "";
}

// Returns every line that starts with "(dof", in file order. The exporter's other lines are
// ignored, so two exports can differ elsewhere without failing the DOF check.
std::vector<std::string> dof_lines(const std::string &qx_text)
{
    std::vector<std::string> lines;
    std::istringstream in(qx_text);
    std::string line;
    while (std::getline(in, line)) {
        // The test files use CRLF line ends. getline splits on '\n' only and leaves the '\r'
        // behind, which would otherwise make rest differ between lines.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // compare(0, 4, ...) on a shorter line compares only what is there and does not match, so
        // short lines are skipped without going out of range.
        if (line.compare(0, 4, "(dof") == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A DOF line's keyword, its numbers and the rest of the line.
struct DofParts {
    std::string keyword;
    std::vector<double> numbers;
    std::string rest;
};

// The keyword runs up to the first space, the comma-separated numbers run up to the second space,
// and the rest of the line is kept whole. For "(dofTranslate 0,1,0,-1,1 (slide))" this gives
// keyword "(dofTranslate", five numbers, and rest " (slide))".
DofParts split_dof_line(const std::string &line)
{
    DofParts parts;
    const size_t numbers = line.find(' ');
    // The rest keeps its leading space, so a line whose name follows one space and a line with "
    // )" compare as different.
    const size_t rest = line.find(' ', numbers + 1);
    parts.keyword = line.substr(0, numbers);
    // Without a second space the rest is empty, and npos - numbers - 1 is still huge, so substr
    // takes everything after the keyword as numbers.
    parts.rest = rest == std::string::npos ? "" : line.substr(rest);
    // strtod on each comma-separated field. A field that is not a number reads as 0, so malformed
    // fields compare equal only to other malformed or zero fields.
    std::istringstream in(line.substr(numbers + 1, rest - numbers - 1));
    std::string number;
    while (std::getline(in, number, ',')) {
        parts.numbers.push_back(std::strtod(number.c_str(), nullptr));
    }
    return parts;
}

// The same keyword and name text, and numbers within float precision.
std::string dof_differences(const std::vector<std::string> &first,
                            const std::vector<std::string> &second)
{
    // Lines are paired by position, so the second export must keep both the number and the order
    // of the DOF lines.
    if (first.size() != second.size()) {
        return std::to_string(first.size()) + " DOF lines became " + std::to_string(second.size());
    }
    for (size_t i = 0; i < first.size(); ++i) {
        const DofParts a = split_dof_line(first[i]);
        const DofParts b = split_dof_line(second[i]);
        // The keyword and the name text must match exactly; only the numbers get the float
        // tolerance of close().
        bool same =
            a.keyword == b.keyword && a.rest == b.rest && a.numbers.size() == b.numbers.size();
        for (size_t n = 0; same && n < a.numbers.size(); ++n) {
            same = close(a.numbers[n], b.numbers[n]);
        }
        if (!same) {
            return "DOF line " + first[i] + " became " + second[i];
        }
    }
    return "";
}

// ---- Random QX files of our own ----

class QxFileBuilder {
  public:
    // base is the path prefix for mesh files; a level number and ".lod" are appended to it. random
    // is shared by reference, so the builder's draws continue the case's sequence.
    QxFileBuilder(Random &random, const std::string &base) : random_(random), base_(base) {}

    // Each call rewrites text_, but the mesh files, DOF names and counters keep growing, so a
    // builder is meant for one build.
    std::string build()
    {
        // The header comes first because an import reads a file only when it starts with the
        // header block.
        text_ = "[FileHeader]\n1 ; major\n0 ; minor\nRANDOM\n";
        // One to three top-level models, each of which may nest parts.
        const uint32_t models = 1 + random_.below(3);
        for (uint32_t i = 0; i < models; ++i) {
            add_model(0);
        }
        return text_;
    }
    // Maps the full path of each mesh file to its LOD text. The caller writes these files next to
    // the QX file before importing.
    const std::map<std::string, std::string> &mesh_files() const { return mesh_files_; }
    const std::vector<std::string> &dof_names() const { return dof_names_; }

  private:
    // Each of the three transform blocks appears independently, half the time each, so a model may
    // have none, any one, or all three, in the fixed order Matrix, Translate, Rotate.
    void add_transforms()
    {
        if (random_.chance(2)) {
            float r[9];
            rotation(random_, r);
            const float scale = random_.chance(4) ? 2.0f : 1.0f;
            text_ += "[Matrix]\n";
            // Each printed line is a column of r, with 0 appended, so the block holds r
            // transposed. The last line holds the translation, in [-20, 20] on each axis, with 1
            // appended. A scale of 2, one time in four, multiplies all nine elements.
            for (int column = 0; column < 3; ++column) {
                text_ += number(scale * r[column]) + " " + number(scale * r[3 + column]) + " " +
                         number(scale * r[6 + column]) + " 0\n";
            }
            // This fourth line is the translation row of the printed 4x4 block.
            text_ += number(random_.between(-20, 20)) + " " + number(random_.between(-20, 20)) +
                     " " + number(random_.between(-20, 20)) + " 1\n";
        }
        if (random_.chance(2)) {
            text_ += "[Translate]\n" + number(random_.between(-9, 9)) + " " +
                     number(random_.between(-9, 9)) + " " + number(random_.between(-9, 9)) + "\n";
        }
        if (random_.chance(2)) {
            text_ += "[Rotate]\n" + number(random_.between(-3, 3)) + " " +
                     number(random_.between(-3, 3)) + " " + number(random_.between(-3, 3)) + "\n";
        }
    }

    // Zero to two DOF blocks, then a comment block one time in three. The only names recorded are
    // those the round trip must find again in the second export.
    void add_dofs()
    {
        const uint32_t count = random_.below(3);
        for (uint32_t i = 0; i < count; ++i) {
            std::string name;
            // Three DOF blocks in four are named "(jointN)", with N counting names across the
            // whole file. The rest end with a bare "#" and record no name.
            if (!random_.chance(4)) {
                name = "joint" + std::to_string(dof_names_.size());
                dof_names_.push_back(name);
                name = "(" + name + ")";
            }
            // The first line of the block is 1 or 2. The origin, axis and limit lines follow it.
            // The lower limit lies in [-2, 0] and the upper in [0, 2], so min never exceeds max.
            text_ += "[DOF]\n" + std::to_string(1 + random_.below(2)) + "\n";
            text_ += number(random_.between(-5, 5)) + " " + number(random_.between(-5, 5)) + " " +
                     number(random_.between(-5, 5)) + " ; origin\n";
            text_ += number(random_.between(-1, 1)) + " " + number(random_.between(-1, 1)) + " " +
                     number(random_.between(-1, 1)) + " ; axis\n";
            text_ += number(random_.between(-2, 0)) + " " + number(random_.between(0, 2)) +
                     " ; min max\n" + name + "#\n";
        }
        // A plain comment block gives the importer text to keep that holds no DOF.
        if (random_.chance(3)) {
            text_ += "[Comment]\nplain comment " + std::to_string(random_.below(100)) + "\n#\n";
        }
    }

    // Triangles about a centre of their own, one file vertex per corner.
    std::string mesh_file()
    {
        // Each mesh gets its own centre in [-6, 6], and its corners lie within 2 of that centre on
        // each axis. Levels with different centres test that every level keeps its own place.
        const float centre[3] = {random_.between(-6, 6), random_.between(-6, 6),
                                 random_.between(-6, 6)};
        const uint32_t triangles = 1 + random_.below(3);
        std::string vertices, surfaces;
        for (uint32_t t = 0; t < triangles; ++t) {
            for (int corner = 0; corner < 3; ++corner) {
                vertices += number(centre[0] + random_.between(-2, 2)) + " " +
                            number(centre[1] + random_.between(-2, 2)) + " " +
                            number(centre[2] + random_.between(-2, 2)) + " 0 0 0 0 0\n";
            }
            // Triangle t uses file vertices 3t, 3t+1 and 3t+2, so no vertex is shared and the
            // file's vertex order is the corner order that collect_levels records.
            surfaces += "0888 0 3 10 00 0 0 1 " + std::to_string(3 * t) + " " +
                        std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + "\n";
        }
        // The vertex count is three times the triangle count: one to three triangles give 3, 6 or
        // 9 vertices.
        return "1 LODShape\n1\n100.000000\n" + std::to_string(3 * triangles) + "\n" + vertices +
               std::to_string(triangles) + "\n" + surfaces;
    }

    // Writes one [Group:0] record with transforms, DOFs, the model name and exactly five level
    // slots. The filled slots come first and the rest are -1. At depth 0 or 1 it writes, one time
    // in three, a parts block of one or two nested models.
    void add_model(int depth)
    {
        // next_parts_ gives each parts block a number unique in the file. Depth stops at 2, so
        // models nest at most three deep.
        const int parts = depth < 2 && random_.chance(3) ? next_parts_++ : -1;
        text_ += "[Group:0]\n";
        add_transforms();
        add_dofs();
        text_ += "[Model]\nmodel" + std::to_string(model_count_++) + "\n";
        // One model in eight has no level; the others have one to five.
        const uint32_t levels = random_.chance(8) ? 0 : 1 + random_.below(5);
        // The five slots are always written, whatever the level count.
        for (uint32_t slot = 0; slot < 5; ++slot) {
            if (slot < levels) {
                const int level = next_level_++;
                char file[16];
                // Level numbers count up across the whole file from 1. Names like "r001.lod" are
                // therefore unique, and level_of reads each one back to its own key, so the map
                // size equals the number of mesh files.
                std::snprintf(file, sizeof file, "%.3d.lod", level);
                mesh_files_[base_ + file] = mesh_file();
                text_ += std::to_string(level) + " ; level\n";
            } else {
                text_ += "-1 ; no LOD specified\n";
            }
        }
        // -1 marks a model without parts; any other value is the number that the following
        // [Parts:n] block repeats.
        text_ += std::to_string(parts) + " ; Parts number\n[ENDGroup:0]\n";
        if (parts < 0) {
            return;
        }
        text_ += "[Parts:" + std::to_string(parts) + "]\n";
        const uint32_t part_models = 1 + random_.below(2);
        for (uint32_t i = 0; i < part_models; ++i) {
            add_model(depth + 1);
        }
        text_ += "[ENDParts:" + std::to_string(parts) + "]\n";
    }

    // Shared with the test loop, so the sequence of draws depends on the order of every call.
    Random &random_;
    std::string base_;
    std::string text_;
    std::map<std::string, std::string> mesh_files_;
    std::vector<std::string> dof_names_;
    // Starts at 1 and is shared by every model of the file, so no two mesh files have the same
    // level number.
    int next_level_ = 1;
    int next_parts_ = 0;
    int model_count_ = 0;
};

// ---- Random scenes built in the host ----

class HostSceneBuilder {
  public:
    // material is a palette index. Every surface of every mesh built uses it.
    HostSceneBuilder(Random &random, int material) : random_(random), material_(material) {}

    // The header holder comes first under the world, then one to three top groups.
    void build()
    {
        // Without a header a later import could not read the file.
        HostObject *header =
            test_support::make_object(HOST_OBJECT_PLAIN, "[FileHeader]", host_get_world());
        // A later import reads the file only if it starts with this header, so the holder keeps
        // the header text as its data string.
        object_set_userdata(header, "[FileHeader]\n1 ; major\n0 ; minor\nHOST\n");
        const uint32_t groups = 1 + random_.below(3);
        for (uint32_t i = 0; i < groups; ++i) {
            add_group(host_get_world(), 0);
        }
    }
    const std::vector<std::string> &dof_names() const { return dof_names_; }

  private:
    // Returns a row-major 4x4 as 16 numbers: each row of the rotation is followed by a translation
    // in [-5, 5], and the bottom row is "0 0 0 1". One time in three the rotation is the identity.
    std::string url_text()
    {
        float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (!random_.chance(3)) {
            rotation(random_, r);
        }
        std::string text;
        for (int row = 0; row < 3; ++row) {
            text += number(r[3 * row]) + " " + number(r[3 * row + 1]) + " " +
                    number(r[3 * row + 2]) + " " + number(random_.between(-5, 5)) + " ";
        }
        return text + "0 0 0 1";
    }

    // Each DOF line gets a name "hingeN" that is unique in the scene and is recorded for the check
    // on the second export. The block always ends with the text line and "#".
    std::string data_text()
    {
        std::string text = "[Comment]\n";
        const uint32_t count = random_.below(3);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string name = "hinge" + std::to_string(dof_names_.size());
            dof_names_.push_back(name);
            // Translations have three numbers and rotations six, followed in each case by two
            // limits written out in full.
            if (random_.chance(2)) {
                text += "(dofTranslate " + number(random_.between(-1, 1)) + "," +
                        number(random_.between(-1, 1)) + "," + number(random_.between(-1, 1)) +
                        ",-1.000000000,1.000000000 (" + name + "))\n";
            } else {
                text += "(dofRotate " + number(random_.between(-5, 5)) + "," +
                        number(random_.between(-5, 5)) + "," + number(random_.between(-5, 5)) +
                        "," + number(random_.between(-1, 1)) + "," +
                        number(random_.between(-1, 1)) + "," + number(random_.between(-1, 1)) +
                        ",-0.5000000000,0.5000000000 (" + name + "))\n";
            }
        }
        return text + "built in the host\n#\n";
    }

    // Each mesh is named "mNNN.lod", with NNN counting up across the scene, so level_of maps every
    // level to its own key. The mesh has one to three triangles on vertices of their own within 2
    // of a centre in [-8, 8].
    void add_mesh(HostObject *group)
    {
        char name[32];
        std::snprintf(name, sizeof name, "m%.3d.lod", next_level_++);
        HostObject *mesh = test_support::make_object(HOST_OBJECT_PLAIN, name, group);
        const float centre[3] = {random_.between(-8, 8), random_.between(-8, 8),
                                 random_.between(-8, 8)};
        const int corners = 3 * int(1 + random_.below(3));
        for (int i = 0; i < corners; ++i) {
            test_support::add_vertex(mesh, centre[0] + random_.between(-2, 2),
                                     centre[1] + random_.between(-2, 2),
                                     centre[2] + random_.between(-2, 2));
        }
        for (int i = 0; i < corners; i += 3) {
            test_support::add_surface(mesh, {i, i + 1, i + 2}, {}, {}, material_);
        }
        // Normals are computed after the surfaces exist, and before the URL and the data string
        // are set.
        object_calc_normals(mesh);
        object_set_url(mesh, url_text().c_str());
        // Every mesh carries the same data string, so the round trip can compare it.
        object_set_userdata(mesh, "lodGate_2=100");
    }

    // Group names are "[N]groupN" with a unique N, so scene_differences can match each group after
    // the import.
    void add_group(HostObject *parent, int depth)
    {
        const std::string name =
            "[" + std::to_string(group_count_) + "]group" + std::to_string(group_count_);
        ++group_count_;
        HostObject *group = test_support::make_object(HOST_OBJECT_GROUP, name.c_str(), parent);
        object_set_url(group, url_text().c_str());
        object_set_userdata(group, data_text().c_str());
        // One group in eight has no level mesh, so the scene also holds models without levels.
        const uint32_t levels = random_.chance(8) ? 0 : 1 + random_.below(5);
        for (uint32_t i = 0; i < levels; ++i) {
            add_mesh(group);
        }
        // Depth is capped at 2 as in QxFileBuilder, so groups nest at most three deep.
        if (depth < 2 && random_.chance(3)) {
            const uint32_t parts = 1 + random_.below(2);
            for (uint32_t i = 0; i < parts; ++i) {
                add_group(group, depth + 1);
            }
        }
    }

    Random &random_;
    int material_;
    std::vector<std::string> dof_names_;
    int next_level_ = 1;
    int group_count_ = 0;
};

// ---- Random scenes of every kind ----

// Texts the importer keeps in its holders.
const char *const HEADER_TEXT = "[FileHeader]\n1 ; major\n0 ; minor\nANY\n";

// index sets the file name, the index line and the CRC line (977 + index). For index 3 this gives
// "textures/t3.bmp", "3 ; texindex" and "980 ; CRC".
std::string texture_text(int index)
{
    return "[TextureFile]\ntextures/t" + std::to_string(index) + ".bmp\n" + std::to_string(index) +
           " ; texindex\n64 ; width\n32 ; height\n" + "150.5000000 ; modelDist\n1f ; flags\n" +
           std::to_string(977 + index) + " ; CRC\n";
}

// Palette materials with what an LOD mesh file keeps of them: colours in
// high nibbles, whole texture indices, sixteenths, names of the importers'
// form or none; the last one's texture index no import reads.
std::vector<int> every_kind_materials()
{
    // Palette entries are built from the values listed here, in the listed order. Index 3, the
    // entry with texture index 1000, is the one that add_mesh picks only rarely.
    struct Material {
        unsigned int rgb;
        float texture_index, colour_high;
        const char *name;
    };
    const Material materials[] = {{0x808080, 0, 0, nullptr},
                                  {0x10f0a0, 3, 0.5f, "0,12,01"},
                                  {0xf0f0f0, 999, 0.9375f, "9,7,e7"},
                                  {0x402010, 1000, 0.0625f, "abc"}};
    // The returned indices are in the order of materials[], so position 3 is the last entry.
    std::vector<int> indices;
    for (const Material &m : materials) {
        HostMaterial *material = new_material_rgb(m.rgb);
        material->texture_index = m.texture_index;
        material->colour_high = m.colour_high;
        const int index = host_palette_get_new_material_index(material);
        host_material_set_name(host_palette_get_material(index), m.name);
        indices.push_back(index);
    }
    return indices;
}

// Appends every descendant of object, depth first, in child order. object itself is not included,
// so for an empty world the list stays empty.
void collect_objects(HostObject *object, std::vector<HostObject *> &objects)
{
    for (HostObject *child : standin::object_children(object)) {
        objects.push_back(child);
        collect_objects(child, objects);
    }
}

// Builds scenes with any kind of object anywhere. odd() picks the malformed variants one time in
// forty, and each odd variant is a case that the export must either write whole or report.
class EveryKindSceneBuilder {
  public:
    EveryKindSceneBuilder(Random &random, const std::vector<int> &materials)
        : random_(random), materials_(materials)
    {}

    // One to four top items are built. The header holder is inserted before item header_at, which
    // can be one past the last item, and one time in twelve it is left out.
    void build()
    {
        HostObject *world = host_get_world();
        const uint32_t top = 1 + random_.below(4);
        const uint32_t header_at = random_.below(top + 1);
        // The loop runs top + 1 times so that a header can go after the last item. The last pass
        // adds no item.
        for (uint32_t i = 0; i <= top; ++i) {
            if (i == header_at && !random_.chance(12)) {
                add_holder(world, HEADER_TEXT);
            }
            if (i < top) {
                add_any(world, 0);
            }
        }
    }

  private:
    // One in forty, drawn fresh on each call: each place that asks makes its own independent draw.
    bool odd() { return random_.chance(40); }

    // Returns a number unique within the scene, shared by model names, DOF names and notes so that
    // none of them repeat.
    std::string counter() { return std::to_string(count_++); }

    std::string url_text()
    {
        if (random_.chance(8)) {
            return LOD_IDENTITY_URL_TEXT;
        }
        // The matrix inverse works without pivoting, as the target system's:
        // a small pivot (elements 0 and 10 of a rotation) costs digits.
        float r[9];
        // Rotations are drawn again until both |r[0]| and |r[8]| are at least 0.1. These elements
        // sit at places 0 and 10 of the 4x4, which are pivots of the inverse, and keeping them
        // away from zero keeps precision reports rare.
        do {
            rotation(random_, r);
        } while (std::fabs(r[0]) < 0.1f || std::fabs(r[8]) < 0.1f);
        std::string text;
        for (int row = 0; row < 3; ++row) {
            text += number(r[3 * row]) + " " + number(r[3 * row + 1]) + " " +
                    number(r[3 * row + 2]) + " " + number(random_.between(-5, 5)) + " ";
        }
        return text + "0 0 0 1";
    }

    void set_url(HostObject *object)
    {
        // One object in six keeps whatever URL it was made with.
        if (random_.chance(6)) {
            return;
        }
        // An odd URL is either text that is not numbers or a text of three numbers instead of
        // sixteen.
        object_set_url(object,
                       odd() ? (random_.chance(2) ? "garbage" : "0 0 0") : url_text().c_str());
    }

    // The returned pointer points into name_, so it stays valid only until the next call. A null
    // return means an object without a name.
    const char *model_name()
    {
        const std::string k = counter();
        if (!odd()) {
            switch (random_.below(5)) {
            case 0: name_ = "model" + k; break;
            // Names such as "[4]a]b4" put a ']' after the first one; model_name_of cuts only at
            // the first ']'.
            case 1: name_ = "[" + k + "]a]b" + k; break;
            case 2: name_ = "[" + k + "]door L/R " + k; break;
            // An empty name is distinct from null: the object gets a name of length 0.
            case 3: name_ = ""; break;
            default: name_ = "[" + k + "]model" + k; break;
            }
            return name_.c_str();
        }
        switch (random_.below(4)) {
        case 0: name_ = "[" + k + "]two\nlines"; break;
        case 1: name_ = "[" + k + "]carriage\rreturn"; break;
        case 2: name_ = "[" + k + "]" + std::string(300, 'n'); break;
        default: return nullptr;
        }
        return name_.c_str();
    }

    // Numbers are three axis values in [-1, 1] and the limits -1 and 1. Every name is a unique
    // "(jointN)". One translate line in four ends with " )" and has no name.
    std::string dof_line()
    {
        const std::string numbers = number(random_.between(-1, 1)) + "," +
                                    number(random_.between(-1, 1)) + "," +
                                    number(random_.between(-1, 1)) + ",-1,1";
        const std::string name = "(joint" + counter() + ")";
        if (random_.chance(2)) {
            return "(dofTranslate " + numbers + (random_.chance(4) ? " )" : " " + name + ")");
        }
        // A rotate line has a leading number in [-5, 5], then 0.5 and 2, then the same five
        // numbers as a translate line.
        return "(dofRotate " + number(random_.between(-5, 5)) + ",0.5,2," + numbers + " " + name +
               ")";
    }

    // Returns the text to set as the data string, or "\x01" for none. Most texts are well-formed
    // comment blocks of zero to two DOF lines; odd() picks one of twelve malformed or foreign
    // blocks.
    std::string data_text(const std::string &model)
    {
        if (random_.chance(3)) {
            // The control character "\x01" serves as a sentinel because no real data string built
            // here contains it; set_data checks for it.
            return random_.chance(2) ? "" : "\x01";  // "\x01": no data string at all
        }
        if (!odd()) {
            std::string text = "[Comment]\n";
            const uint32_t lines = random_.below(3);
            for (uint32_t i = 0; i < lines; ++i) {
                text += dof_line() + "\n";
            }
            // The closing "#" either follows a note on the same line or stands on its own line.
            return text + (random_.chance(2) ? "note " + counter() + "#\n" : "note\n#\n");
        }
        switch (random_.below(12)) {
        case 0: return "note";
        case 1: return "note\n";
        case 2: return "[Comment]\nsharp # inside\n#\n";
        case 3: return "[Comment]\nno line break#";
        case 4: return "[Comment]\n#\n";
        case 5: return "[Comment]\nun(balanced\n#\n";
        case 6: return "[Comment]\ncarriage\r\n#\n";
        case 7: return "[Comment]\n(dofTranslate 0,1,0,-2,2 bare)\n#\n";
        case 8: return "[Comment]\n" + std::string(9000, 'x') + "\n#\n";
        case 9: return "[Translate]\n1 2 3\n";
        // A file reference that names the model's own text after its bracket prefix.
        case 10: return "[FileReference]\n" + model + "\n";
        default: return HEADER_TEXT;
        }
    }

    // The sentinel leaves the object without a data string, which differs from an empty one.
    void set_data(HostObject *object, const std::string &text)
    {
        if (text != "\x01") {
            object_set_userdata(object, text.c_str());
        }
    }

    // Returns the text after the first ']', the whole text when there is none, and "" for null.
    // For "[3]door L/R 3" it gives "door L/R 3".
    std::string model_name_of(const char *name)
    {
        const std::string text = name != nullptr ? name : "";
        const size_t bracket = text.find(']');
        return bracket == std::string::npos ? text : text.substr(bracket + 1);
    }

    // Mostly models at the top and meshes below them; the rest anywhere.
    void add_any(HostObject *parent, int depth)
    {
        // kind is in [0, 99]. At depth 0: 0–1 mesh, 2–13 empty model, 14–21 holder, 22 odd holder,
        // 23 nameless plain object, 24–99 group. Deeper down meshes take 0–49 and the other ranges
        // shift up by 48. At depth 3 the group range makes meshes instead.
        const uint32_t kind = random_.below(100);
        const uint32_t meshes = depth == 0 ? 2 : 50;
        if (kind < meshes) {
            add_mesh(parent, depth);
        } else if (kind < meshes + 12) {
            add_empty_model(parent);
        } else if (kind < meshes + 20) {
            // One holder in three holds a texture block with index 1 to 998; the rest hold no text
            // at all.
            add_holder(parent, random_.chance(3) ? texture_text(1 + int(random_.below(998))) : "");
        } else if (kind < meshes + 21) {
            add_odd_holder(parent);
        } else if (kind < meshes + 22) {
            test_support::make_object(HOST_OBJECT_PLAIN, nullptr, parent);  // nothing at all
        } else if (depth < 3) {
            add_group(parent, depth);
        } else {
            add_mesh(parent, depth);
        }
    }

    void add_group(HostObject *parent, int depth)
    {
        // One group in thirty takes a holder's name, so a group can look like a header or a
        // texture holder.
        const char *name = random_.chance(30)
                               ? (random_.chance(2) ? "[FileHeader]" : "[TextureFile]")
                               : model_name();
        HostObject *group = test_support::make_object(HOST_OBJECT_GROUP, name, parent);
        set_url(group);
        // model_name_of reads name before data_text runs, and data_text never calls model_name, so
        // name still points at the text that was used.
        set_data(group, data_text(model_name_of(name)));
        // An odd group gets six to eight children; the others get one to four.
        const uint32_t children = odd() ? 6 + random_.below(3) : 1 + random_.below(4);
        for (uint32_t i = 0; i < children; ++i) {
            add_any(group, depth + 1);
        }
    }

    // A model with no mesh. Half are plain objects and half are groups, so the export must treat
    // both kinds as models.
    void add_empty_model(HostObject *parent)
    {
        const char *name = model_name();
        HostObject *model = test_support::make_object(
            random_.below(2) == 0 ? HOST_OBJECT_PLAIN : HOST_OBJECT_GROUP, name, parent);
        set_url(model);
        const std::string model_text = model_name_of(name);
        // A file reference as an import makes one.
        if (model_text.find('/') != std::string::npos && random_.chance(2)) {
            set_data(model, "[FileReference]\n" + model_text + "\n");
        } else {
            set_data(model, data_text(model_text));
        }
    }

    // The holder's name follows its text: "[FileHeader]" when the text starts with it,
    // "[TextureFile]" otherwise, including for empty text. One holder with text in six gets no
    // name at all.
    void add_holder(HostObject *parent, const std::string &text)
    {
        const bool header = starts_with(text, "[FileHeader]");
        const char *name = header ? "[FileHeader]" : "[TextureFile]";
        HostObject *holder = test_support::make_object(
            HOST_OBJECT_PLAIN, random_.chance(6) && !text.empty() ? nullptr : name, parent);
        if (!text.empty()) {
            object_set_userdata(holder, text.c_str());
        }
    }

    // Picks one of six holder texts: a duplicate header, headers with too few lines or two words,
    // a texture block with index 1000 or with too few lines, and texture text that is free text.
    void add_odd_holder(HostObject *parent)
    {
        const char *const texts[] = {
            HEADER_TEXT,  // a second header, mostly
            "[FileHeader]\n1 ; major\n",
            "[FileHeader]\n1 ; major\n0 ; minor\ntwo words\n",
            "[TextureFile]\nt.bmp\n1000 ; texindex\n1 ; width\n1 ; height\n"
            "1.000000000 ; modelDist\n0 ; flags\n0 ; CRC\n",
            "[TextureFile]\nt.bmp\n1 ; texindex\n",
            "[TextureFile]\nfree text\n"};
        add_holder(parent, texts[random_.below(sizeof texts / sizeof texts[0])]);
    }

    // Usually returns a fresh "mNNN.lod" and records it. An odd draw, once some name exists, picks
    // one of five odd names, or one time in six a repeat of an earlier name, so two meshes can
    // share a name.
    std::string mesh_name()
    {
        if (!odd() || names_.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "m%.3d.lod", next_level_++);
            names_.push_back(name);
            return names_.back();
        }
        const char *const odd_names[] = {"tank-01.lod", "hull.lod", "7.a.b", "dir.v2/x042.lod", ""};
        const uint32_t pick = random_.below(6);
        // below(6) gives 0 to 5; only 5 falls through to the earlier names, and names_ is
        // non-empty here.
        return pick < 5 ? odd_names[pick] : names_[random_.below(uint32_t(names_.size()))];
    }

    void add_mesh(HostObject *parent, int depth)
    {
        const std::string name = mesh_name();
        HostObject *mesh = test_support::make_object(
            HOST_OBJECT_PLAIN, name.empty() && random_.chance(2) ? nullptr : name.c_str(), parent);
        const float centre[3] = {random_.between(-8, 8), random_.between(-8, 8),
                                 random_.between(-8, 8)};
        // One mesh in 300 is huge: 601 surfaces of 20 corners, 12020 corners in all. Otherwise an
        // odd mesh has no surface, and the rest have one to three surfaces of three or four
        // corners.
        const bool huge = random_.chance(300);
        const int surfaces = huge ? 601 : odd() ? 0 : 1 + int(random_.below(3));
        const int corners = huge ? 20 : 3 + int(random_.below(2));
        // With shared vertices, every surface after the first takes its first corner from the last
        // vertex added. With 3 corners that gives vertex counts of 3, then 5, then 7.
        const bool shared = random_.chance(3);
        for (int s = 0; s < surfaces; ++s) {
            std::vector<int> corner_numbers;
            for (int c = 0; c < corners; ++c) {
                // count is the vertex count before this corner is added, so it is the index the
                // new vertex gets.
                const int count = int(standin::object_vertices(mesh).size());
                if (shared && s > 0 && c == 0) {
                    corner_numbers.push_back(count - 1);  // a vertex of the surface before
                    continue;
                }
                test_support::add_vertex(mesh, centre[0] + random_.between(-2, 2),
                                         centre[1] + random_.between(-2, 2),
                                         centre[2] + random_.between(-2, 2));
                corner_numbers.push_back(count);
            }
            std::vector<float> u, v;
            for (int c = 0; c < corners; ++c) {
                // u and v are quarters from 0 to 1, values that survive writing and reading.
                u.push_back(float(random_.below(5)) / 4.0f);
                v.push_back(float(random_.below(5)) / 4.0f);
            }
            // Index 3 is picked one time in two hundred; 0 to 2 otherwise. An out-of-range index
            // cannot occur because materials_ has four entries.
            const uint32_t material = random_.chance(200) ? 3 : random_.below(3);
            HostSurface *surface =
                test_support::add_surface(mesh, corner_numbers, u, v, materials_[material]);
            surface_set_twosided(surface, int(random_.below(2)));
        }
        // A mesh without surfaces, or an odd one, gets an extra vertex used by no surface. An odd
        // draw makes its x infinite.
        if (surfaces == 0 || odd()) {
            test_support::add_vertex(mesh, odd() ? INFINITY : 1.0f, 2.0f, 3.0f);
        }
        object_calc_normals(mesh);
        set_url(mesh);
        object_set_userdata(mesh, "lodGate_2=100");
        // Only an odd mesh gets a child, either an empty model or a texture holder. This is what
        // the export must report as a mesh with children.
        if (odd() && depth < 3) {  // a mesh with children
            if (random_.chance(2)) {
                add_empty_model(mesh);
            } else {
                add_holder(mesh, texture_text(500));
            }
        }
    }

    // Shared with the test loop, so the case's sequence of draws follows the order of every call.
    Random &random_;
    // Palette indices from every_kind_materials, in its order.
    std::vector<int> materials_;
    std::vector<std::string> names_;
    // Storage for the last model name, because model_name returns a pointer into it.
    std::string name_;
    int next_level_ = 1;
    int count_ = 0;
};

// Both reader and writer plugins are loaded for every test, because each round trip exports and
// imports.
class QxRoundTrip : public test_support::HostTest {
  protected:
    void SetUp() override
    {
        HostTest::SetUp();
        test_support::ensure_plugin_loaded("qx_reader");
        test_support::ensure_plugin_loaded("qx_writer");
    }

    // Whether every dialog says that a frame keeps too few digits of a level
    // or a DOF line: what a random turn whose inverse divides by a small
    // pivot costs.
    static bool only_precision_reports(const std::vector<std::string> &dialogs)
    {
        // A single dialog of any other kind makes the result false.
        for (const std::string &dialog : dialogs) {
            if (dialog.find("keeps too few of its digits") == std::string::npos &&
                dialog.find("the group's frame must keep their digits") == std::string::npos) {
                return false;
            }
        }
        return !dialogs.empty();
    }

    // Exports the world to dir/s.qx, expecting an unchanged scene and
    // success, or a report of lost precision alone (counted, and the case
    // goes no further); returns the file.
    std::string export_world(const std::string &dir, const CaseRecord &record)
    {
        // The directory is cleared before each export, so read_file sees only what this export
        // wrote.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string path = dir + "/s.qx";
        const VertexSnapshot before = snapshot_vertices(host_get_world());
        const int written = export_file("QX", path, host_get_world());
        EXPECT_EQ(vertex_changes(before, snapshot_vertices(host_get_world())), "")
            << record.where();
        // A result of 0 is accepted only when every dialog is a precision report. The caller sees
        // the changed counter and stops the case.
        if (written == 0 && only_precision_reports(standin::dialogs())) {
            ++precision_reports_;
            return test_support::read_file(path);
        }
        EXPECT_EQ(written, 1) << record.where();
        EXPECT_TRUE(standin::dialogs().empty())
            << standin::dialogs().front() << "; " << record.where();
        return test_support::read_file(path);
    }

    // Random turns rarely need a small pivot; a check that reported lost
    // precision in many cases would be wrong about it.
    void expect_few_precision_reports(int cases)
    {
        // Prints the count so that a run shows how close it came to the bound.
        std::printf("%d cases: %d with lost precision reported\n", cases, precision_reports_);
        // With 20 cases at most 2 precision reports are allowed; with 40 cases, at most 3.
        EXPECT_LE(precision_reports_, cases / 20 + 1);
    }

    // A fresh scene holding what the importer makes of path.
    void import_afresh(const std::string &path, const CaseRecord &record)
    {
        // The reset drops the old scene, so the imported tree is the only one compared.
        standin::reset_scene();
        HostObject *root = import_file("QX", path);
        // ASSERT returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the case as well.
        ASSERT_NE(root, nullptr) << record.where();
        standin::take_over_imported(root);
    }

    // Export, import, export again: the levels come back where they stood
    // and the second export writes the DOF lines of the first, every name
    // among them.
    void check_round_trip(const LevelCorners &levels, const std::vector<std::string> &names,
                          CaseRecord &record)
    {
        // The scene is recorded before the first export and compared after the import.
        const SceneRecord scene = record_scene(host_get_world());
        // Comparing the counter with this baseline tells whether either export ended in a
        // precision report.
        const int reports = precision_reports_;
        const std::string first = export_world(temp_.path("first"), record);
        record.add_file("first.qx", first);
        if (precision_reports_ != reports) {
            return;
        }
        // The import reads back the file that the first export just wrote, at its fixed name s.qx.
        ASSERT_NO_FATAL_FAILURE(import_afresh(temp_.path("first/s.qx"), record));
        EXPECT_EQ(scene_differences(scene, record_scene(host_get_world())), "") << record.where();
        LevelCorners again;
        collect_levels(host_get_world(), again);
        // levels was gathered before the export. Each level of the import must have the same
        // corner count and corners within close() of the originals.
        EXPECT_EQ(level_differences(levels, again), "") << record.where();

        const std::string second = export_world(temp_.path("second"), record);
        record.add_file("second.qx", second);
        if (precision_reports_ != reports) {
            return;
        }
        // The first export's DOF lines come from the scene as built; the second's come from the
        // imported scene.
        EXPECT_EQ(dof_differences(dof_lines(first), dof_lines(second)), "") << record.where();
        for (const std::string &name : names) {
            // Each recorded name must appear in the second export after two spaces and before ")"
            // and a CRLF line end, so a name the importer kept but the exporter dropped fails
            // here.
            EXPECT_NE(second.find("  " + name + ")\r\n"), std::string::npos)
                << name << "; " << record.where();
        }
    }

    // Gives each export its own folder, which is cleared before use.
    test_support::TempDir temp_;
    // Accumulates across every case of one test and is checked by expect_few_precision_reports.
    int precision_reports_ = 0;
};

TEST_F(QxRoundTrip, RandomQxFilesKeepEveryLevelInPlaceAndEveryDofLine)
{
    // Case index i uses seed + i, so a failing case can be rebuilt alone from the seed and index
    // kept in its record.
    const uint32_t seed = test_seed(BASE_ROUND_TRIP_SEED);
    const int cases = case_count(20);
    // The loop stops at the first failure, so the record that is kept describes the failing case.
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        Random random(seed + uint32_t(index));
        CaseRecord record("qx_round_trip_file", seed, index);
        const std::string source_dir = temp_.path("source");
        fs::remove_all(source_dir);
        fs::create_directories(source_dir);
        QxFileBuilder builder(random, source_dir + "/r");
        // The file and its mesh files are converted to CRLF line ends before being written.
        const std::string qx = test_support::crlf(builder.build());
        record.add_file("r.qx", qx);
        test_support::write_file(source_dir + "/r.qx", qx);
        for (const auto &mesh : builder.mesh_files()) {
            test_support::write_file(mesh.first, test_support::crlf(mesh.second));
        }

        ASSERT_NO_FATAL_FAILURE(import_afresh(source_dir + "/r.qx", record));
        LevelCorners levels;
        collect_levels(host_get_world(), levels);
        // Every level written as a mesh file must come back as a level of its own, because level
        // numbers are unique.
        ASSERT_EQ(levels.size(), builder.mesh_files().size()) << record.where();
        check_round_trip(levels, builder.dof_names(), record);
    }
    expect_few_precision_reports(cases);
}

TEST_F(QxRoundTrip, RandomHostScenesComeBackWhereTheyStood)
{
    // Multiplying the seed by 3 keeps these cases apart from the file test's sequence of seeds.
    const uint32_t seed = test_seed(BASE_ROUND_TRIP_SEED) * 3u;
    const int cases = case_count(20);
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        Random random(seed + uint32_t(index));
        CaseRecord record("qx_round_trip_scene", seed, index);
        // A fresh palette entry for each case, since reset_scene runs first.
        const int material = host_palette_get_new_material_index(new_material_rgb(0x808080));
        HostSceneBuilder builder(random, material);
        builder.build();
        record.add_file("scene.txt", standin::tree_text(host_get_world()));

        LevelCorners levels;
        collect_levels(host_get_world(), levels);
        check_round_trip(levels, builder.dof_names(), record);
    }
    expect_few_precision_reports(cases);
}

// Exports the world, checks what every export must keep whatever it reports,
// and returns the result; the QX file is dir/s.qx.
class EveryKindRoundTrip : public QxRoundTrip {
  protected:
    // After any result, the export must leave the vertices unchanged and the mesh files consistent
    // with the QX text. A result of 0 also needs a dialog that names an object of the world.
    int export_checked(const std::string &path, CaseRecord &record,
                       HostObject *object = host_get_world())
    {
        const VertexSnapshot before = snapshot_vertices(host_get_world());
        const int written = export_file("QX", path, object);
        EXPECT_EQ(vertex_changes(before, snapshot_vertices(host_get_world())), "")
            << record.where();
        const std::string text = test_support::read_file(path);
        record.add_file("s.qx", text);
        // The base is cut at the first '.' of the whole path. For ".../out/s.qx" it is
        // ".../out/s"; for ".../table/v1.2/tank.QX" it is ".../table/v1", with the table folder as
        // its parent.
        const std::string base = path.substr(0, path.find('.'));
        EXPECT_EQ(mesh_file_faults(text, fs::path(base).parent_path().string(), base), "")
            << record.where();
        const std::vector<std::string> dialogs = standin::dialogs();
        // The result must be 0 or 1. A 0 must come with dialogs, one of which names an object of
        // the world.
        if (written == 0) {
            EXPECT_FALSE(dialogs.empty()) << "0 without a dialog; " << record.where();
            EXPECT_TRUE(a_dialog_names_an_object(dialogs, host_get_world(), path))
                << dialogs.front() << "; " << record.where();
        } else {
            EXPECT_EQ(written, 1) << record.where();
        }
        return written;
    }

    // What the file gives back: with its header it always imports, whatever
    // the export left out; after a success it gives back the whole scene.
    void check_read_back(const SceneRecord &scene, const std::string &path, int written,
                         CaseRecord &record)
    {
        // A text that does not start with the header is never imported. It passes only when it is
        // empty, or when the export reported 0.
        const std::string text = test_support::read_file(path);
        if (text.compare(0, 12, "[FileHeader]") != 0) {
            // No import reads it: only an empty file, an empty scene, is whole.
            if (!text.empty()) {
                EXPECT_EQ(written, 0) << record.where();
            }
            return;
        }
        // A file with the header must import whatever the result; the scene is compared only after
        // a success.
        ASSERT_NO_FATAL_FAILURE(import_afresh(path, record));
        if (written == 1) {
            EXPECT_EQ(scene_differences(scene, record_scene(host_get_world())), "")
                << record.where();
        }
    }
};

TEST_F(EveryKindRoundTrip, ExportsReportWhatTheyLeaveOutOrReadBackWhole)
{
    // Multiplying the seed by 7 gives this test its own sequence of cases.
    const uint32_t seed = test_seed(BASE_ROUND_TRIP_SEED) * 7u;
    const int cases = case_count(40);
    // Counts the cases that export with a result of 1.
    int whole = 0;
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        Random random(seed + uint32_t(index));
        CaseRecord record("qx_round_trip_every_kind", seed, index);
        EveryKindSceneBuilder builder(random, every_kind_materials());
        builder.build();
        record.add_file("scene.txt", standin::tree_text(host_get_world()));
        // Mostly the world; else any object of the tree, as a host may pass.
        HostObject *object = host_get_world();
        // One case in four exports a random descendant instead of the world. collect_objects
        // leaves the world out, and build always adds at least one item, so the list is not empty.
        if (random.chance(4)) {
            std::vector<HostObject *> objects;
            collect_objects(host_get_world(), objects);
            object = objects[random.below(uint32_t(objects.size()))];
            record.add_file("object.txt", standin::tree_text(object));
        }
        // A descendant is recorded as an object, the world as a scene; check_read_back compares
        // the import against whichever was recorded.
        const SceneRecord scene =
            object == host_get_world() ? record_scene(object) : record_object(object);

        const std::string dir = temp_.path("out");
        fs::remove_all(dir);
        fs::create_directories(dir);
        const int written = export_checked(dir + "/s.qx", record, object);
        if (written == 1) {
            ++whole;
            EXPECT_TRUE(standin::dialogs().empty())
                << standin::dialogs().front() << "; " << record.where();
        }
        check_read_back(scene, dir + "/s.qx", written, record);
    }
    std::printf("%d cases: %d read back whole\n", cases, whole);
    if (!HasFailure()) {
        // With 40 cases, more than 8 and fewer than 32 must read back whole, so the generator is
        // checked to produce both outcomes often.
        EXPECT_GT(whole, cases / 5);
        EXPECT_LT(whole, cases - cases / 5);
    }
}

// ---- The cases found before, one scene each ----

struct TableScene {
    // Palette index of the plain grey material that each table scene uses.
    int material;

    // The header holder carries HEADER_TEXT, so a file exported from the table scene can be
    // imported.
    HostObject *header(HostObject *parent) const
    {
        HostObject *holder = test_support::make_object(HOST_OBJECT_PLAIN, "[FileHeader]", parent);
        object_set_userdata(holder, HEADER_TEXT);
        return holder;
    }

    HostObject *model(HostObject *parent, const char *name, const char *data = nullptr) const
    {
        HostObject *group = test_support::make_object(HOST_OBJECT_GROUP, name, parent);
        // The same quarter turn as the triangles' URL, with a translation of 4, 5, 6 in the last
        // column of the row-major layout that url_text writes.
        object_set_url(group, "0 -1 0 4 1 0 0 5 0 0 1 6 0 0 0 1");
        if (data != nullptr) {
            object_set_userdata(group, data);
        }
        return group;
    }

    // A triangle about (x, 1, 2), turned a quarter about z by its URL text.
    HostObject *triangle(HostObject *parent, const char *name, float x) const
    {
        HostObject *mesh = test_support::make_object(HOST_OBJECT_PLAIN, name, parent);
        // The three corners have UVs (0,0), (1,0) and (0,1), so the texture coordinates are
        // checked as well.
        test_support::add_vertex(mesh, x, 0, 2);
        test_support::add_vertex(mesh, x + 1, 1, 2);
        test_support::add_vertex(mesh, x, 2, 2.5f);
        test_support::add_surface(mesh, {0, 1, 2}, {0, 1, 0}, {0, 0, 1}, material);
        object_calc_normals(mesh);
        object_set_url(mesh, "0 -1 0 0 1 0 0 0 0 0 1 0 0 0 0 1");
        // The table meshes carry "lodGate_2=50", unlike the random meshes' 100.
        object_set_userdata(mesh, "lodGate_2=50");
        return mesh;
    }

    // A model holding one triangle, under the world.
    HostObject *modelled(const char *name, const char *mesh_name, float x) const
    {
        HostObject *group = model(host_get_world(), name, "[Comment]\nnote#\n");
        triangle(group, mesh_name, x);
        return group;
    }

    // A mesh of surfaces of the most corners, each on vertices of its own.
    HostObject *many_corners(HostObject *parent, int surfaces) const
    {
        // Every call names the mesh "big001.lod", so a table scene holds one such mesh.
        HostObject *mesh = test_support::make_object(HOST_OBJECT_PLAIN, "big001.lod", parent);
        for (int s = 0; s < surfaces; ++s) {
            std::vector<int> corners;
            for (int c = 0; c < LOD_MAX_CORNERS; ++c) {
                // The corners of each surface lie evenly on the unit circle. Surface s sits at z =
                // s/64, so no two vertices coincide.
                const double angle = 6.283185307 * c / int(LOD_MAX_CORNERS);
                test_support::add_vertex(mesh, float(std::cos(angle)), float(std::sin(angle)),
                                         float(s) / 64.0f);
                // Each surface uses LOD_MAX_CORNERS vertices of its own; for surface s they start
                // at index LOD_MAX_CORNERS * s.
                corners.push_back(LOD_MAX_CORNERS * s + c);
            }
            test_support::add_surface(mesh, corners, {}, {}, material);
        }
        object_calc_normals(mesh);
        return mesh;
    }
};

TEST_F(EveryKindRoundTrip, EachCaseFoundBeforeReadsBackOrIsReported)
{
    // A header and one model with the data string.
    const auto model_with_data = [](const char *data) {
        // The inner lambda keeps the pointer data, which must outlive the table; the literals
        // passed in do.
        return [data](const TableScene &t) {
            t.header(host_get_world());
            t.model(host_get_world(), "[0]a", data);
        };
    };
    // A header and one model with a DOF line, in the frame of its URL text.
    const auto door_in_frame = [](const char *url) {
        return [url](const TableScene &t) {
            t.header(host_get_world());
            HostObject *door = t.model(host_get_world(), "[0]door L/R",
                                       "[Comment]\n(dofRotate 0,0,0,0,1,0,-1,1 door)\n#\n");
            // The URL text is set after model() has set its default, so it replaces that default.
            object_set_url(door, url);
        };
    };
    // Each case gives the expected result and at most one expected dialog. The path is relative to
    // the table folder.
    struct Case {
        const char *name;
        std::function<void(const TableScene &)> build;
        int written;         // the QX export's result
        const char *dialog;  // a text of the one dialog expected, or null for none
        // Only the last case overrides the path, putting the file inside the "v1.2" folder.
        const char *path = "s.qx";
    };
    const Case cases[] = {
        {"two [FileHeader] holders: the second is left out",
         [](const TableScene &t) {
             t.header(host_get_world());
             t.modelled("[0]tank", "tank001.lod", 0);
             t.header(host_get_world());
         },
         0, "is a second [FileHeader] holder"},
        {"a [FileHeader] holder after a model goes first",
         [](const TableScene &t) {
             t.modelled("[0]tank", "tank001.lod", 0);
             t.header(host_get_world());
         },
         1, nullptr},
        {"a [FileHeader] holder inside a model goes first",
         [](const TableScene &t) {
             HostObject *tank = t.modelled("[0]tank", "tank001.lod", 0);
             t.header(tank);
         },
         1, nullptr},
        {"a data string without its [Comment] frame is left out", model_with_data("note"), 0,
         "is not a [Comment] block"},
        {"a data string of a line without its frame is left out", model_with_data("note\n"), 0,
         "is not a [Comment] block"},
        {"a '#' inside a comment line is left out",
         model_with_data("[Comment]\nsharp # inside\n#\n"), 0, "is not a [Comment] block"},
        {"a closing '#' without its line break is left out", model_with_data("[Comment]\nnote#"), 0,
         "is not a [Comment] block"},
        {"a whole comment block reads back, also without a matrix",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *a = test_support::make_object(HOST_OBJECT_GROUP, "[0]a", host_get_world());
             object_set_userdata(a, "[Comment]\nnote\n(dofTranslate 0,1,0,-1,1 (slide))\n#\n");
             test_support::make_object(HOST_OBJECT_GROUP, "[1]b", a);
         },
         1, nullptr},
        {"a model name with a line break is written up to it",
         [](const TableScene &t) {
             t.header(host_get_world());
             t.modelled("[0]two\nlines", "tank001.lod", 0);
         },
         0, "holds a line break"},
        {"a mesh named for level -1 takes a free number",
         [](const TableScene &t) {
             t.header(host_get_world());
             t.modelled("[0]tank", "tank-01.lod", 0);
         },
         1, nullptr},
        {"two unnamed meshes write two files",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *tank = t.modelled("[0]tank", nullptr, 0);
             t.triangle(tank, nullptr, 3);
         },
         1, nullptr},
        {"hull.lod and an unnamed mesh write two files",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *tank = t.modelled("[0]tank", "hull.lod", 0);
             t.triangle(tank, nullptr, 3);
         },
         1, nullptr},
        {"a001.lod and b001.lod in two models write two files",
         [](const TableScene &t) {
             t.header(host_get_world());
             t.modelled("[0]a", "a001.lod", 0);
             t.modelled("[1]b", "b001.lod", 3);
         },
         1, nullptr},
        {"a mesh under the world is reported",
         [](const TableScene &t) {
             t.header(host_get_world());
             t.triangle(host_get_world(), "tank001.lod", 0);
         },
         0, "is a mesh outside any model"},
        {"a mesh with children is reported",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *tank = t.modelled("[0]tank", "tank001.lod", 0);
             HostObject *mesh = t.triangle(tank, "tank002.lod", 3);
             t.model(mesh, "[1]turret", "[Comment]\non a mesh#\n");
         },
         0, "is a mesh with children"},
        {"an empty model whose name holds '/' keeps its [Model] record",
         [](const TableScene &t) {
             t.header(host_get_world());
             t.model(host_get_world(), "[1]door L/R", "[Comment]\nleft and right#\n");
         },
         1, nullptr},
        {"an unnamed empty object with a comment is a model",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *tank = t.modelled("[0]tank", "tank001.lod", 0);
             object_set_userdata(test_support::make_object(HOST_OBJECT_PLAIN, nullptr, tank),
                                 "[Comment]\nno name#\n");
         },
         1, nullptr},
        {"a file reference as an import makes one reads back",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *tank = t.modelled("[0]tank", "tank001.lod", 0);
             t.model(tank, "[1]refs/wheel.qx", "[FileReference]\nrefs/wheel.qx\n");
         },
         1, nullptr},
        {"a part model without levels or parts stays a part",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *tank = t.modelled("[0]tank", "tank001.lod", 0);
             t.model(tank, "[1]hatch", "[Comment]\nleaf#\n");
         },
         1, nullptr},
        {"a mesh with vertices but no surface is left out",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *tank = t.modelled("[0]tank", "tank001.lod", 0);
             HostObject *points = test_support::make_object(HOST_OBJECT_PLAIN, "tank002.lod", tank);
             test_support::add_vertex(points, 1, 2, 3);
         },
         0, "it has no surface with corners"},
        {"a level of 12000 corners reads back",
         [](const TableScene &t) {
             t.header(host_get_world());
             t.many_corners(t.model(host_get_world(), "[0]big"), SURFACES_FILLING_A_LEVEL);
         },
         1, nullptr},
        {"a level of 12020 corners is left out",
         [](const TableScene &t) {
             t.header(host_get_world());
             t.many_corners(t.model(host_get_world(), "[0]big"), SURFACES_FILLING_A_LEVEL + 1);
         },
         0, "more corners in all than 12000"},
        {"a texture index no import reads is left out",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *tank = t.modelled("[0]tank", "tank001.lod", 0);
             HostMaterial *material = new_material_rgb(0x808080);
             material->texture_index = QX_MAX_TEXTURES;
             const int index = host_palette_get_new_material_index(material);
             standin::object_surfaces(standin::object_children(tank)[0])[0]->palette_index =
                 static_cast<unsigned short>(index);
         },
         0, "texture index 1000 is outside"},
        {"a DOF line under a URL matrix whose bottom row is filled reads back",
         door_in_frame("1 0 0 0 0 1 0 0.5 0 0 1 0 1 1 0 2"), 1, nullptr},
        {"a DOF line that a sheared frame keeps too few digits of is reported",
         door_in_frame("7 30 37 1500 0 1 0 1500 0 0 1 1500 0 0 0 1"), 0,
         "the group's frame must keep their digits"},
        {"a small level in the frame of a far one is reported",
         [](const TableScene &t) {
             t.header(host_get_world());
             HostObject *tank = t.modelled("[0]tank", "tank001.lod", 0);
             t.triangle(tank, "tank002.lod", 7.5e9f);
         },
         0, "keeps too few of its digits"},
        {"a '.' in a folder name: where the mesh files go",
         [](const TableScene &t) {
             t.header(host_get_world());
             t.modelled("[0]tank", "tank001.lod", 0);
         },
         1, "holds a '.' before its file name", "v1.2/tank.QX"},
    };
    // Each case runs on its own fresh scene and table folder; a failure in one case does not stop
    // the others.
    for (const Case &c : cases) {
        standin::reset_scene();
        // The case's position in the table serves as its index in the record.
        CaseRecord record("qx_round_trip_table", 0, int(&c - cases));
        // A fresh palette entry for each case, since reset_scene came first.
        const TableScene table{host_palette_get_new_material_index(new_material_rgb(0x808080))};
        c.build(table);
        record.add_file("scene.txt", standin::tree_text(host_get_world()));
        const SceneRecord scene = record_scene(host_get_world());
        const std::string dir = temp_.path("table");
        fs::remove_all(dir);
        // "v1.2" is created for every case so that the last case's path has its folder.
        fs::create_directories(dir + "/v1.2");
        const std::string path = dir + "/" + c.path;

        // export_checked applies the general checks; the comparison here pins the result each case
        // expects.
        EXPECT_EQ(export_checked(path, record), c.written) << c.name;
        const std::vector<std::string> dialogs = standin::dialogs();
        if (c.dialog == nullptr) {
            EXPECT_TRUE(dialogs.empty()) << c.name << ": " << dialogs.front();
        } else {
            // Exactly one dialog, and its text must contain the case's phrase.
            EXPECT_EQ(dialogs.size(), 1u) << c.name;
            EXPECT_TRUE(!dialogs.empty() && dialogs[0].find(c.dialog) != std::string::npos)
                << c.name << ": " << (dialogs.empty() ? "no dialog" : dialogs[0]);
        }
        // check_read_back gets the expected result, not the actual one, so a case whose result
        // differs is also checked against what it should read back.
        check_read_back(scene, path, c.written, record);
    }
}

// The LOD export of an object that no LOD file holds, or of a vertex that a
// reader may not read back, writes nothing and says why.
TEST_F(EveryKindRoundTrip, LodExportsOfWhatNoLodFileHoldsAreReported)
{
    // The LOD exporter is a separate plugin from the QX pair that SetUp loads.
    test_support::ensure_plugin_loaded("mesh_writer");
    const TableScene table{host_palette_get_new_material_index(new_material_rgb(0x808080))};
    HostObject *group = table.modelled("[0]tank", "tank001.lod", 0);
    HostObject *far = table.triangle(host_get_world(), "far.lod", 0);
    // Vertex 1 of the world-level triangle is made infinite, so it is a mesh whose vertex no
    // reader may read back.
    standin::object_vertices(far)[1]->x = INFINITY;
    struct Case {
        const char *name;
        HostObject *object;
        const char *dialog;
    } cases[] = {
        {"a group: no vertices", group, "can't export '[0]tank' as a LOD file: it has no vertices"},
        {"an infinite vertex", far,
         "the mesh of 'far.lod' has a vertex that is not a finite number; it is not written"},
    };
    for (const Case &c : cases) {
        const std::string path = temp_.path("selected.lod");
        // Each case selects its object and passes it to the export.
        standin::select_objects({c.object});
        // Dialogs from earlier steps may already be present, so only the one new dialog is
        // checked.
        const int messages_before = int(standin::dialogs().size());
        EXPECT_EQ(export_file("LOD", path, c.object), 0) << c.name;
        const std::vector<std::string> dialogs = standin::dialogs();
        ASSERT_EQ(int(dialogs.size()), messages_before + 1) << c.name;
        EXPECT_EQ(dialogs.back(), c.dialog) << c.name;
        // The path is the same for both cases; because neither writes a file, the check for the
        // second case does not see the first case's file.
        EXPECT_FALSE(test_support::file_exists(path)) << c.name;
    }
}

}  // namespace
}  // namespace robustness
