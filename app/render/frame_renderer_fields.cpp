// Text fields in the frame renderer: the box the player draws for a bordered field, and the
// field's text (its own, or the text its bound variable gave it) laid out once and painted like
// a static text inside the box.
#include <algorithm>
#include <cmath>

#include "app/render/field_binding.h"
#include "app/render/frame_renderer.h"
#include "app/render/render_color.h"
#include "app/render/text_field_layout.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/text_field_bin.h"

namespace plotvane {

const LaidOutField& FrameRenderer::LaidOut(const quenvar::TextFieldBin& field,
                                           const quenvar::FrameItem& item) {
    if (const std::u16string* bound = item.state ? BoundFieldText(*item.state) : nullptr) {
        auto [cached, added] = boundTexts_.try_emplace(&field);
        if (added || cached->second.first != *bound) {
            cached->second = {*bound, LayOutTextField(field, dictionary_, *bound)};
        }
        return cached->second.second;
    }
    auto [cached, added] = fieldTexts_.try_emplace(&field);
    if (added) cached->second = LayOutTextField(field, dictionary_);
    return cached->second;
}

void FrameRenderer::DrawTextField(cairo_t* cr, const quenvar::TextFieldBin& field,
                                  const quenvar::FrameItem& item, const cairo_matrix_t& toDevice,
                                  bool clipOnly) {
    const LaidOutField& laidOut = LaidOut(field, item);
    const quenvar::TextBin* text = laidOut.text.get();
    const quenvar::Rect& box = laidOut.box;
    const auto boxPath = [&] {
        cairo_set_matrix(cr, &toDevice);
        cairo_rectangle(cr, box.xmin, box.ymin, static_cast<double>(box.xmax) - box.xmin,
                        static_cast<double>(box.ymax) - box.ymin);
        cairo_identity_matrix(cr);
    };
    if (clipOnly) {
        // A field masks with its glyphs.
        if (text != nullptr) DrawText(cr, *text, item, toDevice, true);
        return;
    }
    if ((field.flags & quenvar::kEditBorder) != 0) {
        // White inside, a black line of one pixel; an upright box has its line on the pixels
        // nearest its corners, as players draw it.
        cairo_new_path(cr);
        if (toDevice.xy == 0 && toDevice.yx == 0) {
            double x0 = box.xmin, y0 = box.ymin, x1 = box.xmax, y1 = box.ymax;
            cairo_matrix_transform_point(&toDevice, &x0, &y0);
            cairo_matrix_transform_point(&toDevice, &x1, &y1);
            const double left = std::round(std::min(x0, x1)) + 0.5;
            const double top = std::round(std::min(y0, y1)) + 0.5;
            cairo_rectangle(cr, left, top, std::round(std::max(x0, x1)) + 0.5 - left,
                            std::round(std::max(y0, y1)) + 0.5 - top);
        } else {
            boxPath();
        }
        const RenderColor fill = ToRenderColor(ApplyClamped(item.colorTransform, 0xffffffffu));
        cairo_set_source_rgba(cr, fill.red, fill.green, fill.blue, fill.alpha);
        cairo_fill_preserve(cr);
        const RenderColor line = ToRenderColor(ApplyClamped(item.colorTransform, 0xff000000u));
        cairo_set_source_rgba(cr, line.red, line.green, line.blue, line.alpha);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    if (text == nullptr) return;
    cairo_save(cr);
    cairo_new_path(cr);
    boxPath();
    cairo_clip(cr);
    DrawText(cr, *text, item, toDevice, false);
    cairo_restore(cr);
}

}  // namespace plotvane
