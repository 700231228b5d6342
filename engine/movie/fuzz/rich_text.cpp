// Rich text as a static text element and as the HTML text of a text field: reading the runs,
// breaking lines inside layout rectangles and collecting the fonts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/markup_reader.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/rect.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/font_server.h"
#include "engine/movie/html_fonts.h"
#include "engine/movie/rich_text_layout.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace {

// Input: a flags byte (bit 0 HTML sizes, bit 1 baseline origin, bits 2-3 alignment), an area
// count byte (low two bits), four bytes per area, then the text as Latin-1.
constexpr std::size_t kHeader = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    if (size < kHeader) return 0;
    // A server without fonts: style tags keep the base font (after error 10), and runs do not
    // depend on the fonts of the machine.
    static FontServer server(kFontServerFontFolder);

    const std::uint8_t flags = data[0];
    std::size_t pos = kHeader;
    std::vector<Rect> areas;
    for (int i = 0; i < (data[1] & 3) && pos + 4 <= size; ++i, pos += 4) {
        Rect area;
        area.xmin = data[pos] * 40 - 2000;
        area.xmax = area.xmin + data[pos + 1] * 40;
        area.ymin = data[pos + 2] * 40;
        area.ymax = area.ymin + data[pos + 3] * 40;
        areas.push_back(area);
    }
    std::u16string markup = u"<Text>";
    for (; pos < size; ++pos) markup.push_back(data[pos]);
    markup += u"</Text>";

    CompileState state;
    state.SetFontServer(&server);
    MovieDictionary dictionary;
    // A markup-defined base font with a few glyphs, so that missing characters are common.
    auto base = std::make_unique<FontBin>(&server);
    base->SetFontInfo(u"QvFuzz", 0, kAnyCharset, 800, 200, 0, 0xffff);
    Rect bounds;
    bounds.Clear();
    for (char16_t code = u' '; code <= u'z'; code += 3)
        base->AddGlyph(code, 400, &bounds, nullptr, 0, 0);
    FontBin* font = base.get();
    if (dictionary.AddBin(base, 0) != kAddBinAdded) return 0;

    MarkupReader reader;
    if (reader.LoadText(markup) == 1 && reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0)) {
        TextStyle style;
        style.font = font;
        style.height = 240;
        style.align = (flags >> 2) & 3;
        TextBin text;
        LayoutRichText(reader, u"Text", text, style, areas, (flags >> 1) & 1, flags & 1, 20.0,
                       dictionary, state);
    }
    TextFieldBin field;
    CollectHtmlFonts(field, markup.c_str(), font, dictionary, state);
    return 0;
}
