// Mutated LOD mesh files through the LOD importer as the host calls it; what
// it imports goes out again through the LOD exporter and back in.
#include <cmath>
#include <cstdio>
#include <set>

#include "mutator.h"
#include "robustness_support.h"

namespace robustness {
namespace {

const uint32_t kLodSeed = 20261217;
const char *const kIdentityUrl =
    "1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0";

class LodImportRobustness : public test_support::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        test_support::ensure_plugin_loaded("mesh_reader");
        test_support::ensure_plugin_loaded("mesh_writer");
    }
    test_support::TempDir temp_;
};

bool same_value(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The imported object is the host's sound record of the file: one new
// object with its key, name and identity URL, every corner one of its vertices.
void check_imported_mesh(HostObject *object, const std::vector<HostObject *> &made,
                         const std::string &name, const CaseRecord &record)
{
    ASSERT_EQ(made.size(), 1u) << "objects made besides the imported one; " << record.where();
    EXPECT_EQ(made[0], object) << record.where();
    EXPECT_EQ(standin::object_parent(object), nullptr) << record.where();
    EXPECT_EQ(name_of(object), name) << record.where();
    const char *data = host_object_get_data(object);
    EXPECT_TRUE(data != nullptr && starts_with(data, "lodGate_2=")) << record.where();
    const char *url = host_object_get_url(object);
    EXPECT_TRUE(url != nullptr && std::string(url) == kIdentityUrl) << record.where();
    const std::vector<HostVertex *> vertices = standin::object_vertices(object);
    EXPECT_LE(vertices.size(), 15500u) << record.where();
    const std::set<const HostVertex *> own(vertices.begin(), vertices.end());
    const std::vector<HostSurface *> surfaces = standin::object_surfaces(object);
    EXPECT_LE(surfaces.size(), 4000u) << record.where();
    for (HostSurface *surface : surfaces) {
        int corners = 0;
        for (HostList *node = surface->corners; node != nullptr; node = node->next, ++corners) {
            const SVertex *corner = static_cast<const SVertex *>(node->item);
            ASSERT_TRUE(own.count(corner->vertex)) << "a corner off the mesh; " << record.where();
        }
        EXPECT_EQ(corners, surface->corner_count) << record.where();
        EXPECT_NE(host_palette_get_material(surface->palette_index), nullptr) << record.where();
    }
}

// The file the exporter wrote reads back as one vertex per corner, in the
// surfaces' order, at the corners' positions.
void check_round_trip(HostObject *original, HostObject *again, const CaseRecord &record)
{
    ASSERT_NE(again, nullptr) << "the exported file does not import; " << record.where();
    std::vector<HostVertex> corners;
    size_t surfaces_with_corners = 0;
    for (HostSurface *surface : standin::object_surfaces(original)) {
        if (surface->corner_count > 0)
            ++surfaces_with_corners;
        for (HostList *node = surface->corners; node != nullptr; node = node->next)
            corners.push_back(*static_cast<const SVertex *>(node->item)->vertex);
    }
    const std::vector<HostVertex *> vertices = standin::object_vertices(again);
    ASSERT_EQ(vertices.size(), corners.size()) << record.where();
    EXPECT_EQ(standin::object_surfaces(again).size(), surfaces_with_corners) << record.where();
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
    const std::vector<std::string> seeds = lod_seed_files();
    const std::string path = temp_.path("mutant.lod");
    const std::string exported_path = temp_.path("exported.lod");
    const int cases = case_count(150);
    int imported_count = 0, exported_count = 0;
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        standin::reset_scene();
        Mutator mutator(kLodSeed + uint32_t(index), lod_tags());
        // The seeds themselves come first, unchanged.
        const std::string mutant =
            index < int(seeds.size())
                ? seeds[size_t(index)]
                : mutator.mutate(seeds[mutator.below(uint32_t(seeds.size()))], 4);
        CaseRecord record("lod_import", kLodSeed, index);
        record.add_file("mutant.lod", mutant);
        test_support::write_file(path, mutant);

        const int descriptors = open_descriptor_count();
        const int first_probe = probe_object_id();
        HostObject *object = import_file("LOD", path);
        const int second_probe = probe_object_id();
        EXPECT_EQ(open_descriptor_count(), descriptors) << "a file left open; " << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
        const std::vector<HostObject *> made = objects_between(first_probe, second_probe);
        if (object == nullptr) {
            EXPECT_TRUE(made.empty()) << "a failed import left objects; " << record.where();
            EXPECT_GE(index, int(seeds.size())) << "a seed does not import";
            continue;
        }
        ++imported_count;
        check_imported_mesh(object, made, "mutant.lod", record);
        standin::take_over_imported(object);

        standin::select_objects({object});
        const VertexSnapshot before = snapshot_vertices(host_get_world());
        std::remove(exported_path.c_str());
        const int written = export_file("LOD", exported_path, object);
        EXPECT_TRUE(written == 0 || written == 1) << written << "; " << record.where();
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        EXPECT_EQ(standin::loose_list_count(), 0) << record.where();
        EXPECT_EQ(vertex_changes(before, snapshot_vertices(host_get_world()), true), "")
            << record.where();
        if (written != 1)
            continue;
        ++exported_count;
        const std::string bytes = test_support::read_file(exported_path);
        record.add_file("exported.lod", bytes);
        if (standin::object_vertices(object).empty()) {
            // The writer's documented form for a mesh without vertices.
            EXPECT_EQ(bytes, "") << record.where();
            continue;
        }
        EXPECT_EQ(crlf_fault(bytes), "") << record.where();
        HostObject *again = import_file("LOD", exported_path);
        EXPECT_EQ(open_descriptor_count(), descriptors) << record.where();
        check_round_trip(object, again, record);
    }
    std::printf("%d cases: %d imported, %d exported\n", cases, imported_count, exported_count);
    // The mutants must not all miss: most edits leave an importable file.
    if (HasFailure())
        return;  // the loop stopped at the failing case
    EXPECT_GT(imported_count, cases / 10);
    EXPECT_GT(exported_count, cases / 10);
}

}  // namespace
}  // namespace robustness
