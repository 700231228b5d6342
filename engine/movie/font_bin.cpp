/*
 * Keeps one font of a movie: a glyph table ordered by character code, one shape holding the
 * outlines, the kerning pairs and a used mark per glyph. BindFont ties it to a record of the font
 * server, from which look-ups then pull glyphs and kerning on demand; SetFontInfo describes a font
 * without a record, filled through AddGlyph. The Use methods mark glyphs, and BuildCodeTable then
 * lists the marked ones in the order of the target encoding. Mark first and build afterwards, as a
 * built table is kept. The marks run parallel to the glyph table, so both have to grow together.
 */
#include "engine/movie/font_bin.h"

#include <algorithm>
#include <string>

#include "engine/core/checksum.h"
#include "engine/core/code_pages.h"
#include "engine/core/compile_state.h"
#include "engine/core/strings.h"
#include "engine/movie/font_server.h"
#include "engine/movie/listing_text.h"

namespace quenvar {

namespace {

const char16_t* OrEmpty(const char16_t* text) {
    return text != nullptr ? text : u"";
}

}  // namespace

FontBin::FontBin(FontServer* server)
    : Bin(BinKind::kFont), glyphs_(std::make_unique<GlyphTable>()), server_(server) {
    glyphShape_.SetKeepMoves(1);
    Clear();
}

// Gives the font back to the server, so a server passed in has to outlive a bound bin.
FontBin::~FontBin() {
    Clear();
}

void FontBin::Clear() {
    // Released while recordIndex_ still names the record. server_ and ownServer_ stay, so the bin
    // can be bound again.
    if (recordIndex_ >= 0 && server_ != nullptr) server_->ReleaseFont(recordIndex_);
    recordIndex_ = -1;
    Bin::Clear();
    descriptor_ = FontDescriptor{};
    glyphs_ = std::make_unique<GlyphTable>();
    glyphShape_.Clear();
    kerning_.Clear();
    usedMarks_.clear();
    codeTable_.clear();
    codeIndex_.clear();
    kerningUse_.clear();
    unicodeUsed_ = 0;
    codeTableBuilt_ = 0;
    wideCodesUsed_ = 0;
    missingLetters_.clear();
    missingLettersReported = false;
    targetEncoding = FontTargetEncoding::kUnicode;
    flags = 0;
}

void ComputeFontKey(BinKey& key, std::u16string_view name, std::uint32_t style,
                    std::int32_t charset) {
    std::uint32_t hash = CRC32NoCaseW(name);
    hash = CRC32MixU32(hash, style);
    hash = CRC32MixU32(hash, static_cast<std::uint32_t>(charset));
    key.words[0] = static_cast<std::uint32_t>(BinKind::kFont);
    key.words[1] = hash;
    key.words[2] = 0;
}

int FontBin::ComputeKey() {
    // The requested name counts, not the resolved one: two missing families served by the same
    // default font are still different fonts.
    ComputeFontKey(Key(), descriptor_.requestedName, descriptor_.style, descriptor_.charset);
    return 1;
}

bool FontBin::ContentEquals(const Bin& other) const {
    if (other.Kind() != BinKind::kFont) return false;
    const FontDescriptor& theirs = static_cast<const FontBin&>(other).descriptor_;
    return theirs.style == descriptor_.style && theirs.charset == descriptor_.charset &&
           StrEqualNoCaseW(theirs.requestedName, descriptor_.requestedName) != 0;
}

int FontBin::BindFont(const char16_t* name, std::uint32_t style, std::int32_t charset,
                      int ensureDefaultGlyph, CompileState* messages) {
    // `name` must not point into this bin's descriptor, which is reset here before the name is
    // read.
    Clear();
    name = OrEmpty(name);
    if (server_ == nullptr) {
        ownServer_ = std::make_unique<FontServer>(kFontServerPrivateFlags);
        for (int slot = 0; slot < kFontSlotCount; ++slot)
            ownServer_->SetDefaultFamilyLater(slot, nullptr);
        server_ = ownServer_.get();
    }
    FontDescriptor descriptor;
    const std::int32_t record = server_->OpenFont(name, style, charset, &descriptor);
    if (record < 0) {
        // The request is recorded even on failure, so ComputeKey and ContentEquals still have it
        // to work on. recordIndex_ stays -1, which keeps later look-ups off the server.
        SetFontName(descriptor_.requestedName, name);
        descriptor_.style = style;
        descriptor_.charset = charset;
        if (messages != nullptr) {
            messages->ReportError(kMessageError, -1, kFontCreateErrorCode,
                                  u"Error creating font '%ls'", name);
        }
        return 0;
    }
    descriptor_ = descriptor;
    recordIndex_ = record;
    // A missing family is served by a default one: the movie keeps its text, the author is told.
    if (messages != nullptr && StrEqualNoCaseW(descriptor_.resolvedName, name) == 0) {
        messages->ReportError(kMessageWarning, -1, kFontSubstituteWarningCode,
                              u"Font '%ls' not found - using '%ls'", name,
                              descriptor_.resolvedName);
    }
    // Look-ups with fallback end at the default glyph. When the server has none, a blank one with
    // no edges and the stock advance takes its place, so they still get an answer.
    if (ensureDefaultGlyph != 0 && LoadGlyphFromServer(descriptor_.defaultGlyphCode) < 0) {
        GlyphRecord blank;
        blank.code = descriptor_.defaultGlyphCode;
        blank.advance = kDefaultGlyphAdvance;
        blank.shapePos = glyphShape_.EdgeCount();
        blank.bounds.Clear();
        InsertGlyph(blank);
    }
    // Loading a default glyph of code 256 or above sets unicodeUsed_, though no text has used it
    // yet.
    unicodeUsed_ = 0;
    codeTableBuilt_ = 0;
    return 1;
}

int FontBin::SetFontInfo(const char16_t* name, std::uint32_t style, std::int32_t charset,
                         std::int32_t ascent, std::int32_t descent, std::int32_t leading,
                         std::uint16_t defaultGlyphCode) {
    // With recordIndex_ at -1 after this, look-ups never reach the server: glyphs and kerning have
    // to come from AddGlyph and AddKerningPair.
    Clear();
    SetFontName(descriptor_.requestedName, OrEmpty(name));
    SetFontName(descriptor_.resolvedName, OrEmpty(name));
    descriptor_.style = style;
    descriptor_.charset = charset;
    descriptor_.ascent = ascent;
    descriptor_.descent = descent;
    descriptor_.leading = leading;
    descriptor_.defaultGlyphCode = defaultGlyphCode;
    return 1;
}

// --- glyphs -----------------------------------------------------------------------------

std::int32_t FontBin::InsertGlyph(const GlyphRecord& record) {
    // An unchanged count means the code was already in the table and needs no new mark. Otherwise
    // the mark goes in at the glyph's own index: with codes 65 and 67 both used, inserting 66 at
    // index 1 turns the marks {1, 1} into {1, 0, 1}.
    const std::uint32_t before = glyphs_->Count();
    const std::int32_t index = glyphs_->Insert(record);
    if (index < 0 || glyphs_->Count() == before) return index;
    usedMarks_.insert(usedMarks_.begin() + index, 0);
    return index;
}

// Looks only at glyphs already in the table. Even with fallback the result is -1 if the default
// glyph was never loaded; FindOrLoadIndex is the one that asks the server.
std::int32_t FontBin::FindGlyph(std::uint16_t code, int fallback) const {
    const std::int32_t index = glyphs_->Find(code);
    if (index >= 0 || fallback == 0) return index;
    return glyphs_->Find(descriptor_.defaultGlyphCode);
}

const GlyphRecord* FontBin::GetGlyph(std::uint16_t code, int fallback) const {
    const std::int32_t index = FindGlyph(code, fallback);
    return index >= 0 ? glyphs_->At(static_cast<std::uint32_t>(index)) : nullptr;
}

std::int32_t FontBin::GetAdvance(std::uint16_t code, int fallback) const {
    const GlyphRecord* glyph = GetGlyph(code, fallback);
    return glyph != nullptr ? glyph->advance : kNoAdvance;
}

int FontBin::GetGlyphBounds(std::uint16_t code, int fallback, Rect& out) const {
    const GlyphRecord* glyph = GetGlyph(code, fallback);
    if (glyph == nullptr) return 0;
    out = glyph->bounds;
    return 1;
}

std::int32_t FontBin::LoadGlyphFromServer(std::uint16_t code) {
    if (recordIndex_ < 0 || server_ == nullptr) return -1;
    // The server puts the record into the table and the edges into the shape itself, bypassing
    // InsertGlyph, so the mark has to be added here.
    const std::uint32_t before = glyphs_->Count();
    const std::int32_t index = server_->GetGlyph(recordIndex_, code, *glyphs_, glyphShape_);
    if (index < 0) return index;
    if (glyphs_->Count() != before) usedMarks_.insert(usedMarks_.begin() + index, 0);
    if (code >= 256) unicodeUsed_ = 1;
    return index;
}

// Tries the table, then the server, then the default glyph. A missing letter is noted only when
// fallback is on and `draws` is set; without fallback the caller gets -1 and nothing is noted.
std::int32_t FontBin::FindOrLoadIndex(std::uint16_t code, int fallback, bool draws) {
    std::int32_t index = glyphs_->Find(code);
    if (index < 0) index = LoadGlyphFromServer(code);
    if (index < 0 && fallback != 0) {
        if (draws) NoteMissingLetter(code);
        index = glyphs_->Find(descriptor_.defaultGlyphCode);
        // The default glyph may not have been asked for yet.
        if (index < 0) index = LoadGlyphFromServer(descriptor_.defaultGlyphCode);
    }
    return index;
}

// Collects the characters the font lacks, in order of first appearance, up to kMaxMissingLetters
// UTF-16 units. A surrogate pair arrives as two calls, high half first, so the end of the string
// serves as memory between them.
void FontBin::NoteMissingLetter(std::uint16_t code) {
    const auto within = [code](std::uint16_t first, std::uint16_t last) {
        return code >= first && code <= last;
    };
    // Control codes, zero-width and direction marks, variation selectors, the byte order mark.
    if (code < 32 || within(0x7F, 0x9F) || within(0x200B, 0x200F) || within(0x2028, 0x202E) ||
        within(0x2060, 0x2064) || within(0xFE00, 0xFE0F) || code == 0xFEFF ||
        code == descriptor_.defaultGlyphCode) {
        return;
    }
    std::u16string& letters = missingLetters_;
    const auto unit = static_cast<char16_t>(code);
    const auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    if (isHigh(unit)) {
        // Its low half follows; both halves must fit.
        if (letters.size() + 2 <= kMaxMissingLetters) letters += unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (letters.empty() || !isHigh(letters.back())) return;  // a half without its pair
        // The high half just appended is the last unit, so the search can only match an earlier
        // pair. With H L kept already, a second H gives H L H; then L finds the pair and the extra
        // H is popped.
        const std::u16string pair{letters.back(), unit};
        if (letters.find(pair) != std::u16string::npos) {
            letters.pop_back();  // a pair already kept
        } else {
            letters += unit;
        }
        return;
    }
    if (letters.size() < kMaxMissingLetters && letters.find(unit) == std::u16string::npos) {
        letters += unit;
    }
}

const GlyphRecord* FontBin::FindOrLoadGlyph(std::uint16_t code, int fallback) {
    const std::int32_t index = FindOrLoadIndex(code, fallback);
    return index >= 0 ? glyphs_->At(static_cast<std::uint32_t>(index)) : nullptr;
}

// The mark goes to whichever glyph was found, so a fallback brings the default glyph into the code
// table. The index is taken after loading, since an insertion shifts the glyphs behind it.
std::int32_t FontBin::MarkUsed(std::uint16_t code, int fallback, bool draws) {
    const std::int32_t index = FindOrLoadIndex(code, fallback, draws);
    if (index < 0) return -1;
    usedMarks_[static_cast<std::size_t>(index)] = 1;
    return index;
}

std::int32_t FontBin::UseGlyph(std::uint16_t code, int fallback) {
    return MarkUsed(code, fallback, true);
}

int FontBin::UseGlyphs(std::u16string_view text, int fallback, bool draws) {
    for (const char16_t unit : text) {
        // Stops at the first unit without a glyph; marks already set stay.
        if (MarkUsed(unit, fallback, draws) < 0) return 0;
    }
    return 1;
}

// Covers 32 to 255 with fallback. `draws` is false because no text asked for these codes, so gaps
// in the font are not noted as missing letters.
int FontBin::UseLatinRange() {
    for (std::uint16_t code = 32; code <= 255; ++code) {
        if (MarkUsed(code, 1, false) < 0) return 0;
    }
    return 1;
}

std::uint32_t FontBin::UseAllGlyphs() {
    std::fill(usedMarks_.begin(), usedMarks_.end(), std::uint8_t{1});
    return glyphs_->Count();
}

// Adds or replaces a glyph from edges of a shape, without marking it used. A null `source` gives
// an empty outline, and null `bounds` are measured from the edges. kNoAdvance keeps a replaced
// glyph's advance or, for a new code, asks the server and then takes the stock width. Returns the
// table index, or -1.
std::int32_t FontBin::AddGlyph(std::uint16_t code, std::int32_t advance, const Rect* bounds,
                               const ShapeBin* source, std::uint32_t firstEdge,
                               std::uint32_t edgeCount) {
    // The count is compared with what remains after firstEdge, because the sum of the two could
    // wrap around. Of 10 edges, first 8 and count 3 is refused: 3 is more than the 2 left.
    if (source != nullptr &&
        (firstEdge > source->EdgeCount() || edgeCount > source->EdgeCount() - firstEdge)) {
        return -1;
    }
    const std::int32_t found = glyphs_->Find(code);
    GlyphRecord record;
    if (found >= 0) {
        record = *glyphs_->At(static_cast<std::uint32_t>(found));
    } else if (advance == kNoAdvance) {
        std::int32_t served = 0;
        const bool answered = recordIndex_ >= 0 && server_ != nullptr &&
                              server_->GetAdvance(recordIndex_, code, served) != 0;
        advance = answered ? served : kDefaultGlyphAdvance;
    }

    record.shapePos = glyphShape_.EdgeCount();
    record.shapeSize = 0;
    record.bounds.Clear();
    if (source != nullptr) {
        // Replayed with keep-moves from the origin, the edges come out as they were.
        glyphShape_.SetPenPosition(0, 0);
        for (const EdgeRecord& edge : source->Edges().subspan(firstEdge, edgeCount)) {
            const auto& v = edge.values;
            int ok = 1;
            switch (edge.type) {
                case EdgeType::kMove:
                    ok = glyphShape_.MoveTo(v[0], v[1]);
                    break;
                case EdgeType::kLine:
                    ok = glyphShape_.LineTo(v[0], v[1]);
                    break;
                case EdgeType::kCurve2:
                    ok = glyphShape_.CurveTo(v[0], v[1], v[2], v[3]);
                    break;
                case EdgeType::kCurve3:
                    ok = glyphShape_.CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
                    break;
                default:
                    break;  // outlines carry no style records
            }
            // Leaves before the record is stored, so a glyph being replaced keeps its old outline.
            if (ok == 0) return -1;
        }
        record.shapeSize = glyphShape_.EdgeCount() - record.shapePos;
        if (bounds != nullptr) {
            record.bounds = *bounds;
        } else {
            glyphShape_.ComputeEdgeBounds(record.shapePos, record.shapeSize, record.bounds);
            if (IsRectEmpty(record.bounds)) record.bounds.Clear();
        }
    }
    record.code = code;
    if (advance != kNoAdvance) record.advance = advance;

    std::int32_t index = found;
    if (found >= 0) {
        // Same code, same place in the order; the old edges stay unreferenced in the shape.
        *const_cast<GlyphRecord*>(glyphs_->At(static_cast<std::uint32_t>(found))) = record;
    } else {
        index = InsertGlyph(record);
        if (index < 0) return -1;
    }
    if (code >= 256) unicodeUsed_ = 1;
    return index;
}

// --- kerning ----------------------------------------------------------------------------

int FontBin::GetKerning(std::uint16_t first, std::uint16_t second, std::int32_t& adjustment) {
    // Pairs served once are kept in kerning_, so the server is asked only for unknown ones; a
    // refusal is not remembered and is asked again. `adjustment` is untouched on 0.
    const std::int32_t index = kerning_.Find(first, second);
    if (index >= 0) {
        adjustment = kerning_.At(static_cast<std::uint32_t>(index))->adjustment;
        return 1;
    }
    if (recordIndex_ < 0 || server_ == nullptr) return 0;
    std::int32_t amount = 0;
    if (server_->GetKerning(recordIndex_, first, second, amount) == 0) return 0;
    kerning_.Insert({amount, first, second});
    adjustment = amount;
    return 1;
}

int FontBin::AddKerningPair(std::uint16_t first, std::uint16_t second, std::int32_t adjustment) {
    std::int32_t known = 0;
    // This also asks the server, so kerning that the font itself supplies cannot be overridden
    // here.
    if (GetKerning(first, second, known) != 0) return 0;
    return kerning_.Insert({adjustment, first, second}) >= 0 ? 1 : 0;
}

// --- output support ---------------------------------------------------------------------

std::uint32_t FontBin::ToTargetCode(std::uint16_t code) const {
    switch (targetEncoding) {
        case FontTargetEncoding::kWindows1252:
            return static_cast<std::uint8_t>(
                UnicodeToCP1252Char(static_cast<char16_t>(code), descriptor_.defaultGlyphCode));
        case FontTargetEncoding::kShiftJis:
            return UnicodeToShiftJISCode(static_cast<char16_t>(code), descriptor_.defaultGlyphCode);
        case FontTargetEncoding::kUnicode:
            break;
    }
    return code;
}

// Entries hold glyph table indexes, which a later insertion would shift, so glyphs have to be
// added and marked before. A repeat call for the same encoding returns 1 rather than the entry
// count, without looking at new marks.
std::int32_t FontBin::BuildCodeTable(int withKerning) {
    // A table built for another encoding (an SWF of another version, or a PDF first) is stale.
    if (codeTableBuilt_ != 0 && codeTableEncoding_ == targetEncoding) return 1;
    codeTableEncoding_ = targetEncoding;
    wideCodesUsed_ = 0;
    codeTable_.clear();
    codeIndex_.clear();
    for (std::uint32_t i = 0; i < glyphs_->Count(); ++i) {
        if (usedMarks_[i] == 0) continue;
        const std::uint16_t code = glyphs_->At(i)->code;
        const FontCodeEntry entry{static_cast<std::int32_t>(i), ToTargetCode(code)};
        if (targetEncoding != FontTargetEncoding::kWindows1252 && entry.targetCode > 255) {
            wideCodesUsed_ = 1;
        }
        auto position = static_cast<std::int32_t>(codeTable_.size());
        // Glyphs come in ascending Unicode order, so Unicode entries are simply appended; another
        // encoding can break the order and needs a sorted insertion. Example for Windows-1252 with
        // A (0x41), é (0xE9) and the euro sign (0x20AC, target 0x80): A and é take positions 0 and
        // 1, then the euro goes in at 1 and é moves to 2.
        if (targetEncoding != FontTargetEncoding::kUnicode && !codeTable_.empty() &&
            entry.targetCode < codeTable_.back().targetCode) {
            // After the last entry that is not greater: equal codes keep their arrival order.
            const auto at = std::upper_bound(
                codeTable_.begin(), codeTable_.end(), entry.targetCode,
                [](std::uint32_t target, const FontCodeEntry& e) { return target < e.targetCode; });
            position = static_cast<std::int32_t>(at - codeTable_.begin());
            codeTable_.insert(at, entry);
            // codeIndex_ refers to codeTable_ by position, so whatever the insertion pushed back
            // has to be renumbered.
            for (FontCodeIndexEntry& earlier : codeIndex_) {
                if (earlier.position >= position) ++earlier.position;
            }
        } else {
            codeTable_.push_back(entry);
        }
        // Appended in glyph order, so codeIndex_ stays sorted by Unicode code whatever the
        // encoding; the binary search in GlyphIndexOfCode depends on it.
        codeIndex_.push_back({position, code});
    }
    if (withKerning != 0) {
        kerningUse_.clear();
        for (std::uint32_t i = 0; i < kerning_.Count(); ++i) {
            const KerningPair* pair = kerning_.At(i);
            if (GlyphIndexOfCode(pair->first, 1) >= 0 && GlyphIndexOfCode(pair->second, 1) >= 0) {
                kerningUse_.push_back(i);
            }
        }
    }
    codeTableBuilt_ = 1;
    return static_cast<std::int32_t>(codeTable_.size());
}

int FontBin::Prepare() {
    return BuildCodeTable(0) > 0 ? 1 : 0;
}

// The result is a position in codeTable_, not an index of the glyph table. It exists only for
// glyphs that were marked when BuildCodeTable ran; otherwise -1.
std::int32_t FontBin::GlyphIndexOfCode(std::uint16_t code, int fallback) const {
    const auto find = [this](std::uint16_t wanted) -> std::int32_t {
        const auto at = std::lower_bound(
            codeIndex_.begin(), codeIndex_.end(), wanted,
            [](const FontCodeIndexEntry& e, std::uint16_t c) { return e.code < c; });
        return at != codeIndex_.end() && at->code == wanted ? at->position : -1;
    };
    const std::int32_t position = find(code);
    if (position >= 0 || fallback == 0 || code == descriptor_.defaultGlyphCode) return position;
    return find(descriptor_.defaultGlyphCode);
}

// --- dump -------------------------------------------------------------------------------

void FontBin::Dump(std::FILE* file, int level) {
    static constexpr const char* kStyleWords[] = {"Regular", "Bold", "Italic", "Bold-Italic"};
    const char* styleWord = descriptor_.style <= 3 ? kStyleWords[descriptor_.style] : "Regular";
    DumpPrintf(file, level,
               "Font handle=%u name=\"%s\" %s compactCodePage=%i %s %s %s alias=%s "
               "==================\n",
               static_cast<unsigned>(recordIndex_), ListingText(descriptor_.requestedName).c_str(),
               styleWord, static_cast<int>(targetEncoding),
               wideCodesUsed_ ? "(CompactWideCode used)" : "", unicodeUsed_ ? "(Unicode used)" : "",
               (flags & kFontFlagShiftJIS) ? "Shift-JIS CodePage" : "",
               Alias() != nullptr ? Alias() : "(NULL)");
    DumpPrintf(file, level, "numGlyphs=%u\n", glyphs_->Count());
    DumpPrintf(file, level, "GenericFlags=%s%s%s\n",
               (flags & kFontFlagShiftJIS) ? "Shift_JIS," : "",
               (flags & kFontFlagNeedsLayout) ? "NeedsLayout," : "",
               (flags & kFontFlagPixelAlign) ? "PixelAlign" : "");
    for (std::uint32_t i = 0; i < glyphs_->Count(); ++i) {
        const GlyphRecord& glyph = *glyphs_->At(i);
        // A dot after the index marks a used glyph. The character shown is the low byte alone, so
        // code 0x141 prints as A.
        DumpPrintf(file, 0,
                   "%u%s code=%u/&#x%x; (%c) shapePos=%u shapeSize=%u advance=%i "
                   "bounds=(%i %i %i %i)\n",
                   i, usedMarks_[i] ? "." : "", glyph.code, glyph.code,
                   static_cast<char>(glyph.code & 0xff), glyph.shapePos, glyph.shapeSize,
                   glyph.advance, glyph.bounds.xmin, glyph.bounds.ymin, glyph.bounds.xmax,
                   glyph.bounds.ymax);
    }
}

// --- helpers ----------------------------------------------------------------------------

std::uint32_t ParseFontStyle(const char16_t* text) {
    // Searches within the text rather than comparing words: "Bold Italic" and "bolditalic" both
    // set both bits, and text with neither word gives 0.
    if (text == nullptr) return 0;
    std::uint32_t style = 0;
    if (StrFindNoCaseW(text, u"bold") != nullptr) style |= kFontStyleBold;
    if (StrFindNoCaseW(text, u"italic") != nullptr) style |= kFontStyleItalic;
    return style;
}

}  // namespace quenvar
