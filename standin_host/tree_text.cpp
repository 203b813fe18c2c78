// The readable listing of a subtree that tests and scripts compare.
#include <cstdio>

#include "host_state.h"

namespace standin {
namespace {

// A text as a C-style quoted string, so that the tree shows every byte.
std::string quoted(const std::string &text)
{
    std::string out = "\"";
    // Backslash, quote, newline, carriage return and tab get short escapes, other bytes below 0x20
    // and DEL become \xHH, and bytes from 0x80 upward pass through unchanged. Example: a name
    // holding a, byte 1, b is shown as "a\x01b".
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void tree_lines(HostObject *object, int depth, std::string &out)
{
    // Each level of depth indents by two spaces.
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += std::to_string(object_id(object)) + " type " + std::to_string(object_type(object));
    // Name, data and url appear only when they are non-null, and texture only when it is
    // non-empty.
    if (const char *name = host_object_get_name(object)) {
        out += " name " + quoted(name);
    }
    out += " vertices " + std::to_string(object_vertices(object).size());
    out += " surfaces " + std::to_string(object_surfaces(object).size());
    out += object_visible(object) ? " visible" : " hidden";
    if (const char *data = host_object_get_data(object)) {
        out += " data " + quoted(data);
    }
    if (const char *url = host_object_get_url(object)) {
        out += " url " + quoted(url);
    }
    if (!object_texture(object).empty()) {
        out += " texture " + quoted(object_texture(object));
    }
    out += '\n';
    // Children are listed depth-first, each one directly after its parent.
    for (HostObject *child : object_children(object)) {
        tree_lines(child, depth + 1, out);
    }
}

}  // namespace

std::string tree_text(HostObject *root)
{
    std::string out;
    // A root that find_object does not know gives an empty text instead of being walked.
    if (find_object(root)) {
        tree_lines(root, 0, out);
    }
    return out;
}

}  // namespace standin
