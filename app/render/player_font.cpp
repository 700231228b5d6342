/*
 * Builds the default font once from compiled-in tables and hands the same instance to every
 * caller. Each glyph entry selects a run of values in one shared array, which is decoded into an
 * outline and added to the font with its code and advance.
 */
#include "app/render/player_font.h"

#include <memory>
#include <span>

#include "engine/movie/font_bin.h"
#include "engine/movie/font_tables.h"
#include "engine/movie/shape_bin.h"

namespace plotvane {
namespace {

// `first` and `count` select a run in kPlayerFontEdges, counted in single values and not in edges.
struct PlayerGlyph {
    std::uint16_t code;
    std::int16_t advance;
    std::uint32_t first;
    std::uint32_t count;
};

#include "app/render/player_font_data.inc"

// The outline of one glyph from its values in kPlayerFontEdges.
void DrawGlyph(std::span<const std::int16_t> values, quenvar::ShapeBin& outline) {
    // Each record is a kind followed by its coordinates: 0 moves and 1 draws a line, with two
    // values each, and 2 draws a curve with four.
    std::size_t i = 0;
    while (i < values.size()) {
        const std::int16_t kind = values[i];
        const std::size_t count = kind == 2 ? 4 : 2;
        // A record cut short ends the outline, keeping what was drawn before it. The subtraction
        // cannot wrap, as i is below the size here.
        if (values.size() - i - 1 < count) return;
        const std::span<const std::int16_t> v = values.subspan(i + 1, count);
        if (kind == 0) {
            outline.MoveTo(v[0], v[1]);
        } else if (kind == 1) {
            outline.LineTo(v[0], v[1]);
        } else {
            outline.CurveTo(v[0], v[1], v[2], v[3]);
        }
        i += count + 1;
    }
}

std::unique_ptr<quenvar::FontBin> BuildPlayerFont() {
    auto font = std::make_unique<quenvar::FontBin>();
    font->SetFontInfo(u"Noto Sans", 0, quenvar::kAnyCharset, kPlayerFontAscent, kPlayerFontDescent,
                      0, u' ');
    const std::span<const std::int16_t> edges(kPlayerFontEdges);
    for (const PlayerGlyph& glyph : kPlayerFontGlyphs) {
        quenvar::ShapeBin outline;
        DrawGlyph(edges.subspan(glyph.first, glyph.count), outline);
        // A glyph without edges passes a cleared rectangle; the others pass null.
        quenvar::Rect empty;
        empty.Clear();
        font->AddGlyph(glyph.code, glyph.advance, outline.EdgeCount() == 0 ? &empty : nullptr,
                       &outline, 0, outline.EdgeCount());
    }
    return font;
}

}  // namespace

quenvar::FontBin& PlayerDefaultFont() {
    // The language runs this initialisation once, even when threads race to it. Callers share the
    // result, so a change made by one is seen by the rest.
    static const std::unique_ptr<quenvar::FontBin> font = BuildPlayerFont();
    return *font;
}

}  // namespace plotvane
