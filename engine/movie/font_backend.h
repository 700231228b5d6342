// What both font backends share: the handle of an opened font and the FreeType steps common to
// system fonts and font-folder files (face set-up at an em of 1024 units, glyph outlines into a
// ShapeBin, synthetic bold and italic).
#pragma once

#include <cstdint>

#include "engine/movie/font_tables.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace quenvar {

class ShapeBin;

enum class FontBackendKind : std::int32_t {
    kNone = 0,
    kSystem = 1,   // a font that fontconfig found among the installed ones
    kOutline = 2,  // a file of the engine's font folder
};

// Bold or italic that a regular face is given by transforming its outlines.
enum SyntheticStyle : std::int32_t {
    kSyntheticNone = 0,
    kSyntheticBold = 1,
    kSyntheticItalic = 2,
    kSyntheticBoldItalic = 3,
};

// Each opened font has a FreeType library of its own, so fonts never share FreeType state.
struct FontBackendHandle {
    FontBackendKind kind = FontBackendKind::kNone;
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    std::int32_t synthetic = kSyntheticNone;
};

// Unicode charmap (else the symbol one) and an em of 1024 pixels. 1, or 0 when the face is not
// scalable or cannot be sized.
int FtPrepareFace(FT_FaceRec_* face);
// The synthetic style that a request needs from a face: only regular faces get one.
std::int32_t FtSyntheticStyleFor(const FT_FaceRec_* face, std::uint32_t style);
// Ascent, descent and leading in font units from the face's own metrics.
void FtFaceMetrics(const FT_FaceRec_* face, FontDescriptor& descriptor);
// The glyph index of a character; in a symbol font a code below 256 also tries code + 0xF000.
std::uint32_t FtGlyphIndex(FT_FaceRec_* face, std::uint16_t code);
// Appends the glyph's outline to the shape (pen set to the origin first) and fills the record
// (code, advance, shapePos, shapeSize, bounds), with the synthetic style applied. Without
// `allowCubic` a cubic segment fails the glyph. 1, or 0 when the face has no outline glyph for
// the code.
int FtLoadGlyphOutline(const FontBackendHandle& handle, std::uint16_t code, GlyphRecord& record,
                       ShapeBin& shape, bool allowCubic);
// The glyph's advance in font units, as FtLoadGlyphOutline gives it; 1, or 0 when it has no
// glyph.
int FtGlyphAdvance(const FontBackendHandle& handle, std::uint16_t code, std::int32_t& advance);
// The kerning amount of a glyph pair in font units; 0 when none.
std::int32_t FtGlyphPairKerning(const FontBackendHandle& handle, std::uint32_t left,
                                std::uint32_t right);
// Frees the face and the library, each when present, and clears them.
void FtCloseHandle(FontBackendHandle& handle);

}  // namespace quenvar
