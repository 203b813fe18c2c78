#include "lod_reader.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>

static_assert(LOD_HEADER_WORD_SIZE == 256, "the header scan width is LOD_HEADER_WORD_SIZE - 1");

/* Notes where reading stopped and passes the result on. */
static LodResult lod_failed(LodReadTables *tables, LodResult result, LodRecord record, int number)
{
    if (result != LOD_OK) {
        tables->failed_record = record;
        tables->failed_number = number;
    }
    return result;
}

static LodResult lod_read_header(FILE *stream, float *switch_distance)
{
    char word[LOD_HEADER_WORD_SIZE];
    if (fscanf(stream, "1 %255s\n", word) != 1 || strcmp(word, "LODShape") != 0) {
        return LOD_NOT_LOD_FILE;
    }
    (void)fscanf(stream, "1\n"); /* the second line is not tested */
    if (fscanf(stream, "%f\n", switch_distance) != 1) {
        return LOD_BAD_DISTANCE;
    }
    return LOD_OK;
}

/* ---- The body of a file, after its header ----
 *
 * Read in blocks. A number whose text is plain (decimal digits, a '-' sign at
 * most, for a real number a point and an exponent, and white space or the
 * end of the file right after it) is converted with from_chars where it
 * lies in the block. Any other text is read with the fscanf conversion that
 * reads it from the file as a whole stream, from a second stream of the same
 * file at the same place; how far that read went moves the block on. So a
 * file reads exactly as with fscanf alone, item after item. Places are
 * counted in the characters the streams give: in text mode on Windows these
 * are not the file's bytes (no CR before LF, nothing from Ctrl-Z on), so no
 * place comes from ftell. */

typedef struct LodBody {
    FILE *stream;                /* read in blocks from the body's start */
    const char *path;            /* for the second stream */
    FILE *scanf_stream;          /* the second stream, once a text needs fscanf */
    unsigned long long scanf_at; /* characters of the body before scanf_stream's place */
    unsigned long long block_at; /* characters of the body before the block */
    size_t length;               /* characters in the block */
    size_t next;                 /* the first not yet read */
    int stream_ended;            /* the stream gave all it had */
    int stream_failed;           /* ... because reading failed */
    int point_is_dot;            /* the locale's decimal point is '.', as from_chars's */
    LodReadBlocks *blocks;       /* the caller's */
} LodBody;

typedef enum LodItemKind { LOD_ITEM_FLOAT, LOD_ITEM_INT, LOD_ITEM_HEX } LodItemKind;

typedef union LodNumber {
    float real;
    int integer;
    unsigned int bits;
} LodNumber;
static_assert(sizeof(LodNumber) == sizeof(float) && sizeof(LodNumber) == sizeof(int),
              "each kind of number fills the whole union");

/* A number is converted once this many characters lie ahead of it in the
 * block, or the file ends sooner, so that the block's end cuts no number the
 * writer writes. */
enum { LOD_READ_LOOKAHEAD = 2 * NUMBER_TEXT_G10_SIZE };

/* The white space of every locale. */
static int lod_is_blank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

static void lod_body_start(LodBody *body, FILE *stream, const char *path, LodReadBlocks *blocks)
{
    body->blocks = blocks;
    body->stream = stream;
    body->path = path;
    body->scanf_stream = nullptr;
    body->scanf_at = 0;
    body->block_at = 0;
    body->length = 0;
    body->next = 0;
    body->stream_ended = 0;
    body->stream_failed = 0;
    body->point_is_dot = strcmp(localeconv()->decimal_point, ".") == 0;
}

static void lod_body_end(LodBody *body)
{
    if (body->scanf_stream != nullptr) {
        fclose(body->scanf_stream);
    }
}

/* Moves what is not yet read to the block's start and reads behind it.
 * Returns 0 when nothing more came. */
static int lod_body_fill(LodBody *body)
{
    const size_t unread = body->length - body->next;
    memmove(body->blocks->body, body->blocks->body + body->next, unread);
    body->block_at += body->next;
    body->length = unread;
    body->next = 0;
    if (body->stream_ended || unread == LOD_READ_BLOCK_SIZE) {
        return 0;
    }
    const size_t wanted = LOD_READ_BLOCK_SIZE - unread;
    const size_t got = fread(body->blocks->body + unread, 1, wanted, body->stream);
    body->length += got;
    if (got < wanted) {
        body->stream_ended = 1;
        body->stream_failed = ferror(body->stream) != 0;
    }
    return got > 0;
}

