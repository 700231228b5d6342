/*
 * Turns the tags inside a shape element into calls on a ShapeBin. DispatchShapeCommand steps the
 * reader from tag to tag, offers each one to the host as a conditional, and passes the rest to
 * RunShapeCommand, which picks a handler by name. A handler reads its attributes from the current
 * tag, converts units to twips or fixed-point matrix terms, and then draws or sets a style. It
 * validates first, so a tag with unusable attributes is dropped, usually with a message, and the
 * walk goes on. Reader, shape and host are borrowed and shared by all the handlers of one shape.
 */
#include "engine/markup/shape_commands.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "engine/core/char_case.h"
#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/tokenizer.h"
#include "engine/markup/mml_attributes.h"
#include "engine/movie/bitmap_bin.h"

namespace quenvar {

using namespace std::string_view_literals;
namespace {

// Pi / 180.
constexpr double kDegreesToRadians = 0.017453292519943295;
// The gradient square of the shape format is 32768 twips on each side.
constexpr double kGradientSquare = 32768.0;
// 2^30. Values held within this magnitude fit a 32-bit integer, which keeps the casts from double
// below defined.
constexpr double kTwipLimit = 1073741824.0;

// Zero is not blank, so a skipping loop stops at the terminator. Bytes above 127 are not blank
// either, whether char is signed or not.
bool IsBlankA(char c) {
    return c >= 1 && c <= 32;
}

// Needs a zero-terminated string. The callers pass pointers into a std::string and must keep that
// string alive while they use the result.
const char* SkipBlanks(const char* p) {
    while (IsBlankA(*p)) ++p;
    return p;
}

// Attribute values go through this before they are searched for words, which makes those words
// case-insensitive.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = CharToLowerA(c);
    return out;
}

// A plain substring test, so one value can hold several words: "nonsmoothed clipped" contains both
// "non" and "clip". The word must be given in lower case.
bool Contains(std::string_view lowerText, std::string_view word) {
    return lowerText.find(word) != std::string_view::npos;
}

// 16.16 fixed point, with the fraction beyond 1/65536 cut off: 1.5 gives 98304. The comparisons
// are negated so that a NaN takes the first branch instead of reaching the cast, which would be
// undefined for it.
std::int32_t ToFixed(double value) {
    const double scaled = value * 65536.0;
    if (!(scaled > -2147483648.0)) return INT32_MIN;
    if (!(scaled < 2147483647.0)) return INT32_MAX;
    return static_cast<std::int32_t>(scaled);
}

// Cuts toward zero, unlike ShapeUnitsToTwips, which rounds: 10.9 gives 10 and -10.9 gives -10. The
// matrix translations use it on values already multiplied by the scale. A NaN gives the lower
// limit.
std::int32_t Truncate(double value) {
    if (!(value > -kTwipLimit)) return static_cast<std::int32_t>(-kTwipLimit);
    if (!(value < kTwipLimit)) return static_cast<std::int32_t>(kTwipLimit);
    return static_cast<std::int32_t>(value);
}

// A trimmed attribute read as one real number; nullopt when missing or not a number.
std::optional<double> ReadNumber(const MarkupReader& reader, const char16_t* name) {
    double value = 0.0;
    if (ReadDoubleAttribute(reader, name, value) != 1) return std::nullopt;
    return value;
}

// The result is a bit set: 1 when the first number was read, 2 for the second, 3 for both. Callers
// treat zero or less as nothing read.
int ReadPair(const MarkupReader& reader, const char16_t* name, double& first, double& second) {
    return ReadDoublePairAttribute(reader, name, first, second);
}

// Both numbers of a pair, or nothing.
bool ReadBothOfPair(const MarkupReader& reader, const char16_t* name, double& x, double& y) {
    return ReadPair(reader, name, x, y) == 3;
}

// A radius pair: one number serves both; "missing" also when the attribute is empty.
bool ReadRadii(const MarkupReader& reader, const char16_t* name, double& rx, double& ry) {
    const int bits = ReadPair(reader, name, rx, ry);
    if (bits <= 0) return false;
    if (bits == 1) ry = rx;
    if (bits == 2) rx = ry;
    return true;
}

// Multiplies radii already read by the optional "scale" pair. A single factor serves both axes:
// radii 10,20 with scale "2" become 20,40. Without a first factor the radii stay as they are, even
// if a second one was given.
void ApplyRadiusScale(const MarkupReader& reader, double& rx, double& ry) {
    double sx = 1.0;
    double sy = 1.0;
    const int bits = ReadPair(reader, u"scale", sx, sy);
    if (bits <= 0 || (bits & 1) == 0) return;
    if (bits == 1) sy = sx;
    rx *= sx;
    ry *= sy;
}

// What a handler needs for one tag. It holds references only, so it must not outlive the
// RunShapeCommand call that builds it. The scale is the number of twips per unit: at 20, a value
// of 2.5 becomes 50.
struct Command {
    ShapeBin& shape;
    const MarkupReader& reader;
    double scale;
    ShapeCommandHost& host;

