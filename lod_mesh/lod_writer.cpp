#include "lod_writer.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

/* The tables of the object being written, filled by one walk of the host's
 * lists that also checks them, then printed. */
typedef struct LodWriterTables {
    LodVertex source_vertices[LOD_MAX_SOURCE_VERTICES];
    TABLE_GUARD(after_source_vertices);
    int source_count;
    LodSurface surfaces[LOD_MAX_SURFACES];
    TABLE_GUARD(after_surfaces);
    int surface_count;
    LodVertex output_vertices[LOD_MAX_OUTPUT_VERTICES];
    TABLE_GUARD(after_output_vertices);
    int output_count;
    float switch_distance;
    /* What a moved object's tables are made again from: each output
     * vertex's source vertex, and each surface's flags but its axis bit. */
    int output_sources[LOD_MAX_OUTPUT_VERTICES];
    TABLE_GUARD(after_output_sources);
    unsigned int surface_flags[LOD_MAX_SURFACES];
    TABLE_GUARD(after_surface_flags);
    /* The object the tables hold whole, and the corner limit it was held to;
     * null while they hold none. */
    HostObject *collected;
    int corner_limit;
} LodWriterTables;

static LodWriterTables lod_writer_tables;

/* HOST_SURFACE_PLAIN surfaces go into the file, except those without corners: the
 * readers take every surface line's first corner number, so a line without
 * one would shift the rest of the file. A surface without corners has no
 * geometry to lose. */
int lod_is_exported_surface(HostSurface *surface)
{
    return surface_get_type(surface) == HOST_SURFACE_PLAIN && surface->corner_count > 0;
}

static const char *lod_printable_name(HostObject *object)
{
    const char *name = host_object_get_name(object);
    return name != nullptr ? name : "(null)";
}

/* ---- Collecting and checking the tables ---- */

static LodResult lod_refuse(HostObject *object, const char *reason, int limit)
{
    windows_message_dialog("can't export '%s' as a LOD file: %s %d", lod_printable_name(object),
                           reason, limit);
    return LOD_OBJECT_REFUSED;
}

static LodResult lod_refuse_not_finite(HostObject *object)
{
    windows_message_dialog("the mesh of '%s' has a vertex that is not a finite number; "
                           "it is not written",
                           lod_printable_name(object));
    return LOD_OBJECT_REFUSED;
}

static LodResult lod_refuse_because(HostObject *object, const char *reason)
{
    windows_message_dialog("can't export '%s' as a LOD file: %s", lod_printable_name(object),
                           reason);
    return LOD_OBJECT_REFUSED;
}

static LodResult lod_collect_vertices(LodWriterTables *tables, HostObject *object,
                                      HostList *vertices)
{
    tables->source_count = 0;
    for (HostList *node = vertices; node != nullptr; node = node->next) {
        if (tables->source_count == LOD_MAX_SOURCE_VERTICES) {
            return lod_refuse(object, "it has more vertices than", LOD_MAX_SOURCE_VERTICES);
        }
        const HostVertex *vertex = (const HostVertex *)node->item;
        LodVertex *source = &tables->source_vertices[tables->source_count++];
        source->x = vertex->x;
        source->y = vertex->y;
        source->z = vertex->z;
        source->nx = source->ny = source->nz = 0.0f;
        source->u = 0.0f;
        source->v = 0.0f;
    }
    return LOD_OK;
}

/* The corners of one surface into its record: each corner's vertex must be
 * one of the object's, and the list as long as the corner count. */
static LodResult lod_collect_corners(const LodWriterTables *tables, HostObject *object,
                                     HostList *vertices, HostSurface *surface, LodSurface *record)
{
    HostList *corner = surface->corners;
    for (int i = 0; i < surface->corner_count; ++i, corner = corner->next) {
        if (corner == nullptr) {
            return lod_refuse_because(object, "a surface has fewer corners than its corner count");
        }
        const SVertex *svertex = (const SVertex *)corner->item;
        int number = list_index(vertices, svertex->vertex);
        if (number < 0 || number >= tables->source_count) {
            return lod_refuse_because(object, "a surface corner is not one of its vertices");
        }
        record->vertex_numbers[i] = number;
        record->u[i] = svertex->u;
        record->v[i] = svertex->v;
    }
    record->vertex_count = surface->corner_count;
    return LOD_OK;
}

