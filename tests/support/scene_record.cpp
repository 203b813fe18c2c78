/*
 * Records a scene's object tree as plain values and compares two records, so a test can tell
 * whether a scene came back as it was. record_children walks the tree: an object with vertices
 * becomes a MeshRecord of its plain surfaces, their material fields in file form and their corner
 * positions, holder texts are sorted into headers, textures and others, and other objects become
 * ModelRecords with nested meshes and parts. scene_differences compares holders, then loose
 * meshes, then models, and gives the first difference as text, empty when none. mesh_file_faults
 * checks a QX text's [LOD:n] lines against its model slots and the mesh files in the folder.
 */
#include "scene_record.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace robustness {

namespace fs = std::filesystem;

namespace {

bool starts_with(const std::string &text, const char *prefix)
{
    // A text shorter than the prefix compares unequal, so it gives false rather than reading past
    // the text; an empty text never starts with a non-empty prefix.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string text_of(const char *text)
{
    // A null name or data becomes empty, so later comparisons treat null and "" alike.
    return text != nullptr ? std::string(text) : std::string();
}

std::string model_name_of(HostObject *object)
{
    const std::string name = text_of(host_object_get_name(object));
    // Only the text after the first ']' counts: "[Part]wheel" gives "wheel", and a name with no
    // ']' is kept whole.
    const size_t bracket = name.find(']');
    return bracket == std::string::npos ? name : name.substr(bracket + 1);
}

// A float as the LOD writer puts it into one of the file's int fields:
// truncated, and INT_MIN where no int holds it.
int file_int(float value)
{
    // -2^31 fits an int, 2^31 does not, hence the strict upper bound; NaN fails both tests and
    // gives INT_MIN. Example: 3.9f gives 3 and -3.9f gives -3.
    return value >= -2147483648.0f && value < 2147483648.0f ? int(value) : INT_MIN;
}

SurfaceRecord record_surface(HostSurface *surface)
{
    SurfaceRecord record;
    record.corners = surface->corner_count;
    record.two_sided = surface_get_twosided(surface) == 1;
    const HostMaterial *material = host_palette_get_material(surface->palette_index);
    // Only the high four bits of each of the three colour bytes are kept: 0x12345678 gives
    // 0x305070.
    record.colour = host_material_index_to_rgb(surface->palette_index) & 0xF0F0F0u;
    // Kept when there is no material or its name does not parse.
    record.aux_value = 10;
    if (material != nullptr) {
        // The scaled value's low four bits go into bits 24 to 27: colour_high 0.5 gives 8, so
        // 0x08000000 is added.
        record.colour |= (unsigned(file_int(material->colour_high * 16.0f)) & 0xFu) << 24;
        record.texture_index = file_int(material->texture_index);
        // The first integer is skipped, then aux_value is read in decimal and flags in hex; any
        // field that does not match keeps its earlier value. Example: "3,12,ff" gives 12 and 0xff,
        // which the next line masks to 0x67.
        if (material->name != nullptr) {
            (void)std::sscanf(material->name, "%*d,%d,%x", &record.aux_value, &record.flags);
        }
    }
    record.flags &= 0x67u;  // neither the two-sided bit nor the axis bits
    return record;
}

MeshRecord record_mesh(HostObject *mesh)
{
    MeshRecord record;
    record.name = text_of(host_object_get_name(mesh));
    record.children = standin::object_children(mesh).size();
    // scale is the largest absolute coordinate over every vertex, not just the corners, and sets
    // the corner tolerance in mesh_differences.
    for (const HostVertex *vertex : standin::object_vertices(mesh)) {
        record.scale = std::max({record.scale, std::fabs(double(vertex->x)),
                                 std::fabs(double(vertex->y)), std::fabs(double(vertex->z))});
    }
    for (HostSurface *surface : standin::object_surfaces(mesh)) {
        // Surfaces of other types and surfaces with no corners are left out of both the surface
        // list and the corner list.
        if (surface_get_type(surface) != HOST_SURFACE_PLAIN || surface->corner_count == 0) {
            continue;
        }
        record.surfaces.push_back(record_surface(surface));
        for (HostList *node = surface->corners; node != nullptr; node = node->next) {
            // Corners of all surfaces go into one flat list in surface order; mesh_differences
            // compares them by index once the surfaces have matched.
            record.corners.push_back(*static_cast<const SVertex *>(node->item)->vertex);
        }
    }
    return record;
}

void record_holder(const std::string &text, SceneRecord &scene)
{
    // Header texts are kept one by one; texture texts are joined in order; an empty text is
    // dropped.
    if (starts_with(text, "[FileHeader]")) {
        scene.headers.push_back(text);
    } else if (starts_with(text, "[TextureFile]")) {
        scene.textures += text;
    } else if (!text.empty()) {
        scene.other_holder_texts.push_back(text);
    }
}

void record_children(const std::vector<HostObject *> &children, ModelRecord *owner,
                     SceneRecord &scene)
{
    for (HostObject *child : children) {
        // Any object with vertices is a mesh, whatever children it has; those children are only
        // counted.
        if (!standin::object_vertices(child).empty()) {
            (owner != nullptr ? owner->meshes : scene.loose_meshes).push_back(record_mesh(child));
            continue;
        }
        const char *name = host_object_get_name(child);
        const std::string data = text_of(host_object_get_data(child));
        // Only childless objects can be holders or be dropped; an object with children always
        // becomes a model.
        if (standin::object_children(child).empty()) {
            const bool holder_name = name != nullptr && (std::strcmp(name, "[FileHeader]") == 0 ||
                                                         std::strcmp(name, "[TextureFile]") == 0);
            const bool holder_text =
                starts_with(data, "[FileHeader]") || starts_with(data, "[TextureFile]");
            // A named object is a holder only by one of the two holder names; an unnamed one by
            // its data's prefix. A named object with holder-like data becomes a model.
            if (holder_name || (name == nullptr && holder_text)) {
                record_holder(data, scene);
                continue;
            }
            if (name == nullptr && data.empty()) {
                continue;  // nothing to give back
            }
        }
        // Its meshes and part models are gathered by the recursive call, but holders found below
        // it still go to the scene.
        ModelRecord model;
        model.name = model_name_of(child);
        model.data = data;
        record_children(standin::object_children(child), &model, scene);
        (owner != nullptr ? owner->parts : scene.models).push_back(std::move(model));
    }
}

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    // CR and LF show as \r and \n. The result is cut at 200 characters, counting the opening
    // quote, and ends in ..." then; a 300-character text is shown cut.
    return out.size() > 200 ? out.substr(0, 200) + "...\"" : out + "\"";
}

// A DOF line's keyword, numbers and the text behind them, as the exporter
// and the importer recognise one.
struct DofLine {
    std::string keyword;
    std::vector<double> numbers;
    std::string rest;
};

bool parse_dof_line(const std::string &line, DofLine &dof)
{
    // %n stores the offset only when the whole pattern is matched, so end stays -1 on a short
    // match. It is reset before the second attempt, so a first attempt cannot leave it set.
    float v[8];
    int end = -1;
    if (std::sscanf(line.c_str(), "(dofTranslate %f,%f,%f,%f,%f%n", &v[0], &v[1], &v[2], &v[3],
                    &v[4], &end) == 5 &&
        end >= 0) {
        dof.keyword = "(dofTranslate";
        dof.numbers.assign(v, v + 5);
    } else if (end = -1, std::sscanf(line.c_str(), "(dofRotate %f,%f,%f,%f,%f,%f,%f,%f%n", &v[0],
                                     &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &end) == 8 &&
                             end >= 0) {
        dof.keyword = "(dofRotate";
        dof.numbers.assign(v, v + 8);
    } else {
        return false;
    }
    // Everything after the last number, such as the closing parenthesis, must match exactly
    // between the two lines.
    dof.rest = line.substr(size_t(end));
    return true;
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        // Splits on LF only, so a CR stays at a line's end; "a\nb\n" gives "a", "b" and "".
        const size_t lf = text.find('\n', start);
        lines.push_back(
            text.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
        if (lf == std::string::npos) {
            return lines;
        }
        start = lf + 1;
    }
}

std::string data_differences(const std::string &before, const std::string &after)
{
    const std::vector<std::string> a = split_lines(before), b = split_lines(after);
    // Line counts must match. Equal lines pass; any other pair must both be DOF lines with the
    // same keyword and rest, and numbers within close_enough.
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < a.size(); ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        DofLine x, y;
        same = parse_dof_line(a[i], x) && parse_dof_line(b[i], y) && x.keyword == y.keyword &&
               x.rest == y.rest;
        for (size_t n = 0; same && n < x.numbers.size(); ++n) {
            same = close_enough(x.numbers[n], y.numbers[n]);
        }
    }
    return same ? "" : "data string " + quoted(before) + " became " + quoted(after);
}

