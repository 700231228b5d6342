/*
 * Pins the behaviour of two formatter families in narrow and UTF-16 form. SPrintfA and SPrintfW
 * are held to the C library: a table of formats runs through them and std::snprintf, and text and
 * length must agree, while cases C leaves undefined are checked against literals. SNPrintfA,
 * SNPrintfW and VSNPrintfA follow their own engine rules, so they are compared with literal text
 * and differ in rounding, null strings and truncation results. The last test runs both families
 * under a comma-decimal locale, which must not affect them.
 */
#include "engine/core/formatter.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace quenvar {
namespace {

// Copies each char into one unit without decoding, so only ASCII formats keep their meaning.
std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Keeps just the low byte of each unit, which loses nothing while the formatted rows are ASCII.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) out.push_back(static_cast<char>(unit));
    return out;
}

// Names the C++ type in which a row's argument is passed. Variadic calls carry no type
// information, so the kind has to match what the row's conversions read.
enum class Arg { kInt, kLongLong, kDouble, kLongDouble, kText, kNone };

// Only the member matching `kind` is used. Rows for real numbers therefore write a 0 in the
// integer position first, and text rows write zeros in both numeric positions.
struct Row {
    const char* format;
    Arg kind;
    long long integer = 0;
    double real = 0;
    const char* text = nullptr;
};

// Calls `print` with the row's format and its one argument.
template <typename Print>
auto WithArgument(const Row& row, Print print) {
    // Each branch may instantiate `print` with another argument type, but all of them must return
    // the same type, because the function's return type is deduced.
    switch (row.kind) {
        case Arg::kInt:
            return print(static_cast<int>(row.integer));
        case Arg::kLongLong:
            return print(row.integer);
        case Arg::kDouble:
            return print(row.real);
        case Arg::kLongDouble:
            return print(static_cast<long double>(row.real));
        case Arg::kText:
            return print(row.text);
        case Arg::kNone:
            break;
    }
    return print(0);
}

