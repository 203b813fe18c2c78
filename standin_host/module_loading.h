// Loading a deliverable's module and finding its exports, by the platform's
// own means: dlopen on POSIX systems, LoadLibrary on Windows.
#ifndef STANDIN_HOST_MODULE_LOADING_H
#define STANDIN_HOST_MODULE_LOADING_H

#include <string>

namespace standin {

// The loaded module, or null with the platform's reason in error.
void *open_module(const std::string &path, std::string &error);
// The address of an exported function by its name; null when not exported.
void *module_function(void *module, const char *name);
void close_module(void *module);
// Whether the module at path is loaded in this process (for tests).
bool module_is_loaded(const std::string &path);

}  // namespace standin

#endif