std::string surface_differences(const SurfaceRecord &a, const SurfaceRecord &b)
{
    std::ostringstream text;
    // Reports only the first field that differs, in this order: corner count, two-sidedness, then
    // the four material fields together, with colour and flags in hex.
    if (a.corners != b.corners) {
        text << "corner count " << a.corners << " became " << b.corners;
    } else if (a.two_sided != b.two_sided) {
        text << "two-sided " << a.two_sided << " became " << b.two_sided;
    } else if (a.colour != b.colour || a.texture_index != b.texture_index ||
               a.aux_value != b.aux_value || a.flags != b.flags) {
        text << std::hex << "material " << a.colour << "/" << std::dec << a.texture_index << "/"
             << a.aux_value << "/" << std::hex << a.flags << " became " << b.colour << "/"
             << std::dec << b.texture_index << "/" << b.aux_value << "/" << std::hex << b.flags;
    }
    return text.str();
}

std::string mesh_differences(const MeshRecord &a, const MeshRecord &b)
{
    const std::string where = "mesh " + quoted(a.name) + ": ";
    // Checks go children, surface count, each surface in order, then corner positions; the first
    // difference found is returned.
    if (a.children != b.children) {
        return where + std::to_string(a.children) + " children became " +
               std::to_string(b.children);
    }
    if (a.surfaces.size() != b.surfaces.size()) {
        return where + std::to_string(a.surfaces.size()) + " surfaces became " +
               std::to_string(b.surfaces.size());
    }
    for (size_t i = 0; i < a.surfaces.size(); ++i) {
        const std::string difference = surface_differences(a.surfaces[i], b.surfaces[i]);
        if (!difference.empty()) {
            return where + "surface " + std::to_string(i) + ": " + difference;
        }
    }
    // The export moves a mesh into its frame in floats: a corner keeps its
    // place to within a float's precision of the mesh's largest coordinate.
    const double largest = a.scale;
    // Example: a largest coordinate of 1000 lets each axis move by 2e-3 + 1e-4 * 1000 = 0.102.
    for (size_t i = 0; i < a.corners.size(); ++i) {
        const HostVertex &p = a.corners[i], &q = b.corners[i];
        if (!close_enough(p.x, q.x, largest) || !close_enough(p.y, q.y, largest) ||
            !close_enough(p.z, q.z, largest)) {
            std::ostringstream text;
            // Nine significant digits show differences smaller than the default six would.
            text.precision(9);
            text << where << "corner " << i << " moved from (" << p.x << ", " << p.y << ", " << p.z
                 << ") to (" << q.x << ", " << q.y << ", " << q.z << ")";
            return text.str();
        }
    }
    return "";
}

