// The static text character: drawing commands in the manner of a pen plotter (move the pen,
// choose colour, font and height, set a run of characters each with its own advance). Its
// glyphs live in the FontBins its font commands name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/rect.h"
#include "engine/movie/visual_bin.h"

namespace quenvar {

class FontBin;

// An advance to compute from the glyph, and a position that follows the previous character.
inline constexpr std::int32_t kAutoAdvance = 0x7fffffff;
inline constexpr std::int32_t kFollowPosition = 0x7fffffff;

enum class TextRecordType : std::uint32_t {
    kMove = 0,    // x, y: the baseline point of the next character
    kColor = 1,   // color (0xAARRGGBB)
    kFont = 2,    // fontId, font
    kHeight = 3,  // height (twips, the em size)
    kText = 20,   // codes, advances and, once resolved, glyph indexes
};

struct TextRecord {
    TextRecordType type = TextRecordType::kMove;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t color = 0;
    std::uint32_t fontId = 0;
    FontBin* font = nullptr;  // not owned
    std::uint32_t height = 0;
    std::vector<char16_t> codes;
    std::vector<std::int32_t> advances;
    // Positions in the font's code table; empty until ResolveGlyphIndexes.
    std::vector<std::uint32_t> glyphs;
};

struct TextPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class TextBin : public VisualBin {
public:
    TextBin();
    ~TextBin() override;

    // Empty list, pen (0, 0), colour 0, height 16, no font, identity matrix.
    void Clear() override;
    // {kind 5, CRC-32 over the commands, the text matrix and the bounds, record count}; 1.
    int ComputeKey() override;
    // ResolveGlyphIndexes: 1, or -1 when a font or glyph cannot be resolved.
    int Prepare() override;
    // The font id of every FONT record; their count.
    int CollectReferencedIds(IdList& ids) override;
    void Dump(std::FILE* file, int level) override;
    // Same commands, matrix and bounds.
    bool ContentEquals(const Bin& other) const override;

    // Moves the pen without a record.
    void SetPenPosition(std::int32_t x, std::int32_t y);
    // Appends MOVE unless the pen is there already. 1, 0 on failure.
    int MoveTo(std::int32_t x, std::int32_t y);
    int SetX(std::int32_t x) { return MoveTo(x, penY_); }
    int SetY(std::int32_t y) { return MoveTo(penX_, y); }
    // Without `hasAlpha` the alpha byte becomes 0xff. Appends COLOR unless it is current.
    int SetColor(std::uint32_t color, int hasAlpha);
    // Appends FONT unless the current FONT record has the same id.
    int SetFont(std::uint32_t fontId, FontBin* font);
    // Appends HEIGHT every time.
    int SetHeight(std::uint32_t height);
    // One run at the pen. `advances` empty: computed from the glyphs and kerning; else one per
    // character, kAutoAdvance computed. 1, 0 without font, for a character without glyph, or
    // for too few advances.
    int AddText(std::u16string_view text, std::span<const std::int32_t> advances, int fallback);
    int AddTextRun(std::u16string_view text, int fallback) { return AddText(text, {}, fallback); }
    // Characters at given positions (one per character; kFollowPosition pairs follow the
    // previous character), cut into one run per baseline. 1, 0 on failure.
    int AddPositionedText(std::u16string_view text, std::span<const TextPosition> positions,
                          int fallback);
    // Builds the fonts' code tables and stores each code's glyph index; 1, 0 when a font is
    // missing.
    int ResolveGlyphIndexes();

    void SetTextMatrix(const Matrix& matrix) { textMatrix_ = matrix; }
    const Matrix& TextMatrix() const { return textMatrix_; }
    std::span<const TextRecord> Records() const { return records_; }
    std::int32_t PenX() const { return penX_; }
    std::int32_t PenY() const { return penY_; }
    std::uint32_t CurrentColor() const { return color_; }
    std::uint32_t CurrentHeight() const { return height_; }
    int ColorHasAlpha() const { return colorHasAlpha_; }
    int GlyphsResolved() const { return resolved_; }
    std::uint32_t MaxGlyphIndex() const { return maxGlyphIndex_; }
    std::uint32_t MaxAdvance() const { return maxAdvance_; }

private:
    // The current FONT record's font, or null.
    FontBin* CurrentFont() const;
    // Appends a TEXT record of the codes and advances, extending the bounds and moving the pen.
    int AppendRun(std::u16string_view text, std::span<const std::int32_t> advances, FontBin& font,
                  int fallback);

    std::vector<TextRecord> records_;
    std::int32_t penX_ = 0;
    std::int32_t penY_ = 0;
    std::uint32_t color_ = 0;
    std::uint32_t height_ = 16;
    std::int32_t currentFont_ = -1;
    int resolved_ = 0;
    std::uint32_t maxGlyphIndex_ = 0;
    std::uint32_t maxAdvance_ = 0;
    int colorHasAlpha_ = 0;
    Matrix textMatrix_;
};

// The factor that brings the rectangle into [low, high]: the larger magnitude of the range over
// the largest magnitude of the rectangle's extremes, at least 0.001 (1 for a rectangle at 0).
double ComputeFitScale(const Rect& rect, std::int32_t low, std::int32_t high);

}  // namespace quenvar
