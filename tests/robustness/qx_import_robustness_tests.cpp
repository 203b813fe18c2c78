// Mutated QX files, with their LOD mesh files beside them (some mutated as
// well), through the QX importer as the host calls it; the imported scene
// goes out again through the QX exporter and a selected mesh through the LOD
// exporter, and what they wrote is read back.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "lod_mesh.h"
#include "mutator.h"
#include "robustness_support.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;

// Two tests drive the QX plug-ins with generated input. The first mutates a seed QX file, and in
// half of the later cases one of its three LOD meshes. Each import is checked for leaked
// descriptors and loose lists and for exactly which objects it made, found between two id probes.
// A successful import may have its host texts mutated, then the world is exported; vertices must
// be unchanged, and every written file must import again. The second test builds random host
// scenes and exports them the same way.
const uint32_t BASE_QX_SEED = 4103;

class QxImportRobustness : public test_support::HostTest {
  protected:
    void SetUp() override
    {
        HostTest::SetUp();
        test_support::ensure_plugin_loaded("qx_reader");
        test_support::ensure_plugin_loaded("qx_writer");
        test_support::ensure_plugin_loaded("mesh_reader");
        test_support::ensure_plugin_loaded("mesh_writer");
    }
    test_support::TempDir temp_;
};

// A holder is an object named "[FileHeader]" or "[TextureFile]" directly under the world with no
// vertices and no children.
bool is_holder(HostObject *object)
{
    const std::string name = name_of(object);
    return (name == "[FileHeader]" || name == "[TextureFile]") &&
           standin::object_parent(object) == host_get_world() &&
           standin::object_vertices(object).empty() && standin::object_children(object).empty();
}

// Requires a group named '[', one or more digits, then ']', with anything after. "[12]turret" and
// "[12]" pass; "[]x", "[x]y" and "[12" fail.
bool is_model_group(HostObject *object)
{
    const std::string name = name_of(object);
    size_t digits = 1;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) {
        ++digits;
    }
    return standin::object_type(object) == HOST_OBJECT_GROUP && name.size() > 1 && name[0] == '[' &&
           digits > 1 && digits < name.size() && name[digits] == ']';
}

// A level mesh is a plain object whose name is longer than ".lod" and ends with it, whose data
// starts "lodGate_2=", and whose parent is a model group.
bool is_level_mesh(HostObject *object)
{
    const std::string name = name_of(object);
    const char *data = host_object_get_data(object);
    HostObject *parent = standin::object_parent(object);
    return standin::object_type(object) == HOST_OBJECT_PLAIN && name.size() > 4 &&
           name.compare(name.size() - 4, 4, ".lod") == 0 && data != nullptr &&
           starts_with(data, "lodGate_2=") && parent != nullptr && is_model_group(parent);
}

// What one import made: on failure the holders alone, at most one of each;
// on success also the root and, under it or left unlinked, model groups with
// their level meshes.
void check_made_objects(HostObject *root, const std::vector<HostObject *> &made,
                        const CaseRecord &record)
{
    int headers = 0, texture_holders = 0;
    for (HostObject *object : made) {
        if (is_holder(object)) {
            (name_of(object) == "[FileHeader]" ? headers : texture_holders)++;
            continue;
        }
        // A fatal assertion here ends the helper, and the caller's ASSERT_NO_FATAL_FAILURE then
        // stops the whole test.
        ASSERT_NE(root, nullptr) << "a failed import made " << name_of(object) << "; "
                                 << record.where();
        if (object == root) {
            continue;
        }
        EXPECT_TRUE(is_model_group(object) || is_level_mesh(object))
            << "unexpected object " << name_of(object) << "; " << record.where();
        if (is_level_mesh(object)) {
            // Placed by its model's matrix, whose URL text it carries.
            const char *url = host_object_get_url(object);
            const char *model_url = host_object_get_url(standin::object_parent(object));
            EXPECT_TRUE(url != nullptr && model_url != nullptr && std::string(url) == model_url)
                << name_of(object) << "; " << record.where();
        }
        if (is_model_group(object)) {
            size_t meshes = 0;
            for (HostObject *child : standin::object_children(object)) {
                meshes += standin::object_type(child) == HOST_OBJECT_PLAIN;
            }
            // Plain children of a model group are counted as meshes, and at most five are allowed.
            EXPECT_LE(meshes, 5u) << "more meshes than level slots; " << record.where();
        }
    }
    EXPECT_LE(headers, 1) << record.where();
    EXPECT_LE(texture_holders, 1) << record.where();
    if (root == nullptr) {
        return;
    }
    // A successful import must make exactly one header holder, and its root must be an unparented
    // container holding only model groups.
    EXPECT_EQ(headers, 1) << record.where();
    EXPECT_EQ(standin::object_type(root), HOST_OBJECT_CONTAINER) << record.where();
    EXPECT_EQ(standin::object_parent(root), nullptr) << record.where();
    for (HostObject *child : standin::object_children(root)) {
        EXPECT_TRUE(is_model_group(child)) << name_of(child) << "; " << record.where();
    }
}

