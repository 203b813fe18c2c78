// The host's Tcl interpreter and the Tcl commands through which a script (or
// a Tools-menu entry) drives the stand-in host.
#include <tcl.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_state.h"

namespace standin {
namespace {

// Created on first use by interp() and cleared by shut_down_tcl(); every command and evaluation
// entry point shares this one interpreter, so global variables such as argv persist from one
// script to the next.
Tcl_Interp *the_interp = nullptr;

// Shortest text that reads back as the same float.
std::string float_text(float value)
{
    char text[32];
    // Tries precisions 1 through 9 and keeps the first text that parses back to the identical
    // float; nine significant digits always identify a float, so the loop ends with an exact text
    // at worst. Example: 0.1f stops at "0.1" on the first pass, while 1.0f/3 needs precision 8 and
    // gives "0.33333334".
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, double(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

// ---- Helpers of the Tcl commands ----

void flush_tcl_stdout()
{
    // Tcl_GetStdChannel can return null when the interpreter has no standard output channel.
    // Otherwise, flushing here sends out what a script wrote with puts before C code writes
    // through the C library's stdout.
    if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) {
        Tcl_Flush(out);
    }
}

// While alive, the deliverables print: what the script printed before goes
// out first, and what they printed goes out before the script prints again.
class DeliverablesPrint {
  public:
    // Tcl's channel is flushed on entry so the script's earlier output comes first, and C stdout
    // is flushed on exit so the deliverables' output comes before the script writes again; copying
    // is deleted so each scope flushes exactly once at each end.
    DeliverablesPrint() { flush_tcl_stdout(); }
    ~DeliverablesPrint() { std::fflush(stdout); }
    DeliverablesPrint(const DeliverablesPrint &) = delete;
    DeliverablesPrint &operator=(const DeliverablesPrint &) = delete;
};

// Stores the message as the interpreter result and returns TCL_ERROR, so a command can end with a
// single `return fail(...)`.
int fail(Tcl_Interp *interp, const std::string &message)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message.c_str(), -1));
    return TCL_ERROR;
}

int usage(Tcl_Interp *interp, Tcl_Obj *const objv[], const char *arguments)
{
    // Builds Tcl's usual wrong-args text from the command's own name in objv[0], adding a space
    // only when there are arguments to show. Example: "plugins" with "" gives `should be
    // "plugins"`, and "import" gives `should be "import FORMAT PATH"`.
    return fail(interp, std::string("wrong # args: should be \"") + Tcl_GetString(objv[0]) +
                            (*arguments ? " " : "") + arguments + "\"");
}

void set_text(Tcl_Interp *interp, const std::string &text)
{
    // The explicit length keeps texts with embedded NUL bytes whole, where a length of -1 would
    // stop at the first NUL.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
}

Tcl_Obj *text_obj(const std::string &text)
{
    return Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size()));
}

// The object named by an id argument; sets an error and returns null if none.
HostObject *object_arg(Tcl_Interp *interp, Tcl_Obj *arg)
{
    int id = 0;
    HostObject *object = nullptr;
    // Parses with a null interpreter so that a non-integer leaves no message of its own; a failed
    // parse and an unknown id both end in the same "no object with id" error below.
    if (Tcl_GetIntFromObj(nullptr, arg, &id) == TCL_OK) {
        object = object_by_id(id);
    }
    if (!object) {
        fail(interp, std::string("no object with id \"") + Tcl_GetString(arg) + "\"");
    }
    return object;
}

// Ids appear in the vector's order, as integers.
Tcl_Obj *id_list(const std::vector<HostObject *> &objects)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (HostObject *object : objects) {
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(object_id(object)));
    }
    return list;
}

// Each float goes through float_text, so the list shows the shortest round-tripping text rather
// than the longer digits of the float widened to double.
Tcl_Obj *float_list(std::initializer_list<float> values)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (float value : values) {
        Tcl_ListObjAppendElement(nullptr, list, text_obj(float_text(value)));
    }
    return list;
}

