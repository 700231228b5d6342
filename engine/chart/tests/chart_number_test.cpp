// Axis steps, label formatting and reading numbers out of cells.
#include "engine/chart/chart_number.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/variable_store.h"

namespace quenvar {
namespace {

// The pairs sit on both sides of a band's edge, such as 48.9 giving 5 and 49 giving 10. The bands
// do not repeat from decade to decade: 100 gives 20, but 10000 gives 1000 and 10001 already 10000.
// A magnitude of 0 still gets a step of 1e-5, never a step of zero.
TEST(NiceAxisStep, BandsEndExactlyAtTheirBoundaries) {
    const struct {
        double magnitude;
        double step;
    } cases[] = {{12, 5},         {48.9, 5},  {49, 10},     {90, 10},      {100, 20},
                 {2, 0.5},        {0.9, 0.1}, {5000, 1000}, {10000, 1000}, {10001, 10000},
                 {0.00005, 1e-5}, {0, 1e-5},  {4874, 500},  {1950, 500},   {2.5, 0.5},
                 {3e6, 1e6},      {1e5, 1e4}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NiceAxisStep(c.magnitude), c.step) << c.magnitude;
}

// Rounding comes before grouping, so 999.999 at two decimals carries over to 1,000.00, and before
// the sign is written, so -0.001 becomes 0.00 while -0.5 keeps its minus.
TEST(FormatAxisNumber, RoundsThenGroupsAndSplices) {
    const struct {
        double value;
        int precision;
        const char16_t* prefix;
        // A decimal mark of 0 drops the fraction without rounding it into the integer part: 12.75
        // at two decimals gives 12, not 13.
        char16_t decimal;
        char16_t thousand;
        const char16_t* expected;
    } cases[] = {
        {1234.567, 2, u"$", u'.', u',', u"$1,234.57"},
        {1234.567, 2, u"", u',', u'.', u"1.234,57"},
        {1234.567, 0, u"", u'.', u',', u"1,235"},
        {2.5, -1, u"", u'.', u',', u"2.5"},
        {1000000, -1, u"", u'.', u',', u"1,000,000"},
        {-1234.5, 1, u"", u'.', u',', u"-1,234.5"},
        {-0.5, 1, u"", u'.', u',', u"-0.5"},
        {-0.001, 2, u"", u'.', u',', u"0.00"},
        {12.75, 2, u"", 0, u',', u"12"},
        {999.999, 2, u"", u'.', u',', u"1,000.00"},
        // Automatic precision rounds to six decimals, then writes the fraction's "%G".
        {100.0 / 7, -1, u"", u'.', u',', u"14.285714"},
        {400.0 / 7, -1, u"", u',', u'.', u"57,142857"},
        {-2.0 / 3, -1, u"", u'.', u',', u"-0.666667"},
        {1234567.891, -1, u"", u'.', u',', u"1,234,567.891"},
        {0.1, -1, u"", u'.', u',', u"0.1"},
        {20, -1, u"", u'.', u',', u"20"},
        {-0.0000004, -1, u"", u'.', u',', u"0"},
        // Beyond 32 bits the integer part stays exact.
        {3000000000.0, 0, u"", u'.', u',', u"3,000,000,000"},
        {-2147483648.0, 0, u"", u'.', 0, u"-2147483648"},
        {5e9 + 0.25, -1, u"", u'.', u',', u"5,000,000,000.25"},
        // Fractions below 0.0001, which "%G" writes with an exponent, stay plain decimals.
        {0.00001, -1, u"", u'.', u',', u"0.00001"},
        {3.000001, -1, u"", u'.', u',', u"3.000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatAxisNumber(c.value, c.precision, c.prefix, u"", c.decimal, c.thousand),
                  std::u16string(c.expected))
            << c.value << " at " << c.precision;
    }
    EXPECT_EQ(FormatAxisNumber(50, 0, u"", u"%", u'.', u','), u"50%");
    // 1e308 has 309 digits before its decimal mark, so the label is cut at the limit; a prefix of
    // 70 units is cut too, to 64.
    EXPECT_EQ(FormatAxisNumber(1e308, -1, u"", u"", u'.', 0).size(), kAxisLabelUnits);
    EXPECT_EQ(FormatAxisNumber(1, 0, std::u16string(70, u'x'), u"", u'.', u',').size(), 64u);
}

TEST(FormatChartNumber, FixedOrGeneralWithTwoDigitExponents) {
    const struct {
        double value;
        int precision;
        const char16_t* expected;
    } cases[] = {{0.57, 2, u"0.57"},          {2.5, 0, u"2"},
                 {0.285714, -1, u"0.285714"}, {0.00001, -1, u"1E-05"},
                 {-2.5e-7, -1, u"-2.5E-07"},  {123456789, -1, u"1.23457E+08"},
                 {1.5e100, -1, u"1.5E+100"},  {0, -1, u"0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatChartNumber(c.value, c.precision), std::u16string(c.expected))
            << c.value << " at " << c.precision;
    }
    EXPECT_EQ(FormatChartNumber(1e300, 2).size(), kChartNumberUnits);
}

// The number may start at a decimal point, even one that ends a word: "v. 12" reads as .12, not
// 12.
TEST(ReadChartNumber, SkipsLeadingTextAndDropsCommas) {
    const struct {
        const char16_t* cell;
        double value;
    } cases[] = {{u"1,234.5 kg", 1234.5}, {u"about 12", 12}, {u"v. 12", 0.12},
                 {u"12 %", 12},           {u"-4", -4},       {u"$1,500", 1500}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadChartNumber(c.cell), c.value);
    // Text without a number and an empty cell give the same marker value. It is compared with
    // plain equality, so it cannot be a NaN.
    EXPECT_EQ(ReadChartNumber(u"n/a"), kNoChartNumber);
    EXPECT_EQ(ReadChartNumber(u""), kNoChartNumber);
}

TEST(ChartVariables, PublishedForms) {
    VariableStore store;
    SetChartNumber(store, u"a", 0.00004);
    SetChartNumber(store, u"b", -0.00004);
    // Seven significant digits, one more than "%G" keeps by default, which would publish 123457.
    SetChartNumber(store, u"c", 123456.7);
    SetChartColor(store, u"d", 0xFF808080u);
    SetChartInteger(store, u"e", -3);
    // GetText returns a pointer, so each text is wrapped in a string to compare contents, not
    // addresses.
    EXPECT_EQ(std::u16string(store.GetText(u"a")), u"0");
    EXPECT_EQ(std::u16string(store.GetText(u"b")), u"0");
    EXPECT_EQ(std::u16string(store.GetText(u"c")), u"123456.7");
    EXPECT_EQ(std::u16string(store.GetText(u"d")), u"#ff808080");
    EXPECT_EQ(std::u16string(store.GetText(u"e")), u"-3");
}

}  // namespace
}  // namespace quenvar
