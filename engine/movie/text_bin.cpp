/*
 * Turns pen-style calls into a list of text records and later resolves their characters to glyph
 * indexes. The setters append records and track the pen, colour, height and current font; the text
 * calls read that state, so font and height must be set before the run they apply to. AddText and
 * AddPositionedText work out one step per character, then AppendRun stores the run, grows the
 * bounds and moves the pen. Prepare replays the finished list to fill in the glyphs, while the
 * key, the comparison and the dump read the same records.
 */
#include "engine/movie/text_bin.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/core/checksum.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/listing_text.h"

namespace quenvar {

namespace {

// Both operands become float before the division, which would otherwise drop the fraction. A
// height equal to kFontUnitsPerEm gives a scale of 1.
float TextScale(std::uint32_t height) {
    return static_cast<float>(height) / static_cast<float>(kFontUnitsPerEm);
}

// Font units to twips, rounded half up with the fraction dropped.
std::int32_t ScaleAdvance(std::int64_t units, float scale) {
    const float twips = static_cast<float>(units) * scale + 0.5f;
    // The limits are the outermost floats inside the 32-bit range. INT32_MAX itself has no float
    // form and would round up to 2^31, which the cast cannot represent.
    return static_cast<std::int32_t>(std::clamp(twips, -2147483520.0f, 2147483520.0f));
}

// Pen sums run in 64 bits and come back through here, so a very long run stops at the limit
// instead of overflowing.
std::int32_t Saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::uint32_t MixMatrix(std::uint32_t hash, const Matrix& m) {
    for (const std::int32_t v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) {
        hash = CRC32MixU32(hash, static_cast<std::uint32_t>(v));
    }
    return hash;
}

}  // namespace

TextBin::TextBin() : VisualBin(BinKind::kText) {
    // A virtual call in a constructor or destructor reaches this class's own version, so a further
    // override of Clear would not run here.
    Clear();
}

TextBin::~TextBin() {
    Clear();
}

void TextBin::Clear() {
    VisualBin::Clear();
    records_.clear();
    penX_ = 0;
    penY_ = 0;
    color_ = 0;
    height_ = 16;
    currentFont_ = -1;
    resolved_ = 0;
    maxGlyphIndex_ = 0;
    maxAdvance_ = 0;
    colorHasAlpha_ = 0;
    textMatrix_.SetIdentity();
}

void TextBin::SetPenPosition(std::int32_t x, std::int32_t y) {
    penX_ = x;
    penY_ = y;
}

int TextBin::MoveTo(std::int32_t x, std::int32_t y) {
    // The pen starts at (0, 0), so a first move to the origin leaves no record. SetPenPosition
    // also shifts what counts as already there.
    if (x == penX_ && y == penY_) return 1;
    TextRecord record;
    record.type = TextRecordType::kMove;
    record.x = x;
    record.y = y;
    records_.push_back(std::move(record));
    SetPenPosition(x, y);
    return 1;
}

int TextBin::SetColor(std::uint32_t color, int hasAlpha) {
    if (hasAlpha == 0) {
        // Done before the comparison, so that 0x123456 without alpha equals a current 0xff123456
        // and adds no record. From the initial colour 0, opaque black still differs and is
        // recorded.
        color |= 0xff000000u;
    } else {
        // Stays set until Clear, even when later colours are opaque or this one is already
        // current.
        colorHasAlpha_ = 1;
    }
    if (color == color_) return 1;
    TextRecord record;
    record.type = TextRecordType::kColor;
    record.color = color;
    records_.push_back(std::move(record));
    color_ = color;
    return 1;
}

int TextBin::SetFont(std::uint32_t fontId, FontBin* font) {
    // Only the id is compared. For a repeated id the font argument is not read and the pointer in
    // the existing record stays in use.
    if (currentFont_ >= 0 && records_[static_cast<std::size_t>(currentFont_)].fontId == fontId) {
        return 1;
    }
    TextRecord record;
    record.type = TextRecordType::kFont;
    record.fontId = fontId;
    record.font = font;
    records_.push_back(std::move(record));
    // Kept as an index because a growing vector moves its records, which would leave a pointer to
    // one dangling.
    currentFont_ = static_cast<std::int32_t>(records_.size() - 1);
    return 1;
}

int TextBin::SetHeight(std::uint32_t height) {
    TextRecord record;
    record.type = TextRecordType::kHeight;
    record.height = height;
    records_.push_back(std::move(record));
    // Text calls read this value when they run, so a new height affects later runs only; advances
    // already stored keep their size.
    height_ = height;
    return 1;
}

FontBin* TextBin::CurrentFont() const {
    return currentFont_ >= 0 ? records_[static_cast<std::size_t>(currentFont_)].font : nullptr;
}

// Needs one finished advance per character. kAutoAdvance must be replaced beforehand, since each
// value is added to the pen as it stands. With the pen at 100 and advances 40 and 60, the glyphs
// sit at 100 and 140 and the pen ends at 200.
int TextBin::AppendRun(std::u16string_view text, std::span<const std::int32_t> advances,
                       FontBin& font, int fallback) {
    const float scale = TextScale(height_);
    TextRecord record;
    record.type = TextRecordType::kText;
    record.codes.assign(text.begin(), text.end());
    record.advances.assign(advances.begin(), advances.end());
    std::int64_t penX = penX_;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const GlyphRecord* glyph = font.GetGlyph(text[i], fallback);
        if (glyph == nullptr) return 0;
        // A copy, so that scaling and moving it leave the font's own glyph record alone.
        Rect bounds = glyph->bounds;
        // Scaling comes before the offset: the glyph box is in font units, the pen in twips, and
        // the other order would scale the pen position too.
        bounds.ScaleF(scale, scale);
        bounds.Offset(Saturate(penX), penY_);
        ExtendBoundsByRect(bounds);
        penX += advances[i];
    }
    records_.push_back(std::move(record));
    penX_ = Saturate(penX);
    return 1;
}

