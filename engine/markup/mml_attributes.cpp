// Attribute readers shared by every tag handler.
#include "engine/markup/mml_attributes.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/markup_reader.h"
#include "engine/core/math_util.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

// Single-precision factors, kept as their float values so results match the documented ones.
constexpr double kPercentToByte = static_cast<double>(2.55f);
// Scales 0 to 100 percent to 0 to 256, where 256 is a multiply term of one.
constexpr double kPercentToFactor = static_cast<double>(2.56f);
constexpr double kPercent = static_cast<double>(0.01f);

// Zero is left out, so a terminator never counts as a blank.
bool IsBlank(char16_t unit) {
    return unit >= 1 && unit <= 32;
}

// The result is a view into the caller's text and lives only as long as that text.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && text.front() <= 32) text.remove_prefix(1);
    while (!text.empty() && text.back() <= 32) text.remove_suffix(1);
    return text;
}

// Limits the value before narrowing, since converting an out-of-range double to 16 bits is
// undefined. A multiply of 200 gives 51200 and is stored as 32767; a fraction is dropped.
std::int16_t ClampTerm(double value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
}

// Reads one pair part: 0 when empty, 1 read (percent of `reference` when given and marked).
int ReadPairPart(std::u16string_view part, float& out, const float* reference) {
    // The cursor readers need terminated text, and a part cut from a view ends at the comma
    // instead of at a zero.
    const std::u16string text(Trim(part));
    if (text.empty()) return 0;
    const char16_t* cursor = text.c_str();
    float value = CursorReadFloatW(cursor);
    // The cursor now stands just behind the number, so a percent sign there marks a relative
    // value: "50%" of a reference of 400 gives 200. Without a reference the sign is ignored.
    if (reference != nullptr && *cursor == u'%') value = value * *reference * 0.01f;
    out = value;
    return 1;
}

// Returns -1 when the attribute is missing, else a bit set: 1 for the first part, 2 for the
// second. "10,20" gives 3, "10" gives 1, ",20" gives 2 and an empty text 0. A part that is not
// read leaves its output untouched, so callers can preset defaults.
int ReadPair(const MarkupReader& reader, const char16_t* name, float& first, float& second,
             const float* referenceWidth, const float* referenceHeight) {
    const std::optional<std::u16string> value = reader.GetAttribute(name);
    if (!value) return -1;
    const std::u16string_view text = *value;
    const std::size_t comma = text.find(u',');
    int result = ReadPairPart(text.substr(0, comma), first, referenceWidth);
    if (comma != std::u16string_view::npos &&
        ReadPairPart(text.substr(comma + 1), second, referenceHeight))
        result |= 2;
    return result;
}

// Reads one term of a colour transform at the cursor (after blanks); false when the term is
// empty (the cursor then stands on its separator or the end).
bool ReadTerm(const char16_t*& cursor, double& value) {
    CursorSkipBlanksW(cursor);
    if (*cursor == 0 || *cursor == u',' || *cursor == u';') return false;
    value = CursorReadDoubleW(cursor);
    CursorSkipBlanksW(cursor);
    return true;
}

// Reads "x1,y1,x2,y2" groups (blanks around numbers, one separator unit after each).
template <typename Visit>
void ForEachRect(std::u16string_view text, Visit visit) {
    const std::u16string copy(text);
    const char16_t* cursor = copy.c_str();
    // While text remains, each number's step passes at least one unit, so the loop ends even on
    // text that holds no numbers.
    while (*cursor != 0) {
        float values[4] = {0, 0, 0, 0};
        for (float& value : values) {
            CursorSkipBlanksW(cursor);
            value = CursorReadFloatW(cursor);
            CursorSkipBlanksW(cursor);
            if (*cursor != 0) ++cursor;
        }
        visit(values);
    }
}

// Rounds before the conversion, which alone would drop the fraction: 19.6 becomes 20, not 19.
std::int32_t ToTwips(double value) {
    return TruncateToInt32(Round(value));
}

}  // namespace

