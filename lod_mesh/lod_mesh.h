/* Records and conventions of the LOD mesh file, shared by its writer and its
 * readers: the vertex and surface records, the surface flags, the packed
 * colour word, the level-switch key and the surface material name. */
#ifndef LOD_MESH_LOD_MESH_H
#define LOD_MESH_LOD_MESH_H

#include "host.h"
#include "number_text.h"

enum { LOD_MAX_CORNERS = 20 };

enum {
    LOD_FLAG_AXIS_Y = 0x08,
    LOD_FLAG_AXIS_Z = 0x10,
    LOD_FLAG_TWO_SIDED = 0x80,
    /* What a material name keeps of the flags: no axis bits, nothing above 0xFF. */
    LOD_FLAG_NAME_MASK = 0xE7
};

enum {
    LOD_DEFAULT_AUX_VALUE = 10,
    /* "lodGate_2=" and a "%#.10g" text with its terminator. */
    LOD_KEY_TEXT_SIZE = 10 + NUMBER_TEXT_G10_SIZE,
    /* "%d,%d,%.2x" of two ints and a byte, with room to spare. */
    LOD_MATERIAL_NAME_SIZE = 256
};

/* The level-switch distance of an object without a key. */
#define LOD_DEFAULT_SWITCH_DISTANCE 10000.0f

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
    float u[LOD_MAX_CORNERS];
    float v[LOD_MAX_CORNERS];
} LodSurface;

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

#endif
