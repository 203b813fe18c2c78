// The Windows stand-in host has no Tcl library to link, so it has no Tcl
// interpreter: everything that would evaluate Tcl fails and says why, and the
// tests that need Tcl skip with that reason.
#include <cstdio>

#include "host_state.h"

namespace standin {
namespace {

const char *const no_tcl = "no Tcl interpreter: the stand-in host for Windows is built without Tcl";

}  // namespace

std::string tcl_unavailable_reason()
{
    return no_tcl;
}

void shut_down_tcl() {}

bool tcl_eval(const std::string &, std::string &result)
{
    result = no_tcl;
    return false;
}

bool tcl_eval_script_file(const std::string &, const std::vector<std::string> &,
                          std::string &result)
{
    result = no_tcl;
    return false;
}

bool run_menu_item(const std::string &label, std::string &result)
{
    if (!find_registration(RegistrationKind::menu_item, label)) {
        result = "no Tools-menu entry \"" + label + "\"";
        return false;
    }
    result = no_tcl;
    return false;
}

}  // namespace standin

extern "C" const char *tcl_eval_file(const char *path)
{
    std::fprintf(stderr, "host: cannot evaluate %s: %s\n", path ? path : "(null)", standin::no_tcl);
    return standin::no_tcl;
}
