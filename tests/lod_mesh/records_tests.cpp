/*
 * Checks the LOD library's record helpers one at a time, each against a table of inputs and
 * expected outputs. The helpers covered are packing and unpacking the colour word, truncating
 * floats to int, picking the dominant-axis flag, reading a material name, and finding and writing
 * the switch-distance key. No host, file or shared state is involved, and every row stands alone.
 * Each failure prints that row's input so the row can be found. The material-name parser is
 * checked twice: once against fixed values and once against this platform's sscanf reading the
 * same text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "lod_mesh.h"
#include "lod_reader.h"

namespace {

TEST(ColourWord, PacksHighNibblesAndTheUnclampedFloat)
{
    // Tracing the rows: the high nibble of bits 0-7 goes to bits 8-11, that of bits 8-15 to bits
    // 4-7, and that of bits 16-23 to bits 0-3. colour_high times 16, truncated, is then shifted
    // left by 12. For 0x123456 and 0.5 this gives 5, 3, 1 and 8, so the word is 0x8531.
    struct Case {
        unsigned int rgb;
        float colour_high;
        unsigned int word;
    };
    // Worked for the third row: 1.0 × 16 = 16 = 0x10, and shifting by 12 gives 0x10000. That is
    // outside the four bits that unpacking reads back.
    const Case cases[] = {
        {0x808080, 0.0f, 0x0888},       {0x123456, 0.5f, 0x8531},
        {0x808080, 1.0f, 0x10888},                                 // f = 1.0 sets bit 16
        {0xFFFFFF, 0.9375f, 0xFFFF},    {0x0F0F0F, 0.0f, 0x0000},  // low nibbles are not stored
        {0xFF000000u, 0.0f, 0x0000},     // bits above the channels are not stored
        {0x000000, -0.5f, 0xFFFF8000u},  // a negative float gives a negative word
        {0x000000, 0.99f, 0xF000},       // truncated toward zero
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lod_pack_colour_word(c.rgb, c.colour_high), c.word)
            << std::hex << c.rgb << " " << c.colour_high;
    }
}

TEST(ColourWord, UnpacksToHighNibblesAndSixteenths)
{
    // Unpacking reverses the packing. Bits 0-11 go back to the high nibble of each channel with
    // zero low nibbles, so 0x8531 gives 0x103050. Bits 12-15 become a count of sixteenths, so 8
    // gives 0.5.
    struct Case {
        unsigned int word;
        unsigned int rgb;
        float colour_high;
    };
    const Case cases[] = {
        {0x0888, 0x808080, 0.0f},     {0xF000, 0x000000, 0.9375f},
        {0x1F000, 0x000000, 0.9375f},  // bits above 15 are ignored
        {0x10888, 0x808080, 0.0f},     // so a written 1.0 comes back as 0
        {0x8531, 0x103050, 0.5f},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lod_unpack_rgb(c.word), c.rgb) << std::hex << c.word;
        EXPECT_EQ(lod_unpack_colour_high(c.word), c.colour_high) << std::hex << c.word;
    }
    // Each k/16 for k from 0 to 15 is exact in float, so the round trip through the word can be
    // compared with exact float equality.
    for (int k = 0; k < 16; ++k) {
        const float sixteenth = static_cast<float>(k) / 16.0f;
        EXPECT_EQ(lod_unpack_colour_high(lod_pack_colour_word(0, sixteenth)), sixteenth);
    }
}

TEST(TruncateToInt, TowardZeroAndTheX86ResultOutsideTheRange)
{
    // Conversion truncates toward zero on both sides of zero.
    EXPECT_EQ(lod_truncate_to_int(3.9f), 3);
    EXPECT_EQ(lod_truncate_to_int(-3.9f), -3);
    // -2^31 is exactly representable and lies in range, so INT_MIN here is a true result and not
    // an overflow value.
    EXPECT_EQ(lod_truncate_to_int(-2147483648.0f), INT_MIN);
    // +2^31 is one past INT_MAX. Like 1e30 and NaN, it yields INT_MIN, which is what the x86
    // truncating conversion returns for any input out of range.
    EXPECT_EQ(lod_truncate_to_int(2147483648.0f), INT_MIN);
    EXPECT_EQ(lod_truncate_to_int(1e30f), INT_MIN);
    EXPECT_EQ(lod_truncate_to_int(NAN), INT_MIN);
}

TEST(DominantAxis, StrictComparisonsWithTiesAndNotANumberGoingToXThenY)
{
    // A flag of 0 means the X axis. Magnitudes are compared, so sign never matters: {-3, 2, 1}
    // gives X and {0, 0, -1} gives Z. Equal magnitudes go to X before Y and to Y before Z, and no
    // row containing a NaN gives Z.
    struct Case {
        float x, y, z;
        unsigned int flag;
    };
    const Case cases[] = {
        {1, 1, 0, 0},
        {0, 1, 1, LOD_FLAG_AXIS_Y},
        {0, 0, -1, LOD_FLAG_AXIS_Z},
        {1, 2, 2, LOD_FLAG_AXIS_Y},
        {0, 0, 0, 0},
        {-3, 2, 1, 0},
        {0, -5, 1, LOD_FLAG_AXIS_Y},
        {NAN, 1, 2, 0},
        {1, NAN, 2, LOD_FLAG_AXIS_Y},
        {1, 2, NAN, LOD_FLAG_AXIS_Y},
        {NAN, NAN, NAN, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lod_axis_flag(c.x, c.y, c.z), c.flag) << c.x << " " << c.y << " " << c.z;
    }
}

TEST(MaterialName, FieldsReadUntilTheFirstMismatch)
{
    // aux_value and flags are the expected outputs starting from 10 and 0. A field the parser
    // cannot read leaves its output at that start value.
    struct Case {
        const char *name;
        int aux_value;
        unsigned int flags;
    };
    // The first field is skipped, the second is read as decimal into aux_value, and the third as
    // hexadecimal into flags. Reading stops at the first mismatch, so "5;7,41" changes nothing and
    // "5,7" sets only aux_value. Null and empty names leave both outputs alone.
    const Case cases[] = {
        {"5,10,80", 10, 0x80}, {"3,25,00", 25, 0x00}, {"5,7", 7, 0},    {"5,7,41", 7, 0x41},
        {"steel", 10, 0},      {"", 10, 0},           {nullptr, 10, 0}, {"5;7,41", 10, 0},
    };
    for (const Case &c : cases) {
        // The outputs are reset on every row, so a value written by an earlier row cannot pass as
        // this row's result.
        int aux_value = 10;
        unsigned int flags = 0;
        lod_parse_material_name(c.name, &aux_value, &flags);
        EXPECT_EQ(aux_value, c.aux_value) << (c.name ? c.name : "(null)");
        EXPECT_EQ(flags, c.flags) << (c.name ? c.name : "(null)");
    }
}

// Names of three plain numbers are converted without sscanf; every name
// must still read as sscanf's "%d,%d,%x" reads it.
TEST(MaterialName, EveryNameReadsAsSscanfReadsIt)
{
    const char *const names[] = {"5,10,80",
                                 "0,-7,e7",
                                 "-0,0,0",
                                 "007,0010,0080",
                                 "5,10,80abc",
                                 "5,10,ABCDEF",
                                 "5,10,80 ",
                                 " 5,10,80",
                                 "5, 10,80",
                                 "5,10, 80",
                                 "5,10,0x80",
                                 "5,10,0X80",
                                 "5,10,-80",
                                 "5,10,+80",
                                 "+5,+10,80",
                                 "5,10,",
                                 "5,10",
                                 "5,",
                                 ",10,80",
                                 "5,,80",
                                 "5,10,80,3",
                                 "5.5,10,80",
                                 "5,1e1,80",
                                 "2147483647,2147483647,ffffffff",
                                 "5,2147483648,80",
                                 "5,-2147483649,80",
                                 "5,10,100000000",
                                 "5,99999999999999999999,80",
                                 "99999999999999999999,10,80",
                                 "5,10,fffffffffff",
                                 "5,10,g",
                                 "5,10,x",
                                 "5;10,80",
                                 "5,10;80",
                                 "-,10,80",
                                 "5,-,80",
                                 "5,10,0x",
                                 "5,10,\t80",
                                 "5\n,10,80",
                                 ""};
    for (const char *name : names) {
        int aux_value = 10, expected_aux_value = 10;
        unsigned int flags = 0, expected_flags = 0;
        int ignored = 0, aux = 0;
        unsigned int bits = 0;
        // The expectation is computed at run time by this platform's sscanf, so rows such as
        // out-of-range numbers follow whatever that library yields. For "" sscanf returns EOF,
        // which is below 2, so both outputs keep their start values.
        const int fields = std::sscanf(name, "%d,%d,%x", &ignored, &aux, &bits);
        // Two conversions mean the decimal second field was read; three mean the hexadecimal field
        // was read as well.
        if (fields >= 2) {
            expected_aux_value = aux;
        }
        if (fields >= 3) {
            expected_flags = bits;
        }
        lod_parse_material_name(name, &aux_value, &flags);
        EXPECT_EQ(aux_value, expected_aux_value) << "\"" << name << "\"";
        EXPECT_EQ(flags, expected_flags) << "\"" << name << "\"";
    }
}

TEST(SwitchDistance, KeyAtTheVeryStartOrTheDefault)
{
    // 10000 is the result whenever the key is missing from offset 0, is written in another case,
    // has no number after it, or the data is null or empty. Reading stops after the number, so "5
    // more text" gives 5.
    struct Case {
        const char *data;
        float distance;
    };
    const Case cases[] = {
        {"lodGate_2=250", 250},
        {"lodGate_2=42.5", 42.5f},
        {"lodGate_2=5 more text", 5},
        {"lodGate_2=abc", 10000},
        {" lodGate_2=5", 10000},
        {"LODGATE_2=5", 10000},
        {"lodGate_2=", 10000},
        {"", 10000},
        {nullptr, 10000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lod_switch_distance_of(c.data), c.distance) << (c.data ? c.data : "(null)");
    }

    // The whole string is examined, however long.
    std::string long_data = "lodGate_2=7";
    long_data += std::string(5000, ' ') + "tail";
    EXPECT_EQ(lod_switch_distance_of(long_data.c_str()), 7.0f);
}

TEST(SwitchKeyText, TenSignificantDigits)
{
    // The buffer is LOD_KEY_TEXT_SIZE chars. The second row writes 27 characters plus the
    // terminator, and these must fit.
    char text[LOD_KEY_TEXT_SIZE];
    lod_switch_key_text(text, 250.0f);
    // 250 is printed with ten significant digits: three before the point and seven after.
    EXPECT_STREQ(text, "lodGate_2=250.0000000");
    lod_switch_key_text(text, -3.4028234e38f);
    // The most negative finite float comes out in exponent form, again with ten significant
    // digits.
    EXPECT_STREQ(text, "lodGate_2=-3.402823466e+038");
}

}  // namespace