const double kPi = 3.14159265358979323846;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the C-library family must agree with the C library of this platform in the "C" locale.
TEST(Formatter, CLibraryFamilyMatchesTheCLibrary) {
    // A row's value is repeated for its conversions, so all conversions in one row must read the
    // same argument type. The kNone row is the exception: it mixes widths, precisions and values,
    // and gets its own argument list in the loop.
    const std::vector<Row> rows = {
        {"%d|%i", Arg::kInt, -2147483647 - 1},
        {"[%5d][%-5d][%05d]", Arg::kInt, -42},
        {"%+d % d", Arg::kInt, 7},
        {"%.3d %.0d|", Arg::kInt, 0},
        {"%08.3d", Arg::kInt, 7},
        {"%-08d|", Arg::kInt, 42},
        {"%#o %#x %#X %#.0x", Arg::kInt, 0},
        {"%#o %#x %#X %o %u", Arg::kInt, 255},
        {"%x %u", Arg::kInt, -1},
        {"%hd %hu %hhd %hhx", Arg::kInt, 65535},
        {"%ld %lld %jd %lx", Arg::kLongLong, LLONG_MIN},
        {"%llu %zu %zx", Arg::kLongLong, -1},
        {"%.16g", Arg::kDouble, 0, kPi},
        {"%.17g %.1g %G", Arg::kDouble, 0, 0.1},
        {"%g %g", Arg::kDouble, 0, 1e-7},
        {"%g %e %f", Arg::kDouble, 0, 100000},
        {"%g %#g %.0g", Arg::kDouble, 0, 1e6},
        {"%g %.3g %#.3g", Arg::kDouble, 0, 0.0001234},
        {"%g %#g %#.0f %#.0e", Arg::kDouble, 0, 1.0},
        {"%.0g %.0f %.0e", Arg::kDouble, 0, 2.5},
        {"%g %.9g", Arg::kDouble, 0, 9.9999995},
        {"%E %e %.0e", Arg::kDouble, 0, -12345.678},
        {"%e %g %f", Arg::kDouble, 0, 0.0},
        {"%g %f %+.2f", Arg::kDouble, 0, -0.0},
        {"%f %.0f %g", Arg::kDouble, 0, 1e300},
        {"%.20f %.3e", Arg::kDouble, 0, 0.1},
        {"%.1100f", Arg::kDouble, 0, 5e-324},
        {"%.17000f", Arg::kDouble, 0, 1.0 / 3},
        {"%.17000e", Arg::kDouble, 0, 2.0 / 3},
        {"%#.17000g", Arg::kDouble, 0, 1e-5},
        {"%010.3f|%-10.2f|%+.2f|% f", Arg::kDouble, 0, -3.14159},
        {"%f %F %e %5.1g|%-6f|%+f", Arg::kDouble, 0, kInf},
        {"%f %E %010g", Arg::kDouble, 0, -kInf},
        {"%f %5.1F %e", Arg::kDouble, 0, kNaN},
        {"%a %A %.2a %#a", Arg::kDouble, 0, 1.0},
        {"%a %.1a %A", Arg::kDouble, 0, 255.5},
        {"%a %.3a", Arg::kDouble, 0, 0.0},
        {"%Lf %Le %Lg", Arg::kLongDouble, 0, 1.5},
        {"%.30Lf", Arg::kLongDouble, 0, 0.1},
        {"[%s][%.2s][%5s][%-5s][%.0s]", Arg::kText, 0, 0, "abc"},
        {"[%c][%3c][%-3c]", Arg::kInt, 'x'},
        {"100%% %5d", Arg::kInt, 3},
        {"%*d|%-*d|%.*f", Arg::kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        // The rows with precision 17000 print a little over 17000 characters. The buffers must
        // exceed that, or SPrintfA would return -1 while snprintf reports the full length.
        std::vector<char> expected(40000);
        std::vector<char> actual(40000);
        std::vector<char16_t> wide(40000);
        int expectedLength;
        int length;
        int wideLength;
        if (row.kind == Arg::kNone) {
            // The pairs 4, 7 and -4, 7 are width and value, and 2, kPi is precision and value. A
            // negative width means left-justified, so the text is "   7|7   |3.14".
            expectedLength =
                std::snprintf(expected.data(), expected.size(), row.format, 4, 7, -4, 7, 2, kPi);
            length = SPrintfA(actual, row.format, 4, 7, -4, 7, 2, kPi);
            wideLength = SPrintfW(wide, Widen(row.format).c_str(), 4, 7, -4, 7, 2, kPi);
        } else {
            expectedLength = WithArgument(row, [&](auto value) {
                return std::snprintf(expected.data(), expected.size(), row.format, value, value,
                                     value, value, value);
            });
            length = WithArgument(row, [&](auto value) {
                return SPrintfA(actual, row.format, value, value, value, value, value);
            });
            // In UTF-16 formats "%s" takes UTF-16 text; the rows use "%hs".
            std::u16string format = Widen(row.format);
            // Every 's' becomes "hs", turning "[%5s]" into "[%5hs]". This plain replacement works
            // only while the text rows contain no 's' outside a conversion.
            if (row.kind == Arg::kText) {
                std::u16string fixed;
                for (const char16_t unit : format)
                    fixed += unit == u's' ? u"hs" : std::u16string(1, unit);
                format = fixed;
            }
            wideLength = WithArgument(row, [&](auto value) {
                return SPrintfW(wide, format.c_str(), value, value, value, value, value);
            });
        }
        // A negative result means snprintf itself failed, which leaves no reference text to
        // compare with, so the test stops here.
        ASSERT_GE(expectedLength, 0);
        EXPECT_EQ(std::string(actual.data()), std::string(expected.data()));
        EXPECT_EQ(length, expectedLength);
        EXPECT_EQ(Narrow(wide.data()), std::string(expected.data()));
        EXPECT_EQ(wideLength, expectedLength);
    }
}

TEST(Formatter, CLibraryFamilyBoundsAndDefinedExtras) {
    // Four chars hold "abc" and its terminator exactly, which makes 3 the largest length that can
    // succeed.
    char small[4];
    EXPECT_EQ(SPrintfA(small, "%s", "abc"), 3);
    EXPECT_STREQ(small, "abc");
    // Too long: as much as fits, terminated, and -1.
    EXPECT_EQ(SPrintfA(small, "%s", "abcdef"), -1);
    EXPECT_STREQ(small, "abc");
    // An empty span has no room even for the terminator, so this already counts as too long.
    EXPECT_EQ(SPrintfA(std::span<char>(), "x"), -1);
    char16_t wideSmall[3];
    EXPECT_EQ(SPrintfW(wideSmall, u"%d", 123), -1);
    EXPECT_EQ(std::u16string(wideSmall), u"12");

    // "%n" consumes its pointer and stores nothing; the next argument is still the right one.
    char text[64];
    // No character count can be -5, so a store through either pointer would show in the check
    // below.
    int stored = -5;
    EXPECT_EQ(SPrintfA(text, "%d%n%hn|%d", 1, &stored, &stored, 2), 3);
    EXPECT_STREQ(text, "1|2");
    EXPECT_EQ(stored, -5);

    // Pointers print their full 64-bit value in lower-case hexadecimal.
    const void* pointer = reinterpret_cast<const void*>(std::uintptr_t{0xdeadbeef12});
    // There is no "0x" prefix. The ten digits are padded with four spaces to reach width 14.
    SPrintfA(text, "%p|%14p", pointer, pointer);
    EXPECT_STREQ(text, "deadbeef12|    deadbeef12");

    // Unknown conversions print nothing; a '%' at the end stops.
    SPrintfA(text, "a%yb%", 1);
    EXPECT_STREQ(text, "ab");
    // C leaves a null "%s" undefined. This family prints "(null)", whereas the engine family
    // prints "<NULL>".
    SPrintfA(text, "[%s]", static_cast<const char*>(nullptr));
    EXPECT_STREQ(text, "[(null)]");
}

TEST(Formatter, TextOfBothWidths) {
    // 0x0142 does not fit in a byte, so narrow output shows its low byte 0x42, which is 'B'.
    const char16_t wideText[] = {u'A', 0x0142, u'z', 0};
    char narrow[32];
    SPrintfA(narrow, "%s|%hs|%ls|%ws|%lc", "n", "h", wideText, wideText, 0x0141);
    EXPECT_STREQ(narrow, "n|h|ABz|ABz|A");

    char16_t wide[32];
    // In a UTF-16 format "%s" and "%c" take whole units, so 0x0142 survives. The 'h' forms work on
    // bytes: 0x1e9 is cut to 0xe9, and the byte "\xe9" widens to U+00E9 without sign extension.
    SPrintfW(wide, u"%s|%hs|%ls|%c|%hc|%.1hs", wideText, "\xe9", wideText, 0x0142, 0x1e9, "xy");
    EXPECT_EQ(std::u16string(wide), u"A\u0142z|\u00e9|A\u0142z|\u0142|\u00e9|x");

    // The engine form: "%c" is the low byte (widened as unsigned), "%hs" widens bytes.
    SNPrintfW(wide, 32, u"%s|%hs|%c|%ls", wideText, "\xe9", 0x1e9, wideText);
    EXPECT_EQ(std::u16string(wide), u"A\u0142z|\u00e9|\u00e9|A\u0142z");
    SNPrintfA(narrow, sizeof narrow, "%s|%ls|%c", "n", wideText, 0x141);
    EXPECT_STREQ(narrow, "n|ABz|A");
}

// Formats through VSNPrintfA and also checks that the returned length equals the length of the
// terminated text. The check is an EXPECT because a fatal ASSERT cannot be used in a function that
// returns a value. Output of 512 characters or more would be cut.
std::string Engine(const char* format, ...) {
    char buffer[512];
    std::va_list args;
    va_start(args, format);
    const int length = VSNPrintfA(buffer, sizeof buffer, format, args);
    va_end(args);
    EXPECT_EQ(length, static_cast<int>(std::string(buffer).size()));
    return buffer;
}

TEST(Formatter, EngineFormatterRules) {
    struct Case {
        std::string actual;
        const char* expected;
    };
    // Where these rules leave C: halves round away from zero (2.5 gives 3 and -0.5 gives -1),
    // decimals stop at nine, "%g" and "%e" print like "%f", and "%.0d" of zero still prints a
    // digit. A NaN shows a '+' flag but no minus sign, and infinity is padded with spaces even
    // when zeros are requested.
    const Case cases[] = {
        {Engine("%5.2f", 3.14159), " 3.14"},
        {Engine("%.0f|%.0f|%.0f", 2.5, 0.5, -0.5), "3|1|-1"},
        {Engine("%f", -0.5), "-0.500000"},
        {Engine("%.12f", 1.0 / 3), "0.333333333"},
        {Engine("%.3f", 0.9996), "1.000"},
        {Engine("%g|%e|%E|%G|%Lf", 1e-7, 1.5, 1.5, 2.0, 2.0),
         "0.000000|1.500000|1.500000|2.000000|2.000000"},
        {Engine("%08.2f", -3.14159), "-0003.14"},
        {Engine("%4.0f|%-6.1f|%+.1f|% .1f", 7.0, 7.0, 7.0, 7.0), "   7|7.0   |+7.0| 7.0"},
        // Whole parts beyond 32 bits print in full.
        {Engine("%f|%.1f", 3e9, -1e20), "3000000000.000000|-100000000000000000000.0"},
        {Engine("%f|%+f|%-5f|%05f|%.2f", kNaN, kNaN, kInf, -kInf, -kNaN),
         "nan|+nan|inf  | -inf|nan"},
        {Engine("%05d|%-5d|%+d|%.3d", -42, 42, 7, 7), "-0042|42   |+7|007"},
        // Zero padding wins over '-', always fills the width and a zero still prints a digit.
        {Engine("%-05d|%08.3d|%.0d|%#x", 42, 7, 0, 255), "00042|00000007|0|ff"},
        {Engine("%x|%X|%o|%hd|%hu|%u", 255, 255, 8, 65535, 65537, -1), "ff|FF|10|-1|1|4294967295"},
        {Engine("%s|%.2s|%4s|%-4s|%04s", static_cast<const char*>(nullptr), "abc", "ab", "ab",
                "ab"),
         "<NULL>|ab|  ab|ab  |  ab"},
        {Engine("%y|%%|%5%|a%wXb"), "|%|%|ab"},
        {Engine("ab%w"), "ab"},
        {Engine("%p", reinterpret_cast<void*>(std::uintptr_t{0x7fffdeadbeef})), "7fffdeadbeef"},
        {Engine("%*d|%-*d|%.*f", 4, 1, -4, 2, 1, 2.25), "   1|2   |2.3"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);

    char exact[400];
    // The expected text is the exact value, a sign and 301 digits, so the C library produces it
    // instead of a literal.
    std::snprintf(exact, sizeof exact, "%.0f", -1e300);
    EXPECT_EQ(Engine("%.0f", -1e300), exact);

    int stored = -5;
    EXPECT_EQ(Engine("a%nb%hn", &stored, &stored), "ab");
    EXPECT_EQ(stored, -5);
}

TEST(Formatter, EngineFormatterBounds) {
    // The 'x' filler shows whether a call wrote anything; with size 0 not even a terminator may be
    // stored.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(SNPrintfA(buffer, 0, "%s", "abcdef"), 0);
    EXPECT_EQ(buffer[0], 'x');
    // The result is the number of characters kept, here 3 of 6. It is neither the full length that
    // C reports nor the -1 of the SPrintf family.
    EXPECT_EQ(SNPrintfA(buffer, 4, "%s", "abcdef"), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(SNPrintfA(buffer, 1, "%s", "abcdef"), 0);
    EXPECT_STREQ(buffer, "");
    // Without a buffer it only counts, still limited by the size.
    EXPECT_EQ(SNPrintfA(nullptr, 4, "%s", "abcdef"), 3);
    EXPECT_EQ(SNPrintfA(nullptr, 100, "%d", 12345), 5);

    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    // The UTF-16 form stops one character earlier than the narrow one: size 4 keeps two
    // characters, puts the terminator at index 2 and leaves the last unit untouched.
    EXPECT_EQ(SNPrintfW(wide, 4, u"%s", u"abcdef"), 2);
    EXPECT_EQ(std::u16string(wide), u"ab");
    EXPECT_EQ(wide[3], u'x');
    EXPECT_EQ(SNPrintfW(wide, 1, u"abc"), 0);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(SNPrintfW(nullptr, 100, u"%d", 12345), 5);

    // Huge widths are bounded by the buffer, not by the work.
    EXPECT_EQ(SNPrintfA(buffer, 4, "%*d", INT_MAX, 1), 3);
    EXPECT_STREQ(buffer, "   ");
    char big[8];
    // The two fields together are longer than an int can count, and the call must still report
    // plain truncation.
    EXPECT_EQ(SPrintfA(big, "%2147483647d|%.2147483647f", 1, 1.0), -1);
}

// Restores the "C" locale when a test leaves.
struct LocaleGuard {
    ~LocaleGuard() { std::setlocale(LC_ALL, "C"); }
};

TEST(Formatter, IndependentOfTheProcessLocale) {
    // The guard's destructor also runs when the skip or a failed ASSERT below returns early.
    // Otherwise the comma would leak into later tests that use std::snprintf as their reference.
    LocaleGuard guard;
    const char* comma = nullptr;
    // Locale names differ between systems, so several spellings are tried. A failed setlocale
    // returns null and leaves the current locale as it was.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            comma = name;
            break;
        }
    }
    if (comma == nullptr) GTEST_SKIP() << "no comma-decimal locale installed";
    // Proves that the chosen locale really changes the C library's decimal point; without that,
    // the checks below would pass without testing anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << comma;

    char text[128];
    SPrintfA(text, "%.16g|%f|%e|%Lg|%a", kPi, 1.5, 1.5, 0.25L, 1.5);
    EXPECT_STREQ(text, "3.141592653589793|1.500000|1.500000e+00|0.25|0x1.8p+0");
    char16_t wide[32];
    SPrintfW(wide, u"%.3f", 2.5);
    EXPECT_EQ(std::u16string(wide), u"2.500");
    SNPrintfA(text, sizeof text, "%.2f|%d", 1.5, 1234567);
    EXPECT_STREQ(text, "1.50|1234567");
}

}  // namespace
}  // namespace quenvar
