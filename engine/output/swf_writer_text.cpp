/*
 * Writes fonts, static texts and text fields through a SwfTextEncoder made for each call on the
 * writer's stream. Version 6 divides the encodings: from there on text is Unicode, below it the
 * movie's target encoding or the field's own font decides.
 */
#include "engine/core/movie_dictionary.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"
#include "engine/output/swf_text_encoder.h"
#include "engine/output/swf_writer.h"

namespace quenvar {

// Below version 6 the Shift-JIS flag is set or cleared to agree with the encoding, so a value left
// from before cannot contradict it.
void SwfWriter::SetFontEncoding(FontBin& font) const {
    if (stream_.Version() >= 6) {
        font.targetEncoding = FontTargetEncoding::kUnicode;
        return;
    }
    font.targetEncoding = targetEncoding_;
    if (targetEncoding_ == FontTargetEncoding::kShiftJis) {
        font.flags |= kFontFlagShiftJIS;
    } else {
        font.flags &= ~kFontFlagShiftJIS;
    }
}

int SwfWriter::WriteFont(FontBin& font) {
    // Text records name the font by the low 16 bits of its id.
    const auto id = static_cast<std::uint32_t>(font.Id()) & 0xFFFF;
    return SwfTextEncoder(stream_).WriteDefineFont2(id, font, true, true);
}

int SwfWriter::WriteText(std::uint32_t id, TextBin& text) {
    return SwfTextEncoder(stream_).WriteDefineText(id, text);
}

int SwfWriter::WriteTextField(std::uint32_t id, TextFieldBin& field) {
    // Before version 6 the initial text follows the encoding of the field's font.
    const FontBin* font = nullptr;
    // The first font id decides; a field without fonts passes null.
    if (stream_.Version() < 6 && !field.FontIds().empty()) {
        font = static_cast<const FontBin*>(dictionary_->FindBin(
            static_cast<std::int32_t>(field.FontIds().front()), BinKind::kFont));
    }
    return SwfTextEncoder(stream_).WriteDefineEditText(id, field, font);
}

}  // namespace quenvar