// Depth-first in child order: a child with vertices is returned before its descendants and before
// later siblings are visited. Returns nullptr when nothing below has vertices.
HostObject *first_mesh(HostObject *object)
{
    for (HostObject *child : standin::object_children(object)) {
        if (!standin::object_vertices(child).empty()) {
            return child;
        }
        if (HostObject *mesh = first_mesh(child)) {
            return mesh;
        }
    }
    return nullptr;
}

// The texts the importers leave in the host and the exporters read back
// (object URL texts, data strings with their DOF lines, names with their
// level numbers, surface material names), mutated in place as a user or
// another plug-in might leave them.
void mutate_scene_texts(Mutator &mutator, HostObject *object)
{
    for (HostObject *child : standin::object_children(object)) {
        if (mutator.chance(3)) {
            if (const char *url = host_object_get_url(child)) {
                object_set_url(child, mutator.mutate(url, 3).c_str());
            }
        }
        if (mutator.chance(3)) {
            if (const char *data = host_object_get_data(child)) {
                object_set_userdata(child, mutator.mutate(data, 3).c_str());
            }
        }
        if (mutator.chance(8)) {
            if (const char *name = host_object_get_name(child)) {
                object_set_name(child, mutator.mutate(name, 2).c_str());
            }
        }
        mutate_scene_texts(mutator, child);
    }
    if (object != host_get_world()) {
        return;
    }
    for (int index = 0; index < standin::palette_size(); ++index) {
        HostMaterial *material = host_palette_get_material(index);
        if (material->name != nullptr && mutator.chance(4)) {
            host_material_set_name(material, mutator.mutate(material->name, 2).c_str());
        }
    }
}

