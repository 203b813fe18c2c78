// Round trips through the QX exporter and importer over random scenes built
// in the host and random QX files of our own: nested groups and parts,
// translations and turns, models with up to five levels whose centres
// differ, named DOF lines. Every level comes back where it stood, and a
// second export writes the DOF lines of the first.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "robustness_support.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;

const uint32_t kBaseRoundTripSeed = 4104;

// Integers through modulo and floats from them, so that a seed gives the
// same case on every platform.
class Random {
  public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }
    bool chance(uint32_t one_in) { return below(one_in) == 0; }
    // A number in [low, high] in steps of 1/64.
    float between(float low, float high)
    {
        const uint32_t steps = uint32_t((high - low) * 64.0f);
        return low + float(below(steps + 1)) / 64.0f;
    }

  private:
    std::mt19937 engine_;
};

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A rotation by angle about a unit axis, as a row-major 3x3.
void rotation(Random &random, float r[9])
{
    const double angle = random.between(-3.0f, 3.0f);
    double axis[3] = {random.between(-1, 1), random.between(-1, 1), random.between(-1, 1) + 0.1};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double &a : axis)
        a /= length;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    const double m[9] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
                         t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
                         t * x * z - s * y, t * y * z + s * x, t * z * z + c};
    for (int i = 0; i < 9; ++i)
        r[i] = float(m[i]);
}

// ---- What is compared ----

// The positions of a mesh's surface corners in surface order: what an LOD
// mesh file keeps of a mesh (one file vertex per corner).
typedef std::map<int, std::vector<HostVertex>> LevelCorners;  // by level number

int level_of(HostObject *mesh)
{
    const std::string name = name_of(mesh);
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot < 3)
        return -1;
    return std::atoi(name.substr(dot - 3, 3).c_str());
}

void collect_levels(HostObject *object, LevelCorners &levels)
{
    for (HostObject *child : standin::object_children(object)) {
        if (standin::object_vertices(child).empty()) {
            collect_levels(child, levels);
            continue;
        }
        std::vector<HostVertex> &corners = levels[level_of(child)];
        for (HostSurface *surface : standin::object_surfaces(child))
            for (HostList *node = surface->corners; node != nullptr; node = node->next)
                corners.push_back(*static_cast<SVertex *>(node->item)->vertex);
    }
}

// Float precision of the scene's size: turning a mesh back into its frame
// divides by the URL matrix's pivots, and a small one costs digits.
bool close(double expected, double actual)
{
    return std::fabs(expected - actual) <= 2e-3 + 1e-4 * std::fabs(expected);
}

std::string level_differences(const LevelCorners &expected, const LevelCorners &actual)
{
    if (expected.size() != actual.size())
        return std::to_string(expected.size()) + " levels became " + std::to_string(actual.size());
    for (const auto &level : expected) {
        const auto found = actual.find(level.first);
        if (found == actual.end())
            return "level " + std::to_string(level.first) + " is missing";
        if (found->second.size() != level.second.size())
            return "level " + std::to_string(level.first) + " changed its corner count";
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

std::vector<std::string> dof_lines(const std::string &qx_text)
{
    std::vector<std::string> lines;
    std::istringstream in(qx_text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 4, "(dof") == 0)
            lines.push_back(line);
    }
    return lines;
}

// A DOF line's keyword, its numbers and the rest of the line.
struct DofParts {
    std::string keyword;
    std::vector<double> numbers;
    std::string rest;
};

DofParts split_dof_line(const std::string &line)
{
    DofParts parts;
    const size_t numbers = line.find(' ');
    const size_t rest = line.find(' ', numbers + 1);
    parts.keyword = line.substr(0, numbers);
    parts.rest = rest == std::string::npos ? "" : line.substr(rest);
    std::istringstream in(line.substr(numbers + 1, rest - numbers - 1));
    std::string number;
    while (std::getline(in, number, ','))
        parts.numbers.push_back(std::strtod(number.c_str(), nullptr));
    return parts;
}

// The same keyword and name text, and numbers within float precision.
std::string dof_differences(const std::vector<std::string> &first,
                            const std::vector<std::string> &second)
{
    if (first.size() != second.size())
        return std::to_string(first.size()) + " DOF lines became " + std::to_string(second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        const DofParts a = split_dof_line(first[i]);
        const DofParts b = split_dof_line(second[i]);
        bool same =
            a.keyword == b.keyword && a.rest == b.rest && a.numbers.size() == b.numbers.size();
        for (size_t n = 0; same && n < a.numbers.size(); ++n)
            same = close(a.numbers[n], b.numbers[n]);
        if (!same)
            return "DOF line " + first[i] + " became " + second[i];
    }
    return "";
}

