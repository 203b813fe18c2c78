// The stand-in host's scene functions, where a fault would mislead the
// deliverables' tests: lists, vertex numbering, normals, centre, rotation,
// take-over of imported objects, the message log and the selection.
#include <array>
#include <cmath>
#include <string>

#include "test_support.h"

namespace {

using test_support::add_surface;
using test_support::add_vertex;
using test_support::HostTest;
using test_support::make_object;

// Walks the singly linked list from its head; a null list gives an empty vector.
std::vector<void *> items_of(HostList *list)
{
    std::vector<void *> items;
    for (; list; list = list->next) {
        items.push_back(list->item);
    }
    return items;
}

// Only the vertex-list out-parameter is asked for; the others are passed null. The list returned
// is the object's own, which later tests use to check that callers cannot change it.
HostList *vertex_list_of(HostObject *object)
{
    HostList *vertices = nullptr;
    host_object_get_contents(object, nullptr, nullptr, nullptr, &vertices, nullptr, nullptr);
    return vertices;
}

// Suite names carry "host" so that ctest -R host selects them.
using HostLists = HostTest;
using HostScene = HostTest;

TEST_F(HostLists, AppendsInOrderIndexesFromZeroAndFreesToNull)
{
    // Four distinct addresses serve as items; absent is never added, so its index must be -1.
    int a = 0, b = 0, c = 0, absent = 0;
    HostList *list = nullptr;
    EXPECT_EQ(list_count(list), 0);
    EXPECT_EQ(list_index(list, &a), -1);
    list_add_item(&list, &a);
    list_add_item(&list, &b);
    list_add_item(&list, &c);
    list_add_item(&list, &b);  // an item may stand twice; index finds the first
    EXPECT_EQ(items_of(list), (std::vector<void *>{&a, &b, &c, &b}));
    EXPECT_EQ(list_count(list), 4);
    struct {
        void *item;
        int index;
    } const cases[] = {{&a, 0}, {&b, 1}, {&c, 2}, {&absent, -1}, {nullptr, -1}};
    for (const auto &k : cases) {
        EXPECT_EQ(list_index(list, k.item), k.index);
    }
    // list->next is the second node, so c, third in the whole list, is at index 1 counted from
    // there.
    EXPECT_EQ(list_index(list->next, &c), 1) << "a tail is a list of its own";
    // One list of four nodes counts as one loose list: the count is of lists made by list_add_item
    // and not yet freed.
    EXPECT_EQ(standin::loose_list_count(), 1);

    // list_free must also set the caller's pointer to null, which the next line checks.
    list_free(&list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(standin::loose_list_count(), 0);
    list_free(&list);  // freeing an empty list is harmless
    list_free(nullptr);
}

TEST_F(HostLists, RefusesToChangeListsTheHostOwns)
{
    HostObject *object = make_object(HOST_OBJECT_PLAIN, "mesh", host_get_world());
    add_vertex(object, 0, 0, 0);
    HostList *vertices = vertex_list_of(object);
    // The alias holds the head of a host-owned vertex list, so list_add_item and list_free both
    // receive a list they did not make; each must refuse, log a fault and leave the object's list
    // unchanged.
    HostList *alias = vertices;
    int stranger = 0;
    list_add_item(&alias, &stranger);
    EXPECT_EQ(list_count(vertex_list_of(object)), 1);
    list_free(&alias);
    // Even when refusing, list_free nulls the caller's pointer, while the object still returns the
    // same intact list.
    EXPECT_EQ(alias, nullptr);
    EXPECT_EQ(vertex_list_of(object), vertices);
    EXPECT_EQ(vertices->item, host_object_get_vertex_at_index(object, 0));
    // Exactly these two faults are expected, in the order the calls were made.
    EXPECT_EQ(standin::take_host_faults(),
              (std::vector<std::string>{"list_add_item: refused: not a list made by list_add_item",
                                        "list_free: refused: not a list made by list_add_item"}));
}

TEST_F(HostScene, VerticesAreNumberedInOrderAndTheirListStaysValidWhileGrowing)
{
    // The other object's vertex checks that list_index never finds a vertex of a different object.
    HostObject *object = make_object(HOST_OBJECT_PLAIN, "mesh", nullptr);
    HostObject *other = make_object(HOST_OBJECT_PLAIN, "other", nullptr);
    HostVertex *foreign = add_vertex(other, 9, 9, 9);
    // 5000 vertices make the list grow many times; the head taken after the first vertex must
    // still be the head at the end.
    const int count = 5000;
    add_vertex(object, 0, 0, 0);
    HostList *early_head = vertex_list_of(object);
    for (int i = 1; i < count; ++i) {
        add_vertex(object, float(i), float(-i), 0.5f);
    }

    int vertex_count = 0;
    HostList *vertices = nullptr;
    host_object_get_contents(object, &vertex_count, nullptr, nullptr, &vertices, nullptr, nullptr);
    EXPECT_EQ(vertex_count, count);
    EXPECT_EQ(vertices, early_head);
    int walked = 0;
    for (HostList *node = early_head; node; node = node->next, ++walked) {
        HostVertex *vertex = host_object_get_vertex_at_index(object, walked);
        ASSERT_EQ(node->item, vertex) << walked;
        // Vertex i was added with x == i, so x confirms that index, list position and vertex
        // agree.
        ASSERT_EQ(vertex->x, float(walked));
        ASSERT_EQ(list_index(vertices, vertex), walked);
        // The same vertices in any other list are found by walking it.
        if (walked > 0) {
            // In the tail that starts at node 1, the vertex at position walked sits at walked - 1.
            ASSERT_EQ(list_index(vertices->next, vertex), walked - 1);
        }
    }
    EXPECT_EQ(walked, count);
    // The first vertex is not part of the tail that starts after it.
    EXPECT_EQ(list_index(vertices->next, vertices->item), -1);
    EXPECT_EQ(list_index(vertices, foreign), -1);
    EXPECT_EQ(list_index(vertices, nullptr), -1);
    // Valid indices run from 0 to count - 1; -1, count and count + 1 all lie outside and must give
    // null.
    for (int index : {-1, count, count + 1}) {
        EXPECT_EQ(host_object_get_vertex_at_index(object, index), nullptr) << index;
    }
    EXPECT_EQ(host_object_get_vertex_at_index(nullptr, 0), nullptr);
}

// The expected normals are unit vectors, e.g. the triangle through (1,0,0), (0,1,0), (0,0,1) gives
// 1/sqrt(3), about 0.57735, on each axis; reversing the corner order flips the sign, and
// collinear, two-corner or empty surfaces give the zero vector.
TEST_F(HostScene, NormalsFollowNewellsMethodOverTheCorners)
{
    struct Case {
        const char *what;
        std::vector<std::array<float, 3>> corners;
        std::array<float, 3> normal;
    } const cases[] = {
        {"counter-clockwise quad in XY", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {0, 0, 1}},
        {"clockwise quad in XY", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, {0, 0, -1}},
        {"triangle in YZ", {{5, 0, 0}, {5, 3, 0}, {5, 0, 3}}, {1, 0, 0}},
        {"slanted triangle",
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         {0.57735027f, 0.57735027f, 0.57735027f}},
        {"collinear corners", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0}},
        {"two corners", {{0, 0, 0}, {1, 0, 0}}, {0, 0, 0}},
        {"no corners", {}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty scene so only this case's object and surface exist.
        standin::reset_scene();
        HostObject *object = make_object(HOST_OBJECT_PLAIN, c.what, nullptr);
        std::vector<int> corners;
        for (const auto &p : c.corners) {
            // Corner k names vertex k, since the vertices are added in the same order.
            corners.push_back(int(corners.size()));
            add_vertex(object, p[0], p[1], p[2]);
        }
        HostSurface *surface = add_surface(object, corners, {}, {}, 0);
        // Seeding every component with 7 proves the normal is overwritten; a zero expected normal
        // would otherwise pass if the fields merely started at 0.
        surface->normal_x = surface->normal_y = surface->normal_z = 7;
        object_calc_normals(object);
        EXPECT_NEAR(surface->normal_x, c.normal[0], 1e-6) << c.what;
        EXPECT_NEAR(surface->normal_y, c.normal[1], 1e-6) << c.what;
        EXPECT_NEAR(surface->normal_z, c.normal[2], 1e-6) << c.what;
        // One component is spoiled again and the force variant must recompute the same normal.
        surface->normal_x = 7;
        object_calc_normals_force(object);
        EXPECT_NEAR(surface->normal_x, c.normal[0], 1e-6) << c.what;
    }
}

TEST_F(HostScene, SurfacesStartPlainAndKeepTheirCornersInOrder)
{
    HostObject *object = make_object(HOST_OBJECT_PLAIN, "mesh", nullptr);
    for (int i = 0; i < 3; ++i) {
        add_vertex(object, float(i), 0, 0);
    }
    // A surface made on its own, outside any object, must start plain, one-sided, on palette entry
    // 0 and with no corners.
    HostSurface *fresh = new_surface();
    EXPECT_EQ(surface_get_type(fresh), HOST_SURFACE_PLAIN);
    EXPECT_EQ(surface_get_twosided(fresh), 0);
    EXPECT_EQ(fresh->palette_index, 0);
    EXPECT_EQ(fresh->corner_count, 0);
    EXPECT_EQ(fresh->corners, nullptr);

    // Corners name vertices 2, 0, 1 with u 0.25, 0.5, 0.75 and v 1, 2, 3, so corner i must carry u
    // = 0.25 * (i + 1) and v = i + 1.
    HostSurface *surface = add_surface(object, {2, 0, 1}, {0.25f, 0.5f, 0.75f}, {1, 2, 3}, 9);
    surface_set_twosided(surface, 1);
    standin::set_surface_type(surface, 3);
    EXPECT_EQ(surface->corner_count, 3);
    EXPECT_EQ(surface->palette_index, 9);
    EXPECT_EQ(surface_get_twosided(surface), 1);
    EXPECT_EQ(surface_get_type(surface), 3);
    const int expected_vertex[] = {2, 0, 1};
    int i = 0;
    for (HostList *node = surface->corners; node; node = node->next, ++i) {
        const SVertex *corner = static_cast<const SVertex *>(node->item);
        EXPECT_EQ(corner->vertex, host_object_get_vertex_at_index(object, expected_vertex[i]));
        EXPECT_EQ(corner->u, 0.25f * float(i + 1));
        EXPECT_EQ(corner->v, float(i + 1));
    }
    EXPECT_EQ(standin::object_surfaces(object), std::vector<HostSurface *>{surface});
}

// The centre is the middle of the per-axis minimum and maximum, not the mean: in the third case x
// runs 0..4 to give 2, y -2..1 to give -0.5, z 0..10 to give 5, and the repeated (1,1,1) would
// move a mean but not the box. No vertices gives the origin.
TEST_F(HostScene, CentreIsTheMiddleOfTheBoundingBox)
{
    struct Case {
        std::vector<std::array<float, 3>> vertices;
        HostPoint centre;
    } const cases[] = {
        {{}, {0, 0, 0}},
        {{{1, 2, 3}}, {1, 2, 3}},
        {{{0, 0, 0}, {4, -2, 10}, {1, 1, 1}, {1, 1, 1}}, {2, -0.5f, 5}},
        {{{-3, 5, 7}, {-1, 9, 7}, {-2, 6, 8}}, {-2, 7, 7.5f}},
    };
    for (const Case &c : cases) {
        HostObject *object = make_object(HOST_OBJECT_PLAIN, nullptr, nullptr);
        for (const auto &v : c.vertices) {
            add_vertex(object, v[0], v[1], v[2]);
        }
        const HostPoint centre = host_object_get_centre(object);
        EXPECT_EQ(centre.x, c.centre.x);
        EXPECT_EQ(centre.y, c.centre.y);
        EXPECT_EQ(centre.z, c.centre.z);
    }
}

TEST_F(HostScene, RotateTakesTheMatrixColumnAfterColumnAboutTheCentre)
{
    // A quarter turn about +z as a row-major Matrix4 (x to y), handed over
    // as elements 0, 4, 8, 1, 5, 9, 2, 6, 10.
    const float m4[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Picking elements 0, 4, 8 first puts m4's first column in the first three slots, so the host
    // must read the HostMatrix3 as columns for x to map to y.
    HostMatrix3 quarter_turn = {{m4[0], m4[4], m4[8], m4[1], m4[5], m4[9], m4[2], m4[6], m4[10]}};
    struct Case {
        HostPoint centre;
        HostPoint from, to;
    } const cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}},
        {{1, 1, 0}, {2, 1, 5}, {1, 2, 5}},
    };
    // With centre (1,1,0), the point (2,1,5) is first taken relative to the centre, (1,0,5),
    // turned to (0,1,5), then moved back to (1,2,5); z is unchanged throughout.
    for (const Case &c : cases) {
        HostObject *object = make_object(HOST_OBJECT_PLAIN, nullptr, nullptr);
        add_vertex(object, c.from.x, c.from.y, c.from.z);
        HostPoint centre = c.centre;
        object_rotate_matrix(object, &quarter_turn, &centre);
        const HostVertex *v = host_object_get_vertex_at_index(object, 0);
        EXPECT_EQ(v->x, c.to.x);
        EXPECT_EQ(v->y, c.to.y);
        EXPECT_EQ(v->z, c.to.z);
    }

