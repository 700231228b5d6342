// Text fields in the frame renderer: the box the player draws for a bordered field, and the
// field's text laid out once and painted like a static text inside the box.
#include "app/render/frame_renderer.h"
#include "app/render/render_color.h"
#include "app/render/text_field_layout.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace plotvane {

void FrameRenderer::DrawTextField(cairo_t* cr, const quenvar::TextFieldBin& field,
                                  const quenvar::FrameItem& item, const cairo_matrix_t& toDevice,
                                  bool clipOnly) {
    auto [cached, added] = fieldTexts_.try_emplace(&field);
    if (added) cached->second = LayOutTextField(field, dictionary_);
    // GetBounds only reads the stored box.
    const quenvar::Rect box = const_cast<quenvar::TextFieldBin&>(field).GetBounds();
    const auto boxPath = [&] {
        cairo_set_matrix(cr, &toDevice);
        cairo_rectangle(cr, box.xmin, box.ymin, static_cast<double>(box.xmax) - box.xmin,
                        static_cast<double>(box.ymax) - box.ymin);
        cairo_identity_matrix(cr);
    };
    if (clipOnly) {
        // A field masks with its glyphs.
        if (cached->second) DrawText(cr, *cached->second, item, toDevice, true);
        return;
    }
    if ((field.flags & quenvar::kEditBorder) != 0) {
        // White inside, a black line of one pixel.
        cairo_new_path(cr);
        boxPath();
        const RenderColor fill = ToRenderColor(ApplyClamped(item.colorTransform, 0xffffffffu));
        cairo_set_source_rgba(cr, fill.red, fill.green, fill.blue, fill.alpha);
        cairo_fill_preserve(cr);
        const RenderColor line = ToRenderColor(ApplyClamped(item.colorTransform, 0xff000000u));
        cairo_set_source_rgba(cr, line.red, line.green, line.blue, line.alpha);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    if (!cached->second) return;
    cairo_save(cr);
    cairo_new_path(cr);
    boxPath();
    cairo_clip(cr);
    DrawText(cr, *cached->second, item, toDevice, false);
    cairo_restore(cr);
}

}  // namespace plotvane
