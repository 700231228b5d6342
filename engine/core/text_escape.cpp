/*
 * Turns 0-terminated UTF-16 text into markup-safe text and turns references back into characters.
 * Escaping is one walk over the text that feeds a sink: a first pass only counts, and a second
 * writes once the result is known to fit, so a caller never gets a cut-off text. The same walk
 * serves 16-bit and 8-bit output. Decoding works in place with a read and a write position, trying
 * a numeric reference at each '&' and then, where asked, a named one. The script string escaping
 * stands apart and uses neither.
 */
#include "engine/core/text_escape.h"

#include <cstdint>
#include <string_view>

#include "engine/core/hex_digits.h"
#include "engine/core/memory.h"

namespace quenvar {
namespace {

// Collects escaped text into a bounded buffer, or only counts it when the buffer is empty.
template <typename Char>
class EscapeSink {
public:
    explicit EscapeSink(std::span<Char> out) : out_(out) {}

    // The length grows even when the unit does not fit, so it always tells the room the whole text
    // needs, without the terminator.
    void Put(char32_t c) {
        if (length_ < out_.size()) out_[length_] = static_cast<Char>(c);
        ++length_;
    }
    void Put(std::string_view text) {
        for (const char c : text) Put(static_cast<char32_t>(c));
    }
    // "&#x" and `digits` lower-case hexadecimal digits and ';'.
    void PutHexReference(std::uint32_t value, int digits) {
        Put("&#x");
        // Starts at the highest digit: 0x1f with 2 digits is shifted by 4, then 0, giving
        // "&#x1f;". Bits above the given digits would be dropped, so the caller picks a sufficient
        // count.
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            Put(static_cast<char32_t>("0123456789abcdef"[(value >> shift) & 0xF]));
        }
        Put(U';');
    }
    std::size_t length() const { return length_; }

private:
    // Not owned; the buffer must outlive the sink.
    std::span<Char> out_;
    std::size_t length_ = 0;
};

// The entity of a markup character, or an empty view.
std::string_view MarkupEntity(char16_t c) {
    switch (c) {
        case u'"':
            return "&quot;";
        case u'&':
            return "&amp;";
        case u'\'':
            return "&apos;";
        case u'<':
            return "&lt;";
        case u'>':
            return "&gt;";
        default:
            return {};
    }
}

// Escapes into `sink`; 8-bit output escapes units 256 and above too.
template <typename Char>
void Escape(const char16_t* text, EscapeSink<Char>& sink, bool eightBit) {
    for (; *text != 0; ++text) {
        const char16_t c = *text;
        const std::string_view entity = MarkupEntity(c);
        if (!entity.empty()) {
            sink.Put(entity);
        } else if (c < 32) {
            // Two digits cover 1 to 31: a tab becomes "&#x09;".
            sink.PutHexReference(c, 2);
        } else if (eightBit && c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 &&
                   text[1] <= 0xDFFF) {
            // One reference for the whole character: a reference to half a pair is not XML.
            const char32_t full = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
            sink.PutHexReference(full, full > 0xFFFFF ? 6 : 5);
            // Skips the low half, which would otherwise get a reference of its own.
            ++text;
        } else if (eightBit && c > 255) {
            // An unpaired surrogate also ends up here and is written as a four-digit reference.
            sink.PutHexReference(c, 4);
        } else {
            sink.Put(c);
        }
    }
}

// Returns the length without the terminator, or -1 when it does not fit. The text is read again
// while writing, so it must not overlap `out`.
template <typename Char>
std::ptrdiff_t EscapeInto(const char16_t* text, std::span<Char> out, bool eightBit) {
    EscapeSink<Char> counter({});
    Escape(text, counter, eightBit);
    // Equal is already too small, because the terminator needs a unit: 5 escaped units require 6.
    // An empty `out` has no place even for the terminator and is left alone.
    if (counter.length() >= out.size()) {
        if (!out.empty()) out[0] = 0;
        return -1;
    }
    EscapeSink<Char> writer(out);
    Escape(text, writer, eightBit);
    out[writer.length()] = 0;
    return static_cast<std::ptrdiff_t>(writer.length());
}

// An empty text still gives an allocated text holding just the terminator; null means only that
// memory ran out.
template <typename Char>
Char* EscapeDup(const char16_t* text, bool eightBit) {
    EscapeSink<Char> counter({});
    Escape(text, counter, eightBit);
    const std::size_t units = counter.length() + 1;
    auto* result = static_cast<Char*>(MemAlloc(units * sizeof(Char)));
    if (result == nullptr) return nullptr;
    // The room was counted with the same walk, so this cannot return -1 and the result needs no
    // check.
    EscapeInto<Char>(text, {result, units}, eightBit);
    return result;
}

struct NamedEntity {
    std::string_view name;
    char16_t value;
};

// The values are all below 256, so they survive 8-bit decoding unchanged. A new name must consist
// of letters and be no longer than kMaxEntityName, or ReadNamedReference will not find it.
constexpr NamedEntity kNamedEntities[] = {
    {"amp", '&'},    {"lt", '<'},     {"gt", '>'},     {"quot", '"'},   {"apos", '\''},
    {"nbsp", 160},   {"deg", 176},    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},
    {"Atilde", 195}, {"Auml", 196},   {"Aring", 197},  {"AElig", 198},  {"Ccedil", 199},
    {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202},  {"Euml", 203},   {"Igrave", 204},
    {"Iacute", 205}, {"Icirc", 206},  {"Iuml", 207},   {"ETH", 208},    {"Ntilde", 209},
    {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212},  {"Otilde", 213}, {"Ouml", 214},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},  {"Uuml", 220},
    {"Yacute", 221}, {"THORN", 222},  {"szlig", 223},  {"agrave", 224}, {"aacute", 225},
    {"acirc", 226},  {"atilde", 227}, {"auml", 228},   {"aring", 229},  {"aelig", 230},
    {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234},  {"euml", 235},
    {"igrave", 236}, {"iacute", 237}, {"icirc", 238},  {"iuml", 239},   {"eth", 240},
    {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244},  {"otilde", 245},
    {"ouml", 246},   {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},
    {"uuml", 252},   {"yacute", 253}, {"thorn", 254},  {"yuml", 255},
};

