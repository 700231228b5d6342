/*
 * Turns FreeType faces into the engine's glyph data: whole units on an em of 1024, with y growing
 * downward. FtPrepareFace has to succeed first, because the outline, advance and kerning functions
 * read values at the size it sets. FtLoadGlyphOutline walks a glyph through four callbacks that
 * append its segments to a ShapeBin, then transforms the appended edges when the handle asks for a
 * synthetic style. FtGlyphAdvance repeats the same advance arithmetic without touching a shape, so
 * the two have to change together.
 */
#include "engine/movie/font_backend.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/matrix.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {

namespace {

// 1024 pixels per em, as a character size in 26.6 points at 72 dpi.
constexpr FT_F26Dot6 kEmCharSize = 0x10000;
constexpr FT_UInt kEmDpi = 72;
// Outlines are read unhinted: hinting means nothing at an em of 1024 units and would move points.
constexpr FT_Int32 kGlyphLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;
constexpr std::uint16_t kSymbolCodeBase = 0xF000;
// Smaller than the 1.5 by which the outline is stretched; both FtLoadGlyphOutline and
// FtGlyphAdvance apply it.
constexpr float kSyntheticBoldAdvance = 1.3f;

const MatrixF kSyntheticBoldMatrix{1.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
// A slant of 15 degrees, the top leaning right (y grows downward).
const MatrixF kSyntheticItalicMatrix{1.0f, 0.0f, -0.258819f, 1.0f, 0.0f, 0.0f};
// The slant first, then the stretch, so the shear grows with the width: 1.5 * 0.258819 is about
// 0.388229.
const MatrixF kSyntheticBoldItalicMatrix{1.5f, 0.0f, -0.388229f, 1.0f, 0.0f, 0.0f};

// A 26.6 value rounded to whole units, halves up, kept in the int32 range.
std::int32_t RoundPos(FT_Pos value) {
    // Adding 32, half of 64, before the shift sends halves upward for either sign: 96 (1.5) gives
    // 2 and -96 gives -1.
    const FT_Pos rounded = (value + 32) >> 6;
    return static_cast<std::int32_t>(std::clamp<FT_Pos>(rounded,
                                                        std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
}

std::int32_t PointX(const FT_Vector* point) {
    return RoundPos(point->x);
}
// FreeType's y grows upward.
std::int32_t PointY(const FT_Vector* point) {
    return -RoundPos(point->y);
}

struct DecomposeTarget {
    ShapeBin* shape;
    bool allowCubic;
};

// FreeType stops decomposing at the first nonzero return, while ShapeBin reports success as
// nonzero, so each callback inverts the result. A refused segment thus fails the whole glyph.
int MoveToCallback(const FT_Vector* to, void* user) {
    auto* target = static_cast<DecomposeTarget*>(user);
    return target->shape->MoveTo(PointX(to), PointY(to)) != 0 ? 0 : 1;
}

int LineToCallback(const FT_Vector* to, void* user) {
    auto* target = static_cast<DecomposeTarget*>(user);
    return target->shape->LineTo(PointX(to), PointY(to)) != 0 ? 0 : 1;
}

int ConicToCallback(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* target = static_cast<DecomposeTarget*>(user);
    return target->shape->CurveTo(PointX(control), PointY(control), PointX(to), PointY(to)) != 0
               ? 0
               : 1;
}

int CubicToCallback(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
                    void* user) {
    auto* target = static_cast<DecomposeTarget*>(user);
    if (!target->allowCubic) return 1;
    return target->shape->CubicTo(PointX(control1), PointY(control1), PointX(control2),
                                  PointY(control2), PointX(to), PointY(to)) != 0
               ? 0
               : 1;
}

const MatrixF* SyntheticMatrix(std::int32_t synthetic) {
    switch (synthetic) {
        case kSyntheticBold:
            return &kSyntheticBoldMatrix;
        case kSyntheticItalic:
            return &kSyntheticItalicMatrix;
        case kSyntheticBoldItalic:
            return &kSyntheticBoldItalicMatrix;
        default:
            return nullptr;
    }
}

std::int32_t RoundHalfUp(float value) {
    return static_cast<std::int32_t>(std::floor(value + 0.5f));
}

// The value is 16.16 fixed point in pixels, which at this size are font units: 0x2008000 (512.5)
// gives 513.
std::int32_t LinearAdvance(FT_Fixed linearAdvance) {
    return static_cast<std::int32_t>((linearAdvance + 0x8000) >> 16);
}

}  // namespace

int FtPrepareFace(FT_FaceRec_* face) {
    // The zero test also protects FtFaceMetrics, which divides by units_per_EM.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return 0;
    if (face->charmap == nullptr || face->charmap->encoding != FT_ENCODING_UNICODE) {
        // A face with neither keeps the charmap it has.
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
            FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
        }
    }
    return FT_Set_Char_Size(face, 0, kEmCharSize, kEmDpi, kEmDpi) == 0 ? 1 : 0;
}

std::int32_t FtSyntheticStyleFor(const FT_FaceRec_* face, std::uint32_t style) {
    const FT_Long faceStyle = face->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC);
    // Either flag is enough: a bold face asked for bold italic stays as it is, with no slant
    // added.
    if (faceStyle != 0) return kSyntheticNone;
    // The request's bits are used as a SyntheticStyle directly, so the two sets of values have to
    // agree.
    return static_cast<std::int32_t>(style & (kFontStyleBold | kFontStyleItalic));
}

void FtFaceMetrics(const FT_FaceRec_* face, FontDescriptor& descriptor) {
    const float scale =
        static_cast<float>(kFontUnitsPerEm) / static_cast<float>(face->units_per_EM);
    const float ascender = static_cast<float>(face->ascender);
    const float descender = static_cast<float>(face->descender);
    const float unitsPerEm = static_cast<float>(face->units_per_EM);
    // FreeType's descender is negative below the baseline, hence the sign change. With 2048 units
    // per em, ascender 1854 and descender -434 the scale is 0.5, giving ascent 927, descent 217
    // and leading (1854 + 434 - 2048) * 0.5 = 120.
    descriptor.ascent = RoundHalfUp(ascender * scale);
    descriptor.descent = RoundHalfUp(-descender * scale);
    descriptor.leading = RoundHalfUp((ascender - descender - unitsPerEm) * scale);
    descriptor.defaultGlyphCode = 32;
}

std::uint32_t FtGlyphIndex(FT_FaceRec_* face, std::uint16_t code) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 && code < 256 && face->charmap != nullptr &&
        face->charmap->encoding == FT_ENCODING_MS_SYMBOL) {
        index = FT_Get_Char_Index(face, kSymbolCodeBase + code);
    }
    return index;
}

