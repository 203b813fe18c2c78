/*
 * Turns a fuzz input into a scene in the host, and a scene back into text or bytes. build reads
 * records, each a letter and text ended by NUL, that add materials, nest objects with vertices and
 * surfaces, and set names, user data, links, a selection, the object to export, a path and
 * settings. describe_world writes the current scene as the same kind of records build reads, and
 * record frames one record. state_of_world packs the palette and the whole object tree into raw
 * bytes, so two scenes can be compared for equality.
 */
#include "scene_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "standin_host.h"

namespace scene_script {
namespace {

// The numbers at the start of text, as many as convert, each up to where
// it stops; *rest is where the last one ended.
std::vector<double> leading_numbers(const std::string &text, size_t count, const char **rest)
{
    std::vector<double> numbers;
    const char *at = text.c_str();
    while (numbers.size() < count) {
        char *end = nullptr;
        // strtod skips leading whitespace, so "1 2 x" with a count of 3 gives {1, 2} and leaves
        // rest at " x"; a count of SIZE_MAX reads until the text stops converting.
        const double value = std::strtod(at, &end);
        if (end == at) {
            break;
        }
        numbers.push_back(value);
        at = end;
    }
    if (rest) {
        *rest = at;
    }
    return numbers;
}

double number_at(const std::vector<double> &numbers, size_t index)
{
    // A number the text did not supply reads as 0.
    return index < numbers.size() ? numbers[index] : 0.0;
}

int int_of(double value)
{
    // The negated test also sends NaN to 0, since NaN fails both comparisons; 3e9 gives 0 and -1.7
    // truncates to -1.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
        return 0;
    }
    return static_cast<int>(value);
}

void add_material(const std::string &text)
{
    const char *rest = nullptr;
    const std::vector<double> numbers = leading_numbers(text, 3, &rest);
    const double rgb = number_at(numbers, 0);
    HostMaterial *material =
        new_material_rgb(rgb >= 0 && rgb <= 4294967295.0 ? static_cast<unsigned int>(rgb) : 0u);
    material->texture_index = static_cast<float>(number_at(numbers, 1));
    material->colour_high = static_cast<float>(number_at(numbers, 2));
    // After the numbers, a single space starts the name: "255 0 1 red" names the material "red",
    // and "5 red" also gives "red" with zero texture index and colour_high, since rest stays where
    // conversion stopped.
    if (*rest == ' ') {
        host_material_set_name(material, rest + 1);
    }
    host_palette_get_new_material_index(material);
}

void add_vertex(HostObject *object, const std::string &text)
{
    const std::vector<double> numbers = leading_numbers(text, 3, nullptr);
    HostPoint point{static_cast<float>(number_at(numbers, 0)),
                    static_cast<float>(number_at(numbers, 1)),
                    static_cast<float>(number_at(numbers, 2))};
    object_add_new_vertex(object, &point);
}

void add_surface(HostObject *object, const std::string &text)
{
    const std::vector<double> numbers = leading_numbers(text, SIZE_MAX, nullptr);
    HostSurface *surface = new_surface();
    // Numbers 0 to 2 are palette index, two-sidedness and type, and each triple from 3 on is
    // vertex index, u and v, the layout describe_object writes; a missing u or v in a last, short
    // triple reads as 0.
    for (size_t at = 3; at < numbers.size(); at += 3) {
        HostVertex *vertex = host_object_get_vertex_at_index(object, int_of(numbers[at]));
        // A vertex index the host returns null for adds no corner.
        if (vertex) {
            surface_add_vertex(surface, vertex, static_cast<float>(number_at(numbers, at + 1)),
                               static_cast<float>(number_at(numbers, at + 2)));
        }
    }
    // The host refuses an index beyond a surface's 16-bit field: that is
    // the host's rule, not the deliverables'.
    const int palette_index = int_of(number_at(numbers, 0));
    if (palette_index >= 0 && palette_index <= 65535) {
        surface_set_col(surface, palette_index);
    }
    surface_set_twosided(surface, int_of(number_at(numbers, 1)));
    standin::set_surface_type(surface, int_of(number_at(numbers, 2)));
    object_add_surface(object, surface);
}

const char *text_or_null(char letter, const std::string &text)
{
    // Lower-case letters pass null instead of the text, so n, d and u clear what N, D and U set.
    return letter >= 'a' ? nullptr : text.c_str();
}

}  // namespace

