// <DefaultText> and <Text...>: static text, laid out from rich-text content or set at given
// character positions.
#include "engine/markup/text_tags.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/text_file.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/markup/place_tags.h"
#include "engine/markup/shape_commands.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/rich_text_layout.h"
#include "engine/movie/rich_text_runs.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {
namespace {

// The widest layout column of old movies, in markup units.
constexpr double kClassicColumnUnits = 400.0;

// Counts the control characters, tab and line breaks included, as well as the space; a zero unit
// is not blank.
bool IsBlank(char16_t unit) {
    return unit >= 1 && unit <= 32;
}

// A length in markup units as twips; -1 missing, 0 unreadable, 1 read.
int ReadLengthAttribute(const MarkupReader& reader, const char16_t* name, double scale,
                        std::int32_t& out) {
    // Writes `out` only on a result of 1, so callers load it with their default first and may
    // ignore the result.
    double value = 0.0;
    const int result = ReadDoubleAttribute(reader, name, value);
    if (result == 1) out = ShapeUnitsToTwips(value, scale);
    return result;
}

// `first`, else `second`, as a length in twips; false when neither reads.
bool ReadEitherLength(const MarkupReader& reader, const char16_t* first, const char16_t* second,
                      double scale, std::int32_t& out) {
    // The second name is tried also when the first is present but unreadable, unlike
    // GetAttributeEither, which settles on the first one present.
    return ReadLengthAttribute(reader, first, scale, out) == 1 ||
           ReadLengthAttribute(reader, second, scale, out) == 1;
}

// The colour of `color`: six digits are made opaque, eight keep their alpha.
void ReadTextColor(const MarkupReader& reader, std::uint32_t& color) {
    // The alpha is filled in only for the six-digit form: 336699 becomes 0xFF336699. On any other
    // result `color` keeps the value the caller put there.
    std::uint32_t value = 0;
    const int result = ReadColorAttribute(reader, u"color", value);
    if (result == 1) {
        color = value | 0xFF000000u;
    } else if (result == 2) {
        color = value;
    }
}

// A text height kept to what the movie's text records hold.
std::int32_t ClampHeight(std::int32_t height) {
    // Callers cast the result to unsigned, so a negative height has to become 0 here; values above
    // 65535 become 65535.
    return std::clamp(height, 0, 0xFFFF);
}

// "x,y; x,y; ..." in markup units: one position per pair, until a pair does not read.
std::vector<TextPosition> ReadCharPositions(const std::u16string& list, double scale) {
    // Pairs read before a bad one are kept: "10,20; 30,40; x" gives two positions. A blank
    // remainder ends the loop, so a closing semicolon does no harm, but an empty pair in the
    // middle stops the reading.
    std::vector<TextPosition> positions;
    std::u16string_view rest = list;
    while (rest.find_first_not_of(u" \t\r\n") != std::u16string_view::npos) {
        const std::size_t end = rest.find(u';');
        // The pair is copied into its own string because the cursor functions read up to a
        // terminator and must not run into the next pair.
        const std::u16string pair(rest.substr(0, end));
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
        const char16_t* cursor = pair.c_str();
        CursorSkipBlanksW(cursor);
        const char16_t* start = cursor;
        const double x = CursorReadDoubleW(cursor);
        // A cursor that has not moved means no number was there, which the returned value alone
        // could not tell from a real 0.
        if (cursor == start) break;
        CursorSkipBlanksW(cursor);
        if (*cursor++ != u',') break;
        CursorSkipBlanksW(cursor);
        start = cursor;
        const double y = CursorReadDoubleW(cursor);
        if (cursor == start) break;
        positions.push_back({ShapeUnitsToTwips(x, scale), ShapeUnitsToTwips(y, scale)});
    }
    return positions;
}

// Characters set one by one at the positions of `charpos`; 1 also when nothing is made.
int SetPositionedText(MmlMediaInput& input, TextBin& text, const TextFont& font,
                      std::uint32_t color, const std::optional<std::u16string>& fileText) {
    // The text is taken from the file if there is one, else from the tag's content, and set at the
    // listed positions. A failure in the text block is reported but not passed on.
    const MarkupReader& reader = input.Reader();
    std::int32_t height = input.Defaults().size;
    ReadEitherLength(reader, u"fontsize", u"size", input.UnitScale(), height);
    std::u16string characters;
    if (fileText) {
        characters = *fileText;
    } else if (reader.CurrentHasContent()) {
        characters = reader.GetAttribute(nullptr).value_or(u"");
    }
    if (characters.empty()) return 1;
    std::vector<TextPosition> positions =
        ReadCharPositions(reader.GetAttribute(u"charpos").value_or(u""), input.UnitScale());
    // Gives exactly one position per character. With five characters and two pairs the last three
    // get kFollowPosition; with more pairs than characters the surplus is dropped.
    positions.resize(characters.size(), TextPosition{kFollowPosition, kFollowPosition});
    // The calls run in this order and stop at the first that fails, with one message for all of
    // them. The second argument of SetColor is 1 when the alpha is below 255.
    if (!text.SetFont(static_cast<std::uint32_t>(font.id), font.font) ||
        !text.SetColor(color, (color >> 24) < 0xFF ? 1 : 0) ||
        !text.SetHeight(static_cast<std::uint32_t>(ClampHeight(height))) ||
        !text.AddPositionedText(characters, positions, 1)) {
        input.ReportMessage(kMsgErrorCreatingTextBlock);
    }
    return 1;
}

// The areas lines are laid out in (twips).
std::vector<Rect> TextAreas(MmlMediaInput& input) {
    // An explicit bounds list wins over width. Without either there is one column, as wide as the
    // default box at newer compatibility levels or 400 units at older ones.
    const MarkupReader& reader = input.Reader();
    const double scale = input.UnitScale();
    std::vector<Rect> areas;
    if (ReadRectListAttribute(reader, u"bounds", areas, scale)) return areas;
    // Drops whatever a failed read of the list may have left behind.
    areas.clear();
    std::int32_t width = 0;
    if (ReadLengthAttribute(reader, u"width", scale, width) != 1) {
        width = input.State()->CompatibilityLevel() > kTextBoxCompatibilityLevel
                    ? input.Defaults().box.xmax
                    : ShapeUnitsToTwips(kClassicColumnUnits, scale);
    }
    // The column has no practical lower edge, so the text is limited in width only.
    areas.push_back(Rect{0, width, 0, kUnboundedLineWidth});
    return areas;
}

// Lines broken inside the tag's areas, read from `content` (a reader whose first tag holds the
// text) with the tag's run defaults.
int LayOutText(MmlMediaInput& input, MarkupReader& content, TextBin& text, const TextFont& font,
               std::uint32_t color) {
    // `content` can be this same reader when the text stands inside the tag. The attributes and
    // areas must therefore all be read before LayoutRichText walks the content and moves the
    // cursor.
    const MarkupReader& reader = input.Reader();
    const TextDefaults& defaults = input.Defaults();
    const double scale = input.UnitScale();
    const std::u16string flags = reader.GetAttribute(u"flags").value_or(u"");
    const bool html = StrFindNoCaseW(flags.c_str(), u"html") != nullptr;

    TextStyle style;
    style.font = font.font;
    style.color = color;
    style.align = static_cast<std::uint32_t>(defaults.alignment);
    if (const auto align = reader.GetAttribute(u"align"))
        style.align = ParseAlignWord(align->c_str());
    if (StrFindNoCaseW(flags.c_str(), u"pre") != nullptr) {
        // Preformatted text is not justified, so that alignment falls back to left before the
        // preformatted bit is added to the same value.
        if (style.align == kAlignJustify) style.align = kAlignLeft;
        style.align |= kTextPreformatted;
    }
    style.height = defaults.size;
    if (const auto size = GetAttributeEither(reader, u"fontsize", u"size")) {
        double value = 0.0;
        // A size that does not parse leaves the default height in place.
        if (ParseDoubleW(size->c_str(), &value)) {
            // In HTML mode the number is an HTML size: it is converted at scale 1, mapped to a
            // height by HtmlSizeToHeight, and only then scaled to the movie. Otherwise it is a
            // plain length in markup units.
            style.height =
                html ? ShapeUnitsToTwips(HtmlSizeToHeight(ShapeUnitsToTwips(value, 1.0)), scale)
                     : ShapeUnitsToTwips(value, scale);
        }
    }
    // Clamped after both ways of reading the size, so that the default height goes through the
    // same limit.
    style.height = ClampHeight(style.height);
    style.leading = defaults.leading;
    ReadLengthAttribute(reader, u"leading", scale, style.leading);
    ReadLengthAttribute(reader, u"spacing", scale, style.spacing);

    const std::vector<Rect> areas = TextAreas(input);
    const int baseline = StrFindNoCaseW(flags.c_str(), u"base") != nullptr ? 1 : 0;
    return LayoutRichText(content, u"/text", text, style, areas, baseline, html ? 1 : 0, scale,
                          *input.Dictionary(), *input.State());
}

}  // namespace

