// A text laid out in a column as a text tag lays it out, to measure it or to fit it to its room
// before anything is drawn.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/movie/rich_text_layout.h"

namespace quenvar {

class FontBin;
class MmlMediaInput;
class TextBin;

// Lays out `content` (the content of a text tag: escaped text, rich-text tags allowed) in `font`
// at `height` twips, aligned by `align` in a column `width` twips wide, with the input's default
// leading. 1, 0 when it cannot be laid out.
int LayOutColumnText(MmlMediaInput& input, FontBin& font, std::u16string_view content,
                     std::int32_t height, std::int32_t width, std::uint32_t align, TextBin& out,
                     RichTextLayoutReport& report);

// The room a text is fitted to, in twips.
struct TextRoom {
    std::int32_t width = 0;
    std::int32_t maxLines = 0;  // 0: any number
    std::int32_t maxHeight = INT32_MAX;
};

struct TextFit {
    std::int32_t height = 0;  // twips, the em size the text fits at
    RichTextLayoutReport layout;
    // Twips the lines take: each line at least 1.2 times the size (room below the descenders,
    // as a one-line heading always had), or the laid-out height where that is more. An empty
    // text takes one line.
    std::int64_t extent = 0;
};

// The largest height from `minHeight` to `height` twips at which `content` takes no more lines
// and no more height than the room allows, and no word is cut; `minHeight` when even that does
// not fit. A binary search: a few layouts whatever the sizes. 1, 0 when it cannot be laid out.
int FitColumnText(MmlMediaInput& input, FontBin& font, std::u16string_view content,
                  std::int32_t height, std::int32_t minHeight, const TextRoom& room, TextFit& fit);

}  // namespace quenvar