Built build(const uint8_t *data, size_t size)
{
    Built built;
    built.exported = host_get_world();
    HostObject *parent = host_get_world();
    HostObject *last = nullptr;
    std::vector<HostObject *> objects;
    std::vector<HostObject *> selection;
    size_t start = 0;
    // Each record runs to the next NUL or the end of the input; a NUL at a record's start gives
    // letter 0 and empty text, which no case takes.
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != 0) {
            ++end;
        }
        const char letter = static_cast<char>(data[start]);
        const std::string text(reinterpret_cast<const char *>(data) + start + 1,
                               end > start ? end - start - 1 : 0);
        start = end + 1;
        // These five letters work without a current object; all later letters apply to last, the
        // object most recently made by O.
        switch (letter) {
        case 'M': add_material(text); continue;
        case 'O':
            // A failed new_object leaves last null, so object records up to the next O are
            // ignored.
            last = new_object(int_of(std::strtod(text.c_str(), nullptr)));
            if (last) {
                object_add_child(parent, last);
                objects.push_back(last);
            }
            continue;
        case '<':
            // Climbing stops at the world, so extra '<' records do nothing.
            if (parent != host_get_world()) {
                parent = standin::object_parent(parent);
            }
            continue;
        case 'P':
            built.path = text;
            built.has_path = true;
            continue;
        case 'T':
            built.settings = text;
            built.has_settings = true;
            continue;
        default: break;
        }
        if (!last) {
            continue;
        }
        switch (letter) {
        // Later O records nest under last until a '<' moves back up.
        case '>': parent = last; break;
        case 'N':
        case 'n': object_set_name(last, text_or_null(letter, text)); break;
        case 'D':
        case 'd': object_set_userdata(last, text_or_null(letter, text)); break;
        case 'U':
        case 'u': object_set_url(last, text_or_null(letter, text)); break;
        case 'V': add_vertex(last, text); break;
        case 'S': add_surface(last, text); break;
        case 'L': selection.push_back(last); break;
        case 'X': built.exported = last; break;
        default: break;
        }
    }
    // Normals are computed once every record is in, and only for objects this input made that have
    // surfaces, so vertex and surface records may come in any order.
    for (HostObject *object : objects) {
        if (!standin::object_surfaces(object).empty()) {
            object_calc_normals(object);
        }
    }
    standin::select_objects(selection);
    return built;
}

std::string record(char letter, const std::string &text)
{
    // Letter, text and a closing NUL: the framing build splits on.
    std::string out(1, letter);
    out += text;
    out += '\0';
    return out;
}

