// Line breaking of rich-text runs inside layout rectangles, and setting the lines with a
// TextBin's drawing commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/rect.h"
#include "engine/movie/rich_text_runs.h"

namespace quenvar {

class CompileState;
class MarkupReader;
class MovieDictionary;
class TextBin;

// Code of the warning about a character that neither the font nor its default glyph serves.
inline constexpr std::int32_t kMissingGlyphWarningCode = 1099;

// Width of a line that no rectangle bounds.
inline constexpr std::int32_t kUnboundedLineWidth = 0x7fffffff;

// The horizontal span for a line whose top is at `y`: the union of the rectangles that hold y,
// else the next rectangle below (y moves down to its top); with neither, x and width keep
// their values.
void FindFreeSpan(std::span<const Rect> areas, std::int32_t& y, std::int32_t& x,
                  std::int32_t& width);

// Sets runs [first, last] as one line on `baseline` starting at `x`, aligned by `align` within
// `freeSpace` twips of room. 1, 0 when the TextBin refuses a run.
int EmitTextLine(std::int32_t baseline, std::int32_t x, std::int32_t freeSpace, std::uint32_t align,
                 const TextStyle& startStyle, std::span<const RichTextRun> runs, std::size_t first,
                 std::size_t last, TextBin& text);

// What a layout made of its text, for callers that fit a text to its room.
struct RichTextLayoutReport {
    std::int32_t lines = 0;
    // A word wider than its line was cut inside.
    bool wordCut = false;
    // Twips from the first line's top to the last line's baseline plus its descent.
    std::int32_t bottom = 0;
};

// Reads the rich text after the reader's top tag up to `endTag` (see ParseRichTextRuns), breaks
// it into lines inside `areas` (none: one unbounded line per paragraph) and sets it into
// `text`. With `baselineOrigin` the first baseline lies at the first line's top instead of one
// ascent below it. A character that no glyph serves is reported (warning 12) and left out.
// `report`, when given, receives the lines' count and extent. 1, 0 when `initial` has no font
// or the TextBin refuses a line.
int LayoutRichText(MarkupReader& reader, std::u16string_view endTag, TextBin& text,
                   const TextStyle& initial, std::span<const Rect> areas, int baselineOrigin,
                   int htmlSizes, double scale, MovieDictionary& dictionary, CompileState& state,
                   RichTextLayoutReport* report = nullptr);

}  // namespace quenvar