/* Past white space to the next item; 0 when the body has none. */
static int lod_body_skip_blanks(LodBody *body)
{
    for (;;) {
        while (body->next < body->length && lod_is_blank(body->blocks->body[body->next])) {
            ++body->next;
        }
        if (body->next < body->length) {
            return 1;
        }
        if (!lod_body_fill(body)) {
            return 0;
        }
    }
}

/* from_chars of one number at start; where it stopped, or null when the text
 * there is no number that from_chars and fscanf read alike. */
static inline const char *lod_convert(LodItemKind kind, const char *start, const char *end,
                                      int point_is_dot, LodNumber *number)
{
    std::from_chars_result converted;
    if (kind == LOD_ITEM_FLOAT) {
        /* from_chars also takes "inf" and "nan"; scanf's reading of them is
         * left to scanf. */
        const char *first = start < end && *start == '-' ? start + 1 : start;
        if (first == end || !((*first >= '0' && *first <= '9') || *first == '.')) {
            return nullptr;
        }
        converted = std::from_chars(start, end, number->real);
        if (!point_is_dot && converted.ec == std::errc() &&
            memchr(start, '.', (size_t)(converted.ptr - start)) != nullptr) {
            return nullptr;
        }
    } else if (kind == LOD_ITEM_INT) {
        converted = std::from_chars(start, end, number->integer);
    } else {
        converted = std::from_chars(start, end, number->bits, 16);
    }
    return converted.ec == std::errc() ? converted.ptr : nullptr;
}

/* lod_body_plain where the block ends soon after the item or the item is
 * no plain number. */
static int lod_body_plain_near_end(LodBody *body, LodItemKind kind, LodNumber *number)
{
    if (!lod_body_skip_blanks(body)) {
        return -1;
    }
    if (body->length - body->next < LOD_READ_LOOKAHEAD) {
        lod_body_fill(body);
    }
    for (;;) {
        const char *start = body->blocks->body + body->next;
        const char *end = body->blocks->body + body->length;
        const char *stop = lod_convert(kind, start, end, body->point_is_dot, number);
        if (stop == nullptr) {
            return 0;
        }
        if (stop < end || body->stream_ended) {
            if (stop == end && body->stream_failed) {
                return -1;
            }
            if (stop < end && !lod_is_blank(*stop)) {
                return 0;
            }
            body->next = (size_t)(stop - body->blocks->body);
            return 1;
        }
        /* The number may go on past the block: read on, unless the block is
         * that one number already. */
        if (body->next == 0 && body->length == LOD_READ_BLOCK_SIZE) {
            return 0;
        }
        lod_body_fill(body);
    }
}

/* The next item when it is a plain number: 1 with the number, the block
 * moved past it. 0 when it is some other text, at the block's next
 * character; -1 when the body has no more item or reading failed. */
static inline int lod_body_plain(LodBody *body, LodItemKind kind, LodNumber *number)
{
    const char *start = body->blocks->body + body->next;
    const char *const end = body->blocks->body + body->length;
    while (start < end && lod_is_blank(*start)) {
        ++start;
    }
    body->next = (size_t)(start - body->blocks->body);
    if (end - start >= LOD_READ_LOOKAHEAD) {
        const char *stop = lod_convert(kind, start, end, body->point_is_dot, number);
        if (stop != nullptr && stop < end && lod_is_blank(*stop)) {
            body->next = (size_t)(stop - body->blocks->body);
            return 1;
        }
    }
    return lod_body_plain_near_end(body, kind, number);
}

/* The second stream at the block's next character: opened with its header
 * read as the first stream's was, then moved on. Null when that fails. */