TEST_F(QxImportRobustness, MutantsImportSoundlyOrFailCleanlyAndExportReadably)
{
    const uint32_t k_qx_seed = test_seed(BASE_QX_SEED);
    const std::vector<std::string> lod_seeds = lod_seed_files();
    const std::string qx_seed = qx_seed_file();
    // The three mesh files take the seed LOD files in the order second, first, third.
    const std::string mesh_names[3] = {"m001.lod", "m002.lod", "m003.lod"};
    const std::string mesh_seeds[3] = {lod_seeds[1], lod_seeds[0], lod_seeds[2]};
    const std::string qx_path = temp_.path("m.qx");
    const std::string out_dir = temp_.path("out");
    const std::string exported_qx = out_dir + "/e.qx";
    const std::string selected_lod = out_dir + "/selected.lod";
    const int cases = case_count(60);
    int imported_count = 0, written_count = 0;
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        Mutator mutator(k_qx_seed + uint32_t(index), qx_tags());
        CaseRecord record("qx_import", k_qx_seed, index);
        // Case 0 keeps the seed unchanged, and it must import.
        const std::string mutant = index == 0 ? qx_seed : mutator.mutate(qx_seed, 4);
        record.add_file("m.qx", mutant);
        test_support::write_file(qx_path, mutant);
        // In half the later cases one of the three meshes is mutated; the others are written as
        // seed copies and are not recorded.
        const int mutated_mesh = index > 0 && mutator.chance(2) ? int(mutator.below(3)) : -1;
        for (int i = 0; i < 3; ++i) {
            std::string mesh = mesh_seeds[i];
            if (i == mutated_mesh) {
                // The mesh mutator has a seed of its own, so its mutant depends only on the case
                // index and not on how many draws the QX mutation used.
                Mutator mesh_mutator(k_qx_seed + uint32_t(index) * 7u + 1u, lod_tags());
                mesh = mesh_mutator.mutate(mesh, 3);
                record.add_file(mesh_names[i], mesh);
            }
            test_support::write_file(temp_.path(mesh_names[i]), mesh);
        }
        fs::remove_all(out_dir);
        fs::create_directories(out_dir);

        // Descriptors, palette size and object ids are taken before the import; objects_between
        // the two probes are exactly what the import made.
        const int descriptors = open_descriptor_count();
        const int palette_before = standin::palette_size();
        const int first_probe = probe_object_id();
        HostObject *root = import_file("QX", qx_path);
        const int second_probe = probe_object_id();
        if (root == nullptr) {
            // Records are refused on standard output; meshes, palette
            // materials and their dialogs come only after the records.
            EXPECT_EQ(standin::palette_size(), palette_before) << record.where();
            EXPECT_TRUE(standin::dialogs().empty())
                << standin::dialogs().front() << "; " << record.where();
        }
        // These hold for a failed import as much as for a successful one.
        EXPECT_EQ(open_descriptor_count(), descriptors) << "a file left open; " << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
        ASSERT_NO_FATAL_FAILURE(
            check_made_objects(root, objects_between(first_probe, second_probe), record));
        if (index == 0) {
            ASSERT_NE(root, nullptr) << "the seed itself must import";
        }
        if (root == nullptr) {
            continue;
        }
        ++imported_count;
        standin::take_over_imported(root);
        // In half the later cases the imported texts are mutated by a further seeded mutator, and
        // the resulting tree is recorded.
        if (index > 0 && mutator.chance(2)) {
            Mutator text_mutator(k_qx_seed + uint32_t(index) * 13u + 5u, qx_tags());
            mutate_scene_texts(text_mutator, host_get_world());
            record.add_file("scene.txt", standin::tree_text(host_get_world()));
        }

        // The whole scene out as a QX file: the meshes are moved into their
        // frames for the writing and must come back exactly where they were.
        HostObject *world = host_get_world();
        VertexSnapshot before = snapshot_vertices(world);
        const int written = export_file("QX", exported_qx, world);
        // The export must return 0 or 1, and the written file is counted by its existence, not by
        // that result.
        EXPECT_TRUE(written == 0 || written == 1) << written << "; " << record.where();
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
        EXPECT_EQ(vertex_changes(before, snapshot_vertices(world)), "") << record.where();
        if (test_support::file_exists(exported_qx)) {
            ++written_count;
            record.add_file("e.qx", test_support::read_file(exported_qx));
        }

        // Every mesh file it wrote reads back.
        for (const auto &entry : fs::directory_iterator(out_dir)) {
            const std::string file = entry.path().string();
            if (entry.path().extension() != ".lod") {
                continue;
            }
            const std::string bytes = test_support::read_file(file);
            record.add_file(entry.path().filename().string(), bytes);
            // Every written mesh must give an empty crlf_fault result and must import through the
            // LOD reader.
            EXPECT_EQ(crlf_fault(bytes), "") << file << "; " << record.where();
            EXPECT_NE(import_file("LOD", file), nullptr)
                << "written but unreadable: " << file << "; " << record.where();
        }

        // One imported mesh out alone through the LOD exporter.
        if (HostObject *mesh = first_mesh(world)) {
            // The snapshot is retaken because the QX export's check used the earlier one.
            standin::select_objects({mesh});
            before = snapshot_vertices(world);
            const int mesh_written = export_file("LOD", selected_lod, mesh);
            EXPECT_TRUE(mesh_written == 0 || mesh_written == 1) << record.where();
            EXPECT_EQ(vertex_changes(before, snapshot_vertices(world)), "") << record.where();
            EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
            if (mesh_written == 1) {
                EXPECT_NE(import_file("LOD", selected_lod), nullptr) << record.where();
            }
        }

        // What the writer wrote goes through the reader again.
        if (test_support::file_exists(exported_qx)) {
            const int probe = probe_object_id();
            HostObject *again = import_file("QX", exported_qx);
            const int last_probe = probe_object_id();
            ASSERT_NO_FATAL_FAILURE(
                check_made_objects(again, objects_between(probe, last_probe), record));
            // What the seed's export leaves out (its mesh without surfaces,
            // say) costs the file nothing else.
            if (index == 0) {
                EXPECT_NE(again, nullptr) << record.where();
            }
        }
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
    }
    std::printf("%d cases: %d imported, %d written\n", cases, imported_count, written_count);
    if (HasFailure()) {
        return;  // the loop stopped at the failing case
    }
    // More than a fifth of the cases must import and more than a tenth must write: 60 cases need
    // at least 13 and 7.
    EXPECT_GT(imported_count, cases / 5);
    EXPECT_GT(written_count, cases / 10);
}

