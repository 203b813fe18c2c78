// The host's scene: objects, vertices, surfaces, materials, the palette and
// the selection, with the host functions that read and change them.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host_state.h"

namespace standin {

// ---- Chains ----

ChainNode *Chain::append(void *item)
{
    // The new node's link is the HostList that callers walk, with no next yet; prev points back at
    // the old tail so that unlink needs no search.
    ChainNode *node = new ChainNode{{item, nullptr}, tail};
    if (tail) {
        tail->link.next = &node->link;
    } else {
        head = node;
    }
    tail = node;
    ++count;
    return node;
}

void Chain::unlink(ChainNode *node)
{
    // link.next points at the following node's link, the node's first member and so at its
    // address, so the cast gives back the whole node.
    ChainNode *next = reinterpret_cast<ChainNode *>(node->link.next);
    if (node->prev) {
        node->prev->link.next = node->link.next;
    } else {
        head = next;
    }
    if (next) {
        next->prev = node->prev;
    } else {
        tail = node->prev;
    }
    --count;
    delete node;
}

void Chain::clear()
{
    while (head) {
        unlink(head);
    }
}

namespace {

void free_surface(SurfaceRecord *record)
{
    // Each corner's HostList is the first member of its CornerNode, so deleting through the cast
    // frees the corner data too; next is read before the node goes.
    HostList *corner = record->surface.corners;
    while (corner) {
        HostList *next = corner->next;
        delete reinterpret_cast<CornerNode *>(corner);
        corner = next;
    }
    delete record;
}

void free_material(HostMaterial *material)
{
    delete[] material->name;
    delete material;
}

void detach(HostObject *object)
{
    // Only the parent's chain node goes: the object stays in the scene, now with no parent.
    if (object->parent) {
        object->parent->children.unlink(object->node_in_parent);
        object->parent = nullptr;
        object->node_in_parent = nullptr;
    }
}

void free_scene(Scene &s)
{
    // Surfaces and materials live in the scene's sets rather than in any one object, so every one
    // is freed here, whether an object took it or not.
    for (SurfaceRecord *record : s.surfaces) {
        free_surface(record);
    }
    for (HostMaterial *material : s.materials) {
        free_material(material);
    }
    // The chain nodes go before the objects that hold them, which are freed when s.objects, their
    // owner, is cleared.
    for (auto &entry : s.objects) {
        entry.second->children.clear();
        entry.second->surfaces.clear();
    }
    s.objects.clear();
    free_loose_lists();
}

HostObject *make_object(Scene &s, int type)
{
    // Every object is entered twice: object_ids from its address to its id, which find_object
    // checks, and objects from its id to the owning pointer.
    auto object = std::make_unique<HostObject>();
    object->id = s.next_id++;
    object->type = type;
    HostObject *raw = object.get();
    s.object_ids[raw] = raw->id;
    s.objects[raw->id] = std::move(object);
    return raw;
}

void start_scene(Scene &s)
{
    // Assigning a fresh Scene puts every field back to its default, counters and test settings
    // included, before the world is made as the first object.
    s = Scene{};
    s.world = make_object(s, HOST_OBJECT_PLAIN);
}

// Owns the scene for the process; frees it (and ends Tcl) at exit so that
// leak checking sees a clean heap.
struct SceneOwner {
    Scene scene;
    // scene() holds the owner as a function-local static, so the world exists from the first call
    // and this destructor runs at process exit.
    SceneOwner() { start_scene(scene); }
    ~SceneOwner()
    {
        free_scene(scene);
        shut_down_tcl();
    }
};

// Newell's method: summing over each edge, the last corner wrapping to the first, gives a normal
// whose direction follows the corner order. For (0,0,0), (1,0,0), (0,1,0) only the middle edge
// adds to nz, 1 × 1, so the result is (0,0,1).
HostVertex newell_normal(const HostSurface &surface)
{
    double nx = 0, ny = 0, nz = 0;
    const HostList *node = surface.corners;
    while (node) {
        const HostVertex *a = static_cast<const SVertex *>(node->item)->vertex;
        const HostList *next_node = node->next ? node->next : surface.corners;
        const HostVertex *b = static_cast<const SVertex *>(next_node->item)->vertex;
        nx += (double(a->y) - b->y) * (double(a->z) + b->z);
        ny += (double(a->z) - b->z) * (double(a->x) + b->x);
        nz += (double(a->x) - b->x) * (double(a->y) + b->y);
        node = node->next;
    }
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A surface with no corners, collinear corners or overflowing sums gets the zero vector; the
    // negated test also catches NaN.
    if (!(length > 0) || !std::isfinite(length)) {
        return HostVertex{0, 0, 0};
    }
    return HostVertex{float(nx / length), float(ny / length), float(nz / length)};
}

void calc_normals(HostObject *object, const char *call)
{
    // object_calc_normals and object_calc_normals_force both come here and differ only in the call
    // that a fault names.
    object = live_object(object, call);
    if (!object) {
        return;
    }
    for (HostList *node = object->surfaces.list(); node; node = node->next) {
        HostSurface *surface = static_cast<HostSurface *>(node->item);
        HostVertex n = newell_normal(*surface);
        surface->normal_x = n.x;
        surface->normal_y = n.y;
        surface->normal_z = n.z;
    }
}

// An optional keeps a text set from null apart from an empty one, so the getters can hand null
// back through c_text.
std::optional<std::string> text_or_null(const char *text)
{
    if (!text) {
        return std::nullopt;
    }
    return std::string(text);
}

const char *c_text(const std::optional<std::string> &text)
{
    // The pointer stays good until the field is set again or the object is dropped.
    return text ? text->c_str() : nullptr;
}

}  // namespace

Scene &scene()
{
    static SceneOwner owner;
    return owner.scene;
}

// The address is only a key into object_ids, never followed, so a pointer that is not one of the
// scene's gets null.
HostObject *find_object(HostObject *object)
{
    if (!object) {
        return nullptr;
    }
    const Scene &s = scene();
    return s.object_ids.count(object) ? object : nullptr;
}

SurfaceRecord *find_surface(HostSurface *surface)
{
    if (!surface) {
        return nullptr;
    }
    // The cast turns the address new_surface handed out back into its record's; the set lookup
    // then decides whether it is one.
    SurfaceRecord *record = reinterpret_cast<SurfaceRecord *>(surface);
    return scene().surfaces.count(record) ? record : nullptr;
}

// Null passes through quietly as null; a pointer that is not null yet unknown is reported as a
// fault naming call, and also gives null.
HostObject *live_object(HostObject *object, const char *call)
{
    HostObject *found = find_object(object);
    if (object && !found) {
        unknown_pointer_fault(call, "an object", object);
    }
    return found;
}

SurfaceRecord *live_surface(HostSurface *surface, const char *call)
{
    SurfaceRecord *found = find_surface(surface);
    if (surface && !found) {
        unknown_pointer_fault(call, "a surface", surface);
    }
    return found;
}

HostMaterial *live_material(HostMaterial *material, const char *call)
{
    const bool found = material && scene().materials.count(material);
    if (material && !found) {
        unknown_pointer_fault(call, "a material", material);
    }
    return found ? material : nullptr;
}

HostVertex *live_vertex(HostVertex *vertex, const char *call)
{
    const bool found = vertex && scene().vertices.count(vertex);
    if (vertex && !found) {
        unknown_pointer_fault(call, "a vertex", vertex);
    }
    return found ? vertex : nullptr;
}

void drop_object(HostObject *object)
{
    Scene &s = scene();
    // Unknown objects and the world are left alone, so the scene keeps its root.
    if (!find_object(object) || object == s.world) {
        return;
    }
    detach(object);
    // Children are detached, not dropped: each stays in the scene without a parent. Detaching
    // removes the head, so the loop ends when the chain is empty.
    while (object->children.head) {
        HostObject *child = static_cast<HostObject *>(object->children.head->link.item);
        detach(child);
    }
    // Each surface record leaves the scene's set before it is freed, so later lookups of its
    // address fail; the chain's nodes go after the loop.
    for (HostList *node = object->surfaces.list(); node; node = node->next) {
        SurfaceRecord *record = reinterpret_cast<SurfaceRecord *>(node->item);
        s.surfaces.erase(record);
        free_surface(record);
    }
    object->surfaces.clear();
    // Unregistering the vertex list's head and each vertex means live_vertex no longer accepts
    // them.
    if (!object->vertex_nodes.empty()) {
        s.vertex_list_heads.erase(&object->vertex_nodes.front());
    }
    for (const HostVertex &vertex : object->vertices) {
        s.vertices.erase(&vertex);
    }
    s.selection.erase(std::remove(s.selection.begin(), s.selection.end(), object),
                      s.selection.end());
    // The id entry goes first, as erasing from objects destroys the object itself.
    s.object_ids.erase(object);
    s.objects.erase(object->id);
}

void reset_scene()
{
    Scene &s = scene();
    free_scene(s);
    start_scene(s);
}

int loose_list_count()
{
    return loose_list_count_internal();
}

int object_id(HostObject *object)
{
    auto found = scene().object_ids.find(object);
    return found == scene().object_ids.end() ? 0 : found->second;
}

HostObject *object_by_id(int id)
{
    auto found = scene().objects.find(id);
    return found == scene().objects.end() ? nullptr : found->second.get();
}

int object_type(HostObject *object)
{
    object = find_object(object);
    return object ? object->type : -1;
}

HostObject *object_parent(HostObject *object)
{
    object = find_object(object);
    return object ? object->parent : nullptr;
}

std::vector<HostObject *> object_children(HostObject *object)
{
    std::vector<HostObject *> children;
    object = find_object(object);
    if (object) {
        for (HostList *node = object->children.list(); node; node = node->next) {
            children.push_back(static_cast<HostObject *>(node->item));
        }
    }
    return children;
}

std::vector<HostVertex *> object_vertices(HostObject *object)
{
    std::vector<HostVertex *> vertices;
    object = find_object(object);
    if (object) {
        for (HostVertex &vertex : object->vertices) {
            vertices.push_back(&vertex);
        }
    }
    return vertices;
}

std::vector<HostSurface *> object_surfaces(HostObject *object)
{
    std::vector<HostSurface *> surfaces;
    object = find_object(object);
    if (object) {
        for (HostList *node = object->surfaces.list(); node; node = node->next) {
            surfaces.push_back(static_cast<HostSurface *>(node->item));
        }
    }
    return surfaces;
}

bool object_visible(HostObject *object)
{
    object = find_object(object);
    return object && object->visible;
}

std::string object_texture(HostObject *object)
{
    object = find_object(object);
    return object ? object->texture : std::string();
}

void set_surface_type(HostSurface *surface, int type)
{
    if (SurfaceRecord *record = find_surface(surface)) {
        record->type = type;
    }
}

int palette_size()
{
    return static_cast<int>(scene().palette.size());
}

// The selection is replaced in the given order; pointers that are not the scene's are skipped
// without a fault, and duplicates stay.
void select_objects(const std::vector<HostObject *> &objects)
{
    Scene &s = scene();
    s.selection.clear();
    for (HostObject *object : objects) {
        if (find_object(object)) {
            s.selection.push_back(object);
        }
    }
}

void set_version_number(float version)
{
    scene().version = version;
}

void set_new_object_fails(bool fails)
{
    scene().new_object_fails = fails;
}

void set_new_object_fails_at(int call)
{
    // Restarting the count makes call a position from now: with 2 the next new_object succeeds,
    // the one after fails and later ones succeed. 0 never matches, as the count is at least 1 when
    // compared.
    scene().new_object_calls = 0;
    scene().new_object_fail_at = call;
}

int new_object_calls()
{
    return scene().new_object_calls;
}

void set_palette_index_limit(int limit)
{
    scene().palette_index_limit = limit;
}

}  // namespace standin