static FILE *lod_body_scanf_stream(LodBody *body)
{
    if (body->scanf_stream == nullptr) {
        float switch_distance = 0.0f;
        FILE *stream = fopen(body->path, "r");
        if (stream == nullptr) {
            return nullptr;
        }
        if (lod_read_header(stream, &switch_distance) != LOD_OK) {
            fclose(stream);
            return nullptr;
        }
        body->scanf_stream = stream;
    }
    const unsigned long long at = body->block_at + body->next;
    while (body->scanf_at < at) {
        unsigned long long wanted = at - body->scanf_at;
        if (wanted > sizeof body->blocks->skip) {
            wanted = sizeof body->blocks->skip;
        }
        const size_t got = fread(body->blocks->skip, 1, (size_t)wanted, body->scanf_stream);
        body->scanf_at += got;
        if (got < wanted) {
            return nullptr;
        }
    }
    return body->scanf_stream;
}

/* After fscanf read consumed characters from the second stream: both move
 * past them, the block read on where they reach beyond it. */
static int lod_body_scanned(LodBody *body, int consumed)
{
    if (consumed < 0) {
        return 0;
    }
    body->scanf_at += (unsigned int)consumed;
    unsigned long long block_end = body->block_at + body->length;
    if (body->scanf_at <= block_end) {
        body->next = (size_t)(body->scanf_at - body->block_at);
        return 1;
    }
    while (block_end < body->scanf_at) {
        unsigned long long wanted = body->scanf_at - block_end;
        if (wanted > LOD_READ_BLOCK_SIZE) {
            wanted = LOD_READ_BLOCK_SIZE;
        }
        const size_t got = fread(body->blocks->body, 1, (size_t)wanted, body->stream);
        block_end += got;
        if (got < wanted) {
            return 0;
        }
    }
    body->block_at = block_end;
    body->length = 0;
    body->next = 0;
    return 1;
}

/* The next item into value, which is the float, int or unsigned int that
 * kind says; 0 when it does not convert or the body has no more. */
static inline int lod_read_item(LodBody *body, LodItemKind kind, void *value)
{
    LodNumber number;
    const int plain = lod_body_plain(body, kind, &number);
    if (plain > 0) {
        memcpy(value, &number, sizeof number);
    }
    if (plain != 0) {
        return plain > 0;
    }
    FILE *stream = lod_body_scanf_stream(body);
    if (stream == nullptr) {
        return 0;
    }
    int consumed = -1;
    int converted = 0;
    if (kind == LOD_ITEM_FLOAT) {
        converted = fscanf(stream, "%f%n", (float *)value, &consumed);
    } else if (kind == LOD_ITEM_INT) {
        converted = fscanf(stream, "%d%n", (int *)value, &consumed);
    } else {
        converted = fscanf(stream, "%x%n", (unsigned int *)value, &consumed);
    }
    return converted == 1 && lod_body_scanned(body, consumed);
}

static int lod_read_float(LodBody *body, float *value)
{
    return lod_read_item(body, LOD_ITEM_FLOAT, value);
}

static int lod_read_int(LodBody *body, int *value)
{
    return lod_read_item(body, LOD_ITEM_INT, value);
}

static int lod_read_hex(LodBody *body, unsigned int *value)
{
    return lod_read_item(body, LOD_ITEM_HEX, value);
}

/* ---- The tables ---- */

static LodResult lod_read_count(LodBody *body, int capacity, int *count)
{
    if (!lod_read_int(body, count)) {
        return LOD_BAD_ITEM;
    }
    if (*count < 0) {
        return LOD_NEGATIVE_COUNT;
    }
    if (*count > capacity) {
        return LOD_COUNT_BEYOND_TABLE;
    }
    return LOD_OK;
}

static LodResult lod_read_vertex(LodBody *body, LodVertex *vertex)
{
    if (!lod_read_float(body, &vertex->x) || !lod_read_float(body, &vertex->y) ||
        !lod_read_float(body, &vertex->z) || !lod_read_float(body, &vertex->nx) ||
        !lod_read_float(body, &vertex->ny) || !lod_read_float(body, &vertex->nz) ||
        !lod_read_float(body, &vertex->u) || !lod_read_float(body, &vertex->v)) {
        return LOD_BAD_ITEM;
    }
    return LOD_OK;
}

/* Reads one surface line. Its corners are the vertices first_vertex on, so
 * they must lie within the vertex_count vertices read; the further corner
 * numbers of the line are read and dropped. */
