#include "lod_reader.h"

#include <stdio.h>
#include <string.h>

static_assert(LOD_HEADER_WORD_SIZE == 256, "the header scan width is LOD_HEADER_WORD_SIZE - 1");

static LodResult lod_read_header(FILE *stream, float *switch_distance)
{
    char word[LOD_HEADER_WORD_SIZE];
    if (fscanf(stream, "1 %255s\n", word) != 1 || strcmp(word, "LODShape") != 0)
        return LOD_NOT_LOD_FILE;
    (void)fscanf(stream, "1\n"); /* the second line is not tested */
    if (fscanf(stream, "%f\n", switch_distance) != 1)
        return LOD_BAD_DISTANCE;
    return LOD_OK;
}

static LodResult lod_read_count(FILE *stream, int capacity, int *count)
{
    if (fscanf(stream, "%d\n", count) != 1)
        return LOD_BAD_ITEM;
    if (*count < 0)
        return LOD_NEGATIVE_COUNT;
    if (*count > capacity)
        return LOD_COUNT_BEYOND_TABLE;
    return LOD_OK;
}

static LodResult lod_read_vertex(FILE *stream, LodVertex *vertex)
{
    if (fscanf(stream, "%f %f %f %f %f %f %f %f\n", &vertex->x, &vertex->y, &vertex->z, &vertex->nx,
               &vertex->ny, &vertex->nz, &vertex->u, &vertex->v) != 8)
        return LOD_BAD_ITEM;
    return LOD_OK;
}

/* Reads one surface line. Its corners are the vertices first_vertex on, so
 * they must lie within the vertex_count vertices read; the further corner
 * numbers of the line are read and dropped. */
static LodResult lod_read_surface(FILE *stream, int vertex_count, LodReadSurface *surface)
{
    int texture_index = 0;
    if (fscanf(stream, "%x %d %d %d %x %f %f %f %d", &surface->colour_word, &texture_index,
               &surface->vertex_count, &surface->aux_value, &surface->flags, &surface->normal_x,
               &surface->normal_y, &surface->normal_z, &surface->first_vertex) != 9)
        return LOD_BAD_ITEM;
    surface->texture_index = (unsigned int)texture_index;
    if (surface->vertex_count > 0 &&
        (surface->first_vertex < 0 || surface->vertex_count > vertex_count ||
         surface->first_vertex > vertex_count - surface->vertex_count))
        return LOD_CORNERS_PAST_VERTICES;
    for (int corner = 1; corner < surface->vertex_count; corner++) {
        int dropped = 0;
        if (fscanf(stream, "%d", &dropped) != 1)
            return LOD_BAD_ITEM;
    }
    (void)fscanf(stream, "\n");
    return LOD_OK;
}

/* The vertex and surface tables after line 3; the counts are set only when
 * both tables are read whole. */
static LodResult lod_read_tables(FILE *stream, LodReadTables *tables)
{
    int vertices_in_file = 0;
    LodResult result = lod_read_count(stream, tables->vertex_capacity, &vertices_in_file);
    for (int i = 0; result == LOD_OK && i < vertices_in_file; i++)
        result = lod_read_vertex(stream, &tables->vertices[i]);
    int surfaces_in_file = 0;
    if (result == LOD_OK)
        result = lod_read_count(stream, tables->surface_capacity, &surfaces_in_file);
    for (int i = 0; result == LOD_OK && i < surfaces_in_file; i++)
        result = lod_read_surface(stream, vertices_in_file, &tables->surfaces[i]);
    if (result == LOD_OK) {
        tables->vertex_count = vertices_in_file;
        tables->surface_count = surfaces_in_file;
    }
    return result;
}

