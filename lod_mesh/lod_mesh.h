/* The LOD mesh file format: its records, flags, limits and result codes,
 * shared by its writer and its two readers (the LOD importer and the QX
 * importer's mesh loading), and the conventions by which host objects carry
 * LOD data: the packed colour word, the level-switch key and the surface
 * material name. */
#ifndef LOD_MESH_LOD_MESH_H
#define LOD_MESH_LOD_MESH_H

#include "host.h"
#include "number_text.h"
#include "table_guard.h"

/* The level-switch key that begins an object's data string, followed by its
 * distance. */
#define LOD_SWITCH_KEY "lodGate_2="

/* The object URL text of an object imported from a lone LOD mesh file: the
 * identity matrix, as the target system writes it. */
#define LOD_IDENTITY_URL_TEXT "1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0"

/* Every table is static and fixed: these sizes are limits of the design. */
enum {
    /* The writer's tables, one object at a time. */
    LOD_MAX_SOURCE_VERTICES = 24000, /* host vertices of one object */
    LOD_MAX_SURFACES = 4000,         /* HOST_SURFACE_PLAIN surfaces of one object */
    LOD_MAX_CORNERS = 20,            /* corners of one surface record */
    LOD_MAX_OUTPUT_VERTICES = 12500, /* corners of one object, all surfaces together */

    /* The readers' tables, one file at a time. The two importers were sized
     * apart and stay so: a file of 12001 to 15500 vertices opens alone but
     * not as a level of a QX model. */
    LOD_IMPORT_MAX_VERTICES = 15500,  /* vertices of a file the LOD importer opens */
    LOD_IMPORT_MAX_SURFACES = 4000,   /* surfaces of a file the LOD importer opens */
    LOD_QX_LOAD_MAX_VERTICES = 12000, /* vertices of a level mesh of a QX model */
    LOD_QX_LOAD_MAX_SURFACES = 4000,  /* surfaces of a level mesh of a QX model */

    /* The first line's word, read with a width one less ("%255s"), so that a
     * longer word stays inside the buffer and then fails the test. */
    LOD_HEADER_WORD_SIZE = 256,
    /* The key and a "%#.10g" text with its terminator. */
    LOD_KEY_TEXT_SIZE = (sizeof LOD_SWITCH_KEY - 1) + NUMBER_TEXT_G10_SIZE,
    /* "%d,%d,%.2x" of two ints and a byte, with room to spare. */
    LOD_MATERIAL_NAME_SIZE = 256,
    /* Why a file was refused: a record's name, two ints and a result's text. */
    LOD_FAILURE_TEXT_SIZE = 256,

    /* The readers take a file's body in blocks of this many characters and
     * convert each number where it lies: the read calls and the moves at a
     * block's end are then a small part of the work, and a number text
     * longer than a block, which no file has, is read by fscanf. */
    LOD_READ_BLOCK_SIZE = 65536,
    /* A text that fscanf reads is reached through a second stream of the
     * file, moved on in reads of this many characters: the size only sets
     * how many reads a move takes. */
    LOD_READ_SKIP_SIZE = 4096
};

/* The writer formats a whole file in one static buffer and writes it with one
 * call, so the buffer holds the longest file its tables allow: every number
 * at its longest, each followed by its blank or line end. */
enum {
    /* "1 LODShape", "1", the distance, the vertex count and, after the
     * vertex lines, the surface count, each with its CR LF. */
    LOD_HEADER_TEXT_LONGEST =
        12 + 3 + (NUMBER_TEXT_F6_LONGEST + 2) + 2 * (NUMBER_TEXT_INT_LONGEST + 2),
    /* Eight numbers, each with the blank or CR after it, then LF. */
    LOD_VERTEX_LINE_LONGEST = 8 * (NUMBER_TEXT_G10_LONGEST + 1) + 1,
    /* Colour word and flags, texture index, corner count and aux value, the
     * normal, the corners, then CR LF. */
    LOD_SURFACE_LINE_LONGEST =
        2 * (NUMBER_TEXT_HEX_LONGEST + 1) + 3 * (NUMBER_TEXT_INT_LONGEST + 1) +
        3 * (NUMBER_TEXT_G10_LONGEST + 1) + LOD_MAX_CORNERS * (NUMBER_TEXT_INT_LONGEST + 1) + 2,
    LOD_FILE_TEXT_SIZE = LOD_HEADER_TEXT_LONGEST +
                         LOD_MAX_OUTPUT_VERTICES * LOD_VERTEX_LINE_LONGEST +
                         LOD_MAX_SURFACES * LOD_SURFACE_LINE_LONGEST
};

