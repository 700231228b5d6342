// The font character as a movie carries it: the glyphs its texts use (outline, advance, bounds),
// their kerning pairs and the font's metrics. Bound to a font of the FontServer it copies glyphs
// on demand; unbound it is filled with explicit glyphs (markup font definitions, imported SWF
// fonts). At output time it lists the used glyphs under the codes of the movie's text encoding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bin.h"
#include "engine/core/rect.h"
#include "engine/movie/font_tables.h"
#include "engine/movie/font_target_encoding.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {

class CompileState;
class FontServer;

// An advance that is not given (AddGlyph asks the server) or not found (GetAdvance).
inline constexpr std::int32_t kNoAdvance = INT32_MIN;
// Advance of a glyph whose advance nobody knows.
inline constexpr std::int32_t kDefaultGlyphAdvance = 600;

// Message codes of font binding.
inline constexpr std::int32_t kFontCreateErrorCode = 10;
inline constexpr std::int32_t kFontSubstituteWarningCode = 11;
inline constexpr std::int32_t kFontMissingLettersWarningCode = 1017;
// Letters kept of those the font lacks (UTF-16 units), enough to name them in a message.
inline constexpr std::size_t kMaxMissingLetters = 8;

// FontBinFlags.
inline constexpr std::uint32_t kFontFlagShiftJIS = 1;
inline constexpr std::uint32_t kFontFlagNeedsLayout = 2;
inline constexpr std::uint32_t kFontFlagPixelAlign = 4;

// A used glyph as the written font lists it.
struct FontCodeEntry {
    std::int32_t glyphIndex = 0;  // in the glyph table
    std::uint32_t targetCode = 0;
};

// Glyph-table order (so ascending character code): where each used character was written.
struct FontCodeIndexEntry {
    std::int32_t position = 0;  // in the FontCodeTable
    std::uint16_t code = 0;
};

class FontBin : public Bin {
public:
    // `server` (may be null) is not owned; a FontBin bound without one makes a private server.
    explicit FontBin(FontServer* server = nullptr);
    ~FontBin() override;

    // Lets go of the server record and empties every table and flag.
    void Clear() override;
    // ComputeFontKey of the requested name, style and charset; 1.
    int ComputeKey() override;
    // BuildCodeTable without kerning.
    int Prepare() override;
    void Dump(std::FILE* file, int level) override;
    // Same requested family (without case), style and charset.
    bool ContentEquals(const Bin& other) const override;

    // Opens the font through the server (a missing family falls back to the server's default
    // family). With `ensureDefaultGlyph` a font lacking its default glyph gets a blank one.
    // With `messages`, a failure is reported as error 10 and a substitute family as warning 11.
    // 1, or 0 when no family serves the request.
    int BindFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                 int ensureDefaultGlyph, CompileState* messages = nullptr);
    // An unbound font with the given names and metrics, filled later with AddGlyph; 1.
    int SetFontInfo(const char16_t* name, std::uint32_t style, std::int32_t charset,
                    std::int32_t ascent, std::int32_t descent, std::int32_t leading,
                    std::uint16_t defaultGlyphCode);

    // Replaces the ascent, descent and leading, keeping the glyphs (layouts that a movie gives).
    void SetMetrics(std::int32_t ascent, std::int32_t descent, std::int32_t leading) {
        descriptor_.ascent = ascent;
        descriptor_.descent = descent;
        descriptor_.leading = leading;
    }

    // --- glyphs ---------------------------------------------------------------------------
    // The glyph table index; with `fallback` a missing code is looked up as the default glyph
    // code. Negative when absent.
    std::int32_t FindGlyph(std::uint16_t code, int fallback) const;
    const GlyphRecord* GetGlyph(std::uint16_t code, int fallback) const;
    // kNoAdvance when absent.
    std::int32_t GetAdvance(std::uint16_t code, int fallback) const;
    int GetGlyphBounds(std::uint16_t code, int fallback, Rect& out) const;
    // Copies the glyph from the server; its index, negative on failure or when unbound.
    std::int32_t LoadGlyphFromServer(std::uint16_t code);
    // Own table, else the server, else (fallback) the default glyph; null when none.
    const GlyphRecord* FindOrLoadGlyph(std::uint16_t code, int fallback);
    // FindOrLoadGlyph and mark it used; its index, -1 when none.
    std::int32_t UseGlyph(std::uint16_t code, int fallback);
    // UseGlyph for every unit; 1, 0 at the first failure. Without `draws` the units are only
    // embedded (a set the author names, a markup text with its tags), so none that falls back
    // is a missing letter.
    int UseGlyphs(std::u16string_view text, int fallback, bool draws = true);
    // UseGlyph with fallback for codes 32 to 255, embedded in case they are typed (so none of
    // them is a missing letter); 1, 0 at the first failure.
    int UseLatinRange();
    // Marks every glyph; the count.
    std::uint32_t UseAllGlyphs();
    // Adds or replaces a glyph. `advance` kNoAdvance asks the server (600 when unanswered; a
    // replaced glyph keeps its old one). Edges [firstEdge, firstEdge + edgeCount) of `source`
    // become its outline; `bounds` null computes them from the edges. The index, -1 on failure.
    std::int32_t AddGlyph(std::uint16_t code, std::int32_t advance, const Rect* bounds,
                          const ShapeBin* source, std::uint32_t firstEdge, std::uint32_t edgeCount);

    // The first letters that texts asked for with fallback and the font has no glyph for (they
    // draw as the default glyph), in order, each once; at most kMaxMissingLetters units.
    const std::u16string& MissingLetters() const { return missingLetters_; }
    // Whether the missing letters were reported; set once by whoever reports them.
    bool missingLettersReported = false;

    // --- kerning --------------------------------------------------------------------------
    // Own table first, else the server's answer (kept in the own table). 1 with an adjustment.
    int GetKerning(std::uint16_t first, std::uint16_t second, std::int32_t& adjustment);
    // Inserts unless GetKerning already finds an adjustment; 1 when inserted.
    int AddKerningPair(std::uint16_t first, std::uint16_t second, std::int32_t adjustment);

    // --- output support -------------------------------------------------------------------
    // Lists the used glyphs under their target codes (once per content; a glyph used later
    // stays out until Clear). The entry count, or 1 when already built; -1 on failure.
    std::int32_t BuildCodeTable(int withKerning);
    // The FontCodeTable position of a character, -1 when absent.
    std::int32_t GlyphIndexOfCode(std::uint16_t code, int fallback) const;
    std::uint32_t ToTargetCode(std::uint16_t code) const;

    // --- reading --------------------------------------------------------------------------
    const FontDescriptor& Descriptor() const { return descriptor_; }
    const GlyphTable& Glyphs() const { return *glyphs_; }
    const ShapeBin& GlyphShape() const { return glyphShape_; }
    const KerningTable& Kerning() const { return kerning_; }
    std::span<const std::uint8_t> UsedMarks() const { return usedMarks_; }
    std::span<const FontCodeEntry> CodeTable() const { return codeTable_; }
    std::span<const FontCodeIndexEntry> CodeIndex() const { return codeIndex_; }
    std::span<const std::uint32_t> KerningUseList() const { return kerningUse_; }
    std::int32_t RecordIndex() const { return recordIndex_; }
    int UnicodeUsed() const { return unicodeUsed_; }
    int CodeTableBuilt() const { return codeTableBuilt_; }
    int WideCodesUsed() const { return wideCodesUsed_; }

    // Set by the compilers and writers that own the font.
    FontTargetEncoding targetEncoding = FontTargetEncoding::kUnicode;
    std::uint32_t flags = 0;
    std::uint32_t languageCode = 0;

