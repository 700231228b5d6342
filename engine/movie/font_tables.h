// The records the font server shares with font bins and writers: font descriptors, glyph and
// kerning tables kept sorted by character code, and the key texts that name fonts and faces.
//
// Font units: every metric, advance, kerning amount and outline point is an integer in 1/1024
// em with y growing downward; a text of height h twips scales them by h / 1024.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/ptr_array.h"
#include "engine/core/rect.h"

namespace quenvar {

inline constexpr std::int32_t kFontUnitsPerEm = 1024;

// Font name buffers hold at most kFontNameMaxUnits units and a terminator, with one unit spare.
inline constexpr std::size_t kFontNameUnits = 65;
inline constexpr std::size_t kFontNameMaxUnits = 63;

// Style bits.
inline constexpr std::uint32_t kFontStyleBold = 1;
inline constexpr std::uint32_t kFontStyleItalic = 2;

// A Windows character-set number; -1 accepts any.
inline constexpr std::int32_t kAnyCharset = -1;

struct FontDescriptor {
    char16_t requestedName[kFontNameUnits] = {};
    // The face name that the backend reports.
    char16_t resolvedName[kFontNameUnits] = {};
    std::uint32_t style = 0;
    std::int32_t charset = kAnyCharset;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t leading = 0;
    // Stands in for characters that the font lacks.
    std::uint16_t defaultGlyphCode = 32;
};

// Copies at most kFontNameMaxUnits units of `name` (null gives an empty name) into a name buffer.
void SetFontName(char16_t (&buffer)[kFontNameUnits], std::u16string_view name);

struct GlyphRecord {
    std::uint16_t code = 0;
    std::int32_t advance = 0;
    // The glyph's edges in the owning ShapeBin: the first one's index and their count.
    std::uint32_t shapePos = 0;
    std::uint32_t shapeSize = 0;
    // All zero for a glyph without outline.
    Rect bounds;
};

// Search results of the sorted tables: the index of a hit, or a negative code saying where the
// key belongs: -1 the table is empty, -2 after the last entry, -(i + 3) before entry i,
// -(i + 4) after entry i.
inline constexpr std::int32_t kTableEmpty = -1;
inline constexpr std::int32_t kTableAfterLast = -2;

// Glyph records with unique codes, in code order.
class GlyphTable {
public:
    GlyphTable() : records_(128) {}

    std::int32_t Find(std::uint16_t code) const;
    // Inserts in code order and returns the new index; an existing code returns its index and
    // changes nothing; -1 when the table cannot grow.
    std::int32_t Insert(const GlyphRecord& record);

    std::uint32_t Count() const { return records_.Count(); }
    // Null for an index not below the count; valid until the next insert.
    const GlyphRecord* At(std::uint32_t index) const { return records_.At(index); }

private:
    PtrArray<GlyphRecord> records_;
};

struct KerningPair {
    // Added to the first glyph's advance.
    std::int32_t adjustment = 0;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
};

// Kerning pairs in order of first code, then second code.
class KerningTable {
public:
    KerningTable() : pairs_(128) {}

    // The first pair with that first code, or a negative code as for GlyphTable::Find.
    std::int32_t FindFirst(std::uint16_t first) const;
    // The pair's index, -1 when absent.
    std::int32_t Find(std::uint16_t first, std::uint16_t second) const;
    // Inserts after the pairs with the same first code and a smaller second code; a pair that
    // is present keeps its adjustment and returns its index. -1 when the table cannot grow.
    std::int32_t Insert(const KerningPair& pair);
    // Appends without ordering (for bulk loading, followed by SortAndMerge); -1 on failure.
    std::int32_t Append(const KerningPair& pair);
    // Sorts by (first, second) and keeps the first of pairs with equal codes.
    void SortAndMerge();
    void Clear() { pairs_.Clear(); }

    std::uint32_t Count() const { return pairs_.Count(); }
    const KerningPair* At(std::uint32_t index) const { return pairs_.At(index); }

private:
    PtrArray<KerningPair> pairs_;
};

// "family/BI/charset": B for the bold bit, I for the italic bit, the charset in lower-case
// hexadecimal (-1 gives ffffffff).
std::u16string FormatFontKey(std::u16string_view family, std::uint32_t style, std::int32_t charset);
// The family of a font key: the text before the first '/', or all of it.
std::u16string ParseFontKey(std::u16string_view key);
// "path*index" with the face index in lower-case hexadecimal.
std::u16string FormatFontFileKey(std::u16string_view path, std::uint32_t faceIndex);
// The path (before the first '*') and the hexadecimal face index after it (0 when absent).
void ParseFontFileKey(std::u16string_view key, std::u16string& path, std::uint32_t& faceIndex);

}  // namespace quenvar