/* Colour, texture, flags and normal of one surface's record. */
static void lod_describe_surface(HostSurface *surface, LodSurface *record)
{
    HostMaterial *material = host_palette_get_material(surface->palette_index);
    record->aux_value = LOD_DEFAULT_AUX_VALUE;
    record->flags = 0;
    record->texture_index = 0;
    float colour_high = 0.0f;
    if (material != nullptr) {
        lod_parse_material_name(material->name, &record->aux_value, &record->flags);
        record->texture_index = lod_truncate_to_int(material->texture_index);
        colour_high = material->colour_high;
    }
    if (surface_get_twosided(surface) == 1) {
        record->flags |= LOD_FLAG_TWO_SIDED;
    } else {
        record->flags &= LOD_FLAG_NOT_TWO_SIDED_MASK;
    }
    record->normal_x = surface->normal_x;
    record->normal_y = surface->normal_y;
    record->normal_z = surface->normal_z;
    record->colour_word =
        lod_pack_colour_word(host_material_index_to_rgb(surface->palette_index), colour_high);
}

static LodResult lod_collect_surfaces(LodWriterTables *tables, HostObject *object,
                                      HostList *vertices, HostList *surfaces, int corner_limit)
{
    tables->surface_count = 0;
    int corner_total = 0;
    for (HostList *node = surfaces; node != nullptr; node = node->next) {
        HostSurface *surface = (HostSurface *)node->item;
        if (!lod_is_exported_surface(surface)) {
            continue;
        }
        if (tables->surface_count == LOD_MAX_SURFACES) {
            return lod_refuse(object, "it has more surfaces than", LOD_MAX_SURFACES);
        }
        if (surface->corner_count > LOD_MAX_CORNERS) {
            return lod_refuse(object, "a surface has more corners than", LOD_MAX_CORNERS);
        }
        corner_total += surface->corner_count;
        if (corner_total > corner_limit) {
            return lod_refuse(object, "its surfaces have more corners in all than", corner_limit);
        }
        LodSurface *record = &tables->surfaces[tables->surface_count];
        LodResult result = lod_collect_corners(tables, object, vertices, surface, record);
        if (result != LOD_OK) {
            return result;
        }
        lod_describe_surface(surface, record);
        tables->surface_flags[tables->surface_count] = record->flags;
        record->flags |= lod_axis_flag(record->normal_x, record->normal_y, record->normal_z);
        ++tables->surface_count;
    }
    return LOD_OK;
}

/* Every corner gets an output vertex of its own, numbered in file order. */
static void lod_expand_corners(LodWriterTables *tables)
{
    tables->output_count = 0;
    for (int s = 0; s < tables->surface_count; ++s) {
        LodSurface *record = &tables->surfaces[s];
        for (int i = 0; i < record->vertex_count; ++i) {
            LodVertex *output = &tables->output_vertices[tables->output_count];
            *output = tables->source_vertices[record->vertex_numbers[i]];
            output->u = record->u[i];
            output->v = record->v[i];
            tables->output_sources[tables->output_count] = record->vertex_numbers[i];
            record->vertex_numbers[i] = tables->output_count++;
        }
    }
}

/* Every number of the vertex lines is finite: a reader may not read "inf"
 * or "nan" back, so such a file would not open again. */
static int lod_output_is_finite(const LodWriterTables *tables)
{
    for (int i = 0; i < tables->output_count; ++i) {
        const LodVertex *vertex = &tables->output_vertices[i];
        if (!std::isfinite(vertex->x) || !std::isfinite(vertex->y) || !std::isfinite(vertex->z) ||
            !std::isfinite(vertex->u) || !std::isfinite(vertex->v)) {
            return 0;
        }
    }
    return 1;
}

/* The guards between the tables (table_guard.h), poisoned before the
 * tables' first use; they stay so. */
static void lod_guard_tables(LodWriterTables *tables)
{
#if defined(TABLE_GUARDS)
    static int guarded = 0;
    if (guarded) {
        return;
    }
    guarded = 1;
    for (int s = 0; s < LOD_MAX_SURFACES; ++s) {
        TABLE_GUARD_SET(&tables->surfaces[s], after_vertex_numbers);
        TABLE_GUARD_SET(&tables->surfaces[s], after_u);
        TABLE_GUARD_SET(&tables->surfaces[s], after_v);
    }
    TABLE_GUARD_SET(tables, after_source_vertices);
    TABLE_GUARD_SET(tables, after_surfaces);
    TABLE_GUARD_SET(tables, after_output_vertices);
    TABLE_GUARD_SET(tables, after_output_sources);
    TABLE_GUARD_SET(tables, after_surface_flags);
#else
    (void)tables;
#endif
}

/* Fills the tables from the object, or refuses it with a dialog before
 * anything could go past a table. An object without a corner to write is
 * refused too: its file would read back as no mesh at all. */
