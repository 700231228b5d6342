// What a PDF page shows: the content stream drawn from one flattened frame item at a time.
// Shapes become even-odd filled paths and round-capped strokes, static text becomes text in the
// embedded Type 1 subfonts. The PDF has no transparency: alpha is dropped, gradients are painted
// in their average colour. A shape mask is not drawn: it clips the items of its range.
#include <algorithm>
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

constexpr float kTwip = 0.05f;
constexpr float kFixed = 1.0f / 65536.0f;
constexpr float kThird = 0.33333334f;
constexpr float kUnitScale = 0.9765625f;

double Pt(std::int32_t twips) {
    return static_cast<double>(static_cast<float>(twips) * kTwip);
}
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

// a' or d' of a matrix: tiny scales keep four decimals and never print as zero.
float SmallScale(float v, bool& precise) {
    if (std::fabs(v) <= 0.01f) {
        precise = true;
        if (std::fabs(v) <= 0.0001f) v = v < 0.0f ? -0.0001f : 0.0001f;
    }
    return v;
}

void MoveTo(PdfText& out, std::int32_t x, std::int32_t y) {
    out.Printf("%.2f %.2f m\n", Pt(x), PtY(y));
}

// One segment of the path (a line or a curve) from the pen; moves the pen.
void PathSegment(PdfText& out, const EdgeRecord& edge, std::int32_t& penX, std::int32_t& penY) {
    const auto& v = edge.values;
    switch (edge.type) {
        case EdgeType::kLine:
            out.Printf("%.2f %.2f l\n", Pt(v[0]), PtY(v[1]));
            penX = v[0];
            penY = v[1];
            break;
        case EdgeType::kCurve2: {
            const float px = static_cast<float>(penX), py = static_cast<float>(penY);
            const float cx = static_cast<float>(v[0]), cy = static_cast<float>(v[1]);
            const float ex = static_cast<float>(v[2]), ey = static_cast<float>(v[3]);
            const float c1x = RoundTwips((px + 2 * cx) * kThird);
            const float c1y = RoundTwips((py + 2 * cy) * kThird);
            const float c2x = RoundTwips((2 * cx + ex) * kThird);
            const float c2y = RoundTwips((2 * cy + ey) * kThird);
            out.Printf("%.2f %.2f %.2f %.2f %.2f %.2f c\n", Pt(c1x), PtY(c1y), Pt(c2x), PtY(c2y),
                       Pt(ex), PtY(ey));
            penX = v[2];
            penY = v[3];
            break;
        }
        case EdgeType::kCurve3:
            out.Printf("%.2f %.2f %.2f %.2f %.2f %.2f c\n", Pt(v[0]), PtY(v[1]), Pt(v[2]),
                       PtY(v[3]), Pt(v[4]), PtY(v[5]));
            penX = v[4];
            penY = v[5];
            break;
        default:
            break;
    }
}

// Moves the pen to the end of a move or segment without drawing it.
void AdvancePen(const EdgeRecord& edge, std::int32_t& penX, std::int32_t& penY) {
    const int first = edge.type == EdgeType::kMove || edge.type == EdgeType::kLine ? 0
                      : edge.type == EdgeType::kCurve2                             ? 2
                      : edge.type == EdgeType::kCurve3                             ? 4
                                                                                   : -1;
    if (first < 0) return;
    penX = edge.values[static_cast<std::size_t>(first)];
    penY = edge.values[static_cast<std::size_t>(first) + 1];
}

