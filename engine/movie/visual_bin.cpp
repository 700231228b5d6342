/*
 * Stores one bounding rectangle that the setters replace, extend or reset and the two tests read
 * after a refresh.
 */
#include "engine/movie/visual_bin.h"

namespace quenvar {

void VisualBin::Clear() {
    Bin::Clear();
    ResetBounds();
}

void VisualBin::SetBounds(const Rect& bounds) {
    bounds_ = bounds;
}

const Rect& VisualBin::GetBounds() {
    return bounds_;
}

void VisualBin::ResetBounds() {
    SetRectEmpty(bounds_);
}

void VisualBin::ZeroBounds() {
    bounds_.Clear();
}

void VisualBin::ClampPoint(std::int32_t& x, std::int32_t& y) const {
    if (x < kClampWindowMin) {
        x = kClampWindowMin;
    } else if (x >= kClampWindowMax) {
        x = kClampWindowMax - 1;
    }
    if (y < kClampWindowMin) {
        y = kClampWindowMin;
    } else if (y >= kClampWindowMax) {
        y = kClampWindowMax - 1;
    }
}

void VisualBin::ExtendBoundsByRect(const Rect& rect) {
    ExtendRectByRect(bounds_, rect);
}

int VisualBin::IsBoundsEmpty() {
    // Called for its effect: an override may recompute the stored rectangle, which is then read
    // directly. Without the call the test could see old bounds.
    GetBounds();
    return IsRectEmpty(bounds_);
}

int VisualBin::IsBoundsDegenerate() {
    GetBounds();
    return bounds_.xmin == bounds_.xmax || bounds_.ymin == bounds_.ymax ? 1 : 0;
}

}  // namespace quenvar
