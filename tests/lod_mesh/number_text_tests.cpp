#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "number_text.h"
#include "test_support.h"

namespace {

std::string g10(double value)
{
    char text[NUMBER_TEXT_G10_SIZE];
    const int length = number_text_g10(text, value);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
    return text;
}

std::string f6(float value)
{
    char text[NUMBER_TEXT_F6_SIZE];
    const int length = number_text_f6(text, value);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
    return text;
}

struct G10Case {
    double value;
    const char *text;
};

TEST(NumberTextG10, Table)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const G10Case cases[] = {
        {0.1f, "0.1000000015"},
        {1, "1.000000000"},
        {-1, "-1.000000000"},
        {0.5, "0.5000000000"},
        {0.05, "0.05000000000"},
        {0.0001, "0.0001000000000"},
        {250, "250.0000000"},
        {10000, "10000.00000"},
        {0.00001, "1.000000000e-005"},
        {12345678901.0, "1.234567890e+010"},
        {-2.5e-7, "-2.500000000e-007"},
        {0.0, "0.0000000000"},
        {-0.0, "0.0000000000"},
        // Ten digits fill the fixed form up to the point, which stays.
        {1234567890.0, "1234567890."},
        {9999999999.4, "9999999999."},
        // Rounding carries into a new digit and so into exponent form.
        {9999999999.5, "1.000000000e+010"},
        // Exactly half: round half to even on the exact binary value.
        {1.00000000005, "1.000000000"},  // the binary value lies just below the half
        {2.0000000005, "2.000000001"},   // the binary value lies just above the half
        {8589934592.5, "8589934592."},   // exact half, last digit even stays
        {8589934593.5, "8589934594."},   // exact half, last digit odd goes up
        // The 1e-5 boundary: the rounded value decides the form.
        {0.000099999999995, "0.0001000000000"},
        {0.0000999999999949, "9.999999999e-005"},
        {1e38, "1.000000000e+038"},
        {FLT_MAX, "3.402823466e+038"},
        {DBL_MAX, "1.797693135e+308"},
        {1e-45f, "1.401298464e-045"},                   // smallest float denormal
        {4.9406564584124654e-324, "4.940656458e-324"},  // smallest double denormal
        {2.2250738585072014e-308, "2.225073859e-308"},
        {infinity, "inf"},
        {-infinity, "-inf"},
        {std::nan(""), "nan"},
    };
    for (const G10Case &c : cases) {
        EXPECT_EQ(g10(c.value), c.text) << "value " << c.value;
    }
}

struct F6Case {
    float value;
    const char *text;
};

TEST(NumberTextF6, Table)
{
    const F6Case cases[] = {
        {10000, "10000.000000"},
        {250.5f, "250.500000"},
        {250, "250.000000"},
        {0, "0.000000"},
        {-0.0f, "0.000000"},
        {-1.5f, "-1.500000"},
        {0.1f, "0.100000"},
        {0.0000005f, "0.000000"},  // just below the half in binary
        {0.0000015f, "0.000002"},
        {999999.9999999f, "1000000.000000"},
        {FLT_MAX, "340282346638528859811704183484516925440.000000"},
        {-FLT_MAX, "-340282346638528859811704183484516925440.000000"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const F6Case &c : cases) {
        EXPECT_EQ(f6(c.value), c.text) << "value " << c.value;
    }
    EXPECT_LT(f6(-FLT_MAX).size(), static_cast<size_t>(NUMBER_TEXT_F6_SIZE));
}

#if defined(__GLIBC__)
// glibc's printf rounds exactly; it differs from ours only in writing two
// exponent digits where ours always writes three, and in the text of zero.
std::string glibc_g10(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%#.10g", value);
    std::string result = text;
    const size_t e = result.find('e');
    if (e != std::string::npos) {
        const int exponent = std::atoi(result.c_str() + e + 2);
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", exponent);
        result = result.substr(0, e + 2) + digits;
    }
    return result;
}

TEST(NumberText, AgreesWithExactPrintfOnRandomValues)
{
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 100000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (i % 2 == 1) {  // values of moderate size, many of them with few digits
            value = std::ldexp(double(random() % 100000000000ULL), int(random() % 60) - 40);
        }
        if (!std::isfinite(value) || value == 0) {
            continue;
        }
        ASSERT_EQ(g10(value), glibc_g10(value)) << std::hexfloat << value;

        const float single = static_cast<float>(value);
        if (std::isfinite(single) && single != 0) {
            char expected[80];
            std::snprintf(expected, sizeof expected, "%f", double(single));
            ASSERT_EQ(f6(single), expected) << std::hexfloat << single;
            ASSERT_EQ(g10(single), glibc_g10(single)) << std::hexfloat << single;
        }
    }
}
#endif

