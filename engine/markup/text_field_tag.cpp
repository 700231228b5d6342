// <TextField...>: an editable text box whose text the player keeps.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"
#include "engine/core/variable_store.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/shape_commands.h"
#include "engine/markup/text_tags.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/html_fonts.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {
namespace {

// Default field size of old movies, in markup units.
constexpr double kClassicFieldWidth = 200.0;
constexpr double kClassicFieldHeight = 100.0;
// Default leading of a field layout, in markup units.
constexpr std::int32_t kDefaultFieldLeading = 2;
// Margins and indent are 16-bit in the movie.
constexpr std::int32_t kMaxLayoutLength = 0xFFFF;

// One word looked for in the flags attribute and the edit flag bits it switches on.
struct FlagWord {
    const char16_t* word;
    std::uint32_t flag;
};

// ParseTextField looks for each word anywhere in the attribute, ignoring case, and ORs the flags
// of those it finds, so the order of entries does not matter and a word may be the stem of a
// longer one: "Multiline,WordWrap" sets kEditMultiLine and kEditWordWrap. "bord" and "back" share
// one flag, so either gives the border.
constexpr FlagWord kFlagWords[] = {
    {u"read", kEditReadOnly}, {u"pass", kEditPassword},  {u"mult", kEditMultiLine},
    {u"wrap", kEditWordWrap}, {u"html", kEditHTML},      {u"bord", kEditBorder},
    {u"back", kEditBorder},   {u"nosel", kEditNoSelect}, {u"auto", kEditAutoSize},
};

// Stops at the first unit above 127; a null or empty text has none. ParseTextField uses the answer
// to decide whether the movie needs version 6.
bool HasWideCharacter(const char16_t* text) {
    for (; text != nullptr && *text != 0; ++text) {
        if (*text > 127) return true;
    }
    return false;
}

// Marks the glyphs the player must draw from the movie's own outlines.
void EmbedOutlines(MmlMediaInput& input, TextFieldBin& field, FontBin& baseFont,
                   const std::u16string& outlines) {
    // A field without text is treated as having an empty one, so the glyph calls below get a real
    // pointer.
    const char16_t* text = field.Text() != nullptr ? field.Text() : u"";
    const bool html = (field.flags & kEditHTML) != 0;
    // These two words select the Latin range; a value other than them is itself the list of
    // characters to embed.
    const bool latin = StrEqualNoCaseW(outlines.c_str(), u"all") != 0 ||
                       StrEqualNoCaseW(outlines.c_str(), u"ascii") != 0;
    // Goes through the fonts by id; an id that finds no font in the dictionary is passed over.
    const auto forEachUsedFont = [&](auto&& use) {
        for (const std::uint32_t id : field.FontIds()) {
            if (Bin* bin =
                    input.Dictionary()->FindBin(static_cast<std::int32_t>(id), BinKind::kFont))
                use(static_cast<FontBin&>(*bin));
        }
    };
    // An HTML text goes whole, tags too, to every font it uses: the letters each font lacks
    // are told where its runs are laid out.
    if (latin) {
        if (html) {
            forEachUsedFont([&](FontBin& font) {
                font.UseLatinRange();
                font.UseGlyphs(text, 1, false);
            });
        } else {
            // Plain text is drawn in the base font alone, so no other font needs its glyphs.
            baseFont.UseLatinRange();
            baseFont.UseGlyphs(text, 1);
        }
    } else {
        // The listed characters go to every font found, so outlines="0123" adds four digits to
        // each. The initial text is added after them, as it may hold characters the list leaves
        // out.
        forEachUsedFont([&](FontBin& font) { font.UseGlyphs(outlines, 1, false); });
        if (html) {
            forEachUsedFont([&](FontBin& font) { font.UseGlyphs(text, 1, false); });
        } else {
            baseFont.UseGlyphs(text, 1);
        }
    }
    field.flags |= kEditUseOutlines;
}

// Converts to twips and clamps before the cast to unsigned, so a negative length becomes 0 instead
// of wrapping to a huge one: -40 twips gives 0 and 70000 gives 65535.
std::uint32_t LayoutLength(double units, double scale) {
    return static_cast<std::uint32_t>(
        std::clamp(ShapeUnitsToTwips(units, scale), 0, kMaxLayoutLength));
}

// Sets a layout only when at least one of its attributes was read; otherwise the field is left
// without one. Once one is given, the others take the defaults set here: left alignment, no
// margins or indent, and a leading of 2 units.
void ReadFieldLayout(MmlMediaInput& input, TextFieldBin& field) {
    const MarkupReader& reader = input.Reader();
    const double scale = input.UnitScale();
    bool given = false;
    std::uint32_t align = kAlignLeft;
    if (const auto word = reader.GetAttribute(u"align")) {
        align = ParseAlignWord(word->c_str());
        given = true;
    }
    double left = 0.0;
    double right = 0.0;
    if (ReadDoublePairAttribute(reader, u"margins", left, right) == 3) {
        given = true;
    } else {
        // The margins count only as a full pair; after any other result both are reset, so a value
        // read for one side alone is not used.
        left = right = 0.0;
    }
    std::int32_t indent = 0;
    if (ReadIntAttribute(reader, u"indent", indent) == 1) given = true;
    std::int32_t leading = kDefaultFieldLeading;
    if (ReadIntAttribute(reader, u"leading", leading) == 1) given = true;
    if (!given) return;
    // Leading is not clamped like the lengths before it: a negative value is passed on with its
    // bits unchanged.
    field.SetLayout(align, LayoutLength(left, scale), LayoutLength(right, scale),
                    LayoutLength(indent, scale),
                    static_cast<std::uint32_t>(ShapeUnitsToTwips(leading, scale)));
}

// Takes the size attribute if both its numbers read, else the default text box at newer
// compatibility levels, else the classic fixed size.
Rect FieldBounds(MmlMediaInput& input) {
    const double scale = input.UnitScale();
    double width = 0.0;
    double height = 0.0;
    if (ReadDoublePairAttribute(input.Reader(), u"size", width, height) == 3) {
        const std::int32_t w = ShapeUnitsToTwips(width, scale);
        const std::int32_t h = ShapeUnitsToTwips(height, scale);
        // A negative size extends the box to the left of or above the origin while keeping each
        // minimum at or below its maximum: -100 by 40 twips gives x from -100 to 0 and y from 0 to
        // 40.
        return Rect{std::min(w, 0), std::max(w, 0), std::min(h, 0), std::max(h, 0)};
    }
    if (input.State()->CompatibilityLevel() > kTextBoxCompatibilityLevel) {
        const TextDefaults& defaults = input.Defaults();
        const std::int32_t w = defaults.box.xmax;
        // The height of the default box is used only when the defaults are marked inherited;
        // otherwise it is a third of the width, so 6000 twips wide gives 2000 high.
        const std::int32_t h = defaults.inherited ? defaults.box.ymax : w / 3;
        return Rect{0, w, 0, h};
    }
    return Rect{0, ShapeUnitsToTwips(kClassicFieldWidth, scale), 0,
                ShapeUnitsToTwips(kClassicFieldHeight, scale)};
}

// The field's initial text: from `src`, else the content up to </textfield>. HTML keeps its
// tags (only numeric character references are decoded) and registers the fonts it names.
// 1; 0 when the fonts of an HTML text cannot be registered; -1 when `src` fails.
int SetFieldText(MmlMediaInput& input, TextFieldBin& field, FontBin& font) {
    // Read from the field, so the flags must be set before this is called.
    const bool html = (field.flags & kEditHTML) != 0;
    std::u16string text;
    const int source = ReadTextSource(input, text);
    if (source < 0) return -1;
    if (source == 0 && !ContentToEndTag(input.Reader(), u"/textfield", html ? 0 : 1, text))
        text.clear();
    if (html) {
        // The decoding is done in the string's own buffer and can shorten the text, so the string
        // is then cut at its new terminator.
        DecodeCharRefsW(text.data());
        text.resize(StrLenW(text.c_str()));
        return CollectHtmlFonts(field, text.c_str(), &font, *input.Dictionary(), *input.State())
                   ? 1
                   : 0;
    }
    field.SetText(text.c_str());
    return 1;
}

}  // namespace

