// Paints the flattened items of a frame (FramePlayer::Items) with cairo: shapes and morph
// shapes with solid, gradient and bitmap fills and their lines, static texts and text fields
// (showing what their bound variables hold) from their glyph outlines, colour transforms on
// colours and bitmap pixels, and masks as clips.
// The preview panel, swfrender and rendshot draw movies with it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/render/bitmap_surface.h"
#include "app/render/shape_outline.h"
#include "app/render/text_field_layout.h"
#include "engine/core/rect.h"
#include "engine/movie/frame_player.h"

namespace quenvar {
class MovieDictionary;
class MorphShapeBin;
class ShapeBin;
class TextBin;
class TextFieldBin;
struct StylePalette;
}  // namespace quenvar

namespace plotvane {

// The transformation of "show all": the stage (twips) scaled uniformly to fit `width` ×
// `height` pixels and centred. An empty stage maps one pixel to 20 twips.
cairo_matrix_t ShowAllMatrix(const quenvar::Rect& stage, int width, int height);

class FrameRenderer {
public:
    // Bitmap fills find their bitmaps in `dictionary`, which must outlive the renderer's use.
    explicit FrameRenderer(const quenvar::MovieDictionary& dictionary);

    // Paints the items in order onto `cr`, whose transformation maps twips to the device.
    // The state of `cr` is kept.
    void DrawItems(cairo_t* cr, std::span<const quenvar::FrameItem> items);
    // Forgets the outlines and bitmap surfaces made so far (the dictionary changed).
    void ClearCaches();

private:
    // Adds the item's outline (fills, or glyphs for a text) to the current path, in device
    // coordinates: what a mask clips to.
    void AddItemClipPath(cairo_t* cr, const quenvar::FrameItem& item,
                         const cairo_matrix_t& toDevice);
    void DrawItem(cairo_t* cr, const quenvar::FrameItem& item, const cairo_matrix_t& toDevice);
    void DrawOutline(cairo_t* cr, const ShapeOutline& outline,
                     std::span<const quenvar::StylePalette> palettes,
                     const quenvar::FrameItem& item, const cairo_matrix_t& toDevice);
    void DrawText(cairo_t* cr, const quenvar::TextBin& text, const quenvar::FrameItem& item,
                  const cairo_matrix_t& toDevice, bool clipOnly);
    // A text field: its border and background, then its text clipped to its box
    // (frame_renderer_fields.cpp).
    void DrawTextField(cairo_t* cr, const quenvar::TextFieldBin& field,
                       const quenvar::FrameItem& item, const cairo_matrix_t& toDevice,
                       bool clipOnly);
    // The field laid out with the text it shows now.
    const LaidOutField& LaidOut(const quenvar::TextFieldBin& field, const quenvar::FrameItem& item);
    // Sets the fill style as the source; false when it paints nothing (a missing bitmap).
    bool SetFillSource(cairo_t* cr, const quenvar::StylePalette& palette, std::int32_t style,
                       const quenvar::FrameItem& item, const cairo_matrix_t& toDevice);

    const ShapeOutline& OutlineOf(const quenvar::ShapeBin& shape);

    const quenvar::MovieDictionary& dictionary_;
    std::unordered_map<const quenvar::ShapeBin*, ShapeOutline> outlines_;
    BitmapSurfaceCache bitmaps_;
    // Text fields laid out as static texts, with their boxes.
    std::unordered_map<const quenvar::TextFieldBin*, LaidOutField> fieldTexts_;
    // Fields showing a bound variable's text: the last text each showed, laid out.
    std::unordered_map<const quenvar::TextFieldBin*, std::pair<std::u16string, LaidOutField>>
        boundTexts_;
};

// A blank ARGB32 surface of the size painted with `background` (0xRRGGBB), then the items
// under ShowAllMatrix(stage). Null when the surface cannot be made.
SurfacePtr RenderItems(FrameRenderer& renderer, std::span<const quenvar::FrameItem> items,
                       const quenvar::Rect& stage, int width, int height, std::uint32_t background);

}  // namespace plotvane
