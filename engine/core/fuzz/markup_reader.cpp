// Reads arbitrary bytes as markup and drives every way of walking it: the flat tag scan with
// attribute values and the element walk with contents, field searches and the stack operations.
#include "engine/core/markup_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using quenvar::MarkupReader;

void ReadValues(const MarkupReader& reader) {
    for (const std::u16string& name : reader.AttributeNames()) {
        reader.GetAttribute(name.c_str());
        reader.GetAttribute8Trimmed(name.c_str());
    }
    reader.GetAttributeTrimmed(nullptr);
    reader.GetAttribute8(nullptr);
    reader.CurrentLine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MarkupReader reader;
    // An odd first byte selects UTF-16 text, so that units above 0xFF are reached too.
    if (size > 0 && (data[0] & 1) != 0) {
        std::u16string text((size - 1) / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
        }
        reader.LoadText(text);
    } else {
        reader.LoadText8(std::string_view(reinterpret_cast<const char*>(data), size));
    }

    std::u16string name;
    int tags = 0;
    while (reader.SeekTag(&name, nullptr, nullptr, nullptr, 0) != nullptr) {
        ReadValues(reader);
        // Contents are read from a few tags only, so that the work stays linear.
        if (++tags % 16 == 1) {
            reader.GetContentToCloseTag(1);
            reader.GetInnerContent(1);
            reader.GetTextAfterTag(1);
        }
    }
    reader.ResetCursors();
    reader.SeekTag(nullptr, u"a", u"x", u"1", 1);

    reader.ResetCursors();
    while (reader.NextElement(&name, 1, -1) != nullptr) {
        ReadValues(reader);
        const std::size_t depth = reader.CursorCount() - 1;
        reader.PushCursor();
        reader.FindElement(u"b", u"x", nullptr, 0, static_cast<int>(depth + 1));
        while (reader.CursorCount() > depth + 1) reader.DropCursor();
    }
    reader.ResetCursors();
    if (reader.NextElement(nullptr, 1, -1) != nullptr) {
        reader.PushCursor();
        reader.SwapTopCursors();
        reader.ReenterCursor();
        reader.NextElement(nullptr, 0, 0);
    }
    return 0;
}