    std::int32_t Twips(double value) const { return ShapeUnitsToTwips(value, scale); }

    void Warn(const MarkupMessage& message) const { host.ReportShapeMessage(message); }

    // The first drawing of a shape without styles gets a thin outline in the text colour.
    void EnsureDefaultLineStyle() const {
        // Works only before the first edge, so it has to be called ahead of the drawing calls. The
        // handlers call it after their attribute checks, so that a rejected tag does not change
        // the shape's style.
        if (shape.EdgeCount() != 0) return;
        // The alpha byte is forced to 255, which is why the alpha flag can be 0. The width is 1
        // twip.
        shape.SetLineStyle(host.DefaultLineColor() | 0xff000000u, 1, 0);
    }

    std::vector<double> Points(const char16_t* name) const {
        const auto text = reader.GetAttribute8Trimmed(name);
        return text ? ReadPointList(*text) : std::vector<double>{};
    }
};

// A numeric "use" selects an existing palette; a missing or non-numeric one adds a new palette. An
// index that cannot be selected is reported and adds nothing.
int ShapePalette(const Command& cmd) {
    const auto text = cmd.reader.GetAttributeTrimmed(u"use");
    std::int32_t index = 0;
    if (text && ParseIntW(text->c_str(), &index)) {
        // The sign is tested before the cast, since -1 would otherwise turn into 4294967295.
        if (index < 0 || !cmd.shape.SelectPalette(static_cast<std::uint32_t>(index))) {
            cmd.host.ReportShapeMessage(kMsgPaletteNotAvailable, index);
        }
        return 1;
    }
    cmd.shape.AddPalette();
    return 1;
}

int ShapeMoveTo(const Command& cmd) {
    double x = 0.0;
    double y = 0.0;
    if (!ReadBothOfPair(cmd.reader, u"pos", x, y)) {
        cmd.Warn(kMsgMoveToNeedsPos);
        return 1;
    }
    cmd.shape.MoveTo(cmd.Twips(x), cmd.Twips(y));
    return 1;
}

// Draws a polyline. With fromPen false the first point only places the pen; with it true that
// point is already the end of a segment. The path "0,0,10,0,10,10" gives one move and two lines
// for "line", but three lines for "lineto". "pos" is consulted only when "path" is missing.
int ShapeLine(const Command& cmd, bool fromPen) {
    std::optional<std::string> text = cmd.reader.GetAttribute8Trimmed(u"path");
    if (!text) text = cmd.reader.GetAttribute8Trimmed(u"pos");
    if (!text) {
        cmd.Warn(kMsgLineNeedsPath);
        return 1;
    }
    const std::vector<double> points = ReadPointList(*text);
    cmd.EnsureDefaultLineStyle();
    // Adding 1 to the index rather than subtracting from the size keeps an empty list from
    // wrapping around. An odd number at the end is ignored.
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const std::int32_t x = cmd.Twips(points[i]);
        const std::int32_t y = cmd.Twips(points[i + 1]);
        if (i == 0 && !fromPen) {
            cmd.shape.MoveTo(x, y);
        } else {
            cmd.shape.LineTo(x, y);
        }
    }
    return 1;
}

