#include "engine/core/text_file.h"

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/code_pages.h"
#include "engine/core/files.h"
#include "engine/core/memory.h"

namespace quenvar {
namespace {

// A new text of `units` units plus the terminator (already written); null on failure.
char16_t* NewText(std::size_t units) {
    auto* text = static_cast<char16_t*>(MemAlloc((units + 1) * sizeof(char16_t)));
    if (text != nullptr) text[units] = 0;
    return text;
}

char16_t* DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian, std::size_t* length) {
    const std::size_t units = bytes.size() / 2;
    char16_t* text = NewText(units);
    if (text == nullptr) return nullptr;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint8_t first = bytes[2 * i];
        const std::uint8_t second = bytes[2 * i + 1];
        text[i] = bigEndian ? static_cast<char16_t>((first << 8) | second)
                            : static_cast<char16_t>((second << 8) | first);
    }
    *length = units;
    return text;
}

bool HasUtf16Mark(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 &&
           ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

// Whether a byte is from 0x80 on, sixteen a step where SSE2 is at hand: ASCII text, the most
// common, is then widened without decoding.
bool BeyondAscii(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; bytes.size() - i >= 16; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        if (_mm_movemask_epi8(block) != 0) return true;
    }
#endif
    for (; i < bytes.size(); ++i) {
        if (bytes[i] >= 0x80) return true;
    }
    return false;
}

// Each byte becomes its Windows-1252 character (an unassigned byte the unit of its value);
// blocks of sixteen without a byte from 0x80 to 0x9F are widened at once where SSE2 is at hand.
void WidenWindows1252(std::span<const std::uint8_t> bytes, char16_t* text) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // As signed bytes, 0x80-0x9F are exactly the values below -96.
    const __m128i belowA0 = _mm_set1_epi8(-96);
    for (; bytes.size() - i >= 16; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        if (_mm_movemask_epi8(_mm_cmplt_epi8(block, belowA0)) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i + 8), _mm_unpackhi_epi8(block, zero));
    }
#endif
    for (; i < bytes.size(); ++i) {
        const std::uint8_t byte = bytes[i];
        text[i] = byte >= 0x80 && byte < 0xA0
                      ? CP1252ToUnicodeChar(static_cast<char>(byte), char16_t{byte})
                      : char16_t{byte};
    }
}

char16_t* DecodeUtf8(std::span<const std::uint8_t> bytes, std::size_t* length) {
    *length = UTF8ToWideLength(bytes);
    char16_t* text = NewText(*length);
    if (text != nullptr) UTF8DecodeUnits(bytes, {text, *length});
    return text;
}

}  // namespace

bool IsTextBytes(std::span<const std::uint8_t> bytes) {
    // memchr looks at a block of bytes a step.
    return HasUtf16Mark(bytes) || bytes.empty() ||
           std::memchr(bytes.data(), 0, bytes.size()) == nullptr;
}

char16_t* DecodeTextBytes(std::span<const std::uint8_t> bytes, std::size_t* outLength) {
    std::size_t length = 0;
    char16_t* text = nullptr;
    const std::size_t n = bytes.size();
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        text = DecodeUtf8(bytes.subspan(3), &length);
    } else if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text = DecodeUtf16(bytes.subspan(2), false, &length);
    } else if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        text = DecodeUtf16(bytes.subspan(2), true, &length);
    } else if (BeyondAscii(bytes) && IsWellFormedUTF8(bytes)) {
        text = DecodeUtf8(bytes, &length);
    } else {
        length = n;
        text = NewText(n);
        if (text != nullptr) WidenWindows1252(bytes, text);
    }
    if (text != nullptr && outLength != nullptr) *outLength = length;
    return text;
}

char16_t* LoadTextFile(std::FILE* file, std::size_t* outLength) {
    std::size_t size = 0;
    const std::unique_ptr<std::uint8_t, MemDeleter> bytes(FileReadAll(file, &size));
    if (bytes == nullptr) return nullptr;
    return DecodeTextBytes({bytes.get(), size}, outLength);
}

char16_t* LoadTextFileA(const char* path, std::size_t* outLength) {
    std::FILE* file = FileOpenA(path, "rb");
    if (file == nullptr) return nullptr;
    char16_t* text = LoadTextFile(file, outLength);
    FileClose(file);
    return text;
}

char16_t* LoadTextFileW(const char16_t* path, std::size_t* outLength) {
    std::FILE* file = FileOpenW(path, u"rb");
    if (file == nullptr) return nullptr;
    char16_t* text = LoadTextFile(file, outLength);
    FileClose(file);
    return text;
}

}  // namespace quenvar
