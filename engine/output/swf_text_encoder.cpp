// DefineText, DefineText2 and DefineEditText.
#include "engine/output/swf_text_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/core/code_pages.h"
#include "engine/core/math_util.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {
namespace {

// Style record flag bits.
constexpr std::uint32_t kStyleRecord = 0x80;
// The flag byte tells the reader which fields follow. Height has no bit of its own: it shares this
// one with the font id, so the two are written together or not at all.
constexpr std::uint32_t kStyleHasFont = 0x08;
constexpr std::uint32_t kStyleHasColor = 0x04;
constexpr std::uint32_t kStyleHasY = 0x02;
constexpr std::uint32_t kStyleHasX = 0x01;

// The height a text starts with until a HEIGHT record says otherwise.
constexpr std::uint32_t kInitialTextHeight = 200;
// Bit fields of advances never need more than a 32-bit value.
constexpr int kMaxAdvanceBits = 32;

// Edit-text flag bits that are never written: WasStatic and HasFontClass.
constexpr std::uint32_t kEditUnwrittenFlags = 0x0400 | 0x8000;

// The limits themselves still fit: an xmax of 32767 stays unscaled, while 32768 sends the text
// through the scaled path.
bool OutsideTextRange(const Rect& bounds) {
    return bounds.xmin < kSwfTextCoordMin || bounds.ymin < kSwfTextCoordMin ||
           bounds.xmax > kSwfTextCoordMax || bounds.ymax > kSwfTextCoordMax;
}

// The pen and style as the player will know them while the records are written.
struct TextState {
    // The pen is kept in the text's own unscaled units. Scaling happens only when a value is
    // written, so rounding errors do not add up along a line.
    std::int64_t x = 0;
    std::int64_t y = 0;
    // Font and height outlive the style run that set them, so a HEIGHT record alone can write the
    // current font id again.
    std::uint32_t fontId = 0;
    std::uint32_t height = kInitialTextHeight;
};

// A run of style records, merged; the last record of each kind wins.
struct StyleRun {
    // Set by a record of any kind. A run that ends up changing nothing, such as a move to the
    // current pen position, still writes a style record.
    bool any = false;
    bool font = false;  // a FONT or a HEIGHT
    bool color = false;
    std::uint32_t colorValue = 0;
    bool move = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Turns the records of one text into style and glyph records. Style changes collect in run_ until
// glyphs need them, while state_ carries pen, font and height across runs. One instance serves one
// tag, because the pen has to start at 0.
class TextTagWriter {
public:
    TextTagWriter(SwfTagStream& stream, bool scaled, double scale, bool alpha)
        : stream_(stream), scaled_(scaled), scale_(scale), alpha_(alpha) {}

    // Both widths must be the ones already written in the tag's header, because the reader uses
    // those to split the glyph entries.
    void WriteRecords(const TextBin& text, int glyphBits, int advanceBits) {
        glyphBits_ = glyphBits;
        advanceBits_ = advanceBits;
        const auto records = text.Records();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const TextRecord& record = records[i];
            switch (record.type) {
                case TextRecordType::kMove:
                    run_.any = true;
                    run_.move = true;
                    run_.x = record.x;
                    run_.y = record.y;
                    break;
                case TextRecordType::kColor:
                    run_.any = true;
                    run_.color = true;
                    run_.colorValue = record.color;
                    break;
                case TextRecordType::kFont:
                    run_.any = true;
                    run_.font = true;
                    // Font and height go straight into the state, but a move waits in the run:
                    // WriteStyleRun compares it with the old pen to decide which coordinates to
                    // write.
                    state_.fontId = record.fontId;
                    break;
                case TextRecordType::kHeight:
                    run_.any = true;
                    run_.font = true;
                    state_.height = record.height;
                    break;
                case TextRecordType::kText:
                    // Leaves the switch only. Styles gathered before an empty text stay pending
                    // and apply to the next text that has glyphs.
                    if (!HasGlyphs(record)) break;
                    if (run_.any) WriteStyleRun();
                    WriteGlyphs(record);
                    // Only directly adjacent texts need this. When a style record stands between
                    // them, run_.any is set and the next text writes its own style record.
                    if (i + 1 < records.size() && HasGlyphs(records[i + 1])) {
                        // The next run continues at the pen, said explicitly.
                        stream_.WriteByte(kStyleRecord | kStyleHasX);
                        stream_.WriteU16(Coordinate(state_.x));
                    }
                    break;
            }
        }
        // End of the records; a style run still pending styles no text and is dropped.
        stream_.WriteByte(0);
    }

private:
    static bool HasGlyphs(const TextRecord& record) {
        return record.type == TextRecordType::kText && !record.codes.empty();
    }

