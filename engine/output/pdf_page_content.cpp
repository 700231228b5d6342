// What a PDF page shows: the content stream drawn from one flattened frame item at a time.
// Shapes become even-odd filled paths and round-capped strokes, static text becomes text in the
// embedded Type 1 subfonts. See-through colours are drawn with a constant opacity (a graphics
// state per alpha pair), gradients in their average colour and opacity. A shape mask is not
// drawn: it clips the items of its range.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/core/movie_dictionary.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/morph_shape_bin.h"
#include "engine/movie/native_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/shape_fill.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"
#include "engine/output/pdf_writer.h"

namespace quenvar {
namespace {

// A twip is a twentieth of a point, so 240 twips make 12 points.
constexpr float kTwip = 0.05f;
// Matrix scales are 16.16 fixed point, where 65536 stands for 1.0.
constexpr float kFixed = 1.0f / 65536.0f;
constexpr float kThird = 0.33333334f;
// Takes 1024 font units per em to PDF's 1000. The font writer scales /Widths by the same factor,
// and the text adjustments in DrawText only come out right while the two agree.
constexpr float kUnitScale = 0.9765625f;

double Pt(std::int32_t twips) {
    return static_cast<double>(static_cast<float>(twips) * kTwip);
}
// Movie y grows downwards and PDF y upwards, so the sign flips here. The page height is not added:
// these are coordinates local to the item, and WriteItemMatrix brings in the height.
double PtY(std::int32_t twips) {
    return static_cast<double>(-static_cast<float>(twips) * kTwip);
}
double Pt(float twips) {
    return static_cast<double>(twips * kTwip);
}
double PtY(float twips) {
    return static_cast<double>(-twips * kTwip);
}

// A twip coordinate of a curve control point, rounded half up.
float RoundTwips(float v) {
    return std::floor(v + 0.5f);
}

// a' or d' of a matrix: a tiny scale never becomes zero, so that the matrix stays invertible.
float SmallScale(float v) {
    // The sign survives, so a mirrored item stays mirrored: -0.00005 becomes -0.0001, and an exact
    // zero becomes +0.0001.
    if (std::fabs(v) <= 0.0001f) v = v < 0.0f ? -0.0001f : 0.0001f;
    return v;
}

// Writes the twip points of a shape as PDF coordinates: local to the item (x / 20, -y / 20), or
// with a placement on the page itself (a clip made of several items cannot change the matrix
// between their paths).
class PathPoints {
public:
    // The page height is in twips and matters only together with a placement. The placement is
    // held by pointer and must outlive this object.
    PathPoints(PdfText& out, const Matrix* placement, std::int32_t pageHeight)
        : out_(out), placement_(placement), pageHeight_(pageHeight) {}

    void Point(float x, float y) {
        if (placement_ == nullptr) {
            out_.PutFixed({Pt(x), PtY(y)}, 2);
            return;
        }
        // The matrix is applied in twips and the result flipped against the page height. With unit
        // scale, tx 200, ty 400 and a page 8000 high, point (100, 100) lands at (300, 500) and is
        // written as 15.00 375.00.
        const Matrix& m = *placement_;
        const double px =
            (static_cast<double>(m.a) * x + static_cast<double>(m.c) * y) / kFixedOne + m.tx;
        const double py =
            (static_cast<double>(m.b) * x + static_cast<double>(m.d) * y) / kFixedOne + m.ty;
        out_.PutFixed({px * kTwip, (pageHeight_ - py) * kTwip}, 2);
    }

    void MoveTo(std::int32_t x, std::int32_t y) {
        Point(static_cast<float>(x), static_cast<float>(y));
        out_.Put(" m\n");
    }