// Changes the input's shared defaults, which the text and field tags start from afterwards. An
// attribute that is missing or does not read leaves its default as it was, so several of these
// tags add up.
int ParseDefaultText(MmlMediaInput& input) {
    const MarkupReader& reader = input.Reader();
    TextDefaults& defaults = input.Defaults();
    const double scale = input.UnitScale();
    if (const auto name = GetAttributeEither(reader, u"font", u"face")) {
        // The name is cut to the limit but otherwise kept whole; a comma list is not reduced to
        // its first font as TextFontName does.
        defaults.fontName = name->substr(0, kMaxDefaultFontUnits);
        defaults.fontNameLate = false;
    }
    defaults.style = ReadFontStyleAttribute(reader, defaults.style);
    std::int32_t size = 0;
    // Read into a local first, so the stored default changes only on success and is already
    // clamped.
    if (ReadEitherLength(reader, u"size", u"fontsize", scale, size)) {
        defaults.size = ClampHeight(size);
    }
    ReadIntAttribute(reader, u"charset", defaults.charset);
    ReadTextColor(reader, defaults.color);
    if (const auto align = reader.GetAttribute(u"align")) {
        defaults.alignment = static_cast<std::int32_t>(ParseAlignWord(align->c_str()));
    }
    ReadLengthAttribute(reader, u"leading", scale, defaults.leading);
    ReadLengthAttribute(reader, u"spacing", scale, defaults.letterSpacing);
    return 1;
}

