// Benchmarks: a stand-in host that drives the deliverables as the modeller
// does (LOD export of the selected object, LOD import, QX export of a group
// with LOD meshes, QX import) and times the host operations they lean on,
// over mesh sizes that double. Each benchmark fits its complexity; a time per
// element that stays flat while the size doubles means linear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "lod_mesh.h"
#include "standin_host.h"
#include "test_support.h"

namespace {

// Corners of the finest mesh. The largest stays within every limit on the
// way: the LOD writer's 12500 output vertices (one per corner) and 4000
// surfaces, and the QX importer's 12000 vertices.
constexpr int SMALLEST_SIZE = 750;
constexpr int LARGEST_SIZE = 12000;
constexpr int CORNERS_PER_SURFACE = 4;

const char *const STDOUT_NOTE =
    "the deliverables' standard output (a line per exported vertex) goes to the "
    "null device while they are timed";

#if defined(_WIN32)
const char *const NULL_DEVICE = "NUL";
int duplicate(int fd)
{
    return _dup(fd);
}
int duplicate_onto(int fd, int onto)
{
    return _dup2(fd, onto);
}
int open_for_writing(const char *path)
{
    return _open(path, _O_WRONLY);
}
void close_descriptor(int fd)
{
    _close(fd);
}
int descriptor_of(std::FILE *file)
{
    return _fileno(file);
}
#else
const char *const NULL_DEVICE = "/dev/null";
int duplicate(int fd)
{
    return dup(fd);
}
int duplicate_onto(int fd, int onto)
{
    return dup2(fd, onto);
}
int open_for_writing(const char *path)
{
    return open(path, O_WRONLY);
}
void close_descriptor(int fd)
{
    close(fd);
}
int descriptor_of(std::FILE *file)
{
    return fileno(file);
}
#endif

// Sends standard output to the null device while alive, so that the LOD
// writer's per-vertex message does not time the terminal.
class SilencedStdout {
  public:
    SilencedStdout()
    {
        std::fflush(stdout);
        saved_ = duplicate(descriptor_of(stdout));
        const int null_fd = open_for_writing(NULL_DEVICE);
        if (saved_ >= 0 && null_fd >= 0) {
            duplicate_onto(null_fd, descriptor_of(stdout));
        }
        if (null_fd >= 0) {
            close_descriptor(null_fd);
        }
    }
    ~SilencedStdout()
    {
        std::fflush(stdout);
        if (saved_ >= 0) {
            duplicate_onto(saved_, descriptor_of(stdout));
            close_descriptor(saved_);
        }
    }
    SilencedStdout(const SilencedStdout &) = delete;
    SilencedStdout &operator=(const SilencedStdout &) = delete;

  private:
    int saved_ = -1;
};

// One palette material named as the importers name it ("%d,%d,%.2x").
int add_palette_material()
{
    HostMaterial *material = new_material_rgb(0x8899AAu);
    const int index = host_palette_get_new_material_index(material);
    const std::string name = std::to_string(index) + ",10,00";
    host_material_set_name(material, name.c_str());
    return index;
}

// A mesh as a modeller holds one: quads on a gently folded grid sharing their
// vertices, `corners` corners in all, normals computed, a level-switch key
// and an identity URL. Coordinates and texture coordinates are typical
// floats, with every digit of the ten written in use: whole numbers format
// faster and would hide the cost of the number texts.
HostObject *make_grid_mesh(const char *name, int corners, int palette_index, HostObject *parent)
{
    const int quads = corners / CORNERS_PER_SURFACE;
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(quads))));
    const int rows = (quads + columns - 1) / columns;
    HostObject *mesh = test_support::make_object(HOST_OBJECT_PLAIN, name, parent);
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            test_support::add_vertex(mesh, 0.731f * static_cast<float>(column) - 12.5f,
                                     0.529f * static_cast<float>(row) + 3.1f,
                                     0.25f * static_cast<float>((row + column) % 3) +
                                         0.0173f * static_cast<float>(row));
        }
    }
    for (int quad = 0; quad < quads; ++quad) {
        const int column = quad % columns;
        const int row = quad / columns;
        const int first = row * (columns + 1) + column;
        const int corner_vertices[CORNERS_PER_SURFACE] = {first, first + 1, first + columns + 2,
                                                          first + columns + 1};
        const int corner_columns[CORNERS_PER_SURFACE] = {column, column + 1, column + 1, column};
        const int corner_rows[CORNERS_PER_SURFACE] = {row, row, row + 1, row + 1};
        HostSurface *surface = new_surface();
        for (int i = 0; i < CORNERS_PER_SURFACE; ++i) {
            surface_add_vertex(surface, host_object_get_vertex_at_index(mesh, corner_vertices[i]),
                               static_cast<float>(corner_columns[i]) / static_cast<float>(columns),
                               static_cast<float>(corner_rows[i]) / static_cast<float>(rows));
        }
        surface_set_twosided(surface, quad % 2);
        surface_set_col(surface, palette_index);
        object_add_surface(mesh, surface);
    }
    object_calc_normals(mesh);
    object_set_userdata(mesh, "lodGate_2=250.0000000");
    object_set_url(mesh, LOD_IDENTITY_URL_TEXT);
    return mesh;
}

