// Readers of tag attribute values: numbers, pairs, colours, matrices, colour transforms,
// rectangle lists, image effects and background descriptions.
//
// Single values and pairs leave the out values unchanged when the attribute is missing (-1) or
// does not convert; the composite readers start from the identity.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color_transform.h"
#include "engine/core/rect.h"

namespace quenvar {

class MarkupReader;
class ShapeBin;

// An affine transform in markup units: a, b, c, d (1 0 0 1 identity), tx, ty.
struct RealMatrix {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;
};

// -1 missing, 1 converted, 0 not converted.
int ReadDoubleAttribute(const MarkupReader& reader, const char16_t* name, double& out);
int ReadFloatAttribute(const MarkupReader& reader, const char16_t* name, float& out);
int ReadIntAttribute(const MarkupReader& reader, const char16_t* name, std::int32_t& out);
// -1 missing, else the colour result: 0 none, 1 RGB, 2 ARGB.
int ReadColorAttribute(const MarkupReader& reader, const char16_t* name, std::uint32_t& out);

// "first,second": -1 missing, else bit 0 first read, bit 1 second read.
int ReadDoublePairAttribute(const MarkupReader& reader, const char16_t* name, double& first,
                            double& second);
int ReadFloatPairAttribute(const MarkupReader& reader, const char16_t* name, float& first,
                           float& second);
// A value written with "%" is that percentage of the reference width (first) or height (second).
int ReadRelativePairAttribute(const MarkupReader& reader, const char16_t* name, float& first,
                              float& second, float referenceWidth, float referenceHeight);

// The `matrix` attribute: the number of terms read (0 to 6); 0 leaves `out` unchanged.
int ReadMatrixAttribute(const MarkupReader& reader, RealMatrix& out);
// "r,g,b,a;r,g,b,a" multiply factors and add terms: 1 when any term was read.
int ReadCxformAttribute(const MarkupReader& reader, const char16_t* name, ColorTransform& out);

// Draws "x1,y1,x2,y2 ..." rectangles on the shape's current styles; 0 when the attribute is
// missing, else 1.
int AddRectListToShape(const MarkupReader& reader, const char16_t* name, ShapeBin& shape,
                       int clockwise, float offsetX, float offsetY, float scaleX, float scaleY,
                       double unitScale);
// Appends the non-empty rectangles (twips); nonzero when the list is not empty afterwards.
int ReadRectListAttribute(const MarkupReader& reader, const char16_t* name,
                          std::vector<Rect>& rects, double unitScale);

// The `fx` words of images; null outs are not filled.
void ParseImageEffects(const char* text, std::int32_t* tolerance, std::uint32_t* color,
                       std::uint8_t* threshold, std::int32_t* gray, std::int32_t* smoothing);
// A rectangle around `bounds` from "#colour" or "color(...) border(...,w) space(...)"; null when
// memory runs out.
std::unique_ptr<ShapeBin> MakeBackgroundShape(const char* description, const Rect& bounds,
                                              double unitScale);

// The shared transform attributes of placing tags (matrix, angle/rotation, pos, scale): 1 when
// a position was given.
int ParseMatrixAttributes(const MarkupReader& reader, RealMatrix& out);
// The shared colour attributes (cxform, alpha, brightness, tint).
void ParseCxformAttributes(const MarkupReader& reader, ColorTransform& out);

}  // namespace quenvar