// Draws a chain of curves, quadratic unless the type starts with "bezier". An order containing
// "counter" or "left" is refused with a message, and nothing is drawn.
int ShapeCurve(const Command& cmd, bool fromPen) {
    const std::string order = Lower(cmd.reader.GetAttribute8Trimmed(u"order").value_or(""));
    if (Contains(order, "counter") || Contains(order, "left")) {
        cmd.Warn(kMsgCurveOrder);
        return 1;
    }
    const auto path = cmd.reader.GetAttribute8Trimmed(u"path");
    if (!path) {
        cmd.Warn(kMsgCurveNeedsPath);
        return 1;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // any ending after "bezier" is accepted.
    const bool cubic =
        Lower(cmd.reader.GetAttribute8Trimmed(u"type").value_or("")).rfind("bezier", 0) == 0;
    const std::vector<double> numbers = ReadPointList(*path);
    std::vector<std::int32_t> points;
    points.reserve(numbers.size());
    for (double value : numbers) points.push_back(cmd.Twips(value));
    cmd.EnsureDefaultLineStyle();
    std::size_t i = 0;
    if (!fromPen) {
        // Guards the two reads below when the path holds no complete start point.
        if (points.size() < 2) return 1;
        cmd.shape.MoveTo(points[0], points[1]);
        i = 2;
    }
    // Numbers per segment: two points for a quadratic curve, three for a cubic one. Ten numbers in
    // a "curve" tag are a start point and two quadratic segments; as cubic they make one segment,
    // and the last two numbers are dropped.
    const std::size_t step = cubic ? 6 : 4;
    for (; i + step <= points.size(); i += step) {
        if (cubic) {
            cmd.shape.CubicTo(points[i], points[i + 1], points[i + 2], points[i + 3], points[i + 4],
                              points[i + 5]);
        } else {
            cmd.shape.CurveTo(points[i], points[i + 1], points[i + 2], points[i + 3]);
        }
    }
    return 1;
}

// Serves both <circle> and <ellipse>. A usable "radius" wins; otherwise "diameter" or "size" is
// read as a full extent and halved.
int ShapeEllipse(const Command& cmd, bool circle) {
    double rx = 0.0;
    double ry = 0.0;
    const auto radius = cmd.reader.GetAttributeTrimmed(u"radius");
    // An empty radius counts as missing, so that the full-extent attribute still gets its turn.
    bool found = radius && !radius->empty() && ReadRadii(cmd.reader, u"radius", rx, ry);
    if (!found && ReadRadii(cmd.reader, circle ? u"diameter" : u"size", rx, ry)) {
        rx *= 0.5;
        ry *= 0.5;
        found = true;
    }
    if (!found) {
        cmd.Warn(circle ? kMsgCircleNeedsRadius : kMsgEllipseNeedsRadius);
        return 1;
    }
    // A circle ignores a second number and the "scale" attribute: radius "10,20" draws a circle of
    // radius 10.
    if (circle) ry = rx;
    if (!circle) ApplyRadiusScale(cmd.reader, rx, ry);
    const std::int32_t twipsX = cmd.Twips(rx);
    const std::int32_t twipsY = cmd.Twips(ry);
    // Tested after the conversion, because a small radius can round away: 0.02 units at 20 twips
    // per unit is 0.4 twips, which becomes 0.
    if (twipsX == 0 || twipsY == 0) {
        cmd.Warn(circle ? kMsgCircleZeroRadius : kMsgEllipseZeroRadius);
        return 1;
    }
    double cx = 0.0;
    double cy = 0.0;
    // The centre is optional, so the result is not checked and 0,0 serves when the attribute is
    // missing.
    ReadBothOfPair(cmd.reader, u"center", cx, cy);
    cmd.EnsureDefaultLineStyle();
    cmd.shape.Ellipse(cmd.Twips(cx), cmd.Twips(cy), twipsX, twipsY, 1);
    return 1;
}

// kArcTo is drawn with ShapeBin::Arc. The other two share ArcPath and differ only in its last
// argument, 1 for kSlice and 0 for kArc.
enum class ArcKind { kArc, kArcTo, kSlice };

// Radii come from "radius", or from "size" halved, and are then scaled. Both angles are required
// and have no default. The checks stop at the first failure, so a tag gets at most one message
// from here.
int ShapeArc(const Command& cmd, ArcKind kind) {
    double rx = 0.0;
    double ry = 0.0;
    bool found = ReadRadii(cmd.reader, u"radius", rx, ry);
    if (!found && ReadRadii(cmd.reader, u"size", rx, ry)) {
        rx *= 0.5;
        ry *= 0.5;
        found = true;
    }
    if (!found) {
        cmd.Warn(kMsgArcNeedsRadius);
        return 1;
    }
    ApplyRadiusScale(cmd.reader, rx, ry);
    const std::int32_t twipsX = cmd.Twips(rx);
    const std::int32_t twipsY = cmd.Twips(ry);
    if (twipsX == 0 || twipsY == 0) {
        cmd.Warn(kMsgArcZeroRadius);
        return 1;
    }
    const auto start = ReadNumber(cmd.reader, u"startAngle");
    if (!start) {
        cmd.Warn(kMsgArcNeedsStart);
        return 1;
    }
    const auto end = ReadNumber(cmd.reader, u"endAngle");
    if (!end) {
        cmd.Warn(kMsgArcNeedsEnd);
        return 1;
    }
    double cx = 0.0;
    double cy = 0.0;
    ReadBothOfPair(cmd.reader, u"center", cx, cy);
    cmd.EnsureDefaultLineStyle();
    const auto startAngle = static_cast<float>(*start);
    const auto endAngle = static_cast<float>(*end);
    if (kind == ArcKind::kArcTo) {
        cmd.shape.Arc(cmd.Twips(cx), cmd.Twips(cy), twipsX, twipsY, startAngle, endAngle);
    } else {
        cmd.shape.ArcPath(cmd.Twips(cx), cmd.Twips(cy), twipsX, twipsY, startAngle, endAngle,
                          kind == ArcKind::kSlice ? 1 : 0);
    }
    return 1;
}

// "size" is relative to "pos" and "pos1" is the opposite corner itself; "size" wins when both are
// complete. Position 10,10 with size 20,5 gives the second corner 30,15. With neither, nothing is
// drawn and no message is given. A negative size is passed on with its corners unsorted.
int ShapeRect(const Command& cmd) {
    double x = 0.0;
    double y = 0.0;
    ReadBothOfPair(cmd.reader, u"pos", x, y);
    double width = 0.0;
    double height = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    if (ReadBothOfPair(cmd.reader, u"size", width, height)) {
        x2 = x + width;
        y2 = y + height;
    } else if (ReadBothOfPair(cmd.reader, u"pos1", x2, y2)) {
    } else {
        return 1;
    }
    // The corners are converted, not the width and height, so that rectangles sharing an edge in
    // units share it in twips too. At 20 twips per unit, a rectangle from 0.12 with width 0.12
    // ends at 4.8, rounded to 5, just where one starting at 0.24 begins.
    const std::int32_t left = cmd.Twips(x);
    const std::int32_t top = cmd.Twips(y);
    const std::int32_t right = cmd.Twips(x2);
    const std::int32_t bottom = cmd.Twips(y2);
    // Compared in twips, so a rectangle thinner than the rounding can show is left out as well.
    if (left == right || top == bottom) return 1;
    cmd.EnsureDefaultLineStyle();
    cmd.shape.Rectangle(left, top, right, bottom, 1);
    return 1;
}

int ShapeRectList(const Command& cmd) {
    // Only the presence of the attribute is tested here; AddRectListToShape reads the list itself.
    if (!cmd.reader.GetAttribute(u"pos")) {
        cmd.Warn(kMsgRectexNeedsPos);
        return 1;
    }
    cmd.EnsureDefaultLineStyle();
    AddRectListToShape(cmd.reader, u"pos", cmd.shape, 1, 0.0f, 0.0f, 1.0f, 1.0f, cmd.scale);
    return 1;
}

// A colour attribute: 0 none, 1 six digits (made opaque), 2 with alpha.
int ReadColor(const MarkupReader& reader, const char16_t* name, std::uint32_t& color) {
    std::uint32_t value = 0;
    const int result = ReadColorAttribute(reader, name, value);
    // On failure the caller's colour is left alone, so a default set beforehand stays in force.
    if (result <= 0) return 0;
    color = result == 1 ? (value | 0xff000000u) : value;
    return result;
}

// Serves "lineclear" too: the line style is cleared when the tag has neither a readable colour nor
// a width, whatever its name. If just one is given, the other falls back to opaque black or 1
// twip.
int ShapeLineStyle(const Command& cmd) {
    std::uint32_t color = 0xff000000u;
    const int colorRead = ReadColor(cmd.reader, u"color", color);
    const auto width = ReadNumber(cmd.reader, u"width");
    if (colorRead == 0 && !width) {
        cmd.shape.ClearLineStyle();
        return 1;
    }
    std::int32_t twips = 1;
    // The width is stored in 16 bits. Without the clamp a larger value would wrap in the cast
    // below; a negative one becomes 0.
    if (width) twips = std::clamp(cmd.Twips(*width), 0, 0xffff);
    const int hasAlpha = (color >> 24) < 255 ? 1 : 0;
    cmd.shape.SetLineStyle(color, static_cast<std::uint16_t>(twips), hasAlpha);
    return 1;
}

// Serves "fillclear" too, since a tag without a readable colour clears. Clearing can affect both
// sides at once, while setting a colour affects one.
int ShapeFillColor(const Command& cmd) {
    const std::string side = Lower(cmd.reader.GetAttribute8Trimmed(u"side").value_or(""));
    const bool right = Contains(side, "right");
    const bool left = Contains(side, "left");
    std::uint32_t color = 0;
    if (ReadColor(cmd.reader, u"color", color) == 0) {
        // "left" alone clears the left side and "right" alone the right; naming both or neither
        // clears both.
        if (left || !right) cmd.shape.ClearFillStyle(kFillSideLeft);
        if (right || !left) cmd.shape.ClearFillStyle(kFillSideRight);
        return 1;
    }
    // Left is taken only when it is named alone; a missing side or both words give the right side.
    const int target = left && !right ? kFillSideLeft : kFillSideRight;
    cmd.shape.SetSolidFill(color, target, (color >> 24) < 255 ? 1 : 0);
    return 1;
}

// The raw gradient terms of `_matrix`, read like `matrix`: unread terms keep their defaults.
int ReadMatrixTerms(const MarkupReader& reader, const char16_t* name, double (&terms)[6]) {
    const auto text = reader.GetAttribute8Trimmed(name);
    if (!text || text->empty()) return 0;
    int count = 0;
    std::size_t start = 0;
    // Each comma-separated piece belongs to the term at its position. A piece that ParseFloatA
    // rejects is still counted, so the later ones keep their places. If the first piece is
    // rejected, the whole attribute is given up with no term changed. The start may equal the
    // length, which makes a trailing comma an empty last piece.
    while (count < 6 && start <= text->size()) {
        const std::size_t comma = text->find(',', start);
        const std::string part =
            text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        float value = 0.0f;
        if (ParseFloatA(SkipBlanks(part.c_str()), &value)) {
            terms[count] = value;
        } else if (count == 0) {
            return 0;
        }
        ++count;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return count;
}

// The matrix of a map box for a w x h unit area, with `unit` the size that a scale of 1 maps
// onto (the bitmap's pixels or the gradient square).
void MapBoxMatrix(const MapBox& box, double scale, double unitWidth, double unitHeight,
                  Matrix& matrix) {
    // Twips per source unit. A box 100 units wide at scale 20 over a bitmap of 50 pixels gives 20
    // * 100 / 50 = 40, stored as 2621440. Only a to d are set here; the callers set the
    // translation, because a bitmap starts at its corner and the gradient square is centred on its
    // origin.
    const double sx = scale * box.width / unitWidth;
    const double sy = scale * box.height / unitHeight;
    if (!box.hasAngle) {
        matrix.a = ToFixed(sx);
        matrix.b = 0;
        matrix.c = 0;
        matrix.d = ToFixed(sy);
        return;
    }
    // Negating the angle gives a = 0, b = sx, c = -sy and d = 0 for 90 degrees. ShapeFillGradient
    // uses the same sign for its translation, and the two must stay in step.
    const double t = -box.angle * kDegreesToRadians;
    matrix.a = ToFixed(std::cos(t) * sx);
    matrix.b = ToFixed(-std::sin(t) * sx);
    matrix.c = ToFixed(std::sin(t) * sy);
    matrix.d = ToFixed(std::cos(t) * sy);
}

// Uses the bitmap already registered under the tag's id, or else has the host define one from this
// same tag. If that gives no bitmap, it returns without setting a fill.
int ShapeFillBitmap(const Command& cmd) {
    MovieDictionary* dictionary = cmd.host.ShapeDictionary();
    std::int32_t bitmapId = -1;
    BitmapBin* bitmap = nullptr;
    if (const auto id = cmd.reader.GetAttribute8Trimmed(u"id"); id && dictionary != nullptr) {
        // Bitmaps are looked up under this prefixed alias. An entry of another kind, or one
        // without a bin, is passed over and the tag is then read as a definition.
        const std::string alias = "__BiTmAp__" + *id;
        if (DictionaryEntry* entry = dictionary->FindByAlias(alias.c_str());
            entry != nullptr && entry->bin != nullptr && entry->bin->Kind() == BinKind::kBitmap) {
            bitmap = static_cast<BitmapBin*>(entry->bin);
            bitmapId = entry->bin->Id();
        }
    }
    if (bitmap == nullptr) {
        // DefineFillBitmap reads the tag as an image tag; it must find the tag current.
        bitmapId = cmd.host.DefineFillBitmap(const_cast<MarkupReader&>(cmd.reader));
        if (bitmapId < 0 || dictionary == nullptr) return 1;
        bitmap = static_cast<BitmapBin*>(dictionary->FindBin(bitmapId, BinKind::kBitmap));
        if (bitmap == nullptr) return 1;
    }
    const std::string type = Lower(cmd.reader.GetAttribute8Trimmed(u"type").value_or(""));
    const bool clipped = Contains(type, "clip");
    // "clip" and "non" are independent and select one of four fill types; with neither, the fill
    // is tiled and not the hard variant.
    const bool hard = Contains(type, "non");
    const FillType fillType = clipped
                                  ? (hard ? FillType::kBitmapClippedHard : FillType::kBitmapClipped)
                                  : (hard ? FillType::kBitmapTiledHard : FillType::kBitmapTiled);
    const std::string side = Lower(cmd.reader.GetAttribute8Trimmed(u"side").value_or(""));
    // Unlike in ShapeFillColor, "left" wins here even when "right" is named as well. Without a
    // side the fill goes to the right.
    const int fillSide = Contains(side, "left") ? kFillSideLeft : kFillSideRight;

    Matrix matrix;
    if (const auto mapbox = cmd.reader.GetAttribute8Trimmed(u"mapbox")) {
        const BitmapParams& params = bitmap->Params();
        // A nonzero resize value replaces the bitmap's own size, separately for each axis.
        double pixelWidth = params.fxResizeWidth != 0 ? params.fxResizeWidth : bitmap->Width();
        double pixelHeight = params.fxResizeHeight != 0 ? params.fxResizeHeight : bitmap->Height();
        // A bitmap of unknown size maps one pixel per unit rather than dividing by zero.
        if (pixelWidth <= 0.0) pixelWidth = 1.0;
        if (pixelHeight <= 0.0) pixelHeight = 1.0;
        const MapBox box = ParseMapBox(*mapbox);
        MapBoxMatrix(box, cmd.scale, pixelWidth, pixelHeight, matrix);
        // The box position goes straight into the translation, so an angle turns the bitmap around
        // that corner and not around the middle of the box.
        matrix.tx = Truncate(box.x * cmd.scale);
        matrix.ty = Truncate(box.y * cmd.scale);
    } else {
        // Here the matrix maps pixels to units, and the scale takes all six terms to twips: a term
        // of 1 at scale 20 becomes 20 twips per pixel.
        RealMatrix given;
        ReadMatrixAttribute(cmd.reader, given);
        const double terms[6] = {given.a, given.b, given.c, given.d, given.tx, given.ty};
        matrix.a = ToFixed(terms[0] * cmd.scale);
        matrix.b = ToFixed(terms[1] * cmd.scale);
        matrix.c = ToFixed(terms[2] * cmd.scale);
        matrix.d = ToFixed(terms[3] * cmd.scale);
        matrix.tx = Truncate(terms[4] * cmd.scale);
        matrix.ty = Truncate(terms[5] * cmd.scale);
    }
    cmd.shape.SetFillStyle(fillType, static_cast<std::uint32_t>(bitmapId), &matrix, fillSide);
    return 1;
}

// The geometry comes from the first of three sources present: "mapbox", the raw "_matrix", or
// "matrix" with its defaults. The control list is parsed before that, and a bad list leaves the
// shape's fill as it was.
int ShapeFillGradient(const Command& cmd) {
    const auto control = cmd.reader.GetAttribute8(u"control");
    if (!control) {
        cmd.Warn(kMsgGradientNeedsControl);
        return 1;
    }
    std::vector<GradientRecord> records;
    int hasAlpha = 0;
    const int parsed = ParseGradientControl(*control, records, hasAlpha);
    // Negative means that no stop was found and zero that a colour could not be read, hence the
    // two messages.
    if (parsed < 0) {
        cmd.Warn(kMsgGradientControl);
        return 1;
    }
    if (parsed == 0) {
        cmd.Warn(kMsgGradientColor);
        return 1;
    }
    const std::string side = Lower(cmd.reader.GetAttribute8Trimmed(u"side").value_or(""));
    const int fillSide = Contains(side, "left") ? kFillSideLeft : kFillSideRight;
    const std::string type = Lower(cmd.reader.GetAttribute8Trimmed(u"type").value_or(""));
    const FillType fillType =
        Contains(type, "rad") ? FillType::kRadialGradient : FillType::kLinearGradient;

    const double scale = cmd.scale;
    Matrix matrix;
    if (const auto mapbox = cmd.reader.GetAttribute8Trimmed(u"mapbox")) {
        const MapBox box = ParseMapBox(*mapbox);
        MapBoxMatrix(box, scale, kGradientSquare, kGradientSquare, matrix);
        // The gradient square runs from -16384 to 16384 around its origin, so the translation must
        // be the centre of the box and not its corner.
        const double halfW = box.width / 2.0;
        const double halfH = box.height / 2.0;
        if (!box.hasAngle) {
            matrix.tx = Truncate(scale * (box.x + halfW));
            matrix.ty = Truncate(scale * (box.y + halfH));
        } else {
            // The half extents are turned like the matrix, which keeps the box position as the
            // fixed corner. For a 100 x 100 box at 0,0 with angle 90 and scale 20, the centre
            // moves from 1000,1000 to -1000,1000.
            const double t = -box.angle * kDegreesToRadians;
            matrix.tx = Truncate(scale * (box.x + std::cos(t) * halfW + std::sin(t) * halfH));
            matrix.ty = Truncate(scale * (box.y + std::cos(t) * halfH - std::sin(t) * halfW));
        }
    } else if (cmd.reader.GetAttribute(u"_matrix")) {
        // These terms map the gradient square to units directly, so 32768 steps cover 100 units
        // around 50,50. They are not divided again below.
        double terms[6] = {100.0 / kGradientSquare, 0.0, 0.0, 100.0 / kGradientSquare, 50.0, 50.0};
        ReadMatrixTerms(cmd.reader, u"_matrix", terms);
        matrix.a = ToFixed(terms[0] * scale);
        matrix.b = ToFixed(terms[1] * scale);
        matrix.c = ToFixed(terms[2] * scale);
        matrix.d = ToFixed(terms[3] * scale);
        matrix.tx = Truncate(terms[4] * scale);
        matrix.ty = Truncate(terms[5] * scale);
    } else {
        // Half-extents in units: the default is the box (0,0)-(100,100).
        RealMatrix given{50.0f, 0.0f, 0.0f, 50.0f, 50.0f, 50.0f};
        ReadMatrixAttribute(cmd.reader, given);
        const double terms[6] = {given.a, given.b, given.c, given.d, given.tx, given.ty};
        // The terms are half extents, so they are divided by half the gradient square. The default
        // 50 at scale 20 gives 1000 / 16384, stored as 4000, the same as a box 100 units wide
        // yields through MapBoxMatrix.
        matrix.a = ToFixed(terms[0] * scale / 16384.0);
        matrix.b = ToFixed(terms[1] * scale / 16384.0);
        matrix.c = ToFixed(terms[2] * scale / 16384.0);
        matrix.d = ToFixed(terms[3] * scale / 16384.0);
        matrix.tx = Truncate(terms[4] * scale);
        matrix.ty = Truncate(terms[5] * scale);
    }
    cmd.shape.SetGradientFill(fillType, records, &matrix, fillSide, hasAlpha);
    return 1;
}

// Folds both names, for element names whose case is not known on either side.
bool SameNameNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (CharToLowerW(a[i]) != CharToLowerW(b[i])) return false;
    }
    return true;
}

