// Code built for the deliverables (the shared LOD mesh library, which some
// test executables link) calls the host functions through import pointers,
// __imp_<name>. In a test executable those functions are the executable's own,
// and GNU ld makes no import pointer for a function defined in the same
// module, so the stand-in host carries one for each host function.
#include "host.h"

#define HOST_TEXT(x)    HOST_TEXT_OF(x)
#define HOST_TEXT_OF(x) #x
#define HOST_FUNCTION(name)                                                                        \
    extern "C" void *const host_import_pointer_##name __asm__(                                     \
        "__imp_" HOST_TEXT(__USER_LABEL_PREFIX__) #name);                                          \
    void *const host_import_pointer_##name = reinterpret_cast<void *>(&name);
#include "host_functions.h"
#undef HOST_FUNCTION
