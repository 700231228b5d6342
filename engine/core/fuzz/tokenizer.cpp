// Number reading over arbitrary text: every reader must stop at or before the terminator.
#include "engine/core/tokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/strings.h"

namespace {

// The end itself is allowed, since that is where the terminator stands. The text must be the very
// string the cursor came from, as a copy has another buffer.
template <typename Unit>
void CheckInside(const Unit* cursor, const std::basic_string<Unit>& text) {
    if (cursor < text.c_str() || cursor > text.c_str() + text.size()) std::abort();
}

// Reads the text as a run of tokens, the way attribute and expression code walks it.
void WalkWide(const std::u16string& text) {
    using namespace quenvar;
    const char16_t* cursor = text.c_str();
    std::uint32_t value = 0;
    while (*cursor != 0) {
        const char16_t* before = cursor;
        // The unit under the cursor picks the reader, so a text takes the same path on each run:
        // '-' (45) goes to the integer reader and '1' (49) to the colour reader.
        switch (static_cast<unsigned>(*cursor) % 5) {
            case 0:
                CursorReadIntW(cursor);
                break;
            case 1:
                CursorReadUIntW(cursor);
                break;
            case 2:
                CursorReadDoubleW(cursor);
                break;
            case 3:
                CursorReadHexW(cursor, &value);
                break;
            default:
                CursorReadColorW(cursor, &value);
                break;
        }
        CheckInside(cursor, text);
        CursorSkipBlanksW(cursor);
        // Forces progress when neither the reader nor the blank skip moved, or the loop would
        // never end. The unit stepped over is not the terminator, so the cursor stays inside the
        // text.
        if (cursor == before) ++cursor;
    }
    double real = 0.0;
    float single = 0.0f;
    std::int32_t integer = 0;
    // The whole-text parsers run on the full text with their results ignored; they are here to
    // expose bad memory accesses.
    ParseIntW(text.c_str(), &integer);
    ParseUIntW(text.c_str(), &value);
    ParseFloatW(text.c_str(), &single);
    ParseDoubleW(text.c_str(), &real);
    ParseHexW(text.c_str(), &value);
    ParseDoubleExactW(text.c_str(), &real);
    ParseColorW(text.c_str(), &value);
    ParseBoolW(text.c_str(), 0);
}

void WalkNarrow(const std::string& text) {
    using namespace quenvar;
    const char* cursor = text.c_str();
    std::uint32_t value = 0;
    while (*cursor != 0) {
        const char* before = cursor;
        // The cast matters where char is signed: byte 0xE9 would be -23 and give a negative
        // remainder, which falls to the default case, while as 233 it selects case 1.
        switch (static_cast<unsigned char>(*cursor) % 4) {
            case 0:
                CursorReadIntA(cursor);
                break;
            case 1:
                CursorReadUIntA(cursor);
                break;
            case 2:
                CursorReadFloatA(cursor);
                break;
            default:
                CursorReadColorA(cursor, &value);
                break;
        }
        CheckInside(cursor, text);
        CursorSkipBlanksA(cursor);
        // As in WalkWide, a character that nothing consumes is stepped over so that the walk ends.
        if (cursor == before) ++cursor;
    }
    float single = 0.0f;
    std::int32_t integer = 0;
    ParseIntA(text.c_str(), &integer);
    ParseUIntA(text.c_str(), &value);
    ParseFloatA(text.c_str(), &single);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Zero bytes end the text early, as they would in the engine.
    WalkNarrow(std::string(reinterpret_cast<const char*>(data), size).c_str());
    std::u16string wide;
    // Pairs bytes low byte first, so 0x41 0x00 gives 0x0041. An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        wide.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    // Passing c_str() builds a new string cut at the first 0 unit. Its size then matches its first
    // terminator, which is the limit CheckInside relies on.
    WalkWide(wide.c_str());
    return 0;
}
