/*
 * Turns a printf format string and its argument list into units handed to a FormatSink, for 8-bit
 * or UTF-16 output. The parser loop fills a Conversion from flags, width, precision and length,
 * pulls the argument from one shared Args, and passes it to an integer, real, text or character
 * formatter. Numbers become ASCII pieces in a NumberField that EmitNumber lays out, while texts
 * take the shorter path of EmitText; both write through Output, which keeps the running count that
 * is returned. The arguments form one forward stream, so reading one with the wrong type upsets
 * those after it.
 */
#include "engine/core/format_core.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace quenvar {
namespace {

// Lets helpers take the argument list by reference on every ABI.
struct Args {
    // Works on a copy, so formatting does not advance the list the caller passed in.
    explicit Args(std::va_list source) { va_copy(list, source); }
    // Ends the copy on every way out of FormatImpl, including an exception from a string that
    // fails to grow.
    ~Args() { va_end(list); }
    // A plain member copy would bypass va_copy, and two destructors would then end the same list.
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    std::va_list list;
};

// One value serves three purposes: the size of an integer argument, the unit width of a text or
// character, and long double for reals.
enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrDiff, kLongDouble };

// The parsed form of one conversion, rebuilt from these defaults at each percent sign.
struct Conversion {
    bool left = false;
    bool plus = false;
    bool blank = false;
    bool alt = false;
    bool zero = false;
    // Never negative: the parser turns a negative "*" width into the left flag and its absolute
    // value, so the formatters may cast it to size_t.
    int width = 0;
    // Each formatter picks its own meaning for the unset value: 6 decimals for most reals, the
    // shortest exact form for hex reals, no limit for texts.
    int precision = -1;  // unset
    Length length = Length::kNone;
};

// Decimals beyond which the exact expansion of any double or long double only adds zeros, so
// longer precisions append zeros instead of asking for ever larger conversions.
constexpr int kExactDigits = 16500;
// Room for the integer digits of the largest long double beside kExactDigits decimals.
constexpr std::size_t kLargeRealBuffer = kExactDigits + 5100;

template <typename To, typename From>
To ConvertUnit(From unit) {
    if constexpr (std::is_same_v<To, char16_t>) {
        // Without the step through unsigned char, a platform with signed char would widen 0xE9 to
        // 0xFFE9 instead of 0x00E9.
        return static_cast<char16_t>(static_cast<unsigned char>(unit));
    } else {
        return static_cast<char>(unit & 0xFF);
    }
}

// Sits between the formatters and the sink and counts what is produced, whether or not the sink
// keeps it.
template <typename Unit>
class Output {
public:
    explicit Output(FormatSink<Unit>& sink) : sink_(sink) {}

    void Units(const Unit* units, std::size_t count) {
        // Skipping empty runs also keeps the null data pointer of an empty string_view, such as a
        // missing sign, away from the sink.
        if (count == 0) return;
        sink_.Append(units, count);
        count_ += static_cast<std::int64_t>(count);
    }
    void Repeat(char unit, std::size_t count) {
        if (count == 0) return;
        sink_.Repeat(static_cast<Unit>(unit), count);
        count_ += static_cast<std::int64_t>(count);
    }
    // Text of either width: 8-bit units widen as unsigned values, UTF-16 units keep their low
    // byte.
    template <typename From>
    void Convert(const From* text, std::size_t count) {
        if constexpr (std::is_same_v<From, Unit>) {
            Units(text, count);
        } else {
            // Converts through a fixed stack buffer, so a long text needs no allocation. The sink
            // sees it in pieces of up to 128 units, and a limited StringSink accepts or refuses
            // each piece by itself.
            std::array<Unit, 128> chunk;
            while (count > 0) {
                const std::size_t take = std::min(count, chunk.size());
                for (std::size_t i = 0; i < take; ++i) chunk[i] = ConvertUnit<Unit>(text[i]);
                Units(chunk.data(), take);
                text += take;
                count -= take;
            }
        }
    }
    void Ascii(std::string_view text) { Convert(text.data(), text.size()); }
    std::int64_t Count() const { return count_; }

private:
    FormatSink<Unit>& sink_;
    std::int64_t count_ = 0;
};

// Where the fill up to the width goes; kZeros puts it between the prefix and the digits.
enum class Pad { kBlanksBefore, kBlanksAfter, kZeros };

