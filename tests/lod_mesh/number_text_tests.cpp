#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "number_text.h"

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
        {1e-45f, "1.401298464e-045"},             // smallest float denormal
        {4.9406564584124654e-324, "4.940656458e-324"}, // smallest double denormal
        {2.2250738585072014e-308, "2.225073859e-308"},
        {infinity, "inf"},
        {-infinity, "-inf"},
        {std::nan(""), "nan"},
    };
    for (const G10Case &c : cases)
        EXPECT_EQ(g10(c.value), c.text) << "value " << c.value;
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
    for (const F6Case &c : cases)
        EXPECT_EQ(f6(c.value), c.text) << "value " << c.value;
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
        if (i % 2 == 1)  // values of moderate size, many of them with few digits
            value = std::ldexp(double(random() % 100000000000ULL), int(random() % 60) - 40);
        if (!std::isfinite(value) || value == 0)
            continue;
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

}  // namespace