static LodResult lod_read_surface(LodBody *body, int vertex_count, LodReadSurface *surface)
{
    int texture_index = 0;
    if (!lod_read_hex(body, &surface->colour_word) || !lod_read_int(body, &texture_index) ||
        !lod_read_int(body, &surface->vertex_count) || !lod_read_int(body, &surface->aux_value) ||
        !lod_read_hex(body, &surface->flags) || !lod_read_float(body, &surface->normal_x) ||
        !lod_read_float(body, &surface->normal_y) || !lod_read_float(body, &surface->normal_z) ||
        !lod_read_int(body, &surface->first_vertex)) {
        return LOD_BAD_ITEM;
    }
    surface->texture_index = (unsigned int)texture_index;
    if (surface->vertex_count > 0 &&
        (surface->first_vertex < 0 || surface->vertex_count > vertex_count ||
         surface->first_vertex > vertex_count - surface->vertex_count)) {
        return LOD_CORNERS_PAST_VERTICES;
    }
    for (int corner = 1; corner < surface->vertex_count; ++corner) {
        int dropped = 0;
        if (!lod_read_int(body, &dropped)) {
            return LOD_BAD_ITEM;
        }
    }
    return LOD_OK;
}

/* The vertex and surface tables after line 3; the counts are set only when
 * both tables are read whole. */
static LodResult lod_read_tables(LodBody *body, LodReadTables *tables)
{
    int vertices_in_file = -1;
    LodResult result = lod_read_count(body, tables->vertex_capacity, &vertices_in_file);
    lod_failed(tables, result, LOD_RECORD_VERTEX_COUNT, vertices_in_file);
    for (int i = 0; result == LOD_OK && i < vertices_in_file; ++i) {
        result =
            lod_failed(tables, lod_read_vertex(body, &tables->vertices[i]), LOD_RECORD_VERTEX, i);
    }
    int surfaces_in_file = -1;
    if (result == LOD_OK) {
        result = lod_read_count(body, tables->surface_capacity, &surfaces_in_file);
        lod_failed(tables, result, LOD_RECORD_SURFACE_COUNT, surfaces_in_file);
    }
    for (int i = 0; result == LOD_OK && i < surfaces_in_file; ++i) {
        result = lod_failed(tables, lod_read_surface(body, vertices_in_file, &tables->surfaces[i]),
                            LOD_RECORD_SURFACE, i);
    }
    if (result == LOD_OK) {
        tables->vertex_count = vertices_in_file;
        tables->surface_count = surfaces_in_file;
    }
    return result;
}

/* What a read finds, as before any file is read. */
static void lod_clear_reading(LodReadTables *tables)
{
    tables->vertex_count = 0;
    tables->surface_count = 0;
    tables->switch_distance = LOD_DEFAULT_SWITCH_DISTANCE;
    tables->failed_record = LOD_RECORD_FILE;
    tables->failed_number = -1;
}

void lod_read_tables_over(LodReadTables *tables, LodVertex *vertices, int vertex_capacity,
                          LodReadSurface *surfaces, HostSurface **built_surfaces,
                          int surface_capacity, LodReadBlocks *blocks)
{
    tables->vertices = vertices;
    tables->vertex_capacity = vertex_capacity;
    tables->surfaces = surfaces;
    tables->built_surfaces = built_surfaces;
    tables->surface_capacity = surface_capacity;
    tables->blocks = blocks;
    TABLE_GUARD_SET(blocks, after_body);
    TABLE_GUARD_SET(blocks, after_skip);
    lod_clear_reading(tables);
}

LodResult lod_read_file(const char *path, LodReadTables *tables)
{
    lod_clear_reading(tables);
    FILE *stream = fopen(path, "r");
    if (stream == nullptr) {
        return LOD_CANNOT_OPEN;
    }
    LodResult result = lod_read_header(stream, &tables->switch_distance);
    lod_failed(tables, result, result == LOD_NOT_LOD_FILE ? LOD_RECORD_HEADER : LOD_RECORD_DISTANCE,
               -1);
    if (result == LOD_OK) {
        LodBody body;
        lod_body_start(&body, stream, path, tables->blocks);
        result = lod_read_tables(&body, tables);
        lod_body_end(&body);
    }
    fclose(stream);
    return result;
}