// Random scene shapes built in the host through the QX exporter: groups with
// more meshes than level slots, meshes with children, objects without
// names, holder names, file references, URL texts and data strings of every
// kind. The scene comes back unchanged and what was written reads back.
const char *const SCENE_NAMES[] = {"[0]tank", "[12]turret",   "tank001.lod",   "hull.lod",
                                   "x",       "[FileHeader]", "[TextureFile]", "[3]ref/other.qx",
                                   "",        "[1]SW Dmg",    nullptr};
// The first two entries are chosen three times in four; the rest, including nullptr, which leaves
// the URL unset, are reached only through a pick over the whole list.
const char *const URLS[] = {LOD_IDENTITY_URL_TEXT,
                            "0.6 -0.8 0 3 0.8 0.6 0 4 0 0 1 5 0 0 0 1",
                            "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1",
                            "1e30 0 0 0 0 1e-30 0 0 0 0 1 0 0 0 0 1",
                            "nan 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
                            "garbage",
                            nullptr};
const char *const DATA[] = {
    "[Comment]\n(dofRotate 1.0,2.0,3.0,0.0,0.0,1.0,-1.0,1.0 (flap))\nhull\n#\n",
    "[Comment]\n(dofTranslate 1e39,nan,0,0,1 x)\n#\n",
    "[FileReference]\nother/ref.qx\n",
    "lodGate_2=50",
    "[FileHeader]\n1 ; major\n0 ; minor\nTANK\n",
    "",
    nullptr};

// N counts the trailing nullptr, so a pick can return it and leave a name, URL or data unset.
template <size_t N>
const char *pick(Mutator &random, const char *const (&items)[N])
{
    return items[random.below(N)];
}