using namespace standin;

// ---- Scene reading ----

extern "C" float host_get_version_number(void)
{
    return scene().version;
}

extern "C" HostObject *host_get_world(void)
{
    return scene().world;
}

// A new list each call, built with list_add_item in selection order, for the caller to free with
// list_free; an empty selection gives null.
extern "C" HostList *host_selection_get_objects(void)
{
    HostList *list = nullptr;
    for (HostObject *object : scene().selection) {
        list_add_item(&list, object);
    }
    return list;
}

// Read straight from the record, as the modeller does: the deliverables call
// it for every object they walk. The other functions still check that the
// object is one of the scene's, and this one too where the host is a witness
// (witnessed_object).
extern "C" void host_object_get_contents(HostObject *object, int *vertex_count, int *unused_count,
                                         int *child_count, HostList **vertices, HostList **surfaces,
                                         HostList **children)
{
    // Every out pointer may be null; an unknown object yields 0 and null. The unused_count slot
    // receives the surface count, and the lists handed out are the host's own nodes.
    object = witnessed_object(object);
    if (vertex_count) {
        *vertex_count = object ? static_cast<int>(object->vertices.size()) : 0;
    }
    if (unused_count) {
        *unused_count = object ? object->surfaces.count : 0;
    }
    if (child_count) {
        *child_count = object ? object->children.count : 0;
    }
    if (vertices) {
        *vertices =
            object && !object->vertex_nodes.empty() ? &object->vertex_nodes.front() : nullptr;
    }
    if (surfaces) {
        *surfaces = object ? object->surfaces.list() : nullptr;
    }
    if (children) {
        *children = object ? object->children.list() : nullptr;
    }
}

