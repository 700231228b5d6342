// Dispatch of the data-driven tags, the compile-and-place step their expanders share, and the
// text measuring of the chart layout.
#include "engine/chart/auto_media_input.h"

#include <memory>

#include "engine/chart/chart_expander.h"
#include "engine/core/compile_state.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"
#include "engine/markup/media_compile.h"
#include "engine/markup/place_tags.h"
#include "engine/markup/text_fit.h"
#include "engine/markup/text_tags.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/rich_text_layout.h"
#include "engine/movie/rich_text_runs.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace quenvar {
namespace {

std::unique_ptr<MmlMediaInput> NewAutoMediaInput() {
    return std::make_unique<AutoMediaInput>();
}

}  // namespace

void InstallChartExpansion() {
    SetExpandingInputFactory(&NewAutoMediaInput);
}

int AutoMediaInput::DispatchMmlTag(const std::u16string& name) {
    const int result = MmlMediaInput::DispatchMmlTag(name);
    if (result != kTagUnknown) return result;
    if (name.empty() || name[0] == u'/') return kTagUnknown;
    int handled = -1;
    const char16_t* tag = name.c_str();
    if (StrEqualNoCaseW(tag, u"_chart")) {
        handled = ExpandChartDefinition();
    } else if (StrEqualNoCaseW(tag, u"automedia")) {
        handled = ParseAutoMedia(1);
    } else if (StrEqualNoCaseW(tag, u"autoimage")) {
        handled = ParseAutoMedia(2);
    } else if (StrEqualNoCaseW(tag, u"automovieclip")) {
        handled = ParseAutoMedia(3);
    } else if (StrEqualNoCaseW(tag, u"chart")) {
        handled = ParseChart();
    } else if (StrEqualNoCaseW(tag, u"_chartelements")) {
        handled = ChartExpander::ReadPendingElements(*this);
    }
    if (handled < 0) return kTagUnknown;
    return handled == 0 ? kTagFailed : kTagHandled;
}

int AutoMediaInput::ExpandChartDefinition() {
    ChartExpander expander(*this);
    expander.Run();
    return 1;
}

int AutoMediaInput::CompileGenerated(const std::u16string& markup, const char16_t* name,
                                     const MarkupMessage& noClip, const MarkupMessage& noEntry,
                                     const MarkupMessage& failed) {
    auto clip = std::make_unique<MovieClipBin>();
    std::int32_t id = -1;
    DictionaryEntry* entry = nullptr;
    const int added = Dictionary()->AddBin(clip, 0, &id, &entry);
    if (added != kAddBinAdded) {
        ReportMessage(added == kAddBinOutOfMemory ? noClip : noEntry);
        return 0;
    }
    if (!ParseMMLMedia(0, markup.c_str(), name, nullptr, 0, nullptr, UnitScale(), 0, entry,
                       *Dictionary(), *State())) {
        ReportMessage(failed);
        Dictionary()->DiscardEntryBin(entry);
        return 0;
    }
    ParsePlace(*this, id, -1, -1, 0);
    return 1;
}

int AutoMediaInput::CalcTextBounds(const char16_t* fontName, std::uint32_t style,
                                   std::int32_t charset, std::u16string_view text,
                                   std::uint32_t height, Rect& out) {
    // The same font a text tag of that face would use, so the movie carries it once.
    const TextFont font = FindOrCreateTextFont(*this, fontName, style, charset);
    if (font.font == nullptr) return 0;
    return MeasureTextBounds(*font.font, text, height, 1, out);
}

void AutoMediaInput::AskProgress() {
    // A layout of many labels measures them over and over: it cannot stop half way, but the
    // progress is asked now and then all the same (how far is not known), so that a window
    // waiting for the chart answers, and a stop asked for takes hold once the layout is done.
    constexpr std::uint32_t kMeasuresBetweenChecks = 64;
    if (++measures_ % kMeasuresBetweenChecks == 0 && State() != nullptr) State()->KeepGoing(-1);
}

int AutoMediaInput::MeasureText(std::u16string_view fontName, std::uint32_t style,
                                std::u16string_view text, std::uint32_t height, Rect& out) {
    AskProgress();
    // Labels without a font of their own are set in the default text font.
    const std::u16string name(fontName.empty() ? std::u16string_view(DefaultFontName()) : fontName);
    if (name.empty()) return 0;
    return CalcTextBounds(name.c_str(), style, -1, text, height, out);
}

int AutoMediaInput::MeasureWrappedText(std::u16string_view fontName, std::uint32_t style,
                                       std::u16string_view text, std::uint32_t height,
                                       std::int32_t width, Rect& out) {
    AskProgress();
    const std::u16string name(fontName.empty() ? std::u16string_view(DefaultFontName()) : fontName);
    if (name.empty()) return 0;
    const TextFont font = FindOrCreateTextFont(*this, name, style, -1);
    if (font.font == nullptr) return 0;
    // The label as the frame's text tag reads it: escaped text.
    const std::u16string copy(text);
    const std::unique_ptr<char16_t, MemDeleter> escaped(XMLEscapeDupW(copy.c_str()));
    TextBin laidOut;
    RichTextLayoutReport report;
    if (escaped == nullptr ||
        !LayOutColumnText(*this, *font.font, escaped.get(), static_cast<std::int32_t>(height),
                          width, kAlignCenter, laidOut, report)) {
        return 0;
    }
    if (laidOut.IsBoundsEmpty()) return 0;
    out = laidOut.GetBounds();
    return 1;
}

}  // namespace quenvar