// Folds only the first name, so the second must already be in lower case or it will not match.
bool NameIs(std::u16string_view name, std::u16string_view lower) {
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (CharToLowerW(name[i]) != lower[i]) return false;
    }
    return true;
}

// The length is checked first, so a shorter name is rejected before it is cut.
bool NameStartsWith(std::u16string_view name, std::u16string_view lower) {
    return name.size() >= lower.size() && NameIs(name.substr(0, lower.size()), lower);
}

}  // namespace

// The message is taken by value because va_start may not be used on a reference parameter. The
// arguments go to the va_list form, which does the reporting.
void ShapeCommandHost::ReportShapeMessage(MarkupMessage message, ...) {
    std::va_list args;
    va_start(args, message);
    VReportShapeMessage(message, args);
    va_end(args);
}

// Rounds to the nearest twip with halves going up: 2.5 becomes 3 and -2.5 becomes -2. Results are
// held within 2^30 either way, and a NaN gives the lower limit.
std::int32_t ShapeUnitsToTwips(double value, double scale) {
    const double twips = std::floor(value * scale + 0.5);
    if (!(twips > -kTwipLimit)) return static_cast<std::int32_t>(-kTwipLimit);
    if (!(twips < kTwipLimit)) return static_cast<std::int32_t>(kTwipLimit);
    return static_cast<std::int32_t>(twips);
}