    // One segment of the path (a line or a curve) from the pen; moves the pen.
    void Segment(const EdgeRecord& edge, std::int32_t& penX, std::int32_t& penY) {
        const auto& v = edge.values;
        switch (edge.type) {
            case EdgeType::kLine:
                Point(static_cast<float>(v[0]), static_cast<float>(v[1]));
                out_.Put(" l\n");
                penX = v[0];
                penY = v[1];
                break;
            // PDF has only cubic curves, so the quadratic is raised: each new control point lies
            // two thirds of the way from an end to the old control point. From (0, 0) with control
            // (30, 60) and end (90, 0) they are (20, 40) and (50, 40).
            case EdgeType::kCurve2: {
                const float px = static_cast<float>(penX), py = static_cast<float>(penY);
                const float cx = static_cast<float>(v[0]), cy = static_cast<float>(v[1]);
                const float ex = static_cast<float>(v[2]), ey = static_cast<float>(v[3]);
                Point(RoundTwips((px + 2 * cx) * kThird), RoundTwips((py + 2 * cy) * kThird));
                out_.PutByte(' ');
                Point(RoundTwips((2 * cx + ex) * kThird), RoundTwips((2 * cy + ey) * kThird));
                out_.PutByte(' ');
                Point(ex, ey);
                out_.Put(" c\n");
                // The pen takes the record's own integers, not the rounded output, so errors do
                // not add up along a path.
                penX = v[2];
                penY = v[3];
                break;
            }
            // The record already holds two control points and the end, in the order the c operator
            // expects.
            case EdgeType::kCurve3:
                for (std::size_t k = 0; k < 6; k += 2) {
                    if (k > 0) out_.PutByte(' ');
                    Point(static_cast<float>(v[k]), static_cast<float>(v[k + 1]));
                }
                out_.Put(" c\n");
                penX = v[4];
                penY = v[5];
                break;
            // Style and palette records also get here from an active run in FillShape. They write
            // nothing and leave the pen where it is.
            default:
                break;
        }
    }

private:
    PdfText& out_;
    const Matrix* placement_;
    double pageHeight_;
};

// Moves the pen to the end of a move or segment without drawing it.
void AdvancePen(const EdgeRecord& edge, std::int32_t& penX, std::int32_t& penY) {
    // Index of the end point's x among the record's values: a line has only its end, a quadratic
    // curve one control point before it, a cubic curve two. Other records give -1 and do not move
    // the pen.
    const int first = edge.type == EdgeType::kMove || edge.type == EdgeType::kLine ? 0
                      : edge.type == EdgeType::kCurve2                             ? 2
                      : edge.type == EdgeType::kCurve3                             ? 4
                                                                                   : -1;
    if (first < 0) return;
    penX = edge.values[static_cast<std::size_t>(first)];
    penY = edge.values[static_cast<std::size_t>(first) + 1];
}

// The six terms of a "cm" matrix. A scale or rotation term keeps two decimals where that is
// exact and five where not: the term multiplies local coordinates of up to thousands of points
// (a right-aligned label's text starts far left of its end), so a term rounded to two decimals
// would move the item's far side by points. The offsets keep two.
void WriteMatrixTerms(PdfText& out, const std::array<double, 6>& t) {
    const auto term = [&](double v) {
        // 0.25 times 100 is whole, so two decimals lose nothing. 0.12345 gives 12.345 and is
        // written with five. The tolerance absorbs the noise of values that began as floats.
        const bool exact = std::fabs(v * 100.0 - std::round(v * 100.0)) < 1e-4;
        out.PutFixed(v, exact ? 2 : 5);
    };
    for (std::size_t i = 0; i < 4; ++i) {
        term(t[i]);
        out.PutByte(' ');
    }
    out.PutFixed({t[4], t[5]}, 2);
}

// "/Fn size Tf\n": selects a subfont.
void WriteFontSelection(PdfText& out, std::uint32_t subfont, double size) {
    out.Put("/F");
    out.PutInt(subfont);
    out.PutByte(' ');
    out.PutFixed(size, 2);
    out.Put(" Tf\n");
}

std::uint8_t ClampChannel(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// One channel through a colour transform, saturated as the player shows it (never the low 8
// bits of an overflow).
std::uint8_t TransformChannel(const ColorTransform& t, int channel, std::int32_t v) {
    // The multiplier counts 256 as 1.0 and applies before the addition. A channel of 200 with
    // multiply 128 and add 200 goes to 100, then 300, and is clamped to 255.
    if ((t.flags & kColorTransformMultiply) != 0) v = (v * t.terms[channel].multiply) >> 8;
    if ((t.flags & kColorTransformAdd) != 0) v += t.terms[channel].add;
    return ClampChannel(v);
}

}  // namespace

// Local points were already flipped by PtY and the page is flipped too. Flipping y on both sides
// leaves a and d as they are and negates b and c.
void PdfWriter::WriteItemMatrix(PdfText& out, const Matrix& m) const {
    const float a = SmallScale(static_cast<float>(m.a) * kFixed);
    const float d = SmallScale(static_cast<float>(m.d) * kFixed);
    const double b = -static_cast<double>(static_cast<float>(m.b) * kFixed);
    const double c = -static_cast<double>(static_cast<float>(m.c) * kFixed);
    const double tx = Pt(m.tx);
    // The vertical offset is measured from the bottom of the page: height 8000 and ty 400 give 380
    // points. The subtraction is done in 64 bits so that extreme offsets cannot overflow.
    const double ty =
        static_cast<double>(static_cast<float>(height_ - static_cast<std::int64_t>(m.ty)) * kTwip);
    WriteMatrixTerms(out, {static_cast<double>(a), b, c, static_cast<double>(d), tx, ty});
}

// No flip and no page height here, and the offsets are read as 16.16 like the scales, not as
// twips. DrawBitmapRectangle depends on this when it sets ty to -d: a d of 100.0 moves the image
// down by exactly its height.
void PdfWriter::WritePlainMatrix(PdfText& out, const Matrix& m) const {
    const float a = SmallScale(static_cast<float>(m.a) * kFixed);
    const float d = SmallScale(static_cast<float>(m.d) * kFixed);
    WriteMatrixTerms(out,
                     {static_cast<double>(a), static_cast<double>(static_cast<float>(m.b) * kFixed),
                      static_cast<double>(static_cast<float>(m.c) * kFixed), static_cast<double>(d),
                      static_cast<double>(static_cast<float>(m.tx) * kFixed),
                      static_cast<double>(static_cast<float>(m.ty) * kFixed)});
}

std::uint32_t PdfWriter::TransformColor(std::uint32_t rgb) const {
    rgb &= 0xFFFFFFu;
    if (currentTransform_ == nullptr) return rgb;
    std::uint32_t out = 0;
    for (int channel = kRedChannel; channel <= kBlueChannel; ++channel) {
        // Channel 0 sits at bit 16, channel 1 at bit 8 and channel 2 at bit 0. The alpha byte was
        // masked off above and goes through TransformAlpha instead.
        const int shift = 16 - 8 * channel;
        const auto v = static_cast<std::int32_t>((rgb >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(TransformChannel(*currentTransform_, channel, v))
               << shift;
    }
    return out;
}

std::uint8_t PdfWriter::TransformAlpha(std::uint32_t argb) const {
    const auto alpha = static_cast<std::int32_t>(argb >> 24);
    if (currentTransform_ == nullptr) return static_cast<std::uint8_t>(alpha);
    return TransformChannel(*currentTransform_, kAlphaChannel, alpha);
}

void PdfWriter::SetFillOpacity(PdfText& out, std::uint32_t argb) {
    // One graphics state carries both opacities, so setting one has to repeat the current value of
    // the other.
    SetOpacity(out, TransformAlpha(argb), lineAlpha_);
}

void PdfWriter::SetLineOpacity(PdfText& out, std::uint32_t argb) {
    SetOpacity(out, fillAlpha_, TransformAlpha(argb));
}

void PdfWriter::SetOpacity(PdfText& out, std::uint8_t fill, std::uint8_t line) {
    // The two members mirror what the content stream last selected. They must be reset whenever
    // the stream's own state is, as DrawItem does, or a needed gs would be skipped here.
    if (fill == fillAlpha_ && line == lineAlpha_) return;
    fillAlpha_ = fill;
    lineAlpha_ = line;
    const std::pair<std::uint8_t, std::uint8_t> pair(fill, line);
    auto state = std::find(pageOpacities_.begin(), pageOpacities_.end(), pair);
    // A new pair goes to the end of the list, so numbers already written into the page keep their
    // meaning.
    if (state == pageOpacities_.end()) state = pageOpacities_.insert(state, pair);
    out.Put("/GS");
    // Names count from 1: the first pair in the list is /GS1. Whatever writes the page's resources
    // has to follow the same order.
    out.PutInt(state - pageOpacities_.begin() + 1);
    out.Put(" gs\n");
}

// Writes just the three components, such as 0.50 for 128. The caller adds the operator, rg for
// fills or RG for strokes.
void PdfWriter::WriteColor(PdfText& out, std::uint32_t rgb) const {
    const std::uint32_t c = TransformColor(rgb);
    constexpr float kChannel = 1.0f / 255.0f;
    out.PutFixed({static_cast<double>(static_cast<float>((c >> 16) & 0xFF) * kChannel),
                  static_cast<double>(static_cast<float>((c >> 8) & 0xFF) * kChannel),
                  static_cast<double>(static_cast<float>(c & 0xFF) * kChannel)},
                 2);
}

bool PdfWriter::DrawItem(PdfText& out, const Bin& character, const Matrix& matrix,
                         const ColorTransform& transform, std::uint32_t /*ratio*/) {
    // Kept for WriteBitmapPattern: a pattern's matrix maps to the page and ignores the cm written
    // below, so the item's matrix must be multiplied in there.
    currentMatrix_ = matrix;
    fillAlpha_ = lineAlpha_ = 0xFF;  // the item's own "q" starts opaque
    WriteItemMatrix(out, matrix);
    out.Put(" cm\n");
    DictionaryEntry* entry = dictionary_->FindById(character.Id());
    // The matrix is already in the stream at this point, so a false result still leaves a cm
    // behind in out.
    if (entry == nullptr || entry->bin == nullptr) return false;
    // Borrowed from the caller for the colour and opacity methods, which read it while the item is
    // drawn. It has to be set before any of the drawing calls below.
    currentTransform_ = &transform;
    Bin& bin = *entry->bin;
    switch (bin.Kind()) {
        case BinKind::kShape: {
            auto& shape = static_cast<ShapeBin&>(bin);
            Matrix placement;
            // Tells FindBitmapRectangle the pixel size of a bitmap. A bitmap without width or
            // height answers 0.
            const BitmapSizeQuery size = [](const Bin& b, std::uint32_t& w, std::uint32_t& h) {
                const auto& bitmap = static_cast<const BitmapBin&>(b);
                w = bitmap.Width();
                h = bitmap.Height();
                return w > 0 && h > 0 ? 1 : 0;
            };
            if (Bin* bitmap = FindBitmapRectangle(shape, placement, *dictionary_, size)) {
                // A shape that is just one bitmap takes this path alone. If the image cannot be
                // encoded the item fails, with no second try as a pattern.
                return DrawBitmapRectangle(out, static_cast<BitmapBin&>(*bitmap), placement);
            }
            FillShape(out, shape, nullptr);
            StrokeShape(out, shape);
            return true;
        }
        case BinKind::kMorphShape: {
            // The ratio parameter is not used, so a morph is drawn as its start shape at any
            // ratio.
            ShapeBin& start = static_cast<MorphShapeBin&>(bin).StartShape();
            FillShape(out, start, nullptr);
            StrokeShape(out, start);
            return true;
        }
        case BinKind::kText:
            DrawText(out, static_cast<const TextBin&>(bin));
            return true;
        case BinKind::kTextField:
            WriteTextField(static_cast<TextFieldBin&>(bin));
            return true;
        case BinKind::kNative:
            DrawNativeOutline(out, static_cast<NativeBin&>(bin));
            return true;
        // Other kinds draw nothing but still count as success.
        default:
            return true;
    }
}

// The result says whether the mask could be resolved, not whether it clips: only a leaf missing
// from the dictionary gives false. A mask without shapes writes nothing, one with filled edges
// clips to them, and one whose shapes have no filled edge clips to an empty rectangle that hides
// everything.
bool PdfWriter::ClipToMask(PdfText& out, std::span<const FrameItem> leaves) {
    // One path for all the leaves, each placed on the page by its own matrix.
    bool shaped = false;
    bool anyRun = false;
    for (const FrameItem& leaf : leaves) {
        if (leaf.character == nullptr) continue;
        DictionaryEntry* entry = dictionary_->FindById(leaf.character->Id());
        if (entry == nullptr || entry->bin == nullptr) return false;
        ShapeBin* shape = nullptr;
        if (entry->bin->Kind() == BinKind::kShape) {
            shape = static_cast<ShapeBin*>(entry->bin);
        } else if (entry->bin->Kind() == BinKind::kMorphShape) {
            shape = &static_cast<MorphShapeBin*>(entry->bin)->StartShape();
        } else {
            continue;  // only shapes have an outline to clip with
        }
        shaped = true;
        // Given a placement, FillShape writes path operators only, without colour, opacity or
        // painting. The path therefore stays open across the leaves until the clip operator below
        // takes it.
        if (FillShape(out, *shape, &leaf.matrix)) anyRun = true;
    }
    if (!shaped) return true;  // a mask without a shape clips nothing
    // A mask with no filled edge shows nothing of its range.
    out.Put(anyRun ? "W* n\n" : "0 0 0 0 re\nW n\n");
    return true;
}

// Walks the whole edge list once for each fill style of each palette and keeps the edges that have
// the style on either side. Without a placement each run is painted as it ends; with one, the runs
// pile up into a single clip path. The result tells whether any run was found, which ClipToMask
// needs.
bool PdfWriter::FillShape(PdfText& out, ShapeBin& shape, const Matrix* clipPlacement) {
    const std::span<const EdgeRecord> edges = shape.Edges();
    PathPoints path(out, clipPlacement, height_);
    bool anyRun = false;
    const auto endRun = [&](const FillStyle& fill) {
        if (clipPlacement == nullptr) PaintFill(out, fill);
    };
    for (std::uint32_t palette = 0; palette < shape.PaletteCount(); ++palette) {
        const std::vector<FillStyle>& fills = shape.Palette(palette).fills;
        for (std::uint32_t style = 0; style < fills.size(); ++style) {
            // Each stretch of edges bordering this style is a subpath; the runs are painted
            // with the even-odd rule.
            std::uint32_t current = 0;
            // -1 means no style on that side. The walk starts afresh for each style, so the pen
            // and both sides are tracked again from the first edge.
            std::int32_t fill0 = -1, fill1 = -1;
            std::int32_t penX = 0, penY = 0;
            bool runOpen = false;
            bool waiting = true;
            const auto s = static_cast<std::int32_t>(style);
            for (const EdgeRecord& edge : edges) {
                if (edge.type == EdgeType::kStyleFill) {
                    (edge.values[1] == kFillSideRight ? fill1 : fill0) = edge.values[0];
                } else if (edge.type == EdgeType::kPalette) {
                    // A new palette starts with no style selected, as in the movie.
                    current = static_cast<std::uint32_t>(edge.values[0]);
                    fill0 = fill1 = -1;
                }
                // An edge with the style on both sides is still written just once.
                const bool active = current == palette && (fill0 == s || fill1 == s);
                if (!active) {
                    waiting = true;
                    // The pen has to follow skipped edges too, because the next run starts with a
                    // move to wherever it then stands.
                    AdvancePen(edge, penX, penY);
                    continue;
                }
                if (waiting) {
                    // Take a style that borders edges 1, 2 and 4 but not 3. Edges 1 and 2 form a
                    // run that is painted when edge 4 arrives; edge 4 forms a second run, painted
                    // after the loop.
                    if (runOpen) endRun(fills[style]);
                    // Set between paths: no state may change inside one.
                    if (clipPlacement == nullptr) SetFillOpacity(out, FillColor(fills[style]));
                    // The record that activates the style may itself be a style change, with a
                    // move right behind it. The second m then simply replaces this one.
                    path.MoveTo(penX, penY);
                    runOpen = anyRun = true;
                    waiting = false;
                }
                if (edge.type == EdgeType::kMove) {
                    penX = edge.values[0];
                    penY = edge.values[1];
                    path.MoveTo(penX, penY);
                } else {
                    path.Segment(edge, penX, penY);
                }
            }
            // No later edge closes the last run, so it is painted here.
            if (runOpen) endRun(fills[style]);
        }
    }
    return anyRun;
}

// Gives the flat colour that stands for a fill, alpha in the top byte. For a bitmap fill just the
// alpha of the opaque black counts: it sets the opacity the pattern is painted with, after the
// item's transform.
std::uint32_t PdfWriter::FillColor(const FillStyle& fill) const {
    if (fill.type == FillType::kSolid) return fill.color;
    if (!IsGradientFill(fill.type)) return 0xFF000000u;
    // The average of the records' colours and alphas; no record gives opaque black.
    std::array<std::uint32_t, 4> sums{};
    const std::uint32_t count = static_cast<std::uint32_t>(
        std::min<std::size_t>(fill.gradient.size(), kMaxGradientRecords));
    if (count == 0) return 0xFF000000u;
    for (std::uint32_t k = 0; k < count; ++k) {
        for (std::size_t c = 0; c < sums.size(); ++c) {
            // Each byte is summed on its own so that no channel carries into the next. Red
            // 0xFFFF0000 and blue 0xFF0000FF average to 0xFF7F007F, since 255 / 2 truncates to
            // 127.
            sums[c] += (fill.gradient[k].color >> (8 * c)) & 0xFF;
        }
    }
    std::uint32_t argb = 0;
    for (std::size_t c = 0; c < sums.size(); ++c) argb |= (sums[c] / count) << (8 * c);
    return argb;
}

// Every branch ends the current path, with f* or with n, so the next run can begin a new one. Here
// false means that the run was left unpainted.
bool PdfWriter::PaintFill(PdfText& out, const FillStyle& fill) {
    if (fill.type == FillType::kSolid || IsGradientFill(fill.type)) {
        // Gradients are painted flat.
        WriteColor(out, FillColor(fill));
        out.Put(" rg\nf*\n");
        return true;
    }
    if (IsBitmapFill(fill.type)) {
        DictionaryEntry* entry = dictionary_->FindById(static_cast<std::int32_t>(fill.bitmapId));
        // The kind is checked before the cast, because the id may name a character of another
        // kind. A missing entry, a wrong kind and a failed pattern all fall through to the
        // unpainted end.
        if (entry != nullptr && entry->bin != nullptr && entry->bin->Kind() == BinKind::kBitmap) {
            const std::uint32_t pattern =
                WriteBitmapPattern(static_cast<BitmapBin&>(*entry->bin), fill.matrix);
            if (pattern != 0) {
                // The pattern's name must be among the page's resources for scn to find it.
                AddPageResource(pagePatterns_, "P", pattern);
                out.Printf("/Pattern cs\n/P%u scn\nf*\n", pattern);
                return true;
            }
        }
    }
    // Nothing to paint with: the path is ended unpainted.
    out.Put("n\n");
    return false;
}

// Goes through the edges once, in order, and gathers them into one path until the line style or
// palette changes. Fill styles play no part here.
void PdfWriter::StrokeShape(PdfText& out, ShapeBin& shape) {
    PathPoints path(out, nullptr, height_);
    out.Put("1 J\n1 j\n");  // round caps and joins
    std::uint32_t palette = 0;
    std::int32_t penX = 0, penY = 0;
    bool drawn = false;
    bool lineActive = false;
    // Edges without a line style are written to the path as well, so such a path is dropped with n
    // instead of stroked.
    const auto endStroke = [&] { out.Put(lineActive ? "S\n" : "n\n"); };
    for (const EdgeRecord& edge : shape.Edges()) {
        switch (edge.type) {
            case EdgeType::kMove:
                penX = edge.values[0];
                penY = edge.values[1];
                path.MoveTo(penX, penY);
                break;
            case EdgeType::kLine:
            case EdgeType::kCurve2:
            case EdgeType::kCurve3:
                // Painting ended the previous path, so the first segment after a style change
                // needs its own starting point. The pen still holds it.
                if (!drawn) path.MoveTo(penX, penY);
                path.Segment(edge, penX, penY);
                drawn = true;
                break;
            case EdgeType::kStyleLine: {
                // Width, colour and opacity count at the moment of stroking. The old path has to
                // be stroked before the new values are written, or it would take them on.
                if (drawn) {
                    endStroke();
                    drawn = false;
                }
                const std::int32_t index = edge.values[0];
                // A palette number out of range falls back to the first palette.
                const std::vector<LineStyle>& lines = palette < shape.PaletteCount()
                                                          ? shape.Palette(palette).lines
                                                          : shape.Palette(0).lines;
                // A negative or too large index selects no line, and the edges that follow are
                // dropped.
                lineActive = index >= 0 && static_cast<std::size_t>(index) < lines.size();
                if (lineActive) {
                    const LineStyle& line = lines[static_cast<std::size_t>(index)];
                    SetLineOpacity(out, line.color);
                    // The width is in twips like the coordinates: 20 gives a line one point wide.
                    out.PutFixed(Pt(static_cast<std::int32_t>(line.width)), 2);
                    out.Put(" w\n");
                    WriteColor(out, line.color);
                    out.Put(" RG\n");
                }
                break;
            }
            case EdgeType::kPalette:
                // The old line ends here: the new palette starts with none selected.
                if (drawn) {
                    endStroke();
                    drawn = false;
                }
                palette = static_cast<std::uint32_t>(edge.values[0]);
                // Edges after a palette change stay undrawn until a line style is selected from
                // the new palette.
                lineActive = false;
                break;
            default:
                break;
        }
    }
    // The last path has no style change after it to end it.
    if (drawn) endStroke();
}

// The records work as a small state machine: font, height, position and colour records only set
// variables, and a text record writes a run with what is current. Position and colour are written
// once and then stay in force in the PDF text object.
void PdfWriter::DrawText(PdfText& out, const TextBin& text) {
    out.Put("BT\n");
    std::int32_t fontId = -1;
    const FontBin* font = nullptr;
    std::uint32_t height = 0;
    std::int32_t x = 0, y = 0;
    std::uint32_t color = 0;
    bool movePending = false, colorPending = false;
    for (const TextRecord& record : text.Records()) {
        switch (record.type) {
            case TextRecordType::kFont:
                fontId = static_cast<std::int32_t>(record.fontId);
                font = record.font;
                // All subfonts of the font are listed for the page up front, since any character
                // may need any of them. An unknown font answers -1 and adds nothing.
                if (const std::int32_t count = fontWriter_->SubfontCount(fontId); count > 0) {
                    const std::uint32_t first = fontWriter_->FirstSubfont(fontId);
                    for (std::int32_t a = 0; a < count; ++a) {
                        AddPageResource(pageFonts_, "F", first + static_cast<std::uint32_t>(a));
                    }
                }
                break;
            case TextRecordType::kHeight:
                height = record.height;
                break;
            case TextRecordType::kMove:
                x = record.x;
                y = record.y;
                movePending = true;
                break;
            case TextRecordType::kColor:
                color = record.color;
                colorPending = true;
                break;
            case TextRecordType::kText: {
                // A run whose font was never embedded cannot be drawn.
                if (font == nullptr || !fontWriter_->HasFont(fontId) || record.codes.empty()) break;
                const double size = Pt(static_cast<std::int32_t>(height));
                // Each run selects the subfont of its first character.
                PdfGlyphSlot slot;
                fontWriter_->SlotOfCode(fontId, record.codes[0], slot);
                std::uint32_t subfont = slot.subfont;
                WriteFontSelection(out, subfont, size);
                // Tm sets an absolute position within the item. A run without a move of its own
                // continues where the previous one ended.
                if (movePending) {
                    out.Put("1 0 0 1 ");
                    out.PutFixed({Pt(x), PtY(y)}, 2);
                    out.Put(" Tm\n");
                }
                if (colorPending) {
                    SetFillOpacity(out, color);
                    WriteColor(out, color);
                    out.Put(" rg\n");
                }
                out.Put("[<");
                for (std::size_t k = 0; k < record.codes.size(); ++k) {
                    const char16_t code = record.codes[k];
                    fontWriter_->SlotOfCode(fontId, code, slot);
                    // One TJ array can use only one font. On a change the array is closed, the
                    // other subfont selected and a new array opened; the text position carries on
                    // after the last glyph.
                    if (slot.subfont != subfont) {
                        subfont = slot.subfont;
                        out.Put(">] TJ\n");
                        WriteFontSelection(out, subfont, size);
                        out.Put("[<");
                    }
                    std::int64_t w = 0;
                    // A zero height would divide by zero below, and a record may hold fewer
                    // advances than codes. In both cases the glyph keeps its natural advance.
                    if (height > 0 && k < record.advances.size()) {
                        // The font's own advance minus the laid-out one, in 1000 per em.
                        const std::int32_t own = std::max(0, font->GetAdvance(code, 1));
                        // The laid-out advance is brought to 1024 per em. At height 240 an advance
                        // of 120 gives 512, or 500 in PDF units; a glyph whose own advance is 600
                        // counts 585, so w is 85. TJ subtracts the number, which moves the next
                        // glyph 85 thousandths of an em to the left.
                        const std::int64_t laid =
                            static_cast<std::int64_t>(record.advances[k]) * 1024 / height;
                        w = static_cast<std::int64_t>(static_cast<float>(own) * kUnitScale) -
                            static_cast<std::int64_t>(static_cast<float>(laid) * kUnitScale);
                    }
                    out.PutLowerHex(slot.code);
                    // Both terms are truncated, so a difference of 1 may be mere rounding and is
                    // left out.
                    if (std::llabs(w) > 1) {
                        // The number stands after its glyph, between two hex strings, as in
                        // <05>85<06>. After the last glyph an empty string follows, which draws
                        // nothing.
                        out.PutByte('>');
                        out.PutInt(std::clamp<std::int64_t>(w, INT32_MIN, INT32_MAX));
                        out.PutByte('<');
                    }
                }
                out.Put(">] TJ\n");
                // Cleared only after a run was written. A run skipped above leaves its move and
                // colour pending for the next one.
                movePending = colorPending = false;
                break;
            }
        }
    }
    out.Put("ET\n");
}

void PdfWriter::DrawNativeOutline(PdfText& out, NativeBin& native) {
    const Rect bounds = native.GetBounds();
    if (IsRectEmpty(bounds) != 0) return;
    // The red goes through the item's colour transform like any other colour.
    WriteColor(out, 0xFF0000);
    out.Put(" RG\n");
    // ymax gives the lower edge once y is flipped. Bounds from y 0 to 200 start at -10.00 and are
    // 10.00 high.
    out.PutFixed({Pt(bounds.xmin), PtY(bounds.ymax), Pt(bounds.xmax - bounds.xmin),
                  Pt(bounds.ymax - bounds.ymin)},
                 2);
    out.Put(" re\nS\n");
}

}  // namespace quenvar
