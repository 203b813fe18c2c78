// A QX file and its two LOD mesh files, imported and exported again through
// the host, come back byte for byte. Needs the qx_writer deliverable.
#include <filesystem>
#include <string>
#include <vector>

#include "qx_reader_fixture.h"

namespace {

using namespace qx_test;

// The example scene: model tank with mesh level 1 and a parts block holding
// model turret with mesh level 3. BASE stands for the export's base path,
// which the [LOD:n] lines and the slot lines name.
const char *const kTankQx = "[FileHeader]\n1 ; major\n0 ; minor\nTANK\n"
                            "[LOD:1] ; BASE001.lod\n"
                            "[Parts:0]\n"
                            "[LOD:3] ; BASE003.lod\n"
                            "[Group:0]\n"
                            "[Matrix]\n"
                            "1.000000000 0.0000000000 0.0000000000 0.0000000000\n"
                            "0.0000000000 1.000000000 0.0000000000 0.0000000000\n"
                            "0.0000000000 0.0000000000 1.000000000 0.0000000000\n"
                            "0.0000000000 1.500000000 0.0000000000 1.000000000\n"
                            "[Model]\n"
                            "turret\n"
                            "3 ; BASE003.lod\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no Parts specified\n"
                            "[ENDGroup:0]\n"
                            "[ENDParts:0]\n"
                            "[Group:1]\n"
                            "[Comment]\n"
                            "hull#\n"
                            "[Matrix]\n"
                            "1.000000000 0.0000000000 0.0000000000 0.0000000000\n"
                            "0.0000000000 1.000000000 0.0000000000 0.0000000000\n"
                            "0.0000000000 0.0000000000 1.000000000 0.0000000000\n"
                            "0.0000000000 0.5000000000 0.0000000000 1.000000000\n"
                            "[Model]\n"
                            "tank\n"
                            "1 ; BASE001.lod\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "-1 ; no LOD specified\n"
                            "0 ; Parts number\n"
                            "[ENDGroup:1]\n";

// Meshes centred on their own origin, as the writer writes them: a
// two-sided quad facing +z and a one-sided triangle with extra flag bits, a
// colour's high nibble and another aux value.
const char *const kHullLod =
    "1 LODShape\n1\n250.000000\n4\n"
    "-1.000000000 -0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.0000000000 0.0000000000\n"
    "1.000000000 -0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "1.000000000 0.0000000000\n"
    "1.000000000 0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "1.000000000 1.000000000\n"
    "-1.000000000 0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.0000000000 1.000000000\n"
    "1\n"
    "0888 0 4 10 90 0.0000000000 0.0000000000 1.000000000 0 1 2 3 \n";

const char *const kTurretLod =
    "1 LODShape\n1\n75.500000\n3\n"
    "-0.5000000000 -0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.0000000000 0.0000000000\n"
    "0.5000000000 -0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "1.000000000 0.0000000000\n"
    "0.0000000000 0.5000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 "
    "0.5000000000 1.000000000\n"
    "1\n"
    "4f00 0 3 7 13 0.0000000000 0.0000000000 1.000000000 0 1 2 \n";

std::string with_base(std::string text, const std::string &base)
{
    const std::string marker = "BASE";
    size_t at = text.find(marker);
    while (at != std::string::npos) {
        text.replace(at, marker.size(), base);
        at = text.find(marker, at + base.size());
    }
    return text;
}

TEST_F(QxReaderTest, ImportThenExportGivesTheSameQxAndMeshFiles)
{
    ASSERT_NO_FATAL_FAILURE(test_support::ensure_plugin_loaded("qx_writer"));
    test_support::TempDir out;
    const std::string out_base = out.path("tank");
    const std::string qx = test_support::crlf(with_base(kTankQx, out_base));
    const std::string hull = test_support::crlf(kHullLod);
    const std::string turret = test_support::crlf(kTurretLod);
    test_support::write_file(temp_.path("tank.qx"), qx);
    test_support::write_file(temp_.path("tank001.lod"), hull);
    test_support::write_file(temp_.path("tank003.lod"), turret);

    std::vector<HostObject *> imported;
    ASSERT_TRUE(standin::run_importer("QX", temp_.path("tank.qx"), imported));
    EXPECT_EQ(tree_names(host_get_world()),
              "[FileHeader] [1]tank{tank001.lod [0]turret{tank003.lod}}");
    ASSERT_EQ(standin::run_exporter("QX", out_base + ".qx", host_get_world()), 1);

    EXPECT_EQ(test_support::read_file(out_base + ".qx"), qx);
    EXPECT_EQ(test_support::read_file(out_base + "001.lod"), hull);
    EXPECT_EQ(test_support::read_file(out_base + "003.lod"), turret);
}

}  // namespace
