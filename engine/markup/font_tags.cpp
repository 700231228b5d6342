// <Font>: a font whose glyphs are drawn in the markup (or in a font definition file), and the
// font look-up that the text tags share.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/variable_store.h"
#include "engine/markup/input_shape_host.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/shape_commands.h"
#include "engine/markup/text_tags.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/font_tables.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {
namespace {

// A 16-bit character code from an integer attribute; false when missing, unreadable or out of
// the 16-bit range.
bool ReadCodeAttribute(const MarkupReader& reader, const char16_t* name, std::uint16_t& code) {
    std::int32_t value = 0;
    if (ReadIntAttribute(reader, name, value) != 1 || value < 0 || value > 0xFFFF) return false;
    code = static_cast<std::uint16_t>(value);
    return true;
}

// The code of a <glyph>: `unicode`, else the first character of `char`.
bool ReadGlyphCode(const MarkupReader& reader, std::uint16_t& code) {
    if (ReadCodeAttribute(reader, u"unicode", code)) return true;
    const std::optional<std::u16string> text = reader.GetAttribute(u"char");
    if (!text || text->empty()) return false;
    code = static_cast<std::uint16_t>((*text)[0]);
    return true;
}

// One <glyph>: its outline is drawn with the shape commands in font units.
int ParseGlyph(MmlMediaInput& input, MarkupReader& reader, FontBin& font) {
    std::uint16_t code = 0;
    if (!ReadGlyphCode(reader, code)) {
        input.ReportMessage(kMsgGlyphNeedsCode);
        return 0;
    }
    std::int32_t advance = 0;
    ReadIntAttribute(reader, u"advance", advance);
    ShapeBin outline;
    if (reader.CurrentHasContent()) {
        InputShapeHost host(input);
        if (DispatchShapeCommand(reader, outline, u"glyph", 1.0, host) == kShapeCommandsFailed) {
            input.ReportMessage(kMsgGlyphShape);
            return 0;
        }
    }
    // The bounds of the outline's points (a glyph without outline has zero bounds).
    Rect empty;
    empty.Clear();
    const Rect* bounds = outline.EdgeCount() == 0 ? &empty : nullptr;
    return font.AddGlyph(code, advance, bounds, &outline, 0, outline.EdgeCount()) >= 0 ? 1 : 0;
}

void ParseKerning(const MarkupReader& reader, FontBin& font) {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::int32_t delta = 0;
    if (!ReadCodeAttribute(reader, u"unicode1", first) ||
        !ReadCodeAttribute(reader, u"unicode2", second) ||
        ReadIntAttribute(reader, u"delta", delta) != 1) {
        return;
    }
    font.AddKerningPair(first, second, delta);
}

std::int32_t DefaultCharset(MmlMediaInput& input) {
    double value = 0.0;
    if (input.State()->Variables().GetNumber(u"system.FontCharSet", value) == 1 &&
        std::isfinite(value) && std::abs(value) < 2147483647.0) {
        return static_cast<std::int32_t>(std::floor(value));
    }
    return kAnyCharset;
}

// The whole font definition file, read as every text file is; 0 after error 19 or 20.
int LoadFontFile(MmlMediaInput& input, const std::u16string& src, MarkupReader& file) {
    std::u16string path;
    if (!input.State()->ResolvePath(src.c_str(), path, nullptr)) {
        input.ReportMessage(kMsgCouldNotAccess, src.c_str());
        return 0;
    }
    if (!file.LoadFile(path.c_str())) {
        input.ReportMessage(kMsgErrorOpeningFontFile, path.c_str());
        return 0;
    }
    return 1;
}

}  // namespace

