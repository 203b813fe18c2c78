// Loading deliverables and keeping what they register.
#include <algorithm>
#include <filesystem>

#include "host_state.h"
#include "module_loading.h"

namespace standin {
namespace {

// Each loaded deliverable in load order, as a function-local static so it exists on first use;
// indices into it are what registrations store as their plugin.
std::vector<Plugin> &loaded()
{
    static std::vector<Plugin> list;
    return list;
}
std::vector<Registration> &registered()
{
    static std::vector<Registration> list;
    return list;
}
// Stays -1 outside HostPluginInit, so a registration made at any other time is stamped with plugin
// -1.
int initialising = -1;  // index of the deliverable whose HostPluginInit runs

#if defined(_WIN32)
const char *const MODULE_SUFFIX = ".dll";
#elif defined(__APPLE__)
const char *const MODULE_SUFFIX = ".dylib";
#else
const char *const MODULE_SUFFIX = ".so";
#endif

std::string text_of(const char *text)
{
    return text ? text : "";
}

// Stamps the registration with the deliverable being initialised before keeping it.
void add_registration(Registration registration)
{
    registration.plugin = initialising;
    registered().push_back(std::move(registration));
}

}  // namespace

// Every host function, referenced here so that a test executable linking the
// host from a static library has all of them to export to the deliverables,
// whichever of them it calls itself.
extern "C" {
typedef void (*AnyFunction)(void);
}
// A const array at namespace scope would have internal linkage in C++; the extern declaration
// gives it external linkage.
extern AnyFunction const HOST_FUNCTIONS[];
AnyFunction const HOST_FUNCTIONS[] = {
#define HOST_FUNCTION(name) reinterpret_cast<AnyFunction>(&name),
#include "host_functions.h"
#undef HOST_FUNCTION
};

// A path already loaded returns true without reopening or running its init again; on failure error
// gets the reason and nothing is kept.
bool load_plugin(const std::string &path, std::string &error)
{
    for (const Plugin &plugin : loaded()) {
        if (plugin.path == path) {
            return true;
        }
    }
    std::string reason;
    void *handle = open_module(path, reason);
    if (!handle) {
        error = "cannot load " + path + ": " + reason;
        return false;
    }
    // Another path to a module already loaded gives the same module.
    for (const Plugin &plugin : loaded()) {
        if (plugin.handle == handle) {
            close_module(handle);
            return true;
        }
    }
    Plugin plugin;
    plugin.path = path;
    plugin.handle = handle;
    plugin.init =
        reinterpret_cast<HostPluginInitFunction>(module_function(handle, "HostPluginInit"));
    plugin.exit =
        reinterpret_cast<HostPluginExitFunction>(module_function(handle, "HostPluginExit"));
    plugin.about =
        reinterpret_cast<HostPluginAboutFunction>(module_function(handle, "HostPluginAbout"));
    // Names the first of the three exports that is absent, in the order init, exit, about.
    const char *missing = !plugin.init    ? "HostPluginInit"
                          : !plugin.exit  ? "HostPluginExit"
                          : !plugin.about ? "HostPluginAbout"
                                          : nullptr;
    if (missing) {
        close_module(handle);
        error = path + " does not export " + missing;
        return false;
    }
    // Pushed before init runs so the new entry's index exists: with two deliverables loaded,
    // initialising is 2 while the third's HostPluginInit registers.
    loaded().push_back(plugin);
    initialising = static_cast<int>(loaded().size()) - 1;
    plugin.init();  // its result is 0 by contract and is not read
    // Reset so registrations made later are not credited to this deliverable.
    initialising = -1;
    return true;
}

// Each deliverable's HostPluginExit runs before its module is closed, in load order.
void unload_plugins()
{
    for (Plugin &plugin : loaded()) {
        plugin.exit();
        close_module(plugin.handle);
    }
    loaded().clear();
    // The callbacks pointed into the unloaded code.
    registered().clear();
}

const std::vector<Plugin> &plugins()
{
    return loaded();
}

const std::vector<Registration> &registrations()
{
    return registered();
}

// The first match wins, so of two registrations with the same kind and name the earlier one is
// found.
const Registration *find_registration(RegistrationKind kind, const std::string &name)
{
    for (const Registration &registration : registered()) {
        if (registration.kind == kind && registration.name == name) {
            return &registration;
        }
    }
    return nullptr;
}

// The error_code forms make a missing or unreadable directory give an empty list instead of
// throwing; sorting makes the load order follow the path names.
std::vector<std::string> plugin_files_in(const std::string &directory)
{
    std::vector<std::string> files;
    std::error_code failure;
    for (const auto &entry : std::filesystem::directory_iterator(directory, failure)) {
        if (entry.is_regular_file(failure) && entry.path().extension() == MODULE_SUFFIX) {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Returns -1 when no exporter of that format is registered, else the callback's own result.
int run_exporter(const std::string &format, const std::string &path, HostObject *object)
{
    return call_exporter(format, path.c_str(), object);
}

int call_exporter(const std::string &format, const char *path, HostObject *object)
{
    const Registration *exporter = find_registration(RegistrationKind::exporter, format);
    if (!exporter || !exporter->exporter) {
        return -1;
    }
    // While the scope lives, faults name this exporter, and a list it made and did not free is a
    // fault when the scope ends.
    CallbackScope scope("exporter \"" + format + "\"");
    return exporter->exporter(path, object);
}

HostObject *call_importer(const std::string &format, const char *path)
{
    const Registration *importer = find_registration(RegistrationKind::importer, format);
    if (!importer || !importer->importer) {
        return nullptr;
    }
    CallbackScope scope("importer \"" + format + "\"");
    // The result is checked as a live object under the call name "its result", so a pointer the
    // host never handed out is a fault.
    return live_object(importer->importer(path), "its result");
}

// Clears imported first, so a failure (no importer, a null result or the world itself) leaves it
// empty.
bool run_importer(const std::string &format, const std::string &path,
                  std::vector<HostObject *> &imported)
{
    imported.clear();
    HostObject *object = call_importer(format, path.c_str());
    if (!object || object == host_get_world()) {
        return false;
    }
    imported = take_over_imported(object);
    return true;
}

// A container gives its children to the world and is then dropped: a container holding objects A
// and B yields {A, B}. Any other object moves under the world itself, and an object that is not
// live gives an empty list.
std::vector<HostObject *> take_over_imported(HostObject *object)
{
    std::vector<HostObject *> taken;
    object = find_object(object);
    if (!object || object == host_get_world()) {
        return taken;
    }
    if (object->type == HOST_OBJECT_CONTAINER) {
        taken = object_children(object);
        for (HostObject *child : taken) {
            object_add_child(host_get_world(), child);
        }
        drop_object(object);
    } else {
        object_add_child(host_get_world(), object);
        taken.push_back(object);
    }
    return taken;
}

// False when no command of that name is registered, true once its function has run.
bool run_command(const std::string &name)
{
    const Registration *command = find_registration(RegistrationKind::command, name);
    if (!command || !command->command) {
        return false;
    }
    CallbackScope scope("command \"" + name + "\"");
    command->command();
    return true;
}

}  // namespace standin

using namespace standin;

namespace {

// Null texts are kept as empty strings.
Registration file_registration(RegistrationKind kind, const char *name, const char *extension,
                               const char *description, const char *text)
{
    Registration r;
    r.kind = kind;
    r.name = text_of(name);
    r.extension = text_of(extension);
    r.description = text_of(description);
    r.text = text_of(text);
    return r;
}

}  // namespace

extern "C" void host_register_file_exporter(const char *name, const char *extension,
                                            const char *description, HostExporterCallback callback,
                                            const char *text)
{
    Registration r =
        file_registration(RegistrationKind::exporter, name, extension, description, text);
    r.exporter = callback;
    add_registration(std::move(r));
}

extern "C" void host_register_file_importer(const char *name, const char *extension,
                                            const char *description, HostImporterCallback callback,
                                            const char *text)
{
    Registration r =
        file_registration(RegistrationKind::importer, name, extension, description, text);
    r.importer = callback;
    add_registration(std::move(r));
}

extern "C" void host_add_command(const char *name, HostCommandFunction function)
{
    Registration r;
    r.kind = RegistrationKind::command;
    r.name = text_of(name);
    r.command = function;
    add_registration(std::move(r));
}

// A menu item keeps its label as the name, its Tcl command in description and its help in text.
extern "C" void host_add_tools_menu_item(const char *label, const char *tcl_command,
                                         const char *help)
{
    Registration r;
    r.kind = RegistrationKind::menu_item;
    r.name = text_of(label);
    r.description = text_of(tcl_command);
    r.text = text_of(help);
    add_registration(std::move(r));
}