// A converted number: sign, prefix, zeros from the precision, then the digits with
// `extraZeros` zeros inserted at `extraAt`.
struct NumberField {
    std::string_view sign;
    std::string_view prefix;
    std::size_t zeros = 0;
    // A view into a buffer owned by the calling formatter, which must stay alive and unchanged
    // until EmitNumber returns.
    std::string_view digits;
    // Must not exceed digits.size(), because substr throws for a start beyond the end.
    std::size_t extraAt = 0;
    std::size_t extraZeros = 0;
};

template <typename Unit>
void EmitNumber(Output<Unit>& out, const NumberField& field, int width, Pad pad) {
    // The full length must be known before anything is written, since leading blanks go out first.
    const std::size_t length = field.sign.size() + field.prefix.size() + field.zeros +
                               field.digits.size() + field.extraZeros;
    const std::size_t wanted = static_cast<std::size_t>(width);
    const std::size_t fill = wanted > length ? wanted - length : 0;
    if (pad == Pad::kBlanksBefore) out.Repeat(' ', fill);
    out.Ascii(field.sign);
    out.Ascii(field.prefix);
    // Zero fill comes after the sign and prefix: -42 at width 6 gives "-00042", not "000-42".
    out.Repeat('0', field.zeros + (pad == Pad::kZeros ? fill : 0));
    // Splitting the digits lets extra zeros land before an exponent, as in "1.5" + "000" + "e+10",
    // without building the long string in memory.
    out.Ascii(field.digits.substr(0, field.extraAt));
    out.Repeat('0', field.extraZeros);
    out.Ascii(field.digits.substr(field.extraAt));
    if (pad == Pad::kBlanksAfter) out.Repeat(' ', fill);
}

// A minus wins over '+', and '+' wins over a blank, whatever order the flags came in.
std::string_view SignText(bool negative, const Conversion& c) {
    if (negative) return "-";
    if (c.plus) return "+";
    if (c.blank) return " ";
    return {};
}

// Takes the magnitude and the sign apart, so one routine serves signed, unsigned and pointer
// values. Digits are made first, then precision zeros, prefix and padding are worked out from
// their count.
template <typename Unit>
void FormatInteger(Output<Unit>& out, FormatFamily family, const Conversion& c,
                   std::uint64_t magnitude, bool negative, bool isSigned, int radix, bool upper,
                   bool hexPrefix) {
    // Base 8 gives the longest text, 22 digits for a 64-bit value, so to_chars cannot run out of
    // room here.
    std::array<char, 72> buffer;
    std::string_view digits;
    // C prints no digit for a zero value with precision 0; the engine always prints one.
    if (family == FormatFamily::kEngine || c.precision != 0 || magnitude != 0) {
        const auto result =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, radix);
        if (upper) {
            for (char* p = buffer.data(); p != result.ptr; ++p) {
                if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
            }
        }
        digits =
            std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    }
    NumberField field;
    field.digits = digits;
    field.extraAt = digits.size();
    field.sign = isSigned ? SignText(negative, c) : std::string_view();
    const std::size_t precision = c.precision < 0 ? 0 : static_cast<std::size_t>(c.precision);
    // Precision is a minimum digit count: "%.5d" of 42 needs three zeros and prints "00042". It
    // never shortens a number.
    field.zeros = precision > digits.size() ? precision - digits.size() : 0;
    Pad pad;
    // With value 42, "%-05d" prints "00042" in the engine family but "42" and three blanks in the
    // C family.
    if (family == FormatFamily::kEngine) {
        // Zero padding wins over '-' and fills the width together with the precision zeros.
        pad = c.zero ? Pad::kZeros : c.left ? Pad::kBlanksAfter : Pad::kBlanksBefore;
    } else {
        // In octal '#' asks for a leading 0, added only when none is there yet: 8 prints "010",
        // "%#.4o" of 8 stays "0010", and zero with precision 0, which has no digits, prints "0".
        if (c.alt && radix == 8 && field.zeros == 0 && (digits.empty() || digits[0] != '0')) {
            field.zeros = 1;
        }
        // Zero takes no hex prefix, so "%#x" of 0 prints "0".
        if (c.alt && hexPrefix && magnitude != 0) field.prefix = upper ? "0X" : "0x";
        // In the C family '-' cancels zero padding, and so does a precision: "%05.3d" of 7 prints
        // two blanks and "007".
        pad = c.left                      ? Pad::kBlanksAfter
              : c.zero && c.precision < 0 ? Pad::kZeros
                                          : Pad::kBlanksBefore;
    }
    EmitNumber(out, field, c.width, pad);
}