int FtLoadGlyphOutline(const FontBackendHandle& handle, std::uint16_t code, GlyphRecord& record,
                       ShapeBin& shape, bool allowCubic) {
    FT_Face face = handle.face;
    if (face == nullptr) return 0;
    record = GlyphRecord{};
    record.code = code;
    // Glyphs share one shape, so the edge count before the first new edge marks where this one
    // starts, and the bounds are reset to cover it alone.
    record.shapePos = shape.EdgeCount();
    shape.ResetBounds();

    const FT_UInt index = FtGlyphIndex(face, code);
    if (index == 0) return 0;
    if (FT_Load_Glyph(face, index, kGlyphLoadFlags) != 0) return 0;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return 0;

    shape.SetPenPosition(0, 0);
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveToCallback;
    funcs.line_to = LineToCallback;
    funcs.conic_to = ConicToCallback;
    funcs.cubic_to = CubicToCallback;
    DecomposeTarget target{&shape, allowCubic};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &target) != 0) return 0;

    record.advance = LinearAdvance(slot->linearHoriAdvance);
    record.shapeSize = shape.EdgeCount() - record.shapePos;
    record.bounds = shape.GetBounds();
    if (IsRectEmpty(record.bounds)) record.bounds.Clear();

    // Position, size and box are taken before the transform, which has to keep the number of
    // edges.
    if (const MatrixF* matrix = SyntheticMatrix(handle.synthetic)) {
        shape.TransformEdges(record.shapePos, record.shapeSize, *matrix);
        // The bit test covers bold italic too, as 3 contains 1; a pure slant leaves the advance
        // alone.
        if ((handle.synthetic & kSyntheticBold) != 0) {
            record.advance =
                RoundHalfUp(static_cast<float>(record.advance) * kSyntheticBoldAdvance);
        }
        // All four corners: a slant moves the box's other two corners outward.
        matrix->TransformRect(record.bounds);
    }
    return 1;
}

int FtGlyphAdvance(const FontBackendHandle& handle, std::uint16_t code, std::int32_t& advance) {
    FT_Face face = handle.face;
    if (face == nullptr) return 0;
    const FT_UInt index = FtGlyphIndex(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, kGlyphLoadFlags) != 0) return 0;
    advance = LinearAdvance(face->glyph->linearHoriAdvance);
    // The same advance as a loaded glyph's, whether or not it is cached.
    if ((handle.synthetic & kSyntheticBold) != 0) {
        advance = RoundHalfUp(static_cast<float>(advance) * kSyntheticBoldAdvance);
    }
    return 1;
}

// `left` and `right` are glyph indices, not character codes, so callers need FtGlyphIndex first.
// The default mode gives scaled 26.6 values, which round to font units at this size.
std::int32_t FtGlyphPairKerning(const FontBackendHandle& handle, std::uint32_t left,
                                std::uint32_t right) {
    FT_Vector kerning{};
    if (handle.face == nullptr ||
        FT_Get_Kerning(handle.face, left, right, FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    return RoundPos(kerning.x);
}

// The face goes first: FT_Done_FreeType also destroys the faces of its library, so the reverse
// order would free it twice. Nulling the pointers makes a second call do nothing.
void FtCloseHandle(FontBackendHandle& handle) {
    if (handle.face != nullptr) FT_Done_Face(handle.face);
    handle.face = nullptr;
    if (handle.library != nullptr) FT_Done_FreeType(handle.library);
    handle.library = nullptr;
}

}  // namespace quenvar
