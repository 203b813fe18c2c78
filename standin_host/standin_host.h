// The stand-in host: our own implementation of the host modeller's plug-in
// interface (host.h), plus what a user of the modeller and our tests need to
// drive it: loading deliverables, running their registrations, building and
// inspecting the scene.
#ifndef STANDIN_HOST_STANDIN_HOST_H
#define STANDIN_HOST_STANDIN_HOST_H

#include <string>
#include <vector>

#include "host.h"

namespace standin {

// ---- Deliverables and their registrations ----

struct Plugin {
    std::string path;
    void *handle = nullptr;
    HostPluginInitFunction init = nullptr;
    HostPluginExitFunction exit = nullptr;
    HostPluginAboutFunction about = nullptr;
};

enum class RegistrationKind { exporter, importer, command, menu_item };

// One registration call, as the host received it.
struct Registration {
    RegistrationKind kind;
    int plugin = -1;   // index into plugins(); -1 when made outside HostPluginInit
    std::string name;  // file handler or command name; menu label
    std::string extension;
    std::string description;  // menu entries: the Tcl command line
    std::string text;         // version text; menu entries: the help text
    HostExporterCallback exporter = nullptr;
    HostImporterCallback importer = nullptr;
    HostCommandFunction command = nullptr;
};

// Loads a deliverable, finds its three exports and calls HostPluginInit.
// On failure returns false and says why in error; nothing stays loaded.
bool load_plugin(const std::string &path, std::string &error);
// Calls HostPluginExit of every loaded deliverable and unloads it.
void unload_plugins();
const std::vector<Plugin> &plugins();
// Every registration in the order the host received it.
const std::vector<Registration> &registrations();
const Registration *find_registration(RegistrationKind kind, const std::string &name);
// The deliverables of a build directory's plugins folder, sorted by name.
std::vector<std::string> plugin_files_in(const std::string &directory);

// ---- Running what the deliverables registered ----

// Runs the exporter registered under format. Returns its result, or -1 when
// there is no such exporter.
int run_exporter(const std::string &format, const std::string &path, HostObject *object);
// The same with any path text, null included.
int call_exporter(const std::string &format, const char *path, HostObject *object);
// Runs the importer registered under format and returns its result as it is,
// not taken over; null also when there is no such importer.
HostObject *call_importer(const std::string &format, const char *path);
// Runs the importer registered under format and has the host take its
// result over (take_over_imported). False when there is no such importer or
// it returned null (or the world, or no object of the host's); imported then
// is empty.
bool run_importer(const std::string &format, const std::string &path,
                  std::vector<HostObject *> &imported);
// What the host does with an importer's result: hangs it under the world; an
// object of type HOST_OBJECT_CONTAINER is one whose children move under the
// world in order, the container itself being dropped. Returns the objects now under
// the world that came from the import, in order.
std::vector<HostObject *> take_over_imported(HostObject *object);
// Runs the command registered under name; false when there is none.
bool run_command(const std::string &name);
// Evaluates a Tools-menu entry's command line in the host's Tcl interpreter.
// False (with the reason in result) when there is no such entry or Tcl failed.
bool run_menu_item(const std::string &label, std::string &result);

// ---- The host's Tcl interpreter ----

// Empty when the host has a Tcl interpreter; otherwise why it has none (the
// Windows stand-in host), the text its tcl_eval_file then returns.
std::string tcl_unavailable_reason();

// Evaluates a script text; false with the error text in result on failure.
bool tcl_eval(const std::string &script, std::string &result);
// Evaluates a script file with argv set to args; false on a Tcl error.
bool tcl_eval_script_file(const std::string &path, const std::vector<std::string> &args,
                          std::string &result);

// ---- The scene ----

// A fresh scene: a new world object, an empty palette, selection and message
// log, status line and version reset. Loaded deliverables stay loaded.
void reset_scene();

int object_id(HostObject *object);  // stable per object, from 1 (the world)
HostObject *object_by_id(int id);   // null when absent
int object_type(HostObject *object);
HostObject *object_parent(HostObject *object);
std::vector<HostObject *> object_children(HostObject *object);
std::vector<HostVertex *> object_vertices(HostObject *object);
std::vector<HostSurface *> object_surfaces(HostObject *object);
bool object_visible(HostObject *object);
std::string object_texture(HostObject *object);  // "" when none
// Readable listing of the subtree: id, type, name, counts, visibility,
// data, URL, texture; one object a line, children indented.
std::string tree_text(HostObject *root);

// Host-side surface type, as surface_get_type reports it (HOST_SURFACE_PLAIN is
// the kind the exports write).
void set_surface_type(HostSurface *surface, int type);

int palette_size();
void select_objects(const std::vector<HostObject *> &objects);
void set_version_number(float version);
// While set, new_object returns null (to test importers' failure paths).
void set_new_object_fails(bool fails);
// Counts new_object's calls from 0 again and has the call-th of them from
// now (1 for the next) return null, the others succeeding; 0 fails none.
// So one test can fail each call of a callback in turn.
void set_new_object_fails_at(int call);
// The new_object calls since the last set_new_object_fails_at or reset_scene.
int new_object_calls();
// The largest palette index that surface_set_col takes (65535, the width of
// a surface's index field, until a test lowers it; reset_scene restores it).
void set_palette_index_limit(int limit);
// Lists made by list_add_item or host_selection_get_objects that nobody has
// freed with list_free yet (reset_scene frees them).
int loose_list_count();

// ---- The host as a witness of the deliverables' faults ----
//
// A pointer that the host never handed out (an object, surface or material
// passed to a host function, an importer's result), a list that list_add_item
// or list_free refuses, and a list that a callback made and left unfreed are
// faults of the deliverable. Each is named by the callback and host call.

enum class FaultMode {
    warn,    // a line on standard error (the interactive host; the default)
    record,  // kept for host_faults() (tests)
    abort    // printed on standard error, then the process aborts (fuzz targets)
};
void set_fault_mode(FaultMode mode);
// The faults recorded so far; take_host_faults also forgets them.
const std::vector<std::string> &host_faults();
std::vector<std::string> take_host_faults();

// ---- User feedback ----

enum class MessageKind { dialog, status };

struct Message {
    MessageKind kind;
    std::string text;
};

// Whether a dialog is shown on standard error, as it is until set false (the
// fuzz targets, where thousands of them would slow the run); it is logged
// either way.
void set_dialogs_shown(bool shown);

const std::vector<Message> &messages();  // every dialog and status text, in order
std::vector<std::string> dialogs();      // the dialog texts alone
const std::string &status_line();

// Whether standard output is a terminal: there the host's output goes out
// line by line, elsewhere fully buffered.
bool standard_output_is_terminal();

}  // namespace standin

#endif
