// The expression language of "{=expression}" texts and conditional tags: doubles, colours
// (0xAARRGGBB words), variables of a store, C-like operators and a few colour functions.
#pragma once

#include <cstdint>

namespace quenvar {

class VariableStore;

// Evaluates one expression of the 0-terminated text at the cursor over the store's variables.
// The cursor ends after the expression and its trailing blanks. Returns kExpressionOk or one of
// the negative kExpression codes of variable_store.h; `usedColor` tells whether a colour literal
// or colour variable took part.
int EvaluateExpressionText(VariableStore& store, const char16_t*& cursor, double& value,
                           bool& usedColor);

// Conversions of expression values, defined for every double: truncated toward zero and clamped
// to the 64-bit range (NaN gives 0), then cut to the low 32 bits.
std::uint32_t ExpressionValueToU32(double value);
// Floored first (the bitwise operators' rule), read back as a signed 32-bit value.
std::int32_t ExpressionValueToBits(double value);

// 0.299 red + 0.587 green + 0.114 blue of a colour (0 to 255): what blackwhite() weighs
// against its threshold.
double ColourLuminance(std::uint32_t colour);

}  // namespace quenvar
