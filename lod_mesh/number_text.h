/* Number texts of the target system's text files, byte-exact on every
 * platform (the C library's printf differs between platforms in exponent
 * digits and in the sign of zero). */
#ifndef LOD_MESH_NUMBER_TEXT_H
#define LOD_MESH_NUMBER_TEXT_H

enum {
    NUMBER_TEXT_G10_SIZE = 32, /* room for any "%#.10g" text and its terminator */
    NUMBER_TEXT_F6_SIZE = 64,  /* room for any float as "%f" and its terminator */

    /* The longest texts, without a terminator, for sizing whole files. */
    NUMBER_TEXT_G10_LONGEST = 17, /* "-d.ddddddddde-ddd" */
    NUMBER_TEXT_F6_LONGEST = 47,  /* '-', the 39 digits of the largest float, ".dddddd" */
    NUMBER_TEXT_INT_LONGEST = 11, /* "%d" of a 32-bit int: "-2147483648" */
    NUMBER_TEXT_HEX_LONGEST = 8   /* "%x" of a 32-bit unsigned int */
};

/* "%#.10g": ten significant digits, trailing zeros and the point kept,
 * exponent form with a sign and exactly three digits, zero of either sign as
 * 0.0000000000. Returns the length written. */
int number_text_g10(char out[NUMBER_TEXT_G10_SIZE], double value);

/* "%f" of a float: six decimals; a negative zero loses its sign.
 * Returns the length written. */
int number_text_f6(char out[NUMBER_TEXT_F6_SIZE], float value);

/* "%d" of value at out, without a terminator (room for
 * NUMBER_TEXT_INT_LONGEST characters); returns the end of the text. */
char *number_text_put_int(char *out, int value);

/* "%.<digits>x" of value at out: lower-case hexadecimal, zero-padded to at
 * least digits, without a terminator (room for NUMBER_TEXT_HEX_LONGEST
 * characters, or digits if more); returns the end of the text. */
char *number_text_put_hex(char *out, unsigned int value, int digits);

#endif