// The single-value readers share one result scheme: -1 when the attribute is missing, 0 when its
// text does not parse, 1 when read. Testing for nonzero would take a missing attribute as read, so
// callers compare with 1.
int ReadDoubleAttribute(const MarkupReader& reader, const char16_t* name, double& out) {
    const std::optional<std::u16string> value = reader.GetAttributeTrimmed(name);
    if (!value) return -1;
    return ParseDoubleW(value->c_str(), &out) ? 1 : 0;
}

int ReadFloatAttribute(const MarkupReader& reader, const char16_t* name, float& out) {
    const std::optional<std::u16string> value = reader.GetAttributeTrimmed(name);
    if (!value) return -1;
    return ParseFloatW(value->c_str(), &out) ? 1 : 0;
}

int ReadIntAttribute(const MarkupReader& reader, const char16_t* name, std::int32_t& out) {
    const std::optional<std::u16string> value = reader.GetAttributeTrimmed(name);
    if (!value) return -1;
    return ParseIntW(value->c_str(), &out) ? 1 : 0;
}

// Passes on the parser's result: 1 for a colour without alpha, 2 for one with its own alpha, 0 for
// unreadable text, and -1 when the attribute is missing. The output changes only on 1 or 2.
int ReadColorAttribute(const MarkupReader& reader, const char16_t* name, std::uint32_t& out) {
    const std::optional<std::u16string> value = reader.GetAttributeTrimmed(name);
    if (!value) return -1;
    std::uint32_t color = 0;
    const int result = ParseColorW(value->c_str(), &color);
    if (result != 0) out = color;
    return result;
}

// Gives the same results as ReadPair, but in double precision and without percent handling.
int ReadDoublePairAttribute(const MarkupReader& reader, const char16_t* name, double& first,
                            double& second) {
    const std::optional<std::u16string> value = reader.GetAttribute(name);
    if (!value) return -1;
    const std::u16string_view text = *value;
    const std::size_t comma = text.find(u',');
    int result = 0;
    auto readPart = [](std::u16string_view part, double& out) {
        const std::u16string trimmed(Trim(part));
        if (trimmed.empty()) return 0;
        const char16_t* cursor = trimmed.c_str();
        out = CursorReadDoubleW(cursor);
        return 1;
    };
    result |= readPart(text.substr(0, comma), first);
    if (comma != std::u16string_view::npos && readPart(text.substr(comma + 1), second)) result |= 2;
    return result;
}

int ReadFloatPairAttribute(const MarkupReader& reader, const char16_t* name, float& first,
                           float& second) {
    return ReadPair(reader, name, first, second, nullptr, nullptr);
}

// A percent in the first part is taken of the width and in the second of the height: "50%,25%"
// against 400 by 200 gives 200 and 50.
int ReadRelativePairAttribute(const MarkupReader& reader, const char16_t* name, float& first,
                              float& second, float referenceWidth, float referenceHeight) {
    return ReadPair(reader, name, first, second, &referenceWidth, &referenceHeight);
}

// Returns how many terms were walked, at most 6, or 0 when the attribute is missing or its first
// term does not parse; the output is then left alone. ParseMatrixAttributes relies on 6 meaning
// that the translation was written too.
int ReadMatrixAttribute(const MarkupReader& reader, RealMatrix& out) {
    const std::optional<std::u16string> value = reader.GetAttributeTrimmed(u"matrix");
    if (!value) return 0;
    // Filled apart from the output so that a failure on the first term changes nothing for the
    // caller.
    RealMatrix matrix;
    float* terms[6] = {&matrix.a, &matrix.b, &matrix.c, &matrix.d, &matrix.tx, &matrix.ty};
    std::u16string_view rest = *value;
    int count = 0;
    while (count < 6) {
        const std::size_t comma = rest.find(u',');
        const std::u16string term(rest.substr(0, comma));
        float number = 0;
        if (ParseFloatW(term.c_str(), &number)) {
            *terms[count] = number;
        } else if (count == 0) {
            return 0;
        }
        // A later term that does not parse keeps its default but still counts, so the terms after
        // it stay in their places: "2,0,x,2" returns 4.
        ++count;
        if (comma == std::u16string_view::npos) break;
        rest.remove_prefix(comma + 1);
        while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    }
    out = matrix;
    return count;
}

