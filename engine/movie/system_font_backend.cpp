#include "engine/movie/system_font_backend.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/strings.h"
#include "engine/movie/sfnt_kern_reader.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/system_font_match.h"

namespace quenvar {

namespace {

// Pairs a font may contribute: a glyph that many characters share multiplies its pairs.
constexpr std::size_t kMaxKerningPairs = 0x40000;
// Larger kern tables are not read.
constexpr FT_ULong kMaxKernTableBytes = 0x1000000;

std::int32_t ScaleToEm(double value, FT_UShort unitsPerEm) {
    return static_cast<std::int32_t>(std::floor(value * kFontUnitsPerEm / unitsPerEm + 0.5));
}

// Ascent, descent and internal leading as the system's text metrics give them: the OS/2 table's
// Windows ascent and descent, the leading being what exceeds the em.
void SystemFaceMetrics(FT_Face face, FontDescriptor& descriptor) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 == nullptr || os2->version == 0xFFFF) {
        FtFaceMetrics(face, descriptor);
        return;
    }
    descriptor.ascent = ScaleToEm(os2->usWinAscent, face->units_per_EM);
    descriptor.descent = ScaleToEm(os2->usWinDescent, face->units_per_EM);
    descriptor.leading = descriptor.ascent + descriptor.descent - kFontUnitsPerEm;
    descriptor.defaultGlyphCode = 32;
    if (os2->version >= 2 && os2->usBreakChar >= 32 && os2->usBreakChar <= 127) {
        descriptor.defaultGlyphCode = os2->usBreakChar;
    }
}

// Glyph index to the characters (up to U+FFFF) that map to it, sorted by glyph.
std::vector<std::pair<FT_UInt, std::uint16_t>> GlyphCodes(FT_Face face) {
    std::vector<std::pair<FT_UInt, std::uint16_t>> codes;
    FT_UInt glyph = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0 && code <= 0xFFFF;
         code = FT_Get_Next_Char(face, code, &glyph)) {
        codes.emplace_back(glyph, static_cast<std::uint16_t>(code));
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

}  // namespace

int GdiFamilyExists(const char16_t* name, std::uint32_t style, std::int32_t charset) {
    SystemFontMatch match;
    if (!MatchSystemFont(name, style, charset, match)) return 0;
    return match.served ? 1 : 0;
}

int GdiOpenFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                FontDescriptor& descriptor, FontBackendHandle& handle, bool exact) {
    handle = FontBackendHandle{};
    handle.kind = FontBackendKind::kSystem;
    SystemFontMatch match;
    if (!MatchSystemFont(name, style, charset, match) || (exact && !match.served)) return 0;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&handle.library) != 0 ||
        FT_New_Face(handle.library, match.file.c_str(), match.faceIndex, &face) != 0) {
        GdiCloseFont(handle);
        return 0;
    }
    handle.face = face;
    if (FtPrepareFace(face) == 0) {
        GdiCloseFont(handle);
        return 0;
    }
    handle.synthetic = FtSyntheticStyleFor(face, style);
    // A font serving through an alias keeps the requested name, so that it is not reported as a
    // substitute.
    SetFontName(descriptor.resolvedName,
                match.served && !StrEqualNoCaseW(match.family.c_str(), name)
                    ? std::u16string_view(name)
                    : std::u16string_view(match.family));
    descriptor.style = style;
    descriptor.charset = charset;
    SystemFaceMetrics(face, descriptor);
    return 1;
}

int GdiLoadGlyph(std::uint16_t code, GlyphRecord& record, ShapeBin& shape,
                 const FontBackendHandle& handle) {
    return FtLoadGlyphOutline(handle, code, record, shape, false);
}

int GdiGetAdvance(std::uint16_t code, std::int32_t& advance, const FontBackendHandle& handle) {
    return FtGlyphAdvance(handle, code, advance);
}

int GdiLoadKerningPairs(const FontBackendHandle& handle, KerningTable& table) {
    table.Clear();
    FT_Face face = handle.face;
    if (face == nullptr || !FT_HAS_KERNING(face)) return 1;
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0 || length == 0 ||
        length > kMaxKernTableBytes) {
        return 1;
    }
    std::vector<std::uint8_t> bytes(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, bytes.data(), &length) != 0) return 1;
    std::vector<KernGlyphPair> glyphPairs;
    // A damaged table gives the pairs before the damage.
    ReadKernGlyphPairs(bytes, glyphPairs);

    const auto codes = GlyphCodes(face);
    const auto codesOf = [&codes](FT_UInt glyph) {
        return std::equal_range(codes.begin(), codes.end(),
                                std::pair<FT_UInt, std::uint16_t>(glyph, 0),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    for (const KernGlyphPair& glyphPair : glyphPairs) {
        const std::int32_t amount = FtGlyphPairKerning(handle, glyphPair.left, glyphPair.right);
        if (amount == 0) continue;
        const auto lefts = codesOf(glyphPair.left);
        const auto rights = codesOf(glyphPair.right);
        for (auto left = lefts.first; left != lefts.second; ++left) {
            for (auto right = rights.first; right != rights.second; ++right) {
                if (table.Count() >= kMaxKerningPairs) break;
                if (table.Append({amount, left->second, right->second}) < 0) return 0;
            }
        }
    }
    // The kern table is ordered by glyph index, which need not follow the character codes.
    table.SortAndMerge();
    return 1;
}

void GdiCloseFont(FontBackendHandle& handle) {
    FtCloseHandle(handle);
}

}  // namespace quenvar
