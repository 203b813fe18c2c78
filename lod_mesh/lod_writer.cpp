#include "lod_writer.h"

#ifndef LOD_VERTEX_MESSAGE
#error "define LOD_VERTEX_MESSAGE, the deliverable's per-vertex message (see lod_writer.h)"
#endif

static LodVertex lod_source_vertices[LOD_MAX_SOURCE_VERTICES];
static LodSurface lod_surfaces[LOD_MAX_SURFACES];
static int lod_surface_count;
static LodVertex lod_output_vertices[LOD_MAX_OUTPUT_VERTICES];
/* The object that the last check passed: its caller writes it next, and the
 * writer need not walk every corner of it a second time. */
static HostObject *lod_checked_object;

/* Surfaces of type 0 go into the file, except those without corners: the
 * readers take every surface line's first corner number, so a line without
 * one would shift the rest of the file. A surface without corners has no
 * geometry to lose. */
static int is_exported_surface(HostSurface *surface)
{
    return surface_get_type(surface) == 0 && surface->corner_count > 0;
}

static const char *printable_name(HostObject *object)
{
    const char *name = host_object_get_name(object);
    return name != NULL ? name : "(null)";
}

/* ---- Checking the object against the tables ---- */

static int refuse(HostObject *object, const char *reason, int limit)
{
    windows_message_dialog("can't export '%s' as a LOD file: %s %d", printable_name(object),
                           reason, limit);
    return 0;
}

static int refuse_corner(HostObject *object, const char *reason)
{
    windows_message_dialog("can't export '%s' as a LOD file: %s", printable_name(object), reason);
    return 0;
}

static int lod_check_tables(HostObject *object)
{
    int vertex_count = 0, unused_count = 0, child_count = 0;
    HostList *vertices = NULL, *surfaces = NULL, *children = NULL;
    host_object_get_contents(object, &vertex_count, &unused_count, &child_count, &vertices,
                             &surfaces, &children);
    if (vertex_count <= 0)
        return 1; /* nothing is written */

    int listed_vertices = 0;
    for (HostList *node = vertices; node != NULL; node = node->next) {
        if (++listed_vertices > LOD_MAX_SOURCE_VERTICES)
            return refuse(object, "it has more vertices than", LOD_MAX_SOURCE_VERTICES);
    }

    int surface_count = 0;
    int corner_total = 0;
    for (HostList *node = surfaces; node != NULL; node = node->next) {
        HostSurface *surface = (HostSurface *)node->item;
        if (!is_exported_surface(surface))
            continue;
        if (++surface_count > LOD_MAX_SURFACES)
            return refuse(object, "it has more surfaces than", LOD_MAX_SURFACES);
        if (surface->corner_count > LOD_MAX_CORNERS)
            return refuse(object, "a surface has more corners than", LOD_MAX_CORNERS);
        corner_total += surface->corner_count;
        if (corner_total > LOD_MAX_OUTPUT_VERTICES)
            return refuse(object, "its surfaces have more corners in all than",
                          LOD_MAX_OUTPUT_VERTICES);
        HostList *corner = surface->corners;
        for (int i = 0; i < surface->corner_count; i++, corner = corner->next) {
            if (corner == NULL)
                return refuse_corner(object, "a surface has fewer corners than its corner count");
            const SVertex *svertex = (const SVertex *)corner->item;
            int number = list_index(vertices, svertex->vertex);
            if (number < 0 || number >= listed_vertices)
                return refuse_corner(object, "a surface corner is not one of its vertices");
        }
    }
    return 1;
}

int lod_check_object(HostObject *object)
{
    lod_checked_object = lod_check_tables(object) ? object : NULL;
    return lod_checked_object != NULL;
}

/* ---- Collecting the tables ---- */

static void copy_lod_vertex(LodVertex *destination, const LodVertex *source)
{
    destination->x = source->x;
    destination->y = source->y;
    destination->z = source->z;
    destination->nx = source->nx;
    destination->ny = source->ny;
    destination->nz = source->nz;
    destination->u = source->u;
    destination->v = source->v;
}

static void lod_add_surface(HostList *vertices, HostSurface *surface)
{
    LodSurface *record = &lod_surfaces[lod_surface_count];
    HostMaterial *material = host_palette_get_material(surface->palette_index);

    record->vertex_count = surface->corner_count;
    record->aux_value = LOD_DEFAULT_AUX_VALUE;
    record->flags = 0;
    record->texture_index = 0;
    float colour_high = 0.0f;
    if (material != NULL) {
        lod_parse_material_name(material->name, &record->aux_value, &record->flags);
        record->texture_index = lod_truncate_to_int(material->texture_index);
        colour_high = material->colour_high;
    }
    if (surface_get_twosided(surface) == 1)
        record->flags |= LOD_FLAG_TWO_SIDED;
    else
        record->flags &= 0x7F;
    record->normal_x = surface->normal_x;
    record->normal_y = surface->normal_y;
    record->normal_z = surface->normal_z;

    HostList *corner = surface->corners;
    for (int i = 0; i < record->vertex_count; i++, corner = corner->next) {
        const SVertex *svertex = (const SVertex *)corner->item;
        record->vertex_numbers[i] = list_index(vertices, svertex->vertex);
        record->u[i] = svertex->u;
        record->v[i] = svertex->v;
    }
    record->colour_word =
        lod_pack_colour_word(host_material_index_to_rgb(surface->palette_index), colour_high);
    lod_surface_count++;
}