// The QX scene: a file header holder and one model group with two levels of
// detail, the finest with `corners` corners, the next with half as many.
// Returns the number of corners in all.
int make_qx_scene(int corners)
{
    HostObject *world = host_get_world();
    HostObject *header = test_support::make_object(HOST_OBJECT_PLAIN, "[FileHeader]", world);
    object_set_userdata(header, "[FileHeader]\n1 ; major\n0 ; minor\nBENCH\n");
    HostObject *group = test_support::make_object(HOST_OBJECT_GROUP, "[0]bench", world);
    object_set_url(group, LOD_IDENTITY_URL_TEXT);
    const int material = add_palette_material();
    make_grid_mesh("bench001.lod", corners, material, group);
    make_grid_mesh("bench002.lod", corners / 2, material, group);
    return corners + corners / 2;
}

void report_size(benchmark::State &state, int elements)
{
    state.SetComplexityN(elements);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * elements);
    state.counters["elements"] = elements;
}

// ---- The deliverables, as the host calls them ----

void BM_MeshWriterExportLod(benchmark::State &state)
{
    const int corners = static_cast<int>(state.range(0));
    standin::reset_scene();
    HostObject *mesh = make_grid_mesh("bench001.lod", corners, add_palette_material(), nullptr);
    standin::select_objects({mesh});
    test_support::TempDir temp;
    const std::string path = temp.path("bench001.lod");
    {
        SilencedStdout silenced;
        for (auto _ : state) {
            if (standin::run_exporter("LOD", path, mesh) != 1) {
                state.SkipWithError("the LOD export failed");
                break;
            }
        }
    }
    report_size(state, corners);
}

void BM_MeshReaderImportLod(benchmark::State &state)
{
    const int corners = static_cast<int>(state.range(0));
    standin::reset_scene();
    HostObject *mesh = make_grid_mesh("bench001.lod", corners, add_palette_material(), nullptr);
    standin::select_objects({mesh});
    test_support::TempDir temp;
    const std::string path = temp.path("bench001.lod");
    std::vector<HostObject *> imported;
    {
        SilencedStdout silenced;
        if (standin::run_exporter("LOD", path, mesh) != 1) {
            state.SkipWithError("the LOD export that makes the file failed");
        }
        for (auto _ : state) {
            if (!standin::run_importer("LOD", path, imported)) {
                state.SkipWithError("the LOD import failed");
                break;
            }
            // Each import adds an object and a material per surface.
            state.PauseTiming();
            standin::reset_scene();
            state.ResumeTiming();
        }
    }
    report_size(state, corners);
}

