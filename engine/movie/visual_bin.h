// The base class of characters that have a shape on the stage: their bounds in twips, and the
// window that keeps drawing coordinates inside what SWF records can carry.
#pragma once

#include <cstdint>

#include "engine/core/bin.h"
#include "engine/core/rect.h"

namespace quenvar {

// Coordinates admitted by ClampPoint on both axes (the upper bound itself is not admitted).
inline constexpr std::int32_t kClampWindowMin = -0xffff;
inline constexpr std::int32_t kClampWindowMax = 0xffff;

class VisualBin : public Bin {
public:
    // The Bin clear (the alias), then the bounds back to empty.
    void Clear() override;

    // Replaces the bounds.
    virtual void SetBounds(const Rect& bounds);
    // The bounds; a subclass may first recompute them.
    virtual const Rect& GetBounds();

    void ResetBounds();
    // A zero-size rectangle at the origin (not the empty one).
    void ZeroBounds();
    // Moves x and y into the clamp window: below the lower bound gives the lower bound, at or
    // above the upper bound gives the upper bound minus 1.
    void ClampPoint(std::int32_t& x, std::int32_t& y) const;
    void ExtendBoundsByPoint(std::int32_t x, std::int32_t y) { ExtendRectByPoint(bounds_, x, y); }
    void ExtendBoundsByRect(const Rect& rect);
    // 1 when the (refreshed) bounds are the empty rectangle, else 0.
    int IsBoundsEmpty();
    // 1 when the (refreshed) bounds have no width or no height, else 0.
    int IsBoundsDegenerate();

protected:
    explicit VisualBin(BinKind kind) : Bin(kind, 1) {}

    // The stored bounds, for subclasses that recompute them in GetBounds.
    Rect& Bounds() { return bounds_; }

private:
    Rect bounds_;
};

}  // namespace quenvar