// ---- Random QX files of our own ----

class QxFileBuilder {
  public:
    QxFileBuilder(Random &random, const std::string &base) : random_(random), base_(base) {}

    std::string build()
    {
        text_ = "[FileHeader]\n1 ; major\n0 ; minor\nRANDOM\n";
        const uint32_t models = 1 + random_.below(3);
        for (uint32_t i = 0; i < models; ++i)
            add_model(0);
        return text_;
    }
    const std::map<std::string, std::string> &mesh_files() const { return mesh_files_; }
    const std::vector<std::string> &dof_names() const { return dof_names_; }

  private:
    void add_transforms()
    {
        if (random_.chance(2)) {
            float r[9];
            rotation(random_, r);
            const float scale = random_.chance(4) ? 2.0f : 1.0f;
            text_ += "[Matrix]\n";
            for (int column = 0; column < 3; ++column)
                text_ += number(scale * r[column]) + " " + number(scale * r[3 + column]) + " " +
                         number(scale * r[6 + column]) + " 0\n";
            text_ += number(random_.between(-20, 20)) + " " + number(random_.between(-20, 20)) +
                     " " + number(random_.between(-20, 20)) + " 1\n";
        }
        if (random_.chance(2))
            text_ += "[Translate]\n" + number(random_.between(-9, 9)) + " " +
                     number(random_.between(-9, 9)) + " " + number(random_.between(-9, 9)) + "\n";
        if (random_.chance(2))
            text_ += "[Rotate]\n" + number(random_.between(-3, 3)) + " " +
                     number(random_.between(-3, 3)) + " " + number(random_.between(-3, 3)) + "\n";
    }

    void add_dofs()
    {
        const uint32_t count = random_.below(3);
        for (uint32_t i = 0; i < count; ++i) {
            std::string name;
            if (!random_.chance(4)) {
                name = "joint" + std::to_string(dof_names_.size());
                dof_names_.push_back(name);
                name = "(" + name + ")";
            }
            text_ += "[DOF]\n" + std::to_string(1 + random_.below(2)) + "\n";
            text_ += number(random_.between(-5, 5)) + " " + number(random_.between(-5, 5)) + " " +
                     number(random_.between(-5, 5)) + " ; origin\n";
            text_ += number(random_.between(-1, 1)) + " " + number(random_.between(-1, 1)) + " " +
                     number(random_.between(-1, 1)) + " ; axis\n";
            text_ += number(random_.between(-2, 0)) + " " + number(random_.between(0, 2)) +
                     " ; min max\n" + name + "#\n";
        }
        if (random_.chance(3))
            text_ += "[Comment]\nplain comment " + std::to_string(random_.below(100)) + "\n#\n";
    }

    // Triangles about a centre of their own, one file vertex per corner.
    std::string mesh_file()
    {
        const float centre[3] = {random_.between(-6, 6), random_.between(-6, 6),
                                 random_.between(-6, 6)};
        const uint32_t triangles = 1 + random_.below(3);
        std::string vertices, surfaces;
        for (uint32_t t = 0; t < triangles; ++t) {
            for (int corner = 0; corner < 3; ++corner)
                vertices += number(centre[0] + random_.between(-2, 2)) + " " +
                            number(centre[1] + random_.between(-2, 2)) + " " +
                            number(centre[2] + random_.between(-2, 2)) + " 0 0 0 0 0\n";
            surfaces += "0888 0 3 10 00 0 0 1 " + std::to_string(3 * t) + " " +
                        std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + "\n";
        }
        return "1 LODShape\n1\n100.000000\n" + std::to_string(3 * triangles) + "\n" + vertices +
               std::to_string(triangles) + "\n" + surfaces;
    }

