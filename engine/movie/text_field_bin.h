// The edit-text character: a text box whose content the player keeps, that may bind to a script
// variable and let the user type. Its properties are kept in the shape of the SWF edit-text
// definition; its fonts are FontBins referred to by dictionary id.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/memory.h"
#include "engine/movie/visual_bin.h"

namespace quenvar {

// EditTextFlags, in the bit order of the SWF edit-text flags.
inline constexpr std::uint32_t kEditHasFont = 0x1;
inline constexpr std::uint32_t kEditHasMaxLength = 0x2;
inline constexpr std::uint32_t kEditHasTextColor = 0x4;
inline constexpr std::uint32_t kEditReadOnly = 0x8;
inline constexpr std::uint32_t kEditPassword = 0x10;
inline constexpr std::uint32_t kEditMultiLine = 0x20;
inline constexpr std::uint32_t kEditWordWrap = 0x40;
inline constexpr std::uint32_t kEditHasText = 0x80;
inline constexpr std::uint32_t kEditUseOutlines = 0x100;
inline constexpr std::uint32_t kEditHTML = 0x200;
inline constexpr std::uint32_t kEditBorder = 0x800;
inline constexpr std::uint32_t kEditNoSelect = 0x1000;
inline constexpr std::uint32_t kEditHasLayout = 0x2000;
inline constexpr std::uint32_t kEditAutoSize = 0x4000;

// Alignment values.
inline constexpr std::uint32_t kAlignLeft = 0;
inline constexpr std::uint32_t kAlignRight = 1;
inline constexpr std::uint32_t kAlignCenter = 2;
inline constexpr std::uint32_t kAlignJustify = 3;

class TextFieldBin : public VisualBin {
public:
    TextFieldBin();
    ~TextFieldBin() override;

    // Flags 0, no name, no text; the font list stays.
    void Clear() override;
    // Every font id of the list; their count.
    int CollectReferencedIds(IdList& ids) override;
    void Dump(std::FILE* file, int level) override;

    // The base font (first id of the list) and height; sets HasFont.
    void SetFont(std::uint32_t fontId, std::uint32_t height);
    // Appends the id unless listed; 1.
    int AddUsedFont(std::uint32_t fontId);
    // Without `hasAlpha` the alpha byte becomes 0xff. Sets HasTextColor.
    void SetColor(std::uint32_t color, int hasAlpha);
    void SetMaxLength(std::uint32_t maxLength);
    void SetLayout(std::uint32_t align, std::uint32_t leftMargin, std::uint32_t rightMargin,
                   std::uint32_t indent, std::uint32_t leading);
    // A copy of the text, or (copy 0) the MemAlloc text taken over. 1 when a name is set.
    int SetVariableName(char* name, int copy);
    int SetVariableName(const char* name) { return SetVariableName(const_cast<char*>(name), 1); }
    // The same for the initial text; sets HasText when a text is set, else clears it.
    int SetText(char16_t* text, int copy);
    int SetText(const char16_t* text) { return SetText(const_cast<char16_t*>(text), 1); }

    std::uint32_t flags = 0;  // EditTextFlags; property bits are set directly by the compilers

    const char* VariableName() const { return variableName_.get(); }
    const char16_t* Text() const { return text_.get(); }
    std::span<const std::uint32_t> FontIds() const { return fontIds_; }
    std::uint32_t Color() const { return color_; }
    int ColorHasAlpha() const { return colorHasAlpha_; }
    std::uint32_t FontHeight() const { return fontHeight_; }
    std::uint32_t MaxLength() const { return maxLength_; }
    std::uint32_t Align() const { return align_; }
    std::uint32_t LeftMargin() const { return leftMargin_; }
    std::uint32_t RightMargin() const { return rightMargin_; }
    std::uint32_t Indent() const { return indent_; }
    std::uint32_t Leading() const { return leading_; }

private:
    std::unique_ptr<char, MemDeleter> variableName_;
    std::unique_ptr<char16_t, MemDeleter> text_;
    std::vector<std::uint32_t> fontIds_;
    std::uint32_t color_ = 0;
    int colorHasAlpha_ = 0;
    std::uint32_t fontHeight_ = 0;
    std::uint32_t maxLength_ = 0;
    std::uint32_t align_ = kAlignLeft;
    std::uint32_t leftMargin_ = 0;
    std::uint32_t rightMargin_ = 0;
    std::uint32_t indent_ = 0;
    std::uint32_t leading_ = 0;
};

// kAlignRight for "rig", else kAlignCenter for "cent", else kAlignJustify for "just", else
// kAlignLeft; substrings without case.
std::uint32_t ParseAlignWord(const char16_t* text);

}  // namespace quenvar