void BM_QxWriterExportGroup(benchmark::State &state)
{
    standin::reset_scene();
    const int corners = make_qx_scene(static_cast<int>(state.range(0)));
    test_support::TempDir temp;
    const std::string path = temp.path("bench.qx");
    {
        SilencedStdout silenced;
        for (auto _ : state) {
            if (standin::run_exporter("QX", path, host_get_world()) != 1) {
                state.SkipWithError("the QX export failed");
                break;
            }
        }
    }
    report_size(state, corners);
}

void BM_QxReaderImportGroup(benchmark::State &state)
{
    standin::reset_scene();
    const int corners = make_qx_scene(static_cast<int>(state.range(0)));
    test_support::TempDir temp;
    const std::string path = temp.path("bench.qx");
    std::vector<HostObject *> imported;
    {
        SilencedStdout silenced;
        if (standin::run_exporter("QX", path, host_get_world()) != 1) {
            state.SkipWithError("the QX export that makes the files failed");
        }
        standin::reset_scene();
        for (auto _ : state) {
            if (!standin::run_importer("QX", path, imported) || imported.size() != 1 ||
                standin::object_children(imported[0]).size() != 2) {
                state.SkipWithError("the QX import failed");
                break;
            }
            state.PauseTiming();
            standin::reset_scene();
            state.ResumeTiming();
        }
    }
    report_size(state, corners);
}

// ---- Floors: the least that any writer or reader of the same files does ----
//
// A floor runs beside the deliverable's benchmark of the same name, over the
// same files: an export's floor formats the same numbers with std::to_chars
// in the same ten significant digits and writes them once; an import's floor
// reads each file whole, parses its numbers with std::from_chars and sums
// them. scripts/bench prints each benchmark's time over its floor's.

// The bytes of a file; empty when it cannot be read.
std::string read_whole(const std::string &path)
{
    std::string bytes;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return bytes;
    }
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.append(chunk, got);
    }
    std::fclose(file);
    return bytes;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// Every white-space separated item of the files written with a point that
// parses as a number (the "%#.10g" texts, whose ten digits give each float
// back exactly), as a float.
std::vector<float> numbers_with_point_in(const std::vector<std::string> &paths)
{
    std::vector<float> numbers;
    for (const std::string &path : paths) {
        const std::string bytes = read_whole(path);
        const char *at = bytes.data();
        const char *end = at + bytes.size();
        while (at < end) {
            while (at < end && is_blank(*at)) {
                ++at;
            }
            const char *item = at;
            while (at < end && !is_blank(*at)) {
                ++at;
            }
            float value = 0;
            const std::from_chars_result parsed = std::from_chars(item, at, value);
            const bool with_point = std::string(item, at).find('.') != std::string::npos;
            if (parsed.ptr == at && at != item && with_point) {
                numbers.push_back(value);
            }
        }
    }
    return numbers;
}

// The export floor: every number formatted once into one buffer, written once.
bool write_numbers_once(const std::vector<float> &numbers, std::vector<char> &buffer,
                        const std::string &path)
{
    constexpr size_t LONGEST_TEXT = 32;
    buffer.resize(numbers.size() * LONGEST_TEXT);
    char *out = buffer.data();
    for (float value : numbers) {
        out = std::to_chars(out, out + LONGEST_TEXT - 1, static_cast<double>(value),
                            std::chars_format::scientific, 9)
                  .ptr;
        *out++ = ' ';
    }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const size_t length = static_cast<size_t>(out - buffer.data());
    const bool written = std::fwrite(buffer.data(), 1, length, file) == length;
    return std::fclose(file) == 0 && written;
}

// The import floor: each file read whole with one call into a buffer made
// beforehand, every item that parses as a number parsed with std::from_chars
// and summed; nothing is stored.
bool read_numbers_once(const std::vector<std::string> &paths, std::vector<char> &bytes, double &sum)
{
    sum = 0;
    for (const std::string &path : paths) {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            return false;
        }
        const size_t length = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        const char *at = bytes.data();
        const char *const end = at + length;
        while (at < end) {
            if (is_blank(*at)) {
                ++at;
                continue;
            }
            float value = 0;
            const std::from_chars_result parsed = std::from_chars(at, end, value);
            if (parsed.ec == std::errc()) {
                sum += value;
                at = parsed.ptr;
            }
            while (at < end && !is_blank(*at)) {
                ++at;
            }
        }
    }
    return true;
}