    void add_model(int depth)
    {
        const int parts = depth < 2 && random_.chance(3) ? next_parts_++ : -1;
        text_ += "[Group:0]\n";
        add_transforms();
        add_dofs();
        text_ += "[Model]\nmodel" + std::to_string(model_count_++) + "\n";
        const uint32_t levels = random_.chance(8) ? 0 : 1 + random_.below(5);
        for (uint32_t slot = 0; slot < 5; ++slot) {
            if (slot < levels) {
                const int level = next_level_++;
                char file[16];
                std::snprintf(file, sizeof file, "%.3d.lod", level);
                mesh_files_[base_ + file] = mesh_file();
                text_ += std::to_string(level) + " ; level\n";
            } else {
                text_ += "-1 ; no LOD specified\n";
            }
        }
        text_ += std::to_string(parts) + " ; Parts number\n[ENDGroup:0]\n";
        if (parts < 0)
            return;
        text_ += "[Parts:" + std::to_string(parts) + "]\n";
        const uint32_t part_models = 1 + random_.below(2);
        for (uint32_t i = 0; i < part_models; ++i)
            add_model(depth + 1);
        text_ += "[ENDParts:" + std::to_string(parts) + "]\n";
    }

    Random &random_;
    std::string base_;
    std::string text_;
    std::map<std::string, std::string> mesh_files_;
    std::vector<std::string> dof_names_;
    int next_level_ = 1;
    int next_parts_ = 0;
    int model_count_ = 0;
};

// ---- Random scenes built in the host ----

class HostSceneBuilder {
  public:
    HostSceneBuilder(Random &random, int material) : random_(random), material_(material) {}

    void build()
    {
        // Without a header a later import could not read the file.
        HostObject *header = test_support::make_object(0, "[FileHeader]", host_get_world());
        object_set_userdata(header, "[FileHeader]\n1 ; major\n0 ; minor\nHOST\n");
        const uint32_t groups = 1 + random_.below(3);
        for (uint32_t i = 0; i < groups; ++i)
            add_group(host_get_world(), 0);
    }
    const std::vector<std::string> &dof_names() const { return dof_names_; }

  private:
    std::string url_text()
    {
        float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (!random_.chance(3))
            rotation(random_, r);
        std::string text;
        for (int row = 0; row < 3; ++row)
            text += number(r[3 * row]) + " " + number(r[3 * row + 1]) + " " +
                    number(r[3 * row + 2]) + " " + number(random_.between(-5, 5)) + " ";
        return text + "0 0 0 1";
    }

    std::string data_text()
    {
        std::string text = "[Comment]\n";
        const uint32_t count = random_.below(3);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string name = "hinge" + std::to_string(dof_names_.size());
            dof_names_.push_back(name);
            if (random_.chance(2))
                text += "(dofTranslate " + number(random_.between(-1, 1)) + "," +
                        number(random_.between(-1, 1)) + "," + number(random_.between(-1, 1)) +
                        ",-1.000000000,1.000000000 (" + name + "))\n";
            else
                text += "(dofRotate " + number(random_.between(-5, 5)) + "," +
                        number(random_.between(-5, 5)) + "," + number(random_.between(-5, 5)) +
                        "," + number(random_.between(-1, 1)) + "," +
                        number(random_.between(-1, 1)) + "," + number(random_.between(-1, 1)) +
                        ",-0.5000000000,0.5000000000 (" + name + "))\n";
        }
        return text + "built in the host\n#\n";
    }

    void add_mesh(HostObject *group)
    {
        char name[32];
        std::snprintf(name, sizeof name, "m%.3d.lod", next_level_++);
        HostObject *mesh = test_support::make_object(0, name, group);
        const float centre[3] = {random_.between(-8, 8), random_.between(-8, 8),
                                 random_.between(-8, 8)};
        const int corners = 3 * int(1 + random_.below(3));
        for (int i = 0; i < corners; ++i)
            test_support::add_vertex(mesh, centre[0] + random_.between(-2, 2),
                                     centre[1] + random_.between(-2, 2),
                                     centre[2] + random_.between(-2, 2));
        for (int i = 0; i < corners; i += 3)
            test_support::add_surface(mesh, {i, i + 1, i + 2}, {}, {}, material_);
        object_calc_normals(mesh);
        object_set_url(mesh, url_text().c_str());
        object_set_userdata(mesh, "lodGate_2=100");
    }

    void add_group(HostObject *parent, int depth)
    {
        const std::string name =
            "[" + std::to_string(group_count_) + "]group" + std::to_string(group_count_);
        ++group_count_;
        HostObject *group = test_support::make_object(1, name.c_str(), parent);
        object_set_url(group, url_text().c_str());
        object_set_userdata(group, data_text().c_str());
        const uint32_t levels = random_.chance(8) ? 0 : 1 + random_.below(5);
        for (uint32_t i = 0; i < levels; ++i)
            add_mesh(group);
        if (depth < 2 && random_.chance(3)) {
            const uint32_t parts = 1 + random_.below(2);
            for (uint32_t i = 0; i < parts; ++i)
                add_group(group, depth + 1);
        }
    }

    Random &random_;
    int material_;
    std::vector<std::string> dof_names_;
    int next_level_ = 1;
    int group_count_ = 0;
};