template <typename Record, typename Compare>
std::string list_differences(const char *what, const std::vector<Record> &a,
                             const std::vector<Record> &b, Compare compare)
{
    // Lists are compared in order, so the same records in another order count as a difference.
    if (a.size() != b.size()) {
        return std::to_string(a.size()) + " " + what + " became " + std::to_string(b.size());
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string difference = compare(a[i], b[i]);
        if (!difference.empty()) {
            return difference;
        }
    }
    return "";
}

std::string model_differences(const ModelRecord &a, const ModelRecord &b)
{
    const std::string where = "model " + quoted(a.name) + ": ";
    // Names are compared after model_name_of has dropped the part up to ']'.
    if (a.name != b.name) {
        return where + "its name became " + quoted(b.name);
    }
    // Data is compared first, then meshes, then part models, which recurse into model_differences.
    std::string difference = data_differences(a.data, b.data);
    if (difference.empty()) {
        difference = list_differences("meshes", a.meshes, b.meshes, mesh_differences);
    }
    if (difference.empty()) {
        difference = list_differences("part models", a.parts, b.parts, model_differences);
    }
    return difference.empty() ? "" : where + difference;
}

}  // namespace

SceneRecord record_scene(HostObject *world)
{
    SceneRecord scene;
    // The world itself is not recorded; only its children are.
    record_children(standin::object_children(world), nullptr, scene);
    return scene;
}

SceneRecord record_object(HostObject *object)
{
    SceneRecord scene;
    // Unlike record_scene, the object itself is recorded, as a mesh, model or holder.
    record_children({object}, nullptr, scene);
    return scene;
}

bool close_enough(double expected, double actual, double scale)
{
    // The tolerance is 2e-3 plus 1e-4 of the larger of |expected| and |scale|. Example: expected
    // 250 with scale 0 allows 0.027. A NaN on either side never passes.
    return std::fabs(expected - actual) <=
           2e-3 + 1e-4 * std::max(std::fabs(expected), std::fabs(scale));
}

std::string scene_differences(const SceneRecord &before, const SceneRecord &after)
{
    // Headers are checked only when before has some, so headers that appear where there were none
    // pass; textures are compared exactly in every case.
    if (!before.headers.empty() && before.headers != after.headers) {
        return std::to_string(before.headers.size()) + " header texts, the first " +
               quoted(before.headers[0]) + ", became " + std::to_string(after.headers.size());
    }
    if (before.textures != after.textures) {
        return "texture texts " + quoted(before.textures) + " became " + quoted(after.textures);
    }
    // Any other holder text in before is reported as lost, whatever after holds.
    if (!before.other_holder_texts.empty()) {
        return "holder text " + quoted(before.other_holder_texts[0]) + " is gone";
    }
    std::string difference = list_differences("meshes outside models", before.loose_meshes,
                                              after.loose_meshes, mesh_differences);
    if (difference.empty()) {
        difference = list_differences("models", before.models, after.models, model_differences);
    }
    return difference;
}

