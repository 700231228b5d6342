// The markup input that also expands data-driven tags (AutoMedia, AutoImage, AutoMovieClip,
// Chart, _Chart) into generated markup, compiled into a new clip placed where the tag stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/chart/chart_context.h"
#include "engine/chart/text_measure.h"
#include "engine/core/rect.h"
#include "engine/markup/mml_media_input.h"

namespace quenvar {

class AutoMediaInput : public MmlMediaInput, public ChartTextMeasure {
public:
    AutoMediaInput() = default;
    ~AutoMediaInput() override = default;

    int DispatchMmlTag(const std::u16string& name) override;

    // The tag handlers: 1, or 0 when the compile of this source must stop.
    int ParseAutoMedia(int mode);  // 1 AutoMedia, 2 AutoImage, 3 AutoMovieClip
    int ParseChart();
    int ExpandChartDefinition();

    // Bounds (twips) of the text in the font at `height` twips; the font is registered in the
    // dictionary once per name, style and charset. 0 when the font cannot be had or a character
    // cannot be measured.
    int CalcTextBounds(const char16_t* fontName, std::uint32_t style, std::int32_t charset,
                       std::u16string_view text, std::uint32_t height, Rect& out);
    int MeasureText(std::u16string_view fontName, std::uint32_t style, std::u16string_view text,
                    std::uint32_t height, Rect& out) override;
    int MeasureWrappedText(std::u16string_view fontName, std::uint32_t style,
                           std::u16string_view text, std::uint32_t height, std::int32_t width,
                           Rect& out) override;

    // Compiles generated markup into a new clip placed with this tag's placement attributes;
    // 1, or 0 after `noClip`, `noEntry` or `failed` was reported. The markup is read where it
    // lies (a large chart's is not copied).
    int CompileGenerated(const std::u16string& markup, const char16_t* name,
                         const MarkupMessage& noClip, const MarkupMessage& noEntry,
                         const MarkupMessage& failed);

    // The frame and axis kept from the last complete _Chart tag.
    ChartContext& Context() { return context_; }

private:
    // Asks the compile's progress check once in many measures.
    void AskProgress();

    ChartContext context_;
    std::uint32_t measures_ = 0;
};

// Makes the include functions read expanding sources with an AutoMediaInput.
void InstallChartExpansion();

}  // namespace quenvar