// Reads numbers separated by one non-blank character such as a comma, with blanks allowed around
// it: "10 , 20" gives 10 and 20. The text is copied because the cursor functions need a
// terminator, which a string_view does not promise.
std::vector<double> ReadPointList(std::string_view text) {
    const std::string copy(text);
    std::vector<double> numbers;
    const char* p = copy.c_str();
    while (*(p = SkipBlanks(p)) != 0) {
        numbers.push_back(CursorReadDoubleA(p));
        p = SkipBlanks(p);
        // This step also guarantees progress when no number could be read, so malformed text
        // cannot hold the loop forever.
        if (*p != 0) ++p;  // exactly one separator
    }
    return numbers;
}

// Looks for "pos(", "size(" and "angle(" anywhere in the text, so their order does not matter and
// each may be missing. For example, "angle(45) size(200)" gives a 200 x 200 box turned by 45
// degrees. Width and height are positive on return.
MapBox ParseMapBox(std::string_view text) {
    MapBox box;
    const std::string lower = Lower(text);
    const auto partAt = [&](std::string_view word) -> const char* {
        const std::size_t at = lower.find(word);
        return at == std::string::npos ? nullptr : lower.c_str() + at + word.size();
    };
    // Reads "a, b" up to the closing parenthesis; the count of numbers read.
    const auto readTwo = [](const char* p, double& first, double& second) {
        p = SkipBlanks(p);
        // Empty parentheses leave both values as they were.
        if (*p == ')' || *p == 0) return 0;
        first = CursorReadDoubleA(p);
        p = SkipBlanks(p);
        if (*p != ',') return 1;
        p = SkipBlanks(p + 1);
        second = CursorReadDoubleA(p);
        return 2;
    };
    if (const char* p = partAt("pos(")) readTwo(p, box.x, box.y);
    if (const char* p = partAt("size(")) {
        // A single number makes the box square.
        if (readTwo(p, box.width, box.height) == 1) box.height = box.width;
    }
    if (const char* p = partAt("angle(")) {
        p = SkipBlanks(p);
        box.angle = CursorReadDoubleA(p);
        // Set whenever the word is present, so an angle of 0 takes the rotated path too, where it
        // gives the same matrix.
        box.hasAngle = true;
    }
    // Replaces a missing, zero, negative or NaN extent, which would otherwise collapse or mirror
    // the fill.
    if (!(box.width > 0.0)) box.width = 100.0;
    if (!(box.height > 0.0)) box.height = 100.0;
    return box;
}