// The longest entity name.
constexpr std::size_t kMaxEntityName = 6;

// A char may be signed, and byte 0xE9 would then widen to 0xFFFFFFE9; going through uint8_t keeps
// it 0xE9.
template <typename Char>
char32_t UnitAt(const Char* text, std::size_t i) {
    if constexpr (sizeof(Char) == 1) {
        return static_cast<std::uint8_t>(text[i]);
    } else {
        return text[i];
    }
}

// A reference recognised at an '&': its value and its length through the ';'.
struct Reference {
    char32_t value = 0;
    std::size_t length = 0;  // 0: not recognised
};

// "&#" and 1 to 7 decimal digits, or "&#x" / "&#X" and 2 to 6 hexadecimal digits, then ';',
// naming a Unicode code point. Five or more hex digits name characters beyond the basic plane,
// which 8-bit escaping writes as one reference.
template <typename Char>
Reference ReadNumericReference(const Char* text) {
    if (UnitAt(text, 1) != U'#') return {};
    const bool hex = UnitAt(text, 2) == U'x' || UnitAt(text, 2) == U'X';
    const std::size_t start = hex ? 3 : 2;
    const int base = hex ? 16 : 10;
    const std::size_t maxDigits = hex ? 6 : 7;
    char32_t value = 0;
    std::size_t digits = 0;
    for (;; ++digits) {
        // Relies on HexDigitValue giving 16 or more for a unit that is no digit, the terminator
        // included. A decimal reference stops at 'a' too, as 10 is not below its base.
        const int digit = HexDigitValue(UnitAt(text, start + digits));
        if (digit >= base) break;
        // Refusing one digit too many also keeps the value from overflowing: the largest are
        // 9999999 and 0xFFFFFF. Leading zeros count as digits.
        if (digits == maxDigits) return {};
        value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
    }
    if (digits < (hex ? 2u : 1u) || UnitAt(text, start + digits) != U';') return {};
    if (value > 0x10FFFF) return {};
    // "&#x1F600;" has 5 digits from index 3, so its length is 3 + 5 + 1 = 9.
    return {value, start + digits + 1};
}