void lod_read_failure_text(char out[LOD_FAILURE_TEXT_SIZE], LodResult result,
                           const LodReadTables *tables)
{
    const char *reason = lod_result_text(result);
    const int number = tables->failed_number;
    switch (tables->failed_record) {
    case LOD_RECORD_FILE: snprintf(out, LOD_FAILURE_TEXT_SIZE, "the file %s", reason); return;
    case LOD_RECORD_HEADER:
        snprintf(out, LOD_FAILURE_TEXT_SIZE, "the first line %s", reason);
        return;
    case LOD_RECORD_DISTANCE:
        snprintf(out, LOD_FAILURE_TEXT_SIZE, "the level-switch distance %s", reason);
        return;
    case LOD_RECORD_VERTEX:
        snprintf(out, LOD_FAILURE_TEXT_SIZE, "vertex %d %s", number, reason);
        return;
    case LOD_RECORD_SURFACE:
        snprintf(out, LOD_FAILURE_TEXT_SIZE, "surface %d %s", number, reason);
        return;
    case LOD_RECORD_VERTEX_COUNT:
    case LOD_RECORD_SURFACE_COUNT: break;
    }
    const int vertices = tables->failed_record == LOD_RECORD_VERTEX_COUNT;
    const char *count = vertices ? "vertex count" : "surface count";
    if (result == LOD_COUNT_BEYOND_TABLE) {
        snprintf(out, LOD_FAILURE_TEXT_SIZE, "the %s %d %s (at most %d)", count, number, reason,
                 vertices ? tables->vertex_capacity : tables->surface_capacity);
    } else if (result == LOD_NEGATIVE_COUNT) {
        snprintf(out, LOD_FAILURE_TEXT_SIZE, "the %s %d %s", count, number, reason);
    } else {
        snprintf(out, LOD_FAILURE_TEXT_SIZE, "the %s %s", count, reason);
    }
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

/* A new surface with its own palette material; null when the host gives no
 * surface or does not take the material's palette index (a full palette, the
 * surface's index field being 16 bits wide). */
static HostSurface *lod_new_coloured_surface(const LodReadSurface *record)
{
    HostSurface *surface = new_surface();
    if (surface == nullptr) {
        return nullptr;
    }
    int palette_index = 0;
    HostMaterial *material = new_material_rgb(lod_unpack_rgb(record->colour_word));
    if (material != nullptr) {
        for (int i = 4; i < HOST_MATERIAL_COLOUR_WORDS; ++i) {
            material->colour[i] = 0;
        }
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
        if (in_palette != nullptr) {
            host_material_set_name(in_palette, name);
        }
    }
    surface_set_col(surface, palette_index);
    if (palette_index < 0 || surface->palette_index != palette_index) {
        return nullptr;
    }
    return surface;
}

static void lod_add_corners(HostObject *object, HostSurface *surface, const LodVertex *vertices,
                            const LodReadSurface *record)
{
    for (int j = 0; j < record->vertex_count; ++j) {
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
    if (tables->surface_count > tables->surface_capacity) {
        return LOD_COUNT_BEYOND_TABLE;
    }
    /* Every surface is coloured before the object is made, so that a
     * material the host refuses leaves no object behind. */
    for (int i = 0; i < tables->surface_count; ++i) {
        tables->built_surfaces[i] = lod_new_coloured_surface(&tables->surfaces[i]);
        if (tables->built_surfaces[i] == nullptr) {
            return LOD_SURFACE_REFUSED;
        }
    }
    HostObject *built = new_object(HOST_OBJECT_PLAIN);
    if (built == nullptr) {
        return LOD_NO_OBJECT;
    }
    for (int i = 0; i < tables->vertex_count; ++i) {
        HostPoint point = {tables->vertices[i].x, tables->vertices[i].y, tables->vertices[i].z};
        object_add_new_vertex(built, &point);
    }
    for (int i = 0; i < tables->surface_count; ++i) {
        lod_add_corners(built, tables->built_surfaces[i], tables->vertices, &tables->surfaces[i]);
    }
    *object = built;
    return LOD_OK;
}
