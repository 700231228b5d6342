/*
 * Turns a flattened item list into cairo drawing. DrawItems takes over the context's matrix,
 * resets it to identity and hands each item a combined item-to-device matrix, so paths reach cairo
 * already in device coordinates. Each item is either painted by DrawItem or, when it masks others,
 * turned into a clip or a coverage pattern by way of AddItemClipPath; both routes share the
 * outline cache and the text code. RenderItems wraps this for a fresh image surface and sets the
 * stage matrix that DrawItems reads.
 */
#include "app/render/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/render/morph_frame.h"
#include "app/render/render_color.h"
#include "app/render/sampled_fill.h"
#include "engine/core/movie_dictionary.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/font_bin.h"
#include "engine/movie/morph_shape_bin.h"
#include "engine/movie/shape_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace plotvane {

using quenvar::BinKind;
using quenvar::EdgeType;
using quenvar::FillStyle;
using quenvar::FillType;
using quenvar::FrameItem;

namespace {

// The SWF gradient square: gradients run from -16384 to 16384 in their own space.
constexpr double kGradientHalfSize = 16384.0;
// Matrix terms a..d are 16.16 fixed point.
constexpr double kFixedScale = 65536.0;

// Only a to d are fixed point: 32768 becomes a factor of 0.5. The translation is passed on as it
// is, in the units of the coordinates being mapped.
cairo_matrix_t ToCairo(const quenvar::Matrix& m) {
    cairo_matrix_t out;
    cairo_matrix_init(&out, m.a / kFixedScale, m.b / kFixedScale, m.c / kFixedScale,
                      m.d / kFixedScale, m.tx, m.ty);
    return out;
}

// `first`, then `second`.
cairo_matrix_t Then(const cairo_matrix_t& first, const cairo_matrix_t& second) {
    cairo_matrix_t out;
    cairo_matrix_multiply(&out, &first, &second);
    return out;
}

void PathTo(cairo_t* cr, const cairo_matrix_t& m, const OutlinePoint& point, bool move) {
    double x = point.x;
    double y = point.y;
    cairo_matrix_transform_point(&m, &x, &y);
    if (move) {
        cairo_move_to(cr, x, y);
    } else {
        cairo_line_to(cr, x, y);
    }
}

// Appends the contours to the current path, through `m`. Quadratic curves become the cubic
// curves cairo draws.
void AddContours(cairo_t* cr, std::span<const OutlineContour> contours, const cairo_matrix_t& m,
                 bool closeAll) {
    const auto point = [&m](const OutlinePoint& p) {
        double x = p.x;
        double y = p.y;
        cairo_matrix_transform_point(&m, &x, &y);
        return std::pair{x, y};
    };
    for (const OutlineContour& contour : contours) {
        // front() below needs at least one segment.
        if (contour.segments.empty()) continue;
        PathTo(cr, m, contour.segments.front().from, true);
        for (const OutlineSegment& segment : contour.segments) {
            const auto [x0, y0] = point(segment.from);
            const auto [x3, y3] = point(segment.to);
            switch (segment.type) {
                case EdgeType::kCurve2: {
                    const auto [qx, qy] = point(segment.c1);
                    // Each cubic control point lies two thirds of the way from an end point to the
                    // quadratic one. With x0 = 0, qx = 30 and x3 = 60 they land at 20 and 40,
                    // which traces exactly the same curve.
                    cairo_curve_to(cr, x0 + 2.0 / 3.0 * (qx - x0), y0 + 2.0 / 3.0 * (qy - y0),
                                   x3 + 2.0 / 3.0 * (qx - x3), y3 + 2.0 / 3.0 * (qy - y3), x3, y3);
                    break;
                }
                case EdgeType::kCurve3: {
                    const auto [x1, y1] = point(segment.c1);
                    const auto [x2, y2] = point(segment.c2);
                    cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
                    break;
                }
                default:
                    cairo_line_to(cr, x3, y3);
                    break;
            }
        }
        // Fills, glyphs and masks ask for every contour to be closed. Strokes pass false, so an
        // open line gets no extra edge back to its start.
        if (closeAll || contour.closed) cairo_close_path(cr);
    }
}

// Keeps the round end behind the start of `segment` from being drawn: where pieces of a line
// meet, the player rounds the point once, with the piece that arrives there. The current line
// width is in device units.
void ClipOutTurn(cairo_t* cr, const OutlineSegment& segment, const cairo_matrix_t& toDevice) {
    const auto [dx, dy] = LeavingDirection(segment);
    double x = segment.from.x;
    double y = segment.from.y;
    double ux = static_cast<double>(dx);
    double uy = static_cast<double>(dy);
    cairo_matrix_transform_point(&toDevice, &x, &y);
    cairo_matrix_transform_distance(&toDevice, &ux, &uy);
    // A direction of zero length has no angle, so the clip is left as it was.
    if (ux == 0.0 && uy == 0.0) return;
    const double angle = std::atan2(uy, ux);
    // A little wider than the round end, for its anti-aliased rim.
    const double radius = cairo_get_line_width(cr) / 2.0 + 1.0;
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    // The rectangle covers the whole current clip and the half disc lies on top of it, so under
    // the even-odd rule the half disc is counted twice and drops out. Any part of it outside the
    // rectangle is already clipped away. The extents come back in user space, which matches the
    // device coordinates here only because DrawItems has set the identity matrix.
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_new_path(cr);
    cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
    cairo_new_sub_path(cr);
    // The arc covers the half behind the start. For a line leaving along +x the angle is 0, so it
    // runs from a quarter turn to three quarters, through the -x side; a width of 10 gives a
    // radius of 6.
    cairo_arc(cr, x, y, radius, angle + std::numbers::pi / 2.0, angle + 1.5 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
}

// How much the transformation enlarges lengths: the root of its area scale.
double LengthScale(const cairo_matrix_t& m) {
    // A stretch of 2 by 8 has an area scale of 16 and gives 4, one thickness for the line in every
    // direction. The absolute value is needed because mirroring makes the determinant negative.
    return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

cairo_filter_t FilterOf(FillType type) {
    return type == FillType::kBitmapTiledHard || type == FillType::kBitmapClippedHard
               ? CAIRO_FILTER_NEAREST
               : CAIRO_FILTER_GOOD;
}

struct PatternDeleter {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Ends a mask's range: a clip is restored; a group is painted through the mask's coverage.
void CloseMask(cairo_t* cr, cairo_pattern_t* coverage) {
    // The null pointer tells which cairo call opened the mask: cairo_save for null, a pushed group
    // otherwise. Popping the group also brings back the state from before the push, so the result
    // is painted under the clips of the enclosing masks.
    if (coverage == nullptr) {
        cairo_restore(cr);
        return;
    }
    cairo_pop_group_to_source(cr);
    cairo_mask(cr, coverage);
}

}  // namespace

cairo_matrix_t ShowAllMatrix(const quenvar::Rect& stage, int width, int height) {
    cairo_matrix_t m;
    const double stageWidth = static_cast<double>(stage.xmax) - stage.xmin;
    const double stageHeight = static_cast<double>(stage.ymax) - stage.ymin;
    // The divisions below need a stage with a positive size, and an output without pixels would
    // give a scale of zero or less. The fallback scale does no centring.
    if (stageWidth <= 0 || stageHeight <= 0 || width <= 0 || height <= 0) {
        cairo_matrix_init_scale(&m, 1.0 / 20.0, 1.0 / 20.0);
        return m;
    }
    // The smaller ratio wins so that both sides fit. A stage of 11000 by 8000 twips on 550 by 800
    // pixels gives min(0.05, 0.1) = 0.05; the picture is then 400 pixels high and offsetY puts 200
    // above it. Subtracting the scaled minimum moves a stage that doesn't start at 0.
    const double scale = std::min(width / stageWidth, height / stageHeight);
    const double offsetX = (width - stageWidth * scale) / 2.0 - stage.xmin * scale;
    const double offsetY = (height - stageHeight * scale) / 2.0 - stage.ymin * scale;
    cairo_matrix_init(&m, scale, 0, 0, scale, offsetX, offsetY);
    return m;
}

FrameRenderer::FrameRenderer(const quenvar::MovieDictionary& dictionary)
    : dictionary_(dictionary) {}

// The outline and text caches are keyed by the address of the shape or field, so entries must not
// outlive those objects: a new object at an old address would get the old outline.
void FrameRenderer::ClearCaches() {
    outlines_.clear();
    bitmaps_.Clear();
    fieldTexts_.clear();
    boundTexts_.clear();
}

const ShapeOutline& FrameRenderer::OutlineOf(const quenvar::ShapeBin& shape) {
    auto found = outlines_.find(&shape);
    if (found == outlines_.end()) {
        found = outlines_.emplace(&shape, BuildShapeOutline(shape.Edges())).first;
    }
    // The reference stays valid while other shapes are added, since unordered_map doesn't move its
    // elements, but not past ClearCaches.
    return found->second;
}

void FrameRenderer::DrawItems(cairo_t* cr, std::span<const FrameItem> items) {
    cairo_save(cr);
    cairo_matrix_t stage;
    // The caller's matrix is folded into each item's matrix instead of staying on the context.
    // Line widths and the round pen are then in device units and aren't skewed by an item's
    // transformation.
    cairo_get_matrix(cr, &stage);
    cairo_identity_matrix(cr);
    // The mask ranges open now, innermost last. A mask of one item is a clip (one cairo_save);
    // a clip of several leaves masks with their union, painted as coverage, and its range is
    // drawn into a group of its own.
    struct OpenMask {
        // Index of the last item the mask applies to.
        std::int64_t end;
        PatternPtr coverage;
    };
    std::vector<OpenMask> masks;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const FrameItem& item = items[i];
        if (item.character == nullptr) continue;
        if (item.lastClippedItem >= 0) {
            // A count of 0 is treated as 1, and a count running past the list is cut to the items
            // that remain. The upper bound is at least 1 because i is below items.size().
            const std::size_t parts = std::clamp<std::size_t>(item.maskItems, 1, items.size() - i);
            if (parts == 1) {
                cairo_save(cr);
                cairo_new_path(cr);
                AddItemClipPath(cr, item, Then(ToCairo(item.matrix), stage));
                // All fills of the mask share one path here. With the winding rule, areas where
                // contours of the same direction overlap stay inside the clip; even-odd would cut
                // them out.
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                cairo_clip(cr);
                masks.push_back({item.lastClippedItem, nullptr});
            } else {
                // Only alpha matters for coverage. Each part is filled on its own in opaque black,
                // so overlapping parts add up to a union whatever the direction of their contours.
                cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
                cairo_set_source_rgba(cr, 0, 0, 0, 1);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                for (std::size_t part = i; part < i + parts; ++part) {
                    if (items[part].character == nullptr) continue;
                    cairo_new_path(cr);
                    AddItemClipPath(cr, items[part], Then(ToCairo(items[part].matrix), stage));
                    cairo_fill(cr);
                }
                PatternPtr coverage(cairo_pop_group(cr));
                // Opened after the coverage group has been popped, this second group collects the
                // masked items until CloseMask paints it.
                cairo_push_group(cr);
                masks.push_back({item.lastClippedItem, std::move(coverage)});
                // Moves past the other parts of the mask so they aren't drawn as items. A mask of
                // 3 parts at index 4 leaves i at 6, and the loop goes on with 7.
                i += parts - 1;
            }
        } else {
            DrawItem(cr, item, Then(ToCairo(item.matrix), stage));
        }
        // Saves and groups have to be undone in reverse order, so only the innermost mask is
        // tested. With an outer mask ending at 9 and an inner one at 5, item 5 closes the inner
        // one and item 9 the outer; an outer mask that ends first waits for the inner one.
        while (!masks.empty() && masks.back().end <= static_cast<std::int64_t>(i)) {
            CloseMask(cr, masks.back().coverage.get());
            masks.pop_back();
        }
    }
    // Ranges that reach beyond the last item are still open here. They must be closed before the
    // final restore, which belongs to the save at the top.
    for (; !masks.empty(); masks.pop_back()) CloseMask(cr, masks.back().coverage.get());
    cairo_restore(cr);
}

void FrameRenderer::AddItemClipPath(cairo_t* cr, const FrameItem& item,
                                    const cairo_matrix_t& toDevice) {
    const auto addFills = [&](const ShapeOutline& outline) {
        for (const OutlineLayer& layer : outline.layers) {
            // Lines and fill styles are not looked at: a fill masks by its area even if its colour
            // is transparent or its bitmap can't be found.
            for (const StyledContours& fill : layer.fills) {
                AddContours(cr, fill.contours, toDevice, true);
            }
        }
    };
    switch (item.character->Kind()) {
        case BinKind::kShape:
            addFills(OutlineOf(static_cast<const quenvar::ShapeBin&>(*item.character)));
            break;
        case BinKind::kMorphShape: {
            // The edges depend on the item's ratio, so the outline is built for each use and not
            // kept in outlines_.
            const MorphFrame morph = InterpolateMorph(
                static_cast<const quenvar::MorphShapeBin&>(*item.character), item.ratio);
            addFills(BuildShapeOutline(morph.edges));
            break;
        }
        case BinKind::kText:
            DrawText(cr, static_cast<const quenvar::TextBin&>(*item.character), item, toDevice,
                     true);
            break;
        case BinKind::kTextField:
            DrawTextField(cr, static_cast<const quenvar::TextFieldBin&>(*item.character), item,
                          toDevice, true);
            break;
        default:
            break;
    }
}

void FrameRenderer::DrawItem(cairo_t* cr, const FrameItem& item, const cairo_matrix_t& toDevice) {
    switch (item.character->Kind()) {
        case BinKind::kShape: {
            const auto& shape = static_cast<const quenvar::ShapeBin&>(*item.character);
            // The palette list stays empty because DrawOutline reads a plain shape's palettes from
            // the shape itself; a morph shape passes its interpolated ones.
            DrawOutline(cr, OutlineOf(shape), {}, item, toDevice);
            break;
        }
        case BinKind::kMorphShape: {
            const MorphFrame morph = InterpolateMorph(
                static_cast<const quenvar::MorphShapeBin&>(*item.character), item.ratio);
            DrawOutline(cr, BuildShapeOutline(morph.edges), morph.palettes, item, toDevice);
            break;
        }
        case BinKind::kText:
            DrawText(cr, static_cast<const quenvar::TextBin&>(*item.character), item, toDevice,
                     false);
            break;
        case BinKind::kTextField:
            DrawTextField(cr, static_cast<const quenvar::TextFieldBin&>(*item.character), item,
                          toDevice, false);
            break;
        default:
            break;  // fonts, sounds and scripts draw nothing
    }
}

void FrameRenderer::DrawOutline(cairo_t* cr, const ShapeOutline& outline,
                                std::span<const quenvar::StylePalette> palettes,
                                const FrameItem& item, const cairo_matrix_t& toDevice) {
    const auto* shape = item.character->Kind() == BinKind::kShape
                            ? static_cast<const quenvar::ShapeBin*>(item.character)
                            : nullptr;
    const auto paletteOf = [&](std::uint32_t index) -> const quenvar::StylePalette* {
        if (shape != nullptr)
            return index < shape->PaletteCount() ? &shape->Palette(index) : nullptr;
        return index < palettes.size() ? &palettes[index] : nullptr;
    };
    const double lengthScale = LengthScale(toDevice);
    // Each layer paints its fills and then its lines, so a later layer can cover the lines of an
    // earlier one. A layer whose palette index is out of range is skipped whole.
    for (const OutlineLayer& layer : outline.layers) {
        const quenvar::StylePalette* palette = paletteOf(layer.palette);
        if (palette == nullptr) continue;
        for (const StyledContours& fill : layer.fills) {
            if (!SetFillSource(cr, *palette, fill.style, item, toDevice)) continue;
            cairo_new_path(cr);
            AddContours(cr, fill.contours, toDevice, true);
            // Even-odd leaves holes open whichever way the inner contours run.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
        for (const StyledContours& line : layer.lines) {
            if (line.style < 0 || static_cast<std::size_t>(line.style) >= palette->lines.size()) {
                continue;
            }
            const quenvar::LineStyle& style = palette->lines[static_cast<std::size_t>(line.style)];
            const RenderColor color = ToRenderColor(ApplyClamped(item.colorTransform, style.color));
            cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
            // Players keep every line at least one pixel wide; width 0 is such a hairline.
            cairo_set_line_width(cr, std::max(1.0, style.width * lengthScale));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            // Repainting a pixel with the same opaque colour changes nothing, so one stroke is
            // enough. A single cairo stroke covers each pixel once even where the line crosses
            // itself, which would hide the double coverage that see-through lines need.
            if (color.alpha >= 1.0) {
                cairo_new_path(cr);
                AddContours(cr, line.contours, toDevice, false);
                cairo_stroke(cr);
                continue;
            }
            // See-through lines show where they cover pixels twice, as in the player.
            for (const LinePiece& piece : SplitWhereLinesTurnBack(line.contours)) {
                // The clip made by ClipOutTurn must apply to this piece alone. The line width has
                // to be set before that call, since the size of the cut-out comes from it.
                cairo_save(cr);
                if (piece.afterTurn) ClipOutTurn(cr, piece.contour.segments.front(), toDevice);
                cairo_new_path(cr);
                AddContours(cr, std::span(&piece.contour, 1), toDevice, false);
                cairo_stroke(cr);
                cairo_restore(cr);
            }
        }
    }
}

bool FrameRenderer::SetFillSource(cairo_t* cr, const quenvar::StylePalette& palette,
                                  std::int32_t style, const FrameItem& item,
                                  const cairo_matrix_t& toDevice) {
    if (style < 0 || static_cast<std::size_t>(style) >= palette.fills.size()) return false;
    const FillStyle& fill = palette.fills[static_cast<std::size_t>(style)];
    const cairo_matrix_t fillToDevice = Then(ToCairo(fill.matrix), toDevice);
    // Cairo's pattern matrix maps from the drawing space to the pattern, the opposite of the fill
    // matrix, hence the inverse. A matrix that flattens the fill to a line or a point has none.
    cairo_matrix_t deviceToFill = fillToDevice;
    const bool invertible = cairo_matrix_invert(&deviceToFill) == CAIRO_STATUS_SUCCESS;

    if (quenvar::IsGradientFill(fill.type) && !fill.gradient.empty()) {
        if (!invertible) {
            // A gradient squeezed to nothing shows its last colour.
            const auto& last = fill.gradient.back();
            const RenderColor color = ToRenderColor(ApplyClamped(item.colorTransform, last.color));
            cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
            return true;
        }
        PatternPtr pattern(
            fill.type == FillType::kLinearGradient
                ? cairo_pattern_create_linear(-kGradientHalfSize, 0, kGradientHalfSize, 0)
                : cairo_pattern_create_radial(0, 0, 0, 0, 0, kGradientHalfSize));
        for (const quenvar::GradientRecord& record : fill.gradient) {
            const RenderColor color =
                ToRenderColor(ApplyClamped(item.colorTransform, record.color));
            // Cairo wants offsets from 0 to 1, so a ratio of 51 becomes 0.2. The colour transform
            // is applied to the stops, and the colours between them are blended from the
            // transformed values.
            cairo_pattern_add_color_stop_rgba(pattern.get(), record.ratio / 255.0, color.red,
                                              color.green, color.blue, color.alpha);
        }
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        cairo_pattern_set_matrix(pattern.get(), &deviceToFill);
        // The context takes its own reference, so the pattern lives on after PatternPtr lets go of
        // it at the end of the scope.
        cairo_set_source(cr, pattern.get());
        return true;
    }
    if (quenvar::IsBitmapFill(fill.type)) {
        auto* bitmap = static_cast<quenvar::BitmapBin*>(
            dictionary_.FindBin(static_cast<std::int32_t>(fill.bitmapId), BinKind::kBitmap));
        // Without an inverse there is no way to sample the bitmap. Returning false makes
        // DrawOutline skip this fill and go on with the next.
        if (bitmap == nullptr || !invertible) return false;
        cairo_surface_t* surface = bitmaps_.Get(*bitmap, item.colorTransform);
        if (surface == nullptr) return false;
        PatternPtr pattern(cairo_pattern_create_for_surface(surface));
        const bool tiled =
            fill.type == FillType::kBitmapTiled || fill.type == FillType::kBitmapTiledHard;
        // A clipped bitmap repeats its edge pixels outward, so the part of a shape beyond the
        // bitmap is still painted.
        cairo_pattern_set_extend(pattern.get(), tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern.get(), FilterOf(fill.type));
        cairo_pattern_set_matrix(pattern.get(), &deviceToFill);
        cairo_set_source(cr, pattern.get());
        return true;
    }
    const RenderColor color = ToRenderColor(ApplyClamped(item.colorTransform, fill.color));
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    return true;
}

// The records act as a small state machine: position, colour, font and height stay in force until
// another record changes them, and a text record draws with whatever is current. With clipOnly the
// glyphs are just added to the caller's path; otherwise each text record starts its own path and
// fills it.
void FrameRenderer::DrawText(cairo_t* cr, const quenvar::TextBin& text, const FrameItem& item,
                             const cairo_matrix_t& toDevice, bool clipOnly) {
    const cairo_matrix_t textToDevice = Then(ToCairo(text.TextMatrix()), toDevice);
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::uint32_t height = 0;
    std::uint32_t color = 0xff000000;
    const quenvar::FontBin* font = nullptr;
    for (const quenvar::TextRecord& record : text.Records()) {
        switch (record.type) {
            case quenvar::TextRecordType::kMove:
                // Either axis can be left to follow on its own, in which case it keeps the value
                // reached by the text so far.
                if (record.x != quenvar::kFollowPosition) x = record.x;
                if (record.y != quenvar::kFollowPosition) y = record.y;
                continue;
            case quenvar::TextRecordType::kColor:
                color = record.color;
                continue;
            case quenvar::TextRecordType::kFont:
                font = record.font;
                continue;
            case quenvar::TextRecordType::kHeight:
                height = record.height;
                continue;
            case quenvar::TextRecordType::kText:
                break;
        }
        // Text that comes before any font is skipped and doesn't move the position.
        if (font == nullptr) continue;
        const double scale = height / static_cast<double>(quenvar::kFontUnitsPerEm);
        if (!clipOnly) {
            const RenderColor paint = ToRenderColor(ApplyClamped(item.colorTransform, color));
            cairo_set_source_rgba(cr, paint.red, paint.green, paint.blue, paint.alpha);
            cairo_new_path(cr);
        }
        const auto edges = font->GlyphShape().Edges();
        for (std::size_t i = 0; i < record.codes.size(); ++i) {
            const quenvar::GlyphRecord* glyph = font->GetGlyph(record.codes[i], 1);
            // A code without a matching entry in advances leaves the position where it is.
            std::int64_t advance = i < record.advances.size() ? record.advances[i] : 0;
            if (glyph != nullptr) {
                if (advance == quenvar::kAutoAdvance) {
                    // Rounding keeps the position whole: a glyph advance of 333 at scale 0.5 is
                    // 166.5 and moves x by 167.
                    advance = std::llround(glyph->advance * scale);
                }
                // The first test keeps the subtraction in the second from wrapping below zero.
                // With 100 edges, a glyph at 90 that claims 20 fails because only 10 remain; it
                // draws nothing, but its advance still counts.
                if (glyph->shapePos <= edges.size() &&
                    glyph->shapeSize <= edges.size() - glyph->shapePos) {
                    cairo_matrix_t glyphToText;
                    cairo_matrix_init(&glyphToText, scale, 0, 0, scale, static_cast<double>(x),
                                      static_cast<double>(y));
                    AddContours(
                        cr, BuildGlyphContours(edges.subspan(glyph->shapePos, glyph->shapeSize)),
                        Then(glyphToText, textToDevice), true);
                }
            } else if (advance == quenvar::kAutoAdvance) {
                advance = 0;
            }
            x += advance;
        }
        if (!clipOnly) {
            // The whole run is one path, so glyphs that overlap must not cancel each other out, as
            // they would under even-odd.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            FillSampled(cr);
        }
    }
}

SurfacePtr RenderItems(FrameRenderer& renderer, std::span<const FrameItem> items,
                       const quenvar::Rect& stage, int width, int height,
                       std::uint32_t background) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // On failure cairo returns a surface in an error state and not a null pointer, so the status
    // has to be asked for. SurfacePtr releases the failed surface.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_t* cr = cairo_create(surface.get());
    // The background has no alpha of its own, so full alpha is added: 0x336699 becomes 0xff336699.
    const RenderColor color = ToRenderColor(0xff000000u | background);
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
    cairo_paint(cr);
    const cairo_matrix_t stageMatrix = ShowAllMatrix(stage, width, height);
    // DrawItems picks this matrix up as its mapping from twips to pixels, so it must be set before
    // the call.
    cairo_set_matrix(cr, &stageMatrix);
    renderer.DrawItems(cr, items);
    cairo_destroy(cr);
    // Completes any pending drawing, so that the caller can read the pixels directly.
    cairo_surface_flush(surface.get());
    return surface;
}

}  // namespace plotvane