Tcl_Obj *registration_obj(const Registration &r)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    auto add = [list](const std::string &text) {
        Tcl_ListObjAppendElement(nullptr, list, text_obj(text));
    };
    // The layout depends on the kind: exporter and importer give five elements, command gives two
    // and menu_item gives four. A kind outside these four gives an empty list.
    switch (r.kind) {
    case RegistrationKind::exporter:
    case RegistrationKind::importer:
        add(r.kind == RegistrationKind::exporter ? "exporter" : "importer");
        add(r.name);
        add(r.extension);
        add(r.description);
        add(r.text);
        break;
    case RegistrationKind::command:
        add("command");
        add(r.name);
        break;
    case RegistrationKind::menu_item:
        add("menu_item");
        add(r.name);
        add(r.description);
        add(r.text);
        break;
    }
    return list;
}

// ---- The Tcl commands ----

int plugins_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 1) {
        return usage(interp, objv, "");
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    // A registration's plugin field holds a position in plugins(), so each registration is listed
    // under the plugin at that position; one whose position matches no plugin is listed nowhere.
    // Every registration is scanned once for each plugin.
    for (size_t index = 0; index < plugins().size(); ++index) {
        const Plugin &plugin = plugins()[index];
        Tcl_Obj *regs = Tcl_NewListObj(0, nullptr);
        for (const Registration &r : registrations()) {
            if (r.plugin == static_cast<int>(index)) {
                Tcl_ListObjAppendElement(nullptr, regs, registration_obj(r));
            }
        }
        // about() may return null, which is shown as an empty string.
        const char *about = plugin.about();
        // Each entry alternates keys and values (path, about, registrations), so a script can read
        // it as a dict.
        Tcl_Obj *entry = Tcl_NewListObj(0, nullptr);
        Tcl_ListObjAppendElement(nullptr, entry, text_obj("path"));
        Tcl_ListObjAppendElement(nullptr, entry, text_obj(plugin.path));
        Tcl_ListObjAppendElement(nullptr, entry, text_obj("about"));
        Tcl_ListObjAppendElement(nullptr, entry, text_obj(about ? about : ""));
        Tcl_ListObjAppendElement(nullptr, entry, text_obj("registrations"));
        Tcl_ListObjAppendElement(nullptr, entry, regs);
        Tcl_ListObjAppendElement(nullptr, result, entry);
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int import_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
        return usage(interp, objv, "FORMAT PATH");
    }
    const std::string format = Tcl_GetString(objv[1]);
    const std::string path = Tcl_GetString(objv[2]);
    // Checked before running, so an unknown format gets its own message rather than the generic
    // failure text below.
    if (!find_registration(RegistrationKind::importer, format)) {
        return fail(interp, "no importer registered as \"" + format + "\"");
    }
    // Counts the messages logged before the import, so that only messages added by this import are
    // searched for a reason.
    const size_t logged = messages().size();
    std::vector<HostObject *> imported;
    bool ok = false;
    {
        DeliverablesPrint print;
        ok = run_importer(format, path, imported);
    }
    if (!ok) {
        std::string reason = format + " import of \"" + path + "\" failed";
        // Walks back from the newest message to the first one this import logged and appends the
        // text of the most recent dialog message; if there is none, the reason stays bare.
        // Example: with 3 messages before and 5 after, indices 4 and then 3 are checked.
        for (size_t index = messages().size(); index > logged; --index) {
            if (messages()[index - 1].kind == MessageKind::dialog) {
                reason += ": " + messages()[index - 1].text;
                break;
            }
        }
        return fail(interp, reason);
    }
    Tcl_SetObjResult(interp, id_list(imported));
    return TCL_OK;
}