extern "C" const char *host_object_get_name(HostObject *object)
{
    // Null both for an unknown object and for a name never set or set to null.
    object = live_object(object);
    return object ? c_text(object->name) : nullptr;
}

extern "C" const char *host_object_get_data(HostObject *object)
{
    object = live_object(object);
    return object ? c_text(object->data) : nullptr;
}

extern "C" const char *host_object_get_url(HostObject *object)
{
    object = live_object(object);
    return object ? c_text(object->url) : nullptr;
}

// The centre of the bounding box, not the mean of the vertices: x values 0, 1 and 10 give 5. No
// vertices, or an unknown object, gives the origin.
extern "C" HostPoint host_object_get_centre(HostObject *object)
{
    object = live_object(object);
    if (!object || object->vertices.empty()) {
        return HostPoint{0, 0, 0};
    }
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const HostVertex &v : object->vertices) {
        const double c[3] = {v.x, v.y, v.z};
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], c[axis]);
            high[axis] = std::max(high[axis], c[axis]);
        }
    }
    return HostPoint{float((low[0] + high[0]) / 2), float((low[1] + high[1]) / 2),
                     float((low[2] + high[2]) / 2)};
}

extern "C" int surface_get_type(HostSurface *surface)
{
    SurfaceRecord *record = live_surface(surface);
    return record ? record->type : -1;
}