// Finds the font, gets the text from a file or the content, lays it out, then adds and places it.
// Returns 1 also when the tag yields nothing, for instance without a font or with an unreadable
// source; 0 stands for failures that end the work on the tag.
int ParseText(MmlMediaInput& input) {
    MarkupReader& reader = input.Reader();
    const TextDefaults& defaults = input.Defaults();
    // Noted before the reader moves, so that the end tag is looked for only if the tag had content
    // at the start.
    const bool inlineContent = reader.CurrentHasContent() != 0;
    const auto endTag = [&] {
        if (inlineContent) SkipToEndTag(reader, u"/text");
    };

    std::uint32_t style = ReadFontStyleAttribute(reader, defaults.style);
    std::int32_t charset = defaults.charset;
    ReadIntAttribute(reader, u"charset", charset);
    std::uint32_t color = defaults.color;
    ReadTextColor(reader, color);
    const TextFont font = FindOrCreateTextFont(input, TextFontName(reader, input), style, charset);
    if (font.failed) return 0;
    if (font.font == nullptr) {
        endTag();
        return 1;
    }
    // Only a font created for this tag gets the flag; one that was already there keeps its flags.
    if (font.created && UsesShiftJis(input)) font.font->flags |= kFontFlagShiftJIS;

    auto text = std::make_unique<TextBin>();
    std::u16string source;
    const int sourceResult = ReadTextSource(input, source);
    // ReadTextSource has already reported the error, so the tag is just passed over.
    if (sourceResult < 0) {
        endTag();
        return 1;
    }
    std::optional<std::u16string> fileText;
    // Set only when a file was loaded, so an empty file still counts as the source and the tag's
    // own content is not used in its place.
    if (sourceResult == 1) fileText = std::move(source);

    // Tested first, so character positions apply to text from a file as well as to inline content.
    if (reader.GetAttribute(u"charpos")) {
        SetPositionedText(input, *text, font, color, fileText);
    } else if (fileText) {
        MarkupReader file;
        // The file's text is wrapped in a text tag because the layout reads up to that tag's end;
        // the seek below then makes the opening tag current, as it would be for inline content.
        if (!file.LoadText(u"<text>" + *fileText + u"</text>")) {
            input.ReportMessage(kMsgOutOfMemoryText2);
            return 0;
        }
        file.SeekTag(nullptr, nullptr, nullptr, nullptr, 0);
        LayOutText(input, file, *text, font, color);
    } else {
        // The layout walks the content; the placement reads the <Text> tag again.
        if (!reader.PushCursor()) return 0;
        LayOutText(input, reader, *text, font, color);
        // Returns the reader to the text tag, which both the placement and the search for the end
        // tag start from.
        reader.DropCursor();
    }

    // The result of the layout shows in the records: without any, nothing is added to the
    // dictionary or placed.
    if (!text->Records().empty()) {
        std::int32_t id = -1;
        const int added = input.Dictionary()->AddBin(text, 1, &id);
        // Equal text may share an existing entry; either way `id` names the character to place.
        if (added != kAddBinAdded && added != kAddBinShared) {
            input.ReportMessage(kMsgOutOfMemoryText3);
            return 0;
        }
        // Must come before endTag, which moves the reader past the tag whose attributes the
        // placement needs.
        PlaceTextCharacter(input, id);
    }
    endTag();
    return 1;
}