std::uint8_t ClampChannel(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

void PdfWriter::WriteItemMatrix(PdfText& out, const Matrix& m) const {
    bool precise = false;
    const float a = SmallScale(static_cast<float>(m.a) * kFixed, precise);
    const float d = SmallScale(static_cast<float>(m.d) * kFixed, precise);
    const double b = -static_cast<double>(static_cast<float>(m.b) * kFixed);
    const double c = -static_cast<double>(static_cast<float>(m.c) * kFixed);
    const double tx = Pt(m.tx);
    const double ty =
        static_cast<double>(static_cast<float>(height_ - static_cast<std::int64_t>(m.ty)) * kTwip);
    out.Printf(precise ? "%.4g %.2g %.2g %.4g %.2g %.2g" : "%.2g %.2g %.2g %.2g %.2g %.2g",
               static_cast<double>(a), b, c, static_cast<double>(d), tx, ty);
}

void PdfWriter::WritePlainMatrix(PdfText& out, const Matrix& m) const {
    bool precise = false;
    const float a = SmallScale(static_cast<float>(m.a) * kFixed, precise);
    const float d = SmallScale(static_cast<float>(m.d) * kFixed, precise);
    out.Printf(precise ? "%.4g %.2g %.2g %.4g %.2g %.2g" : "%.2g %.2g %.2g %.2g %.2g %.2g",
               static_cast<double>(a), static_cast<double>(static_cast<float>(m.b) * kFixed),
               static_cast<double>(static_cast<float>(m.c) * kFixed), static_cast<double>(d),
               static_cast<double>(static_cast<float>(m.tx) * kFixed),
               static_cast<double>(static_cast<float>(m.ty) * kFixed));
}

std::uint32_t PdfWriter::TransformColor(std::uint32_t rgb) const {
    rgb &= 0xFFFFFFu;
    if (currentTransform_ == nullptr) return rgb;
    const ColorTransform& t = *currentTransform_;
    std::uint32_t out = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const int shift = 16 - 8 * channel;
        std::int32_t v = static_cast<std::int32_t>((rgb >> shift) & 0xFF);
        // Saturated, as the player shows it (never the low 8 bits of an overflow).
        if ((t.flags & kColorTransformMultiply) != 0) v = (v * t.terms[channel].multiply) >> 8;
        if ((t.flags & kColorTransformAdd) != 0) v += t.terms[channel].add;
        out |= static_cast<std::uint32_t>(ClampChannel(v)) << shift;
    }
    return out;
}

void PdfWriter::WriteColor(PdfText& out, std::uint32_t rgb) const {
    const std::uint32_t c = TransformColor(rgb);
    constexpr float kChannel = 1.0f / 255.0f;
    out.Printf("%.2f %.2f %.2f",
               static_cast<double>(static_cast<float>((c >> 16) & 0xFF) * kChannel),
               static_cast<double>(static_cast<float>((c >> 8) & 0xFF) * kChannel),
               static_cast<double>(static_cast<float>(c & 0xFF) * kChannel));
}