int export_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3 && objc != 4) {
        return usage(interp, objv, "FORMAT PATH ?ID?");
    }
    const std::string format = Tcl_GetString(objv[1]);
    // Without the optional ID argument, the whole world is exported.
    HostObject *object = host_get_world();
    // object_arg has already set the error message when it returns null.
    if (objc == 4 && !(object = object_arg(interp, objv[3]))) {
        return TCL_ERROR;
    }
    int written = 0;
    {
        DeliverablesPrint print;
        written = run_exporter(format, Tcl_GetString(objv[2]), object);
    }
    // run_exporter signals an unknown format with a negative count; any other count is returned as
    // the command's result.
    if (written < 0) {
        return fail(interp, "no exporter registered as \"" + format + "\"");
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(written));
    return TCL_OK;
}

int select_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    std::vector<HostObject *> selected;
    // Every id is resolved before select_objects runs, so one bad id stops the command without
    // changing the selection; with no arguments an empty vector is passed.
    for (int index = 1; index < objc; ++index) {
        HostObject *object = object_arg(interp, objv[index]);
        if (!object) {
            return TCL_ERROR;
        }
        selected.push_back(object);
    }
    select_objects(selected);
    return TCL_OK;
}

int menu_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
        return usage(interp, objv, "LABEL");
    }
    std::string result;
    const bool ok = run_menu_item(Tcl_GetString(objv[1]), result);
    // The result text is set whether or not the menu item ran, so on failure it carries the error
    // message.
    set_text(interp, result);
    return ok ? TCL_OK : TCL_ERROR;
}

int host_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
        return usage(interp, objv, "NAME");
    }
    const std::string name = Tcl_GetString(objv[1]);
    bool ran = false;
    {
        DeliverablesPrint print;
        ran = run_command(name);
    }
    if (!ran) {
        // A false return from run_command is read as no registered command of that name.
        return fail(interp, "no command registered as \"" + name + "\"");
    }
    // Clears whatever result the command's run may have left, so host returns an empty string.
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int world_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 1) {
        return usage(interp, objv, "");
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(object_id(host_get_world())));
    return TCL_OK;
}

int children_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
        return usage(interp, objv, "ID");
    }
    HostObject *object = object_arg(interp, objv[1]);
    if (!object) {
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, id_list(object_children(object)));
    return TCL_OK;
}

int tree_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    // The ID argument is optional; without it the listing starts at the world.
    if (objc > 2) {
        return usage(interp, objv, "?ID?");
    }
    HostObject *object = host_get_world();
    if (objc == 2 && !(object = object_arg(interp, objv[1]))) {
        return TCL_ERROR;
    }
    // tree_text returns an empty string for an object it cannot find.
    set_text(interp, tree_text(object));
    return TCL_OK;
}

int messages_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 1) {
        return usage(interp, objv, "");
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const Message &message : messages()) {
        // Only each message's text is listed; its kind is dropped.
        Tcl_ListObjAppendElement(nullptr, list, text_obj(message.text));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int new_object_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
        return usage(interp, objv, "TYPE");
    }
    int type = HOST_OBJECT_PLAIN;
    // Passing the interpreter here leaves Tcl's own "expected integer" message as the error.
    if (Tcl_GetIntFromObj(interp, objv[1], &type) != TCL_OK) {
        return TCL_ERROR;
    }
    HostObject *object = new_object(type);
    if (!object) {
        return fail(interp, "new_object failed");
    }
    // Each new object is first placed under the world; add_child can move it afterwards.
    object_add_child(host_get_world(), object);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(object_id(object)));
    return TCL_OK;
}

int add_child_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
        return usage(interp, objv, "PARENT ID");
    }
    HostObject *parent = object_arg(interp, objv[1]);
    // The second lookup is skipped when the first fails, so the error names the first bad id.
    HostObject *child = parent ? object_arg(interp, objv[2]) : nullptr;
    if (!child) {
        return TCL_ERROR;
    }
    object_add_child(parent, child);
    // Success is judged by whether the child's parent actually changed; a move that
    // object_add_child refuses leaves the old parent and ends in this error.
    if (object_parent(child) != parent) {
        return fail(interp, "cannot move object " + std::to_string(object_id(child)) +
                                " under object " + std::to_string(object_id(parent)));
    }
    return TCL_OK;
}