// Takes exactly one argument, in the type it has after default promotion, and then narrows it.
// Reading short or char directly through va_arg would be undefined, because variadic calls pass
// them as int.
std::int64_t ReadSigned(Args& args, FormatFamily family, Length length) {
    if (family == FormatFamily::kEngine) {
        // The engine family reads an int even after 'l' or 'L', so a caller must not pass a 64-bit
        // value to it.
        const int value = va_arg(args.list, int);
        // 'h' keeps the low 16 bits as a signed value: 65535 prints as -1.
        return length == Length::kShort ? static_cast<short>(value) : value;
    }
    switch (length) {
        case Length::kChar:
            return static_cast<signed char>(va_arg(args.list, int));
        case Length::kShort:
            return static_cast<short>(va_arg(args.list, int));
        case Length::kLong:
            return va_arg(args.list, long);
        case Length::kLongLong:
        case Length::kLongDouble:
            return va_arg(args.list, long long);
        case Length::kMax:
            return va_arg(args.list, std::intmax_t);
        case Length::kSize:
        case Length::kPtrDiff:
            return va_arg(args.list, std::ptrdiff_t);
        case Length::kNone:
            break;
    }
    return va_arg(args.list, int);
}

// The unsigned twin of ReadSigned, with the same size for each length; here 'h' turns 65537 into
// 1.
std::uint64_t ReadUnsigned(Args& args, FormatFamily family, Length length) {
    if (family == FormatFamily::kEngine) {
        const unsigned value = va_arg(args.list, unsigned);
        return length == Length::kShort ? static_cast<unsigned short>(value) : value;
    }
    switch (length) {
        case Length::kChar:
            return static_cast<unsigned char>(va_arg(args.list, unsigned));
        case Length::kShort:
            return static_cast<unsigned short>(va_arg(args.list, unsigned));
        case Length::kLong:
            return va_arg(args.list, unsigned long);
        case Length::kLongLong:
        case Length::kLongDouble:
            return va_arg(args.list, unsigned long long);
        case Length::kMax:
            return va_arg(args.list, std::uintmax_t);
        case Length::kSize:
        case Length::kPtrDiff:
            return va_arg(args.list, std::size_t);
        case Length::kNone:
            break;
    }
    return va_arg(args.list, unsigned);
}

template <typename Text>
std::size_t BoundedLength(const Text* text, int precision) {
    // The limit is tested before the unit is read, so a text with a precision needs no terminator
    // within that many units.
    const std::size_t limit = precision < 0 ? SIZE_MAX : static_cast<std::size_t>(precision);
    std::size_t length = 0;
    while (length < limit && text[length] != 0) ++length;
    return length;
}

// Conversion maps one unit to one unit, so the fill can be worked out from the source length
// before converting. The zero flag has no effect on texts.
template <typename Unit, typename Text>
void EmitText(Output<Unit>& out, const Conversion& c, const Text* text, std::size_t length) {
    const std::size_t wanted = static_cast<std::size_t>(c.width);
    const std::size_t fill = wanted > length ? wanted - length : 0;
    if (!c.left) out.Repeat(' ', fill);
    out.Convert(text, length);
    if (c.left) out.Repeat(' ', fill);
}

template <typename Unit, typename Text>
void FormatString(Output<Unit>& out, FormatFamily family, const Conversion& c, Args& args) {
    const Text* text = va_arg(args.list, const Text*);
    if (text == nullptr) {
        const std::string_view null = family == FormatFamily::kEngine ? "<NULL>" : "(null)";
        const std::size_t length =
            c.precision < 0 ? null.size() : std::min<std::size_t>(null.size(), c.precision);
        EmitText(out, c, null.data(), length);
        return;
    }
    EmitText(out, c, text, BoundedLength(text, c.precision));
}