    HostObject *object = make_object(HOST_OBJECT_PLAIN, nullptr, nullptr);
    add_vertex(object, 1, 2, 3);
    add_vertex(object, -1, 0, 0.5f);
    HostPoint offset = {10, -2, 0.25f};
    // translate_object adds the offset to each vertex: (1,2,3) + (10,-2,0.25) gives (11,0,3.25).
    translate_object(object, &offset);
    const HostVertex *a = host_object_get_vertex_at_index(object, 0);
    const HostVertex *b = host_object_get_vertex_at_index(object, 1);
    EXPECT_EQ((std::array<float, 6>{a->x, a->y, a->z, b->x, b->y, b->z}),
              (std::array<float, 6>{11, 0, 3.25f, 9, -2, 0.75f}));
}

TEST_F(HostScene, TakesOverImportsAndUnpacksContainers)
{
    HostObject *world = host_get_world();
    // An object already under the world, so the taken-over objects must be appended after it, not
    // placed first.
    HostObject *holder = make_object(HOST_OBJECT_PLAIN, "[FileHeader]", world);
    // A parentless container: take_over_imported must move its children a and b under the world in
    // order, keep a's own child under a, and drop the container itself.
    HostObject *container = new_object(HOST_OBJECT_CONTAINER);
    HostObject *a = make_object(HOST_OBJECT_GROUP, "a", container);
    HostObject *b = make_object(HOST_OBJECT_GROUP, "b", container);
    HostObject *a_child = make_object(HOST_OBJECT_GROUP, "a child", a);
    // The id is taken before the take-over so the dropped container can be looked up afterwards.
    const int container_id = standin::object_id(container);

    EXPECT_EQ(standin::take_over_imported(container), (std::vector<HostObject *>{a, b}));
    EXPECT_EQ(standin::object_children(world), (std::vector<HostObject *>{holder, a, b}));
    EXPECT_EQ(standin::object_by_id(container_id), nullptr) << "the container is dropped";
    EXPECT_EQ(standin::object_parent(a), world);
    EXPECT_EQ(standin::object_children(a), std::vector<HostObject *>{a_child});

    // A root that is not a container is adopted whole and appended at the end of the world's
    // children.
    HostObject *single = new_object(HOST_OBJECT_GROUP);
    EXPECT_EQ(standin::take_over_imported(single), std::vector<HostObject *>{single});
    EXPECT_EQ(standin::object_children(world).back(), single);
    EXPECT_TRUE(standin::take_over_imported(nullptr).empty());

    // The child list that plug-ins walk matches.
    int child_count = 0;
    HostList *children = nullptr;
    // The count and child list that plug-ins get through host_object_get_contents must agree with
    // object_children: four objects in this order.
    host_object_get_contents(world, nullptr, nullptr, &child_count, nullptr, nullptr, &children);
    EXPECT_EQ(child_count, 4);
    EXPECT_EQ(items_of(children), (std::vector<void *>{holder, a, b, single}));
}

