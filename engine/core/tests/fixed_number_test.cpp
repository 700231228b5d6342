/*
 * Checks FixedToChars by printing the same double twice, once through it and once through the
 * engine formatter, and requiring identical text. Fixed and Formatted make the two texts and
 * ExpectAsFormatted compares them, for values from a hand-picked list, generated rounding
 * boundaries and a random loop. KnownTexts compares against literal strings instead, so a rounding
 * rule that changed in both printers at once would still be noticed there.
 */
#include "engine/core/fixed_number.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/formatter.h"

namespace quenvar {
namespace {

// The string is bounded by what FixedToChars returns, so the uninitialised rest of the array is
// never read and no terminator is needed.
std::string Fixed(double value, int decimals) {
    std::array<char, kFixedCharsRoom> text;
    return {text.data(), FixedToChars(text.data(), value, decimals)};
}

// What the engine formatter prints for "%.Nf" and "%.Ng" (the same text: its reals are always
// fixed-point).
std::string Formatted(const char* conversion, double value, int decimals) {
    // The longest text compared here is -kMax with nine decimals: a sign, 309 digits, a point and
    // 9 digits make 320 characters. A smaller array must stay above that, because SNPrintfA cuts
    // long output and the comparison would then fail.
    std::array<char, 512> text;
    const std::string format = "%.*" + std::string(conversion);
    const int length = SNPrintfA(text.data(), text.size(), format.c_str(), decimals, value);
    return {text.data(), static_cast<std::size_t>(length)};
}

// The failure message prints the value in hexfloat because neighbouring doubles can look the same
// in decimal, while the hexadecimal form identifies the exact value to reproduce.
void ExpectAsFormatted(double value, int decimals) {
    const std::string fixed = Fixed(value, decimals);
    EXPECT_EQ(fixed, Formatted("f", value, decimals))
        << "value " << std::hexfloat << value << ", " << std::dec << decimals << " decimals";
    EXPECT_EQ(fixed, Formatted("g", value, decimals))
        << "value " << std::hexfloat << value << ", " << std::dec << decimals << " decimals";
}

TEST(FixedNumberTest, PrintsAsTheFormatterOverEdgeCases) {
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.001, -0.001, -0.004, -0.005, -0.0049, 0.125, 0.375, 2.675, 1.005,
        1.015, 9.995, 99.995, 999.995, 0.995, -0.995, 12.5, 0.05, 0.15, 0.25, 0.35, 0.45,
        // Pages are written in float arithmetic: twips times 0.05, channels over 255.
        static_cast<double>(7.0f * 0.05f), static_cast<double>(-13.0f * 0.05f),
        static_cast<double>(128.0f * (1.0f / 255.0f)), static_cast<double>(0.0001f),
        // Large and tiny.
        4503599627370495.5, 9007199254740993.0, 9223372036854774784.0, 9223372036854775808.0,
        18446744073709551616.0, 1e19, 1e22, 1e300, kMax, -kMax, std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), 1e-10, -1e-300, kInf, -kInf,
        std::numeric_limits<double>::quiet_NaN()};
    // Halves at every digit, and their neighbours one step either side.
    for (int digit = 0; digit <= 10; ++digit) {
        // For digit 2 this is 0.005, so base 1 gives 1.005, 1.015 and 1.045, the points where
        // printing two decimals switches to the next digit.
        const double half = 0.5 / std::pow(10.0, digit);
        for (const double base : {0.0, 1.0, 42.0, 123456.0}) {
            for (const double v : {base + half, base + 3 * half, base + 9 * half}) {
                // Most decimal halves have no exact binary form. The neighbours one representable
                // step below and above make sure that both sides of the rounding boundary are
                // tried, whichever way the literal itself fell.
                values.insert(values.end(),
                              {v, std::nextafter(v, 0.0), std::nextafter(v, kInf), -v});
            }
        }
    }
    // Exact binary halves: 0.5, 0.25, 0.125, ... and 1.5, 2.25, 3.125, ...
    for (int bits = 1; bits <= 40; ++bits) {
        // These are true ties, with no binary error. Even at 40 bits the sum 40 + 2^-40 needs 46
        // significant bits and so fits a double's 53; bits = 3 gives 0.125, 3.125 and -3.125.
        const double half = std::ldexp(1.0, -bits);
        values.insert(values.end(), {half, bits + half, -(bits + half)});
    }
    for (const double value : values) {
        // Nine is the largest count worth comparing, since higher counts print nine decimals too.
        for (int decimals = 0; decimals <= 9; ++decimals) ExpectAsFormatted(value, decimals);
    }
}

TEST(FixedNumberTest, KnownTexts) {
    // Negative zero prints without a sign, but a negative value that rounds to zero keeps it, as
    // the next check shows.
    EXPECT_EQ(Fixed(-0.0, 2), "0.00");
    EXPECT_EQ(Fixed(-0.001, 2), "-0.00");
    EXPECT_EQ(Fixed(0.125, 2), "0.13");  // half up, not to even
    EXPECT_EQ(Fixed(9.995, 2), "9.99");  // 9.995 is a little below it in binary
    // The rounding carry runs through all the nines and makes the whole part one digit longer.
    EXPECT_EQ(Fixed(99.9999, 2), "100.00");
    EXPECT_EQ(Fixed(1e20, 2), "100000000000000000000.00");
    EXPECT_EQ(Fixed(0.5, 0), "1");
    EXPECT_EQ(Fixed(1.5, 12), "1.500000000");  // at most nine decimals
    EXPECT_EQ(Fixed(-std::numeric_limits<double>::infinity(), 2), "-inf");
    // The largest double has 309 digits before the point; the other ten characters are the point
    // and nine decimals.
    EXPECT_EQ(Fixed(std::numeric_limits<double>::max(), 9).size(), 309u + 10u);
}

TEST(FixedNumberTest, PrintsAsTheFormatterOverRandomValues) {
    // The fixed seed repeats the same generator sequence on each run, so a failure can be
    // reproduced.
    std::mt19937_64 random(20261216);
    std::uniform_int_distribution<std::int32_t> twips(-2000000, 2000000);
    std::uniform_int_distribution<int> decimals(0, 9);
    for (int k = 0; k < 100000; ++k) {
        // Coordinates as pages hold them, values of every scale, and any bit pattern.
        const float twip = static_cast<float>(twips(random));
        // The product is formed in float and only then widened, so the double carries the float
        // rounding error that page coordinates have.
        ExpectAsFormatted(static_cast<double>(twip * 0.05f), 2);
        ExpectAsFormatted(static_cast<double>(twip) / 65536.0, 4);
        // Shifting by 11 leaves 53 random bits, and the division by 2^53 maps them to [0, 1). The
        // exponent from -70 to 69 then spreads the values over many magnitudes.
        const double scaled = std::ldexp(static_cast<double>(random() >> 11) / 9007199254740992.0,
                                         static_cast<int>(random() % 140) - 70);
        ExpectAsFormatted(random() % 2 != 0 ? scaled : -scaled, decimals(random));
        // Arbitrary bit patterns also reach subnormals, infinities and NaNs, which the scaled
        // values above do not produce.
        ExpectAsFormatted(std::bit_cast<double>(random()), decimals(random));
    }
}

}  // namespace
}  // namespace quenvar
