/* 4x4 matrices of 32-bit floats in row-major order; vectors are columns
 * (v' = M v) and the translation is in elements 3, 7 and 11. Every stored
 * value is computed in double precision and rounded to the nearest float. */
#ifndef TRANSFORM_MATH_TRANSFORM_MATH_H
#define TRANSFORM_MATH_TRANSFORM_MATH_H

typedef float Matrix4[16];

void matrix_identity(float *m);
/* dst is src itself or disjoint from it. */
void matrix_copy(float *dst, const float *src);
/* out := b * a (a applies first); out may be a, b or both. */
void matrix_multiply(float *out, const float *a, const float *b);
/* m := m * R, R the right-handed rotation by angle (radians) about (x, y, z). */
void matrix_rotate(float *m, float angle, float x, float y, float z);
/* m := m * T, T the translation by (x, y, z). */
void matrix_translate(float *m, float x, float y, float z);
/* out := m * v for four-float vectors; out overlaps neither v nor m. */
void matrix_transform(float *out, const float *v, const float *m);
/* out := affine inverse of m (elements 12-14 read as zero); out may be m.
 * Source first, output second, unlike the routines above: kept as the
 * target system orders it. */
void matrix_invert(const float *m, float *out);

#endif