    std::int64_t Scale(std::int64_t value) const {
        // Unscaled values skip the trip through double and stay exact.
        if (!scaled_) return value;
        return static_cast<std::int64_t>(Round(static_cast<double>(value) * scale_));
    }

    // A signed 16-bit field, saturated.
    std::uint32_t Coordinate(std::int64_t value) const {
        // Saturates in two steps, then keeps the two's complement bits: 40000 becomes 32767, and
        // -40000 becomes -32768, written as 0x8000.
        return static_cast<std::uint16_t>(SaturateToInt16(SaturateToInt32(Scale(value))));
    }

    // Writes the pending run as one style record and clears it. The fields follow in a fixed
    // order: font id, colour, x, y, height. A coordinate equal to the pen is left out: with the
    // pen at (100, 0), a move to (100, 240) gives flags 0x82 and only the y field.
    void WriteStyleRun() {
        std::uint32_t flags = kStyleRecord;
        if (run_.font) flags |= kStyleHasFont;
        if (run_.color) flags |= kStyleHasColor;
        if (run_.move && run_.x != state_.x) flags |= kStyleHasX;
        if (run_.move && run_.y != state_.y) flags |= kStyleHasY;
        stream_.WriteByte(flags);
        if ((flags & kStyleHasFont) != 0) stream_.WriteU16(state_.fontId & 0xFFFF);
        if (run_.color) {
            // Must agree with the tag code chosen in WriteTextTag, since DefineText2 colours are
            // four bytes and DefineText colours three.
            if (alpha_) {
                stream_.WriteRgba(run_.colorValue);
            } else {
                stream_.WriteRgb(run_.colorValue);
            }
        }
        if ((flags & kStyleHasX) != 0) {
            state_.x = run_.x;
            stream_.WriteU16(Coordinate(state_.x));
        }
        if ((flags & kStyleHasY) != 0) {
            state_.y = run_.y;
            stream_.WriteU16(Coordinate(state_.y));
        }
        // The height belongs to the font flag but comes after the coordinates. A height of 200 at
        // scale 0.5 is written as 100.
        if ((flags & kStyleHasFont) != 0) {
            stream_.WriteU16(static_cast<std::uint32_t>(
                std::clamp<std::int64_t>(Scale(state_.height), 0, 0xFFFF)));
        }
        // Clears only the pending changes; pen, font and height stay in state_ for the next run.
        run_ = StyleRun{};
    }

    // Glyph records of at most 127 glyphs, a flagless style record between two of them.
    void WriteGlyphs(const TextRecord& record) {
        const std::size_t count = record.codes.size();
        // 300 glyphs become records of 127, 127 and 46, with a bare 0x80 byte before the second
        // and the third.
        for (std::size_t start = 0; start < count; start += kSwfMaxGlyphsPerRecord) {
            if (start > 0) stream_.WriteByte(kStyleRecord);
            const std::size_t end = std::min<std::size_t>(start + kSwfMaxGlyphsPerRecord, count);
            stream_.BeginBits();
            // A leading 0 bit marks a glyph record, and the 7-bit count after it holds at most
            // 127.
            stream_.WriteBits(0, 1);
            stream_.WriteBits(static_cast<std::uint32_t>(end - start), 7);
            for (std::size_t i = start; i < end; ++i) {
                // The codes decide how many entries are written. Shorter glyph or advance lists
                // are filled up with 0, so the count in the record stays true.
                const std::uint32_t glyph = i < record.glyphs.size() ? record.glyphs[i] : 0;
                const std::int32_t advance = i < record.advances.size() ? record.advances[i] : 0;
                stream_.WriteBits(glyph, glyphBits_);
                stream_.WriteBits(static_cast<std::uint32_t>(SaturateToInt32(Scale(advance))),
                                  advanceBits_);
                // Adds the unscaled advance, so a later explicit x is scaled from the exact pen
                // position and not from a sum of rounded advances.
                state_.x += advance;
            }
            stream_.FlushBits();
        }
    }