// The text is up to four multiply terms, then up to four add terms, in the order red, green, blue,
// alpha. Empty terms keep their defaults. Flag bit 1 marks multiply, 2 add and 4 alpha. "0.5,,;10"
// sets the red multiply to 128 and the red add to 10, with flags 3.
int ReadCxformAttribute(const MarkupReader& reader, const char16_t* name, ColorTransform& out) {
    const std::optional<std::u16string> value = reader.GetAttribute(name);
    if (!value || Trim(*value).empty()) return 0;
    ColorTransform cx;
    const char16_t* cursor = value->c_str();
    bool any = false;
    bool addGroup = false;
    for (int term = 0; term < 4 && !addGroup; ++term) {
        double number = 0;
        if (ReadTerm(cursor, number)) {
            cx.terms[term].multiply = ClampTerm(number * 256.0);
            cx.flags |= term == 3 ? 5u : 1u;
            any = true;
        }
        // Text that ends inside the multiply group has no add terms. The output is written even
        // when no term was found, though the result is then 0.
        if (*cursor == 0) {
            out = cx;
            return any ? 1 : 0;
        }
        // A semicolon ends the multiply group early. After four multiply terms the group ends by
        // itself, so a comma there leads to the add terms just as well.
        if (*cursor == u';') addGroup = true;
        ++cursor;
    }
    for (int term = 0; term < 4; ++term) {
        double number = 0;
        if (ReadTerm(cursor, number)) {
            cx.terms[term].add = ClampTerm(number);
            cx.flags |= term == 3 ? 6u : 2u;
            any = true;
        }
        if (*cursor == 0) break;
        ++cursor;
    }
    out = cx;
    return any ? 1 : 0;
}

int AddRectListToShape(const MarkupReader& reader, const char16_t* name, ShapeBin& shape,
                       int clockwise, float offsetX, float offsetY, float scaleX, float scaleY,
                       double unitScale) {
    const std::optional<std::u16string> value = reader.GetAttributeTrimmed(name);
    if (!value) return 0;
    ForEachRect(*value, [&](const float(&v)[4]) {
        // The offset is added before scaling: 10 with offset 5, scale 2 and unit scale 20 becomes
        // 600 twips.
        const std::int32_t x1 = ToTwips((v[0] + offsetX) * scaleX * unitScale);
        const std::int32_t y1 = ToTwips((v[1] + offsetY) * scaleY * unitScale);
        const std::int32_t x2 = ToTwips((v[2] + offsetX) * scaleX * unitScale);
        const std::int32_t y2 = ToTwips((v[3] + offsetY) * scaleY * unitScale);
        // Tested after rounding, so a rectangle thinner than a twip can count as empty and be
        // skipped.
        if (x1 != x2 && y1 != y2) shape.Rectangle(x1, y1, x2, y2, clockwise);
    });
    // Tells that the attribute was present, not that a rectangle was added.
    return 1;
}

// Appends to the list without clearing it, and the result tells whether the list now holds
// anything, including entries from before the call. Corners keep their written order, so xmin can
// be greater than xmax.
int ReadRectListAttribute(const MarkupReader& reader, const char16_t* name,
                          std::vector<Rect>& rects, double unitScale) {
    const std::optional<std::u16string> value = reader.GetAttributeTrimmed(name);
    if (value) {
        ForEachRect(*value, [&](const float(&v)[4]) {
            Rect rect;
            rect.xmin = ToTwips(v[0] * unitScale);
            rect.ymin = ToTwips(v[1] * unitScale);
            rect.xmax = ToTwips(v[2] * unitScale);
            rect.ymax = ToTwips(v[3] * unitScale);
            if (rect.xmin != rect.xmax && rect.ymin != rect.ymax) rects.push_back(rect);
        });
    }
    return rects.empty() ? 0 : 1;
}

