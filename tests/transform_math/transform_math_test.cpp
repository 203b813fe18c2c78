/*
 * Table-driven tests of the matrix helpers on 16-float row-major matrices that carry the
 * translation in elements 3, 7 and 11. Each MatrixCase runs a function that fills 16 floats, which
 * are compared element by element, bit-exactly or within a tolerance. Each VectorCase builds a
 * matrix and checks what matrix_transform makes of a 4-vector. Standalone tests pin the
 * quarter-turn cosine, the NaN result of a singular inversion and the row-swap threshold of
 * matrix_invert. matrix_rotate and matrix_translate multiply the current matrix on the right, so
 * the last call acts first on a vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "transform_math.h"

namespace {

const float QUARTER_TURN = 1.57079637f;  // the float nearest pi/2, just above it
// cos of that float, rounded to a float: about -4.37e-8.
const float QUARTER_COS = (float)std::cos((double)QUARTER_TURN);

// Writes the listed values from index 0 in row-major order; elements past the list are left as
// they were.
void set_matrix(float *m, std::initializer_list<float> values)
{
    int i = 0;
    for (float value : values) {
        m[i++] = value;
    }
}

// Elements 3, 7 and 11 form the last column, where these matrices keep the translation.
void translation(float *m, float x, float y, float z)
{
    matrix_identity(m);
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

void quarter_turn_about_z(float *m)
{
    matrix_identity(m);
    matrix_rotate(m, QUARTER_TURN, 0, 0, 1);
}

// One bit-exact or near comparison of a whole 16-float result.
struct MatrixCase {
    const char *name;
    void (*run)(float *out);
    float expected[16];
    float tolerance;  // 0: bit-exact float comparison
};

const MatrixCase MATRIX_CASES[] = {
    {"identity",
     [](float *out) { matrix_identity(out); },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
    {"multiply_applies_first_argument_first",
     [](float *out) {
         float t[16], r[16];
         translation(t, 1, 2, 3);
         quarter_turn_about_z(r);
         // The result is r·t: the offset (1,2,3) is itself rotated, giving x = cos − 2 (which
         // rounds to −2) and y = 1 + 2cos.
         matrix_multiply(out, t, r);
     },
     // element 7 is 1 + 2cos, the float just below 1
     {QUARTER_COS, -1, 0, -2, 1, QUARTER_COS, 0, (float)(1.0 + 2.0 * QUARTER_COS), 0, 0, 1, 3, 0, 0, 0,
      1},
     0},
    {"multiply_by_identity_keeps_current_in_place",
     [](float *out) {
         float l[16];
         matrix_identity(l);
         set_matrix(out, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
         // out is both the result and the third argument, so aliasing of that argument is checked.
         matrix_multiply(out, l, out);
     },
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0},
    {"multiply_identity_current_becomes_l",
     [](float *out) {
         float l[16];
         set_matrix(l, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
         matrix_identity(out);
         // As above, but the identity is the aliased argument and l passes through.
         matrix_multiply(out, l, out);
     },
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0},
    {"multiply_accumulates_in_double",
     [](float *out) {
         float a[16] = {0}, b[16] = {0};
         a[0] = 1e8f;
         a[4] = 1;
         a[8] = -1e8f;
         b[0] = b[1] = b[2] = b[3] = 1;
         // The result's element 0 is row 0 of b times column 0 of a; at 1e8 the spacing between
         // floats is 8, so 1e8 + 1 rounds back to 1e8.
         matrix_multiply(out, a, b);
     },
     // element 0 = 1e8 + 1 - 1e8, which float accumulation would lose
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"rotate_quarter_turn_about_z",
     [](float *out) { quarter_turn_about_z(out); },
     {QUARTER_COS, -1, 0, 0, 1, QUARTER_COS, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
    {"rotate_axis_length_does_not_matter",
     [](float *out) {
         matrix_identity(out);
         // The axis (0,0,2) is normalised, so the result is bit-identical to the (0,0,1) case.
         matrix_rotate(out, QUARTER_TURN, 0, 0, 2);
     },
     {QUARTER_COS, -1, 0, 0, 1, QUARTER_COS, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
    {"rotate_divides_the_axis_by_its_length_rounded_to_a_float",
     [](float *out) {
         matrix_identity(out);
         // The axis (1,2,3) has length sqrt(14), about 3.742.
         matrix_rotate(out, 0.5f, 1, 2, 3);
     },
     // elements 1 and 4 come out one float apart when sqrt(14) stays a double
     {0.886326671f, -0.366907388f, 0.282496035f, 0, 0.401883781f, 0.912558973f, -0.0756672472f, 0,
      -0.230031416f, 0.180596486f, 0.956279457f, 0, 0, 0, 0, 1},
     0},
    {"rotate_by_zero_keeps_matrix",
     [](float *out) {
         set_matrix(out, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1});
         // A zero angle leaves every element unchanged, whatever the axis.
         matrix_rotate(out, 0, 0.3f, -2, 7);
     },
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1}, 0},
    {"rotate_zero_axis_scales_columns_0_to_2_by_cos",
     [](float *out) {
         set_matrix(out, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1});
         // With a zero axis every axis term vanishes, so the rotation is cos times the identity on
         // the upper 3x3; columns 0 to 2 scale, column 3 (4, 8, 12) stays, and float cos is only
         // near −0.5, hence the tolerance.
         matrix_rotate(out, 2.0943951f, 0, 0, 0); // cos = -0.5
     },
     {-0.5f, -1, -1.5f, 4, -2.5f, -3, -3.5f, 8, -4.5f, -5, -5.5f, 12, 0, 0, 0, 1}, 1e-6f},
    {"translate_identity",
     [](float *out) {
         matrix_identity(out);
         // On the identity, the offset lands as given in elements 3, 7 and 11.
         matrix_translate(out, 1.5f, -2, 3);
     },
     {1, 0, 0, 1.5f, 0, 1, 0, -2, 0, 0, 1, 3, 0, 0, 0, 1}, 0},
    {"translate_offset_is_taken_in_the_matrix_frame",
     [](float *out) {
         quarter_turn_about_z(out);
         // The offset (1,0,0) is turned by the current rotation into (cos, 1, 0) before it lands
         // in the last column.
         matrix_translate(out, 1, 0, 0);
     },
     {QUARTER_COS, -1, 0, QUARTER_COS, 1, QUARTER_COS, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
    {"invert_affine",
     [](float *out) {
         float m[16];
         matrix_identity(m);
         matrix_rotate(m, 0.5f, 1, 2, 3);
         m[3] = 4;
         m[7] = -5;
         m[11] = 6;
         float inverse[16];
         matrix_invert(m, inverse);
         // An exact inverse brings the product back to the identity within 1e-6.
         matrix_multiply(out, m, inverse); // inverse * m
     },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-6f},
    {"invert_needs_row_swap_and_is_own_inverse",
     [](float *out) {
         float m[16];
         // This permutation swaps x and y; element 0 is zero, so inversion must swap rows, and the
         // matrix is its own inverse.
         set_matrix(m, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
         matrix_invert(m, out);
     },
     {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
    {"invert_swap_searches_down_to_row_2",
     [](float *out) {
         float m[16];
         // Rows 0 and 1 hold zero in column 0, so only row 2 can supply the pivot.
         set_matrix(m, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
         matrix_invert(m, out);
     },
     {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, 0},
    {"invert_ignores_element_12",
     [](float *out) {
         float m[16];
         matrix_identity(m);
         // The bottom row of the result stays (0,0,0,1) whatever element 12 held.
         m[12] = 2;
         matrix_invert(m, out);
     },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
    {"invert_divides_by_element_15",
     [](float *out) {
         float m[16];
         translation(m, 1, 2, 3);
         // With element 15 = 2, the inverse offset is −(1,2,3)/2 = (−0.5, −1, −1.5) and element 15
         // becomes 0.5, while the upper 3x3 stays the identity.
         m[15] = 2;
         matrix_invert(m, out);
     },
     {1, 0, 0, -0.5f, 0, 1, 0, -1, 0, 0, 1, -1.5f, 0, 0, 0, 0.5f}, 0},
    {"invert_in_place_equals_separate_storage",
     [](float *out) {
         float m[16];
         matrix_identity(m);
         matrix_rotate(m, 1.1f, -1, 0.5f, 2);
         matrix_translate(m, 3, -7, 0.25f);
         float separate[16];
         matrix_invert(m, separate);
         matrix_invert(m, m);
         for (int i = 0; i < 16; ++i) {
             // Bit comparison; out holds 1 where the in-place result matches the separate one.
             out[i] = (std::memcmp(&m[i], &separate[i], sizeof(float)) == 0) ? 1.0f : 0.0f;
}
     },
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
    {"copy_keeps_every_bit",
     [](float *out) {
         // a signalling not-a-number and a negative zero among ordinary values
         const uint32_t bits[16] = {0x7f800001u, 0x80000000u, 0x3f800000u, 0x00000001u,
                                    0xffa00000u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7fc00001u};
         float src[16], dst[16];
         std::memcpy(src, bits, sizeof src);
         matrix_copy(dst, src);
         for (int i = 0; i < 16; ++i) {
             // memcmp rather than ==, because a NaN never equals itself and −0 equals +0.
             out[i] = (std::memcmp(&dst[i], &src[i], sizeof(float)) == 0) ? 1.0f : 0.0f;
}
     },
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
    {"copy_in_place",
     [](float *out) {
         set_matrix(out, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
         // Source and destination are the same array.
         matrix_copy(out, out);
     },
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0},
};

// GoogleTest prints the case by its name in failure messages instead of its bytes.
void PrintTo(const MatrixCase &c, std::ostream *os)
{
    *os << c.name;
}

class MatrixTable : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(MatrixTable, GivesExpectedElements)
{
    const MatrixCase &c = GetParam();
    float out[16];
    c.run(out);
    for (int i = 0; i < 16; ++i) {
        if (c.tolerance == 0) {
            EXPECT_EQ(out[i], c.expected[i]) << "element " << i;
        } else {
            EXPECT_NEAR(out[i], c.expected[i], c.tolerance) << "element " << i;
        }
    }
}

// Case names become test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(TransformMath, MatrixTable, ::testing::ValuesIn(MATRIX_CASES),
                         [](const ::testing::TestParamInfo<MatrixCase> &param) {
                             return std::string(param.param.name);
                         });

struct VectorCase {
    const char *name;
    void (*build)(float *m);
    float in[4];
    float expected[4];
};

const VectorCase VECTOR_CASES[] = {
    {"quarter_turn_about_z_takes_x_to_y",
     quarter_turn_about_z,
     {1, 0, 0, 1},
     {QUARTER_COS, 1, 0, 1}},
    {"quarter_turn_about_x_takes_y_to_z",
     [](float *m) {
         matrix_identity(m);
         matrix_rotate(m, QUARTER_TURN, 1, 0, 0);
     },
     {0, 1, 0, 1},
     {0, QUARTER_COS, 1, 1}},
    {"quarter_turn_about_y_takes_z_to_x",
     [](float *m) {
         matrix_identity(m);
         matrix_rotate(m, QUARTER_TURN, 0, 1, 0);
     },
     {0, 0, 1, 1},
     {1, 0, QUARTER_COS, 1}},
    {"rotation_acts_before_earlier_translation",
     [](float *m) {
         matrix_identity(m);
         matrix_translate(m, 5, 0, 0);
         // Translate, then rotate: (1,0,0) turns to (cos, 1, 0) before the offset of 5 is added,
         // and 5 + cos rounds to 5.
         matrix_rotate(m, QUARTER_TURN, 0, 0, 1);
     },
     {1, 0, 0, 1},
     {5, 1, 0, 1}},
    {"direction_ignores_translation",
     [](float *m) { translation(m, 4, 5, 6); },
     {1, 2, 3, 0},
     {1, 2, 3, 0}},
    {"point_takes_translation",
     [](float *m) { translation(m, 4, 5, 6); },
     {1, 2, 3, 1},
     {5, 7, 9, 1}},
    {"fourth_component_is_not_divided",
     [](float *m) {
         matrix_identity(m);
         // The input w of 0.5 comes out as 2 and x, y, z are not divided by it.
         m[15] = 4;
     },
     {1, 2, 3, 0.5f},
     {1, 2, 3, 2}},
    {"transform_accumulates_in_double",
     [](float *m) {
         matrix_identity(m);
         m[0] = 1e8f;
         m[1] = 1;
         // Row 0 is (1e8, 1, −1e8, 0): double gives 1e8 + 1 − 1e8 = 1 where float accumulation
         // would give 0.
         m[2] = -1e8f;
     },
     {1, 1, 1, 0},
     {1, 1, 1, 0}},
};

void PrintTo(const VectorCase &c, std::ostream *os)
{
    *os << c.name;
}

class VectorTable : public ::testing::TestWithParam<VectorCase> {};

TEST_P(VectorTable, TransformsAsExpected)
{
    const VectorCase &c = GetParam();
    float m[16], out[4];
    c.build(m);
    matrix_transform(out, c.in, m);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i], c.expected[i]) << "component " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(TransformMath, VectorTable, ::testing::ValuesIn(VECTOR_CASES),
                         [](const ::testing::TestParamInfo<VectorCase> &param) {
                             return std::string(param.param.name);
                         });

TEST(TransformMath, QuarterTurnCosineIsTheFloatJustAbovePiHalf)
{
    // A negative cosine proves QUARTER_TURN is slightly above pi/2.
    EXPECT_LT(QUARTER_COS, 0.0f);
    EXPECT_NEAR(QUARTER_COS, -4.37e-8f, 1e-10f);
}

// Checks elements first up to first + count − 1.
bool all_finite(const float *m, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        if (!std::isfinite(m[i])) {
            return false;
        }
    }
    return true;
}

TEST(TransformMath, SingularUpperBlockGivesNanRowsWithoutReport)
{
    float m[16], out[16];
    // Row 1 is twice row 0, so the upper 3x3 is singular; the zero pivot is divided by, every
    // upper element becomes NaN and nothing else signals it.
    set_matrix(m, {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    matrix_invert(m, out);
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(std::isnan(out[i])) << "element " << i << " = " << out[i];
    }
    // The bottom row comes out as (0,0,0,1) even here.
    EXPECT_EQ(out[12], 0.0f);
    EXPECT_EQ(out[13], 0.0f);
    EXPECT_EQ(out[14], 0.0f);
    EXPECT_EQ(out[15], 1.0f);
}

// Only a pivot candidate strictly above the threshold, in rows 1 and 2, is
// swapped in; otherwise the vanishing pivot is divided by.
TEST(TransformMath, RowSwapRule)
{
    struct SwapCase {
        const char *name;
        float m[16];
        // Whether every element of the inverse comes out finite.
        bool finite;
    } cases[] = {
        {"candidate_equal_to_epsilon_does_not_qualify",
         {0, 1, 0, 0, 1e-7f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         false},
        {"candidate_above_epsilon_is_swapped_in",
         {0, 1, 0, 0, 2e-7f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         true},
        {"pivot_equal_to_epsilon_starts_no_search",
         {1e-7f, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         true},
        {"row_3_never_takes_part", {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}, false},
    };
    // Equal to 1e-7 fails the strict comparison and leaves a zero pivot; 2e-7 passes; a pivot of
    // 1e-7 is kept; the 1 in row 3 is never searched.
    for (const SwapCase &c : cases) {
        float out[16];
        matrix_invert(c.m, out);
        EXPECT_EQ(all_finite(out, 0, 16), c.finite) << c.name;
    }

    // A pivot equal to the threshold is divided by although row 1 could be
    // swapped in; the swap would give about -1 here.
    const float pivot_at_epsilon[16] = {1e-7f, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float out[16];
    matrix_invert(pivot_at_epsilon, out);
    // The value pins the result of dividing by the 1e-7 pivot itself.
    EXPECT_EQ(out[0], -1.19209290f);

    // The inverse of that matrix has 1/2e-7 = 5e6 in element 1 and 1 in element 4; EXPECT_FLOAT_EQ
    // allows a few units in the last place.
    matrix_invert(cases[1].m, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f / 2e-7f);
    EXPECT_EQ(out[4], 1.0f);
    EXPECT_EQ(out[5], 0.0f);
}

}  // namespace
