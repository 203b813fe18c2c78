/*
 * Implements the matrix routines declared in transform_math.h over flat 16-float arrays. Every
 * product is summed in double and rounded once to float per element. matrix_rotate and
 * matrix_translate each build a fresh matrix and fold it into m through matrix_multiply, so both
 * right-multiply m in place. matrix_invert runs elimination on a 4x8 working array and copies out
 * its right half.
 */
#include "transform_math.h"

#include <cmath>
#include <cstring>

// INVERT_ROWS by INVERT_COLUMNS is the augmented array matrix_invert works on: four columns of M,
// then four of the identity.
enum { MATRIX_ELEMENTS = 16, INVERT_ROWS = 4, INVERT_COLUMNS = 8 };

/* Pivots at or below this magnitude make the inversion try a row swap. */
static const float INVERT_EPSILON = 1e-7f;

void matrix_identity(float *m)
{
    for (int i = 0; i < MATRIX_ELEMENTS; ++i) {
        m[i] = 0.0f;
    }
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

/* memcpy, not float assignment: an x87 load and store would quieten a
 * signalling not-a-number, and the copy must keep every bit. */
void matrix_copy(float *dst, const float *src)
{
    // memcpy with identical source and destination is undefined, so copying a matrix onto itself
    // returns here instead.
    if (dst == src) {
        return;
    }
    memcpy(dst, src, MATRIX_ELEMENTS * sizeof *dst);
}

void matrix_multiply(float *out, const float *a, const float *b)
{
    // Results go to temp first so out may alias a or b; writing out directly would let later sums
    // read inputs already overwritten.
    float temp[MATRIX_ELEMENTS];
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i) {
            // Element (k, i) is row k of b dotted with column i of a, e.g. temp[1] = b[0]*a[1] +
            // b[1]*a[5] + b[2]*a[9] + b[3]*a[13].
            double sum = (double)a[i] * b[4 * k];
            sum += (double)a[4 + i] * b[4 * k + 1];
            sum += (double)a[8 + i] * b[4 * k + 2];
            sum += (double)a[12 + i] * b[4 * k + 3];
            temp[4 * k + i] = (float)sum;
        }
    }
    for (int i = 0; i < MATRIX_ELEMENTS; ++i) {
        out[i] = temp[i];
    }
}

void matrix_rotate(float *m, float angle, float x, float y, float z)
{
    const float c = (float)cos((double)angle);
    const float s = (float)sin((double)angle);
    const double length = sqrt((double)x * x + (double)y * y + (double)z * z);
    float ux = 0.0f, uy = 0.0f, uz = 0.0f;
    // A zero axis leaves the unit vector at zero, so R keeps only cos(angle) on its first three
    // diagonal elements. For axis (0, 0, 2), length is 2 and uz is 1, giving r[0] = r[5] = cos,
    // r[1] = -sin, r[4] = sin and r[10] = 1.
    if (length != 0.0) {
        const float stored_length = (float)length;
        ux = (float)((double)x / stored_length);
        uy = (float)((double)y / stored_length);
        uz = (float)((double)z / stored_length);
    }
    const double dc = c, ds = s, t = 1.0 - dc;
    const double dx = ux, dy = uy, dz = uz;

    float r[MATRIX_ELEMENTS];
    for (int i = 0; i < MATRIX_ELEMENTS; ++i) {
        r[i] = 0.0f;
    }
    r[0] = (float)(dx * dx + (1.0 - dx * dx) * dc);
    r[1] = (float)(dx * dy * t - dz * ds);
    r[2] = (float)(dx * dz * t + dy * ds);
    r[4] = (float)(dx * dy * t + dz * ds);
    r[5] = (float)(dy * dy + (1.0 - dy * dy) * dc);
    r[6] = (float)(dy * dz * t - dx * ds);
    r[8] = (float)(dx * dz * t - dy * ds);
    r[9] = (float)(dy * dz * t + dx * ds);
    r[10] = (float)(dz * dz + (1.0 - dz * dz) * dc);
    r[15] = 1.0f;
    // r as a and m as b gives m := m * r, with out aliasing b handled by matrix_multiply's temp
    // buffer.
    matrix_multiply(m, r, m);
}

void matrix_translate(float *m, float x, float y, float z)
{
    float t[MATRIX_ELEMENTS];
    matrix_identity(t);
    t[3] = x;
    t[7] = y;
    t[11] = z;
    matrix_multiply(m, t, m);
}

void matrix_transform(float *out, const float *v, const float *m)
{
    for (int i = 0; i < 4; ++i) {
        // Each out[i] is row i of m dotted with v, e.g. out[0] = m[0]v[0] + m[1]v[1] + m[2]v[2] +
        // m[3]v[3].
        double sum = (double)v[0] * m[4 * i];
        sum += (double)v[1] * m[4 * i + 1];
        sum += (double)v[2] * m[4 * i + 2];
        sum += (double)v[3] * m[4 * i + 3];
        out[i] = (float)sum;
    }
}

/* Gauss-Jordan elimination on [M | I]. Row 3 is only ever divided by its own
 * pivot and never eliminated, so elements 12-14 of M play no part: the
 * result is the affine inverse. A vanishing pivot is divided by anyway. */
void matrix_invert(const float *m, float *out)
{
    float a[INVERT_ROWS][INVERT_COLUMNS];
    for (int i = 0; i < INVERT_ROWS; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[4 * i + j];
            a[i][4 + j] = (i == j) ? 1.0f : 0.0f;
        }
    }

    for (int s = 0; s < INVERT_ROWS; ++s) {
        if (fabsf(a[s][s]) < INVERT_EPSILON) {
            // Swap candidates are only rows s+1 through 2, so for s = 2 and s = 3 there is none.
            // The first row above the epsilon is taken, not the largest.
            for (int q = s + 1; q <= 2; ++q) {
                if (fabsf(a[q][s]) > INVERT_EPSILON) {
                    for (int r = 0; r < INVERT_COLUMNS; ++r) {
                        const float swap = a[s][r];
                        a[s][r] = a[q][r];
                        a[q][r] = swap;
                    }
                    break;
                }
            }
        }

        const double pivot = a[s][s];
        for (int r = 0; r < INVERT_COLUMNS; ++r) {
            // Both halves are scaled so the pivot becomes 1 and the identity half records the same
            // operation.
            a[s][r] = (float)((double)a[s][r] / pivot);
        }

        for (int q = 0; q <= 2; ++q) {
            if (q == s) {
                continue;
            }
            // factor is read before the loop because the loop overwrites a[q][s] itself.
            const double factor = a[q][s];
            for (int r = 0; r < INVERT_COLUMNS; ++r) {
                a[q][r] = (float)((double)a[q][r] - factor * a[s][r]);
            }
        }
    }

    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[4 * i + j] = a[i][4 + j];
        }
    }
}