// Each effect word is searched for on its own, so the order in the text does not matter. A null
// output is skipped, and the outputs of a word that is not found keep the caller's values.
void ParseImageEffects(const char* text, std::int32_t* tolerance, std::uint32_t* color,
                       std::uint8_t* threshold, std::int32_t* gray, std::int32_t* smoothing) {
    if (text == nullptr) return;
    if (const char* word = StrFindNoCaseA(text, "smooth"); word != nullptr && smoothing) {
        const char* cursor = SkipBlanksA(word + 6);
        if (*cursor == '(') cursor = SkipBlanksA(cursor + 1);
        *smoothing = static_cast<std::int32_t>(CursorReadUIntA(cursor));
    }
    if (StrFindNoCaseA(text, "gray") != nullptr && gray) *gray = 1;
    if (const char* word = StrFindNoCaseA(text, "blackwhite"); word != nullptr && threshold) {
        const char* cursor = SkipBlanksA(word + 10);
        // Unlike the number after "smooth", this one is read only inside a bracket; the bare word
        // gives the middle threshold of 128.
        if (*cursor == '(') {
            ++cursor;
            *threshold = static_cast<std::uint8_t>(CursorReadUIntA(cursor));
        } else {
            *threshold = 128;
        }
    }
    if (const char* word = StrFindNoCaseA(text, "alphacolor"); word != nullptr) {
        const char* cursor = SkipBlanksA(word + 10);
        if (*cursor == '(') cursor = SkipBlanksA(cursor + 1);
        std::int64_t readTolerance = 0;
        // With a comma the tolerance comes first, as in "alphacolor(10,#FF0000)"; without one the
        // whole content is the colour and the tolerance is 0.
        if (const char* comma = StrFindCharA(cursor, ','); comma != nullptr) {
            readTolerance = CursorReadUIntA(cursor);
            cursor = comma + 1;
        }
        // Copied so that the text can be cut at the bracket before the colour parser sees it.
        std::string rest(cursor);
        if (const std::size_t close = rest.find(')'); close != std::string::npos)
            rest.resize(close);
        std::uint32_t readColor = 0;
        // Colour and tolerance are written together or not at all; an unreadable colour leaves
        // both as they were. The stored colour has no alpha bits.
        if (ParseColorA(SkipBlanksA(rest.c_str()), &readColor) != 0 && readTolerance >= 0) {
            if (color) *color = readColor & 0xFFFFFFu;
            if (tolerance) *tolerance = static_cast<std::int32_t>(readTolerance);
        }
    }
}

