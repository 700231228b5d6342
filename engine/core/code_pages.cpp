/*
 * Converts text between UTF-16 and Windows-1252 or UTF-8, and carries file names that are not
 * valid UTF-8 through UTF-16 and back. The UTF-8 decoders share DecodeUtf8, which takes one step
 * and reports a code point, a malformed lead byte or a cut sequence; each caller settles what the
 * last two turn into. Whole-text encoding runs through EncodeUtf8, which alternates runs of ASCII
 * with single characters from UnicodeToUTF8Char. The Dup functions measure, allocate once and then
 * convert, so measuring and converting have to agree. Text passed as a bare pointer must end in a
 * 0.
 */
#include "engine/core/code_pages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/memory.h"
#include "engine/core/strings.h"

namespace quenvar {
namespace {

// Stands for malformed input as well as for a real U+FFFD in the text. The callers of DecodeUtf8
// tell them apart by length: the real one is the 3 bytes EF BF BD, the malformed one has length 1.
constexpr char32_t kReplacement = 0xFFFD;

// Sizes beyond INT_MAX would make the byte counts overflow the int results.
std::size_t ClampSize(std::size_t size) {
    return std::min<std::size_t>(size, INT_MAX);
}

// Characters of bytes 0x80-0x9F in Windows-1252; 0 where the code page assigns none.
constexpr char16_t kCP1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// One step of UTF-8 decoding.
struct Utf8Step {
    char32_t value = 0;
    // It is 0 for a cut sequence, so a caller must test `cut` before it advances by the length, or
    // its loop would stand still.
    int length = 0;    // bytes consumed
    bool cut = false;  // the sequence runs into a 0 byte or the end
};

// Decodes the sequence at bytes[0]; `available` bytes may be read, and reading also stops at a
// 0 byte. Malformed input (bad lead, bad continuation, overlong forms, encoded surrogates,
// values above U+10FFFF) gives U+FFFD for the lead byte alone, so decoding resynchronises on
// the next byte.
Utf8Step DecodeUtf8(const std::uint8_t* bytes, std::size_t available) {
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) return {lead, 1, false};
    int continuations = 0;
    char32_t value = 0;
    std::uint8_t low = 0x80;  // range of the first continuation byte
    std::uint8_t high = 0xBF;
    // C0 and C1 are left out because they could encode nothing but values below 0x80, which take
    // one byte. They end in the malformed branch, as do stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        value = lead & 0x0F;
        // E0 followed by a byte below A0 would give a value under 0x800, which fits two bytes. ED
        // followed by A0 or more would give a surrogate: ED A0 80 would be U+D800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        value = lead & 0x07;
        // The same limits for four bytes: below F0 90 the value would fit three bytes, and above
        // F4 8F it would pass U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {kReplacement, 1, false};
    }
    for (int i = 1; i <= continuations; ++i) {
        // The bound is tested before the byte is read, and a 0 byte stops the reading, so
        // terminated text may come with an unlimited `available`. A bad byte met earlier has
        // already given the malformed result; E2 82 followed by the end is cut.
        if (static_cast<std::size_t>(i) >= available || bytes[i] == 0) return {0, 0, true};
        const std::uint8_t byte = bytes[i];
        if (byte < low || byte > high) return {kReplacement, 1, false};
        // The narrowed range holds for the first continuation byte alone; the later ones may be
        // anything from 80 to BF.
        low = 0x80;
        high = 0xBF;
        // Each byte adds six bits: for E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, continuations + 1, false};
}

// Has to agree with what PutUnits writes, since UTF8ToWideLength sizes buffers by it and
// UTF8DecodeUnits checks the room with it.
int UnitsOf(char32_t c) {
    return c > 0xFFFF ? 2 : 1;
}

// Writes the UTF-16 units of a code point; returns their count.
int PutUnits(char32_t c, char16_t* out) {
    if (c <= 0xFFFF) {
        out[0] = static_cast<char16_t>(c);
        return 1;
    }
    // The 20 bits left after the subtraction are split in halves: U+1F600 becomes 0xF600, giving
    // D83D and DE00.
    c -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (c >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    return 2;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point at text[0], pairing surrogates; `consumed` gets 1 or 2.
char32_t NextCodePoint(const char16_t* text, int* consumed) {
    const char16_t unit = text[0];
    // text[1] is read after a high surrogate, so a unit must follow it; in terminated text that
    // may be the 0, which does not pair. A lone surrogate is returned as it is, and
    // UnicodeToUTF8Char makes it U+FFFD.
    if (IsHighSurrogate(unit) && IsLowSurrogate(text[1])) {
        *consumed = 2;
        return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[1]} - 0xDC00);
    }
    *consumed = 1;
    return unit;
}

// Copies the ASCII units at the start of text[0, count) as bytes; the number copied.
std::size_t CopyAsciiRun(char* destination, const char16_t* text, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight units a step: when none has a bit above the low seven, they pack to their bytes.
    const __m128i aboveAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; count - i >= 8; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i high = _mm_and_si128(units, aboveAscii);
        // The mask has two bits a unit, so 0xFFFF means that all eight are ASCII. Otherwise
        // nothing of this block is stored, and the loops below find the exact unit where the run
        // ends.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
        // Packing the same register twice repeats the eight bytes; the low half alone is stored,
        // so no byte beyond this block is written.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + i),
                         _mm_packus_epi16(units, units));
    }