TEST_F(HostScene, AddChildMovesAndRefusesCycles)
{
    HostObject *world = host_get_world();
    HostObject *p = make_object(HOST_OBJECT_GROUP, "p", world);
    HostObject *q = make_object(HOST_OBJECT_GROUP, "q", world);
    HostObject *r = make_object(HOST_OBJECT_GROUP, "r", p);
    object_add_child(q, r);  // moves from p to q
    EXPECT_TRUE(standin::object_children(p).empty());
    EXPECT_EQ(standin::object_children(q), std::vector<HostObject *>{r});
    HostObject *s = make_object(HOST_OBJECT_GROUP, "s", r);
    object_add_child(r, q);  // q is r's parent: a cycle
    object_add_child(s, q);  // q is s's grandparent: a cycle too
    // A self-parenting, moving the world under p and null on either side must all be ignored; the
    // parents checked below show nothing moved.
    object_add_child(r, r);
    object_add_child(p, world);
    object_add_child(p, nullptr);
    object_add_child(nullptr, p);
    EXPECT_EQ(standin::object_parent(q), world);
    EXPECT_EQ(standin::object_parent(r), q);
    EXPECT_EQ(standin::object_parent(s), r);
    EXPECT_EQ(standin::object_parent(world), nullptr);
    EXPECT_EQ(standin::object_children(world), (std::vector<HostObject *>{p, q}));
}

