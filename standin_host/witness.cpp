// The host as a witness of the deliverables' faults: a pointer it never
// handed out, a list it refused, a list a callback left unfreed. The real
// host would crash or leak on these, so tests and fuzz targets count each one
// as a failure; the interactive host only says so on standard error.
#include <cstdio>
#include <cstdlib>

#include "host_state.h"

namespace standin {
namespace {

struct Witness {
    FaultMode mode = FaultMode::warn;
    std::vector<std::string> faults;
    std::string callback;  // the callback running, "" outside one
};

Witness &witness()
{
    static Witness state;
    return state;
}

std::string pointer_text(const void *pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

}  // namespace

void host_fault(const char *call, const std::string &what)
{
    Witness &w = witness();
    std::string text = call ? std::string(call) + ": " + what : what;
    if (!w.callback.empty()) {
        text = w.callback + ": " + text;
    }
    switch (w.mode) {
    case FaultMode::warn: std::fprintf(stderr, "host: %s\n", text.c_str()); break;
    case FaultMode::record: w.faults.push_back(text); break;
    case FaultMode::abort:
        std::fprintf(stderr, "host fault: %s\n", text.c_str());
        std::fflush(stderr);
        std::abort();
    }
}

void unknown_pointer_fault(const char *call, const char *what, const void *pointer)
{
    host_fault(call,
               std::string(what) + " the host never handed out (" + pointer_text(pointer) + ")");
}

HostObject *witnessed_object(HostObject *object, const char *call)
{
    return witness().mode == FaultMode::warn ? object : live_object(object, call);
}

void set_fault_mode(FaultMode mode)
{
    witness().mode = mode;
}

const std::vector<std::string> &host_faults()
{
    return witness().faults;
}

std::vector<std::string> take_host_faults()
{
    std::vector<std::string> taken;
    taken.swap(witness().faults);
    return taken;
}

CallbackScope::CallbackScope(std::string name) : lists_before_(loose_list_count_internal())
{
    Witness &w = witness();
    outer_.swap(w.callback);
    w.callback = std::move(name);
}

CallbackScope::~CallbackScope()
{
    const int left = loose_list_count_internal() - lists_before_;
    if (left > 0) {
        host_fault(nullptr,
                   "left " + std::to_string(left) + (left == 1 ? " list" : " lists") + " unfreed");
    }
    witness().callback.swap(outer_);
}

}  // namespace standin
