// The fonts that the HTML text of a text field needs: the player draws bold, italic and other
// faces only with fonts the movie defines, so each one the text asks for is registered with the
// field.
#pragma once

namespace quenvar {

class CompileState;
class FontBin;
class MovieDictionary;
class TextFieldBin;

// Registers with `field` the font of every b, i and font-face tag of `text` (styles nest, the
// base font standing below them; `baseFont` may be null) and stores a copy of the text as the
// field's initial text; the result of TextFieldBin::SetText.
int CollectHtmlFonts(TextFieldBin& field, const char16_t* text, FontBin* baseFont,
                     MovieDictionary& dictionary, CompileState& state);

}  // namespace quenvar
