// Column layout of a text tag's content outside a text tag, and the search for the size it fits.
#include "engine/markup/text_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/markup_reader.h"
#include "engine/markup/mml_media_input.h"
#include "engine/movie/rich_text_runs.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {
namespace {

// The least height of a line, in sizes.
constexpr double kMinLineHeight = 1.2;

}  // namespace

int LayOutColumnText(MmlMediaInput& input, FontBin& font, std::u16string_view content,
                     std::int32_t height, std::int32_t width, std::uint32_t align, TextBin& out,
                     RichTextLayoutReport& report) {
    // The content as a text tag holds it.
    MarkupReader reader;
    std::u16string markup;
    markup.reserve(content.size() + 13);
    markup.append(u"<text>").append(content).append(u"</text>");
    if (!reader.LoadText(markup)) return 0;
    reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0);
    TextStyle style;
    style.font = &font;
    style.height = height;
    style.align = align;
    style.leading = input.Defaults().leading;
    const Rect column{0, width, 0, kUnboundedLineWidth};
    return LayoutRichText(reader, u"/text", out, style, {&column, 1}, 0, 0, input.UnitScale(),
                          *input.Dictionary(), *input.State(), &report);
}

int FitColumnText(MmlMediaInput& input, FontBin& font, std::u16string_view content,
                  std::int32_t height, std::int32_t minHeight, const TextRoom& room, TextFit& fit) {
    minHeight = std::clamp(minHeight, 1, std::max(height, 1));
    height = std::max(height, minHeight);
    // Lays the text out at `size` into `tried` and says whether it fits.
    const auto layOut = [&](std::int32_t size, TextFit& tried, bool& fits) {
        TextBin scratch;
        tried = TextFit{size, {}, 0};
        if (!LayOutColumnText(input, font, content, size, room.width, kAlignLeft, scratch,
                              tried.layout)) {
            return false;
        }
        tried.extent = std::max<std::int64_t>(
            tried.layout.bottom,
            std::llround(kMinLineHeight * size * std::max(tried.layout.lines, 1)));
        fits = !tried.layout.wordCut &&
               (room.maxLines <= 0 || tried.layout.lines <= room.maxLines) &&
               tried.extent <= room.maxHeight;
        return true;
    };
    bool fits = false;
    if (!layOut(height, fit, fits)) return 0;
    if (fits || height == minHeight) return 1;
    // Invariant: `low` fits (or is the floor), `high` does not.
    TextFit low;
    if (!layOut(minHeight, low, fits)) return 0;
    std::int32_t high = height;
    while (fits && high - low.height > 1) {
        TextFit middle;
        bool middleFits = false;
        if (!layOut(low.height + (high - low.height) / 2, middle, middleFits)) return 0;
        if (middleFits) {
            low = middle;
        } else {
            high = middle.height;
        }
    }
    fit = low;
    return 1;
}

}  // namespace quenvar
