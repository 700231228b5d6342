// The drawing-command interpreter of <Shape> (and of glyph outlines): child tags such as
// <rect>, <line>, <fillcolor> draw into a ShapeBin. Coordinates are markup units turned into
// twips by the caller's scale, floor(v x scale + 0.5).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/markup_reader.h"
#include "engine/markup/markup_messages.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {

class MovieDictionary;

// What the commands need of the markup input that runs them.
class ShapeCommandHost {
public:
    virtual ~ShapeCommandHost() = default;
    // 1 when the tag is a conditional (If, Else, SkipTo, ...) that the input handled, or a tag
    // that a false branch swallows; 0 when it goes on as a command.
    virtual int HandleShapeConditional(const std::u16string& name) = 0;
    // Reports a message with the current line; `args` fill the message's text.
    virtual void VReportShapeMessage(const MarkupMessage& message, std::va_list args) = 0;
    // 1 when unknown tags are reported.
    virtual int WarnUnknownShapeTags() const = 0;
    // The colour of the default 1-twip outline (0xAARRGGBB; it is drawn opaque).
    virtual std::uint32_t DefaultLineColor() const = 0;
    // The dictionary in which <fillbitmap id> finds its bitmap; null when none.
    virtual MovieDictionary* ShapeDictionary() = 0;
    // Defines a bitmap from the image attributes of the current tag (as the image tag does) for
    // a <fillbitmap> that names none; its id, or -1 when none could be made (reported).
    virtual std::int32_t DefineFillBitmap(MarkupReader& reader) = 0;

    // The message is taken by value: va_start needs a parameter that is not a reference.
    void ReportShapeMessage(MarkupMessage message, ...);
};

// DispatchShapeCommand results.
inline constexpr int kShapeCommandsFailed = 0;
inline constexpr int kShapeCommandsEnded = 1;  // the end tag of the element was met
inline constexpr int kShapeCommandsAtEnd = 2;  // the text ended without it

// Runs the commands inside `elementName` (matched without case). When the reader's current
// tag is not that element, the next one is sought first (none: 0). Conditionals go to the
// host; other end tags are ignored; unknown tags are skipped with warning 30. Afterwards a
// shape whose bounds are still empty gets zero bounds.
int DispatchShapeCommand(MarkupReader& reader, ShapeBin& shape, const char16_t* elementName,
                         double scale, ShapeCommandHost& host);

// Runs one drawing command on the reader's current tag; 1, or 2 when the name is not a
// command (nothing drawn, nothing reported).
int RunShapeCommand(MarkupReader& reader, ShapeBin& shape, std::u16string_view name, double scale,
                    ShapeCommandHost& host);

// A length in markup units as whole twips: floor(v x scale + 0.5), kept inside +-2^30.
std::int32_t ShapeUnitsToTwips(double value, double scale);

// The numbers of an 8-bit point list: blanks, a number, blanks and exactly one separator
// character of any kind, again and again; blanks alone never separate two numbers.
std::vector<double> ReadPointList(std::string_view text);

// A bitmap or gradient placement box: "pos(x, y)", "size(w, h)" and "angle(degrees)" in any
// order, each optional.
struct MapBox {
    double x = 0.0;
    double y = 0.0;
    double width = 100.0;
    double height = 100.0;
    double angle = 0.0;
    bool hasAngle = false;
};
MapBox ParseMapBox(std::string_view text);

// Reads the control points of a gradient ("0 #ff0000, 100 #0000ff"): at most 8 records, and
// whether a colour carried alpha. 1; 0 when a colour cannot be read; -1 when there are none.
int ParseGradientControl(std::string_view text, std::vector<GradientRecord>& records,
                         int& hasAlpha);

}  // namespace quenvar