// The object that a mesh is built in; sets an error and returns null if the
// argument names none, or names the world, which holds no geometry.
HostObject *mesh_arg(Tcl_Interp *interp, Tcl_Obj *arg)
{
    // A failed lookup returns null with object_arg's error already set.
    HostObject *object = object_arg(interp, arg);
    if (object == host_get_world()) {
        fail(interp, "the world object takes no vertices or surfaces");
        return nullptr;
    }
    return object;
}

int add_vertex_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 5) {
        return usage(interp, objv, "ID X Y Z");
    }
    HostObject *object = mesh_arg(interp, objv[1]);
    if (!object) {
        return TCL_ERROR;
    }
    double coordinates[3];
    for (int axis = 0; axis < 3; ++axis) {
        // Coordinates are read as doubles and narrowed to float when the point is built.
        if (Tcl_GetDoubleFromObj(interp, objv[2 + axis], &coordinates[axis]) != TCL_OK) {
            return TCL_ERROR;
        }
    }
    HostPoint point{float(coordinates[0]), float(coordinates[1]), float(coordinates[2])};
    if (!object_add_new_vertex(object, &point)) {
        return fail(interp, "object_add_new_vertex failed");
    }
    // The new vertex is taken to be the last one, so its zero-based index is the count minus one;
    // the first vertex of an empty object gets 0.
    Tcl_SetObjResult(interp, Tcl_NewIntObj(int(object_vertices(object).size()) - 1));
    return TCL_OK;
}

int add_surface_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
        return usage(interp, objv, "ID V0 ?V1 ...?");
    }
    HostObject *object = mesh_arg(interp, objv[1]);
    if (!object) {
        return TCL_ERROR;
    }
    // Every corner is checked before the surface is made.
    std::vector<HostVertex *> corners;
    // Corner numbers are zero-based vertex indices, as add_vertex returns them; a bad number fails
    // before new_surface runs, so no partial surface is left on the object.
    for (int index = 2; index < objc; ++index) {
        int number = 0;
        if (Tcl_GetIntFromObj(interp, objv[index], &number) != TCL_OK) {
            return TCL_ERROR;
        }
        HostVertex *vertex = host_object_get_vertex_at_index(object, number);
        if (!vertex) {
            return fail(interp, "object " + std::to_string(object_id(object)) + " has no vertex " +
                                    std::to_string(number));
        }
        corners.push_back(vertex);
    }
    // USHRT_MAX is 65535, the largest corner count accepted.
    if (corners.size() > USHRT_MAX) {
        return fail(interp, "a surface has at most " + std::to_string(USHRT_MAX) + " corners");
    }
    HostSurface *surface = new_surface();
    for (HostVertex *vertex : corners) {
        // Every corner gets texture coordinates of zero.
        surface_add_vertex(surface, vertex, 0.0f, 0.0f);
    }
    object_add_surface(object, surface);
    // Normals are recomputed after every added surface.
    object_calc_normals(object);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int object_get_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
        return usage(interp, objv, "ID FIELD");
    }
    HostObject *object = object_arg(interp, objv[1]);
    if (!object) {
        return TCL_ERROR;
    }
    const std::string field = Tcl_GetString(objv[2]);
    auto text_or_empty = [](const char *text) { return std::string(text ? text : ""); };
    if (field == "name") {
        set_text(interp, text_or_empty(host_object_get_name(object)));
    } else if (field == "data") {
        set_text(interp, text_or_empty(host_object_get_data(object)));
    } else if (field == "url") {
        set_text(interp, text_or_empty(host_object_get_url(object)));
    } else if (field == "type") {
        Tcl_SetObjResult(interp, Tcl_NewIntObj(object_type(object)));
    } else if (field == "visible") {
        Tcl_SetObjResult(interp, Tcl_NewIntObj(object_visible(object) ? 1 : 0));
    } else if (field == "texture") {
        set_text(interp, object_texture(object));
    } else if (field == "centre") {
        const HostPoint centre = host_object_get_centre(object);
        Tcl_SetObjResult(interp, float_list({centre.x, centre.y, centre.z}));
    } else if (field == "vertices") {
        Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
        for (const HostVertex *v : object_vertices(object)) {
            Tcl_ListObjAppendElement(nullptr, list, float_list({v->x, v->y, v->z}));
        }
        Tcl_SetObjResult(interp, list);
    } else if (field == "surfaces") {
        HostList *vertex_list = nullptr;
        // The object's vertex list is fetched once so that each corner's vertex pointer can be
        // reported as its position in that list.
        host_object_get_contents(object, nullptr, nullptr, nullptr, &vertex_list, nullptr, nullptr);
        Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
        for (const HostSurface *surface : object_surfaces(object)) {
            Tcl_Obj *corners = Tcl_NewListObj(0, nullptr);
            for (const HostList *node = surface->corners; node; node = node->next) {
                // Items in a surface's corner list are SVertex records that point at the shared
                // vertex.
                const SVertex *corner = static_cast<const SVertex *>(node->item);
                Tcl_ListObjAppendElement(nullptr, corners,
                                         Tcl_NewIntObj(list_index(vertex_list, corner->vertex)));
            }
            Tcl_ListObjAppendElement(nullptr, list, corners);
        }
        Tcl_SetObjResult(interp, list);
    } else {
        return fail(interp, "unknown field \"" + field +
                                "\": must be name, data, url, type, centre, visible, texture, "
                                "vertices or surfaces");
    }
    return TCL_OK;
}

