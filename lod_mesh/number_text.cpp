/* Number texts, computed exactly from the binary value with integer
 * arithmetic: the double is split into mantissa and power of two, the value
 * is held as a quotient of two big integers, and the digits are produced by
 * long division with round-half-even on the remainder. No platform printf is
 * involved, so the text is the same everywhere. */
#include "number_text.h"

#include <stdint.h>
#include <string.h>

namespace {

/* 2^1074 times the largest decimal scale used below fits well within this. */
enum { BIG_LIMBS = 48 };

struct BigInt {
    uint32_t limb[BIG_LIMBS]; /* least significant first */
    int used;
};

void big_set(BigInt *a, uint64_t value)
{
    a->used = 0;
    while (value != 0) {
        a->limb[a->used++] = (uint32_t)value;
        value >>= 32;
    }
}

void big_mul_small(BigInt *a, uint32_t factor)
{
    uint64_t carry = 0;
    for (int i = 0; i < a->used; i++) {
        uint64_t product = (uint64_t)a->limb[i] * factor + carry;
        a->limb[i] = (uint32_t)product;
        carry = product >> 32;
    }
    if (carry != 0 && a->used < BIG_LIMBS)
        a->limb[a->used++] = (uint32_t)carry;
}

void big_mul_pow2(BigInt *a, int power)
{
    for (; power >= 31; power -= 31)
        big_mul_small(a, 1u << 31);
    if (power > 0)
        big_mul_small(a, 1u << power);
}

void big_mul_pow10(BigInt *a, int power)
{
    for (; power >= 9; power -= 9)
        big_mul_small(a, 1000000000u);
    for (; power > 0; power--)
        big_mul_small(a, 10u);
}

int big_compare(const BigInt *a, const BigInt *b)
{
    if (a->used != b->used)
        return a->used < b->used ? -1 : 1;
    for (int i = a->used - 1; i >= 0; i--) {
        if (a->limb[i] != b->limb[i])
            return a->limb[i] < b->limb[i] ? -1 : 1;
    }
    return 0;
}

/* a -= b, with a >= b. */
void big_sub(BigInt *a, const BigInt *b)
{
    int64_t borrow = 0;
    for (int i = 0; i < a->used; i++) {
        int64_t difference = (int64_t)a->limb[i] - borrow - (i < b->used ? (int64_t)b->limb[i] : 0);
        borrow = difference < 0 ? 1 : 0;
        a->limb[i] = (uint32_t)(difference + (borrow << 32));
    }
    while (a->used > 0 && a->limb[a->used - 1] == 0)
        a->used--;
}

/* A positive finite value as numerator / denominator, both integers. */
struct Quotient {
    BigInt numerator;
    BigInt denominator;
};

/* Sets q to magnitude / 10^power exactly. */
void quotient_of(Quotient *q, double magnitude, int power)
{
    uint64_t bits;
    memcpy(&bits, &magnitude, sizeof bits);
    int biased_exponent = (int)((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((UINT64_C(1) << 52) - 1);
    int exponent = -1074;
    if (biased_exponent != 0) {
        mantissa |= UINT64_C(1) << 52;
        exponent = biased_exponent - 1075;
    }
    big_set(&q->numerator, mantissa);
    big_set(&q->denominator, 1);
    if (exponent > 0)
        big_mul_pow2(&q->numerator, exponent);
    else
        big_mul_pow2(&q->denominator, -exponent);
    if (power > 0)
        big_mul_pow10(&q->denominator, power);
    else
        big_mul_pow10(&q->numerator, -power);
}

/* The power of ten of the first digit of a positive finite magnitude. */
int decimal_exponent(double magnitude)
{
    /* Start from a bound on the binary exponent and correct exactly. */
    uint64_t bits;
    memcpy(&bits, &magnitude, sizeof bits);
    int biased_exponent = (int)((bits >> 52) & 0x7FF);
    int binary_exponent = biased_exponent != 0 ? biased_exponent - 1023 : -1023;
    int power = (binary_exponent * 30103) / 100000 - 1; /* log10(2) ~ 0.30103 */
    for (;;) {
        Quotient q;
        quotient_of(&q, magnitude, power);
        if (big_compare(&q.numerator, &q.denominator) < 0) {
            power--;
            continue;
        }
        big_mul_small(&q.denominator, 10);
        if (big_compare(&q.numerator, &q.denominator) >= 0) {
            power++;
            continue;
        }
        return power;
    }
}

/* Writes the digits of magnitude for the powers of ten from top down to
 * bottom (top >= the magnitude's own first power), rounded half to even at
 * bottom. Returns 1 when rounding carried out of the top digit: the digits
 * are then all '0' and a '1' belongs in front of them. */
int exact_digits(double magnitude, int top, int bottom, char *digits)
{
    Quotient q;
    quotient_of(&q, magnitude, top);
    int count = top - bottom + 1;
    for (int i = 0; i < count; i++) {
        int digit = 0;
        while (big_compare(&q.numerator, &q.denominator) >= 0) {
            big_sub(&q.numerator, &q.denominator);
            digit++;
        }
        digits[i] = (char)('0' + digit);
        big_mul_small(&q.numerator, i + 1 < count ? 10 : 2);
    }
    /* The numerator now holds twice the remainder. */
    int half = big_compare(&q.numerator, &q.denominator);
    int round_up = half > 0 || (half == 0 && (digits[count - 1] - '0') % 2 == 1);
    if (!round_up)
        return 0;
    for (int i = count - 1; i >= 0; i--) {
        if (digits[i] != '9') {
            digits[i]++;
            return 0;
        }
        digits[i] = '0';
    }
    return 1;
}

int non_finite_text(char *out, double value)
{
    const char *text = value != value ? "nan" : value < 0 ? "-inf" : "inf";
    size_t length = strlen(text);
    memcpy(out, text, length + 1);
    return (int)length;
}

int is_finite(double value)
{
    return value == value && value - value == 0.0;
}

} // namespace

int number_text_g10(char out[NUMBER_TEXT_G10_SIZE], double value)
{
    enum { SIGNIFICANT = 10 };
    if (!is_finite(value))
        return non_finite_text(out, value);
    if (value == 0.0) {
        static const char zero[] = "0.0000000000";
        memcpy(out, zero, sizeof zero);
        return (int)sizeof zero - 1;
    }

    int length = 0;
    double magnitude = value;
    if (value < 0) {
        out[length++] = '-';
        magnitude = -value;
    }

    char digits[SIGNIFICANT];
    int exponent = decimal_exponent(magnitude);
    if (exact_digits(magnitude, exponent, exponent - (SIGNIFICANT - 1), digits)) {
        digits[0] = '1';
        exponent++;
    }

    if (exponent < -4 || exponent >= SIGNIFICANT) {
        out[length++] = digits[0];
        out[length++] = '.';
        memcpy(out + length, digits + 1, SIGNIFICANT - 1);
        length += SIGNIFICANT - 1;
        out[length++] = 'e';
        out[length++] = exponent < 0 ? '-' : '+';
        int exponent_magnitude = exponent < 0 ? -exponent : exponent; /* at most 324 */
        out[length++] = (char)('0' + exponent_magnitude / 100);
        out[length++] = (char)('0' + exponent_magnitude / 10 % 10);
        out[length++] = (char)('0' + exponent_magnitude % 10);
    } else if (exponent >= 0) {
        memcpy(out + length, digits, (size_t)exponent + 1);
        length += exponent + 1;
        out[length++] = '.';
        memcpy(out + length, digits + exponent + 1, (size_t)(SIGNIFICANT - 1 - exponent));
        length += SIGNIFICANT - 1 - exponent;
    } else {
        out[length++] = '0';
        out[length++] = '.';
        for (int i = exponent + 1; i < 0; i++)
            out[length++] = '0';
        memcpy(out + length, digits, SIGNIFICANT);
        length += SIGNIFICANT;
    }
    out[length] = '\0';
    return length;
}

int number_text_f6(char out[NUMBER_TEXT_F6_SIZE], float value)
{
    enum { DECIMALS = 6 };
    double widened = value;
    if (!is_finite(widened))
        return non_finite_text(out, widened);

    int length = 0;
    double magnitude = widened < 0 ? -widened : widened;
    int top = magnitude >= 1.0 ? decimal_exponent(magnitude) : 0; /* at most 38 */

    /* One spare place in front for a rounding carry. */
    char digits[1 + 39 + DECIMALS];
    int count = top + 1 + DECIMALS;
    int carried = 0;
    if (magnitude == 0.0)
        memset(digits + 1, '0', (size_t)count);
    else
        carried = exact_digits(magnitude, top, -DECIMALS, digits + 1);
    digits[0] = '1';
    const char *first = carried ? digits : digits + 1;
    int integer_digits = top + 1 + carried;

    /* A negative zero compares equal to zero and so loses its sign; a
     * negative value that rounds to zero keeps it, as printf does. */
    if (widened < 0)
        out[length++] = '-';

    memcpy(out + length, first, (size_t)integer_digits);
    length += integer_digits;
    out[length++] = '.';
    memcpy(out + length, first + integer_digits, DECIMALS);
    length += DECIMALS;
    out[length] = '\0';
    return length;
}