// A description that starts with "#" is a fill colour alone. Otherwise "color(", "border(" and
// "space(" are looked for separately, in any order, and each may be absent. A shape is always
// returned: with a null or empty description it holds the bounds rectangle with no fill or line
// style set.
std::unique_ptr<ShapeBin> MakeBackgroundShape(const char* description, const Rect& bounds,
                                              double unitScale) {
    if (description == nullptr) description = "";
    // Result 1 means the colour had no alpha, so it is made opaque; with result 2 the written
    // alpha is kept.
    auto opaque = [](int result, std::uint32_t value) {
        return result == 1 ? (value | 0xFF000000u) : value;
    };
    bool hasFill = false;
    bool hasBorder = false;
    std::uint32_t fill = 0;
    std::uint32_t border = 0;
    std::int32_t borderWidth = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (description[0] == '#') {
        const int result = ParseColorA(description, &fill);
        hasFill = result != 0;
        fill = opaque(result, fill);
    } else {
        if (const char* part = StrFindNoCaseA(description, "color("); part != nullptr) {
            const int result = ParseColorA(part + 6, &fill);
            hasFill = result != 0;
            fill = opaque(result, fill);
        }
        if (const char* part = StrFindNoCaseA(description, "border("); part != nullptr) {
            const char* cursor = part + 7;
            // The cursor form is used because the optional width follows the colour:
            // "border(#000000,2)" at unit scale 20 gives a width of 40 twips. Without a comma the
            // width stays 0.
            const int result = CursorReadColorA(cursor, &border);
            hasBorder = result != 0;
            border = opaque(result, border);
            if (*cursor == ',') {
                ++cursor;
                borderWidth = ToTwips(CursorReadDoubleA(cursor) * unitScale);
            }
        }
        if (const char* part = StrFindNoCaseA(description, "space("); part != nullptr) {
            std::string inside(part + 6);
            if (const std::size_t close = inside.find(')'); close != std::string::npos)
                inside.resize(close);
            const char* cursor = inside.c_str();
            const std::int32_t first = ToTwips(CursorReadDoubleA(cursor) * unitScale);
            // One number sets all four margins. Otherwise the order is left, top, right, bottom,
            // and those not given stay 0: "space(5,10)" widens only the left and the top.
            if (inside.find(',') == std::string::npos) {
                left = top = right = bottom = first;
            } else {
                left = first;
                std::int32_t* rest[3] = {&top, &right, &bottom};
                for (std::int32_t* margin : rest) {
                    cursor = SkipBlanksA(cursor);
                    if (*cursor != ',') break;
                    ++cursor;
                    *margin = ToTwips(CursorReadDoubleA(cursor) * unitScale);
                }
            }
        }
    }
    auto shape = std::make_unique<ShapeBin>();
    if (hasFill) shape->SetSolidFill(fill, 0, 1);
    // The width is limited to 0 to 65535 because the line style takes 16 bits; a negative width
    // becomes 0 instead of wrapping to a large one.
    if (hasBorder)
        shape->SetLineStyle(border, static_cast<std::uint16_t>(std::clamp(borderWidth, 0, 0xFFFF)),
                            1);
    // Margins of any size only reach the coordinate range's ends.
    const auto widen = [](std::int32_t edge, std::int64_t by) {
        return SaturateToInt32(std::int64_t{edge} + by);
    };
    // The margins are widened to 64 bits before the minus sign, since negating the smallest 32-bit
    // value would overflow.
    shape->Rectangle(widen(bounds.xmin, -std::int64_t{left}),
                     widen(bounds.ymin, -std::int64_t{top}), widen(bounds.xmax, right),
                     widen(bounds.ymax, bottom), 1);
    return shape;
}

// The attributes are applied in a fixed order: "matrix" first, then the angle replaces a to d,
// "pos" replaces the translation, and "scale" multiplies what is there. Returns 1 when a position
// was given, by a matrix of six terms or by a complete "pos".
int ParseMatrixAttributes(const MarkupReader& reader, RealMatrix& out) {
    out = RealMatrix{};
    const int terms = ReadMatrixAttribute(reader, out);
    int positioned = terms == 6 ? 1 : 0;
    float angle = 0;
    // "rotation" is read only when "angle" is absent; an "angle" that does not parse still hides
    // it.
    if (ReadFloatAttribute(reader, u"angle", angle) == 1 ||
        (!reader.GetAttribute(u"angle") && ReadFloatAttribute(reader, u"rotation", angle) == 1)) {
        // The sign is turned and degrees become radians: 90 gives a and d near 0, b near 1 and c
        // near -1. Scaling held in a to d by "matrix" is lost here, while its translation stays.
        const float r = static_cast<float>(-angle * 0.017453292519943295);
        out.a = static_cast<float>(Cos(r));
        out.b = static_cast<float>(-Sin(r));
        out.c = static_cast<float>(Sin(r));
        out.d = static_cast<float>(Cos(r));
    }
    float x = 0, y = 0;
    // Both parts are required; "pos" with a single number is ignored.
    if (ReadFloatPairAttribute(reader, u"pos", x, y) == 3) {
        out.tx = x;
        out.ty = y;
        positioned = 1;
    }
    float sx = 0, sy = 0;
    const int scale = ReadFloatPairAttribute(reader, u"scale", sx, sy);
    // The first test keeps out -1, whose lowest bit is also set. A single number scales both ways,
    // so "2" acts as "2,2", while ",2" is ignored. The translation is not scaled.
    if (scale > 0 && (scale & 1) != 0) {
        if (scale != 3) sy = sx;
        out.a *= sx;
        out.b *= sx;
        out.c *= sy;
        out.d *= sy;
    }
    return positioned;
}