int object_set_command(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 4) {
        return usage(interp, objv, "ID FIELD VALUE");
    }
    HostObject *object = object_arg(interp, objv[1]);
    if (!object) {
        return TCL_ERROR;
    }
    const std::string field = Tcl_GetString(objv[2]);
    const char *value = Tcl_GetString(objv[3]);
    if (field == "name") {
        object_set_name(object, value);
    } else if (field == "data") {
        object_set_userdata(object, value);
    } else if (field == "url") {
        object_set_url(object, value);
    } else {
        return fail(interp, "unknown field \"" + field + "\": must be name, data or url");
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

Tcl_Interp *interp()
{
    // Later calls return the interpreter made on the first call, with its commands already
    // registered.
    if (the_interp) {
        return the_interp;
    }
    (void)scene();  // the scene's owner ends the interpreter at exit
    // Tcl_FindExecutable initialises Tcl's library state and must come before the first
    // interpreter is created.
    Tcl_FindExecutable(nullptr);
    the_interp = Tcl_CreateInterp();
    if (Tcl_Init(the_interp) != TCL_OK) {
        // Without the script library the interpreter still has every built-in
        // command, which is all the host's scripts use.
        Tcl_ResetResult(the_interp);
    }
    // Buffered as the C library's stdout, through which the deliverables
    // print; the commands that run them flush both where one takes over.
    if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) {
        // Line buffering on a terminal shows output line by line; full buffering is used
        // otherwise.
        Tcl_SetChannelOption(nullptr, out, "-buffering",
                             standard_output_is_terminal() ? "line" : "full");
    }
    struct Command {
        const char *name;
        Tcl_ObjCmdProc *proc;
    };
    static const Command COMMANDS[] = {
        {"plugins", plugins_command},
        {"import", import_command},
        {"export", export_command},
        {"select", select_command},
        {"menu", menu_command},
        {"host", host_command},
        {"world", world_command},
        {"children", children_command},
        {"tree", tree_command},
        {"messages", messages_command},
        {"new_object", new_object_command},
        {"add_child", add_child_command},
        {"object_get", object_get_command},
        {"object_set", object_set_command},
        {"add_vertex", add_vertex_command},
        {"add_surface", add_surface_command},
    };
    for (const Command &command : COMMANDS) {
        // Each command is registered with no client data and no delete procedure.
        Tcl_CreateObjCommand(the_interp, command.name, command.proc, nullptr, nullptr);
    }
    return the_interp;
}

}  // namespace