private:
    // Inserts a new record (code not present) with a mark of 0; its index or -1.
    std::int32_t InsertGlyph(const GlyphRecord& record);
    // The glyph table index a code resolves to, loading it from the server when needed. A code
    // that falls back is kept in the missing letters when a text `draws` it (not when a range
    // is embedded in case it is typed).
    std::int32_t FindOrLoadIndex(std::uint16_t code, int fallback, bool draws = true);
    // UseGlyph of a code that a text may or may not draw.
    std::int32_t MarkUsed(std::uint16_t code, int fallback, bool draws);
    // Keeps a code the font lacks in the missing letters (control and format codes and the
    // default glyph's own code are no letters that vanish).
    void NoteMissingLetter(std::uint16_t code);

    FontDescriptor descriptor_;
    // Remade by Clear (the table cannot be emptied in place).
    std::unique_ptr<GlyphTable> glyphs_;
    ShapeBin glyphShape_;
    KerningTable kerning_;
    FontServer* server_ = nullptr;
    std::unique_ptr<FontServer> ownServer_;
    std::int32_t recordIndex_ = -1;
    std::vector<std::uint8_t> usedMarks_;
    std::vector<FontCodeEntry> codeTable_;
    std::vector<FontCodeIndexEntry> codeIndex_;
    std::vector<std::uint32_t> kerningUse_;
    int unicodeUsed_ = 0;
    int codeTableBuilt_ = 0;
    FontTargetEncoding codeTableEncoding_ = FontTargetEncoding::kUnicode;
    int wideCodesUsed_ = 0;
    std::u16string missingLetters_;
};

// {kind 4, CRC-32 of the lower-cased name chained with style and charset, 0}.
void ComputeFontKey(BinKey& key, std::u16string_view name, std::uint32_t style,
                    std::int32_t charset);

// How many characters of `text` fit into `maxWidth` twips at `height` twips, each step widened
// by `spacing`; their width goes to `width`, their steps to `advances` (may be empty, else at
// least text.size()). -1 when a character has no glyph.
std::int32_t MeasureTextFit(FontBin& font, std::u16string_view text, std::uint32_t height,
                            int fallback, std::int32_t spacing, std::int32_t maxWidth,
                            std::span<std::int32_t> advances, std::int32_t& width);
// Bounds of the text set from (0, 0) with line feeds (CR LF counts once); 1, 0 when a
// character has no glyph.
int MeasureTextBounds(FontBin& font, std::u16string_view text, std::uint32_t height, int fallback,
                      Rect& out);

// 1 for "bold", plus 2 for "italic" anywhere in the text, without case.
std::uint32_t ParseFontStyle(const char16_t* text);

}  // namespace quenvar
