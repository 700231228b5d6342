// Where a placement lands: the placing tags' transform, the automatic layout (stacking and
// alignment points), size fitting and the origin offset, turned into one SWF matrix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/matrix.h"
#include "engine/core/rect.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/mml_media_input.h"

namespace quenvar {

struct PlacementRequest {
    RealMatrix transform;  // a..d reals; tx, ty in markup units
    bool positionGiven = false;
    double unitScale = 20.0;
    std::int32_t originX = 0;  // added outside buttons
    std::int32_t originY = 0;
    bool inButton = false;
    // The character's own bounds; nullopt for a character that takes no part in the layout.
    std::optional<Rect> bounds;
    bool isButton = false;  // a button joins the layout even with a zero width or height
    // The `size` attribute read against the character's size in units (ReadRelativePairAttribute
    // bits, 0 when not fitting) and its values.
    int sizeBits = 0;
    float sizeWidth = 0.0f;
    float sizeHeight = 0.0f;
    std::optional<std::string> placePoint;  // the `placepoint` attribute, 8-bit
};

struct PlacementResult {
    Matrix matrix;         // 16.16 terms and the translation in twips
    RealMatrix transform;  // the real terms after size fitting
    bool laidOut = false;  // the layout steps ran (bounds usable)
    Rect placedBounds;     // the transformed bounds moved to the translation (when laid out)
};

// 16.16 from a real factor, truncated and kept in the int32 range.
std::int32_t RealToFixed(double value);

// Computes the matrix and advances the layout cursor.
PlacementResult ComputePlacement(const PlacementRequest& request, AutoLayoutState& layout);

// 1 when the bounds can be laid out (not empty; a zero width or height only for buttons).
bool BoundsUsableForLayout(const Rect& bounds, bool isButton);

}  // namespace quenvar