// Raises the version variable and never lowers it. A missing or unreadable value, or one whose
// whole part is below 6, becomes 6: 5.9 is replaced, 7 stays.
void RequireFlashVersion6(MmlMediaInput& input) {
    VariableStore& variables = input.State()->Variables();
    double version = 0.0;
    if (variables.GetNumber(u"media.flash.version", version) == 1 && std::floor(version) >= 6.0)
        return;
    variables.SetText(u"media.flash.version", u"6");
}

// Returns 1 when the field was placed and also when it was passed over, for want of a font or a
// readable source; 0 reports a failure. The paths that return 1 first skip the content, so that
// parsing goes on after the end tag.
int ParseTextField(MmlMediaInput& input) {
    MarkupReader& reader = input.Reader();
    const TextDefaults& defaults = input.Defaults();
    const double scale = input.UnitScale();
    const auto skipContent = [&] { SkipToEndTag(reader, u"/textfield"); };

    const std::u16string name =
        GetAttributeEither(reader, u"font", u"face").value_or(input.DefaultFontName());
    std::int32_t height = defaults.size;
    if (double size = 0.0; ReadDoubleAttribute(reader, u"fontsize", size) == 1)
        height = ShapeUnitsToTwips(size, scale);
    // Keeps the height within 16 bits, and a negative size becomes 0, before the unsigned cast in
    // SetFont.
    height = std::clamp(height, 0, 0xFFFF);
    const std::uint32_t style = ReadFontStyleAttribute(reader, defaults.style);
    std::int32_t charset = defaults.charset;
    ReadIntAttribute(reader, u"charset", charset);
    std::uint32_t color = defaults.color;
    ReadColorAttribute(reader, u"color", color);

    const TextFont font = FindOrCreateTextFont(input, name, style, charset);
    // A failed lookup ends the tag with 0, while a null font without failure merely drops this
    // field.
    if (font.failed) return 0;
    if (font.font == nullptr) {
        skipContent();
        return 1;
    }
    if (UsesShiftJis(input)) font.font->flags |= kFontFlagShiftJIS;

    auto field = std::make_unique<TextFieldBin>();
    const std::u16string flags = reader.GetAttribute(u"flags").value_or(u"");
    for (const FlagWord& word : kFlagWords) {
        if (StrFindNoCaseW(flags.c_str(), word.word) != nullptr) field->flags |= word.flag;
    }
    if ((field->flags & kEditAutoSize) != 0) RequireFlashVersion6(input);
    field->SetFont(static_cast<std::uint32_t>(font.id), static_cast<std::uint32_t>(height));
    field->SetColor(color, 0);

    // The flags and the base font must be in place by now: the text is read differently for HTML,
    // and the checks on wide characters and outlines below work on the text stored here.
    const int textResult = SetFieldText(input, *field, *font.font);
    if (textResult < 0) {
        skipContent();
        return 1;
    }
    if (textResult == 0) return 0;
    if (HasWideCharacter(field->Text())) RequireFlashVersion6(input);

    if (const auto outlines = reader.GetAttribute(u"outlines"))
        EmbedOutlines(input, *field, *font.font, *outlines);
    // A negative maximum is ignored, as if the attribute were missing.
    if (std::int32_t maxLength = 0;
        ReadIntAttribute(reader, u"maxlength", maxLength) == 1 && maxLength >= 0) {
        field->SetMaxLength(static_cast<std::uint32_t>(maxLength));
    }
    // The longer name wins; "var" is looked at only when "variable" is not there.
    if (const auto variable = reader.GetAttribute8(u"variable")) {
        field->SetVariableName(variable->c_str());
    } else if (const auto var = reader.GetAttribute8(u"var")) {
        field->SetVariableName(var->c_str());
    }
    ReadFieldLayout(input, *field);
    field->SetBounds(FieldBounds(input));
    // The player lays the text out with every font the field uses (an HTML field's b, i and
    // font runs too): each needs its advances in the movie.
    font.font->flags |= kFontFlagNeedsLayout;
    for (const std::uint32_t fontId : field->FontIds()) {
        if (Bin* bin =
                input.Dictionary()->FindBin(static_cast<std::int32_t>(fontId), BinKind::kFont)) {
            static_cast<FontBin*>(bin)->flags |= kFontFlagNeedsLayout;
        }
    }

    std::int32_t id = -1;
    // Only a newly added entry counts as success here, unlike in ParseText, which also accepts a
    // shared one.
    if (input.Dictionary()->AddBin(field, 0, &id) != kAddBinAdded) {
        input.ReportMessage(kMsgOutOfMemoryTextField1);
        return 0;
    }
    // Placement reads the attributes of the current tag, so it has to come before the content is
    // skipped.
    PlaceTextCharacter(input, id);
    skipContent();
    return 1;
}

}  // namespace quenvar