class QxRoundTrip : public test_support::HostTest {
  protected:
    void SetUp() override
    {
        HostTest::SetUp();
        test_support::ensure_plugin_loaded("qx_reader");
        test_support::ensure_plugin_loaded("qx_writer");
    }

    // Exports the world to dir/s.qx, expecting success and an unchanged
    // scene; returns the file.
    std::string export_world(const std::string &dir, const CaseRecord &record)
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string path = dir + "/s.qx";
        const VertexSnapshot before = snapshot_vertices(host_get_world());
        EXPECT_EQ(export_file("QX", path, host_get_world()), 1) << record.where();
        EXPECT_TRUE(standin::dialogs().empty())
            << standin::dialogs().front() << "; " << record.where();
        EXPECT_EQ(vertex_changes(before, snapshot_vertices(host_get_world())), "")
            << record.where();
        return test_support::read_file(path);
    }

    // A fresh scene holding what the importer makes of path.
    void import_afresh(const std::string &path, const CaseRecord &record)
    {
        standin::reset_scene();
        HostObject *root = import_file("QX", path);
        ASSERT_NE(root, nullptr) << record.where();
        standin::take_over_imported(root);
    }

    // Export, import, export again: the levels come back where they stood
    // and the second export writes the DOF lines of the first, every name
    // among them.
    void check_round_trip(const LevelCorners &levels, const std::vector<std::string> &names,
                          CaseRecord &record)
    {
        const std::string first = export_world(temp_.path("first"), record);
        record.add_file("first.qx", first);
        ASSERT_NO_FATAL_FAILURE(import_afresh(temp_.path("first/s.qx"), record));
        LevelCorners again;
        collect_levels(host_get_world(), again);
        EXPECT_EQ(level_differences(levels, again), "") << record.where();

        const std::string second = export_world(temp_.path("second"), record);
        record.add_file("second.qx", second);
        EXPECT_EQ(dof_differences(dof_lines(first), dof_lines(second)), "") << record.where();
        for (const std::string &name : names)
            EXPECT_NE(second.find("  " + name + ")\r\n"), std::string::npos)
                << name << "; " << record.where();
    }

    test_support::TempDir temp_;
};

TEST_F(QxRoundTrip, RandomQxFilesKeepEveryLevelInPlaceAndEveryDofLine)
{
    const uint32_t seed = test_seed(kBaseRoundTripSeed);
    const int cases = case_count(20);
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        Random random(seed + uint32_t(index));
        CaseRecord record("qx_round_trip_file", seed, index);
        const std::string source_dir = temp_.path("source");
        fs::remove_all(source_dir);
        fs::create_directories(source_dir);
        QxFileBuilder builder(random, source_dir + "/r");
        const std::string qx = test_support::crlf(builder.build());
        record.add_file("r.qx", qx);
        test_support::write_file(source_dir + "/r.qx", qx);
        for (const auto &mesh : builder.mesh_files())
            test_support::write_file(mesh.first, test_support::crlf(mesh.second));

        ASSERT_NO_FATAL_FAILURE(import_afresh(source_dir + "/r.qx", record));
        LevelCorners levels;
        collect_levels(host_get_world(), levels);
        ASSERT_EQ(levels.size(), builder.mesh_files().size()) << record.where();
        check_round_trip(levels, builder.dof_names(), record);
    }
}

TEST_F(QxRoundTrip, RandomHostScenesComeBackWhereTheyStood)
{
    const uint32_t seed = test_seed(kBaseRoundTripSeed) * 3u;
    const int cases = case_count(20);
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        Random random(seed + uint32_t(index));
        CaseRecord record("qx_round_trip_scene", seed, index);
        const int material = host_palette_get_new_material_index(new_material_rgb(0x808080));
        HostSceneBuilder builder(random, material);
        builder.build();
        record.add_file("scene.txt", standin::tree_text(host_get_world()));

        LevelCorners levels;
        collect_levels(host_get_world(), levels);
        check_round_trip(levels, builder.dof_names(), record);
    }
}

}  // namespace
}  // namespace robustness
