/*
 * Loads modules with dlopen, binding every symbol at load and keeping them local, and passes
 * dlerror's text back as the caller's error.
 */
#include "module_loading.h"

#include <dlfcn.h>

namespace standin {

void *open_module(const std::string &path, std::string &error)
{
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char *reason = dlerror();
        error = reason ? reason : "unknown reason";
    }
    return module;
}

void *module_function(void *module, const char *name)
{
    return dlsym(module, name);
}

void close_module(void *module)
{
    dlclose(module);
}

bool module_is_loaded(const std::string &path)
{
    // RTLD_NOLOAD only finds a module that is already loaded; the reference this adds is dropped
    // at once.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module) {
        dlclose(module);
    }
    return module != nullptr;
}

}  // namespace standin
