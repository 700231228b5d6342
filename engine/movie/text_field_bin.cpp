/*
 * Stores the settings of a text field and prints them. Setters for font, colour, length, layout
 * and text also raise a bit in flags, and Dump goes by those bits to decide which values to show.
 * Font ids share one list whose front entry is the base font, and CollectReferencedIds reports
 * that whole list. ParseAlignWord stands apart and maps an alignment word to its constant.
 */
#include "engine/movie/text_field_bin.h"

#include <algorithm>

#include "engine/core/strings.h"
#include "engine/core/text_strings.h"
#include "engine/movie/listing_text.h"

namespace quenvar {

TextFieldBin::TextFieldBin() : VisualBin(BinKind::kTextField) {
    fontIds_.reserve(16);
    Clear();
}

TextFieldBin::~TextFieldBin() {
    Clear();
}

void TextFieldBin::Clear() {
    VisualBin::Clear();
    flags = 0;
    variableName_.reset();
    text_.reset();
    colorHasAlpha_ = 0;
}

void TextFieldBin::SetFont(std::uint32_t fontId, std::uint32_t height) {
    // The base font occupies the front entry. An id already there is overwritten, while the
    // entries behind it stay.
    if (fontIds_.empty()) {
        fontIds_.push_back(fontId);
    } else {
        fontIds_.front() = fontId;
    }
    fontHeight_ = height;
    flags |= kEditHasFont;
}

int TextFieldBin::AddUsedFont(std::uint32_t fontId) {
    // A linear search keeps an added id from appearing twice; a known id still returns 1.
    if (std::find(fontIds_.begin(), fontIds_.end(), fontId) == fontIds_.end()) {
        fontIds_.push_back(fontId);
    }
    return 1;
}

void TextFieldBin::SetColor(std::uint32_t color, int hasAlpha) {
    if (hasAlpha == 0) {
        // Without alpha the colour is made opaque: 0x336699 is stored as 0xff336699. The alpha
        // mark follows the latest colour, unlike in TextBin, where it stays set.
        color |= 0xff000000u;
        colorHasAlpha_ = 0;
    } else {
        colorHasAlpha_ = 1;
    }
    color_ = color;
    flags |= kEditHasTextColor;
}

void TextFieldBin::SetMaxLength(std::uint32_t maxLength) {
    maxLength_ = maxLength;
    flags |= kEditHasMaxLength;
}

void TextFieldBin::SetLayout(std::uint32_t align, std::uint32_t leftMargin,
                             std::uint32_t rightMargin, std::uint32_t indent,
                             std::uint32_t leading) {
    align_ = align;
    leftMargin_ = leftMargin;
    rightMargin_ = rightMargin;
    indent_ = indent;
    leading_ = leading;
    flags |= kEditHasLayout;
}

int TextFieldBin::SetVariableName(char* name, int copy) {
    // With copy 0 the field takes ownership of the pointer itself, so the caller must not free it.
    // A null name drops the old one and returns 0.
    variableName_.reset(name != nullptr && copy != 0 ? StrDupA(name) : name);
    return variableName_ != nullptr ? 1 : 0;
}

int TextFieldBin::SetText(char16_t* text, int copy) {
    text_.reset(text != nullptr && copy != 0 ? StrDupW(text) : text);
    // The flag follows the pointer, so a null text also withdraws an earlier one. An empty string
    // is not null and still counts as text.
    if (text_ != nullptr) {
        flags |= kEditHasText;
    } else {
        flags &= ~kEditHasText;
    }
    return text_ != nullptr ? 1 : 0;
}

int TextFieldBin::CollectReferencedIds(IdList& ids) {
    for (const std::uint32_t id : fontIds_) ids.push_back(static_cast<std::int32_t>(id));
    return static_cast<int>(fontIds_.size());
}

void TextFieldBin::Dump(std::FILE* file, int level) {
    const Rect& bounds = GetBounds();
    DumpPrintf(file, level, "TextField flags=0x%04x bounds=(%i,%i - %i,%i)\n", flags, bounds.xmin,
               bounds.ymin, bounds.xmax, bounds.ymax);
    DumpPrintf(file, level, "%s", "");
    if ((flags & kEditHasFont) != 0) {
        // An id of -1 stands for an empty font list.
        DumpPrintf(file, 0, "Font height=%u Base font: id=%i\n", fontHeight_,
                   fontIds_.empty() ? -1 : static_cast<std::int32_t>(fontIds_.front()));
    }
    if ((flags & kEditHTML) != 0) {
        DumpPrintf(file, level, "HTML Used Fonts: ");
        // The base font is listed here too, as it shares the list.
        for (const std::uint32_t id : fontIds_) DumpPrintf(file, 0, "id=%u, ", id);
        DumpPrintf(file, 0, "\n");
    }
    DumpPrintf(file, level, "%s", "");
    if ((flags & kEditHasTextColor) != 0) DumpPrintf(file, 0, "Color: %x, ", color_);
    if ((flags & kEditHasMaxLength) != 0) DumpPrintf(file, 0, "MaxLength: %u", maxLength_);
    DumpPrintf(file, 0, "\n");
    if ((flags & kEditHasLayout) != 0) {
        DumpPrintf(file, level,
                   "LayoutAlign=%x, LayoutLeftAlign=%u, LayoutLeftAlign=%u, LayoutIndent=%u, "
                   "LayoutLeading=%u\n",
                   align_, leftMargin_, rightMargin_, indent_, leading_);
    }
    static constexpr struct {
        std::uint32_t flag;
        const char* word;
    } kWords[] = {
        {kEditReadOnly, "ReadOnly, "},       {kEditPassword, "Password, "},
        {kEditMultiLine, "MultiLine, "},     {kEditWordWrap, "WordWrap, "},
        {kEditUseOutlines, "UseOutlines, "}, {kEditHTML, "HTML, "},
        {kEditBorder, "Border, "},           {kEditNoSelect, "NoSelect, "},
        {kEditAutoSize, "AutoSize, "},
    };
    DumpPrintf(file, level, "%s", "");
    // Words appear in table order, whatever order the flags were set in.
    for (const auto& entry : kWords) {
        if ((flags & entry.flag) != 0) DumpPrintf(file, 0, "%s", entry.word);
    }
    DumpPrintf(file, 0, "\n");
    // A field without a variable name says so explicitly.
    DumpPrintf(file, level, "Name: %s\n",
               variableName_ != nullptr ? variableName_.get() : "(null)");
    // Tests the flag that SetText keeps in step with the pointer, so a field without text prints
    // no line for it.
    if ((flags & kEditHasText) != 0) {
        DumpPrintf(file, level, "Text: %s\n", ListingText(text_.get()).c_str());
    }
}

// Looks for fragments, so "cent" matches both "center" and "centre". The tests run in order and
// the first hit wins: a text holding "right" and "center" gives right. Null and unknown words fall
// back to left.
std::uint32_t ParseAlignWord(const char16_t* text) {
    if (text == nullptr) return kAlignLeft;
    if (StrFindNoCaseW(text, u"rig") != nullptr) return kAlignRight;
    if (StrFindNoCaseW(text, u"cent") != nullptr) return kAlignCenter;
    if (StrFindNoCaseW(text, u"just") != nullptr) return kAlignJustify;
    return kAlignLeft;
}

}  // namespace quenvar
