// Mutated LOD mesh files through the LOD importer as the host calls it; what
// it imports goes out again through the LOD exporter and back in.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "lod_mesh.h"
#include "mutator.h"
#include "robustness_support.h"

namespace robustness {
namespace {

// Base seed for this file's cases. Each case adds its index to the value test_seed returns, and
// CaseRecord gets the same seed and index, so any one case can be rebuilt on its own without
// running the ones before it.
const uint32_t BASE_LOD_SEED = 20261217;

// Fixture for both tests. Before each test it loads the reader and writer plugins and makes a
// temporary directory. The first test imports and then exports, so without the writer every export
// would fail.
class LodImportRobustness : public test_support::HostTest {
  protected:
    void SetUp() override
    {
        HostTest::SetUp();
        test_support::ensure_plugin_loaded("mesh_reader");
        test_support::ensure_plugin_loaded("mesh_writer");
    }
    // Holds the fixed file paths (mutant.lod, exported.lod, random.lod). Every case overwrites the
    // same files.
    test_support::TempDir temp_;
};

// Exact float equality, except that NaN counts as equal to NaN. With plain ==, every NaN
// coordinate in a round trip would fail. +0 and -0 still compare equal.
bool same_value(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The imported object is the host's sound record of the file: one new
// object with its key, name and identity URL, every corner one of its vertices.
void check_imported_mesh(HostObject *object, const std::vector<HostObject *> &made,
                         const std::string &name, const CaseRecord &record)
{
    // This is an ASSERT rather than an EXPECT because made[0] is read next, and an empty vector
    // would be indexed out of range. The import must create exactly one object.
    ASSERT_EQ(made.size(), 1u) << "objects made besides the imported one; " << record.where();
    EXPECT_EQ(made[0], object) << record.where();
    // The imported object is expected to have no parent, so it sits at the top level rather than
    // inside a new group.
    EXPECT_EQ(standin::object_parent(object), nullptr) << record.where();
    EXPECT_EQ(name_of(object), name) << record.where();
    const char *data = host_object_get_data(object);
    // The data string must begin with the lodGate_2= key. The gate preview reads its switch
    // distance only from a key at the very start.
    EXPECT_TRUE(data != nullptr && starts_with(data, "lodGate_2=")) << record.where();
    const char *url = host_object_get_url(object);
    EXPECT_TRUE(url != nullptr && std::string(url) == LOD_IDENTITY_URL_TEXT) << record.where();
    const std::vector<HostVertex *> vertices = standin::object_vertices(object);
    // Vertex and surface counts are bounded by the import limits. A mutant that claims more must
    // not bring more through.
    EXPECT_LE(vertices.size(), size_t(LOD_IMPORT_MAX_VERTICES)) << record.where();
    // The object's own vertices are put in a set so that each corner's vertex can be looked up. A
    // corner that points at any other vertex fails the case at once.
    const std::set<const HostVertex *> own(vertices.begin(), vertices.end());
    const std::vector<HostSurface *> surfaces = standin::object_surfaces(object);
    EXPECT_LE(surfaces.size(), size_t(LOD_IMPORT_MAX_SURFACES)) << record.where();
    for (HostSurface *surface : surfaces) {
        int corners = 0;
        // Walking the corner list counts its nodes. That count must then equal the stored
        // corner_count, so the list and the count cannot disagree.
        for (HostList *node = surface->corners; node != nullptr; node = node->next, ++corners) {
            const SVertex *corner = static_cast<const SVertex *>(node->item);
            ASSERT_TRUE(own.count(corner->vertex)) << "a corner off the mesh; " << record.where();
        }
        EXPECT_EQ(corners, surface->corner_count) << record.where();
        // Every surface's palette index must resolve to a material, even when the file named an
        // odd one.
        EXPECT_NE(host_palette_get_material(surface->palette_index), nullptr) << record.where();
    }
}

// The file the exporter wrote reads back as its surfaces (plain ones with
// corners) in their order, with their corner counts and two-sided
// state, and one vertex per corner at the corner's position.
void check_round_trip(HostObject *original, HostObject *again, const CaseRecord &record)
{
    ASSERT_NE(again, nullptr) << "the exported file does not import; " << record.where();
    std::vector<HostVertex> corners;
    std::vector<HostSurface *> exported;
    for (HostSurface *surface : standin::object_surfaces(original)) {
        // Only plain surfaces with at least one corner are expected in the exported file. Other
        // types and empty surfaces are left out of the expected lists.
        if (surface_get_type(surface) != HOST_SURFACE_PLAIN || surface->corner_count == 0) {
            continue;
        }
        exported.push_back(surface);
        for (HostList *node = surface->corners; node != nullptr; node = node->next) {
            // Corner vertices are copied by value in surface order, so a vertex shared by several
            // corners is expected several times. For example, two triangles sharing an edge expect
            // 6 vertices, not 4.
            corners.push_back(*static_cast<const SVertex *>(node->item)->vertex);
        }
    }
    const std::vector<HostSurface *> read_back = standin::object_surfaces(again);
    // This ASSERT keeps the loop's read_back[i] in range.
    ASSERT_EQ(read_back.size(), exported.size()) << record.where();
    for (size_t i = 0; i < exported.size(); ++i) {
        EXPECT_EQ(read_back[i]->corner_count, exported[i]->corner_count) << i << record.where();
        EXPECT_EQ(surface_get_twosided(read_back[i]), surface_get_twosided(exported[i]))
            << i << record.where();
    }
    const std::vector<HostVertex *> vertices = standin::object_vertices(again);
    // This ASSERT keeps vertices[i] in range. Vertex i of the re-import must then match corner i
    // exactly, with NaN allowed to match NaN.
    ASSERT_EQ(vertices.size(), corners.size()) << record.where();
    for (size_t i = 0; i < corners.size(); ++i) {
        EXPECT_TRUE(same_value(vertices[i]->x, corners[i].x) &&
                    same_value(vertices[i]->y, corners[i].y) &&
                    same_value(vertices[i]->z, corners[i].z))
            << "vertex " << i << " (" << vertices[i]->x << ", " << vertices[i]->y << ", "
            << vertices[i]->z << ") was (" << corners[i].x << ", " << corners[i].y << ", "
            << corners[i].z << "); " << record.where();
    }
}

TEST_F(LodImportRobustness, MutantsImportSoundlyOrFailCleanlyAndExportBackIntact)
{
    // Case i uses seed k_lod_seed + i for its mutator.
    const uint32_t k_lod_seed = test_seed(BASE_LOD_SEED);
    const std::vector<std::string> seeds = lod_seed_files();
    const std::string path = temp_.path("mutant.lod");
    const std::string exported_path = temp_.path("exported.lod");
    // 150 is the default passed to case_count.
    const int cases = case_count(150);
    int imported_count = 0, exported_count = 0, unreadable_count = 0;
    // The loop stops after the first failing case, so the output points at one reproducible case
    // rather than many.
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        // Resetting the scene keeps objects, palette entries and dialogs from the previous case
        // out of this case's counts and checks.
        standin::reset_scene();
        // The mutator is seeded from the base plus the index alone. Case i therefore does not
        // depend on what earlier cases drew.
        Mutator mutator(k_lod_seed + uint32_t(index), lod_tags());
        // The seeds themselves come first, unchanged.
        const std::string mutant =
            index < int(seeds.size())
                ? seeds[size_t(index)]
                : mutator.mutate(seeds[mutator.below(uint32_t(seeds.size()))], 4);
        CaseRecord record("lod_import", k_lod_seed, index);
        record.add_file("mutant.lod", mutant);
        test_support::write_file(path, mutant);

        // The descriptor count, palette size and object-id probes are taken right around the
        // import. Comparing them afterwards exposes files left open, palette entries and objects
        // left over, even when the import fails.
        const int descriptors = open_descriptor_count();
        const int palette_before = standin::palette_size();
        const int first_probe = probe_object_id();
        HostObject *object = import_file("LOD", path);
        const int second_probe = probe_object_id();
        EXPECT_EQ(open_descriptor_count(), descriptors) << "a file left open; " << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
        // objects_between returns the objects whose ids fall between the two probes, which are the
        // ones this import created.
        const std::vector<HostObject *> made = objects_between(first_probe, second_probe);
        const std::vector<std::string> dialogs = standin::dialogs();
        // A failed import must leave no objects and no new palette entries. It must also show
        // exactly one of two dialogs, because the whole dialog vector is compared.
        if (object == nullptr) {
            EXPECT_TRUE(made.empty()) << "a failed import left objects; " << record.where();
            EXPECT_EQ(standin::palette_size(), palette_before) << record.where();
            // Refused at its header, or later through the failure path.
            const std::vector<std::string> header_refused = {
                "file " + path + " is not a LOD file - 'LODShape' header not found"};
            const std::vector<std::string> read_refused = {"LOD import failed"};
            EXPECT_TRUE(dialogs == header_refused ||
                        (dialogs == read_refused && standin::status_line() == "import failed"))
                << (dialogs.empty() ? "no dialog" : dialogs.back()) << "; " << record.where();
            // Every seed file must import. Only mutated files are allowed to fail.
            EXPECT_GE(index, int(seeds.size())) << "a seed does not import";
            continue;
        }
        ++imported_count;
        // Google Test evaluates the streamed message only on failure, which is exactly when
        // dialogs is non-empty. That makes dialogs.front() reachable only when an element exists.
        EXPECT_TRUE(dialogs.empty()) << dialogs.front() << "; " << record.where();
        EXPECT_EQ(standin::status_line(), "Done.") << record.where();
        check_imported_mesh(object, made, "mutant.lod", record);
        standin::take_over_imported(object);

        standin::select_objects({object});
        // Snapshots every vertex in the world before export. vertex_changes must return ""
        // afterwards, so the exporter may not move any vertex.
        const VertexSnapshot before = snapshot_vertices(host_get_world());
        // Removes the previous case's output, so an old file cannot be read back as this case's
        // export.
        std::remove(exported_path.c_str());
        const int written = export_file("LOD", exported_path, object);
        // Only a return of 1 goes on to the read-back. A return of 0 skips it.
        EXPECT_TRUE(written == 0 || written == 1) << written << "; " << record.where();
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
        EXPECT_EQ(vertex_changes(before, snapshot_vertices(host_get_world())), "")
            << record.where();
        // A mesh whose file would not read back as it (no corners, a number
        // that is not finite) is refused.
        if (!unreadable_mesh_refusal(object).empty()) {
            // When unreadable_mesh_refusal gives a reason, the exporter must write nothing and
            // return 0.
            EXPECT_EQ(written, 0) << record.where();
            ++unreadable_count;
        }
        if (written != 1) {
            continue;
        }
        ++exported_count;
        const std::string bytes = test_support::read_file(exported_path);
        record.add_file("exported.lod", bytes);
        // Every line of the written file must pass crlf_fault.
        EXPECT_EQ(crlf_fault(bytes), "") << record.where();
        // The exported file is read back with the same importer. check_round_trip asserts that
        // this produced an object.
        HostObject *again = import_file("LOD", exported_path);
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        check_round_trip(object, again, record);
    }
    std::printf("%d cases: %d imported, %d exported, %d refused as unreadable\n", cases,
                imported_count, exported_count, unreadable_count);
    // The mutants must not all miss: most edits leave an importable file,
    // which the exporter writes or refuses for good reason.
    if (HasFailure()) {
        return;  // the loop stopped at the failing case
    }
    // More than a tenth of the cases must import. With 150 cases, cases / 10 is 15, so at least 16
    // must import.
    EXPECT_GT(imported_count, cases / 10);
    // Exported plus refused-as-unreadable must also exceed a tenth, so most imports either export
    // or are refused for a stated reason.
    EXPECT_GT(exported_count + unreadable_count, cases / 10);
}

// Random meshes built in the host, as a user leaves them, through the LOD
// exporter: surfaces of every corner count and type, shared and unused
// vertices, material names, texture floats and level-switch keys of every
// kind. What it writes reads back corner for corner.
HostObject *random_mesh(Mutator &random)
{
    // Every case's mesh is a plain object named random001.lod, directly under the world.
    HostObject *mesh =
        test_support::make_object(HOST_OBJECT_PLAIN, "random001.lod", host_get_world());
    // Sometimes the mesh has no vertices, and then surface_count below is 0. Otherwise it has at
    // least one vertex.
    const uint32_t vertex_count = random.chance(10) ? 0 : 1 + random.below(40);
    for (uint32_t i = 0; i < vertex_count; ++i) {
        // Most coordinates are whole eighths between -125 and 125, which float holds exactly, so
        // the round trip can compare them exactly. The rest go through strtof of an extreme
        // number, which gives inf for "1e39", NaN for "nan" and 0 for "abc".
        auto coordinate = [&random]() {
            return random.chance(12) ? std::strtof(random.extreme_number().c_str(), nullptr)
                                     : float(int(random.below(2001)) - 1000) / 8.0f;
        };
        const float x = coordinate(), y = coordinate(), z = coordinate();
        test_support::add_vertex(mesh, x, y, z);
    }
    // Names for materials include an empty string and a null pointer, both of which are passed to
    // host_material_set_name.
    const char *const names[] = {"5,10,80",       "0,12,01",         "5,7",  "abc", "",
                                 "1,-1,ffffffff", "2,2147483647,7f", nullptr};
    // Values for texture_index and colour_high include NaN and infinity.
    const float floats[] = {0.0f, 1.0f, 2.5f, -1.0f, 0.9375f, 1e10f, NAN, INFINITY, 999.0f};
    // Corner indices are drawn below vertex_count, so surfaces are only made when there is a
    // vertex to index.
    const uint32_t surface_count = vertex_count == 0 ? 0 : random.below(12);
    for (uint32_t s = 0; s < surface_count; ++s) {
        HostMaterial *material = new_material_rgb(random.below(0x1000000));
        material->texture_index = floats[random.below(sizeof floats / sizeof floats[0])];
        material->colour_high = floats[random.below(sizeof floats / sizeof floats[0])];
        const int palette_index = host_palette_get_new_material_index(material);
        host_material_set_name(material, names[random.below(sizeof names / sizeof names[0])]);
        std::vector<int> corners;
        // Most surfaces get a small corner count, including zero. Sometimes the count is 21 to 24.
        const uint32_t corner_count = random.chance(16) ? 21 + random.below(4) : random.below(8);
        for (uint32_t c = 0; c < corner_count; ++c) {
            corners.push_back(int(random.below(vertex_count)));
        }
        std::vector<float> u(corners.size()), v(corners.size());
        for (size_t c = 0; c < corners.size(); ++c) {
            // u and v are quarters from 0 to 1.
            u[c] = float(random.below(5)) / 4.0f;
            v[c] = float(random.below(5)) / 4.0f;
        }
        HostSurface *surface =
            test_support::add_surface(mesh, corners, u, v, random.chance(6) ? 9999 : palette_index);
        // The two-sided value is 0, 1 or 2.
        surface_set_twosided(surface, int(random.below(3)));
        if (random.chance(6)) {
            // Sometimes the surface is given one of three non-plain types. check_round_trip leaves
            // such surfaces out of the expected file.
            standin::set_surface_type(surface, HOST_SURFACE_PLAIN + 1 + int(random.below(3)));
        }
    }
    // Normals are computed once, after all vertices and surfaces exist.
    object_calc_normals(mesh);
    // Most meshes get a key. It is either a mutated copy of a valid key or the key prefix followed
    // by an extreme number.
    if (!random.chance(4)) {
        const std::string key = random.chance(5) ? random.mutate("lodGate_2=250", 2)
                                                 : "lodGate_2=" + random.extreme_number();
        object_set_userdata(mesh, key.c_str());
    }
    return mesh;
}

TEST_F(LodImportRobustness, RandomHostMeshesExportReadably)
{
    const uint32_t k_lod_seed = test_seed(BASE_LOD_SEED);
    const std::string path = temp_.path("random.lod");
    const int cases = case_count(60);
    int written_count = 0;
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        // The seed is base * 3 + index. The record gets base * 3, so the same case can be rebuilt
        // from it.
        Mutator random(k_lod_seed * 3u + uint32_t(index), lod_tags());
        HostObject *mesh = random_mesh(random);
        CaseRecord record("lod_export", k_lod_seed * 3u, index);
        // No input file exists for this test, so the scene tree text is recorded instead.
        record.add_file("scene.txt", standin::tree_text(host_get_world()));
        std::remove(path.c_str());

        standin::select_objects({mesh});
        const VertexSnapshot before = snapshot_vertices(host_get_world());
        const int descriptors = open_descriptor_count();
        const int written = export_file("LOD", path, mesh);
        EXPECT_TRUE(written == 0 || written == 1) << written << "; " << record.where();
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
        EXPECT_EQ(vertex_changes(before, snapshot_vertices(host_get_world())), "")
            << record.where();
        if (!unreadable_mesh_refusal(mesh).empty()) {
            EXPECT_EQ(written, 0) << record.where();
        }
        // When nothing was fully written, exactly one dialog must explain why. If that dialog ends
        // with "it is written as it stands", the partial file must exist and counts as written;
        // otherwise no file may exist.
        if (written != 1) {
            // Refused, no file; or written as far as it goes, and said so.
            const std::vector<std::string> dialogs = standin::dialogs();
            ASSERT_EQ(dialogs.size(), 1u) << record.where();
            const std::string as_it_stands = "it is written as it stands";
            // The size check comes first, so size() - size() cannot wrap around when the dialog is
            // shorter than the suffix.
            const bool kept = dialogs[0].size() >= as_it_stands.size() &&
                              dialogs[0].compare(dialogs[0].size() - as_it_stands.size(),
                                                 as_it_stands.size(), as_it_stands) == 0;
            EXPECT_EQ(test_support::file_exists(path), kept) << dialogs[0] << record.where();
            written_count += kept ? 1 : 0;
            continue;
        }
        ++written_count;
        const std::string bytes = test_support::read_file(path);
        record.add_file("random.lod", bytes);
        EXPECT_EQ(crlf_fault(bytes), "") << record.where();
        HostObject *again = import_file("LOD", path);
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        check_round_trip(mesh, again, record);
    }
    std::printf("%d cases: %d written (whole or as far as a file holds)\n", cases, written_count);
    if (!HasFailure()) {
        // More than a third must be written. With 60 cases, that means at least 21.
        EXPECT_GT(written_count, cases / 3);
    }
}

}  // namespace
}  // namespace robustness