// Only the first name of a comma list is used, without the blanks around it: " Arial , Helvetica"
// gives "Arial". The default name is for a missing attribute only, so a blank one gives an empty
// name.
std::u16string TextFontName(const MarkupReader& reader, MediaInput& input) {
    const auto name = GetAttributeEither(reader, u"font", u"face");
    if (!name) return input.DefaultFontName();
    std::u16string_view first = *name;
    first = first.substr(0, first.find(u','));
    while (!first.empty() && IsBlank(first.front())) first.remove_prefix(1);
    while (!first.empty() && IsBlank(first.back())) first.remove_suffix(1);
    return std::u16string(first);
}

// Returns 1 with the file's text, 0 when src is missing or blank, -1 when the path does not
// resolve and -2 when the file does not load. Errors are reported here, so callers need only check
// the sign. `text` is changed only on 1.
int ReadTextSource(MmlMediaInput& input, std::u16string& text) {
    const auto src = input.Reader().GetAttributeTrimmed(u"src");
    if (!src || src->empty()) return 0;
    CompileState& state = *input.State();
    std::u16string path;
    if (!state.ResolvePath(src->c_str(), path, nullptr)) {
        state.ReportError(kMsgCouldNotAccess.kind, -1, kMsgCouldNotAccess.code,
                          kMsgCouldNotAccess.text, src->c_str());
        return -1;
    }
    std::size_t length = 0;
    // The loaded buffer is released on return, so its characters are copied into `text`, by length
    // and not up to a terminator.
    std::unique_ptr<char16_t, MemDeleter> loaded(LoadTextFileW(path.c_str(), &length));
    if (!loaded) {
        state.ReportError(kMsgCouldNotOpen.kind, -1, kMsgCouldNotOpen.code, kMsgCouldNotOpen.text,
                          path.c_str());
        return -2;
    }
    text.assign(loaded.get(), length);
    return 1;
}

