#include "engine/movie/system_font_backend.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/code_pages.h"
#include "engine/core/memory.h"
#include "engine/core/strings.h"
#include "engine/movie/sfnt_kern_reader.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {

namespace {

// Pairs a font may contribute: a glyph that many characters share multiplies its pairs.
constexpr std::size_t kMaxKerningPairs = 0x40000;
// Larger kern tables are not read.
constexpr FT_ULong kMaxKernTableBytes = 0x1000000;

struct FcPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

const FcChar8* const kTrueTypeFormat = reinterpret_cast<const FcChar8*>("TrueType");

struct SystemMatch {
    std::string file;
    int faceIndex = 0;
    // The family the font is installed under.
    std::u16string family;
    // Whether it serves the requested name (itself or a configured alias).
    bool served = false;
};

std::u16string FromUtf8(const FcChar8* text) {
    std::unique_ptr<char16_t, MemDeleter> wide(UTF8ToWideDup(reinterpret_cast<const char*>(text)));
    return wide ? std::u16string(wide.get()) : std::u16string();
}

// The language fontconfig needs to cover for a Windows character set, or null for any.
const char* CharsetLanguage(std::int32_t charset) {
    switch (charset) {
        case 128:
            return "ja";
        case 129:
        case 130:
            return "ko";
        case 134:
            return "zh-cn";
        case 136:
            return "zh-tw";
        case 161:
            return "el";
        case 162:
            return "tr";
        case 163:
            return "vi";
        case 177:
            return "he";
        case 178:
            return "ar";
        case 186:
            return "lt";
        case 204:
            return "ru";
        case 222:
            return "th";
        case 238:
            return "pl";
        default:
            return nullptr;
    }
}

// The families that the configuration binds to the request itself (the request's own strong
// binding and aliases bound "same" or "strong"), as opposed to weak generic fallbacks.
std::vector<std::u16string> BoundFamilies(const FcPattern* pattern) {
    std::vector<std::u16string> families;
    FcPatternIter iter;
    if (!FcPatternFindIter(pattern, &iter, FC_FAMILY)) return families;
    const int count = FcPatternIterValueCount(pattern, &iter);
    for (int i = 0; i < count; ++i) {
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        if (FcPatternIterGetValue(pattern, &iter, i, &value, &binding) != FcResultMatch) continue;
        if (value.type == FcTypeString && binding != FcValueBindingWeak) {
            families.push_back(FromUtf8(value.u.s));
        }
    }
    return families;
}

bool MatchSystemFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                     SystemMatch& match) {
    if (name == nullptr || name[0] == 0) return false;
    std::unique_ptr<char, MemDeleter> utf8(WideToUTF8Dup(name));
    FcPatternPtr pattern(FcPatternCreate());
    if (!utf8 || !pattern || FcConfigGetCurrent() == nullptr) return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.get()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        (style & kFontStyleBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT,
                        (style & kFontStyleItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (const char* language = CharsetLanguage(charset)) {
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    }
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    // Only TrueType outlines are read. The format weighs more than the family in a match, so
    // the best match is the best TrueType font: one match instead of sorting every font.
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, kTrueTypeFormat);

    FcResult result = FcResultNoMatch;
    const FcPatternPtr chosen(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* format = nullptr;
    if (!chosen || FcPatternGetString(chosen.get(), FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        FcStrCmp(format, kTrueTypeFormat) != 0) {
        return false;
    }

    FcChar8* file = nullptr;
    if (FcPatternGetString(chosen.get(), FC_FILE, 0, &file) != FcResultMatch) return false;
    match.file = reinterpret_cast<const char*>(file);
    int faceIndex = 0;
    if (FcPatternGetInteger(chosen.get(), FC_INDEX, 0, &faceIndex) == FcResultMatch) {
        match.faceIndex = faceIndex & 0xffff;  // the upper bits name variation instances
    }
    FcChar8* family = nullptr;
    if (FcPatternGetString(chosen.get(), FC_FAMILY, 0, &family) == FcResultMatch) {
        match.family = FromUtf8(family);
    }

    const std::vector<std::u16string> bound = BoundFamilies(pattern.get());
    match.served = false;
    for (int i = 0; !match.served; ++i) {
        if (FcPatternGetString(chosen.get(), FC_FAMILY, i, &family) != FcResultMatch) break;
        const std::u16string fontFamily = FromUtf8(family);
        if (StrEqualNoCaseW(fontFamily.c_str(), name)) {
            match.served = true;
            match.family = fontFamily;
        }
        for (const std::u16string& alias : bound) {
            if (StrEqualNoCaseW(fontFamily.c_str(), alias.c_str())) match.served = true;
        }
    }
    return true;
}

// The font server asks whether a family is installed and then opens the font for the same
// request; each match substitutes the pattern through the whole configuration and compares it
// with every font. So the last match found is kept for one later use of the same request under
// the same configuration.
class LastMatch {
public:
    bool Take(const char16_t* name, std::uint32_t style, std::int32_t charset, SystemMatch& match) {
        const std::lock_guard lock(lock_);
        const bool same = config_ != nullptr && config_ == FcConfigGetCurrent() &&
                          style_ == style && charset_ == charset && name_ == name;
        if (same) match = std::move(match_);
        config_ = nullptr;
        return same;
    }
    void Keep(const char16_t* name, std::uint32_t style, std::int32_t charset,
              const SystemMatch& match) {
        const std::lock_guard lock(lock_);
        config_ = FcConfigGetCurrent();
        name_ = name;
        style_ = style;
        charset_ = charset;
        match_ = match;
    }

private:
    std::mutex lock_;
    FcConfig* config_ = nullptr;  // null: nothing kept
    std::u16string name_;
    std::uint32_t style_ = 0;
    std::int32_t charset_ = 0;
    SystemMatch match_;
};

LastMatch& LastSystemMatch() {
    static LastMatch last;
    return last;
}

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
    SystemMatch match;
    if (!MatchSystemFont(name, style, charset, match)) return 0;
    LastSystemMatch().Keep(name, style, charset, match);
    return match.served ? 1 : 0;
}

int GdiOpenFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                FontDescriptor& descriptor, FontBackendHandle& handle, bool exact) {
    handle = FontBackendHandle{};
    handle.kind = FontBackendKind::kSystem;
    SystemMatch match;
    const bool found = (name != nullptr && LastSystemMatch().Take(name, style, charset, match)) ||
                       MatchSystemFont(name, style, charset, match);
    if (!found || (exact && !match.served)) return 0;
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
