/*
 * Supplies the shared pieces for the LOD records: the phrase for each result, which callers append
 * to a record name ("vertex 3 does not convert"), and the packing of a host colour into the file's
 * colour word and back. It also picks the axis flag of a normal, reads the aux value and flags
 * back from a material name of the form "%d,%d,%x", and writes and reads the level-switch key kept
 * in an object's data string. Its functions share no state and can be called in any order.
 */
#include "lod_mesh.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

const char *lod_result_text(LodResult result)
{
    switch (result) {
    case LOD_OK: return "is read whole";
    case LOD_CANNOT_OPEN: return "does not open";
    case LOD_NOT_LOD_FILE: return "is not \"1 LODShape\"";
    case LOD_BAD_DISTANCE: return "is not a number";
    case LOD_BAD_ITEM: return "does not convert";
    case LOD_NEGATIVE_COUNT: return "is below 0";
    case LOD_COUNT_BEYOND_TABLE: return "is more than the table holds";
    case LOD_CORNERS_PAST_VERTICES: return "has corners past the vertices read";
    case LOD_SURFACE_REFUSED: return "the host gave no surface or did not set its material";
    case LOD_NO_OBJECT: return "the host gave no object";
    case LOD_OBJECT_REFUSED: return "the writer's tables cannot hold the object";
    case LOD_WRITE_ERROR: return "the stream reported an error on writing or closing";
    case LOD_NAME_TOO_LONG: return "has a name longer than the reader takes";
    case LOD_TEXTURE_BEYOND_TABLE: return "has a texture index past the texture table";
    case LOD_WRITTEN_WITH_LOSS: return "was written, but does not read back whole";
    }
    return "unknown result";
}

// NaN fails both comparisons, so it gives INT_MIN like any value out of range; 3.9 gives 3 and
// -3.9 gives -3.
int lod_truncate_to_int(float value)
{
    if (value >= -2147483648.0 && value < 2147483648.0) {
        return (int)value;
    }
    return INT_MIN;
}

// Keeps the high nibble of each rgb byte: 0xC0B0A0 packs to 0xABC; colour_high 0.5 adds 8 << 12.
unsigned int lod_pack_colour_word(unsigned int rgb, float colour_high)
{
    unsigned int high = (unsigned int)lod_truncate_to_int(colour_high * 16.0f);
    return (high << 12) | (((rgb >> 4) & 0xF) << 8) | (((rgb >> 12) & 0xF) << 4) |
           ((rgb >> 20) & 0xF);
}

unsigned int lod_unpack_rgb(unsigned int colour_word)
{
    // Reverses the packing with the low nibbles 0: 0x0ABC unpacks to 0xC0B0A0.
    return (((colour_word >> 8) & 0xF) << 4) | (((colour_word >> 4) & 0xF) << 12) |
           ((colour_word & 0xF) << 20);
}

float lod_unpack_colour_high(unsigned int colour_word)
{
    // Nibble / 16, so 8 gives 0.5, which packs back to the same nibble.
    return (float)(((colour_word >> 12) & 0xF) * 16 / 256.0);
}

unsigned int lod_axis_flag(float normal_x, float normal_y, float normal_z)
{
    float a = fabsf(normal_x);
    float b = fabsf(normal_y);
    float c = fabsf(normal_z);
    // Ties go to x, then to y: (1, 1, 0) gives 0 and (0, 2, 2) gives LOD_FLAG_AXIS_Y.
    if (!(b > a) && !(c > a)) {
        return 0;
    }
    if (!(a > b) && !(c > b)) {
        return LOD_FLAG_AXIS_Y;
    }
    return LOD_FLAG_AXIS_Z;
}

/* A name of three plain numbers, as the readers write it: 1 with its fields,
 * converted with from_chars. Any other name is left to sscanf. */
static int lod_parse_plain_material_name(const char *name, int *aux_value, unsigned int *flags)
{
    // from_chars takes no leading blank or '+', so such names fall through to sscanf. The outputs
    // are set only when all three fields convert.
    const char *end = name + strlen(name);
    int ignored = 0;
    int aux = 0;
    unsigned int bits = 0;
    std::from_chars_result field = std::from_chars(name, end, ignored);
    if (field.ec != std::errc() || *field.ptr != ',') {
        return 0;
    }
    field = std::from_chars(field.ptr + 1, end, aux);
    if (field.ec != std::errc() || *field.ptr != ',') {
        return 0;
    }
    field = std::from_chars(field.ptr + 1, end, bits, 16);
    if (field.ec != std::errc() || field.ptr != end) {
        return 0;
    }
    *aux_value = aux;
    *flags = bits;
    return 1;
}

void lod_parse_material_name(const char *name, int *aux_value, unsigned int *flags)
{
    if (name == nullptr || lod_parse_plain_material_name(name, aux_value, flags)) {
        return;
    }
    int ignored = 0;
    int aux = 0;
    unsigned int bits = 0;
    // With fewer fields, the outputs not reached keep the caller's values, as they do for a null
    // name.
    int fields = sscanf(name, "%d,%d,%x", &ignored, &aux, &bits);
    if (fields >= 2) {
        *aux_value = aux;
    }
    if (fields >= 3) {
        *flags = bits;
    }
}

float lod_switch_distance_of(const char *data)
{
    float distance = 0.0f;
    // Only data that starts with the key's exact text gives a distance; anything else gives the
    // default.
    if (data != nullptr && sscanf(data, LOD_SWITCH_KEY "%f", &distance) == 1) {
        return distance;
    }
    return LOD_DEFAULT_SWITCH_DISTANCE;
}

void lod_switch_key_text(char *out, float distance)
{
    memcpy(out, LOD_SWITCH_KEY, sizeof LOD_SWITCH_KEY - 1);
    number_text_g10(out + sizeof LOD_SWITCH_KEY - 1, (double)distance);
}