    SwfTagStream& stream_;
    // Kept beside the factor so that unscaled texts never use scale_.
    const bool scaled_;
    const double scale_;
    const bool alpha_;
    int glyphBits_ = 0;
    int advanceBits_ = 0;
    TextState state_;
    StyleRun run_;
};

// Shared by the plain and the scaled path. The scale is used only when `scaled` is set, and then
// it must not be 0, because the matrix is multiplied by its inverse.
int WriteTextTag(SwfTagStream& stream, std::uint32_t id, TextBin& text, bool scaled, double scale) {
    // Checked before OpenTag, so an empty text leaves no partial tag behind and still counts as
    // success.
    if (text.Records().empty() || text.IsBoundsEmpty() != 0) return 1;
    const bool alpha = text.ColorHasAlpha() != 0;
    stream.OpenTag(alpha ? kSwfTagDefineText2 : kSwfTagDefineText);
    stream.WriteU16(id);

    // A copy, so the margin added below does not reach the text itself. An all-zero rectangle gets
    // no margin.
    Rect bounds = text.GetBounds();
    if (bounds.xmin != 0 || bounds.xmax != 0 || bounds.ymin != 0 || bounds.ymax != 0) {
        // One twip of room on every side.
        bounds.xmin = SaturateToInt32(std::int64_t{bounds.xmin} - 1);
        // The sum is taken in 64 bits, so a bound already at the 32-bit limit saturates instead of
        // wrapping.
        bounds.ymin = SaturateToInt32(std::int64_t{bounds.ymin} - 1);
        bounds.xmax = SaturateToInt32(std::int64_t{bounds.xmax} + 1);
        bounds.ymax = SaturateToInt32(std::int64_t{bounds.ymax} + 1);
    }
    // The bounds stay unscaled even on the scaled path, because the enlarged matrix brings the
    // shrunken records back to their original size.
    stream.WriteRect(bounds);

    Matrix matrix = text.TextMatrix();
    // Advances are signed fields, so the width has one bit more than the largest magnitude: 500
    // takes nine bits plus the sign.
    int advanceBits = BitWidth(text.MaxAdvance()) + 1;
    if (scaled) {
        // Undoes the scaling of the records. At scale 0.5 the four factors double, so a glyph
        // written at x 50 again lands 100 units along. The translation is already in outer units
        // and stays as it is.
        const double enlarge = 1.0 / scale;
        matrix.a = TruncateToInt32(matrix.a * enlarge);
        matrix.b = TruncateToInt32(matrix.b * enlarge);
        matrix.c = TruncateToInt32(matrix.c * enlarge);
        matrix.d = TruncateToInt32(matrix.d * enlarge);
        const double scaledAdvance = Floor(static_cast<double>(text.MaxAdvance()) * scale);
        // The added 1 covers advances that round up when written. With a largest advance of 7 at
        // scale 0.5 the floor is 3, which fits two bits, but 3.5 may be written as 4, which needs
        // three.
        advanceBits = BitWidth(static_cast<std::uint32_t>(scaledAdvance) + 1) + 1;
    }
    stream.WriteMatrix(&matrix);
    const int glyphBits = BitWidth(text.MaxGlyphIndex());
    advanceBits = std::min(advanceBits, kMaxAdvanceBits);
    stream.WriteByte(static_cast<std::uint32_t>(glyphBits));
    stream.WriteByte(static_cast<std::uint32_t>(advanceBits));

    TextTagWriter(stream, scaled, scale, alpha).WriteRecords(text, glyphBits, advanceBits);
    stream.CloseTag();
    return 1;
}

// The initial text of a field in the encoding of its font (UTF-8 without one), 0-terminated.
void WriteInitialText(SwfTagStream& stream, std::u16string_view text, const FontBin* font) {
    const FontTargetEncoding encoding =
        font != nullptr ? font->targetEncoding : FontTargetEncoding::kUnicode;
    // WriteTextUtf8 appends the terminator itself, so this path returns before the one at the end.
    if (encoding == FontTargetEncoding::kUnicode) {
        stream.WriteTextUtf8(text);
        return;
    }
    // The font cannot be null here, since a null font has selected the Unicode path above.
    const std::uint16_t defaultCode = font->Descriptor().defaultGlyphCode;
    for (const char16_t c : text) {
        std::array<char, 2> bytes{};
        int count = 1;
        if (encoding == FontTargetEncoding::kWindows1252) {
            bytes[0] = UnicodeToCP1252Char(c, static_cast<char16_t>(defaultCode));
        } else {
            // Gives the number of bytes the character took, so one- and two-byte characters share
            // the loop below.
            count = UnicodeToShiftJISChar(c, bytes.data(), defaultCode);
        }
        for (int i = 0; i < count; ++i) {
            // A replacement that came out as 0 would end the text early.
            if (bytes[i] != 0) stream.WriteByte(static_cast<std::uint8_t>(bytes[i]));
        }
    }
    stream.WriteByte(0);
}

}  // namespace