bool PdfWriter::DrawItem(PdfText& out, const Bin& character, const Matrix& matrix,
                         const ColorTransform& transform, std::uint32_t /*ratio*/) {
    currentMatrix_ = matrix;
    WriteItemMatrix(out, matrix);
    out.Put(" cm\n");
    DictionaryEntry* entry = dictionary_->FindById(character.Id());
    if (entry == nullptr || entry->bin == nullptr) return false;
    currentTransform_ = &transform;
    Bin& bin = *entry->bin;
    switch (bin.Kind()) {
        case BinKind::kShape: {
            auto& shape = static_cast<ShapeBin&>(bin);
            Matrix placement;
            const BitmapSizeQuery size = [](const Bin& b, std::uint32_t& w, std::uint32_t& h) {
                const auto& bitmap = static_cast<const BitmapBin&>(b);
                w = bitmap.Width();
                h = bitmap.Height();
                return w > 0 && h > 0 ? 1 : 0;
            };
            if (Bin* bitmap = FindBitmapRectangle(shape, placement, *dictionary_, size)) {
                return DrawBitmapRectangle(out, static_cast<BitmapBin&>(*bitmap), placement);
            }
            FillShape(out, shape, false);
            StrokeShape(out, shape);
            return true;
        }
        case BinKind::kMorphShape: {
            ShapeBin& start = static_cast<MorphShapeBin&>(bin).StartShape();
            FillShape(out, start, false);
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
        default:
            return true;
    }
}

bool PdfWriter::ClipToMask(PdfText& out, const Bin& character, const Matrix& matrix) {
    DictionaryEntry* entry = dictionary_->FindById(character.Id());
    if (entry == nullptr || entry->bin == nullptr) return false;
    ShapeBin* shape = nullptr;
    if (entry->bin->Kind() == BinKind::kShape) {
        shape = static_cast<ShapeBin*>(entry->bin);
    } else if (entry->bin->Kind() == BinKind::kMorphShape) {
        shape = &static_cast<MorphShapeBin*>(entry->bin)->StartShape();
    } else {
        return true;  // only shapes have an outline to clip with
    }
    // The mask's own matrix at full precision, undone by its inverse once the clip is set, so
    // that the items of the range place themselves on the page as usual.
    const double a = static_cast<double>(matrix.a) / kFixedOne;
    const double b = -static_cast<double>(matrix.b) / kFixedOne;
    const double c = -static_cast<double>(matrix.c) / kFixedOne;
    const double d = static_cast<double>(matrix.d) / kFixedOne;
    const double e = static_cast<double>(matrix.tx) * kTwip;
    const double f = (static_cast<double>(height_) - matrix.ty) * kTwip;
    const double det = a * d - b * c;
    if (std::fabs(det) < 1e-12) {
        out.Put("0 0 0 0 re\nW n\n");  // a mask of no size shows nothing of its range
        return true;
    }
    out.Printf("%.6f %.6f %.6f %.6f %.6f %.6f cm\n", a, b, c, d, e, f);
    if (!FillShape(out, *shape, true)) out.Put("0 0 0 0 re\n");
    out.Put("W* n\n");
    out.Printf("%.6f %.6f %.6f %.6f %.6f %.6f cm\n", d / det, -b / det, -c / det, a / det,
               (c * f - d * e) / det, (b * e - a * f) / det);
    return true;
}

bool PdfWriter::FillShape(PdfText& out, ShapeBin& shape, bool pathOnly) {
    const std::span<const EdgeRecord> edges = shape.Edges();
    bool anyRun = false;
    const auto endRun = [&](const FillStyle& fill) {
        if (!pathOnly) PaintFill(out, fill);
    };
    for (std::uint32_t palette = 0; palette < shape.PaletteCount(); ++palette) {
        const std::vector<FillStyle>& fills = shape.Palette(palette).fills;
        for (std::uint32_t style = 0; style < fills.size(); ++style) {
            // Each stretch of edges bordering this style is a subpath; the runs are painted
            // with the even-odd rule.
            std::uint32_t current = 0;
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
                const bool active = current == palette && (fill0 == s || fill1 == s);
                if (!active) {
                    waiting = true;
                    AdvancePen(edge, penX, penY);
                    continue;
                }
                if (waiting) {
                    if (runOpen) endRun(fills[style]);
                    MoveTo(out, penX, penY);
                    runOpen = anyRun = true;
                    waiting = false;
                }
                if (edge.type == EdgeType::kMove) {
                    penX = edge.values[0];
                    penY = edge.values[1];
                    MoveTo(out, penX, penY);
                } else {
                    PathSegment(out, edge, penX, penY);
                }
            }
            if (runOpen) endRun(fills[style]);
        }
    }
    return anyRun;
}