TEST_F(HostScene, TextsAreCopiedAndStableUntilTheNextSet)
{
    // A new object, not yet placed under any parent, has all three texts null.
    HostObject *object = new_object(HOST_OBJECT_GROUP);
    EXPECT_EQ(host_object_get_name(object), nullptr);
    EXPECT_EQ(host_object_get_data(object), nullptr);
    EXPECT_EQ(host_object_get_url(object), nullptr);
    // A mutable buffer: changing it after the set proves the name was copied, not kept by pointer.
    char text[] = "first";
    object_set_name(object, text);
    object_set_userdata(object, "lodGate_2=1.000000000\nmore");
    object_set_url(object, "1.0 0.0");
    text[0] = 'F';
    const char *name = host_object_get_name(object);
    EXPECT_STREQ(name, "first");
    // The same pointer comes back until the name itself is set again; setting the data leaves the
    // name's pointer alone.
    EXPECT_EQ(host_object_get_name(object), name);
    object_set_userdata(object, "changed");
    EXPECT_EQ(host_object_get_name(object), name);
    EXPECT_STREQ(host_object_get_data(object), "changed");
    EXPECT_STREQ(host_object_get_url(object), "1.0 0.0");
    // Setting a null name clears it to null, not to an empty string.
    object_set_name(object, nullptr);
    EXPECT_EQ(host_object_get_name(object), nullptr);

    // The stored texture is folder and file joined as given: "textures/" + "wood.bmp".
    search_and_set_texture(object, "textures/", "wood.bmp");
    EXPECT_EQ(standin::object_texture(object), "textures/wood.bmp");
    // Objects start visible until object_set_visible(…, 0).
    EXPECT_TRUE(standin::object_visible(object));
    object_set_visible(object, 0);
    EXPECT_FALSE(standin::object_visible(object));
}

