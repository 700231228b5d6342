// How the chart layout measures label texts: through the compile's fonts in a real expansion,
// through fixed metrics in tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/rect.h"

namespace quenvar {

class ChartTextMeasure {
public:
    virtual ~ChartTextMeasure() = default;
    // Bounds of the text in twips (xmin, xmax, ymin, ymax) at `height` twips; 0 when it cannot
    // be measured.
    virtual int MeasureText(std::u16string_view fontName, std::uint32_t style,
                            std::u16string_view text, std::uint32_t height, Rect& out) = 0;
    // Bounds of the text laid out as a text tag lays it out in a column `width` twips wide,
    // its lines broken between words; 0 when it cannot be laid out.
    virtual int MeasureWrappedText(std::u16string_view fontName, std::uint32_t style,
                                   std::u16string_view text, std::uint32_t height,
                                   std::int32_t width, Rect& out) = 0;
};

}  // namespace quenvar