std::string tcl_unavailable_reason()
{
    // This build links Tcl, so there is no reason to report and the text is empty.
    return "";
}

void shut_down_tcl()
{
    // A call before any interpreter exists, or a second call, does nothing.
    if (!the_interp) {
        return;
    }
    // The interpreter is deleted before Tcl_Finalize releases the library, and the pointer is
    // cleared so interp() no longer returns the deleted one.
    Tcl_DeleteInterp(the_interp);
    the_interp = nullptr;
    Tcl_Finalize();
}

bool tcl_eval(const std::string &script, std::string &result)
{
    // TCL_EVAL_GLOBAL runs the script at global level, so the variables it sets outlive the call.
    const int status =
        Tcl_EvalEx(interp(), script.c_str(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL);
    // The result text is copied on success and on error alike, so on failure it holds the error
    // message.
    result = Tcl_GetStringResult(interp());
    return status == TCL_OK;
}

bool tcl_eval_script_file(const std::string &path, const std::vector<std::string> &args,
                          std::string &result)
{
    Tcl_Interp *in = interp();
    Tcl_Obj *argv = Tcl_NewListObj(0, nullptr);
    for (const std::string &arg : args) {
        Tcl_ListObjAppendElement(nullptr, argv, text_obj(arg));
    }
    // argv, argc and argv0 are set as tclsh sets them, replacing any values a previous script
    // left.
    Tcl_SetVar2Ex(in, "argv", nullptr, argv, TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(in, "argc", nullptr, Tcl_NewIntObj(static_cast<int>(args.size())),
                  TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(in, "argv0", nullptr, text_obj(path), TCL_GLOBAL_ONLY);
    if (Tcl_EvalFile(in, path.c_str()) != TCL_OK) {
        // errorInfo adds the Tcl stack trace to the message; the plain result is used when it is
        // unset.
        const char *info = Tcl_GetVar(in, "errorInfo", TCL_GLOBAL_ONLY);
        result = info ? info : Tcl_GetStringResult(in);
        return false;
    }
    result = Tcl_GetStringResult(in);
    return true;
}

bool run_menu_item(const std::string &label, std::string &result)
{
    const Registration *entry = find_registration(RegistrationKind::menu_item, label);
    if (!entry) {
        result = "no Tools-menu entry \"" + label + "\"";
        return false;
    }
    const std::string command_line = entry->description;  // evaluation may add entries
    return tcl_eval(command_line, result);
}

}  // namespace standin

using namespace standin;

extern "C" const char *tcl_eval_file(const char *path)
{
    // Static storage keeps the returned pointer valid after the call, until the next call
    // overwrites it.
    static std::string result;
    std::string script = path ? path : "";
    // Backslashes become forward slashes so Tcl reads Windows-style paths; for example "a\b.tcl"
    // becomes "a/b.tcl". A null path becomes an empty string.
    for (char &c : script) {
        if (c == '\\') {
            c = '/';
        }
    }
    Tcl_Interp *in = interp();
    // A deliverable hands over to the script and back.
    std::fflush(stdout);
    // An error is reported on standard error rather than returned as a status; the caller still
    // receives the error message as the returned text.
    if (Tcl_EvalFile(in, script.c_str()) != TCL_OK) {
        std::fprintf(stderr, "host: Tcl error in %s: %s\n", script.c_str(),
                     Tcl_GetStringResult(in));
    }
    // Flushes what the script printed before control returns to the deliverable.
    flush_tcl_stdout();
    result = Tcl_GetStringResult(in);
    return result.c_str();
}
