/*
 * Measures UTF-16 text with the glyphs of a FontBin: how many units fit into a width on one line,
 * and which rectangle the outlines of a text with line breaks cover. Both functions fetch glyphs
 * through the font, add kerning in font units and scale each step to the text height, rounding
 * down glyph by glyph. Positions are therefore sums of rounded steps, which can fall short of the
 * scaled total.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/movie/font_bin.h"

namespace quenvar {

namespace {

float TextScale(std::uint32_t height) {
    return static_cast<float>(height) / static_cast<float>(kFontUnitsPerEm);
}

std::int32_t ScaledFloor(std::int64_t units, float scale) {
    return static_cast<std::int32_t>(std::floor(static_cast<double>(units) * scale));
}

// The glyph's advance plus the kerning with the next unit when that is not a control unit.
std::int64_t KernedAdvance(FontBin& font, const GlyphRecord& glyph, std::u16string_view text,
                           std::size_t i) {
    std::int64_t advance = glyph.advance;
    std::int32_t kerning = 0;
    if (i + 1 < text.size() && text[i + 1] >= 32 &&
        font.GetKerning(text[i], text[i + 1], kerning) != 0) {
        advance += kerning;
    }
    return advance;
}

}  // namespace

std::int32_t MeasureTextFit(FontBin& font, std::u16string_view text, std::uint32_t height,
                            int fallback, std::int32_t spacing, std::int32_t maxWidth,
                            std::span<std::int32_t> advances, std::int32_t& width) {
    const float scale = TextScale(height);
    std::int64_t total = 0;
    std::int32_t taken = 0;
    width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const GlyphRecord* glyph = font.FindOrLoadGlyph(text[i], fallback);
        if (glyph == nullptr) return -1;
        const std::int64_t step =
            std::int64_t{ScaledFloor(KernedAdvance(font, *glyph, text, i), scale)} + spacing;
        // Nothing is stored for the unit that does not fit: with steps of 10 and a maxWidth of 25,
        // two units are taken, width is 20 and the third entry of advances stays as it was.
        if (total + step > maxWidth) break;
        if (i < advances.size()) advances[i] = static_cast<std::int32_t>(step);
        total += step;
        width = static_cast<std::int32_t>(total);
        ++taken;
    }
    return taken;
}

int MeasureTextBounds(FontBin& font, std::u16string_view text, std::uint32_t height, int fallback,
                      Rect& out) {
    const float scale = TextScale(height);
    const FontDescriptor& metrics = font.Descriptor();
    const std::int32_t lineHeight =
        ScaledFloor(std::int64_t{metrics.ascent} + metrics.descent + metrics.leading, scale);
    std::int64_t baseline = ScaledFloor(metrics.ascent, scale);
    std::int64_t x = 0;
    out.Clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool crlf = unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        if (unit == u'\n' || crlf) {
            // Steps onto the line feed, so the pair counts as one line break; a lone carriage
            // return is skipped as a control unit below.
            if (crlf) ++i;
            baseline += lineHeight;
            x = 0;
            continue;
        }
        if (unit < 32) continue;
        const GlyphRecord* glyph = font.FindOrLoadGlyph(unit, fallback);
        if (glyph == nullptr) return 0;
        Rect bounds = glyph->bounds;
        bounds.ScaleF(scale, scale);
        bounds.Offset(
            static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)),
            static_cast<std::int32_t>(std::clamp<std::int64_t>(baseline, INT32_MIN, INT32_MAX)));
        ExtendRectByRect(out, bounds);
        x += ScaledFloor(KernedAdvance(font, *glyph, text, i), scale);
    }
    return 1;
}

}  // namespace quenvar