extern "C" int surface_get_twosided(HostSurface *surface)
{
    SurfaceRecord *record = live_surface(surface);
    return record ? record->two_sided : 0;
}

extern "C" HostMaterial *host_palette_get_material(int index)
{
    const auto &palette = scene().palette;
    if (index < 0 || index >= static_cast<int>(palette.size())) {
        return nullptr;
    }
    return palette[static_cast<size_t>(index)];
}

// The low 24 bits of the material's first colour word; 0 for an index outside the palette, the
// same as black.
extern "C" unsigned int host_material_index_to_rgb(int index)
{
    HostMaterial *material = host_palette_get_material(index);
    return material ? material->colour[0] & 0xFFFFFFu : 0u;
}

// ---- Scene building and changing ----

extern "C" HostObject *new_object(int type)
{
    Scene &s = scene();
    // Every call counts, failed ones included, and the count is raised before the test so that the
    // n-th call matches a fail_at of n.
    ++s.new_object_calls;
    if (s.new_object_fails || s.new_object_calls == s.new_object_fail_at) {
        return nullptr;
    }
    return make_object(s, type);
}

extern "C" HostSurface *new_surface(void)
{
    // The record joins the scene's set at once, so free_scene frees it even if no object ever
    // takes it.
    SurfaceRecord *record = new SurfaceRecord{};
    scene().surfaces.insert(record);
    return &record->surface;
}

