// The main job's round trip, as a test that runs in every build form (the
// Windows stand-in host has no Tcl to run examples/main.tcl): the example
// tank imported and exported again gives its files back byte for byte.
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const char *const EXAMPLE_FILES[] = {"tank.qx", "tank001.lod", "tank002.lod", "tank003.lod"};

std::string example_path(const std::string &name)
{
    return std::string(VELTARO_EXAMPLE_DATA_DIR) + "/" + name;
}

class ExampleRoundTrip : public test_support::HostTest {
  protected:
    static void SetUpTestSuite()
    {
        test_support::ensure_plugin_loaded("qx_reader");
        test_support::ensure_plugin_loaded("qx_writer");
    }
    test_support::TempDir temp_;
};

TEST_F(ExampleRoundTrip, TankImportedAndExportedAgainIsByteForByteTheOriginal)
{
    for (const char *name : EXAMPLE_FILES) {
        const std::string bytes = test_support::read_file(example_path(name));
        ASSERT_FALSE(bytes.empty()) << example_path(name);
        test_support::write_file(temp_.path(name), bytes);
    }
    std::filesystem::create_directory(temp_.path("again"));

    // Relative paths, as the main job uses: the mesh file names are the QX
    // path cut at its first '.', so the paths must hold no other '.'.
    test_support::WorkingDirectory here(temp_.dir());
    std::vector<HostObject *> imported;
    {
        test_support::StdoutCapture quiet;
        ASSERT_TRUE(standin::run_importer("QX", "tank.qx", imported)) << quiet.text();
    }
    ASSERT_FALSE(imported.empty());
    {
        test_support::WorkingDirectory again(temp_.path("again"));
        test_support::StdoutCapture quiet;
        ASSERT_EQ(standin::run_exporter("QX", "tank.qx", host_get_world()), 1) << quiet.text();
    }
    for (const char *name : EXAMPLE_FILES) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test_support::read_file(temp_.path(std::string("again/") + name)),
                  test_support::read_file(temp_.path(name)));
    }
}

}  // namespace
