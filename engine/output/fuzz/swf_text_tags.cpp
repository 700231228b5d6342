// Fonts, static texts and text fields built from arbitrary bytes (glyph outlines of any size,
// pen moves and advances up to the int32 extremes, any field flags and texts, every version
// and text encoding) written as SWF text tags. Besides crashes it checks that the tags tile the
// output exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/movie/font_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"
#include "engine/output/swf_text_encoder.h"
#include "tests/support/fuzz_input.h"

namespace {

using namespace quenvar;

class Input : public FuzzInput {
public:
    using FuzzInput::FuzzInput;

    // Mostly glyph-sized values, sometimes any int32.
    std::int32_t Value() {
        const std::uint8_t kind = Byte();
        // Bytes below 0xF0 give multiples of 37: 0x7F is 4699, 0x80 is -4736 and 0xEF is -629. The
        // remaining 16 of 256 byte values lead to a full int32.
        if (kind < 0xF0) return static_cast<std::int32_t>(static_cast<std::int8_t>(kind)) * 37;
        return static_cast<std::int32_t>(U32());
    }
    // A character from a small alphabet mixing Latin, Windows-1252, kana and unpaired
    // surrogates.
    char16_t Char() {
        static constexpr char16_t kChars[] = {u'A',      u'b',      u' ',      u'\u00e9', u'\u20ac',
                                              u'\u30a2', u'\u4e00', u'\xd800', u'\xdc00', u'?'};
        return kChars[Byte() % (sizeof kChars / sizeof kChars[0])];
    }
    std::u16string Text() {
        // The length, 0 to 199, is read first and then one byte for each character; the spaces are
        // only placeholders.
        std::u16string text(Byte() % 200, u' ');
        for (char16_t& c : text) c = Char();
        return text;
    }
};

void AddGlyphs(Input& in, FontBin& font) {
    // Up to 11 glyphs draw their codes from an alphabet of ten, so duplicate codes are common, and
    // certain with 11.
    const std::uint32_t glyphs = in.Byte() % 12;
    for (std::uint32_t i = 0; i < glyphs; ++i) {
        ShapeBin outline;
        outline.SetKeepMoves(1);
        const std::uint32_t edges = in.Byte() % 40;
        for (std::uint32_t e = 0; e < edges; ++e) {
            switch (in.Byte() % 4) {
                case 0:
                    outline.MoveTo(in.Value(), in.Value());
                    break;
                case 1:
                    outline.LineTo(in.Value(), in.Value());
                    break;
                case 2:
                    outline.CurveTo(in.Value(), in.Value(), in.Value(), in.Value());
                    break;
                default:
                    outline.CubicTo(in.Value(), in.Value(), in.Value(), in.Value(), in.Value(),
                                    in.Value());
                    break;
            }
        }
        // The range from 0 to EdgeCount() covers the whole outline. The outline lives only for
        // this pass of the loop, so AddGlyph has to take what it needs before it returns.
        font.AddGlyph(in.Char(), in.Value(), nullptr, &outline, 0, outline.EdgeCount());
    }
}

// Commands run in any order, so text may be added before a font, height or colour was chosen, or
// with the pen anywhere.
void DrawText(Input& in, TextBin& text, FontBin& font) {
    const std::uint32_t commands = in.Byte() % 24;
    for (std::uint32_t i = 0; i < commands; ++i) {
        switch (in.Byte() % 6) {
            case 0:
                text.MoveTo(in.Value(), in.Value());
                break;
            case 1:
                text.SetColor(in.U32(), in.Byte() & 1);
                break;
            case 2:
                // Ids run up to 69999, past what 16 bits hold, and all of them name the same font.
                text.SetFont(in.U32() % 70000, &font);
                break;
            case 3:
                // Heights stay below 196608, three times the 16-bit range.
                text.SetHeight(in.U32() % 0x30000);
                break;
            case 4:
                text.AddTextRun(in.Text(), 1);
                break;
            default: {
                const std::u16string run = in.Text();
                // The advances are sized from the run, one for each character, and each may be
                // negative or extreme.
                std::vector<std::int32_t> advances(run.size());
                for (std::int32_t& advance : advances) advance = in.Value();
                text.AddText(run, advances, 1);
                break;
            }
        }
    }
}

// The tags must follow one another up to the end of the output.
void CheckTags(const SwfTagStream& stream) {
    const std::uint8_t* data = stream.Data();
    const std::size_t size = stream.Position();
    std::size_t at = 0;
    while (at < size) {
        if (at + 2 > size) std::abort();
        // A tag header is a little-endian 16-bit word with the code in the upper ten bits and the
        // body's length in the lower six. The bytes 0x43 0x02 make 0x0243: code 9, length 3, so
        // the next tag starts five bytes on.
        std::size_t length = (data[at] | data[at + 1] << 8) & 0x3F;
        at += 2;
        // A length of 0x3F means that the real length follows in four bytes, low byte first: 00 01
        // 00 00 is 256.
        if (length == 0x3F) {
            if (at + 4 > size) std::abort();
            // The top byte is widened before its shift, because a value of 0x80 or more shifted by
            // 24 would not fit an int.
            length = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                     static_cast<std::size_t>(data[at + 3]) << 24;
            at += 4;
        }
        at += length;
    }
    // The loop does not test bodies against the end. A body that runs past it ends the loop with
    // `at` beyond `size` and is caught here.
    if (at != size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    SwfTagStream stream;
    if (!stream.Begin(4096, 4096, 2.0f)) return 0;
    // Versions 5 to 8.
    stream.SetVersion(5 + in.Byte() % 4);

    FontBin font;
    font.SetFontInfo(in.Text().c_str(), in.Byte() % 4, 0, in.Value(), in.Value(), in.Value(),
                     in.Char());
    font.targetEncoding = static_cast<FontTargetEncoding>(in.Byte() % 3);
    font.flags = in.Byte() & 7;
    font.languageCode = in.Byte();
    AddGlyphs(in, font);

    TextBin text;
    text.SetTextMatrix(
        Matrix{in.Value(), in.Value(), in.Value(), in.Value(), in.Value(), in.Value()});
    DrawText(in, text, font);

    TextFieldBin field;
    field.flags = in.U16();
    // About half of the inputs leave the field without a font of its own.
    if ((in.Byte() & 1) != 0) field.SetFont(in.U32(), in.U32());
    field.SetLayout(in.Byte(), in.U32(), in.U32(), in.U32(), in.U32());
    // Flips arbitrary flag bits after the font and layout were set, so the flags need not agree
    // with the values those calls were given.
    field.flags ^= in.U16();
    field.SetBounds(Rect{in.Value(), in.Value(), in.Value(), in.Value()});
    const std::string name(in.Byte() % 16, 'v');
    field.SetVariableName(name.c_str());
    const std::u16string initial = in.Text();
    field.SetText(initial.c_str());

    // Both bins are prepared before they are encoded. A negative result skips the font and text
    // tags, and a failing font leaves the text unprepared.
    if (font.Prepare() >= 0 && text.Prepare() >= 0) {
        SwfTextEncoder encoder(stream);
        encoder.WriteDefineFont2(1, font, (in.Byte() & 1) != 0, (in.Byte() & 1) != 0);
        encoder.WriteDefineText(2, text);
        // The scale runs from 0.001 to 0.991; the small constant keeps it from being 0.
        encoder.WriteDefineTextScaled(3, text, 0.001 + (in.Byte() % 100) / 100.0);
    }
    // The field's tag is written even when preparing failed, with the font or with null, so the
    // encoder also meets a field whose font is not given.
    SwfTextEncoder(stream).WriteDefineEditText(4, field, (in.Byte() & 1) != 0 ? &font : nullptr);
    // A failed stream may end in the middle of a tag, so only a complete one is checked.
    if (!stream.Failed()) CheckTags(stream);
    return 0;
}