extern "C" HostVertex *object_add_new_vertex(HostObject *object, HostPoint *point)
{
    object = live_object(object);
    if (!object || !point || object->vertices.size() >= static_cast<size_t>(INT_MAX)) {
        return nullptr;
    }
    const int number = static_cast<int>(object->vertices.size());
    object->vertices.push_back(HostVertex{point->x, point->y, point->z});
    HostVertex *vertex = &object->vertices.back();
    // Each vertex also gets a HostList node, joined to the previous one, so the object's vertices
    // can be walked as one list from the first node.
    object->vertex_nodes.push_back(HostList{vertex, nullptr});
    if (number == 0) {
        // The first node is registered as the list's head, mapped to its object; drop_object
        // removes that entry.
        scene().vertex_list_heads[&object->vertex_nodes.front()] = object;
    } else {
        object->vertex_nodes[static_cast<size_t>(number) - 1].next = &object->vertex_nodes.back();
    }
    object->vertex_numbers[vertex] = number;
    scene().vertices.insert(vertex);
    return vertex;
}

extern "C" HostVertex *host_object_get_vertex_at_index(HostObject *object, int index)
{
    object = live_object(object);
    if (!object || index < 0 || index >= static_cast<int>(object->vertices.size())) {
        return nullptr;
    }
    return &object->vertices[static_cast<size_t>(index)];
}

extern "C" void surface_add_vertex(HostSurface *surface, HostVertex *vertex, float u, float v)
{
    SurfaceRecord *record = live_surface(surface);
    vertex = live_vertex(vertex);
    // corner_count stops at USHRT_MAX, 65535, and corners beyond it are ignored, as are unknown
    // surfaces and vertices.
    if (!record || !vertex || record->surface.corner_count == USHRT_MAX) {
        return;
    }
    CornerNode *corner = new CornerNode{{nullptr, nullptr}, SVertex{vertex, u, v}};
    // The link's item points at the corner in the same node, so freeing the node in free_surface
    // frees the corner too.
    corner->link.item = &corner->corner;
    if (record->last_corner) {
        record->last_corner->link.next = &corner->link;
    } else {
        record->surface.corners = &corner->link;
    }
    record->last_corner = corner;
    ++record->surface.corner_count;
}

extern "C" void surface_set_twosided(HostSurface *surface, int twosided)
{
    if (SurfaceRecord *record = live_surface(surface)) {
        record->two_sided = twosided ? 1 : 0;
    }
}

extern "C" void surface_set_col(HostSurface *surface, int palette_index)
{
    SurfaceRecord *record = live_surface(surface);
    if (!record) {
        return;
    }
    // The accepted range is 0 to the lower of the test limit and 65535: with the limit at 10, 10
    // is stored and 11 is refused with a line on standard error, the old index staying.
    const int limit = std::min(scene().palette_index_limit, int(USHRT_MAX));
    if (palette_index < 0 || palette_index > limit) {
        std::fprintf(stderr, "host: surface_set_col refused: palette index %d outside 0 to %d\n",
                     palette_index, limit);
        return;
    }
    record->surface.palette_index = static_cast<unsigned short>(palette_index);
}

extern "C" void object_add_surface(HostObject *object, HostSurface *surface)
{
    object = live_object(object);
    SurfaceRecord *record = live_surface(surface);
    // A surface joins at most one object; adding one already owned, to any object, does nothing.
    if (!object || !record || record->owner) {
        return;
    }
    record->owner = object;
    object->surfaces.append(surface);
}

extern "C" void object_calc_normals(HostObject *object)
{
    calc_normals(object, "object_calc_normals");
}

extern "C" void object_calc_normals_force(HostObject *object)
{
    calc_normals(object, "object_calc_normals_force");
}

extern "C" HostMaterial *new_material_rgb(unsigned int rgb)
{
    HostMaterial *material = new HostMaterial{};
    // All four colour words get the same 24-bit colour, the top byte dropped: 0xFF123456 becomes
    // 0x123456.
    for (int word = 0; word < 4; ++word) {
        material->colour[word] = rgb & 0xFFFFFFu;
    }
    scene().materials.insert(material);
    return material;
}

