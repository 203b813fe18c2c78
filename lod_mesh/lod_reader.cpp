#include "lod_reader.h"

#include <string.h>

int lod_read_header(FILE *stream, float *switch_distance)
{
    char word[LOD_HEADER_WORD_SIZE];
    /* The width keeps a long word inside the buffer; it then fails the test. */
    if (fscanf(stream, "1 %255s\n", word) != 1 || strcmp(word, "LODShape") != 0)
        return 0;
    (void)fscanf(stream, "1\n"); /* the second line is not tested */
    if (fscanf(stream, "%f\n", switch_distance) != 1) {
        /* Nothing after a broken distance can be trusted: leaving the stream
         * at its end makes the table reading fail. */
        *switch_distance = LOD_DEFAULT_SWITCH_DISTANCE;
        fseek(stream, 0, SEEK_END);
        (void)fgetc(stream);
    }
    return 1;
}

static int read_count(FILE *stream, int capacity, int *count)
{
    return fscanf(stream, "%d\n", count) == 1 && *count >= 0 && *count <= capacity;
}

static int read_vertex(FILE *stream, LodVertex *vertex)
{
    return fscanf(stream, "%f %f %f %f %f %f %f %f\n", &vertex->x, &vertex->y, &vertex->z,
                  &vertex->nx, &vertex->ny, &vertex->nz, &vertex->u, &vertex->v) == 8;
}

/* Reads one surface line. Its corners are the vertices first_vertex on, so
 * they must lie within the vertex_count vertices read; the further corner
 * numbers of the line are read and dropped. */
static int read_surface(FILE *stream, int vertex_count, LodReadSurface *surface)
{
    int texture_index = 0;
    if (fscanf(stream, "%x %d %d %d %x %f %f %f %d", &surface->colour_word, &texture_index,
               &surface->vertex_count, &surface->aux_value, &surface->flags, &surface->normal_x,
               &surface->normal_y, &surface->normal_z, &surface->first_vertex) != 9)
        return 0;
    surface->texture_index = (unsigned int)texture_index;
    if (surface->vertex_count > 0 &&
        (surface->first_vertex < 0 || surface->vertex_count > vertex_count ||
         surface->first_vertex > vertex_count - surface->vertex_count))
        return 0;
    for (int corner = 1; corner < surface->vertex_count; corner++) {
        int dropped = 0;
        if (fscanf(stream, "%d", &dropped) != 1)
            return 0;
    }
    (void)fscanf(stream, "\n");
    return 1;
}

int lod_read_tables(FILE *stream, LodVertex *vertices, int vertex_capacity, int *vertex_count,
                    LodReadSurface *surfaces, int surface_capacity, int *surface_count)
{
    *vertex_count = 0;
    *surface_count = 0;
    int vertices_in_file = 0;
    if (!read_count(stream, vertex_capacity, &vertices_in_file))
        return 0;
    for (int i = 0; i < vertices_in_file; i++) {
        if (!read_vertex(stream, &vertices[i]))
            return 0;
    }
    int surfaces_in_file = 0;
    if (!read_count(stream, surface_capacity, &surfaces_in_file))
        return 0;
    for (int i = 0; i < surfaces_in_file; i++) {
        if (!read_surface(stream, vertices_in_file, &surfaces[i]))
            return 0;
    }
    *vertex_count = vertices_in_file;
    *surface_count = surfaces_in_file;
    return 1;
}

/* The surfaces of the object being built, coloured before the object is
 * made, so that a material the host refuses leaves no object behind. */
static HostSurface *lod_new_surfaces[LOD_BUILD_MAX_SURFACES];

/* A new surface with its own palette material; null when the host gives no
 * surface or does not take the material's palette index (a full palette, the
 * surface's index field being 16 bits wide). */
static HostSurface *new_coloured_surface(const LodReadSurface *record)
{
    HostSurface *surface = new_surface();
    if (surface == NULL)
        return NULL;
    int palette_index = 0;
    HostMaterial *material = new_material_rgb(lod_unpack_rgb(record->colour_word));
    if (material != NULL) {
        for (int i = 4; i < HOST_MATERIAL_COLOUR_WORDS; i++)
            material->colour[i] = 0;
        material->texture_index = (float)record->texture_index;
        material->colour_high = lod_unpack_colour_high(record->colour_word);
        palette_index = host_palette_get_new_material_index(material);
        HostMaterial *in_palette = host_palette_get_material(palette_index);
        char name[LOD_MATERIAL_NAME_SIZE];
        int length = snprintf(name, sizeof name, "%d,%d,%.2x", palette_index, record->aux_value,
                              record->flags & LOD_FLAG_NAME_MASK);
        if (in_palette != NULL && length > 0 && length < (int)sizeof name)
            host_material_set_name(in_palette, name);
    }
    surface_set_col(surface, palette_index);
    if (palette_index < 0 || surface->palette_index != palette_index)
        return NULL;
    return surface;
}

static void add_surface(HostObject *object, HostSurface *surface, const LodVertex *vertices,
                        const LodReadSurface *record)
{
    for (int j = 0; j < record->vertex_count; j++) {
        int number = record->first_vertex + j;
        surface_add_vertex(surface, host_object_get_vertex_at_index(object, number),
                           vertices[number].u, vertices[number].v);
    }
    surface_set_twosided(surface, (record->flags & LOD_FLAG_TWO_SIDED) ? 1 : 0);
    surface->normal_x = record->normal_x;
    surface->normal_y = record->normal_y;
    surface->normal_z = record->normal_z;
    object_add_surface(object, surface);
}

HostObject *lod_build_object(const LodVertex *vertices, int vertex_count,
                             const LodReadSurface *surfaces, int surface_count,
                             int *material_refused)
{
    *material_refused = 0;
    if (surface_count > LOD_BUILD_MAX_SURFACES)
        return NULL;
    for (int i = 0; i < surface_count; i++) {
        lod_new_surfaces[i] = new_coloured_surface(&surfaces[i]);
        if (lod_new_surfaces[i] == NULL) {
            *material_refused = 1;
            return NULL;
        }
    }
    HostObject *object = new_object(0);
    if (object == NULL)
        return NULL;
    for (int i = 0; i < vertex_count; i++) {
        HostPoint point = {vertices[i].x, vertices[i].y, vertices[i].z};
        object_add_new_vertex(object, &point);
    }
    for (int i = 0; i < surface_count; i++)
        add_surface(object, lod_new_surfaces[i], vertices, &surfaces[i]);
    return object;
}

void lod_switch_key_text(char *out, float distance)
{
    static const char key[] = "lodGate_2=";
    memcpy(out, key, sizeof key - 1);
    number_text_g10(out + sizeof key - 1, (double)distance);
}