LodResult lod_read_file(const char *path, LodReadTables *tables)
{
    tables->vertex_count = 0;
    tables->surface_count = 0;
    tables->switch_distance = LOD_DEFAULT_SWITCH_DISTANCE;
    FILE *stream = fopen(path, "r");
    if (stream == nullptr)
        return LOD_CANNOT_OPEN;
    LodResult result = lod_read_header(stream, &tables->switch_distance);
    if (result == LOD_OK)
        result = lod_read_tables(stream, tables);
    fclose(stream);
    return result;
}

void lod_show_not_lod_file(const char *path)
{
    windows_message_dialog("file %s is not a LOD file - 'LODShape' header not found", path);
}

void lod_name_object(HostObject *object, const char *path, float switch_distance)
{
    char key[LOD_KEY_TEXT_SIZE];
    lod_switch_key_text(key, switch_distance);
    object_set_userdata(object, key);
    /* Only '/' separates; the host copies the name, so no copy is kept here. */
    const char *last_slash = strrchr(path, '/');
    object_set_name(object, last_slash != nullptr ? last_slash + 1 : path);
}

/* The surfaces of the object being built, coloured before the object is
 * made, so that a material the host refuses leaves no object behind. */
static HostSurface *lod_new_surfaces[LOD_BUILD_MAX_SURFACES];

/* A new surface with its own palette material; null when the host gives no
 * surface or does not take the material's palette index (a full palette, the
 * surface's index field being 16 bits wide). */
static HostSurface *lod_new_coloured_surface(const LodReadSurface *record)
{
    HostSurface *surface = new_surface();
    if (surface == nullptr)
        return nullptr;
    int palette_index = 0;
    HostMaterial *material = new_material_rgb(lod_unpack_rgb(record->colour_word));
    if (material != nullptr) {
        for (int i = 4; i < HOST_MATERIAL_COLOUR_WORDS; i++)
            material->colour[i] = 0;
        material->texture_index = (float)record->texture_index;
        material->colour_high = lod_unpack_colour_high(record->colour_word);
        palette_index = host_palette_get_new_material_index(material);
        HostMaterial *in_palette = host_palette_get_material(palette_index);
        /* "%d,%d,%.2x" */
        static_assert(2 * (NUMBER_TEXT_INT_LONGEST + 1) + 2 < LOD_MATERIAL_NAME_SIZE,
                      "two ints, a byte in hexadecimal, the commas and the terminator");
        char name[LOD_MATERIAL_NAME_SIZE];
        char *end = number_text_put_int(name, palette_index);
        *end++ = ',';
        end = number_text_put_int(end, record->aux_value);
        *end++ = ',';
        end = number_text_put_hex(end, record->flags & LOD_FLAG_NAME_MASK, 2);
        *end = '\0';
        if (in_palette != nullptr)
            host_material_set_name(in_palette, name);
    }
    surface_set_col(surface, palette_index);
    if (palette_index < 0 || surface->palette_index != palette_index)
        return nullptr;
    return surface;
}

static void lod_add_corners(HostObject *object, HostSurface *surface, const LodVertex *vertices,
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

LodResult lod_build_object(const LodReadTables *tables, HostObject **object)
{
    *object = nullptr;
    if (tables->surface_count > LOD_BUILD_MAX_SURFACES)
        return LOD_COUNT_BEYOND_TABLE;
    for (int i = 0; i < tables->surface_count; i++) {
        lod_new_surfaces[i] = lod_new_coloured_surface(&tables->surfaces[i]);
        if (lod_new_surfaces[i] == nullptr)
            return LOD_SURFACE_REFUSED;
    }
    HostObject *built = new_object(0);
    if (built == nullptr)
        return LOD_NO_OBJECT;
    for (int i = 0; i < tables->vertex_count; i++) {
        HostPoint point = {tables->vertices[i].x, tables->vertices[i].y, tables->vertices[i].z};
        object_add_new_vertex(built, &point);
    }
    for (int i = 0; i < tables->surface_count; i++)
        lod_add_corners(built, lod_new_surfaces[i], tables->vertices, &tables->surfaces[i]);
    *object = built;
    return LOD_OK;
}