#endif
    for (; i + 4 <= count; i += 4) {
        const char16_t a = text[i];
        const char16_t b = text[i + 1];
        const char16_t c = text[i + 2];
        const char16_t d = text[i + 3];
        if ((a | b | c | d) >= 0x80) break;
        destination[i] = static_cast<char>(a);
        destination[i + 1] = static_cast<char>(b);
        destination[i + 2] = static_cast<char>(c);
        destination[i + 3] = static_cast<char>(d);
    }
    // Takes up to three units at the end, or those in front of the first non-ASCII unit in a group
    // the loop above gave up on.
    for (; i < count && text[i] < 0x80; ++i) destination[i] = static_cast<char>(text[i]);
    return i;
}

// UTF-8 encoding of text[0, length) into a buffer of `capacity` bytes plus a terminator; it
// stops before a code point that would not fit. Returns the bytes written.
std::size_t EncodeUtf8(char* destination, const char16_t* text, std::size_t length,
                       std::size_t capacity) {
    std::size_t written = 0;
    std::size_t read = 0;
    while (read < length) {
        // Runs of ASCII, most of any script or document, are copied a block at a time; each
        // other code point is encoded on its own.
        const std::size_t ascii = CopyAsciiRun(destination + written, text + read,
                                               std::min(length - read, capacity - written));
        written += ascii;
        read += ascii;
        // The run ends at a non-ASCII unit or at its count. An ASCII unit here therefore means
        // that the count was limited by the room, so the buffer is full. The test for the end
        // comes first and spares reading beyond `length`.
        if (read == length || text[read] < 0x80) break;  // the end, or the room is full
        int consumed = 0;
        char bytes[4];
        const int count = UnicodeToUTF8Char(NextCodePoint(text + read, &consumed), bytes);
        // A sequence is written whole or not at all, so the output does not end inside a
        // character.
        if (written + static_cast<std::size_t>(count) > capacity) break;
        std::memcpy(destination + written, bytes, static_cast<std::size_t>(count));
        written += static_cast<std::size_t>(count);
        read += static_cast<std::size_t>(consumed);
    }
    // `written` can equal `capacity`, so the buffer needs one byte more than `capacity`.
    destination[written] = 0;
    return written;
}

std::span<const std::uint8_t> BytesOf(const char* text) {
    return {reinterpret_cast<const std::uint8_t*>(text), StrLenA(text)};
}

}  // namespace

char UnicodeToCP1252Char(char16_t c, char16_t defaultChar) {
    // Units 0x80 to 0x9F pass unchanged too, so byte 0x80 results from U+0080 as well as from
    // U+20AC.
    if (c < 256) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        // Unassigned entries are 0 and cannot match, as `c` is at least 256 here. U+2122 is found
        // at index 25 and gives byte 0x99.
        if (kCP1252High[i] == c) return static_cast<char>(0x80 + i);
    }
    return static_cast<char>(defaultChar & 0xFF);
}

