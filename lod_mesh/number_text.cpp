/* Number texts. The standard library's to_chars gives the digits, rounded
 * exactly from the binary value (half to even), the same on every platform;
 * the form around them is built here, since the C libraries' printf differ in
 * exponent digits and in the sign of zero. */
#include "number_text.h"

#include <charconv>
#include <cstring>

enum {
    SIGNIFICANT = 10,
    SCIENTIFIC_TEXT_SIZE = 32 /* "d.ddddddddde-ddd" with room to spare */
};

static int copy_text(char *out, const char *text)
{
    size_t length = strlen(text);
    memcpy(out, text, length + 1);
    return (int)length;
}

static int non_finite_text(char *out, double value)
{
    return copy_text(out, value != value ? "nan" : value < 0 ? "-inf" : "inf");
}

static int is_finite(double value)
{
    return value == value && value - value == 0.0;
}

/* The ten significant digits of a positive finite magnitude and the power of
 * ten of the first one, both as to_chars writes them: "d.ddddddddde<sign><digits>".
 * A rounding carry is already in that exponent. */
static int scientific_digits(double magnitude, char digits[SIGNIFICANT])
{
    char text[SCIENTIFIC_TEXT_SIZE];
    std::to_chars_result written = std::to_chars(text, text + sizeof text, magnitude,
                                                 std::chars_format::scientific, SIGNIFICANT - 1);
    digits[0] = text[0];
    memcpy(digits + 1, text + 2, SIGNIFICANT - 1);
    const char *sign = text + 2 + (SIGNIFICANT - 1) + 1; /* after the 'e' */
    int exponent = 0;
    std::from_chars(sign + 1, written.ptr, exponent);
    return *sign == '-' ? -exponent : exponent;
}

int number_text_g10(char out[NUMBER_TEXT_G10_SIZE], double value)
{
    if (!is_finite(value)) {
        return non_finite_text(out, value);
    }
    if (value == 0.0) {
        return copy_text(out, "0.0000000000");
    }

    int length = 0;
    double magnitude = value;
    if (value < 0) {
        out[length++] = '-';
        magnitude = -value;
    }

    char digits[SIGNIFICANT];
    int exponent = scientific_digits(magnitude, digits);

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
        for (int i = exponent + 1; i < 0; ++i) {
            out[length++] = '0';
        }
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
    if (!is_finite(widened)) {
        return non_finite_text(out, widened);
    }
    /* A negative zero loses its sign; a negative value that rounds to zero
     * keeps it, as printf does. */
    if (widened == 0.0) {
        widened = 0.0;
    }
    std::to_chars_result written = std::to_chars(out, out + NUMBER_TEXT_F6_SIZE - 1, widened,
                                                 std::chars_format::fixed, DECIMALS);
    *written.ptr = '\0';
    return (int)(written.ptr - out);
}

char *number_text_put_int(char *out, int value)
{
    return std::to_chars(out, out + NUMBER_TEXT_INT_LONGEST, value).ptr;
}

char *number_text_put_hex(char *out, unsigned int value, int digits)
{
    char text[NUMBER_TEXT_HEX_LONGEST];
    const size_t length = (size_t)(std::to_chars(text, text + sizeof text, value, 16).ptr - text);
    for (int i = (int)length; i < digits; ++i) {
        *out++ = '0';
    }
    memcpy(out, text, length);
    return out + length;
}
