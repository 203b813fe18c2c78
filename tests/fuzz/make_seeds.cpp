// fuzz_make_seeds FOLDER: writes the seeds that code makes into
// FOLDER/TARGET/, the folder emptied first: scenes of the example tank
// (imported through the real QX importer) as scene scripts, and for every
// limit of lod_mesh.h and qx_format.h that an input can reach, one input at
// the limit and one just past it, their sizes taken from the headers.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "lod_files.h"
#include "lod_mesh.h"
#include "qx_dof_line.h"
#include "qx_format.h"
#include "scene_script.h"
#include "standin_host.h"

namespace fs = std::filesystem;
using scene_script::record;

namespace {

fs::path seed_folder;

void fail(const std::string &why)
{
    std::fprintf(stderr, "fuzz_make_seeds: %s\n", why.c_str());
    std::exit(1);
}

void seed(const char *target, const std::string &name, const std::string &bytes)
{
    const fs::path folder = seed_folder / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        fail("cannot write " + (folder / name).string());
    }
}

// One seed at the limit and one just past it, made by make(count).
void limit_pair(const char *target, const std::string &name, int limit,
                const std::function<std::string(int)> &make)
{
    seed(target, name + "_at_" + std::to_string(limit), make(limit));
    seed(target, name + "_past_" + std::to_string(limit), make(limit + 1));
}