// The sources are applied as "cxform", "alpha", "brightness", "tint", and a later one overwrites
// the terms it shares with an earlier one. Flags are only added, so bits set earlier survive.
void ParseCxformAttributes(const MarkupReader& reader, ColorTransform& out) {
    // Needed because ReadCxformAttribute leaves the output alone when the attribute is missing.
    out = ColorTransform{};
    ReadCxformAttribute(reader, u"cxform", out);
    float value = 0;
    if (const auto alpha = reader.GetAttribute8Trimmed(u"alpha");
        alpha && ParseFloatA(alpha->c_str(), &value)) {
        value = std::clamp(value, 0.0f, 100.0f);
        // A full alpha writes nothing, so an alpha term from "cxform" survives it. Below that the
        // term is replaced: 50 gives 127.
        if (value != 100.0f) {
            out.terms[3].multiply = ClampTerm(Round(value * kPercentToByte));
            out.flags |= 5;
        }
    }
    if (ReadFloatAttribute(reader, u"brightness", value) == 1) {
        value = std::clamp(value, -100.0f, 100.0f);
        const auto k = static_cast<std::int32_t>(Round(value * kPercentToByte));
        for (int i = 0; i < 3; ++i) {
            // Brightening mixes towards white, darkening only lowers the multiply. 40 gives k 102,
            // so add 102 and multiply 153; -40 gives multiply 153 and leaves the add terms from
            // "cxform" in place.
            if (value >= 0) {
                out.terms[i].add = static_cast<std::int16_t>(k);
                out.terms[i].multiply = static_cast<std::int16_t>(255 - k);
            } else {
                out.terms[i].multiply = static_cast<std::int16_t>(255 + k);
            }
        }
        out.flags |= value >= 0 ? 3u : 1u;
    }
    if (const auto tint = reader.GetAttribute(u"tint"); tint) {
        const char16_t* cursor = tint->c_str();
        CursorSkipBlanksW(cursor);
        std::uint32_t color = 0;
        const int colorResult = CursorReadColorW(cursor, &color);
        CursorSkipBlanksW(cursor);
        if (*cursor == u':') ++cursor;
        CursorSkipBlanksW(cursor);
        float percent = 0;
        // An unreadable colour or percent, or a percent of 0 or less, leaves the transform as it
        // was.
        if (colorResult != 0 && ParseFloatW(cursor, &percent) && percent > 0) {
            percent = std::min(percent, 100.0f);
            // The old colour keeps the share that the tint does not take. "#FF0000:50" gives m
            // 128, so all three multiply terms become 128, the red add becomes 127 and the other
            // two 0.
            const auto m = static_cast<std::int32_t>(Round(percent * kPercentToFactor));
            const double p = percent * kPercent;
            for (int i = 0; i < 3; ++i) {
                // Shifts of 16, 8 and 0 pick red, green and blue, matching the order of the terms.
                const std::uint32_t component = (color >> (16 - 8 * i)) & 0xFF;
                out.terms[i].multiply = static_cast<std::int16_t>(256 - m);
                out.terms[i].add = static_cast<std::int16_t>(Round(component * p));
            }
            out.flags |= 3;
            // Only a tint colour with its own alpha touches the alpha term; otherwise the one set
            // by "cxform" or "alpha" stays.
            if (colorResult == 2) {
                out.terms[3].multiply = static_cast<std::int16_t>(256 - m);
                out.terms[3].add = static_cast<std::int16_t>(Round((color >> 24) * p));
                out.flags |= 4;
            }
        }
    }
}

}  // namespace quenvar