int TextBin::AddText(std::u16string_view text, std::span<const std::int32_t> advances,
                     int fallback) {
    if (text.empty()) return 1;
    FontBin* font = CurrentFont();
    // An empty span asks for computed advances throughout. A shorter one than the text is refused;
    // a longer one is accepted and its surplus ignored.
    if (font == nullptr || (!advances.empty() && advances.size() < text.size())) return 0;
    if (font->UseGlyphs(text, fallback) == 0) return 0;
    const float scale = TextScale(height_);
    std::vector<std::int32_t> steps(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const GlyphRecord* glyph = font->GetGlyph(text[i], fallback);
        if (glyph == nullptr) return 0;
        // A given advance is already in twips and is taken unscaled.
        if (!advances.empty() && advances[i] != kAutoAdvance) {
            steps[i] = advances[i];
            continue;
        }
        std::int64_t units = glyph->advance;
        std::int32_t kerning = 0;
        // Kerning applies only when no advances were passed at all; a kAutoAdvance entry gets the
        // plain glyph advance. The last character has no successor to kern against.
        if (advances.empty() && i + 1 < text.size() &&
            font->GetKerning(text[i], text[i + 1], kerning) != 0) {
            // Added in font units, so advance and kerning are scaled and rounded once as a sum:
            // 500 with -20 is scaled as 480.
            units += kerning;
        }
        steps[i] = ScaleAdvance(units, scale);
    }
    return AppendRun(text, steps, *font, fallback);
}