int SwfTextEncoder::WriteDefineText(std::uint32_t id, TextBin& text) {
    if (text.Records().empty() || text.IsBoundsEmpty() != 0) return 1;
    const Rect& bounds = text.GetBounds();
    // The check reads the bounds before the one-twip margin is added; the margin itself never
    // causes scaling.
    if (OutsideTextRange(bounds)) {
        return WriteDefineTextScaled(id, text,
                                     ComputeFitScale(bounds, kSwfTextCoordMin, kSwfTextCoordMax));
    }
    return WriteTextTag(stream_, id, text, false, 1.0);
}

int SwfTextEncoder::WriteDefineTextScaled(std::uint32_t id, TextBin& text, double scale) {
    return WriteTextTag(stream_, id, text, true, scale);
}

// The flag word tells the reader which optional fields are present, so the flags are final before
// it is written and each field below tests the same value.
int SwfTextEncoder::WriteDefineEditText(std::uint32_t id, TextFieldBin& field,
                                        const FontBin* font) {
    // The flag field is 16 bits wide, so higher bits of the field's flags are dropped too.
    std::uint32_t flags = field.flags & 0xFFFF & ~kEditUnwrittenFlags;
    const auto fontIds = field.FontIds();
    // A font flag without a font would name character 0.
    if (fontIds.empty()) flags &= ~kEditHasFont;

    stream_.OpenTag(kSwfTagDefineEditText);
    stream_.WriteU16(id);
    stream_.WriteRect(field.GetBounds());
    stream_.WriteU16(flags);
    if ((flags & kEditHasFont) != 0) {
        // The tag has room for one font, so only the first id is used.
        stream_.WriteU16(std::min(fontIds.front(), kSwfMaxId));
        stream_.WriteU16(std::min<std::uint32_t>(field.FontHeight(), 0xFFFF));
    }
    if ((flags & kEditHasTextColor) != 0) stream_.WriteRgba(field.Color());
    if ((flags & kEditHasMaxLength) != 0) {
        stream_.WriteU16(std::min<std::uint32_t>(field.MaxLength(), 0xFFFF));
    }
    if ((flags & kEditHasLayout) != 0) {
        stream_.WriteByte(field.Align());
        stream_.WriteU16(field.LeftMargin());
        stream_.WriteU16(field.RightMargin());
        stream_.WriteU16(field.Indent());
        stream_.WriteU16(field.Leading());
    }
    // The variable name has no flag and is written for every field; without a name it is a single
    // 0 byte.
    stream_.WriteTextZ(field.VariableName() != nullptr ? field.VariableName() : "");
    if ((flags & kEditHasText) != 0) {
        // With the text flag set the reader expects a string, so a null text still writes its
        // terminator.
        const char16_t* text = field.Text();
        WriteInitialText(stream_, text != nullptr ? std::u16string_view(text) : u"", font);
    }
    stream_.CloseTag();
    return 1;
}

}  // namespace quenvar