// to_chars into `out`; precision < 0 asks for the shortest exact form.
template <typename Real>
void RealToChars(std::string& out, Real value, std::chars_format format, int precision) {
    // Most numbers fit here and need one attempt; only very large values or long precisions pay
    // for the big buffer.
    std::array<char, 512> small;
    auto convert = [&](char* first, char* last) {
        return precision < 0 ? std::to_chars(first, last, value, format)
                             : std::to_chars(first, last, value, format, precision);
    };
    auto result = convert(small.data(), small.data() + small.size());
    if (result.ec == std::errc()) {
        out.assign(small.data(), result.ptr);
        return;
    }
    out.resize(kLargeRealBuffer);
    result = convert(out.data(), out.data() + out.size());
    // A failed second attempt leaves an empty string, which callers have to tolerate when they
    // search for the exponent.
    out.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - out.data()) : 0);
}

// Reads the exponent back from to_chars output: "1.5e+02" gives 2 and "1e-05" gives -5.
int DecimalExponent(std::string_view scientific) {
    const std::size_t e = scientific.find('e');
    if (e == std::string_view::npos) return 0;
    std::size_t i = e + 1;
    // from_chars accepts a minus but not a plus, so the plus has to be stepped over.
    if (i < scientific.size() && scientific[i] == '+') ++i;
    int exponent = 0;
    std::from_chars(scientific.data() + i, scientific.data() + scientific.size(), exponent);
    return exponent;
}

// One of f, e, g, a of the C library for a finite, non-negative value.
template <typename Real>
void CRealDigits(Real value, char conversion, const Conversion& c, std::string& body,
                 NumberField& field) {
    const int precision = c.precision;
    int zerosWanted = 0;
    switch (conversion) {
        case 'f': {
            const int p = precision < 0 ? 6 : precision;
            RealToChars(body, value, std::chars_format::fixed, std::min(p, kExactDigits));
            // Precision 20000 takes 16500 decimals from to_chars and leaves 3500 zeros for
            // EmitNumber.
            zerosWanted = p - std::min(p, kExactDigits);
            if (p == 0 && c.alt) body += '.';
            field.extraAt = body.size();
            break;
        }
        case 'e': {
            const int p = precision < 0 ? 6 : precision;
            RealToChars(body, value, std::chars_format::scientific, std::min(p, kExactDigits));
            zerosWanted = p - std::min(p, kExactDigits);
            // Missing zeros belong to the mantissa, so they go in front of the exponent.
            field.extraAt = body.find('e');
            // Turns "2e+00" into "2.e+00"; the increment keeps the insertion point after the new
            // point.
            if (p == 0 && c.alt) body.insert(field.extraAt++, 1, '.');
            break;
        }
        case 'g': {
            // For 'g' the precision counts significant digits, so 0 is treated as 1.
            const int p = precision < 0 ? 6 : precision == 0 ? 1 : precision;
            const int digits = std::min(p - 1, kExactDigits);
            int exponent = 0;
            if (value != 0) {
                // The exponent must come from the rounded text, not the value: 9.9999996 with 6
                // digits becomes "1.00000e+01", so the exponent is 1 and the fixed form has 4
                // decimals, "10.0000". Zero skips this step and keeps exponent 0.
                RealToChars(body, value, std::chars_format::scientific, digits);
                exponent = DecimalExponent(body);
            }
            if (p > exponent && exponent >= -4) {
                // Digits before the point use up part of the precision: 123.456 with precision 6
                // has exponent 2 and gets 3 decimals. A negative exponent adds decimals instead,
                // so 0.0001 gets 9.
                const int decimals = p - 1 - exponent;
                RealToChars(body, value, std::chars_format::fixed,
                            std::min(decimals, kExactDigits));
                zerosWanted = decimals - std::min(decimals, kExactDigits);
                field.extraAt = body.size();
            } else {
                RealToChars(body, value, std::chars_format::scientific, digits);
                zerosWanted = p - 1 - digits;
                field.extraAt = body.find('e');
            }
            if (field.extraAt == std::string::npos) field.extraAt = body.size();
            // Zeros may be stripped only after a point: 100 with precision 3 is "100" and must
            // keep both of its zeros.
            const bool hasPoint = body.find('.') < field.extraAt;
            if (!c.alt) {
                // Without '#' trailing zeros are dropped anyway, so none are added.
                zerosWanted = 0;
                if (hasPoint) {
                    // The scan stops at the point at the latest. "1.50000e+10" becomes "1.5e+10",
                    // with the exponent left in place, and "10.0000" loses its point as well.
                    std::size_t end = field.extraAt;
                    while (body[end - 1] == '0') --end;
                    if (body[end - 1] == '.') --end;
                    body.erase(end, field.extraAt - end);
                    field.extraAt = end;
                }
            } else if (!hasPoint) {
                body.insert(field.extraAt++, 1, '.');
            }
            break;
        }
        default: {  // 'a'
            field.prefix = "0x";
            // An unset precision stays -1 through the min, which asks RealToChars for the shortest
            // exact form and makes zerosWanted 0.
            const int p = std::min(precision, kExactDigits);
            // to_chars writes hex reals without "0x", which is why the prefix is kept in the
            // field, ahead of any zero padding.
            RealToChars(body, value, std::chars_format::hex, p);
            zerosWanted = precision - p;
            field.extraAt = body.find('p');
            // With no point in the text, find returns npos, which is greater than extraAt, so the
            // point goes in before the 'p'.
            if (c.alt && body.find('.') > field.extraAt) body.insert(field.extraAt++, 1, '.');
            break;
        }
    }
    // Each branch only lowers the precision to reach its capped value, so the difference is not
    // negative and the cast is sound.
    field.extraZeros = static_cast<std::size_t>(zerosWanted);
}