// Reads pairs of position and colour into stops. Returns 1 when at least one was read, -1 when
// there was none and 0 at the first unreadable colour; in that last case the stops read before it
// are still in the list and should not be used.
int ParseGradientControl(std::string_view text, std::vector<GradientRecord>& records,
                         int& hasAlpha) {
    const std::string copy(text);
    const char* p = copy.c_str();
    records.clear();
    hasAlpha = 0;
    // Reading stops quietly once the list is full, and the remaining text is ignored.
    while (records.size() < kMaxGradientRecords && *(p = SkipBlanks(p)) != 0) {
        double value = CursorReadDoubleA(p);
        // A "#" directly after the number marks a position on the 0 to 255 scale; otherwise it is
        // a percentage, with or without the sign. "20%", "20" and "51#" all give 51.
        if (*p == '#') {
            ++p;
        } else {
            if (*p == '%') ++p;
            value *= 2.55;
        }
        p = SkipBlanks(p);
        if (*p != 0) ++p;
        p = SkipBlanks(p);
        std::uint32_t color = 0;
        const int colorRead = CursorReadColorA(p, &color);
        if (colorRead == 0) return 0;
        // A colour without alpha is made opaque. One stop with alpha is enough to set the flag for
        // the whole gradient.
        if (colorRead == 1) color |= 0xff000000u;
        if (colorRead == 2) hasAlpha = 1;
        p = SkipBlanks(p);
        if (*p != 0) ++p;
        const double ratio = std::floor(value + 0.5);
        GradientRecord record;
        // Clamped before the cast to a byte, so "300#" gives 255 instead of wrapping.
        record.ratio = static_cast<std::uint8_t>(std::clamp(ratio, 0.0, 255.0));
        record.color = color;
        records.push_back(record);
    }
    return records.empty() ? -1 : 1;
}