int TextBin::AddPositionedText(std::u16string_view text, std::span<const TextPosition> positions,
                               int fallback) {
    if (text.empty()) return 1;
    // Without positions the text becomes one ordinary run, including kerning, which the positioned
    // path does not apply.
    if (positions.empty()) return AddText(text, {}, fallback);
    FontBin* font = CurrentFont();
    if (font == nullptr || positions.size() < text.size()) return 0;
    if (font->UseGlyphs(text, fallback) == 0) return 0;
    const float scale = TextScale(height_);

    // Each character's position, followers placed after the previous glyph.
    std::vector<TextPosition> at(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const TextPosition& given = positions[i];
        // Only a pair with both coordinates at kFollowPosition follows the previous character.
        if (given.x != kFollowPosition || given.y != kFollowPosition) {
            at[i] = given;
        } else if (i > 0) {
            const GlyphRecord* previous = font->GetGlyph(text[i - 1], fallback);
            if (previous == nullptr) return 0;
            at[i] = {Saturate(std::int64_t{at[i - 1].x} + ScaleAdvance(previous->advance, scale)),
                     at[i - 1].y};
        }
    }
    // Sets the x of the first run as well as its baseline. The loop below compares only y and
    // would miss a first character that differs just in x.
    if (at[0].x != penX_ || at[0].y != penY_) MoveTo(at[0].x, at[0].y);

    std::size_t start = 0;
    // Each pass takes the longest stretch sharing one y: y values 0, 0, 240 give a run of two
    // characters and a run of one.
    while (start < text.size()) {
        std::size_t end = start + 1;
        while (end < text.size() && at[end].y == at[start].y) ++end;
        // Comparing y is enough, because the last step of the previous run already brought the pen
        // to this character's x, unless that step saturated.
        if (at[start].y != penY_) MoveTo(at[start].x, at[start].y);
        std::vector<std::int32_t> steps(end - start);
        std::int64_t x = penX_;
        // A step is the distance to the next character's x, even across a baseline change. For x
        // positions 100, 150, 130 the steps are 50 and -20, then the last glyph's own scaled
        // advance.
        for (std::size_t i = start; i < end; ++i) {
            std::int64_t next = 0;
            if (i + 1 < text.size()) {
                next = at[i + 1].x;
            } else {
                const GlyphRecord* glyph = font->GetGlyph(text[i], fallback);
                if (glyph == nullptr) return 0;
                next = x + ScaleAdvance(glyph->advance, scale);
            }
            steps[i - start] = Saturate(next - x);
            // Adds the saturated step rather than the wanted one, so the next difference starts
            // from where the pen really is.
            x += steps[i - start];
        }
        if (AppendRun(text.substr(start, end - start), steps, *font, fallback) == 0) return 0;
        start = end;
    }
    return 1;
}

int TextBin::ResolveGlyphIndexes() {
    // Cleared first, so an early return leaves the text marked unresolved.
    resolved_ = 0;
    maxGlyphIndex_ = 0;
    maxAdvance_ = 0;
    FontBin* font = nullptr;
    for (TextRecord& record : records_) {
        if (record.type == TextRecordType::kFont) {
            font = record.font;
            // The code table is built before any run of this font looks up its indexes. A text
            // record belongs to the nearest font record before it.
            if (font == nullptr || font->BuildCodeTable(0) < 0) return 0;
        } else if (record.type == TextRecordType::kText) {
            if (font == nullptr) return 0;
            // Assigning instead of appending lets the method run again after more records were
            // added.
            record.glyphs.assign(record.codes.size(), 0);
            for (std::size_t i = 0; i < record.codes.size(); ++i) {
                const std::int32_t index = font->GlyphIndexOfCode(record.codes[i], 1);
                // A negative index is stored as 0, and the pass goes on.
                record.glyphs[i] = index >= 0 ? static_cast<std::uint32_t>(index) : 0;
                maxGlyphIndex_ = std::max(maxGlyphIndex_, record.glyphs[i]);
                // Widened to 64 bits because the magnitude of INT32_MIN does not fit in 32 signed
                // bits. An advance of -300 counts as 300.
                const auto magnitude =
                    static_cast<std::uint32_t>(std::abs(std::int64_t{record.advances[i]}));
                maxAdvance_ = std::max(maxAdvance_, magnitude);
            }
        }
    }
    resolved_ = 1;
    return 1;
}