// Handles sign, case, padding and the non-finite values around CRealDigits, which sees only the
// lower-case conversion and the absolute value.
template <typename Unit, typename Real>
void FormatCReal(Output<Unit>& out, const Conversion& c, Unit conversion, Real value) {
    const bool upper = conversion >= 'A' && conversion <= 'Z';
    const char lower = static_cast<char>(upper ? conversion - 'A' + 'a' : conversion);
    std::string body;
    NumberField field;
    // signbit also sees the sign of negative zero, so "%f" of -0.0 prints "-0.000000";
    // FormatEngineReal compares with zero instead.
    field.sign = SignText(std::signbit(value), c);
    Pad pad = c.left ? Pad::kBlanksAfter : Pad::kBlanksBefore;
    if (std::isnan(value)) {
        body = "nan";
    } else if (std::isinf(value)) {
        body = "inf";
    } else {
        CRealDigits(std::fabs(value), lower, c, body, field);
        // Set only for finite values, so "%05f" of infinity is padded with blanks, not "00inf".
        if (!c.left && c.zero) pad = Pad::kZeros;
    }
    // Keeps EmitNumber's substr in range if a search for an exponent found nothing.
    if (field.extraAt > body.size()) field.extraAt = body.size();
    if (upper) {
        // Covers hex digits, the exponent letter, "nan" and "inf" in one pass.
        for (char& ch : body) {
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
        if (!field.prefix.empty()) field.prefix = "0X";
    }
    // Taken only after the last edit of body, since a change to the string could leave the view
    // dangling.
    field.digits = body;
    EmitNumber(out, field, c.width, pad);
}

// Fixed point with at most 9 decimals, the last one rounded half up; any magnitude prints in
// full. NaN prints "nan" and infinities "inf" with their sign.
template <typename Unit>
void FormatEngineReal(Output<Unit>& out, const Conversion& c, double value) {
    static constexpr std::array<double, 10> kScale = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                      1e5, 1e6, 1e7, 1e8, 1e9};
    // "%.12f" gives 9 decimals. The cap also keeps the scaled fraction within the 16 chars used
    // for it below.
    const int precision = c.precision < 0 ? 6 : std::min(c.precision, 9);
    std::string body;
    NumberField field;
    field.sign = SignText(value < 0, c);
    Pad pad = c.left ? Pad::kBlanksAfter : Pad::kBlanksBefore;
    if (std::isnan(value)) {
        body = "nan";
    } else if (std::isinf(value)) {
        body = "inf";
    } else {
        const double magnitude = std::fabs(value);
        double whole = std::trunc(magnitude);
        const double scale = kScale[static_cast<std::size_t>(precision)];
        // Adding 0.5 and flooring rounds half up: 2.5 with no decimals becomes 3, where the C
        // family prints "2".
        double fraction = std::floor((magnitude - whole) * scale + 0.5);
        // Rounding can fill the fraction: 1.999 at two decimals gives 100 of 100, so it carries to
        // 2 and 0 and prints "2.00". This must happen before the whole part is converted.
        if (fraction >= scale) {
            whole += 1;
            fraction -= scale;
        }
        RealToChars(body, whole, std::chars_format::fixed, 0);
        if (precision > 0) {
            std::array<char, 16> decimals;
            const auto result = std::to_chars(decimals.data(), decimals.data() + decimals.size(),
                                              static_cast<std::uint64_t>(fraction));
            const std::size_t length = static_cast<std::size_t>(result.ptr - decimals.data());
            body += '.';
            // Restores the leading zeros an integer lacks: 0.05 at two decimals has fraction 5,
            // one digit, so one zero is added. After the carry the fraction is below the scale, so
            // the subtraction cannot wrap.
            body.append(static_cast<std::size_t>(precision) - length, '0');
            body.append(decimals.data(), length);
        }
        // As with engine integers, zero padding overrides '-'.
        if (c.zero) pad = Pad::kZeros;
    }
    field.digits = body;
    field.extraAt = body.size();
    EmitNumber(out, field, c.width, pad);
}