// The world gets up to four children and deeper levels up to seven. Kinds 0 and 1 make plain
// objects with geometry; kinds 2 and 3 make groups and occur only above depth 4. Groups always get
// children of their own, plain objects one time in eight, and groups get geometry one time in six.
void add_random_scene(Mutator &random, HostObject *parent, int depth, int material)
{
    const uint32_t children = random.below(depth == 0 ? 5 : 8);
    for (uint32_t i = 0; i < children; ++i) {
        const uint32_t kind = random.below(depth < 4 ? 4 : 2);
        HostObject *child = test_support::make_object(
            kind >= 2 ? HOST_OBJECT_GROUP : HOST_OBJECT_PLAIN, pick(random, SCENE_NAMES), parent);
        if (kind <= 1 || random.chance(6)) {  // geometry
            // Between one and six vertices are made, with x from -4 to 4, y from 0 to 8, and z 0,
            // 1/3 or 2/3.
            const uint32_t vertices = 1 + random.below(6);
            for (uint32_t v = 0; v < vertices; ++v) {
                test_support::add_vertex(child, float(random.below(9)) - 4.0f,
                                         float(random.below(9)), float(random.below(3)) / 3.0f);
            }
            // One time in ten an extra vertex gets an extreme x, and corners never refer to it.
            if (random.chance(10)) {
                test_support::add_vertex(
                    child, std::strtof(random.extreme_number().c_str(), nullptr), 1.0f, 2.0f);
            }
            std::vector<int> corners;
            // One surface in twenty has 21 corners, the rest 3, and corners may repeat a vertex.
            const uint32_t corner_count = random.chance(20) ? 21 : 3;
            for (uint32_t c = 0; c < corner_count; ++c) {
                corners.push_back(int(random.below(vertices)));
            }
            test_support::add_surface(child, corners, {}, {}, material);
            object_calc_normals(child);
        }
        if (const char *url = random.chance(4) ? pick(random, URLS) : URLS[random.below(2)]) {
            object_set_url(child, url);
        }
        if (const char *data = pick(random, DATA)) {
            // One data text in four is mutated with up to two edits before it is cleaned.
            std::string text = random.chance(4) ? random.mutate(data, 2) : std::string(data);
            // Host texts break and end their lines with a bare LF; the writer
            // copies holder and group texts unchanged, so a text without its
            // final LF would run into the next record's line.
            text = std::string(text.c_str());  // the host keeps it up to a NUL
            // Carriage returns are stripped and a final LF is added.
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            if (!text.empty() && text.back() != '\n') {
                text += '\n';
            }
            object_set_userdata(child, text.c_str());
        }
        if (kind >= 2 || random.chance(8)) {
            add_random_scene(random, child, depth + 1, material);
        }
    }
}

TEST_F(QxImportRobustness, RandomHostScenesExportReadably)
{
    // This test seeds from five times the test seed.
    const uint32_t k_qx_seed = test_seed(BASE_QX_SEED) * 5u;
    const std::string out_dir = temp_.path("scene");
    const std::string exported_qx = out_dir + "/s.qx";
    const int cases = case_count(25);
    int written_count = 0;
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        Mutator random(k_qx_seed + uint32_t(index), qx_tags());
        // One gray material is made per case, and every surface in the scene uses it.
        const int material = host_palette_get_new_material_index(new_material_rgb(0x808080));
        add_random_scene(random, host_get_world(), 0, material);
        CaseRecord record("qx_export", k_qx_seed, index);
        record.add_file("scene.txt", standin::tree_text(host_get_world()));
        fs::remove_all(out_dir);
        fs::create_directories(out_dir);

        HostObject *world = host_get_world();
        const VertexSnapshot before = snapshot_vertices(world);
        const int descriptors = open_descriptor_count();
        const int written = export_file("QX", exported_qx, world);
        EXPECT_TRUE(written == 0 || written == 1) << written << "; " << record.where();
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
        // The export must leave every vertex where it was.
        EXPECT_EQ(vertex_changes(before, snapshot_vertices(world)), "") << record.where();
        written_count += written == 1;
        if (test_support::file_exists(exported_qx)) {
            const std::string bytes = test_support::read_file(exported_qx);
            record.add_file("s.qx", bytes);
            EXPECT_EQ(crlf_fault(bytes), "") << record.where();
        }
        for (const auto &entry : fs::directory_iterator(out_dir)) {
            if (entry.path().extension() != ".lod") {
                continue;
            }
            const std::string file = entry.path().string();
            record.add_file(entry.path().filename().string(), test_support::read_file(file));
            EXPECT_NE(import_file("LOD", file), nullptr)
                << "written but unreadable: " << file << "; " << record.where();
        }
        // The import runs even when no file was written; it must then pass the checks for a failed
        // import.
        const int probe = probe_object_id();
        HostObject *again = import_file("QX", exported_qx);
        const int last_probe = probe_object_id();
        ASSERT_NO_FATAL_FAILURE(
            check_made_objects(again, objects_between(probe, last_probe), record));
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
    }
    std::printf("%d cases: %d written\n", cases, written_count);
}

}  // namespace
}  // namespace robustness