std::string mesh_file_faults(const std::string &qx_text, const std::string &folder,
                             const std::string &base_path)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < qx_text.size();) {
        // Splits on CR LF; a last line with no CR LF is still taken, and a trailing CR LF adds no
        // empty line: "a\r\nb" gives "a" and "b".
        size_t end = qx_text.find("\r\n", start);
        if (end == std::string::npos) {
            end = qx_text.size();
        }
        lines.push_back(qx_text.substr(start, end - start));
        start = end + 2;
    }
    std::set<int> written;
    std::set<int> in_slots;
    // A leading [FileHeader] block of four lines is skipped.
    for (size_t i = lines.empty() || lines[0] != "[FileHeader]" ? 0 : 4; i < lines.size();) {
        const std::string &line = lines[i];
        if (starts_with(line, "[LOD:")) {
            // The number follows the five characters "[LOD:", so "[LOD:3]" gives 3; a level
            // written twice is a fault.
            const int level = std::atoi(line.c_str() + 5);
            if (!written.insert(level).second) {
                return "two [LOD:" + std::to_string(level) + "] lines";
            }
            ++i;
        } else if (line == "[Comment]") {
            // A comment runs up to and including the first line that contains '#'.
            for (++i; i < lines.size() && lines[i].find('#') == std::string::npos; ++i) {
            }
            ++i;
        } else if (line == "[FileReference]") {
            // Blocks of a fixed length are skipped whole, their tag line included.
            i += 2;
        } else if (line == "[TextureFile]") {
            i += 8;
        } else if (line == "[Matrix]") {
            i += 5;
        } else if (line == "[Model]") {
            // The slots are lines i + 2 to i + 6, and -1 marks an empty one. A level must come
            // from an [LOD:n] line earlier in the text, and no level may fill two slots in any of
            // the models.
            for (size_t slot = i + 2; slot < i + 7 && slot < lines.size(); ++slot) {
                const int level = std::atoi(lines[slot].c_str());
                if (level == -1) {
                    continue;
                }
                if (!written.count(level)) {
                    return "a slot names level " + std::to_string(level) + ", written by no " +
                           "[LOD:n] line";
                }
                if (!in_slots.insert(level).second) {
                    return "two slots name level " + std::to_string(level);
                }
            }
            i += 8;
        } else {
            ++i;
        }
    }
    std::set<std::string> named;
    for (int level : written) {
        char number[16];
        // Levels are padded to at least three digits: 7 gives "007" and 1234 stays "1234".
        std::snprintf(number, sizeof number, "%.3d", level);
        named.insert(fs::path(base_path + number + ".lod").filename().string());
    }
    // A mesh file's name is the base's, a number and ".lod"; the QX file
    // itself may end in ".lod" too, after a '.' that the number has not.
    const std::string stem = fs::path(base_path).filename().string();
    // Only the folder's own entries are read, not its subfolders.
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Example with stem "scene": "scene007.lod" gives the number "007" and must be named;
        // "scene.lod" is no longer than stem + 4 and is skipped.
        if (entry.path().extension() != ".lod" || name.size() <= stem.size() + 4 ||
            name.compare(0, stem.size(), stem) != 0) {
            continue;
        }
        const std::string number = name.substr(stem.size(), name.size() - stem.size() - 4);
        // Files whose middle part is not all digits, such as "scene.x.lod", are ignored.
        if (number.find_first_not_of("0123456789") == std::string::npos && !named.count(name)) {
            return "mesh file " + name + " is named by no [LOD:n] line";
        }
    }
    return "";
}

namespace {

void collect_names(HostObject *object, std::set<std::string> &names)
{
    for (HostObject *child : standin::object_children(object)) {
        const char *name = host_object_get_name(child);
        // Names are matched in single quotes; an unnamed object adds both '(no name)' and '(null)'
        // to the set.
        names.insert(name != nullptr ? "'" + std::string(name) + "'" : "'(no name)'");
        if (name == nullptr) {
            names.insert("'(null)'");
        }
        // The walk covers the whole tree below the world, not just its direct children.
        collect_names(child, names);
    }
}

}  // namespace

bool a_dialog_names_an_object(const std::vector<std::string> &dialogs, HostObject *world,
                              const std::string &path)
{
    std::set<std::string> names;
    collect_names(world, names);
    // The file's path counts as a name too; the answer is true at the first dialog that contains
    // any quoted name.
    names.insert("'" + path + "'");
    for (const std::string &dialog : dialogs) {
        for (const std::string &name : names) {
            if (dialog.find(name) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace robustness