// ---- Float samples held to the same bytes on every platform ----

float float_of_bits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The longest texts are as long as the sizes that whole files are made of
// say, and no longer.
TEST(NumberText, LongestTextsHaveTheLengthsNamedForThem)
{
    EXPECT_EQ(g10(-1e-45).size(), size_t(NUMBER_TEXT_G10_LONGEST));
    EXPECT_EQ(g10(-DBL_MAX).size(), size_t(NUMBER_TEXT_G10_LONGEST));
    EXPECT_EQ(g10(-0.000123456789).size(), size_t(NUMBER_TEXT_G10_LONGEST - 1));
    EXPECT_EQ(f6(-FLT_MAX).size(), size_t(NUMBER_TEXT_F6_LONGEST));
}

// Texts that no C library is asked for: zero of either sign, and what is not
// finite, of either sign.
TEST(NumberText, ZerosInfinitiesAndNotANumbersOfEverySign)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        const char *g10;
        const char *f6;
    };
    const Case cases[] = {
        {0.0, "0.0000000000", "0.000000"},
        {-0.0, "0.0000000000", "0.000000"},
        {infinity, "inf", "inf"},
        {-infinity, "-inf", "-inf"},
        {nan, "nan", "nan"},
        {std::copysign(nan, -1.0), "nan", "nan"},
        {double(float_of_bits(0x7F800001u)), "nan", "nan"},  // signalling, widened
        {double(float_of_bits(0xFFC00001u)), "nan", "nan"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(g10(c.value), c.g10) << std::hexfloat << c.value;
        EXPECT_EQ(g10(float(c.value)), c.g10) << std::hexfloat << c.value;
        EXPECT_EQ(f6(float(c.value)), c.f6) << std::hexfloat << c.value;
    }
}

// The seeded sample: only the engine's raw output is used, which the
// standard fixes, so every platform draws the same floats. A quarter each:
// any bit pattern, subnormals, coordinates of a few units to a few million
// with every float digit used, and texture coordinates in [0, 1).
constexpr uint64_t SAMPLE_SEED = 20240611;
constexpr int SAMPLE_SIZE = 1000000;
constexpr int SAMPLE_IN_TABLE = 1024;  // the first ones, listed one by one

std::vector<float> seeded_sample()
{
    std::mt19937_64 random(SAMPLE_SEED);
    std::vector<float> sample;
    sample.reserve(SAMPLE_SIZE);
    for (int i = 0; i < SAMPLE_SIZE; ++i) {
        const uint64_t r = random();
        switch (i % 4) {
        case 0: sample.push_back(float_of_bits(uint32_t(r))); break;
        case 1: sample.push_back(float_of_bits(uint32_t(r) & 0x807FFFFFu)); break;
        case 2: {
            const int64_t mantissa = int64_t(r & 0xFFFFFF) - 0x800000;
            sample.push_back(float(std::ldexp(double(mantissa), -int((r >> 24) % 24))));
            break;
        }
        default: sample.push_back(float(std::ldexp(double(r & 0xFFFFFF), -24))); break;
        }
    }
    return sample;
}

