// Expansion of references and expressions over arbitrary text. The input is UTF-16LE: settings
// lines up to the first 0 unit fill the store, the rest is expanded and evaluated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/byte_buffer.h"
#include "engine/core/variable_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    std::u16string input(size / 2, u'\0');
    std::memcpy(input.data(), data, input.size() * 2);
    const std::size_t split = input.find(u'\0');
    const std::u16string settings = input.substr(0, split);
    const std::u16string text = split == std::u16string::npos ? u"" : input.substr(split + 1);

    VariableStore store;
    std::uint32_t draw = 0;
    store.SetRandomSource([&draw] { return draw += 7919; });
    store.SetLocalTimeSource([](std::tm& out) {
        out = std::tm{};
        out.tm_year = 124;
        out.tm_mday = 1;
        return true;
    });
    store.LoadSettingsText(settings);

    ByteBuffer out;
    out.Allocate(256);
    for (int drop = 0; drop < 2; ++drop) {
        const std::uint32_t start = out.Position();
        if (!store.ExpandText(text, out, drop, 1)) std::abort();
        // The expansion ends with its terminator right before the position.
        if (out.Position() < start + 2 || out.Cursor()[-1] != 0 || out.Cursor()[-2] != 0) {
            std::abort();
        }
    }
    const char16_t* cursor = text.c_str();
    double value = 0;
    store.EvaluateExpression(cursor, value);
    if (cursor < text.c_str() || cursor > text.c_str() + text.size()) std::abort();
    store.IsReference(text, 1);
    return 0;
}