TEST_F(HostScene, PaletteHoldsOnlyMaterialsGivenAnIndex)
{
    // The expected state keeps the low 24 bits, 0x123456, in the first four colour words, drops
    // the top byte 0xAB, and leaves every other word zero.
    HostMaterial *material = new_material_rgb(0xAB123456u);
    for (int word = 0; word < HOST_MATERIAL_COLOUR_WORDS; ++word) {
        EXPECT_EQ(material->colour[word], word < 4 ? 0x123456u : 0u) << word;
    }
    EXPECT_EQ(material->texture_index, 0.0f);
    EXPECT_EQ(material->colour_high, 0.0f);
    EXPECT_EQ(material->name, nullptr);
    // Making materials does not fill the palette; host_palette_get_new_material_index adds them,
    // indexing from 0 in call order.
    EXPECT_EQ(standin::palette_size(), 0);

    HostMaterial *second = new_material_rgb(0x0000FFu);
    EXPECT_EQ(host_palette_get_new_material_index(material), 0);
    EXPECT_EQ(host_palette_get_new_material_index(second), 1);
    EXPECT_EQ(host_palette_get_material(1), second);
    // Indices outside the two entries give null, and index_to_rgb gives 0 for an unused index.
    for (int index : {-1, 2}) {
        EXPECT_EQ(host_palette_get_material(index), nullptr);
    }
    EXPECT_EQ(host_material_index_to_rgb(0), 0x123456u);
    EXPECT_EQ(host_material_index_to_rgb(1), 0x0000FFu);
    EXPECT_EQ(host_material_index_to_rgb(2), 0u);

    // The name is copied: changing the buffer afterwards must not change the stored name.
    char name[] = "0,3,80";
    host_material_set_name(material, name);
    name[0] = '9';
    EXPECT_STREQ(material->name, "0,3,80");
    host_material_set_name(material, nullptr);
    EXPECT_EQ(material->name, nullptr);

    standin::reset_scene();
    EXPECT_EQ(standin::palette_size(), 0);
    EXPECT_EQ(host_palette_get_material(0), nullptr);
}