bool PdfWriter::PaintFill(PdfText& out, const FillStyle& fill) {
    if (fill.type == FillType::kSolid) {
        WriteColor(out, fill.color);
        out.Put(" rg\nf*\n");
        return true;
    }
    if (IsGradientFill(fill.type)) {
        // Painted flat in the average of the records' colours.
        std::uint32_t r = 0, g = 0, b = 0;
        const std::uint32_t count = static_cast<std::uint32_t>(
            std::min<std::size_t>(fill.gradient.size(), kMaxGradientRecords));
        for (std::uint32_t k = 0; k < count; ++k) {
            r += (fill.gradient[k].color >> 16) & 0xFF;
            g += (fill.gradient[k].color >> 8) & 0xFF;
            b += fill.gradient[k].color & 0xFF;
        }
        if (count > 0) {
            r /= count;
            g /= count;
            b /= count;
        }
        WriteColor(out, (r << 16) | (g << 8) | b);
        out.Put(" rg\nf*\n");
        return true;
    }
    if (IsBitmapFill(fill.type)) {
        DictionaryEntry* entry = dictionary_->FindById(static_cast<std::int32_t>(fill.bitmapId));
        if (entry != nullptr && entry->bin != nullptr && entry->bin->Kind() == BinKind::kBitmap) {
            const std::uint32_t pattern =
                WriteBitmapPattern(static_cast<BitmapBin&>(*entry->bin), fill.matrix);
            if (pattern != 0) {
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

void PdfWriter::StrokeShape(PdfText& out, ShapeBin& shape) {
    out.Printf("%u J\n%u j\n", 1u, 1u);  // round caps and joins
    std::uint32_t palette = 0;
    std::int32_t penX = 0, penY = 0;
    bool drawn = false;
    bool lineActive = false;
    const auto endStroke = [&] { out.Put(lineActive ? "S\n" : "n\n"); };
    for (const EdgeRecord& edge : shape.Edges()) {
        switch (edge.type) {
            case EdgeType::kMove:
                penX = edge.values[0];
                penY = edge.values[1];
                MoveTo(out, penX, penY);
                break;
            case EdgeType::kLine:
            case EdgeType::kCurve2:
            case EdgeType::kCurve3:
                if (!drawn) MoveTo(out, penX, penY);
                PathSegment(out, edge, penX, penY);
                drawn = true;
                break;
            case EdgeType::kStyleLine: {
                if (drawn) {
                    endStroke();
                    drawn = false;
                }
                const std::int32_t index = edge.values[0];
                const std::vector<LineStyle>& lines = palette < shape.PaletteCount()
                                                          ? shape.Palette(palette).lines
                                                          : shape.Palette(0).lines;
                lineActive = index >= 0 && static_cast<std::size_t>(index) < lines.size();
                if (lineActive) {
                    const LineStyle& line = lines[static_cast<std::size_t>(index)];
                    out.Printf("%.2f w\n", Pt(static_cast<std::int32_t>(line.width)));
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
                lineActive = false;
                break;
            default:
                break;
        }
    }
    if (drawn) endStroke();
}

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
                out.Printf("/F%u %.2f Tf\n", subfont, size);
                if (movePending) out.Printf("1 0 0 1 %.2f %.2f Tm\n", Pt(x), PtY(y));
                if (colorPending) {
                    WriteColor(out, color);
                    out.Put(" rg\n");
                }
                out.Put("[<");
                for (std::size_t k = 0; k < record.codes.size(); ++k) {
                    const char16_t code = record.codes[k];
                    fontWriter_->SlotOfCode(fontId, code, slot);
                    if (slot.subfont != subfont) {
                        subfont = slot.subfont;
                        out.Printf(">] TJ\n/F%u %.2f Tf\n[<", subfont, size);
                    }
                    std::int64_t w = 0;
                    if (height > 0 && k < record.advances.size()) {
                        // The font's own advance minus the laid-out one, in 1000 per em.
                        const std::int32_t own = std::max(0, font->GetAdvance(code, 1));
                        const std::int64_t laid =
                            static_cast<std::int64_t>(record.advances[k]) * 1024 / height;
                        w = static_cast<std::int64_t>(static_cast<float>(own) * kUnitScale) -
                            static_cast<std::int64_t>(static_cast<float>(laid) * kUnitScale);
                    }
                    if (std::llabs(w) > 1) {
                        out.Printf(
                            "%02x>%i<", static_cast<unsigned>(slot.code),
                            static_cast<int>(std::clamp<std::int64_t>(w, INT32_MIN, INT32_MAX)));
                    } else {
                        out.Printf("%02x", static_cast<unsigned>(slot.code));
                    }
                }
                out.Put(">] TJ\n");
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
    WriteColor(out, 0xFF0000);
    out.Printf(" RG\n%.2f %.2f %.2f %.2f re\nS\n", Pt(bounds.xmin), PtY(bounds.ymax),
               Pt(bounds.xmax - bounds.xmin), Pt(bounds.ymax - bounds.ymin));
}

}  // namespace quenvar
