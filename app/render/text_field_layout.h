// A text field's initial text laid out as the player shows it: lines inside the field's box
// (a gutter of 2 pixels, the margins and indent of its layout), broken at line ends and, with
// word wrap, at spaces; aligned left, right or centred; baselines one line height apart. The
// result is a static text in field coordinates that the renderer paints like any other, with
// the movie's glyphs (embedded outlines) or the system font's (device fonts, through the
// engine's font server). Bold and italic HTML text is set in the movie's font of the same name
// with that style when it has one. A field with AutoSize grows or shrinks to its text. A field
// without a font shows its text as the player does, in the player's own font (player_font.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/rect.h"
#include "engine/movie/html_field_text.h"

namespace quenvar {
class MovieDictionary;
class TextBin;
class TextFieldBin;
}  // namespace quenvar

namespace plotvane {

// Space between a field's box and its text, in twips.
inline constexpr std::int32_t kFieldGutter = 40;

using quenvar::FieldText;

// The text a field shows: HTML reduced to its characters (tags dropped, entities decoded,
// <br> and paragraph ends as line breaks, b and i as styles), a password as one '*' per
// character.
FieldText VisibleFieldText(const quenvar::TextFieldBin& field);
// The same for `text` shown in the field in place of its own (a bound variable's value).
FieldText VisibleFieldText(const quenvar::TextFieldBin& field, std::u16string_view text);

// Extra room of a field that sizes itself to its text, in twips: players keep the gutter on
// both sides and a little more across.
inline constexpr std::int32_t kAutoSizeExtraWidth = 120;
inline constexpr std::int32_t kAutoSizeExtraHeight = 80;

struct LaidOutField {
    // Null when the field shows no text (no text, no font).
    std::shared_ptr<const quenvar::TextBin> text;
    // The field's box; with AutoSize it fits the text: from the same top left corner, as wide
    // as the longest line (unless the field wraps its words) and as high as the lines.
    quenvar::Rect box;
};

LaidOutField LayOutTextField(const quenvar::TextFieldBin& field,
                             const quenvar::MovieDictionary& dictionary);
// The field showing `text` in place of its own.
LaidOutField LayOutTextField(const quenvar::TextFieldBin& field,
                             const quenvar::MovieDictionary& dictionary, std::u16string_view text);

}  // namespace plotvane