char16_t CP1252ToUnicodeChar(char byte, char16_t defaultChar) {
    // Plain char may be signed; without the cast a byte such as 0x80 could become negative and
    // miss the table.
    const auto value = static_cast<std::uint8_t>(byte);
    if (value < 0x80 || value > 0x9F) return value;
    const char16_t c = kCP1252High[value - 0x80];
    return c != 0 ? c : defaultChar;
}

int WideToCP1252(char* destination, const char16_t* text, std::size_t size, char16_t defaultChar) {
    if (size == 0) return -1;
    // A size of 1 leaves a capacity of 0, and just the terminator is written. The conversion goes
    // unit by unit, so a surrogate pair gives the default character twice.
    const std::size_t capacity = ClampSize(size) - 1;
    std::size_t written = 0;
    for (; written < capacity && text[written] != 0; ++written) {
        destination[written] = UnicodeToCP1252Char(text[written], defaultChar);
    }
    destination[written] = 0;
    return static_cast<int>(written);
}

int CP1252ToWide(char16_t* destination, const char* text, std::size_t size, char16_t defaultChar) {
    // A size below 2 has no room for a terminating unit, and size / 2 - 1 would wrap around. An
    // odd byte is left unused: a size of 7 holds two units and the terminator.
    if (size < 2) return -1;
    const std::size_t capacity = ClampSize(size) / 2 - 1;
    std::size_t written = 0;
    for (; written < capacity && text[written] != 0; ++written) {
        destination[written] = CP1252ToUnicodeChar(text[written], defaultChar);
    }
    destination[written] = 0;
    return static_cast<int>(written * 2);
}

char* WideToCP1252Dup(const char16_t* text) {
    const std::size_t length = StrLenW(text);
    auto* result = static_cast<char*>(MemAlloc(length + 1));
    if (result == nullptr) return nullptr;
    for (std::size_t i = 0; i < length; ++i) result[i] = UnicodeToCP1252Char(text[i], u' ');
    result[length] = 0;
    return result;
}

char16_t* CP1252ToWideDup(const char* text) {
    const std::size_t length = StrLenA(text);
    auto* result = static_cast<char16_t*>(MemAlloc((length + 1) * sizeof(char16_t)));
    if (result == nullptr) return nullptr;
    for (std::size_t i = 0; i < length; ++i) result[i] = CP1252ToUnicodeChar(text[i], u' ');
    result[length] = 0;
    return result;
}