static LodResult lod_collect_object(LodWriterTables *tables, HostObject *object, int corner_limit)
{
    lod_guard_tables(tables);
    tables->collected = nullptr;
    tables->corner_limit = corner_limit;
    int vertex_count = 0, unused_count = 0, child_count = 0;
    HostList *vertices = nullptr, *surfaces = nullptr, *children = nullptr;
    host_object_get_contents(object, &vertex_count, &unused_count, &child_count, &vertices,
                             &surfaces, &children);
    if (vertex_count <= 0) {
        return lod_refuse_because(object, "it has no vertices");
    }
    LodResult result = lod_collect_vertices(tables, object, vertices);
    if (result == LOD_OK) {
        result = lod_collect_surfaces(tables, object, vertices, surfaces, corner_limit);
    }
    if (result != LOD_OK) {
        return result;
    }
    lod_expand_corners(tables);
    if (tables->output_count == 0) {
        return lod_refuse_because(object, "it has no surface with corners");
    }
    if (!lod_output_is_finite(tables)) {
        return lod_refuse_not_finite(object);
    }
    tables->switch_distance = lod_switch_distance_of(host_object_get_data(object));
    tables->collected = object;
    return LOD_OK;
}

LodResult lod_check_object(HostObject *object, int corner_limit)
{
    return lod_collect_object(&lod_writer_tables, object, corner_limit);
}

/* The tables of the object lod_check_object took, after it was moved: its
 * vertices and its surfaces' normals read again, the rest kept. Any other
 * object is collected whole, as lod_write_file does; one whose lists no
 * longer match the tables, whole to the limit it was checked to. */
static LodResult lod_collect_moved_object(LodWriterTables *tables, HostObject *object)
{
    if (tables->collected != object) {
        return lod_collect_object(tables, object, LOD_MAX_OUTPUT_VERTICES);
    }
    int vertex_count = 0, unused_count = 0, child_count = 0;
    HostList *vertices = nullptr, *surfaces = nullptr, *children = nullptr;
    host_object_get_contents(object, &vertex_count, &unused_count, &child_count, &vertices,
                             &surfaces, &children);
    int v = 0;
    for (HostList *node = vertices; node != nullptr; node = node->next, ++v) {
        if (v == tables->source_count) {
            return lod_collect_object(tables, object, tables->corner_limit);
        }
        const HostVertex *vertex = (const HostVertex *)node->item;
        tables->source_vertices[v].x = vertex->x;
        tables->source_vertices[v].y = vertex->y;
        tables->source_vertices[v].z = vertex->z;
    }
    int s = 0;
    for (HostList *node = surfaces; node != nullptr; node = node->next) {
        HostSurface *surface = (HostSurface *)node->item;
        if (!lod_is_exported_surface(surface)) {
            continue;
        }
        if (s == tables->surface_count) {
            return lod_collect_object(tables, object, tables->corner_limit);
        }
        LodSurface *record = &tables->surfaces[s];
        record->normal_x = surface->normal_x;
        record->normal_y = surface->normal_y;
        record->normal_z = surface->normal_z;
        record->flags = tables->surface_flags[s] |
                        lod_axis_flag(record->normal_x, record->normal_y, record->normal_z);
        ++s;
    }
    if (v != tables->source_count || s != tables->surface_count) {
        return lod_collect_object(tables, object, tables->corner_limit);
    }
    for (int i = 0; i < tables->output_count; ++i) {
        const LodVertex *source = &tables->source_vertices[tables->output_sources[i]];
        LodVertex *output = &tables->output_vertices[i];
        output->x = source->x;
        output->y = source->y;
        output->z = source->z;
    }
    if (!lod_output_is_finite(tables)) {
        tables->collected = nullptr;
        return lod_refuse_not_finite(object);
    }
    return LOD_OK;
}

/* ---- Printing ---- */

/* The file of the object being written, formatted whole, then written with
 * one call. */
static char lod_file_text[LOD_FILE_TEXT_SIZE];

static char *lod_put_text(char *at, const char *text, size_t length)
{
    memcpy(at, text, length);
    return at + length;
}

static char *lod_put_number(char *at, float value, char after)
{
    at += number_text_g10(at, (double)value);
    *at++ = after;
    return at;
}

static char *lod_put_int(char *at, int value, char after)
{
    at = number_text_put_int(at, value);
    *at++ = after;
    return at;
}

static char *lod_put_hex(char *at, unsigned int value, int digits, char after)
{
    at = number_text_put_hex(at, value, digits);
    *at++ = after;
    return at;
}

static char *lod_put_vertex_line(char *at, const LodVertex *vertex)
{
    at = lod_put_number(at, vertex->x, ' ');
    at = lod_put_number(at, vertex->y, ' ');
    at = lod_put_number(at, vertex->z, ' ');
    at = lod_put_number(at, vertex->nx, ' ');
    at = lod_put_number(at, vertex->ny, ' ');
    at = lod_put_number(at, vertex->nz, ' ');
    at = lod_put_number(at, vertex->u, ' ');
    at = lod_put_number(at, vertex->v, '\r');
    *at++ = '\n';
    return at;
}

