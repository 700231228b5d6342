// Decodes arbitrary bytes as a text file and through every code page, and checks the round
// trips that must hold: UTF-8 decoding is stable once malformed bytes became U+FFFD, and
// escaped text decodes back to itself. Text without a mark is UTF-8 exactly when its bytes are
// well-formed UTF-8, and otherwise has one unit a byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/code_pages.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"
#include "engine/core/text_file.h"

namespace {

using quenvar::MemDeleter;
using TextW = std::unique_ptr<char16_t, MemDeleter>;
using TextA = std::unique_ptr<char, MemDeleter>;

void Require(bool condition) {
    if (!condition) std::abort();
}

bool SameText(const char16_t* a, const char16_t* b) {
    return std::u16string_view(a) == std::u16string_view(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t length = 0;
    TextW loaded(quenvar::DecodeTextBytes({data, size}, &length));
    Require(loaded != nullptr && loaded.get()[length] == 0);
    const std::span<const std::uint8_t> input(data, size);
    const bool marked = (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) ||
                        (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) ||
                                       (data[0] == 0xFE && data[1] == 0xFF)));
    if (!marked) {
        Require(length ==
                (quenvar::IsWellFormedUTF8(input) ? quenvar::UTF8ToWideLength(input) : size));
    }
    Require(quenvar::IsTextBytes(input) ==
            (std::find(data, data + size, 0) == data + size || (marked && data[0] != 0xEF)));

    const std::string bytes(reinterpret_cast<const char*>(data), size);  // terminated copy
    TextW wide(quenvar::UTF8ToWideDup(bytes.c_str()));
    Require(wide != nullptr);
    TextA utf8(quenvar::WideToUTF8Dup(wide.get()));
    Require(utf8 != nullptr);
    TextW again(quenvar::UTF8ToWideDup(utf8.get()));
    Require(again != nullptr && SameText(wide.get(), again.get()));

    // Small destinations: the first byte picks the size.
    const std::size_t small = size > 0 ? data[0] % 16 : 0;
    std::vector<char16_t> units(small / 2 + 1);
    std::vector<char> narrow(small + 1);
    quenvar::UTF8ToWide(units.data(), bytes.c_str(), small);
    quenvar::ShiftJISToWide(units.data(), bytes.c_str(), small, u'?');
    quenvar::CP1252ToWide(units.data(), bytes.c_str(), small, u'?');
    quenvar::WideToUTF8(narrow.data(), loaded.get(), small);
    quenvar::WideToShiftJIS(narrow.data(), loaded.get(), small, 0x8148);
    quenvar::WideToCP1252(narrow.data(), loaded.get(), small, u'?');

    std::vector<char16_t> sjis(bytes.size() + 1);
    quenvar::ShiftJISToWide(sjis.data(), bytes.c_str(), sjis.size() * 2, u'?');
    std::vector<char> sjisBack(quenvar::StrLenW(sjis.data()) * 2 + 1);
    quenvar::WideToShiftJIS(sjisBack.data(), sjis.data(), sjisBack.size(), 0x8148);

    TextW escaped(quenvar::XMLEscapeDupW(loaded.get()));
    Require(escaped != nullptr);
    quenvar::DecodeEntitiesW(escaped.get());
    Require(SameText(escaped.get(), loaded.get()));
    TextA escapedA(quenvar::XMLEscapeDupA(loaded.get()));
    Require(escapedA != nullptr);
    quenvar::DecodeEntitiesA(escapedA.get());

    std::string entities = bytes;
    quenvar::DecodeEntitiesA(entities.data());
    quenvar::DecodeEntitiesW(loaded.get());
    quenvar::DecodeCharRefsW(wide.get());
    return 0;
}