std::string repeat(const std::string &piece, int count)
{
    std::string out;
    out.reserve(piece.size() * size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

std::string read_example(const char *name)
{
    std::ifstream in(std::string(VELTARO_EXAMPLE_DATA_DIR) + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        fail(std::string("no example file ") + name);
    }
    return bytes;
}

// ---- LOD mesh files ----

// An LOD mesh file of vertices and triangles over the vertices first, first
// + 1, first + 2, with LF line ends (the readers take any white space).
std::string lod_text(int vertices, const std::vector<int> &triangle_starts,
                     const std::string &word = "LODShape", int texture_index = 0)
{
    std::vector<std::string> vertex_lines;
    for (int i = 0; i < vertices; ++i) {
        vertex_lines.push_back(i % 3 == 0   ? "0 0 0 0 0 0 0 0"
                               : i % 3 == 1 ? "1 0 0 0 0 0 1 0"
                                            : "0 1 0 0 0 0 0 1");
    }
    std::vector<std::string> surface_lines;
    for (int first : triangle_starts) {
        surface_lines.push_back("0888 " + std::to_string(texture_index) + " 3 10 90 0 0 1 " +
                                std::to_string(first) + " " + std::to_string(first + 1) + " " +
                                std::to_string(first + 2));
    }
    return test_support::lod_file_with_word(word, "100.000000", vertex_lines, surface_lines,
                                            test_support::LF);
}

std::vector<int> triangles(int count)
{
    return std::vector<int>(size_t(count), 0);
}

void lod_import_seeds()
{
    const char *target = "lod_import";
    limit_pair(target, "vertices", LOD_IMPORT_MAX_VERTICES,
               [](int n) { return lod_text(n, {n - 3}); });
    limit_pair(target, "surfaces", LOD_IMPORT_MAX_SURFACES,
               [](int n) { return lod_text(3, triangles(n)); });
    // The last surface's corners end at the last vertex, or one past it.
    limit_pair(target, "corners", 9, [](int n) { return lod_text(9, {0, n - 3}); });
    limit_pair(target, "header_word", LOD_HEADER_WORD_SIZE - 1,
               [](int n) { return lod_text(3, {0}, std::string(size_t(n), 'W')); });
}

// ---- QX files ----

const std::string QX_HEADER = "[FileHeader]\r\n1 ; major\r\n0 ; minor\r\nTANK\r\n";

std::string crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::string qx_model(const std::string &name, int level = -1)
{
    std::string text = "[Model]\n" + name + "\n";
    text += level < 0 ? "-1 ; no LOD specified\n" : std::to_string(level) + " ; scene001.lod\n";
    text += repeat("-1 ; no LOD specified\n", QX_MAX_LODS - 1) + "-1 ; no Parts specified\n";
    return crlf(text);
}

std::string texture_record(const std::string &path, int texindex)
{
    return crlf("[TextureFile]\n" + path + "\n" + std::to_string(texindex) +
                " ; texindex\n16 ; width\n16 ; height\n100 ; modelDist\n0 ; flags\n0 ; CRC\n");
}

// The length of one texture block in the holder's text, as the importer
// writes it ("%#.10g" of 100 is 100.0000000).
size_t holder_block_length(size_t path_length, int texindex)
{
    return std::string("[TextureFile]\n\n" + std::to_string(texindex) +
                       " ; texindex\n16 ; width\n16 ; height\n100.0000000 ; modelDist\n0 ; "
                       "flags\n0 ; CRC\n")
               .size() +
           path_length;
}

// Texture records whose blocks make the holder's text length characters
// long: blocks of the longest path, then one that ends it exactly.
std::string holder_text_of_length(size_t length)
{
    const size_t shortest = 2;  // "t/"
    std::string records;
    size_t total = 0;
    for (int index = 0; total < length; ++index) {
        const size_t rest = length - total;
        size_t path = QX_NAME_SIZE - 1;
        if (rest <= holder_block_length(path, index)) {
            path = rest - holder_block_length(0, index);
        } else if (rest <
                   holder_block_length(path, index) + holder_block_length(shortest, index + 1)) {
            path = rest - holder_block_length(shortest, index + 1) - holder_block_length(0, index);
        }
        records += texture_record("t/" + std::string(path - shortest, 'p'), index);
        total += holder_block_length(path, index);
    }
    return records;
}

std::string qx_with_mesh(const std::string &records, const std::string &mesh)
{
    return QX_HEADER + records + "%%LOD%%" + mesh;
}

void qx_import_seeds()
{
    const char *target = "qx_import";
    limit_pair(target, "models", QX_MAX_MODELS,
               [](int n) { return QX_HEADER + repeat(qx_model("m"), n); });
    limit_pair(target, "texture_index", QX_MAX_TEXTURES - 1, [](int n) {
        return qx_with_mesh(texture_record("t/skin.bmp", n) + qx_model("m", 1),
                            lod_text(3, {0}, "LODShape", n));
    });
    limit_pair(target, "levels", QX_LEVEL_STACK_SIZE - 1, [](int n) {
        return QX_HEADER + repeat("[Group:0]\r\n", n) + qx_model("deep", 1) +
               repeat("[ENDGroup:0]\r\n", n);
    });
    // An [ENDGroup] closes the level of a [Parts] block but not the block.
    limit_pair(target, "parts", QX_PARTS_STACK_SIZE - 1, [](int n) {
        return QX_HEADER + repeat("[Parts:0]\r\n[ENDGroup:0]\r\n", n) + qx_model("m");
    });
    // Text pending at the end of the file belongs to no model.
    const auto comment = [](int n) {
        return "[Comment]\r\n" + std::string(size_t(n), 'c') + "#\r\n";
    };
    limit_pair(target, "comment", QX_MODEL_TEXT_SIZE - 1,
               [&](int n) { return QX_HEADER + comment(n); });
    // A model's data text: "[Comment]\n", the comment and "#\n".
    const int model_text_room = QX_MODEL_TEXT_SIZE - 1 - 12;
    limit_pair(target, "model_text", model_text_room,
               [&](int n) { return QX_HEADER + comment(n) + qx_model("m"); });
    const auto dof = [](int n) {
        return crlf("[DOF]\n1 ; type\n0 0 0 ; origin\n0 1 0 ; axis\n-1 1 ; min max\n") +
               std::string(size_t(n), 'd') + "#\r\n";
    };
    limit_pair(target, "dof_name", QX_MODEL_TEXT_SIZE - 1,
               [&](int n) { return QX_HEADER + dof(n); });
    // The line built of that record: its keyword and numbers, a blank, the
    // name, ")" and LF.
    QxDofLine line = {};
    line.kind = QX_DOF_TRANSLATE;
    line.axis[1] = 1.0f;
    line.limit_min = -1.0f;
    line.limit_max = 1.0f;
    char prefix[QX_LINE_SIZE];
    QxTextBuilder builder;
    qx_text_start(&builder, prefix, sizeof prefix);
    qx_dof_append(&builder, &line, QX_DOF_NUMBERS_G10);
    limit_pair(target, "dof_line", QX_MODEL_TEXT_SIZE - 1,
               [&](int n) { return QX_HEADER + dof(n - int(builder.length) - 3); });
    limit_pair(target, "holder_text", QX_HOLDER_TEXT_SIZE - 1,
               [](int n) { return QX_HEADER + holder_text_of_length(size_t(n)); });
    limit_pair(target, "header_word", QX_HEADER_WORD_SIZE - 1, [](int n) {
        return "[FileHeader]\r\n1 ; major\r\n0 ; minor\r\n" + std::string(size_t(n), 'H') + "\r\n" +
               qx_model("m");
    });
    limit_pair(target, "model_name", QX_NAME_SIZE - 1,
               [](int n) { return QX_HEADER + qx_model(std::string(size_t(n), 'n')); });
    limit_pair(target, "texture_path", QX_NAME_SIZE - 1, [](int n) {
        return QX_HEADER + texture_record("t/" + std::string(size_t(n) - 2, 'p'), 1);
    });
    limit_pair(target, "line", QX_LINE_SIZE - 1, [](int n) {
        return QX_HEADER + "[Group:0]" + std::string(size_t(n) - 9, ' ') + "\r\n" + qx_model("m");
    });
    limit_pair(target, "mesh_vertices", LOD_QX_LOAD_MAX_VERTICES,
               [](int n) { return qx_with_mesh(qx_model("m", 1), lod_text(n, {n - 3})); });
    limit_pair(target, "mesh_surfaces", LOD_QX_LOAD_MAX_SURFACES,
               [](int n) { return qx_with_mesh(qx_model("m", 1), lod_text(3, triangles(n))); });
}

// ---- Scenes ----

// The example tank as the QX importer gives it, as a scene script.
std::string tank_scene()
{
    const fs::path folder =
        fs::temp_directory_path() / ("veltaro-seeds-" + std::to_string(long(getpid())));
    fs::create_directories(folder);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    for (const char *name : {"tank.qx", "tank001.lod", "tank002.lod", "tank003.lod"}) {
        std::ofstream out(name, std::ios::binary);
        out << read_example(name);
    }
    standin::reset_scene();
    std::vector<HostObject *> imported;
    const bool ok = standin::run_importer("QX", "tank.qx", imported);
    fs::current_path(previous);
    fs::remove_all(folder);
    if (!ok) {
        fail("the example tank does not import");
    }
    const std::string script = scene_script::describe_world();
    standin::reset_scene();
    return script;
}

// A model group object; record('O') alone makes a plain one.
const std::string GROUP_OBJECT = record('O', std::to_string(HOST_OBJECT_GROUP));

// The start of a surface record's text for a surface of the kind the exports
// write: its palette entry and two-sided flag, then that type; its corners
// (vertex u v each) follow.
std::string plain_surface(const char *palette_two_sided)
{
    return palette_two_sided + (" " + std::to_string(HOST_SURFACE_PLAIN));
}

// A group "[0]m" holding one mesh of the given vertices and surfaces, a
// palette entry 0 (grey) before it.
std::string mesh_scene(int vertices, const std::vector<std::string> &surfaces,
                       const std::string &mesh_records = "",
                       const std::string &material = "8421504 0 0 0,10,00")
{
    std::string script = record('M', material) + GROUP_OBJECT + record('N', "[0]m") + record('>') +
                         record('O') + record('N', "m001.lod") + record('D', "lodGate_2=100") +
                         mesh_records;
    for (int i = 0; i < vertices; ++i) {
        script += record('V', std::to_string(i % 97) + " " + std::to_string(i % 89) + " " +
                                  std::to_string(i % 83));
    }
    for (const std::string &surface : surfaces) {
        script += record('S', surface);
    }
    return script + record('<');
}

// A one-sided surface of palette entry 0 over the corner vertices given.
std::string surface_over(const std::vector<int> &corners)
{
    std::string text = plain_surface("0 0");
    for (size_t i = 0; i < corners.size(); ++i) {
        text += " " + std::to_string(corners[i]) + " " + std::to_string(i % 2) + " " +
                std::to_string(i % 3 == 0);
    }
    return text;
}

std::vector<std::string> fans(int surfaces, int corners, int vertices)
{
    std::vector<std::string> out;
    for (int s = 0; s < surfaces; ++s) {
        std::vector<int> over;
        for (int c = 0; c < corners; ++c) {
            over.push_back((s + c) % vertices);
        }
        out.push_back(surface_over(over));
    }
    return out;
}

// A header holder as an import leaves one: a QX export of a scene without
// one writes no file that an import reads.
const std::string HEADER_HOLDER = record('O') + record('N', "[FileHeader]") +
                                  record('D', "[FileHeader]\n1 ; major\n0 ; minor\nTANK\n");

// The limits of the LOD mesh writer, for both export targets (the QX
// export's scenes with a header holder); for the QX export also the corners
// of a level that a QX import reads.
void mesh_writer_seeds(const char *target, const std::string &select, bool qx)
{
    const std::string prefix = qx ? HEADER_HOLDER : "";
    // A corner on a vertex that is not a finite number: refused, not written.
    seed(target, "non_finite_corner",
         prefix + mesh_scene(0, {surface_over({0, 1, 2})},
                             select + record('V', "inf 0 nan") + record('V', "1 0 0") +
                                 record('V', "0 1 0")));
    limit_pair(target, "source_vertices", LOD_MAX_SOURCE_VERTICES,
               [&](int n) { return prefix + mesh_scene(n, fans(1, 3, n), select); });
    limit_pair(target, "surfaces", LOD_MAX_SURFACES,
               [&](int n) { return prefix + mesh_scene(3, fans(n, 3, 3), select); });
    limit_pair(target, "corners", LOD_MAX_CORNERS,
               [&](int n) { return prefix + mesh_scene(n, fans(1, n, n), select); });
    // Surfaces of 20 corners and one of the rest.
    const auto corners_in_all = [&](int n) {
        std::vector<std::string> surfaces = fans(n / LOD_MAX_CORNERS, LOD_MAX_CORNERS, 40);
        if (n % LOD_MAX_CORNERS != 0) {
            surfaces.push_back(fans(1, n % LOD_MAX_CORNERS, 40)[0]);
        }
        return prefix + mesh_scene(40, surfaces, select);
    };
    limit_pair(target, "output_vertices", LOD_MAX_OUTPUT_VERTICES, corners_in_all);
    if (qx) {
        limit_pair(target, "qx_level_corners", LOD_QX_LOAD_MAX_VERTICES, corners_in_all);
    }
}

const char *const SETTINGS[][2] = {
    {"all_off", "software 0 damaged 0 undamaged 0 props 0 distance 0.000000\n"},
    {"all_on", "software 1 damaged 1 undamaged 1 props 1 distance 100.000000\n"},
    {"far", "software 1 damaged 0 undamaged 1 props 0 distance 1e30\n"},
    {"nan", "software 1 damaged 1 undamaged 1 props 1 distance nan\n"},
    {"negative", "software 0 damaged 1 undamaged 0 props 1 distance -5.5\n"},
    {"truncated", "software 1 damaged"},
    {"empty", ""},
};

// Groups of every name category, each with three levels of detail.
std::string category_scene()
{
    std::string script;
    int index = 0;
    for (const char *name :
         {"tankDmg", "Damage", "propFast", "PropBent", "propSoft", "SW", "plain"}) {
        script +=
            GROUP_OBJECT + record('N', "[" + std::to_string(index++) + "]" + name) + record('>');
        for (const char *distance : {"50", "100", "1000"}) {
            script += record('O') + record('N', std::string("m") + distance) +
                      record('D', std::string("lodGate_2=") + distance) + record('V', "0 0 0");
        }
        script += record('<');
    }
    // A group without a name, a mesh without data, and a nested group.
    script += GROUP_OBJECT + record('>') + record('O') + record('V', "1 1 1") + GROUP_OBJECT +
              record('N', "inner") + record('>') + record('O') + record('D', "lodGate_2=5") +
              record('V', "0 0 0") + record('<') + record('<');
    return script;
}

// Nested groups as deep as an import's models can be.
std::string deep_scene(int depth)
{
    std::string script;
    for (int i = 0; i < depth; ++i) {
        script += GROUP_OBJECT + record('N', "[" + std::to_string(i) + "]g") + record('>') +
                  record('O') + record('D', "lodGate_2=10") + record('V', "0 0 0");
    }
    return script + repeat(record('<'), depth);
}

void lodgate_seeds(const std::string &tank)
{
    const char *target = "lodgate_settings";
    for (const auto &settings : SETTINGS) {
        seed(target, std::string("tank_") + settings[0], tank + record('T', settings[1]));
        seed(target, std::string("categories_") + settings[0],
             category_scene() + record('T', settings[1]));
    }
    seed(target, "tank_no_settings_file", tank);
    seed(target, "deep", deep_scene(QX_MAX_MODELS) + record('T', SETTINGS[1][1]));
}

// A data string of length characters as an import gives one: "[Comment]",
// lines of 'x' at most line_length characters long with their LF, "#".
std::string data_text(size_t length, size_t line_length)
{
    std::string text = "[Comment]\n";
    const std::string end = "#\n";
    while (text.size() + end.size() < length) {
        const size_t line = std::min(length - end.size() - text.size(), line_length);
        text += line == 1 ? "x" : std::string(line - 1, 'x') + "\n";
    }
    return text + end;
}

void qx_export_seeds(const std::string &tank)
{
    const char *target = "qx_export_texts";
    seed(target, "tank", tank);
    seed(target, "tank_own_file", tank + record('P', "tank.QX"));
    seed(target, "tank_subtree", tank + record('X'));
    seed(target, "tank_no_names", std::string(tank).append(GROUP_OBJECT).append(record('n')));
    seed(target, "tank_dof_texts",
         tank + (GROUP_OBJECT + record('N', "[9]door L/R") +
                 record('D', "[Comment]\n(dofRotate 0,0,0,0,1,0,-1,1 door)\n#\n") +
                 record('U', LOD_IDENTITY_URL_TEXT) + record('>') + record('O') +
                 record('N', "door001.lod") + record('V', "0 0 0") + record('V', "1 0 0") +
                 record('V', "0 1 0") + record('S', plain_surface("0 1") + " 0 0 0 1 1 0 2 0 1") +
                 record('<')));
    // A file reference as an import makes one: written as a [FileReference].
    seed(target, "tank_file_reference",
         tank + GROUP_OBJECT + record('N', "[9]ref") + record('D', "[FileReference]\nref\n") +
             record('U', LOD_IDENTITY_URL_TEXT));
    seed(target, "holders_anywhere",
         record('O') + record('N', "[TextureFile]") + record('D', "[TextureFile]\nt/a.bmp\n") +
             tank + record('O') + record('d') + record('O') + record('N', "[FileHeader]"));
    mesh_writer_seeds(target, "", true);
    // The limits' scenes hold a header holder and what reaches the limit.
    const std::string identity = record('U', LOD_IDENTITY_URL_TEXT);
    limit_pair(target, "lods", QX_MAX_LODS, [&](int n) {
        std::string script =
            record('M', "8421504 0 0 0,10,00") + GROUP_OBJECT + record('N', "[0]m") + record('>');
        for (int i = 1; i <= n; ++i) {
            script += record('O') + record('N', "m00" + std::to_string(i) + ".lod") +
                      record('V', "0 0 0") + record('V', "1 0 0") + record('V', "0 1 0") +
                      record('S', plain_surface("0 0") + " 0 0 0 1 0 0 2 0 0");
        }
        return HEADER_HOLDER + script + record('<');
    });
    limit_pair(target, "models", QX_MAX_MODELS, [&](int n) {
        std::string script = HEADER_HOLDER;
        for (int i = 0; i < n; ++i) {
            script += GROUP_OBJECT + record('N', "[" + std::to_string(i) + "]m") + identity;
        }
        return script;
    });
    // Models nested as deep as a file's models go (each a [Parts] level of
    // the one above).
    std::string nested = HEADER_HOLDER;
    for (int i = 0; i < QX_MAX_MODELS; ++i) {
        nested +=
            GROUP_OBJECT + record('N', "[" + std::to_string(i) + "]m") + identity + record('>');
    }
    seed(target, "nested_models", nested + repeat(record('<'), QX_MAX_MODELS));
    limit_pair(target, "path", QX_EXPORT_PATH_SIZE - 1, [&](int n) {
        return tank + record('P', std::string(size_t(n) - 4 - 3, 'p') + ".QX");
    });
    limit_pair(target, "model_name", QX_NAME_SIZE - 1, [&](int n) {
        return HEADER_HOLDER + GROUP_OBJECT + record('N', "[0]" + std::string(size_t(n), 'n')) +
               identity;
    });
    const auto group_with_data = [&](const std::string &data) {
        return HEADER_HOLDER + GROUP_OBJECT + record('N', "[0]g") + record('D', data) + identity;
    };
    limit_pair(target, "data_text", QX_EXPORT_DATA_TEXT_SIZE - 1,
               [&](int n) { return group_with_data(data_text(size_t(n), 4000)); });
    limit_pair(target, "model_text", QX_MODEL_TEXT_SIZE - 1,
               [&](int n) { return group_with_data(data_text(size_t(n), 4000)); });
    limit_pair(target, "data_line", QX_LINE_SIZE - 1,
               [&](int n) { return group_with_data(data_text(size_t(n) + 20, size_t(n))); });
    limit_pair(target, "texture_index", QX_MAX_TEXTURES - 1, [&](int n) {
        return HEADER_HOLDER + mesh_scene(3, {surface_over({0, 1, 2})}, "",
                                          "8421504 " + std::to_string(n) + " 0 0,10,00");
    });
}

void lod_export_seeds(const std::string &tank)
{
    const char *target = "lod_export";
    const std::string select = record('L');
    seed(target, "triangle", mesh_scene(3, {surface_over({0, 1, 2})}, select));
    seed(target, "nothing_selected", mesh_scene(3, {surface_over({0, 1, 2})}));
    seed(target, "group_selected",
         GROUP_OBJECT + select + record('>') + record('O') + record('V', "0 0 0") + record('<'));
    seed(target, "two_selected",
         mesh_scene(3, {surface_over({0, 1, 2})}, select) + record('O') + select +
             record('V', "0 0 0"));
    seed(target, "tank_mesh", tank + select);
    seed(target, "non_finite",
         mesh_scene(3, {surface_over({0, 1, 2})}, select) + record('V', "inf 0 nan"));
    mesh_writer_seeds(target, select, false);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    seed_folder = fs::absolute(argv[1]);
    std::error_code ignored;
    fs::remove_all(seed_folder, ignored);
    std::string error;
    if (!standin::load_plugin(std::string(VELTARO_PLUGIN_DIR) + "/qx_reader.so", error)) {
        fail(error);
    }
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        fail("cannot silence standard output");
    }

    lod_import_seeds();
    qx_import_seeds();
    const std::string tank = tank_scene();
    lodgate_seeds(tank);
    qx_export_seeds(tank);
    lod_export_seeds(tank);
    return 0;
}