int ParseFontGlyphs(MmlMediaInput& input, MarkupReader& reader, FontBin& font) {
    const char16_t* current = reader.CurrentName();
    if ((current == nullptr || !StrEqualNoCaseW(current, u"font")) &&
        reader.SeekTag(nullptr, u"font", nullptr, nullptr, 0) == nullptr) {
        return 0;
    }
    std::u16string name = reader.GetAttributeTrimmed(u"font").value_or(u"");
    if (name.empty()) {
        input.ReportMessage(kMsgFontNeedsName);
        return 0;
    }
    const std::uint32_t style = ParseFontStyle(reader.GetAttribute(u"style").value_or(u"").c_str());
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t leading = 0;
    ReadIntAttribute(reader, u"ascent", ascent);
    ReadIntAttribute(reader, u"descent", descent);
    ReadIntAttribute(reader, u"leading", leading);
    std::int32_t charset = DefaultCharset(input);
    ReadIntAttribute(reader, u"charset", charset);
    font.SetFontInfo(name.substr(0, kFontNameMaxUnits).c_str(), style, charset, ascent, descent,
                     leading, u' ');
    if (!reader.CurrentHasContent()) return 1;

    std::u16string tag;
    while (reader.SeekTag(&tag, nullptr, nullptr, nullptr, 0) != nullptr) {
        if (StrEqualNoCaseW(tag.c_str(), u"/font")) break;
        if (StrEqualNoCaseW(tag.c_str(), u"glyph")) {
            if (!ParseGlyph(input, reader, font)) return 0;
        } else if (StrEqualNoCaseW(tag.c_str(), u"kerning")) {
            ParseKerning(reader, font);
        }
    }
    return 1;
}

int ParseFont(MmlMediaInput& input) {
    MarkupReader& reader = input.Reader();
    auto font = std::make_unique<FontBin>(input.State()->GetFontServer());
    if (const auto src = reader.GetAttributeTrimmed(u"src"); src && !src->empty()) {
        MarkupReader file;
        if (!LoadFontFile(input, *src, file) || !ParseFontGlyphs(input, file, *font)) return 1;
    } else {
        // The glyphs are read on a copy of the <Font> cursor: after a broken definition the
        // reader goes on after its end tag, the rest of it being no markup of the movie.
        if (!reader.PushCursor()) return 0;
        if (!ParseFontGlyphs(input, reader, *font)) {
            reader.DropCursor();
            SkipToEndTag(reader, u"/font");
            return 1;
        }
        reader.SwapTopCursors();
        reader.DropCursor();
    }
    // A font of the same name, style and charset that is already defined stays.
    std::int32_t id = -1;
    const int added = input.Dictionary()->AddBin(font, 1, &id);
    return added == kAddBinAdded || added == kAddBinShared ? 1 : 0;
}

TextFont FindOrCreateTextFont(MmlMediaInput& input, std::u16string_view name, std::uint32_t style,
                              std::int32_t charset) {
    TextFont result;
    const std::u16string requested(name.substr(0, kFontNameMaxUnits));
    BinKey key{};
    ComputeFontKey(key, requested, style, charset);
    if (const DictionaryEntry* entry = input.Dictionary()->FindByKey(key);
        entry != nullptr && entry->bin != nullptr && entry->bin->Kind() == BinKind::kFont) {
        result.font = static_cast<FontBin*>(entry->bin);
        result.id = entry->bin->Id();
        return result;
    }
    auto font = std::make_unique<FontBin>(input.State()->GetFontServer());
    if (!font->BindFont(requested.c_str(), style, charset, 1)) {
        input.ReportMessage(kMsgErrorCreatingFont, requested.c_str());
        return result;
    }
    const char16_t* resolved = font->Descriptor().resolvedName;
    if (!requested.starts_with(u'_') && !StrEqualNoCaseW(resolved, requested.c_str())) {
        input.ReportMessage(kMsgFontNotFound, requested.c_str(), resolved);
    }
    // Indexed under its key, so that later text of the same font finds it.
    FontBin* bound = font.get();
    std::int32_t id = -1;
    DictionaryEntry* entry = nullptr;
    const int added = input.Dictionary()->AddBin(font, 1, &id, &entry);
    if (added == kAddBinShared) {
        result.font = static_cast<FontBin*>(entry->bin);
    } else if (added == kAddBinAdded) {
        result.font = bound;
        result.created = true;
    } else {
        result.failed = true;
        return result;
    }
    result.id = id;
    return result;
}

}  // namespace quenvar