void run_export_floor(benchmark::State &state, const std::vector<std::string> &written,
                      const std::string &floor_path)
{
    const std::vector<float> numbers = numbers_with_point_in(written);
    if (numbers.empty()) {
        state.SkipWithError("the export wrote no numbers");
    }
    std::vector<char> buffer;
    for (auto _ : state) {
        if (!write_numbers_once(numbers, buffer, floor_path)) {
            state.SkipWithError("the floor's file could not be written");
            break;
        }
    }
}

void run_import_floor(benchmark::State &state, const std::vector<std::string> &files)
{
    // Room for the largest file and one byte more, so that one read takes it whole.
    size_t largest = 0;
    for (const std::string &path : files) {
        largest = std::max(largest, read_whole(path).size());
    }
    std::vector<char> bytes(largest + 1);
    for (auto _ : state) {
        double sum = 0;
        if (!read_numbers_once(files, bytes, sum)) {
            state.SkipWithError("a file of the floor could not be read");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The LOD file of one mesh and the QX files of the QX scene, as the exports
// write them.
std::vector<std::string> write_lod_file(benchmark::State &state, const test_support::TempDir &temp,
                                        int corners)
{
    standin::reset_scene();
    HostObject *mesh = make_grid_mesh("bench001.lod", corners, add_palette_material(), nullptr);
    standin::select_objects({mesh});
    const std::string path = temp.path("bench001.lod");
    SilencedStdout silenced;
    if (standin::run_exporter("LOD", path, mesh) != 1) {
        state.SkipWithError("the LOD export that makes the file failed");
    }
    return {path};
}

std::vector<std::string> write_qx_files(benchmark::State &state, const test_support::TempDir &temp,
                                        int corners)
{
    standin::reset_scene();
    make_qx_scene(corners);
    SilencedStdout silenced;
    if (standin::run_exporter("QX", temp.path("bench.qx"), host_get_world()) != 1) {
        state.SkipWithError("the QX export that makes the files failed");
    }
    return {temp.path("bench.qx"), temp.path("bench001.lod"), temp.path("bench002.lod")};
}

void BM_MeshWriterExportLod_Floor(benchmark::State &state)
{
    const int corners = static_cast<int>(state.range(0));
    test_support::TempDir temp;
    run_export_floor(state, write_lod_file(state, temp, corners), temp.path("floor.lod"));
    report_size(state, corners);
}

void BM_MeshReaderImportLod_Floor(benchmark::State &state)
{
    const int corners = static_cast<int>(state.range(0));
    test_support::TempDir temp;
    run_import_floor(state, write_lod_file(state, temp, corners));
    report_size(state, corners);
}

void BM_QxWriterExportGroup_Floor(benchmark::State &state)
{
    const int corners = static_cast<int>(state.range(0));
    test_support::TempDir temp;
    run_export_floor(state, write_qx_files(state, temp, corners), temp.path("floor.qx"));
    report_size(state, corners + corners / 2);
}

void BM_QxReaderImportGroup_Floor(benchmark::State &state)
{
    const int corners = static_cast<int>(state.range(0));
    test_support::TempDir temp;
    run_import_floor(state, write_qx_files(state, temp, corners));
    report_size(state, corners + corners / 2);
}

// ---- The host operations themselves ----

HostObject *make_vertices(int count)
{
    standin::reset_scene();
    HostObject *object = test_support::make_object(HOST_OBJECT_PLAIN, "vertices", nullptr);
    for (int i = 0; i < count; ++i) {
        test_support::add_vertex(object, static_cast<float>(i), 0, 0);
    }
    return object;
}

HostList *vertex_list_of(HostObject *object)
{
    HostList *vertices = nullptr;
    host_object_get_contents(object, nullptr, nullptr, nullptr, &vertices, nullptr, nullptr);
    return vertices;
}

// The number of every vertex of an object, as the LOD writer asks for each
// corner.
void BM_HostListIndexVertexList(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    HostList *vertices = vertex_list_of(make_vertices(count));
    for (auto _ : state) {
        int64_t sum = 0;
        for (HostList *node = vertices; node != nullptr; node = node->next) {
            sum += list_index(vertices, node->item);
        }
        benchmark::DoNotOptimize(sum);
    }
    report_size(state, count);
}

// Builds a list of `count` items with list_add_item, then frees it.
void BM_HostListAddItem(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<int> items(static_cast<size_t>(count));
    for (auto _ : state) {
        HostList *list = nullptr;
        for (int &item : items) {
            list_add_item(&list, &item);
        }
        benchmark::DoNotOptimize(list);
        list_free(&list);
    }
    report_size(state, count);
}

void BM_HostVertexAtIndex(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    HostObject *object = make_vertices(count);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(host_object_get_vertex_at_index(object, i));
        }
    }
    report_size(state, count);
}

// The contents of every child of a group, as the preview and the QX export
// ask for each object they walk.
void BM_HostObjectGetContents(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    standin::reset_scene();
    HostObject *group = test_support::make_object(HOST_OBJECT_GROUP, "group", host_get_world());
    for (int i = 0; i < count; ++i) {
        test_support::make_object(HOST_OBJECT_PLAIN, "child", group);
    }
    HostList *children = nullptr;
    host_object_get_contents(group, nullptr, nullptr, nullptr, nullptr, nullptr, &children);
    for (auto _ : state) {
        int64_t sum = 0;
        for (HostList *node = children; node != nullptr; node = node->next) {
            int vertex_count = 0, surface_count = 0, child_count = 0;
            HostList *vertices = nullptr, *surfaces = nullptr, *grandchildren = nullptr;
            host_object_get_contents(static_cast<HostObject *>(node->item), &vertex_count,
                                     &surface_count, &child_count, &vertices, &surfaces,
                                     &grandchildren);
            sum += vertex_count + child_count;
        }
        benchmark::DoNotOptimize(sum);
    }
    report_size(state, count);
}

void doubling_sizes(benchmark::internal::Benchmark *benchmark)
{
    for (int size = SMALLEST_SIZE; size <= LARGEST_SIZE; size *= 2) {
        benchmark->Arg(size);
    }
    benchmark->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_MeshWriterExportLod)->Apply(doubling_sizes);
BENCHMARK(BM_MeshWriterExportLod_Floor)->Apply(doubling_sizes);
BENCHMARK(BM_MeshReaderImportLod)->Apply(doubling_sizes);
BENCHMARK(BM_MeshReaderImportLod_Floor)->Apply(doubling_sizes);
BENCHMARK(BM_QxWriterExportGroup)->Apply(doubling_sizes);
BENCHMARK(BM_QxWriterExportGroup_Floor)->Apply(doubling_sizes);
BENCHMARK(BM_QxReaderImportGroup)->Apply(doubling_sizes);
BENCHMARK(BM_QxReaderImportGroup_Floor)->Apply(doubling_sizes);
BENCHMARK(BM_HostListIndexVertexList)->Apply(doubling_sizes);
BENCHMARK(BM_HostListAddItem)->Apply(doubling_sizes);
BENCHMARK(BM_HostVertexAtIndex)->Apply(doubling_sizes);
BENCHMARK(BM_HostObjectGetContents)->Apply(doubling_sizes);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const char *name : {"mesh_writer", "mesh_reader", "qx_writer", "qx_reader"}) {
        std::string error;
        if (!standin::load_plugin(test_support::plugin_path(name), error)) {
            std::fprintf(stderr, "cannot load %s: %s\n", name, error.c_str());
            return 1;
        }
    }
    benchmark::AddCustomContext("stdout", STDOUT_NOTE);
    benchmark::AddCustomContext("elements",
                                "corners of the meshes (host operations: vertices, objects or "
                                "list items); sizes double");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    standin::unload_plugins();
    return 0;
}