int UnicodeToUTF8Char(char32_t c, char* out) {
    // Replacing comes first, so whatever value is passed, the result is a valid sequence of 1 to 4
    // bytes; a surrogate gives EF BF BD.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        // The top four bits go into the lead byte and six into each of the others: U+20AC gives E2
        // 82 AC.
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

int WideToUTF8(char* destination, const char16_t* text, std::size_t size) {
    if (size == 0) return -1;
    return static_cast<int>(EncodeUtf8(destination, text, StrLenW(text), ClampSize(size) - 1));
}

int UTF8ToUnicodeChar(const char* text, char32_t* out) {
    // The limit is unbounded because the terminator ends the reading. At the terminator itself the
    // result is code point 0 and length 1, so a loop over text must test for the 0 before it
    // calls.
    const Utf8Step step = DecodeUtf8(reinterpret_cast<const std::uint8_t*>(text),
                                     std::numeric_limits<std::size_t>::max());
    if (step.cut) {
        *out = U' ';
        return 1;
    }
    *out = step.value;
    return step.length;
}

// Stops by the same rules as UTF8DecodeUnits, apart from room. UTF8ToWideDup relies on this for
// its block size, so a change to one loop has to be made in the other.
std::size_t UTF8ToWideLength(std::span<const std::uint8_t> bytes) {
    std::size_t units = 0;
    std::size_t position = 0;
    while (position < bytes.size() && bytes[position] != 0) {
        const Utf8Step step = DecodeUtf8(bytes.data() + position, bytes.size() - position);
        if (step.cut) break;
        units += static_cast<std::size_t>(UnitsOf(step.value));
        position += static_cast<std::size_t>(step.length);
    }
    return units;
}

bool IsWellFormedUTF8(std::span<const std::uint8_t> bytes) {
    for (std::size_t position = 0; position < bytes.size();) {
        if (bytes[position] == 0) return false;
        const Utf8Step step = DecodeUtf8(bytes.data() + position, bytes.size() - position);
        // A malformed sequence decodes as U+FFFD from its lead byte alone.
        const bool malformed = step.value == kReplacement && step.length == 1;
        // Both cases must return before the advance below, since a cut step has length 0. A U+FFFD
        // that is really encoded in the text has length 3 and passes.
        if (step.cut || malformed) return false;
        position += static_cast<std::size_t>(step.length);
    }
    return true;
}

std::size_t UTF8DecodeUnits(std::span<const std::uint8_t> bytes, std::span<char16_t> out) {
    std::size_t written = 0;
    std::size_t position = 0;
    while (position < bytes.size() && bytes[position] != 0) {
        const Utf8Step step = DecodeUtf8(bytes.data() + position, bytes.size() - position);
        if (step.cut) break;
        // The first character that does not fit ends the decoding, even if a shorter one follows;
        // a surrogate pair is not split.
        if (written + static_cast<std::size_t>(UnitsOf(step.value)) > out.size()) break;
        written += static_cast<std::size_t>(PutUnits(step.value, out.data() + written));
        position += static_cast<std::size_t>(step.length);
    }
    return written;
}

// When 0 is returned `value` is left untouched, which AppendUTF8Replacing uses to keep its U+FFFD.
// A 0 byte counts here as a well-formed character of length 1.
int WellFormedUTF8Length(std::span<const std::uint8_t> bytes, char32_t* value) {
    if (bytes.empty()) return 0;
    const Utf8Step step = DecodeUtf8(bytes.data(), bytes.size());
    // A malformed sequence decodes as U+FFFD from its lead byte alone.
    if (step.cut || (step.value == kReplacement && step.length == 1)) return 0;
    *value = step.value;
    return step.length;
}

void AppendUTF8Replacing(std::span<const std::uint8_t> bytes, std::u16string& out) {
    for (std::size_t position = 0; position < bytes.size();) {
        char32_t value = kReplacement;  // kept when no sequence begins here
        const int length = WellFormedUTF8Length(bytes.subspan(position), &value);
        char16_t units[2];
        // PutUnits fills `units` while the arguments are evaluated, before append reads them.
        out.append(units, static_cast<std::size_t>(PutUnits(value, units)));
        // Moves on by at least one byte, so that a bad byte cannot stall the loop. For 41 E2 82
        // the result is "A" and two U+FFFD, one for each byte of the cut sequence.
        position += static_cast<std::size_t>(std::max(length, 1));
    }
}

int UTF8ToWide(char16_t* destination, const char* text, std::size_t size) {
    if (size < 2) return -1;
    const std::size_t written =
        UTF8DecodeUnits(BytesOf(text), {destination, ClampSize(size) / 2 - 1});
    destination[written] = 0;
    return static_cast<int>(written * 2);
}

// Counts without checking the sequences, so a lead byte whose continuation is missing still counts
// as one character.
std::size_t UTF8CharCount(const char* text) {
    std::size_t count = 0;
    for (; *text != 0; ++text) {
        if ((static_cast<std::uint8_t>(*text) & 0xC0) != 0x80) ++count;
    }
    return count;
}

char* WideToUTF8Dup(const char16_t* text) {
    // At most 3 bytes a unit: a pair of units takes 4.
    const std::size_t length = StrLenW(text);
    // Keeps length * 3 + 1 from wrapping around to a block that is too small.
    if (length > (std::numeric_limits<std::size_t>::max() - 1) / 3) return nullptr;
    auto* result = static_cast<char*>(MemAlloc(length * 3 + 1));
    if (result == nullptr) return nullptr;
    EncodeUtf8(result, text, length, length * 3);  // the room never runs out
    return result;
}

char16_t* UTF8ToWideDup(const char* text) {
    const std::span<const std::uint8_t> bytes = BytesOf(text);
    const std::size_t units = UTF8ToWideLength(bytes);
    auto* result = static_cast<char16_t*>(MemAlloc((units + 1) * sizeof(char16_t)));
    if (result == nullptr) return nullptr;
    // The measuring pass counted these same units, so all of them fit and the 0 lands in the one
    // extra unit.
    result[UTF8DecodeUnits(bytes, {result, units})] = 0;
    return result;
}

namespace {

// Escaped bytes of names: only bytes at or above 0x80 can fail to decode.
constexpr char16_t kEscapedByteBase = 0xDC00;

// U+DC00 to U+DC7F are excluded: no failed byte is below 0x80, and as lone surrogates PathToBytes
// turns them into U+FFFD.
bool IsEscapedByte(char16_t unit) {
    return unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF;
}

}  // namespace

std::u16string PathFromBytes(std::string_view bytes) {
    // find gives npos, the largest value, when there is no 0 byte; min then picks the whole size.
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::u16string path;
    path.reserve(end);
    for (std::size_t position = 0; position < end;) {
        const Utf8Step step = DecodeUtf8(data + position, end - position);
        // A malformed or cut sequence decodes as nothing: its lead byte travels escaped.
        if (step.cut || (step.value == kReplacement && step.length == 1)) {
            // Byte FF travels as U+DCFF. One byte is escaped at a time, so the bytes after it get
            // their own chance to decode.
            path.push_back(static_cast<char16_t>(kEscapedByteBase + data[position]));
            ++position;
            continue;
        }
        char16_t units[2];
        path.append(units, static_cast<std::size_t>(PutUnits(step.value, units)));
        position += static_cast<std::size_t>(step.length);
    }
    return path;
}

std::string PathToBytes(std::u16string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size() && path[i] != 0;) {
        const char16_t unit = path[i];
        // Pairs are tested before escapes, because the low half of a real pair can lie in U+DC80
        // to U+DCFF too. The index check is needed as a view may end without a terminator, which
        // NextCodePoint would require.
        if (IsHighSurrogate(unit) && i + 1 < path.size() && IsLowSurrogate(path[i + 1])) {
            char encoded[4];
            const char32_t c =
                0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{path[i + 1]} - 0xDC00);
            bytes.append(encoded, static_cast<std::size_t>(UnicodeToUTF8Char(c, encoded)));
            i += 2;
            continue;
        }
        if (IsEscapedByte(unit)) {
            bytes.push_back(static_cast<char>(unit - kEscapedByteBase));
        } else {
            char encoded[4];
            // A lone surrogate that is no escaped byte becomes U+FFFD here, so such a unit does
            // not survive a round trip.
            bytes.append(encoded, static_cast<std::size_t>(UnicodeToUTF8Char(unit, encoded)));
        }
        ++i;
    }
    return bytes;
}

std::string ShownBytes(std::string_view bytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::string shown;
    shown.reserve(end);
    for (std::size_t position = 0; position < end;) {
        const Utf8Step step = DecodeUtf8(data + position, end - position);
        if (step.cut || (step.value == kReplacement && step.length == 1)) {
            shown += "\\x";
            // The high four bits pick the first digit and the low four the second: byte E9 is
            // shown as \xE9.
            shown += kHex[data[position] >> 4];
            shown += kHex[data[position] & 0xF];
            ++position;
            continue;
        }
        shown.append(bytes.substr(position, static_cast<std::size_t>(step.length)));
        position += static_cast<std::size_t>(step.length);
    }
    return shown;
}

std::string ShownText(std::u16string_view text) {
    // Going through PathToBytes turns escaped units back into their raw bytes, which ShownBytes
    // then finds undecodable. A 0 unit ends the text.
    return ShownBytes(PathToBytes(text));
}

}  // namespace quenvar
