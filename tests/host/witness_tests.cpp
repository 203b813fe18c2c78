// The stand-in host as a witness: every pointer that it never handed out, a
// refused list and a list that a callback leaves unfreed is a fault that
// names the host call and the callback, where the real host would crash or
// leak without a word.
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::add_vertex;
using test_support::HostTest;
using test_support::make_object;

using HostWitness = HostTest;

// Storage the host never handed out, taken for each kind of record.
alignas(16) unsigned char foreign_storage[256];
// All four pointers share one aligned 256-byte buffer that no host call allocated. The tests only
// pass them to host calls and never read or write through them.
HostObject *const FOREIGN_OBJECT = reinterpret_cast<HostObject *>(foreign_storage);
HostSurface *const FOREIGN_SURFACE = reinterpret_cast<HostSurface *>(foreign_storage);
HostMaterial *const FOREIGN_MATERIAL = reinterpret_cast<HostMaterial *>(foreign_storage);
HostVertex *const FOREIGN_VERTEX = reinterpret_cast<HostVertex *>(foreign_storage);

// compare takes at most prefix.size() characters from the start of text, so a shorter text cannot
// match. For example, text "ab" against prefix "abc" compares unequal and gives false.
bool starts_with(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Each case makes one host call with exactly one foreign argument, and its other arguments are the
// real mesh and surface of that round. The case must yield exactly one fault naming that call and
// that kind of record, and must leave the world's tree text unchanged.
TEST_F(HostWitness, APointerTheHostNeverHandedOutIsAFaultOfTheCallGivenIt)
{
    // call and what make up the expected head of the fault text, "<call>: <what> the host never
    // handed out (". make_call receives the round's real mesh and a surface that belongs to no
    // object.
    struct Case {
        const char *call;
        const char *what;
        std::function<void(HostObject *mesh, HostSurface *surface)> make_call;
    };
    // Only the cases that capture by reference use point and turn. turn is the identity matrix.
    HostPoint point{1, 2, 3};
    HostMatrix3 turn{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // object_add_surface, object_add_child and surface_add_vertex each appear twice, with the
    // foreign pointer in a different argument position each time. The fault must therefore come
    // from whichever argument is foreign, not from a fixed position.
    const std::vector<Case> cases = {
        {"host_object_get_contents", "an object",
         [](HostObject *, HostSurface *) {
             int vertex_count = 0;
             host_object_get_contents(FOREIGN_OBJECT, &vertex_count, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
         }},
        {"host_object_get_name", "an object",
         [](HostObject *, HostSurface *) { host_object_get_name(FOREIGN_OBJECT); }},
        {"host_object_get_data", "an object",
         [](HostObject *, HostSurface *) { host_object_get_data(FOREIGN_OBJECT); }},
        {"host_object_get_url", "an object",
         [](HostObject *, HostSurface *) { host_object_get_url(FOREIGN_OBJECT); }},
        {"host_object_get_centre", "an object",
         [](HostObject *, HostSurface *) { host_object_get_centre(FOREIGN_OBJECT); }},
        {"host_object_get_vertex_at_index", "an object",
         [](HostObject *, HostSurface *) { host_object_get_vertex_at_index(FOREIGN_OBJECT, 0); }},
        {"object_add_new_vertex", "an object",
         [&](HostObject *, HostSurface *) { object_add_new_vertex(FOREIGN_OBJECT, &point); }},
        {"object_add_surface", "an object",
         [](HostObject *, HostSurface *surface) { object_add_surface(FOREIGN_OBJECT, surface); }},
        {"object_add_surface", "a surface",
         [](HostObject *mesh, HostSurface *) { object_add_surface(mesh, FOREIGN_SURFACE); }},
        {"object_calc_normals", "an object",
         [](HostObject *, HostSurface *) { object_calc_normals(FOREIGN_OBJECT); }},
        {"object_calc_normals_force", "an object",
         [](HostObject *, HostSurface *) { object_calc_normals_force(FOREIGN_OBJECT); }},
        {"object_set_name", "an object",
         [](HostObject *, HostSurface *) { object_set_name(FOREIGN_OBJECT, "x"); }},
        {"object_set_userdata", "an object",
         [](HostObject *, HostSurface *) { object_set_userdata(FOREIGN_OBJECT, "x"); }},
        {"object_set_url", "an object",
         [](HostObject *, HostSurface *) { object_set_url(FOREIGN_OBJECT, "x"); }},
        {"object_add_child", "an object",
         [](HostObject *mesh, HostSurface *) { object_add_child(FOREIGN_OBJECT, mesh); }},
        {"object_add_child", "an object",
         [](HostObject *mesh, HostSurface *) { object_add_child(mesh, FOREIGN_OBJECT); }},
        {"search_and_set_texture", "an object",
         [](HostObject *, HostSurface *) { search_and_set_texture(FOREIGN_OBJECT, "d/", "f"); }},
        {"object_rotate_matrix", "an object",
         [&](HostObject *, HostSurface *) { object_rotate_matrix(FOREIGN_OBJECT, &turn, &point); }},
        {"translate_object", "an object",
         [&](HostObject *, HostSurface *) { translate_object(FOREIGN_OBJECT, &point); }},
        {"object_set_visible", "an object",
         [](HostObject *, HostSurface *) { object_set_visible(FOREIGN_OBJECT, 0); }},
        {"surface_get_type", "a surface",
         [](HostObject *, HostSurface *) { surface_get_type(FOREIGN_SURFACE); }},
        {"surface_get_twosided", "a surface",
         [](HostObject *, HostSurface *) { surface_get_twosided(FOREIGN_SURFACE); }},
        {"surface_add_vertex", "a surface",
         [](HostObject *mesh, HostSurface *) {
             // The vertex is the mesh's own vertex 0, added before the call, so only the surface
             // is foreign.
             surface_add_vertex(FOREIGN_SURFACE, host_object_get_vertex_at_index(mesh, 0), 0, 0);
         }},
        {"surface_add_vertex", "a vertex",
         [](HostObject *, HostSurface *surface) {
             surface_add_vertex(surface, FOREIGN_VERTEX, 0, 0);
         }},
        {"surface_set_twosided", "a surface",
         [](HostObject *, HostSurface *) { surface_set_twosided(FOREIGN_SURFACE, 1); }},
        {"surface_set_col", "a surface",
         [](HostObject *, HostSurface *) { surface_set_col(FOREIGN_SURFACE, 0); }},
        {"host_palette_get_new_material_index", "a material",
         [](HostObject *, HostSurface *) {
             host_palette_get_new_material_index(FOREIGN_MATERIAL);
         }},
        {"host_material_set_name", "a material",
         [](HostObject *, HostSurface *) { host_material_set_name(FOREIGN_MATERIAL, "x"); }},
    };
    // Resetting the scene each round keeps records made in one case out of the next. The mesh is
    // rebuilt under the world, so the snapshot taken before the call includes it.
    for (const Case &c : cases) {
        standin::reset_scene();
        HostObject *mesh = make_object(HOST_OBJECT_PLAIN, "mesh", host_get_world());
        add_vertex(mesh, 0, 0, 0);
        HostSurface *surface = new_surface();
        const std::string before = standin::tree_text(host_get_world());
        c.make_call(mesh, surface);
        // ASSERT_EQ ends the test at the first case that does not give exactly one fault, which
        // keeps faults[0] from being read on an empty vector.
        const std::vector<std::string> faults = standin::take_host_faults();
        ASSERT_EQ(faults.size(), 1u) << c.call;
        EXPECT_TRUE(starts_with(faults[0], std::string(c.call) + ": " + c.what +
                                               " the host never handed out ("))
            << faults[0];
        // The tree text must match the snapshot from before the call, so a rejected call must not
        // have half-changed the scene.
        EXPECT_EQ(standin::tree_text(host_get_world()), before) << c.call;
    }
}

// Null arguments return their empty answers (nullptr, -1) without a fault, and lists built with
// list_add_item are freed without complaint.
TEST_F(HostWitness, NullAndTheHostsOwnRecordsAreNoFault)
{
    HostObject *mesh = make_object(HOST_OBJECT_PLAIN, "mesh", host_get_world());
    add_vertex(mesh, 0, 0, 0);
    EXPECT_EQ(host_object_get_name(nullptr), nullptr);
    object_set_name(nullptr, "x");
    EXPECT_EQ(surface_get_type(nullptr), -1);
    EXPECT_EQ(host_palette_get_new_material_index(nullptr), -1);
    host_material_set_name(nullptr, "x");
    // Freeing a null list is accepted. Adding the same mesh twice is also accepted, and the
    // resulting list frees without complaint.
    HostList *list = nullptr;
    list_free(&list);
    list_add_item(&list, mesh);
    list_add_item(&list, mesh);
    list_free(&list);
    EXPECT_STREQ(host_object_get_name(mesh), "mesh");
    // The host's own questions about objects it no longer has are no fault.
    EXPECT_EQ(standin::object_type(FOREIGN_OBJECT), -1);
    // object_children on an unknown pointer gives an empty result instead of reading the buffer.
    EXPECT_TRUE(standin::object_children(FOREIGN_OBJECT).empty());
    // None of the calls above recorded a fault.
    EXPECT_TRUE(standin::host_faults().empty());
}

// Callbacks registered by the test itself, each with one fault.
int leaking_export(const char *, HostObject *)
{
    // This export leaves two lists unfreed: the selection list from the host, and its own one-item
    // list built with list_add_item. It returns 1, and run_exporter passes that value back.
    HostList *selection = host_selection_get_objects();
    HostList *own = nullptr;
    list_add_item(&own, selection ? selection->item : nullptr);
    return 1;
}

// The fault raised here is prefixed with the importer's name. Returning null gives call_importer
// its null result.
HostObject *foreign_import(const char *)
{
    object_set_name(FOREIGN_OBJECT, "x");
    return nullptr;
}

// The children list comes from host_object_get_contents, not from list_add_item. list_free
// therefore refuses it, and the world keeps its objects.
void refusing_command(void)
{
    HostList *children = nullptr;
    host_object_get_contents(host_get_world(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             &children);
    list_free(&children);
}

TEST_F(HostWitness, FaultsNameTheCallbackAndAListItLeftUnfreed)
{
    // Registration happens only when no WITNESS exporter is already known. This way the exporter,
    // the importer and the command are each added once, even if this test runs more than once in
    // one process.
    if (!standin::find_registration(standin::RegistrationKind::exporter, "WITNESS")) {
        host_register_file_exporter("WITNESS", ".w", "witness", leaking_export, "v");
        host_register_file_importer("WITNESS", ".w", "witness", foreign_import, "v");
        host_add_command("witness_command", refusing_command);
    }
    HostObject *mesh = make_object(HOST_OBJECT_PLAIN, "mesh", host_get_world());
    standin::select_objects({mesh});

    // The count of 2 is the selection list plus the exporter's own list, reported under the
    // "exporter \"WITNESS\"" prefix.
    EXPECT_EQ(standin::run_exporter("WITNESS", "file.w", mesh), 1);
    EXPECT_EQ(standin::take_host_faults(),
              std::vector<std::string>{"exporter \"WITNESS\": left 2 lists unfreed"});
    // The host does not free the lists itself, so both stay loose.
    EXPECT_EQ(standin::loose_list_count(), 2) << "the host leaves them as a leak would";

    EXPECT_EQ(standin::call_importer("WITNESS", "file.w"), nullptr);
    const std::vector<std::string> faults = standin::take_host_faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_TRUE(starts_with(faults[0], "importer \"WITNESS\": object_set_name: an object the host "
                                       "never handed out ("))
        << faults[0];

    // A second object under the world gives the command a two-item children list. The check at the
    // end shows that the refused list_free removed neither object.
    make_object(HOST_OBJECT_PLAIN, "child", host_get_world());
    EXPECT_TRUE(standin::run_command("witness_command"));
    EXPECT_EQ(standin::take_host_faults(),
              std::vector<std::string>{"command \"witness_command\": list_free: refused: not a "
                                       "list made by list_add_item"});
    EXPECT_EQ(standin::object_children(host_get_world()).size(), 2u);
}

// In warn mode a fault goes to standard error as "host: ..." and is not recorded. The first
// list_free, on a null list, writes nothing. Only the list from host_object_get_contents is
// refused, so exactly one line is expected. Record mode is set back before the checks.
TEST_F(HostWitness, TheInteractiveHostOnlySaysSoOnStandardError)
{
    standin::set_fault_mode(standin::FaultMode::warn);
    ::testing::internal::CaptureStderr();
    HostList *vertices = nullptr;
    list_free(&vertices);
    HostObject *mesh = make_object(HOST_OBJECT_PLAIN, "mesh", nullptr);
    add_vertex(mesh, 0, 0, 0);
    host_object_get_contents(mesh, nullptr, nullptr, nullptr, &vertices, nullptr, nullptr);
    list_free(&vertices);
    const std::string said = ::testing::internal::GetCapturedStderr();
    standin::set_fault_mode(standin::FaultMode::record);
    EXPECT_EQ(said, "host: list_free: refused: not a list made by list_add_item\n");
    EXPECT_TRUE(standin::host_faults().empty());
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// In abort mode the first fault ends the process. EXPECT_DEATH runs the block in a child process
// and matches the "host fault: ..." text it writes. The guard limits this test to builds with
// death-test support that are not Windows.
TEST_F(HostWitness, AFuzzTargetEndsAtTheFirstFault)
{
    EXPECT_DEATH(
        {
            standin::set_fault_mode(standin::FaultMode::abort);
            object_set_visible(FOREIGN_OBJECT, 1);
        },
        "host fault: object_set_visible: an object the host never handed out");
}
#endif

}  // namespace