uint64_t fnv1a(uint64_t hash, const std::string &text)
{
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

constexpr uint64_t FNV_START = 0xCBF29CE484222325ULL;

std::string hex64(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

struct TableLine {
    uint32_t bits;
    std::string g10;
    std::string f6;
};

struct NumberTable {
    uint64_t seed = 0;
    int sample_size = 0;
    std::string sample_digest;
    std::vector<TableLine> lines;
};

const char *const TABLE_PATH = "lod_mesh/number_texts.txt";

// "sample <seed> <size> <digest of every sample text>", then one line per
// listed float: "<bits in hex> <g10 text> <f6 text>".
bool parse_table(const std::string &bytes, NumberTable &table)
{
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        if (line.compare(0, 7, "sample ") == 0) {
            std::string word;
            fields >> word >> table.seed >> table.sample_size >> table.sample_digest;
            continue;
        }
        TableLine entry;
        fields >> std::hex >> entry.bits >> entry.g10 >> entry.f6;
        if (!fields) {
            return false;
        }
        table.lines.push_back(entry);
    }
    return table.sample_size > 0 && !table.lines.empty();
}

std::string own_texts(float value)
{
    return g10(value) + " " + f6(value);
}

// Every text of the seeded sample, one line each, folded into one digest.
std::string sample_digest(const std::vector<float> &sample, std::string (*texts)(float))
{
    uint64_t hash = FNV_START;
    for (float value : sample) {
        hash = fnv1a(hash, texts(value) + "\n");
    }
    return hex64(hash);
}

// The table was generated on Linux from glibc; every platform's own texts
// must match it byte for byte, which holds the Windows builds to the same
// bytes as the Linux ones.
TEST(NumberText, MatchesTheTableGeneratedOnLinux)
{
    NumberTable table;
    ASSERT_TRUE(
        parse_table(test_support::read_file(test_support::test_data_path(TABLE_PATH)), table))
        << TABLE_PATH;
    for (const TableLine &line : table.lines) {
        const float value = float_of_bits(line.bits);
        ASSERT_EQ(g10(value), line.g10) << std::hex << line.bits;
        ASSERT_EQ(f6(value), line.f6) << std::hex << line.bits;
    }
    ASSERT_EQ(table.seed, SAMPLE_SEED);
    ASSERT_EQ(table.sample_size, SAMPLE_SIZE);
    EXPECT_EQ(sample_digest(seeded_sample(), own_texts), table.sample_digest);
}

#if defined(__GLIBC__)
uint32_t bits_of(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string glibc_f6(float value)
{
    char text[80];
    std::snprintf(text, sizeof text, "%f", double(value));
    return text;
}

// glibc's texts where it is asked; the fixed texts of zero and of what is
// not finite elsewhere.
std::string expected_texts(float value)
{
    if (value == 0 || !std::isfinite(value)) {
        return own_texts(value);
    }
    return glibc_g10(value) + " " + glibc_f6(value);
}

// Floats at and around every power of ten that a float reaches, where the
// rounding may carry into a new digit and where the fixed form gives way to
// the exponent form.
std::vector<float> decade_boundaries()
{
    std::vector<float> values;
    for (int power = -46; power <= 39; ++power) {
        const std::string text = "1e" + std::to_string(power);
        float value = std::strtof(text.c_str(), nullptr);
        for (int step = 0; step < 3; ++step) {
            value = std::nextafter(value, 0.0f);
        }
        for (int step = -3; step <= 3; ++step) {
            values.push_back(value);
            values.push_back(-value);
            value = std::nextafter(value, std::numeric_limits<float>::infinity());
        }
    }
    for (uint32_t bits : {0x00000001u, 0x007FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0x3F800000u}) {
        values.push_back(float_of_bits(bits));
    }
    return values;
}

TEST(NumberText, AgreesWithGlibcOverTheSeededSampleAndDecadeBoundaries)
{
    std::vector<float> values = decade_boundaries();
    const std::vector<float> sample = seeded_sample();
    values.insert(values.end(), sample.begin(), sample.end());
    for (float value : values) {
        if (value == 0 || !std::isfinite(value)) {
            continue;
        }
        ASSERT_EQ(g10(value), glibc_g10(value)) << std::hexfloat << value;
        ASSERT_EQ(f6(value), glibc_f6(value)) << std::hexfloat << value;
    }
}

// The table is glibc's. With VELTARO_WRITE_NUMBER_TABLE set, the test writes
// it afresh (after a change to the sample) instead of comparing.
TEST(NumberText, TableIsGlibcs)
{
    const std::vector<float> sample = seeded_sample();
    std::vector<float> listed = decade_boundaries();
    listed.insert(listed.end(), sample.begin(), sample.begin() + SAMPLE_IN_TABLE);

    std::string table =
        "# \"%#.10g\" (exponent widened to three digits) and \"%f\" of floats, from "
        "glibc; written by the number text tests\n";
    table += "sample " + std::to_string(SAMPLE_SEED) + " " + std::to_string(SAMPLE_SIZE) + " " +
             sample_digest(sample, expected_texts) + "\n";
    for (float value : listed) {
        char bits[9];
        std::snprintf(bits, sizeof bits, "%08x", static_cast<unsigned>(bits_of(value)));
        table += std::string(bits) + " " + expected_texts(value) + "\n";
    }
    const std::string path = test_support::test_data_path(TABLE_PATH);
    if (std::getenv("VELTARO_WRITE_NUMBER_TABLE") != nullptr) {
        test_support::write_file(path, table);
    }
    EXPECT_TRUE(test_support::read_file(path) == table)
        << path << " is not glibc's table; run the test with VELTARO_WRITE_NUMBER_TABLE=1";
}
#endif

}  // namespace