/* Every corner gets an output vertex of its own, numbered in file order. */
static int expand_corners(void)
{
    int output_count = 0;
    for (int s = 0; s < lod_surface_count; s++) {
        LodSurface *record = &lod_surfaces[s];
        for (int i = 0; i < record->vertex_count; i++) {
            LodVertex *output = &lod_output_vertices[output_count];
            copy_lod_vertex(output, &lod_source_vertices[record->vertex_numbers[i]]);
            output->u = record->u[i];
            output->v = record->v[i];
            record->vertex_numbers[i] = output_count++;
        }
    }
    return output_count;
}

/* ---- Printing ---- */

static void print_number(FILE *stream, float value, const char *after)
{
    char text[NUMBER_TEXT_G10_SIZE];
    number_text_g10(text, (double)value);
    fputs(text, stream);
    fputs(after, stream);
}

static void print_vertex_line(FILE *stream, const LodVertex *vertex)
{
    print_number(stream, vertex->x, " ");
    print_number(stream, vertex->y, " ");
    print_number(stream, vertex->z, " ");
    print_number(stream, vertex->nx, " ");
    print_number(stream, vertex->ny, " ");
    print_number(stream, vertex->nz, " ");
    print_number(stream, vertex->u, " ");
    print_number(stream, vertex->v, "\r\n");
}

static void print_surface_line(FILE *stream, const LodSurface *record)
{
    fprintf(stream, "%.4x %d %d %d %.2x ", record->colour_word, record->texture_index,
            record->vertex_count, record->aux_value, record->flags);
    print_number(stream, record->normal_x, " ");
    print_number(stream, record->normal_y, " ");
    print_number(stream, record->normal_z, " ");
    for (int i = 0; i < record->vertex_count; i++)
        fprintf(stream, "%d ", record->vertex_numbers[i]);
    fputs("\r\n", stream);
}

static int lod_write_shape(FILE *stream, HostList *vertices, HostList *surfaces, float distance)
{
    HostList *exported = NULL;
    for (HostList *node = surfaces; node != NULL; node = node->next) {
        if (is_exported_surface((HostSurface *)node->item))
            list_add_item(&exported, node->item);
    }
    for (HostList *node = exported; node != NULL; node = node->next)
        lod_add_surface(vertices, (HostSurface *)node->item);
    list_free(&exported);

    for (int s = 0; s < lod_surface_count; s++) {
        LodSurface *record = &lod_surfaces[s];
        record->flags |= lod_axis_flag(record->normal_x, record->normal_y, record->normal_z);
    }
    int output_count = expand_corners();

    char distance_text[NUMBER_TEXT_F6_SIZE];
    number_text_f6(distance_text, distance);
    fprintf(stream, "1 LODShape\r\n1\r\n%s\r\n%d\r\n", distance_text, output_count);
    for (int i = 0; i < output_count; i++)
        print_vertex_line(stream, &lod_output_vertices[i]);
    fprintf(stream, "%d\r\n", lod_surface_count);
    for (int s = 0; s < lod_surface_count; s++)
        print_surface_line(stream, &lod_surfaces[s]);
    return ferror(stream) ? 0 : 1;
}

int lod_output_object(FILE *stream, HostObject *object)
{
    printf("outputing %s\n", printable_name(object));

    int vertex_count = 0, unused_count = 0, child_count = 0;
    HostList *vertices = NULL, *surfaces = NULL, *children = NULL;
    host_object_get_contents(object, &vertex_count, &unused_count, &child_count, &vertices,
                             &surfaces, &children);
    if (vertex_count <= 0)
        return 1;
    const int checked = object == lod_checked_object;
    lod_checked_object = NULL;
    if (!checked && !lod_check_tables(object))
        return 0;

    int i = 0;
    for (HostList *node = vertices; node != NULL; node = node->next, i++) {
        const HostVertex *vertex = (const HostVertex *)node->item;
        LodVertex *source = &lod_source_vertices[i];
        source->x = vertex->x;
        source->y = vertex->y;
        source->z = vertex->z;
        source->nx = source->ny = source->nz = 0.0f;
        fputs(LOD_VERTEX_MESSAGE, stdout);
        source->u = 0.0f;
        source->v = 0.0f;
    }
    lod_surface_count = 0;
    float distance = lod_switch_distance_of(host_object_get_data(object));
    return lod_write_shape(stream, vertices, surfaces, distance);
}
