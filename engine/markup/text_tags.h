// The text tags: <Font> (a font whose glyph outlines the markup gives), <DefaultText> (the
// input's text defaults), <Text...> (static text laid out from rich-text content) and
// <TextField...> (editable text). Every tag whose name begins "TextField" is a text field, every
// other one beginning "Text" a static text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

class FontBin;
class MarkupReader;
class MediaInput;
class MmlMediaInput;

// Tag handlers: 1 handled (problems with the tag are reported and end it), 0 when memory runs
// out or a character cannot be registered.
int ParseFont(MmlMediaInput& input);
int ParseDefaultText(MmlMediaInput& input);
int ParseText(MmlMediaInput& input);
int ParseTextField(MmlMediaInput& input);

// Movies that use player 6 features (text fields with wide text or automatic size, FLV video)
// raise "media.flash.version" to 6 unless it already holds 6 or more.
void RequireFlashVersion6(MmlMediaInput& input);

// Reads the `font` element at the reader's current tag (or the next one) with its <glyph> and
// <kerning> children into `font`; 1, 0 after a message (or silently when there is no element).
int ParseFontGlyphs(MmlMediaInput& input, MarkupReader& reader, FontBin& font);

// The `src` attribute of a text tag: 0 absent; 1 the file's whole text is in `text`; -1 the
// path cannot be resolved (error 19), -2 the file cannot be read (error 20).
int ReadTextSource(MmlMediaInput& input, std::u16string& text);

// --- shared by the text tag files ------------------------------------------------------------

// The font of a text: the registered font with the content key of (name, style, charset), else
// a new one bound on the engine's font server and registered (warning 11 when another family
// stands in, unless the name begins "_"). Null after error 10, or when it cannot be registered
// (`failed` set: the compile stops).
struct TextFont {
    FontBin* font = nullptr;
    std::int32_t id = -1;
    bool created = false;
    bool failed = false;
};
TextFont FindOrCreateTextFont(MmlMediaInput& input, std::u16string_view name, std::uint32_t style,
                              std::int32_t charset);

// The run font of a text tag: the first name of its font list, else the input's default font.
std::u16string TextFontName(const MarkupReader& reader, MediaInput& input);

// The value of the attribute `first`, else of `second`.
std::optional<std::u16string> GetAttributeEither(const MarkupReader& reader, const char16_t* first,
                                                 const char16_t* second);
// The style words of `fontstyle`, else `style`; `style` when neither is given.
std::uint32_t ReadFontStyleAttribute(const MarkupReader& reader, std::uint32_t style);

// 1 when "media.flash.codepage" asks for Shift-JIS text.
int UsesShiftJis(MmlMediaInput& input);

// The content of the current start tag up to the next end tag `endName` ("/text"), raw or
// decoded; false when the tag has no content or no such end tag follows.
bool ContentToEndTag(MarkupReader& reader, std::u16string_view endName, int decode,
                     std::u16string& out);
// Moves the reader onto the next end tag `endName` when one follows the current start tag.
void SkipToEndTag(MarkupReader& reader, std::u16string_view endName);
// Places the character `id` with the attributes of the reader's current tag; its content is
// text, never placement children.
void PlaceTextCharacter(MmlMediaInput& input, std::int32_t id);

// Registers the tags with the tag table.
void RegisterTextTags();

}  // namespace quenvar
