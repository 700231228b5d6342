/*
 * Evaluates arithmetic, logical and colour expressions by recursive descent, with one method per
 * precedence level from LogicalOr, the loosest, down to Operand. Each level reads its left side
 * with the next tighter level and then loops over its own operators, so equal operators group to
 * the left. The levels share one cursor, and Operand skips the blanks on both sides of what it
 * reads, so each level finds its operator directly at the cursor. An error code ends the loops and
 * is passed up unchanged. Reading stops at the first unit that continues nothing, and the caller
 * gets the cursor back there.
 */
#include "engine/core/expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "engine/core/color_transform.h"
#include "engine/core/math_util.h"
#include "engine/core/reference_syntax.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"

namespace quenvar {
namespace {

// Magnitudes below this count as zero: false, equal, or not a divisor.
constexpr double kEpsilon = 1e-9;
// Full alpha in the top byte. It is added to colours for which the colour reader returns 1, and it
// also serves as the mask that keeps a colour's alpha.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// A rounding remainder such as 1e-10 is false, and so is NaN, which fails the comparison.
bool Truthy(double value) {
    return std::fabs(value) >= kEpsilon;
}

enum class Function {
    kAbs,
    kAcos,
    kAsin,
    kAtan,
    kCos,
    kSin,
    kTan,
    kSqrt,
    kSgn,
    kMin,
    kMax,
    kAlpha,
    kAnti,
    kBlackWhite,
    kBrightness,
    kTint
};

struct FunctionName {
    std::u16string_view name;
    Function function;
};

constexpr std::array<FunctionName, 16> kFunctions = {{
    {u"abs", Function::kAbs},
    {u"acos", Function::kAcos},
    {u"asin", Function::kAsin},
    {u"atan", Function::kAtan},
    {u"cos", Function::kCos},
    {u"sin", Function::kSin},
    {u"tan", Function::kTan},
    {u"sqrt", Function::kSqrt},
    {u"sgn", Function::kSgn},
    {u"min", Function::kMin},
    {u"max", Function::kMax},
    {u"alpha", Function::kAlpha},
    {u"anti", Function::kAnti},
    {u"blackwhite", Function::kBlackWhite},
    {u"brightness", Function::kBrightness},
    {u"tint", Function::kTint},
}};

// Function names are ASCII; other units never match.
bool EqualAsciiNoCase(std::u16string_view text, std::u16string_view lowerName) {
    if (text.size() != lowerName.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
        if (unit != lowerName[i]) return false;
    }
    return true;
}

// Converting a double outside the integer's range is undefined in C++, so NaN and both ends are
// handled before the cast.
std::int64_t SaturateToInt64(double value) {
    if (std::isnan(value)) return 0;
    // As a double this literal is 2^63, one more than INT64_MAX, so equality has to saturate as
    // well.
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// Channel 0 is taken from bits 16 to 23, channel 1 from bits 8 to 15 and channel 2 from bits 0 to
// 7: 0x123456 gives 0x12, 0x34 and 0x56.
std::uint32_t Channel(std::uint32_t colour, ColorChannel channel) {
    return (colour >> (16 - 8 * channel)) & 0xff;
}

// Applies the same multiply and per-channel add terms to red, green and blue; alpha stays.
std::uint32_t ApplyToRgb(std::uint32_t colour, int multiply, const std::array<int, 3>& add) {
    ColorTransform transform;
    transform.Init(false);
    transform.flags = kColorTransformMultiply | kColorTransformAdd;
    for (int channel = kRedChannel; channel <= kBlueChannel; ++channel) {
        transform.terms[channel].multiply = static_cast<std::int16_t>(multiply);
        transform.terms[channel].add = static_cast<std::int16_t>(add[channel]);
    }
    return transform.Apply(colour);
}

// The callers keep the value within -255 to 256, so narrowing to int loses nothing.
int RoundToInt(double value) {
    return static_cast<int>(SaturateToInt64(Round(value)));
}

// Serves one reading of one text. After an error the depth and the value stay as they were at that
// point, so an evaluator is not to be continued once a method has failed.
class Evaluator {
public:
    Evaluator(VariableStore& store, const char16_t* cursor) : store_(store), cursor_(cursor) {}

    int Expression(double& value) { return LogicalOr(value); }
    const char16_t* Cursor() const { return cursor_; }
    bool UsedColor() const { return usedColor_; }

private:
    void SkipBlanks() { CursorSkipBlanksW(cursor_); }
    bool At(char16_t first) const { return cursor_[0] == first; }
    // The second unit is read only when the first matches, so the check does not run past the
    // terminating zero.
    bool At(char16_t first, char16_t second) const {
        return cursor_[0] == first && cursor_[1] == second;
    }
    // Nesting is bounded so that hostile text cannot exhaust the stack.
    bool Enter() { return ++depth_ <= kMaxExpressionDepth; }
    void Leave() { --depth_; }

    int LogicalOr(double& value);
    int LogicalAnd(double& value);
    int BitwiseOr(double& value);
    int BitwiseXor(double& value);
    int BitwiseAnd(double& value);
    int Equality(double& value);
    int Comparison(double& value);
    int Sum(double& value);
    int Product(double& value);
    int Operand(double& value);
    int NamedOperand(double& value);
    int Variable(std::u16string_view name, double& value);
    int Call(Function function, double& value);

    VariableStore& store_;
    const char16_t* cursor_;
    int depth_ = 0;
    // Set by a '#' colour, written directly or held in a variable, and not reset afterwards.
    // Colour functions do not set it: alpha(0xFF0000, 20) leaves it false.
    bool usedColor_ = false;
};

int Evaluator::LogicalOr(double& value) {
    int result = LogicalAnd(value);
    while (result == kExpressionOk && At(u'|', u'|')) {
        cursor_ += 2;
        double right = 0;
        // The right side is evaluated whatever the left side gave, because the cursor has to move
        // past it. An undefined variable there is an error even in "1 || x".
        result = LogicalAnd(right);
        value = Truthy(value) || Truthy(right) ? 1.0 : 0.0;
    }
    return result;
}

int Evaluator::LogicalAnd(double& value) {
    int result = BitwiseOr(value);
    while (result == kExpressionOk && At(u'&', u'&')) {
        cursor_ += 2;
        double right = 0;
        // As with "||", both sides are evaluated, so "0 && x" fails when x is undefined.
        result = BitwiseOr(right);
        value = Truthy(value) && Truthy(right) ? 1.0 : 0.0;
    }
    return result;
}

int Evaluator::BitwiseOr(double& value) {
    int result = BitwiseXor(value);
    // A doubled '|' is left at the cursor for LogicalOr, which is further up the call chain.
    while (result == kExpressionOk && At(u'|') && !At(u'|', u'|')) {
        ++cursor_;
        double right = 0;
        result = BitwiseXor(right);
        // Results are signed 32-bit integers, so 0xFFFFFFFF | 0 gives -1, not 4294967295.
        value = ExpressionValueToBits(value) | ExpressionValueToBits(right);
    }
    return result;
}

int Evaluator::BitwiseXor(double& value) {
    int result = BitwiseAnd(value);
    while (result == kExpressionOk && At(u'^')) {
        ++cursor_;
        double right = 0;
        result = BitwiseAnd(right);
        value = ExpressionValueToBits(value) ^ ExpressionValueToBits(right);
    }
    return result;
}

int Evaluator::BitwiseAnd(double& value) {
    // Comparisons bind tighter than the bit operators, as in C: "6 & 2 == 2" is 6 & 1, which is 0.
    int result = Equality(value);
    while (result == kExpressionOk && At(u'&') && !At(u'&', u'&')) {
        ++cursor_;
        double right = 0;
        result = Equality(right);
        value = ExpressionValueToBits(value) & ExpressionValueToBits(right);
    }
    return result;
}

int Evaluator::Equality(double& value) {
    int result = Comparison(value);
    while (result == kExpressionOk && (At(u'=', u'=') || At(u'!', u'='))) {
        // The first unit alone tells the two operators apart, since the loop condition has already
        // checked the second.
        const bool equal = At(u'=');
        cursor_ += 2;
        double right = 0;
        result = Comparison(right);
        // Equality allows for rounding: values less than kEpsilon apart are equal, so 1.0000000001
        // == 1 gives 1.
        value = (std::fabs(value - right) < kEpsilon) == equal ? 1.0 : 0.0;
    }
    return result;
}

// Unlike equality, ordering is exact, so 1.0000000001 > 1 also gives 1. Chains compare the
// previous result: "3 > 2 > 1" becomes 1 > 1, which is 0.
int Evaluator::Comparison(double& value) {
    int result = Sum(value);
    while (result == kExpressionOk && (At(u'<') || At(u'>'))) {
        const bool less = At(u'<');
        const bool orEqual = cursor_[1] == u'=';
        cursor_ += orEqual ? 2 : 1;
        double right = 0;
        result = Sum(right);
        bool holds;
        if (less) {
            holds = orEqual ? value <= right : value < right;
        } else {
            holds = orEqual ? value >= right : value > right;
        }
        value = holds ? 1.0 : 0.0;
    }
    return result;
}

// "10 - 4 - 3" is worked out as 6 - 3. A sign after the operator belongs to the operand, so "5 -
// -2" is 7.
int Evaluator::Sum(double& value) {
    int result = Product(value);
    while (result == kExpressionOk && (At(u'+') || At(u'-'))) {
        const bool add = At(u'+');
        ++cursor_;
        double right = 0;
        result = Product(right);
        value = add ? value + right : value - right;
    }
    return result;
}

int Evaluator::Product(double& value) {
    int result = Operand(value);
    while (result == kExpressionOk && (At(u'*') || At(u'/') || At(u'%'))) {
        const char16_t op = *cursor_++;
        double right = 0;
        result = Operand(right);
        // A failed operand leaves right at 0; without this exit its error would be replaced by a
        // division by zero.
        if (result != kExpressionOk) break;
        if (op == u'*') {
            value *= right;
        } else if (std::fabs(right) < kEpsilon) {
            result = kExpressionDivideByZero;
        } else {
            value = op == u'/' ? value / right : Fmod(value, right);
        }
    }
    return result;
}

int Evaluator::Operand(double& value) {
    SkipBlanks();
    const char16_t unit = *cursor_;
    int result = kExpressionOk;
    if (unit == u'(') {
        if (!Enter()) return kExpressionSyntaxError;
        // Parentheses start again at the loosest level, so any operator may stand inside them.
        ++cursor_;
        result = LogicalOr(value);
        Leave();
        if (result != kExpressionOk) return result;
        if (!At(u')')) return kExpressionSyntaxError;
        ++cursor_;
    } else if (unit == u'0' && (cursor_[1] == u'x' || cursor_[1] == u'X')) {
        // "0x" without digits is an error, not the number 0 followed by 'x'.
        const char16_t* start = cursor_;
        std::uint32_t number = 0;
        if (CursorReadHexW(cursor_, &number) == 0 || cursor_ - start <= 2) {
            return kExpressionSyntaxError;
        }
        value = number;
    } else if ((unit >= u'0' && unit <= u'9') || unit == u'.') {
        // A leading '.' also starts a number, as in ".5".
        value = CursorReadDoubleW(cursor_);
    } else if (unit == u'#') {
        std::uint32_t colour = 0;
        const int kind = CursorReadColorW(cursor_, &colour);
        if (kind == 0) return kExpressionSyntaxError;
        value = kind == 1 ? (colour | kOpaque) : colour;
        usedColor_ = true;
    } else if (IsNameStartUnit(unit)) {
        result = NamedOperand(value);
        if (result != kExpressionOk) return result;
    } else if (unit == u'!' || unit == u'+' || unit == u'-' || unit == u'~') {
        if (!Enter()) return kExpressionSyntaxError;
        ++cursor_;
        // The recursion takes just one operand, so a sign binds tighter than any binary operator:
        // "!a == b" compares !a with b. Each stacked sign costs one level of depth.
        result = Operand(value);
        Leave();
        if (result != kExpressionOk) return result;
        if (unit == u'!') value = Truthy(value) ? 0.0 : 1.0;
        if (unit == u'-') value = -value;
        // The complement is that of a signed 32-bit integer: ~5 is -6.
        if (unit == u'~') value = ~ExpressionValueToBits(value);
    } else {
        // The terminating zero ends up here as well, so an empty expression and a missing operand,
        // as in "1 +", are syntax errors.
        return kExpressionSyntaxError;
    }
    SkipBlanks();
    return kExpressionOk;
}

int Evaluator::NamedOperand(double& value) {
    // An operand written with '&' has an empty name, which no variable holds.
    if (At(u'&')) return kExpressionUndefined;
    // A longer name is taken only up to the limit; the rest stays at the cursor.
    std::size_t length = 0;
    while (length < kMaxVariableNameUnits && IsNameUnit(cursor_[length])) ++length;
    const std::u16string_view name(cursor_, length);
    cursor_ += length;
    SkipBlanks();
    // The parenthesis decides, not the name: a variable called "min" can be read, while "min (" is
    // a call. Blanks may stand between the name and '('.
    if (!At(u'(')) return Variable(name, value);
    for (const FunctionName& entry : kFunctions) {
        if (EqualAsciiNoCase(name, entry.name)) return Call(entry.function, value);
    }
    return kExpressionUnknownFunction;
}

// Reads the variable's text as a single colour, hexadecimal or decimal number, not as an
// expression. Colours get the same alpha as when written directly, so moving a literal into a
// variable does not change its value.
int Evaluator::Variable(std::u16string_view name, double& value) {
    const char16_t* text = store_.GetText(name);
    if (!text) return kExpressionUndefined;
    text = SkipBlanksW(text);
    std::uint32_t number = 0;
    if (text[0] == u'#') {
        const int kind = ParseColorW(text, &number);
        if (kind == 0) return kExpressionSyntaxError;
        value = kind == 1 ? (number | kOpaque) : number;
        usedColor_ = true;
    } else if (text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        if (!ParseHexW(text, &number)) return kExpressionSyntaxError;
        value = number;
    } else if (!ParseDoubleW(text, &value)) {
        return kExpressionSyntaxError;
    }
    return kExpressionOk;
}

// Reads one to three arguments, each a full expression, and then applies the function. "sin()" is
// a syntax error, because an operand is expected where ')' stands. Arguments a function does not
// use are ignored: abs(-1, 5) is 1.
int Evaluator::Call(Function function, double& value) {
    if (!Enter()) return kExpressionSyntaxError;
    ++cursor_;  // '('
    std::array<double, 3> args{};
    int count = 0;
    for (;;) {
        const int result = LogicalOr(args[count]);
        if (result != kExpressionOk) return result;
        ++count;
        if (!At(u',')) break;
        // A fourth argument is refused before it is read, which keeps args[count] inside the
        // array.
        if (count == static_cast<int>(args.size())) return kExpressionSyntaxError;
        ++cursor_;
    }
    if (!At(u')')) return kExpressionSyntaxError;
    ++cursor_;
    Leave();

    const double x = args[0];
    // Converted for every function, also where x is no colour; saturation keeps this defined for
    // values such as 1e300.
    const std::uint32_t colour = ExpressionValueToU32(x);
    switch (function) {
        case Function::kAbs:
            value = std::fabs(x);
            break;
        case Function::kAcos:
        case Function::kAsin:
            if (x < -1.0 || x > 1.0) return kExpressionBadArgument;
            value = function == Function::kAcos ? Acos(x) : Asin(x);
            break;
        case Function::kAtan:
            value = Atan(x);
            break;
        case Function::kCos:
            value = Cos(x);
            break;
        case Function::kSin:
            value = Sin(x);
            break;
        case Function::kTan:
            value = Tan(x);
            break;
        case Function::kSqrt:
            if (x < 0.0) return kExpressionBadArgument;
            value = Sqrt(x);
            break;
        case Function::kSgn:
            // Zero counts as positive: sgn(0) is 1.
            value = x >= 0.0 ? 1.0 : -1.0;
            break;
        case Function::kMin:
        case Function::kMax:
            if (count < 2) return kExpressionBadArgument;
            value = function == Function::kMin ? std::min(x, args[1]) : std::max(x, args[1]);
            break;
        case Function::kAlpha: {
            if (count < 2) return kExpressionBadArgument;
            const double percent = std::clamp(args[1], 0.0, 100.0);
            // Percent is scaled to 0..255 and replaces the old alpha: alpha(0xFF0000, 20) has
            // alpha 51, or 0x33, and gives 0x33FF0000.
            const std::uint32_t alpha = ExpressionValueToU32(Round(percent * 2.55)) & 0xff;
            value = (alpha << 24) | (colour & 0xFFFFFF);
            break;
        }
        case Function::kAnti:
            // Only the lower 24 bits flip, so alpha stays: 0xFF102030 becomes 0xFFEFDFCF.
            value = colour ^ 0xFFFFFF;
            break;
        case Function::kBlackWhite: {
            const double threshold = count >= 2 ? args[1] : 128.0;
            // A luminance equal to the threshold gives white. Pure red has about 76, so with the
            // default of 128 it becomes black, with its alpha kept.
            value = (colour & kOpaque) | (ColourLuminance(colour) < threshold ? 0 : 0xFFFFFF);
            break;
        }
        case Function::kBrightness: {
            if (count < 2) return kExpressionBadArgument;
            const double percent = std::clamp(args[1], -100.0, 100.0);
            // At 20 percent the amount is 51, so a channel c becomes about c * 204 / 256 + 51; at
            // -20 percent it is about c * 204 / 256 with nothing added.
            const int amount = RoundToInt(percent * 2.55);
            // 255, not 256: even 0 percent darkens by one part in 256.
            value = percent >= 0.0 ? ApplyToRgb(colour, 255 - amount, {amount, amount, amount})
                                   : ApplyToRgb(colour, 255 + amount, {0, 0, 0});
            break;
        }
        case Function::kTint: {
            if (count < 3) return kExpressionBadArgument;
            // Written as a negation so that NaN, like zero and negative percentages, returns the
            // colour unchanged.
            if (!(args[2] > 0.0)) {
                value = colour;
                break;
            }
            const double part = std::min(args[2], 100.0) * 0.01;
            const std::uint32_t tint = ExpressionValueToU32(args[1]);
            std::array<int, 3> add{};
            for (int channel = kRedChannel; channel <= kBlueChannel; ++channel) {
                add[channel] = RoundToInt(Channel(tint, static_cast<ColorChannel>(channel)) * part);
            }
            // The colour keeps the share that the tint does not take. At 25 percent the multiplier
            // is 192 and a tint channel of 200 adds 50, so a channel of 100 becomes 75 + 50 = 125.
            value = ApplyToRgb(colour, 256 - RoundToInt(part * 256), add);
            break;
        }
    }
    return kExpressionOk;
}

}  // namespace

// The weights add up to 1, so the result lies between 0 and 255, the scale of the blackwhite
// threshold. Alpha has no influence.
double ColourLuminance(std::uint32_t colour) {
    return 0.299 * Channel(colour, kRedChannel) + 0.587 * Channel(colour, kGreenChannel) +
           0.114 * Channel(colour, kBlueChannel);
}

std::uint32_t ExpressionValueToU32(double value) {
    // The fraction is cut off and the low 32 bits are kept: -1 becomes 0xFFFFFFFF and 4294967296
    // becomes 0.
    return static_cast<std::uint32_t>(SaturateToInt64(value));
}

std::int32_t ExpressionValueToBits(double value) {
    // Rounds down before converting, so -1.5 becomes -2, where the cast alone would give -1.
    // Values from 0x80000000 to 0xFFFFFFFF come out negative.
    return static_cast<std::int32_t>(ExpressionValueToU32(std::floor(value)));
}

// Success means only that an expression was read, not that the text ended: "1 2" gives 1 and
// leaves the cursor at the 2. The cursor and usedColor are written back on failure too, but value
// is meaningful only with kExpressionOk.
int EvaluateExpressionText(VariableStore& store, const char16_t*& cursor, double& value,
                           bool& usedColor) {
    Evaluator evaluator(store, cursor);
    value = 0;
    const int result = evaluator.Expression(value);
    cursor = evaluator.Cursor();
    usedColor = evaluator.UsedColor();
    return result;
}

}  // namespace quenvar