enum {
    LOD_FLAG_AXIS_Y = 0x08,
    LOD_FLAG_AXIS_Z = 0x10,
    LOD_FLAG_TWO_SIDED = 0x80,
    /* What the writer keeps of a one-sided surface's flags: the two-sided
     * bit taken from its material name is cleared. */
    LOD_FLAG_NOT_TWO_SIDED_MASK = 0x7F,
    /* What a material name keeps of the flags: no axis bits, nothing above 0xFF. */
    LOD_FLAG_NAME_MASK = 0xE7
};

/* The aux_value of a surface whose material name gives none. */
enum { LOD_DEFAULT_AUX_VALUE = 10 };

/* The level-switch distance of an object without a key. */
#define LOD_DEFAULT_SWITCH_DISTANCE 10000.0f

/* Why reading, building or writing an LOD mesh stopped. */
typedef enum LodResult {
    LOD_OK = 0,
    LOD_CANNOT_OPEN,           /* the file does not open */
    LOD_NOT_LOD_FILE,          /* the first line is not "1 LODShape" */
    LOD_BAD_DISTANCE,          /* the third line is not a number */
    LOD_BAD_ITEM,              /* a count, vertex or surface item does not convert */
    LOD_NEGATIVE_COUNT,        /* a vertex or surface count below 0 */
    LOD_COUNT_BEYOND_TABLE,    /* more vertices or surfaces than the table holds */
    LOD_CORNERS_PAST_VERTICES, /* a surface's corners reach past the vertices read */
    LOD_SURFACE_REFUSED,       /* the host gave no surface or did not set its material */
    LOD_NO_OBJECT,             /* the host gave no object */
    LOD_OBJECT_REFUSED,        /* the writer's tables cannot hold the object */
    LOD_WRITE_ERROR,           /* the stream reported an error on writing or closing */
    LOD_NAME_TOO_LONG,         /* the file's name does not fit the reader's buffer */
    LOD_TEXTURE_BEYOND_TABLE,  /* a surface's texture index is past the caller's texture table */
    LOD_WRITTEN_WITH_LOSS      /* written, but an import would not read all of it back */
} LodResult;

/* What a result says, to follow the name of the record it is about where it
 * is about one ("does not convert"); the results of building and writing
 * say it whole. */
const char *lod_result_text(LodResult result);

/* One vertex line: position, vertex normal (0 in written files), u, v. */
typedef struct LodVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
} LodVertex;

/* One surface line, writer's form: corner i is entry i of the three arrays. */
typedef struct LodSurface {
    unsigned int colour_word;
    int texture_index;
    int vertex_count;
    int aux_value;
    unsigned int flags;
    float normal_x, normal_y, normal_z;
    int vertex_numbers[LOD_MAX_CORNERS];
    TABLE_GUARD(after_vertex_numbers);
    float u[LOD_MAX_CORNERS];
    TABLE_GUARD(after_u);
    float v[LOD_MAX_CORNERS];
    TABLE_GUARD(after_v);
} LodSurface;

/* One surface line, readers' form: the corners are the vertices from
 * first_vertex on, so only the first corner number is kept. */
typedef struct LodReadSurface {
    unsigned int colour_word;
    unsigned int texture_index;
    int vertex_count;
    int aux_value;
    unsigned int flags;
    float normal_x, normal_y, normal_z;
    int first_vertex;
} LodReadSurface;

/* A float truncated toward zero, as the x86 conversion gives it: a value
 * outside the int range, or not a number, gives INT_MIN. */
int lod_truncate_to_int(float value);

/* The packed colour of a surface from the host's packed RGB value and the
 * material float for bits 12-15 (not clamped: 1.0 sets bit 16). */
unsigned int lod_pack_colour_word(unsigned int rgb, float colour_high);
/* The packed RGB value a colour word stands for (low nibbles 0). */
unsigned int lod_unpack_rgb(unsigned int colour_word);
/* The material float for bits 12-15: that nibble divided by 16. */
float lod_unpack_colour_high(unsigned int colour_word);

/* LOD_FLAG_AXIS_Y, LOD_FLAG_AXIS_Z or 0 (X) for the largest normal component
 * by magnitude; ties and not-a-number comparisons go to X, then Y. */
unsigned int lod_axis_flag(float normal_x, float normal_y, float normal_z);

/* Reads "%d,%d,%x" of a surface material name: the first field is ignored,
 * the second goes to aux_value, the third to flags. Fields not read keep
 * what the caller put there; a null name reads nothing. */
void lod_parse_material_name(const char *name, int *aux_value, unsigned int *flags);

/* The level-switch distance of an object's data string ("lodGate_2=%f" at
 * its very start); LOD_DEFAULT_SWITCH_DISTANCE when the data is null, does
 * not begin with the key, or holds no number after it. */
float lod_switch_distance_of(const char *data);

/* The level-switch key text "lodGate_2=%#.10g" of a distance. */
void lod_switch_key_text(char *out, float distance);

#endif