int TextBin::Prepare() {
    return ResolveGlyphIndexes() != 0 ? 1 : -1;
}

int TextBin::CollectReferencedIds(IdList& ids) {
    int count = 0;
    for (const TextRecord& record : records_) {
        if (record.type != TextRecordType::kFont) continue;
        // Ids are not made unique: switching from font 3 to 4 and back lists 3, 4, 3.
        ids.push_back(static_cast<std::int32_t>(record.fontId));
        ++count;
    }
    return count;
}

int TextBin::ComputeKey() {
    std::uint32_t hash = CRC32MixU32(kCRC32Start, static_cast<std::uint32_t>(records_.size()));
    for (const TextRecord& record : records_) {
        // The type precedes the fields, so a colour and a height of equal value feed different
        // data into the hash.
        hash = CRC32MixU32(hash, static_cast<std::uint32_t>(record.type));
        switch (record.type) {
            case TextRecordType::kMove:
                hash = CRC32MixU32(hash, static_cast<std::uint32_t>(record.x));
                hash = CRC32MixU32(hash, static_cast<std::uint32_t>(record.y));
                break;
            case TextRecordType::kColor:
                hash = CRC32MixU32(hash, record.color);
                break;
            case TextRecordType::kFont:
                // The id stands for the font, as a pointer would change between program runs.
                // Glyph indexes are left out too, since they derive from font and codes.
                hash = CRC32MixU32(hash, record.fontId);
                break;
            case TextRecordType::kHeight:
                hash = CRC32MixU32(hash, record.height);
                break;
            case TextRecordType::kText:
                // The length goes in before the characters, so the split into runs is part of the
                // key.
                hash = CRC32MixU32(hash, static_cast<std::uint32_t>(record.codes.size()));
                for (std::size_t i = 0; i < record.codes.size(); ++i) {
                    hash = CRC32MixU32(hash, record.codes[i]);
                    hash = CRC32MixU32(hash, static_cast<std::uint32_t>(record.advances[i]));
                }
                break;
        }
    }
    // Texts placed through different matrices or with other bounds are different characters.
    hash = MixMatrix(hash, textMatrix_);
    const Rect& bounds = GetBounds();
    for (const std::int32_t v : {bounds.xmin, bounds.xmax, bounds.ymin, bounds.ymax}) {
        hash = CRC32MixU32(hash, static_cast<std::uint32_t>(v));
    }
    Key().words[0] = static_cast<std::uint32_t>(BinKind::kText);
    // Different contents can share a CRC, so equal keys do not prove equal texts; ContentEquals
    // compares the fields themselves.
    Key().words[1] = hash;
    Key().words[2] = static_cast<std::uint32_t>(records_.size());
    return 1;
}

bool TextBin::ContentEquals(const Bin& other) const {
    if (other.Kind() != BinKind::kText) return false;
    // The downcast relies on the kind check above.
    auto& theirs = const_cast<TextBin&>(static_cast<const TextBin&>(other));
    auto& mine = const_cast<TextBin&>(*this);
    const Rect& a = mine.GetBounds();
    const Rect& b = theirs.GetBounds();
    // Equal record counts are settled here, which lets the loop index both lists with one counter.
    if (textMatrix_.Equals(theirs.textMatrix_) == 0 || a.xmin != b.xmin || a.xmax != b.xmax ||
        a.ymin != b.ymin || a.ymax != b.ymax || records_.size() != theirs.records_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const TextRecord& x = records_[i];
        const TextRecord& y = theirs.records_[i];
        if (x.type != y.type) return false;
        bool same = true;
        // Compares the fields that ComputeKey hashes. Font pointers and glyphs are ignored, so a
        // resolved text equals its unresolved twin.
        switch (x.type) {
            case TextRecordType::kMove:
                same = x.x == y.x && x.y == y.y;
                break;
            case TextRecordType::kColor:
                same = x.color == y.color;
                break;
            case TextRecordType::kFont:
                same = x.fontId == y.fontId;
                break;
            case TextRecordType::kHeight:
                same = x.height == y.height;
                break;
            case TextRecordType::kText:
                same = x.codes == y.codes && x.advances == y.advances;
                break;
        }
        if (!same) return false;
    }
    return true;
}