static char *lod_put_surface_line(char *at, const LodSurface *record)
{
    at = lod_put_hex(at, record->colour_word, 4, ' ');
    at = lod_put_int(at, record->texture_index, ' ');
    at = lod_put_int(at, record->vertex_count, ' ');
    at = lod_put_int(at, record->aux_value, ' ');
    at = lod_put_hex(at, record->flags, 2, ' ');
    at = lod_put_number(at, record->normal_x, ' ');
    at = lod_put_number(at, record->normal_y, ' ');
    at = lod_put_number(at, record->normal_z, ' ');
    for (int i = 0; i < record->vertex_count; ++i) {
        at = lod_put_int(at, record->vertex_numbers[i], ' ');
    }
    return lod_put_text(at, "\r\n", 2);
}

/* The whole file into lod_file_text; its length. The tables' limits keep it
 * within LOD_FILE_TEXT_SIZE. */
static size_t lod_format_shape(const LodWriterTables *tables)
{
    static const char HEADER[] = "1 LODShape\r\n1\r\n";
    char *at = lod_put_text(lod_file_text, HEADER, sizeof HEADER - 1);
    at += number_text_f6(at, tables->switch_distance);
    at = lod_put_text(at, "\r\n", 2);
    at = lod_put_int(at, tables->output_count, '\r');
    *at++ = '\n';
    for (int i = 0; i < tables->output_count; ++i) {
        at = lod_put_vertex_line(at, &tables->output_vertices[i]);
    }
    at = lod_put_int(at, tables->surface_count, '\r');
    *at++ = '\n';
    for (int s = 0; s < tables->surface_count; ++s) {
        at = lod_put_surface_line(at, &tables->surfaces[s]);
    }
    return (size_t)(at - lod_file_text);
}

/* The standard-output lines of one object, then its file. */
static void lod_output_object(FILE *stream, const LodWriterTables *tables, HostObject *object,
                              const char *vertex_message)
{
    /* "outputing" is kept as the target system writes it. */
    printf("outputing %s\n", lod_printable_name(object));
    for (int i = 0; i < tables->source_count; ++i) {
        fputs(vertex_message, stdout);
    }
    fwrite(lod_file_text, 1, lod_format_shape(tables), stream);
}

/* Writes the collected tables of object at path. */
static LodResult lod_write_tables(const char *path, const LodWriterTables *tables,
                                  HostObject *object, const char *vertex_message)
{
    FILE *stream = fopen(path, "wb");
    if (stream == nullptr) {
        windows_message_dialog("can't open file '%s' for writing", path);
        return LOD_CANNOT_OPEN;
    }
    lod_output_object(stream, tables, object, vertex_message);
    /* Flushed here: some C libraries' fclose does not report a failed last write. */
    const int stream_failed = fflush(stream) != 0 || ferror(stream);
    if (fclose(stream) != 0 || stream_failed) {
        windows_message_dialog("error writing file '%s'", path);
        return LOD_WRITE_ERROR;
    }
    return LOD_OK;
}

/* An import reads a texture index as unsigned: a negative one (or one that
 * no int holds, written as the smallest int) comes back as another. The
 * file keeps it as it stands; the dialog says what does not come back. */
static LodResult lod_report_texture_indices(const LodWriterTables *tables, HostObject *object)
{
    for (int i = 0; i < tables->surface_count; ++i) {
        if (tables->surfaces[i].texture_index < 0) {
            windows_message_dialog("the mesh of '%s' has a surface whose texture index %d is "
                                   "outside the 0 to %d an import reads back; it is written as "
                                   "it stands",
                                   lod_printable_name(object), tables->surfaces[i].texture_index,
                                   INT_MAX);
            return LOD_WRITTEN_WITH_LOSS;
        }
    }
    return LOD_OK;
}

LodResult lod_write_file(const char *path, HostObject *object, const char *vertex_message)
{
    LodWriterTables *tables = &lod_writer_tables;
    const LodResult collected = lod_collect_object(tables, object, LOD_MAX_OUTPUT_VERTICES);
    if (collected != LOD_OK) {
        return collected; /* refused with a dialog; an earlier file of that name is kept */
    }
    const LodResult written = lod_write_tables(path, tables, object, vertex_message);
    if (written != LOD_OK) {
        return written;
    }
    return lod_report_texture_indices(tables, object);
}

LodResult lod_write_moved_file(const char *path, HostObject *object, const char *vertex_message)
{
    LodWriterTables *tables = &lod_writer_tables;
    const LodResult result = lod_collect_moved_object(tables, object);
    if (result != LOD_OK) {
        return result;
    }
    return lod_write_tables(path, tables, object, vertex_message);
}