std::optional<std::u16string> GetAttributeEither(const MarkupReader& reader, const char16_t* first,
                                                 const char16_t* second) {
    // A first attribute that is present hides the second even if its value later proves
    // unreadable.
    if (auto value = reader.GetAttribute(first)) return value;
    return reader.GetAttribute(second);
}

// Given words replace the passed style as a whole and are not added to it.
std::uint32_t ReadFontStyleAttribute(const MarkupReader& reader, std::uint32_t style) {
    const auto words = GetAttributeEither(reader, u"fontstyle", u"style");
    return words ? ParseFontStyle(words->c_str()) : style;
}

// Looks for "jis" anywhere in the code page name, ignoring case, so "shift_jis" matches. An unset
// variable means no.
int UsesShiftJis(MmlMediaInput& input) {
    const char16_t* codepage = input.State()->Variables().GetText(u"media.flash.codepage");
    return codepage != nullptr && StrFindNoCaseW(codepage, u"jis") != nullptr ? 1 : 0;
}

// Gets the current tag's content without moving the caller's cursor: it works on a pushed copy
// that is dropped whether or not the end tag is found. `out` is left alone on failure.
bool ContentToEndTag(MarkupReader& reader, std::u16string_view endName, int decode,
                     std::u16string& out) {
    const MarkupCursor* top = reader.TopCursor();
    // The end name must be a slash and at least one more unit. The slash is not copied, so at most
    // kMarkupNameUnits - 1 units are written into the name.
    if (top == nullptr || !top->hasContent_ || endName.size() < 2 ||
        endName.size() > kMarkupNameUnits) {
        return false;
    }
    // The reader finds the close tag of the top cursor's name: stand in a cursor of that name.
    MarkupCursor named = *top;
    // Cleared first because the new name may be shorter: "text" written over "textfield" would
    // otherwise still read "textfield".
    named.name_.fill(u'\0');
    std::copy(endName.begin() + 1, endName.end(), named.name_.begin());
    if (!reader.PushCursor(&named)) return false;
    std::optional<std::u16string> content = reader.GetContentToCloseTag(decode);
    reader.DropCursor();
    if (!content) return false;
    out = std::move(*content);
    return true;
}

void SkipToEndTag(MarkupReader& reader, std::u16string_view endName) {
    std::u16string content;
    // Makes sure the end tag exists before moving. Without this check the loop below would run
    // through the rest of the markup when the tag is never closed.
    if (!ContentToEndTag(reader, endName, 0, content)) return;
    std::u16string name;
    // Passes over the tags inside the content until the end tag is the one just read, which leaves
    // the reader right behind it.
    while (reader.SeekTag(&name, nullptr, nullptr, nullptr, 0) != nullptr) {
        if (StrEqualNoCaseW(name.c_str(), std::u16string(endName).c_str())) return;
    }
}

// Places the character with the attributes of the current tag, such as those of the text tag
// itself. With no current tag nothing is placed.
void PlaceTextCharacter(MmlMediaInput& input, std::int32_t id) {
    MarkupReader& reader = input.Reader();
    const MarkupCursor* top = reader.TopCursor();
    if (top == nullptr) return;
    MarkupCursor tag = *top;
    // Marks the copy as having no content, so ParsePlace does not take the text for its own; the
    // original cursor stays as it was for the caller's skip to the end tag.
    tag.hasContent_ = 0;
    if (!reader.PushCursor(&tag)) return;
    ParsePlace(input, id, -1, -1, kPlaceNoSizeFit);
    reader.DropCursor();
}

// Ties the tag names to their parse functions, so it has to run before markup with these tags is
// parsed.
void RegisterTextTags() {
    RegisterMmlTag(u"font", ParseFont);
    RegisterMmlTag(u"defaulttext", ParseDefaultText);
    RegisterMmlTag(u"text", ParseText);
    RegisterMmlTag(u"textfield", ParseTextField);
}

}  // namespace quenvar