extern "C" int host_palette_get_new_material_index(HostMaterial *material)
{
    Scene &s = scene();
    if (!live_material(material)) {
        return -1;
    }
    // A material already in the palette keeps its index and a new one is appended: adding A, B,
    // then A again gives 0, 1, 0. An unknown or null material gives -1.
    auto found = s.palette_index.find(material);
    if (found != s.palette_index.end()) {
        return found->second;
    }
    const int index = static_cast<int>(s.palette.size());
    s.palette.push_back(material);
    s.palette_index[material] = index;
    return index;
}

extern "C" void host_material_set_name(HostMaterial *material, const char *name)
{
    if (!live_material(material)) {
        return;
    }
    // The old copy is freed first; a null name leaves none, and any other is copied with its
    // terminator.
    delete[] material->name;
    material->name = nullptr;
    if (name) {
        const size_t size = std::strlen(name) + 1;
        material->name = new char[size];
        std::memcpy(material->name, name, size);
    }
}

extern "C" void object_set_name(HostObject *object, const char *text)
{
    if ((object = live_object(object))) {
        object->name = text_or_null(text);
    }
}

extern "C" void object_set_userdata(HostObject *object, const char *text)
{
    if ((object = live_object(object))) {
        object->data = text_or_null(text);
    }
}

extern "C" void object_set_url(HostObject *object, const char *text)
{
    if ((object = live_object(object))) {
        object->url = text_or_null(text);
    }
}

extern "C" void object_add_child(HostObject *parent, HostObject *child)
{
    parent = live_object(parent);
    child = live_object(child);
    // The world is never made a child, so it stays the root.
    if (!parent || !child || child == scene().world) {
        return;
    }
    // A cycle needs child to be parent or one of parent's ancestors, and an
    // ancestor has children: for a leaf, as every new object is, there is no
    // walk up a deep tree, which made building one quadratic.
    if (parent == child) {
        return;
    }
    for (HostObject *up = child->children.count > 0 ? parent->parent : nullptr; up;
         up = up->parent) {
        if (up == child) {
            return;  // would make a cycle
        }
    }
    // An object that already has a parent moves: it leaves the old parent's children and joins the
    // end of the new one's.
    detach(child);
    child->parent = parent;
    child->node_in_parent = parent->children.append(child);
}

extern "C" void search_and_set_texture(HostObject *object, const char *directory, const char *file)
{
    if ((object = live_object(object))) {
        // The parts are joined with no separator: "tex/" and "a.png" give "tex/a.png", but "tex"
        // gives "texa.png"; a null part counts as empty.
        object->texture = std::string(directory ? directory : "") + (file ? file : "");
    }
}

extern "C" void object_rotate_matrix(HostObject *object, HostMatrix3 *matrix, HostPoint *centre)
{
    object = live_object(object);
    if (!object || !matrix) {
        return;
    }
    const float *m = matrix->m;
    // Each vertex turns about centre, or the origin when it is null: moved to it, multiplied, then
    // moved back.
    const double c[3] = {centre ? centre->x : 0.0, centre ? centre->y : 0.0,
                         centre ? centre->z : 0.0};
    for (HostVertex &v : object->vertices) {
        const double d[3] = {v.x - c[0], v.y - c[1], v.z - c[2]};
        double out[3];
        for (int row = 0; row < 3; ++row) {
            // m is read column by column: m[0..2] is the first column, so out[row] sums m[col*3 +
            // row] times d[col].
            out[row] = c[row] + double(m[row]) * d[0] + double(m[3 + row]) * d[1] +
                       double(m[6 + row]) * d[2];
        }
        v = HostVertex{float(out[0]), float(out[1]), float(out[2])};
    }
}

extern "C" void translate_object(HostObject *object, HostPoint *offset)
{
    object = live_object(object);
    if (!object || !offset) {
        return;
    }
    for (HostVertex &v : object->vertices) {
        v = HostVertex{float(double(v.x) + offset->x), float(double(v.y) + offset->y),
                       float(double(v.z) + offset->z)};
    }
}

extern "C" void object_set_visible(HostObject *object, int visible)
{
    if ((object = live_object(object))) {
        object->visible = visible != 0;
    }
}