// Returns 2 for a name it does not know, otherwise the handler's result, which is 1 even when the
// tag was rejected with a message. The reader must still stand on the tag, as the handlers read
// its attributes.
int RunShapeCommand(MarkupReader& reader, ShapeBin& shape, std::u16string_view name, double scale,
                    ShapeCommandHost& host) {
    const Command cmd{shape, reader, scale, host};
    if (NameIs(name, u"palette"sv)) return ShapePalette(cmd);
    if (NameIs(name, u"moveto"sv)) return ShapeMoveTo(cmd);
    if (NameIs(name, u"line"sv)) return ShapeLine(cmd, false);
    if (NameIs(name, u"lineto"sv)) return ShapeLine(cmd, true);
    if (NameIs(name, u"curve"sv)) return ShapeCurve(cmd, false);
    if (NameIs(name, u"curveto"sv)) return ShapeCurve(cmd, true);
    if (NameIs(name, u"circle"sv)) return ShapeEllipse(cmd, true);
    if (NameIs(name, u"ellipse"sv)) return ShapeEllipse(cmd, false);
    if (NameIs(name, u"arc"sv)) return ShapeArc(cmd, ArcKind::kArc);
    if (NameIs(name, u"arcto"sv)) return ShapeArc(cmd, ArcKind::kArcTo);
    if (NameIs(name, u"slice"sv)) return ShapeArc(cmd, ArcKind::kSlice);
    if (NameIs(name, u"rect"sv)) return ShapeRect(cmd);
    if (NameIs(name, u"rectex"sv)) return ShapeRectList(cmd);
    // Matched by prefix, so a name with something after "linestyle" is accepted too. The other
    // names must match in full.
    if (NameStartsWith(name, u"linestyle"sv) || NameIs(name, u"lineclear"sv)) {
        return ShapeLineStyle(cmd);
    }
    if (NameIs(name, u"fillcolor"sv) || NameIs(name, u"fillclear"sv)) return ShapeFillColor(cmd);
    if (NameIs(name, u"fillbitmap"sv)) return ShapeFillBitmap(cmd);
    if (NameIs(name, u"fillgradient"sv)) return ShapeFillGradient(cmd);
    return 2;
}