// Leaves f on the first non-digit and returns 0 when there is no digit, so "%.f" means precision
// 0.
template <typename Unit>
int ReadCount(const Unit*& f) {
    int value = 0;
    while (*f >= '0' && *f <= '9') {
        const int digit = static_cast<int>(*f - '0');
        // Tests before multiplying, so an overlong number sticks at INT_MAX instead of
        // overflowing.
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
        ++f;
    }
    return value;
}

// Moves f past the length letters it knows and leaves it on the conversion. The engine family
// knows three single letters; 'w' is not one of them and reaches FormatImpl as a conversion.
template <typename Unit>
Length ReadLength(const Unit*& f, FormatFamily family) {
    if (family == FormatFamily::kEngine) {
        switch (*f) {
            case 'h':
                ++f;
                return Length::kShort;
            case 'l':
                ++f;
                return Length::kLong;
            case 'L':
                ++f;
                return Length::kLongDouble;
            default:
                return Length::kNone;
        }
    }
    switch (*f) {
        case 'h':
            // Looks one unit ahead, which at worst reads the terminator and goes no further.
            if (*++f != 'h') return Length::kShort;
            ++f;
            return Length::kChar;
        case 'l':
            if (*++f != 'l') return Length::kLong;
            ++f;
            return Length::kLongLong;
        case 'w':
            ++f;
            return Length::kLong;  // wide text, as the Windows C library reads it
        case 'j':
            ++f;
            return Length::kMax;
        case 'z':
            ++f;
            return Length::kSize;
        case 't':
            ++f;
            return Length::kPtrDiff;
        case 'L':
            ++f;
            return Length::kLongDouble;
        default:
            return Length::kNone;
    }
}

template <typename Unit>
void FormatChar(Output<Unit>& out, FormatFamily family, const Conversion& c, Args& args) {
    const int value = va_arg(args.list, int);
    Unit unit;
    // The value is cut to 8 bits for 8-bit output, for the engine family and after 'h'; only the C
    // family writing UTF-16 keeps all 16 bits.
    if (std::is_same_v<Unit, char> || family == FormatFamily::kEngine ||
        c.length == Length::kShort) {
        unit = ConvertUnit<Unit>(static_cast<char>(value));
    } else {
        unit = static_cast<Unit>(value);
    }
    // The length is fixed at 1, so a zero character is written too and precision has no effect.
    EmitText(out, c, &unit, 1);
}