void TextBin::Dump(std::FILE* file, int level) {
    const Rect& bounds = GetBounds();
    DumpPrintf(file, level, "Text numCommand=%u bounds=(%i,%i - %i,%i)\n",
               static_cast<unsigned>(records_.size()), bounds.xmin, bounds.ymin, bounds.xmax,
               bounds.ymax);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const TextRecord& record = records_[i];
        DumpPrintf(file, level + 1, "%u ", static_cast<unsigned>(i));
        switch (record.type) {
            case TextRecordType::kMove:
                DumpPrintf(file, 0, "MOVE %i,%i", record.x, record.y);
                break;
            case TextRecordType::kColor:
                DumpPrintf(file, 0, "COLOR %x", record.color);
                break;
            case TextRecordType::kFont:
                // The temporary string lives until the end of the whole call, so its c_str() stays
                // valid while printing.
                DumpPrintf(file, 0, "FONT id=%u font=\"%s\"", record.fontId,
                           record.font != nullptr
                               ? ListingText(record.font->Descriptor().requestedName).c_str()
                               : "(NULL font)");
                break;
            case TextRecordType::kHeight:
                DumpPrintf(file, 0, "HEIGHT %u", record.height);
                break;
            case TextRecordType::kText: {
                DumpPrintf(file, 0, "TEXT len=%u\n", static_cast<unsigned>(record.codes.size()));
                DumpPrintf(file, level + 2, "%s", "");
                for (const char16_t code : record.codes) {
                    // Codes below 256 go out as a single byte, the rest as a hexadecimal
                    // reference: 0x20ac prints as &#x20ac;.
                    if (code < 256) {
                        DumpPrintf(file, 0, "%c", static_cast<char>(code));
                    } else {
                        DumpPrintf(file, 0, "&#x%x;", static_cast<unsigned>(code));
                    }
                }
                DumpPrintf(file, 0, "\n");
                DumpPrintf(file, level + 2, "%s", "");
                // Glyphs are filled by ResolveGlyphIndexes, so a text dumped before that has none
                // to list.
                if (record.glyphs.empty()) {
                    DumpPrintf(file, 0, "text.glyph is NULL");
                } else {
                    for (const std::uint32_t glyph : record.glyphs)
                        DumpPrintf(file, 0, "%u,", glyph);
                }
                DumpPrintf(file, 0, "\n");
                DumpPrintf(file, level + 2, "%s", "");
                for (const std::int32_t advance : record.advances) {
                    DumpPrintf(file, 0, "%i,", advance);
                }
                break;
            }
        }
        DumpPrintf(file, 0, "\n");
    }
}

double ComputeFitScale(const Rect& rect, std::int32_t low, std::int32_t high) {
    // Converted to double before abs, since the magnitude of the lowest 32-bit integer would
    // overflow as an integer.
    const double range =
        std::max(std::abs(static_cast<double>(low)), std::abs(static_cast<double>(high)));
    // One factor serves both axes, so the extreme farthest from 0 decides. For x 0 to 40000, y
    // -100 to 200 and a range of -20000 to 20000, the result is 20000 / 40000 = 0.5.
    const double extent = std::max(std::abs(static_cast<double>(std::min(rect.xmin, rect.ymin))),
                                   std::abs(static_cast<double>(std::max(rect.xmax, rect.ymax))));
    if (extent == 0) return 1.0;
    // There is no upper limit, so a small rectangle gets a factor above 1.
    return std::max(range / extent, 0.001);
}

}  // namespace quenvar
