// What the chart layout's steps share to measure their labels: sizes in twips, the union of
// measured rectangles, the widest word of a label and the room a wrapped label takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chart/chart_state.h"
#include "engine/chart/text_measure.h"
#include "engine/core/rect.h"

namespace quenvar::chart_text {

// Labels the published movie draws fewer pixels high than this would not be read: past it
// texts are turned, shortened or drawn only every n-th, never set smaller.
constexpr double kSmallestLabelPixels = 8.0;

// The smallest size (units) a label set at `font` units may shrink to: what the published
// movie, drawing `textScale` pixels a unit (1 when not positive), draws kSmallestLabelPixels
// high; never more than the font itself.
double SmallestLabelSize(double font, double textScale);

// The same as a share of the font: 1 for a font that is not positive.
double SmallestLabelFactor(double font, double textScale);

// Raises the label fonts that the published movie would draw fewer than kSmallestLabelPixels
// high (frame, legend and element fonts) to that size: smaller, no person reads them, and the
// labels thin out or are left out instead.
void RaiseFontsToReadable(ChartState& s);

// A label is laid out no further than the chart can show it: a glyph at the smallest readable
// size takes at least a pixel across and kSmallestLabelPixels down, so no label shows more
// glyphs than the chart's `width` x `height` units (at `textScale` pixels a unit, 1 when not
// positive) hold. The most UTF-16 units of a label, never fewer than kLeastLabelUnits (a tiny
// chart still names its rows whole) nor more than kMostLabelUnits.
inline constexpr std::size_t kLeastLabelUnits = 1024;
inline constexpr std::size_t kMostLabelUnits = 65536;
std::size_t MostLabelUnits(double width, double height, double textScale);

// The start of `text` of at most `units` UTF-16 units, never cut between the halves of a pair.
std::u16string_view LabelStart(std::u16string_view text, std::size_t units);

// A size in twips rounded to a whole one, 0 when not positive, at most 65,535.
std::uint32_t TwipsOf(double size);

// A column width in twips rounded to a whole one, at least 1.
std::int32_t TwipsWidth(double twips);

// The union of the measured rectangles, or nothing when none could be measured.
struct Measured {
    bool any = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double widthSum = 0, heightMax = 0;

    void Add(const Rect& r);
};

// Measures `text` in the chart's font at `height` twips; 0 when it cannot be measured.
int Measure(ChartTextMeasure& measure, const ChartState& state, std::u16string_view text,
            std::uint32_t height, Rect& out);

// The room (twips) the widest blank-separated word of `text` takes on a line, the words a
// line never breaks inside: its measured width, which `whole` is for a text of one word, and
// the side bearings its glyphs' advances add.
double WidestWord(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                  std::uint32_t font, double whole);

// How much taller (twips) the label grows when set in a column `width` twips wide than on one
// line, whose glyphs reach down to `bottom` (its measured ymax): the room of the lines it wraps
// into. Both lay out from the same first baseline.
double WrappedExtra(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                    std::uint32_t font, std::int32_t width, double bottom);

// The longest start of `text` that a column `width` twips wide sets without breaking a word
// and with at most `extraMost` twips more than one line: the text itself, or its first words
// (at least `leastWords` of them) ended with "…"; empty when not even those stand so.
std::u16string Shortened(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                         std::uint32_t font, std::int32_t width, double extraMost,
                         std::size_t leastWords = 1);

// The room (twips) the first `words` words of `text` and an ellipsis take on a line; 0 when
// they cannot be measured.
double StartShortened(ChartTextMeasure& measure, const ChartState& s, std::u16string_view text,
                      std::uint32_t font, std::size_t words = 1);

// For each of `texts`, how many of its first words tell it apart from every other text that
// reads otherwise: one more than the most it shares at its start with another, and at most all
// of its words (a text that starts another is told apart only whole). Two texts shortened to
// their telling words never read alike.
std::vector<std::size_t> TellingWords(std::span<const std::u16string> texts);

}  // namespace quenvar::chart_text