// Walks the format once. Arguments are taken in the order width, precision, value, and the text
// between conversions goes to the sink in whole runs.
template <typename Unit>
std::int64_t FormatImpl(FormatSink<Unit>& sink, FormatFamily family, const Unit* format,
                        std::va_list source) {
    Output<Unit> out(sink);
    if (format == nullptr) return 0;
    Args args(source);
    const bool engine = family == FormatFamily::kEngine;
    const Unit* f = format;
    while (*f != 0) {
        if (*f != '%') {
            const Unit* run = f;
            while (*f != 0 && *f != '%') ++f;
            out.Units(run, static_cast<std::size_t>(f - run));
            continue;
        }
        ++f;
        Conversion c;
        // Flags may come in any order and repeat. A leading 0 is used up here, so "%05d" means the
        // zero flag and width 5.
        for (;; ++f) {
            if (*f == '-') {
                c.left = true;
            } else if (*f == '+') {
                c.plus = true;
            } else if (*f == ' ') {
                c.blank = true;
            } else if (*f == '#') {
                // The engine family accepts '#' but ignores it.
                c.alt = !engine;
            } else if (*f == '0') {
                c.zero = true;
            } else {
                break;
            }
        }
        if (*f == '*') {
            const int width = va_arg(args.list, int);
            if (width < 0) c.left = true;
            // The absolute value of INT_MIN does not fit in an int, so it is replaced by INT_MAX.
            c.width = width == INT_MIN ? INT_MAX : std::abs(width);
            ++f;
        } else {
            c.width = ReadCount(f);
        }
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                const int precision = va_arg(args.list, int);
                // A negative "*" precision counts as none given, as in C.
                c.precision = precision < 0 ? -1 : precision;
                ++f;
            } else {
                c.precision = ReadCount(f);
            }
        }
        c.length = ReadLength(f, family);
        const Unit conversion = *f;
        // A format that ends inside a conversion, such as "abc%5", prints "abc" and stops before f
        // could pass the terminator.
        if (conversion == 0) break;
        ++f;
        switch (conversion) {
            // Takes no argument and ignores width, so "%5%" prints a single percent sign.
            case '%':
                out.Ascii("%");
                break;
            case 'c':
                FormatChar(out, family, c, args);
                break;
            case 'd':
            case 'i': {
                const std::int64_t value = ReadSigned(args, family, c.length);
                // Negating as unsigned is defined even for the lowest 64-bit value, whose
                // magnitude has no signed form.
                const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                          : static_cast<std::uint64_t>(value);
                FormatInteger(out, family, c, magnitude, value < 0, true, 10, false, false);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                const int radix = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
                FormatInteger(out, family, c, ReadUnsigned(args, family, c.length), false, false,
                              radix, conversion == 'X', radix == 16);
                break;
            }
            case 'p': {
                // Prints lower-case hex digits with no prefix, even with '#', and no leading zeros
                // unless asked for.
                const auto value = reinterpret_cast<std::uintptr_t>(va_arg(args.list, void*));
                FormatInteger(out, family, c, value, false, false, 16, false, false);
                break;
            }
            case 's':
                // For 8-bit output a text is 8-bit unless marked long; for UTF-16 output it is
                // UTF-16 unless marked 'h'. A wrong choice would read the argument with the wrong
                // unit size.
                if (std::is_same_v<Unit, char> ? c.length == Length::kLong
                                               : c.length != Length::kShort) {
                    FormatString<Unit, char16_t>(out, family, c, args);
                } else {
                    FormatString<Unit, char>(out, family, c, args);
                }
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
                // In the engine family all five letters give the same fixed-point text, and 'L'
                // does not change the type read: it stays double.
                if (engine) {
                    FormatEngineReal(out, c, va_arg(args.list, double));
                } else if (c.length == Length::kLongDouble) {
                    FormatCReal(out, c, conversion, va_arg(args.list, long double));
                } else {
                    FormatCReal(out, c, conversion, va_arg(args.list, double));
                }
                break;
            case 'F':
            case 'a':
            case 'A':
                // Prints nothing and takes no argument, so the next conversion gets the value in
                // this position.
                if (engine) break;
                if (c.length == Length::kLongDouble) {
                    FormatCReal(out, c, conversion, va_arg(args.list, long double));
                } else {
                    FormatCReal(out, c, conversion, va_arg(args.list, double));
                }
                break;
            // The pointer is still taken, so that later conversions read their own arguments.
            case 'n':
                // Storing through a pointer from the argument list is never done.
                static_cast<void>(va_arg(args.list, void*));
                break;
            // "%ws" prints nothing and takes no argument. The test for zero keeps f from stepping
            // over the terminator.
            case 'w':
                // The engine's "%w" hides the format character after it.
                if (engine && *f != 0) ++f;
                break;
            // An unknown letter is dropped without output and without taking an argument.
            default:
                break;
        }
    }
    return out.Count();
}

}  // namespace

std::int64_t FormatText(FormatSink<char>& sink, FormatFamily family, const char* format,
                        std::va_list args) {
    return FormatImpl(sink, family, format, args);
}

std::int64_t FormatText(FormatSink<char16_t>& sink, FormatFamily family, const char16_t* format,
                        std::va_list args) {
    return FormatImpl(sink, family, format, args);
}

}  // namespace quenvar
