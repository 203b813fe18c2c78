// The LOD reading core converts plain number texts itself and leaves every
// other text to fscanf. It must read every file exactly as reading each item
// with fscanf did: tricky texts in every kind of item, ended by every kind
// of white space, by other characters or by the end of the file, around the
// end of a block, behind lines whose CR LF text mode drops, and under a
// locale whose decimal point is a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lod_fixture.h"
#include "lod_scanf_reader.h"

namespace {

using lod_test::LodHostTest;

enum Kind { ITEM_FLOAT, ITEM_INT, ITEM_HEX };

// The items of a small whole file after its header, in file order, with the
// text each is written with; the tests put their texts into those items that
// are marked, every kind of item in the places it takes on a line.
struct Item {
    Kind kind;
    const char *text;
    const char *after;  // the white space behind it in the file
    bool tried;
};
const Item ITEMS[] = {
    {ITEM_INT, "2", "\r\n", true},  // the vertex count
    // The first vertex: x, y, z, the normal, u, v.
    {ITEM_FLOAT, "0.5", " ", true},
    {ITEM_FLOAT, "-1.25", " ", false},
    {ITEM_FLOAT, "0", " ", false},
    {ITEM_FLOAT, "0", " ", false},
    {ITEM_FLOAT, "0", " ", false},
    {ITEM_FLOAT, "0", " ", false},
    {ITEM_FLOAT, "0.125", " ", false},
    {ITEM_FLOAT, "1", "\r\n", true},
    // The second vertex.
    {ITEM_FLOAT, "1.000000000", " ", false},
    {ITEM_FLOAT, "2.5e-007", " ", false},
    {ITEM_FLOAT, "3", " ", false},
    {ITEM_FLOAT, "0", " ", false},
    {ITEM_FLOAT, "0", " ", false},
    {ITEM_FLOAT, "0", " ", false},
    {ITEM_FLOAT, "1", " ", false},
    {ITEM_FLOAT, "0", "\r\n", false},
    {ITEM_INT, "1", "\r\n", true},  // the surface count
    // The surface: colour, texture index, corner count, aux value, flags,
    // the normal and the two corners.
    {ITEM_HEX, "8531", " ", true},
    {ITEM_INT, "3", " ", true},
    {ITEM_INT, "2", " ", true},
    {ITEM_INT, "10", " ", true},
    {ITEM_HEX, "90", " ", true},
    {ITEM_FLOAT, "0", " ", false},
    {ITEM_FLOAT, "0", " ", false},
    {ITEM_FLOAT, "1", " ", true},
    {ITEM_INT, "0", " ", true},
    {ITEM_INT, "1", " \r\n", true},
};
const size_t ITEM_COUNT = sizeof ITEMS / sizeof ITEMS[0];
// The distance without a point, which a comma locale would stop at.
const char HEADER[] = "1 LODShape\r\n1\r\n250\r\n";

// The file with item `slot` written as `text` followed by `after`
// (an empty `after` on the last item ends the file right behind it).
std::string file_with(size_t slot, const std::string &text, const std::string &after)
{
    std::string file = HEADER;
    for (size_t i = 0; i < ITEM_COUNT; ++i) {
        file += i == slot ? text : ITEMS[i].text;
        file += i == slot ? after : ITEMS[i].after;
    }
    return file;
}

const char *const FLOAT_TEXTS[] = {
    "0", "1.5", "-1.5", "+1.5", "1.000000000", "0.0000000000", "-0", "-0.0", "1.000000015e-005",
    "1.234567890e+010", "-2.500000000e-007", "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "1e-",
    "1e5e5", "1.", ".5", "-.5", "-", ".", "-.", "..5", "1..5", "--1", "1-", "1.5.", "inf", "-inf",
    "INF", "infinity", "-Infinity", "nan", "-nan", "NAN", "nan(123)", "nan()", "0x1p3", "0X1.8P1",
    "0x", "0x.", "0xg", "1e39", "-1e39", "3.4028235e38", "3.4028236e38", "3.40282357e38",
    "3.4028237e38", "1e-39", "1.17549435e-38", "1.1754942e-38", "1.401298464e-045", "1e-45",
    "7e-46", "1e-46", "1e-50", "1e-400", "1e400",
    // Halfway between two floats, and just past it: rounded once, to even.
    "16777217", "16777219", "1.00000005960464477539062500", "1.000000059604644775390625000001",
    "7.038531e-26", "8.589973e9", "0.1", "00000000000000000000001", "0000000000000000000000.5",
    "1.5x", "1.5,2", "1,5", "1;", "\2401", "\302\2401", "abc", "e5", "x", "1e5x"};

const char *const INT_TEXTS[] = {
    "0", "1", "2", "3", "5", "-5", "+5", "-0", "05", "007", "0x10", "1.5", "1e3", "-", "+", "5x",
    "ff", "1,", "--1", "1-2",
    // At and beyond the ends of an int, and of a long where it is 64 bits.
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "99999999999999999999"};

const char *const HEX_TEXTS[] = {
    "0",         "888",   "0888",  "FFFF", "ffffffff", "100000000",
    "fffffffff", "0x888", "0X888", "0x",   "-1",       "+1",
    "g",         "1g",    "x",     "8.5",  "-0",       "00000000000000000000888",
    "8531e7"};

// What may follow an item: every white space, other characters (then a
// blank), Ctrl-Z (the end of the file in Windows text mode) and NUL.
const char *const AFTERS[] = {" ",  "\n", "\r\n",  "\t",    "\v", "\f",
                              "\r", ", ", "\x1a ", "\x85 ", "x "};

// A new file each time: a file emptied and written again is flushed to disk
// by some file systems.
void write_anew(const std::string &path, const std::string &bytes)
{
    std::remove(path.c_str());
    test_support::write_file(path, bytes);
}

std::vector<std::string> texts_of(Kind kind)
{
    if (kind == ITEM_FLOAT) {
        return std::vector<std::string>(std::begin(FLOAT_TEXTS), std::end(FLOAT_TEXTS));
    }
    if (kind == ITEM_INT) {
        return std::vector<std::string>(std::begin(INT_TEXTS), std::end(INT_TEXTS));
    }
    return std::vector<std::string>(std::begin(HEX_TEXTS), std::end(HEX_TEXTS));
}

class NumberReading : public LodHostTest {
  protected:
    // Every text of its kind in every item, with every ending; the number of
    // files read.
    int compare_every_item(const std::vector<std::string> &afters)
    {
        const std::string path = temp_.path("numbers.lod");
        int files = 0;
        for (size_t slot = 0; slot < ITEM_COUNT; ++slot) {
            if (!ITEMS[slot].tried) {
                continue;
            }
            for (const std::string &text : texts_of(ITEMS[slot].kind)) {
                std::vector<std::string> endings = afters;
                endings.push_back(std::string(1, '\0') + " ");
                if (slot == ITEM_COUNT - 1) {
                    endings.push_back("");  // the file ends with the number
                }
                for (const std::string &after : endings) {
                    write_anew(path, file_with(slot, text, after));
                    ++files;
                    EXPECT_EQ(lod_test::reading_difference(path, 4, 2), "")
                        << "item " << slot << " written \"" << text << "\" then \"" << after
                        << "\"";
                }
            }
        }
        return files;
    }
};

TEST_F(NumberReading, EveryTextInEveryItemReadsAsWithFscanf)
{
#if defined(_WIN32)
    // wine's file calls are slow: the endings that text mode treats apart.
    const std::vector<std::string> afters = {" ", "\r\n", "\r", "\x1a "};
#else
    const std::vector<std::string> afters(std::begin(AFTERS), std::end(AFTERS));
#endif
    EXPECT_GT(compare_every_item(afters), 2000);
}

// Around the block's end the reader reads on before converting; a number
// longer than what it reads on with, or than the whole block, still reads
// alike. Blanks or CR LF pairs (one character each in Windows text mode)
// before the vertex count's successor move the item over the block's end.
TEST_F(NumberReading, TextsAcrossTheEndOfABlockReadAsWithFscanf)
{
    const std::string path = temp_.path("long.lod");
    const std::string long_number = "1" + std::string(150, '0') + ".5";
    const std::string longer_than_a_block = std::string(LOD_READ_BLOCK_SIZE + 10, '0') + "1.5";
    const std::string texts[] = {"1.5",   "-2.500000000e-007", "+1.5", "1e5x", "-", "nan",
                                 "0x1p3", long_number,         "1.5e", "1e"};
    int files = 0;
    for (const char *pad : {" ", "\r\n"}) {
        for (int before_end : {1, 2, 3, 5, 17, 30, 63, 64, 65, 100, 152, 153, 200}) {
            const size_t pads = size_t(LOD_READ_BLOCK_SIZE - before_end);
            std::string padding;
            for (size_t i = 0; i < pads; ++i) {
                padding += pad;
            }
            for (const std::string &text : texts) {
                // The vertex count "2", the padding, then x.
                write_anew(path, file_with(1, padding + text, " "));
                ++files;
                EXPECT_EQ(lod_test::reading_difference(path, 4, 2), "")
                    << "\"" << text << "\" " << before_end << " before the block's end, padded "
                    << (pad[0] == ' ' ? "with blanks" : "with CR LF");
            }
        }
    }
    test_support::write_file(path, file_with(1, longer_than_a_block, " "));
    EXPECT_EQ(lod_test::reading_difference(path, 4, 2), "") << "a number longer than a block";
    EXPECT_GT(files, 200);
}

// Texts that fscanf reads, far into a file of CR LF lines, then more: the
// second stream must reach them by the characters text mode gives, not by
// the file's bytes.
TEST_F(NumberReading, TextsForFscanfFarIntoAFileReadAsWithFscanf)
{
    std::string file = std::string(HEADER) + "3000\r\n";
    for (int i = 0; i < 3000; ++i) {
        const bool for_fscanf = i % 500 == 499;
        file += std::to_string(i) + ".25 " + (for_fscanf ? "+1.5" : "-1.5") + " 0 0 0 0 " +
                (i % 700 == 0 ? "0x1p-2" : "0.5") + " 1\r\n";
    }
    file += "1\r\n888 +2 3 10 90 0 0 1 0 1 2 \r\n\x1a";
    const std::string path = temp_.path("far.lod");
    test_support::write_file(path, file);
    EXPECT_EQ(lod_test::reading_difference(path, 3000, 2), "");
}

// Where the locale's decimal point is a comma, fscanf reads "1.5" as 1 and
// then stops; the reader must do the same.
TEST_F(NumberReading, UnderACommaLocaleEveryTextReadsAsWithFscanf)
{
#if defined(VELTARO_TEST_LOCALE_DIR)
    setenv("LOCPATH", VELTARO_TEST_LOCALE_DIR, 1);
#endif
    const char *comma_locale = nullptr;
    for (const char *name :
         {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "German", "de-DE"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr &&
            std::localeconv()->decimal_point[0] == ',') {
            comma_locale = name;
            break;
        }
    }
    if (comma_locale == nullptr) {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no locale with a decimal comma here";
    }
    const int files = compare_every_item({" ", "\r\n"});
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_GT(files, 1000) << comma_locale;
}

}  // namespace