TEST_F(HostScene, MessagesAreLoggedInOrderWithoutTruncation)
{
    // A 5000-character name must come out whole in the formatted dialog text.
    const std::string long_name(5000, 'x');
    windows_message_dialog("can't open file '%s' for writing", long_name.c_str());
    display_message("Loading LOD file...");
    // printf formatting applies: %.2f of 12.5 gives "12.50", and %% a literal percent sign.
    windows_message_dialog("%d objects, %.2f%%", 3, 12.5);
    display_message("Done.");

    const auto &log = standin::messages();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].kind, standin::MessageKind::dialog);
    EXPECT_EQ(log[0].text, "can't open file '" + long_name + "' for writing");
    EXPECT_EQ(log[1].kind, standin::MessageKind::status);
    EXPECT_EQ(log[1].text, "Loading LOD file...");
    EXPECT_EQ(log[2].text, "3 objects, 12.50%");
    // dialogs() keeps only the dialog messages, while status_line holds the last display_message.
    EXPECT_EQ(standin::dialogs(), (std::vector<std::string>{log[0].text, "3 objects, 12.50%"}));
    EXPECT_EQ(standin::status_line(), "Done.");

    standin::reset_scene();
    EXPECT_TRUE(standin::messages().empty());
    EXPECT_EQ(standin::status_line(), "");
}

TEST_F(HostScene, SelectionListBelongsToTheCaller)
{
    HostObject *world = host_get_world();
    HostObject *a = make_object(HOST_OBJECT_GROUP, "a", world);
    HostObject *b = make_object(HOST_OBJECT_GROUP, "b", world);
    // With nothing selected the call gives null rather than an empty list.
    EXPECT_EQ(host_selection_get_objects(), nullptr);

    // The order given, b before a, is the order the selection list must keep.
    standin::select_objects({b, a});
    // Each call builds a new list owned by the caller: the loose count is 1 while it lives and 0
    // once the caller frees it, in both rounds.
    for (int round = 0; round < 2; ++round) {
        HostList *selection = host_selection_get_objects();
        EXPECT_EQ(items_of(selection), (std::vector<void *>{b, a}));
        EXPECT_EQ(standin::loose_list_count(), 1);
        list_free(&selection);
        EXPECT_EQ(selection, nullptr);
        EXPECT_EQ(standin::loose_list_count(), 0);
    }
}

TEST_F(HostScene, ResetStartsANewSceneAndCountsIdsFromOne)
{
    // The world is always id 1, plain and unnamed.
    HostObject *world = host_get_world();
    EXPECT_EQ(standin::object_id(world), 1);
    EXPECT_EQ(standin::object_type(world), HOST_OBJECT_PLAIN);
    EXPECT_EQ(host_object_get_name(world), nullptr);
    HostObject *object = make_object(HOST_OBJECT_GROUP, "a", world);
    EXPECT_EQ(standin::object_id(object), 2);
    // The leaked list, the changed version and the forced new_object failure must all be undone by
    // reset_scene: no loose list, version 4.0, ids counting again from 2 after the world, and
    // new_object working.
    HostList *leaked = nullptr;
    list_add_item(&leaked, object);
    standin::set_version_number(2.5f);
    standin::set_new_object_fails(true);
    EXPECT_EQ(new_object(HOST_OBJECT_GROUP), nullptr);

    standin::reset_scene();
    EXPECT_EQ(standin::loose_list_count(), 0);
    EXPECT_EQ(standin::object_id(host_get_world()), 1);
    EXPECT_EQ(standin::object_by_id(2), nullptr);
    EXPECT_EQ(host_get_version_number(), 4.0f);
    HostObject *fresh = new_object(HOST_OBJECT_GROUP);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(standin::object_id(fresh), 2);
}

TEST_F(HostScene, NewObjectFailsTheCallAskedForAlone)
{
    // Only the second call fails; the failed call still counts, giving 3 calls.
    standin::set_new_object_fails_at(2);
    EXPECT_NE(new_object(HOST_OBJECT_PLAIN), nullptr);
    EXPECT_EQ(new_object(HOST_OBJECT_GROUP), nullptr);
    EXPECT_NE(new_object(HOST_OBJECT_GROUP), nullptr);
    EXPECT_EQ(standin::new_object_calls(), 3);

    // Arming a failure restarts the call count at 0; reset_scene must disarm it, so the first call
    // afterwards succeeds and counts as 1.
    standin::set_new_object_fails_at(1);
    EXPECT_EQ(standin::new_object_calls(), 0);
    standin::reset_scene();
    EXPECT_NE(new_object(HOST_OBJECT_PLAIN), nullptr);
    EXPECT_EQ(standin::new_object_calls(), 1);
}

}  // namespace