// Looks up the letters between '&' and ';' with their case. The scan ends at the first other unit,
// so it cannot pass the terminator.
template <typename Char>
Reference ReadNamedReference(const Char* text) {
    char name[kMaxEntityName];
    std::size_t length = 0;
    for (;; ++length) {
        const char32_t c = UnitAt(text, 1 + length);
        if (c == U';') break;
        // The ';' is tested first, so a six-letter name passes while a seventh letter is refused
        // before it could overrun the array.
        if (length == kMaxEntityName || !((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))) {
            return {};
        }
        name[length] = static_cast<char>(c);
    }
    const std::string_view candidate(name, length);
    for (const NamedEntity& entity : kNamedEntities) {
        // The 2 stands for '&' and ';': "&amp;" is 3 + 2 = 5 units.
        if (entity.name == candidate) return {entity.value, length + 2};
    }
    return {};
}

// Decodes in place; a produced character is never read again.
template <typename Char>
void Decode(Char* text, bool named) {
    // A reference is longer than what it produces, so the write position never overtakes the read
    // position. "&amp;lt;" becomes "&lt;" and stays so.
    Char* write = text;
    const Char* read = text;
    while (*read != 0) {
        if (*read == '&') {
            Reference reference = ReadNumericReference(read);
            if (reference.length == 0 && named) reference = ReadNamedReference(read);
            // Must come before the test for 0: in 8-bit text "&#256;" is cut to 0 and therefore
            // stays as written, while "&#x141;" becomes 'A'.
            if constexpr (sizeof(Char) == 1) reference.value &= 0xFF;
            // A reference that would end the text early stays as written.
            if (reference.length != 0 && reference.value != 0) {
                if (sizeof(Char) == 2 && reference.value > 0xFFFF) {
                    // The reference is at least 8 units long, so the pair fits where it stood.
                    const char32_t offset = reference.value - 0x10000;
                    *write++ = static_cast<Char>(0xD800 + (offset >> 10));
                    *write++ = static_cast<Char>(0xDC00 + (offset & 0x3FF));
                } else {
                    *write++ = static_cast<Char>(reference.value);
                }
                read += reference.length;
                continue;
            }
        }
        *write++ = *read++;
    }
    *write = 0;
}

}  // namespace

std::ptrdiff_t XMLEscapeW(const char16_t* text, std::span<char16_t> out) {
    return EscapeInto(text, out, false);
}

char16_t* XMLEscapeDupW(const char16_t* text) {
    return EscapeDup<char16_t>(text, false);
}

std::ptrdiff_t XMLEscapeToA(const char16_t* text, std::span<char> out) {
    return EscapeInto(text, out, true);
}

char* XMLEscapeDupA(const char16_t* text) {
    return EscapeDup<char>(text, true);
}

std::u16string XmlEscaped(std::u16string_view text) {
    // The escaping walk needs a terminator, which a view may lack. A 0 unit inside the view ends
    // the result there.
    const std::u16string source(text);
    // Six units is the most one unit can become, as in "&quot;" or "&#x1f;", so this room always
    // suffices.
    std::u16string out(source.size() * 6 + 1, u'\0');
    const std::ptrdiff_t length = XMLEscapeW(source.c_str(), out);
    // Drops the terminator and the unused room.
    out.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return out;
}

// Works on the view's full length, so a 0 unit is copied like any other, as is a tab.
std::u16string ScriptStringEscaped(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t unit : text) {
        switch (unit) {
            case u'\\':
                out += u"\\\\";
                break;
            case u'"':
                out += u"\\\"";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\r':
                out += u"\\r";
                break;
            default:
                out.push_back(unit);
        }
    }
    return out;
}

void DecodeEntitiesA(char* text) {
    Decode(text, true);
}

void DecodeEntitiesW(char16_t* text) {
    Decode(text, true);
}

// "&#38;" becomes '&', but "&amp;" is left untouched.
void DecodeCharRefsW(char16_t* text) {
    Decode(text, false);
}

}  // namespace quenvar
