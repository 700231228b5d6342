/*
 * Turns a placement request into a final matrix: a given position or the layout cursor supplies
 * the start, then usable bounds are fitted to a wanted size, aligned to a point and stacked. The
 * AutoLayoutState is read and written, so its cursor carries from one call to the next and calls
 * must come in placement order. Positions are summed in 64 bits and clamped to 32 at the end,
 * while the linear part becomes 16.16 fixed point.
 */
#include "engine/markup/place_layout.h"

#include <algorithm>
#include <cmath>

namespace quenvar {
namespace {

// Cuts towards zero and clamps, -1.7 giving -1. The negated tests also catch NaN, which ends as
// INT32_MIN instead of reaching the cast.
std::int32_t TruncateToInt(double value) {
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (!(value < 2147483647.0)) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

std::int32_t AddSaturating(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, INT32_MIN, INT32_MAX));
}

bool Contains(const std::string& lower, const char* word) {
    return lower.find(word) != std::string::npos;
}

std::string Lower(const std::string& text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

// 1.5 becomes 98304; values from 32768 up stay at INT32_MAX.
std::int32_t RealToFixed(double value) {
    return TruncateToInt(value * 65536.0);
}

// A button may be flat in one direction; anything else needs both a width and a height.
bool BoundsUsableForLayout(const Rect& bounds, bool isButton) {
    if (IsRectEmpty(bounds)) return false;
    if (isButton) return true;
    return bounds.xmin != bounds.xmax && bounds.ymin != bounds.ymax;
}

// Without usable bounds there is no fitting, alignment or stacking: the character goes to the
// start position plus origin, and the cursor does not advance.
PlacementResult ComputePlacement(const PlacementRequest& request, AutoLayoutState& layout) {
    PlacementResult result;
    RealMatrix m = request.transform;
    const double scale = request.unitScale;

    std::int64_t tx = 0;
    std::int64_t ty = 0;
    // A given position also moves the cursor, before the origin is added, so the cursor stays
    // relative to the origin and the origin is not counted twice next time.
    if (request.positionGiven) {
        tx = TruncateToInt(static_cast<double>(m.tx) * scale);
        ty = TruncateToInt(static_cast<double>(m.ty) * scale);
        layout.cursorX = static_cast<std::int32_t>(tx);
        layout.cursorY = static_cast<std::int32_t>(ty);
    } else {
        tx = layout.cursorX;
        ty = layout.cursorY;
    }
    const std::int64_t originX = request.inButton ? 0 : request.originX;
    const std::int64_t originY = request.inButton ? 0 : request.originY;
    tx += originX;
    ty += originY;

    if (request.bounds && BoundsUsableForLayout(*request.bounds, request.isButton)) {
        result.laidOut = true;
        const Rect& b = *request.bounds;
        const double boundsWidth = static_cast<double>(b.xmax) - b.xmin;
        const double boundsHeight = static_cast<double>(b.ymax) - b.ymin;

        // Size fitting; a zero extent (a flat button) has nothing to scale.
        if (request.sizeBits > 0 && boundsWidth > 0.0 && boundsHeight > 0.0) {
            const double refW = boundsWidth / scale;
            const double refH = boundsHeight / scale;
            double w = 0.0;
            double h = 0.0;
            // 3 fits both sides, 1 the width and any other value the height, the free side keeping
            // the proportions. Bounds of 2000 by 1000 at scale 20 with width 50 give w = 1000, h =
            // 1000 * 50 / 100 = 500, and both factors 0.5.
            if (request.sizeBits == 3) {
                w = std::floor(request.sizeWidth * scale);
                h = std::floor(request.sizeHeight * scale);
            } else if (request.sizeBits == 1) {
                w = std::floor(request.sizeWidth * scale);
                h = w * refH / refW;
            } else {
                h = std::floor(request.sizeHeight * scale);
                w = h * refW / refH;
            }
            if (!(w > 0.0)) w = scale;
            if (!(h > 0.0)) h = scale;
            const double sx = w / boundsWidth;
            const double sy = h / boundsHeight;
            // The factors multiply the request's own scale, so a transform that already doubles
            // the character ends at twice the wanted size.
            if (sx != 1.0 || sy != 1.0) {
                m.a = static_cast<float>(m.a * sx);
                m.b = static_cast<float>(m.b * sx);
                m.c = static_cast<float>(m.c * sy);
                m.d = static_cast<float>(m.d * sy);
            }
        }

        // Alignment point.
        bool hasPoint = false;
        bool originMode = false;
        int hx = 0;
        int vy = 0;
        if (request.placePoint) {
            const std::string text = Lower(*request.placePoint);
            if (Contains(text, "origin")) {
                originMode = true;
            } else {
                hasPoint = true;
                // "cen" centres both axes and an edge word then overrides its own, so "top center"
                // gives hx 0 and vy -1.
                hx = Contains(text, "cen") ? 0 : -1;
                if (Contains(text, "lef")) {
                    hx = -1;
                } else if (Contains(text, "rig")) {
                    hx = 1;
                }
                vy = Contains(text, "cen") ? 0 : -1;
                if (Contains(text, "top")) {
                    vy = -1;
                } else if (Contains(text, "bot")) {
                    vy = 1;
                }
            }
        } else if (request.positionGiven) {
            originMode = true;
        } else if ((layout.flags & 4) != 0) {
            hasPoint = true;
            hx = layout.alignH;
            // With no layout set the cursor is ignored, since it may still hold an earlier given
            // position.
            vy = layout.alignV;
        } else if (layout.flags == 0) {
            tx = originX;
            ty = originY;
            originMode = true;
        }

        MatrixF linear;
        linear.a = m.a;
        linear.b = m.b;
        linear.c = m.c;
        linear.d = m.d;
        std::int32_t px = 0;
        std::int32_t py = 0;
        if (hasPoint) {
            // Maps -1, 0 and 1 to the low edge, middle and high edge: for -100 to 300 and hx 0,
            // -100 + 400 * 1 / 2 = 100.
            px = static_cast<std::int32_t>(b.xmin + static_cast<std::int64_t>(b.xmax - b.xmin) *
                                                        (hx + 1) / 2);
            py = static_cast<std::int32_t>(b.ymin + static_cast<std::int64_t>(b.ymax - b.ymin) *
                                                        (vy + 1) / 2);
            linear.TransformPoint(px, py);
            tx -= px;
            ty -= py;
            originMode = request.positionGiven;
        }

        Rect turned = b;
        linear.TransformRect(turned);
        const std::int64_t spacing = layout.spacing;
        // The cursor advances for the next placement; this one already took its start from it.
        // Outside originMode the top edge goes on the old cursor, and adding py back cancels the
        // alignment shift on this axis alone. With cursor 100, y from -50 to 150, py 50 and
        // spacing 10, ty goes 50, 100, 150, the top lands on 100 and the cursor on 310.
        if ((layout.flags & 1) != 0) {
            if (originMode) {
                layout.cursorY = AddSaturating(layout.cursorY, spacing + turned.ymax);
            } else {
                layout.cursorY = AddSaturating(
                    layout.cursorY, spacing + static_cast<std::int64_t>(turned.ymax) - turned.ymin);
                ty -= turned.ymin;
                if (hasPoint) ty += py;
            }
        }
        if ((layout.flags & 2) != 0) {
            if (originMode) {
                layout.cursorX = AddSaturating(layout.cursorX, spacing + turned.xmax);
            } else {
                layout.cursorX = AddSaturating(
                    layout.cursorX, spacing + static_cast<std::int64_t>(turned.xmax) - turned.xmin);
                tx -= turned.xmin;
                if (hasPoint) tx += px;
            }
        }
        result.placedBounds = turned;
        result.placedBounds.Offset(TruncateToInt(static_cast<double>(tx)),
                                   TruncateToInt(static_cast<double>(ty)));
    }

    // The transform keeps the request's own tx and ty; the computed position is in the matrix.
    result.transform = m;
    result.matrix.a = RealToFixed(m.a);
    result.matrix.b = RealToFixed(m.b);
    result.matrix.c = RealToFixed(m.c);
    result.matrix.d = RealToFixed(m.d);
    result.matrix.tx = TruncateToInt(static_cast<double>(tx));
    result.matrix.ty = TruncateToInt(static_cast<double>(ty));
    return result;
}

}  // namespace quenvar