namespace {

std::string number(double value)
{
    char text[32];
    // Nine significant digits are enough to give back the same float, so coordinates and texture
    // values written here read back unchanged through build.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

void describe_text(std::string &out, char letter, const char *text)
{
    if (text) {
        out += record(letter, text);
    }
}

void describe_object(std::string &out, HostObject *object)
{
    out += record('O', std::to_string(standin::object_type(object)));
    describe_text(out, 'N', host_object_get_name(object));
    describe_text(out, 'D', host_object_get_data(object));
    describe_text(out, 'U', host_object_get_url(object));
    // Vertices are numbered in list order so surface corners can name them by index as build's S
    // record does; a corner whose vertex is not in this object is written as -1.
    std::map<const HostVertex *, int> numbers;
    for (HostVertex *vertex : standin::object_vertices(object)) {
        const int next = static_cast<int>(numbers.size());
        numbers[vertex] = next;
        out += record('V', number(vertex->x) + " " + number(vertex->y) + " " + number(vertex->z));
    }
    for (HostSurface *surface : standin::object_surfaces(object)) {
        std::string text = std::to_string(surface->palette_index) + " " +
                           std::to_string(surface_get_twosided(surface)) + " " +
                           std::to_string(surface_get_type(surface));
        for (HostList *node = surface->corners; node; node = node->next) {
            const SVertex *corner = static_cast<const SVertex *>(node->item);
            const auto found = numbers.find(corner->vertex);
            text += " " + std::to_string(found == numbers.end() ? -1 : found->second) + " " +
                    number(corner->u) + " " + number(corner->v);
        }
        out += record('S', text);
    }
    const std::vector<HostObject *> children = standin::object_children(object);
    if (children.empty()) {
        return;
    }
    // Children are wrapped in '>' and '<' so build puts them back under this object and returns to
    // its parent afterwards.
    out += record('>');
    for (HostObject *child : children) {
        describe_object(out, child);
    }
    out += record('<');
}

}  // namespace

namespace {

template <typename T>
void append_raw(std::string &out, const T &value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void append_text(std::string &out, const char *text)
{
    // A '+' with the text and its NUL, or a '-' for null, so a null string and an empty one give
    // different snapshots.
    out += text ? '+' : '-';
    if (text) {
        out.append(text, std::strlen(text) + 1);
    }
}

void append_object_state(std::string &out, HostObject *object, bool with_visibility)
{
    append_raw(out, standin::object_type(object));
    if (with_visibility) {
        out += standin::object_visible(object) ? 'v' : 'h';
    }
    append_text(out, host_object_get_name(object));
    append_text(out, host_object_get_data(object));
    append_text(out, host_object_get_url(object));
    const std::vector<HostVertex *> vertices = standin::object_vertices(object);
    append_raw(out, vertices.size());
    for (const HostVertex *vertex : vertices) {
        // Each vertex, and each corner below, goes in as its raw bytes, so snapshots are compared
        // field by field exactly rather than through a printed form.
        append_raw(out, *vertex);
    }
    for (HostSurface *surface : standin::object_surfaces(object)) {
        append_raw(out, surface->palette_index);
        append_raw(out, surface->corner_count);
        out += char(surface_get_twosided(surface));
        append_raw(out, surface_get_type(surface));
        for (HostList *node = surface->corners; node; node = node->next) {
            append_raw(out, *static_cast<const SVertex *>(node->item));
        }
    }
    const std::vector<HostObject *> children = standin::object_children(object);
    append_raw(out, children.size());
    for (HostObject *child : children) {
        append_object_state(out, child, with_visibility);
    }
}

}  // namespace

std::string state_of_world(bool with_visibility)
{
    std::string out;
    // Every palette entry goes in index order, ahead of the object tree, which starts at the world
    // itself.
    for (int index = 0; index < standin::palette_size(); ++index) {
        const HostMaterial *material = host_palette_get_material(index);
        append_raw(out, material->colour);
        append_raw(out, material->texture_index);
        append_raw(out, material->colour_high);
        append_text(out, material->name);
    }
    append_object_state(out, host_get_world(), with_visibility);
    return out;
}

std::string describe_world()
{
    std::string out;
    for (int index = 0; index < standin::palette_size(); ++index) {
        const HostMaterial *material = host_palette_get_material(index);
        // Only the low 24 bits of the first colour word are written, as the rgb number
        // add_material reads back.
        std::string text = std::to_string(material->colour[0] & 0xFFFFFFu) + " " +
                           number(material->texture_index) + " " + number(material->colour_high);
        if (material->name) {
            text += std::string(" ") + material->name;
        }
        out += record('M', text);
    }
    // Only the world's children are written as O records, since build starts from the existing
    // world and adds objects under it.
    for (HostObject *child : standin::object_children(host_get_world())) {
        describe_object(out, child);
    }
    return out;
}

}  // namespace scene_script
