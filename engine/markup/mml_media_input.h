// The media input that compiles MML markup: a pre-pass loads variables and data sets, then every
// tag goes, in document order, through the conditionals and the tag dispatch to its handler.
//
// Tag handlers are plain functions of the input (see mml_tag_registry.h); they read the current
// tag through Reader(), write into TargetClip() and Dictionary(), and report through
// ReportMessage, which adds the line (and the #line source) to the text.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/bin.h"
#include "engine/core/int_hash_set.h"
#include "engine/core/markup_reader.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/media_input.h"

namespace quenvar {

// Longest stop tag, skip-to label and #line location, in units.
inline constexpr std::size_t kMaxStopTagUnits = 47;
inline constexpr std::size_t kMaxSkipLabelUnits = 51;
inline constexpr std::size_t kMaxLineLocationUnits = 259;

// DispatchMmlTag results.
inline constexpr int kTagHandled = 1;
inline constexpr int kTagUnknown = 2;
inline constexpr int kTagStop = 0;
inline constexpr int kTagFailed = -1;

// How placements without a position stack up.
struct AutoLayoutState {
    std::int32_t flags = 0;  // 1 vertical, 2 horizontal, 4 an alignment was given
    std::int32_t spacing = 0;
    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    std::int32_t startX = 0;
    std::int32_t startY = 0;
    std::int32_t alignH = -1;  // -1 left, 0 centre, 1 right
    std::int32_t alignV = -1;  // -1 top, 0 centre, 1 bottom
};

// The depths placed since the last clear, in placement order, each once: a clip's end removes them
// last first. Membership is a set so that thousands of placements stay linear.
class PlacedDepthList {
public:
    void Add(std::int32_t depth) {
        if (members_.Insert(depth)) order_.push_back(depth);
    }
    void Remove(std::int32_t depth) {
        if (members_.Erase(depth)) order_.erase(std::find(order_.begin(), order_.end(), depth));
    }
    void Clear() {
        members_.Clear();
        order_.clear();
    }
    const std::vector<std::int32_t>& InOrder() const { return order_; }

private:
    IntHashSet members_;
    std::vector<std::int32_t> order_;
};

class MmlMediaInput : public MediaInput {
public:
    MmlMediaInput();
    ~MmlMediaInput() override;

    void SetScale(double scale) override { unitScale_ = scale; }
    int Reset() override;
    int OpenMemory(const char16_t* text, std::size_t length) override;
    int OpenMemoryA(const char* text, std::size_t length) override;
    int OpenFile(const char16_t* path) override;
    int OpenFileA(const char* path) override;
    int ParseFrame() override;
    int ParseAll() override;
    int Close() override;

    // 1 handled, 2 unknown, 0 stop reading, -1 the handler failed.
    virtual int DispatchMmlTag(const std::u16string& name);
    // 1 handled, 2 not a data tag, -1 a data tag failed.
    virtual int PreScanTag(const std::u16string& name, int& loaded);

    // Reads from a reader the caller keeps.
    int OpenReader(MarkupReader& reader);
    // Reads the tags of `text` as if they stood in place of the current tag: a generated part
    // written while it is read. 1, 0 when the compile of this source must stop.
    int ReadInPlace(std::u16string_view text);
    int OpenText(std::u16string_view text);
    void SetStopTag(const char16_t* name);

    // Messages with the current line: "%ls at line %i", or "%ls in '%ls' at line %i" under #line.
    int ReportError(std::uint8_t kind, std::int32_t code, const char16_t* format, ...);
    template <typename... Args>
    int ReportMessage(const MarkupMessage& message, Args... args) {
        // A dictionary out of ids fails as an allocation would: the message names the limit.
        if (message.code == kOutOfMemoryCode && PublicIdsUsedUp()) return ReportOutOfIds();
        return ReportError(message.kind, message.code, message.text, args...);
    }

    // Whether the movie's dictionary has handed out every public id; the message saying so.
    bool PublicIdsUsedUp() const;
    int ReportOutOfIds();

    void AddDepthName(const char* name, std::int32_t depth);
    int FindDepthName(const char* name, std::int32_t& depth) const;