// Runs the commands up to the element's closing tag. Returns kShapeCommandsEnded there,
// kShapeCommandsAtEnd when the tags run out first, and kShapeCommandsFailed when the element is
// not found or a command returns 0.
int DispatchShapeCommand(MarkupReader& reader, ShapeBin& shape, const char16_t* elementName,
                         double scale, ShapeCommandHost& host) {
    const std::u16string_view element(elementName);
    const char16_t* current = reader.CurrentName();
    // A reader already standing on the opening tag is left there; seeking again would move past it
    // to a later element of the same name.
    if ((current == nullptr || !SameNameNoCase(current, element)) &&
        reader.SeekTag(nullptr, elementName, nullptr, nullptr, 0) == nullptr) {
        return kShapeCommandsFailed;
    }
    int result = kShapeCommandsAtEnd;
    std::u16string name;
    while (reader.SeekTag(&name, nullptr, nullptr, nullptr, 0) != nullptr) {
        // The host sees each tag first, closing tags included, and true means it has dealt with
        // it.
        if (host.HandleShapeConditional(name)) continue;
        // Only the element's own closing tag ends the loop; those of other elements are skipped
        // and never reported as unknown.
        if (!name.empty() && name.front() == u'/') {
            if (SameNameNoCase(std::u16string_view(name).substr(1), element)) {
                result = kShapeCommandsEnded;
                break;
            }
            continue;
        }
        const int commandResult = RunShapeCommand(reader, shape, name, scale, host);
        if (commandResult == 0) {
            result = kShapeCommandsFailed;
            break;
        }
        // An unknown tag does not stop the shape; the host decides whether it is worth a message.
        if (commandResult == 2 && host.WarnUnknownShapeTags()) {
            host.ReportShapeMessage(kMsgUnknownTag, name.c_str());
        }
    }
    // Reached on each way out of the loop, so a shape in which nothing was drawn ends with zero
    // bounds instead of the empty state.
    if (shape.IsBoundsEmpty()) shape.ZeroBounds();
    return result;
}

}  // namespace quenvar
