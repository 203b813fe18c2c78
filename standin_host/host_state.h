// The stand-in host's own records and state, shared by its source files.
// Nothing here is seen by the deliverables: they see host.h only.
#ifndef STANDIN_HOST_HOST_STATE_H
#define STANDIN_HOST_HOST_STATE_H

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "standin_host.h"

namespace standin {

// A node of a list the host keeps itself (child and surface lists). Children
// are doubly linked so that moving an object out of a long child list is
// constant time.
struct ChainNode {
    HostList link;  // first: a HostList* of a chain node is the node
    ChainNode *prev = nullptr;
};

// An intrusive chain of ChainNodes with its tail, appended in O(1).
struct Chain {
    ChainNode *head = nullptr;
    ChainNode *tail = nullptr;
    int count = 0;

    ChainNode *append(void *item);
    void unlink(ChainNode *node);  // frees the node
    void clear();                  // frees every node
    HostList *list() { return head ? &head->link : nullptr; }
};

// One surface corner; the corner list is made of these nodes.
struct CornerNode {
    HostList link;
    SVertex corner;
};

// A surface as the host keeps it; the deliverables see only `surface`.
struct SurfaceRecord {
    HostSurface surface;  // first: a HostSurface* of the host is its record
    CornerNode *last_corner;
    int type = HOST_SURFACE_PLAIN;  // a new surface is one the exports write
    int two_sided;
    HostObject *owner;  // null while unattached
};

}  // namespace standin

// The host's object record (opaque to the deliverables).
struct HostObject {
    int id = 0;
    int type = HOST_OBJECT_PLAIN;
    std::optional<std::string> name, data, url;
    std::string texture;
    bool visible = true;

    // Vertices and their list nodes never move once made, so the pointers
    // handed out and the vertex list stay valid while vertices are added.
    std::deque<HostVertex> vertices;
    std::deque<HostList> vertex_nodes;
    std::unordered_map<const void *, int> vertex_numbers;

    standin::Chain surfaces;  // items: HostSurface*
    standin::Chain children;  // items: HostObject*
    HostObject *parent = nullptr;
    standin::ChainNode *node_in_parent = nullptr;
};

namespace standin {

struct Scene {
    int next_id = 1;
    HostObject *world = nullptr;
    std::unordered_map<int, std::unique_ptr<HostObject>> objects;  // by id
    std::unordered_map<const HostObject *, int> object_ids;
    // Vertex list head -> owner, so list_index on it is constant time.
    std::unordered_map<const HostList *, HostObject *> vertex_list_heads;
    // Every live object's vertices, so a corner's vertex can be checked.
    std::unordered_set<const HostVertex *> vertices;
    std::unordered_set<SurfaceRecord *> surfaces;  // attached or not
    std::unordered_set<HostMaterial *> materials;  // in the palette or not
    std::vector<HostMaterial *> palette;
    std::unordered_map<const HostMaterial *, int> palette_index;
    // Head -> tail of every live list made by list_add_item.
    std::unordered_map<HostList *, HostList *> loose_lists;
    std::vector<HostObject *> selection;
    std::vector<Message> messages;
    std::string status_line;
    float version = 4.0f;
    bool new_object_fails = false;
    int new_object_calls = 0;
    int new_object_fail_at = 0;  // 0: none
    // The largest palette index surface_set_col takes: a surface's index
    // field is 16 bits wide.
    int palette_index_limit = 65535;
};

Scene &scene();
// The scene's objects and surfaces checked for being the host's own live
// records; null otherwise. The find_ forms answer the host's own and the
// tests' questions; the live_ forms check what a deliverable passed to a host
// function, the call (by default the calling function's name), where a
// pointer the host never handed out is a fault.
HostObject *find_object(HostObject *object);
SurfaceRecord *find_surface(HostSurface *surface);
HostObject *live_object(HostObject *object, const char *call = __builtin_FUNCTION());
SurfaceRecord *live_surface(HostSurface *surface, const char *call = __builtin_FUNCTION());
HostMaterial *live_material(HostMaterial *material, const char *call = __builtin_FUNCTION());
HostVertex *live_vertex(HostVertex *vertex, const char *call = __builtin_FUNCTION());
// For the functions that read an object straight from its record, as the
// modeller does: the object as given, checked as live_object checks it only
// where faults are recorded or end the run (tests and fuzz targets).
HostObject *witnessed_object(HostObject *object, const char *call = __builtin_FUNCTION());

// ---- The witness of the deliverables' faults (witness.cpp) ----

// A fault of a deliverable in the named host call (null: the callback's own),
// prefixed by the callback running; reported as the fault mode says.
void host_fault(const char *call, const std::string &what);
// what: "an object", "a surface", ...
void unknown_pointer_fault(const char *call, const char *what, const void *pointer);

// While alive, faults name the callback; at its end a list that the callback
// made and did not free is a fault.
class CallbackScope {
  public:
    explicit CallbackScope(std::string name);
    ~CallbackScope();
    CallbackScope(const CallbackScope &) = delete;
    CallbackScope &operator=(const CallbackScope &) = delete;

  private:
    int lists_before_;
    std::string outer_;
};
// Frees an object that left the tree for good (with its vertices and surfaces).
void drop_object(HostObject *object);
// Frees every list that list_add_item made and nobody freed.
void free_loose_lists();
// Number of lists made by list_add_item or host_selection_get_objects that
// are still alive.
int loose_list_count_internal();
void log_message(MessageKind kind, const std::string &text);
// The Tcl interpreter's end, at exit.
void shut_down_tcl();

}  // namespace standin

#endif