    // State the tag handlers share.
    MarkupReader& Reader() { return *reader_; }
    // The button being defined, which the input owns until </Button> takes it back.
    Bin* Button() const { return button_.get(); }
    void SetButton(std::unique_ptr<Bin> button) { button_ = std::move(button); }
    std::unique_ptr<Bin> TakeButton() { return std::move(button_); }
    std::uint32_t& ButtonStates() { return buttonStates_; }
    bool InButton() const { return button_ != nullptr; }
    bool DefinitionsOnly() const { return (includeFlags_ & kIncludeDefinitionsOnly) != 0; }
    std::int32_t& OriginX() { return originX_; }
    std::int32_t& OriginY() { return originY_; }
    std::vector<std::pair<std::int32_t, std::int32_t>>& OriginStack() { return originStack_; }
    PlacedDepthList& PlacedDepths() { return placedDepths_; }
    std::vector<std::int32_t>& MaskDepths() { return maskDepths_; }
    std::vector<std::int32_t>& BaseDepths() { return baseDepths_; }
    AutoLayoutState& ClipLayout() { return clipLayout_; }
    AutoLayoutState& ButtonLayout() { return buttonLayout_; }
    AutoLayoutState& CurrentLayout() { return InButton() ? buttonLayout_ : clipLayout_; }
    void SetPendingFrameEnd() { pendingFrameEnd_ = 1; }

    // Tag handlers of this input's own tags (mml_clip_tags.cpp, mml_data_tags.cpp).
    int ParseMedia();
    int ParseEndMedia();
    int ParseEndFrame();
    int ParseLabel();
    int ParseMovieClip();
    int ParseInclude();
    int ParseOrigin();
    int ParseEndOrigin();
    int ParseAutoLayout();
    int ParseVar(int& loaded);
    int ParseDataSet(int& loaded);
    int ParseXMLDataSet(int& loaded);
    // <Let> and <MeasureText> (mml_fit_tags.cpp): pre-pass tags that name values for the rest
    // of the document.
    int ParseLet(int& loaded);
    int ParseMeasureText(int& loaded);

    // The current tag's attribute expanded over the variables as they stand now, so that a
    // pre-pass tag sees the values the ones before it set.
    std::optional<std::u16string> ExpandedAttribute(const char16_t* name);
    // Sets a variable for this document only: its former value, or its absence, comes back when
    // the input ends, so that the next compile expands the document afresh.
    int SetDocumentVariable(std::u16string_view name, std::u16string_view value);

protected:
    int CallHandler(const std::u16string& name);

private:
    int PreScan();
    int ParseTags(std::uint32_t frameLimit);
    int HandleConditional(const std::u16string& name);
    void ParseIf();
    void ParseElse();
    void ParseEndIf();
    void ParseSkipTo();
    void ParseSkipLabel();
    void ParseLineDirective();
    int ExpandInto(std::u16string_view text, std::u16string& out);
    int VReportError(std::uint8_t kind, std::int32_t code, const char16_t* format,
                     std::va_list args);
    // Reads the content of a data tag from `src` or the tag itself; 1, 0 after a message.
    int ReadSourceText(const std::u16string& src, std::u16string& text);

    std::unique_ptr<MarkupReader> ownedReader_;
    MarkupReader* reader_ = nullptr;
    std::u16string stopTag_;
    std::unique_ptr<Bin> button_;
    std::uint32_t buttonStates_ = 0;
    std::int32_t originX_ = 0;
    std::int32_t originY_ = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> originStack_;
    PlacedDepthList placedDepths_;
    std::vector<std::int32_t> maskDepths_;
    std::vector<std::int32_t> baseDepths_;
    std::vector<std::pair<std::uint32_t, std::int32_t>> depthNames_;
    std::int32_t ifDepth_ = 0;
    std::int32_t skipLevel_ = -1;
    std::u16string skipToLabel_;
    std::int32_t lineNumber_ = 0;
    std::int32_t lineAtDirective_ = 0;
    std::u16string lineLocation_;
    int pendingFrameEnd_ = 0;
    // The conditionals run in the pre-pass too; their warnings are given once, in the main pass.
    int preScanning_ = 0;
    int warnUnknownTags_ = 1;
    AutoLayoutState clipLayout_;
    AutoLayoutState buttonLayout_;
    // The document is expanded only after the pre-pass (see OpenMemory).
    bool expandAfterPreScan_ = false;
    // Whether the text read holds a tag the pre-pass acts on, when a look at it before it was
    // read told (so the pre-pass does not look again).
    std::optional<bool> holdsPreScanTags_;
    // Variables of this document with the values they had before it set them.
    std::vector<std::pair<std::u16string, std::optional<std::u16string>>> documentVariables_;
};

}  // namespace quenvar
