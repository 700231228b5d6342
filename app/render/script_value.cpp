/*
 * Builds the interpreter's tagged values and converts, compares and adds them. A value's kind
 * decides which one field is read, and the factories set the two together. Comparisons and
 * addition look at the kinds first and turn to ToNumber or ToString when the operands have to meet
 * as one type. The SWF version passed along changes some conversions: below 7, undefined counts as
 * 0 and prints as nothing.
 */
#include "app/render/script_value.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace plotvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Leading and trailing blanks do not count in a number's text.
double ParseNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return kNaN;
    // from_chars takes a minus sign but no plus, so "+5" would fail without this step.
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number has to use up the whole text: "12px" stops at the p and gives NaN. So does
    // "1e999", which is out of range for a double.
    if (error != std::errc() || end != text.data() + text.size()) return kNaN;
    return value;
}

}  // namespace

ScriptValue ScriptValue::Boolean(bool value) {
    ScriptValue result;
    result.kind = Kind::kBoolean;
    result.boolean = value;
    return result;
}

ScriptValue ScriptValue::Number(double value) {
    ScriptValue result;
    result.kind = Kind::kNumber;
    result.number = value;
    return result;
}

ScriptValue ScriptValue::String(std::string_view value) {
    ScriptValue result;
    result.kind = Kind::kString;
    result.text = value;
    return result;
}

ScriptValue ScriptValue::Clip(ClipReference value) {
    ScriptValue result;
    result.kind = Kind::kClip;
    result.clip = std::move(value);
    return result;
}

double ToNumber(const ScriptValue& value, int version) {
    switch (value.kind) {
        case ScriptValue::Kind::kUndefined:
        case ScriptValue::Kind::kNull:
            return version < 7 ? 0.0 : kNaN;
        case ScriptValue::Kind::kBoolean:
            return value.boolean ? 1.0 : 0.0;
        case ScriptValue::Kind::kNumber:
            return value.number;
        case ScriptValue::Kind::kString:
            return ParseNumber(value.text);
        case ScriptValue::Kind::kClip:
            return kNaN;
    }
    return kNaN;
}

bool ToBoolean(const ScriptValue& value, int version) {
    switch (value.kind) {
        case ScriptValue::Kind::kBoolean:
            return value.boolean;
        case ScriptValue::Kind::kNumber:
            return value.number != 0.0 && !std::isnan(value.number);
        case ScriptValue::Kind::kString:
            // From version 7 any text but the empty one is true; below, the text counts as a
            // number, so "0" and "abc" (NaN) are false and "2" is true.
            if (version >= 7) return !value.text.empty();
            return ToBoolean(ScriptValue::Number(ParseNumber(value.text)), version);
        case ScriptValue::Kind::kClip:
            // A reference gone stale is false, though its kind is still a clip.
            return value.clip.Get() != nullptr;
        default:
            return false;
    }
}

std::string NumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Catches -0 as well, which to_chars would write as "-0".
    if (value == 0.0) return "0";
    std::array<char, 64> buffer{};
    // Fifteen digits hide binary rounding: 0.1 + 0.2 prints as 0.3. The general format drops
    // trailing zeros and turns to an exponent from 1e15 on ("1e+15").
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general, 15);
    if (error != std::errc()) return "NaN";
    return std::string(buffer.data(), end);
}

std::string ToString(const ScriptValue& value, int version) {
    switch (value.kind) {
        case ScriptValue::Kind::kUndefined:
            return version < 7 ? "" : "undefined";
        case ScriptValue::Kind::kNull:
            return "null";
        case ScriptValue::Kind::kBoolean:
            return value.boolean ? "true" : "false";
        case ScriptValue::Kind::kNumber:
            return NumberText(value.number);
        case ScriptValue::Kind::kString:
            return value.text;
        case ScriptValue::Kind::kClip:
            return "[movieclip]";
    }
    return "";
}

bool StrictEquals(const ScriptValue& a, const ScriptValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case ScriptValue::Kind::kUndefined:
        case ScriptValue::Kind::kNull:
            return true;
        case ScriptValue::Kind::kBoolean:
            return a.boolean == b.boolean;
        // By the floating-point rules NaN differs from itself and 0 equals -0; SameValue treats
        // both the other way.
        case ScriptValue::Kind::kNumber:
            return a.number == b.number;
        case ScriptValue::Kind::kString:
            return a.text == b.text;
        case ScriptValue::Kind::kClip:
            // Get is null for a stale reference, so two stale ones are equal whatever clips they
            // pointed to.
            return a.clip.Get() == b.clip.Get();
    }
    return false;
}

bool SameValue(const ScriptValue& a, const ScriptValue& b) {
    if (a.kind == ScriptValue::Kind::kNumber && b.kind == ScriptValue::Kind::kNumber) {
        return std::bit_cast<std::uint64_t>(a.number) == std::bit_cast<std::uint64_t>(b.number);
    }
    return StrictEquals(a, b);
}

bool LooseEquals(const ScriptValue& a, const ScriptValue& b, int version) {
    using Kind = ScriptValue::Kind;
    const auto empty = [](Kind kind) { return kind == Kind::kUndefined || kind == Kind::kNull; };
    // Settled before any conversion: null equals undefined, but neither equals 0, though ToNumber
    // gives 0 for both below version 7.
    if (empty(a.kind) || empty(b.kind)) return empty(a.kind) && empty(b.kind);
    if (a.kind == b.kind) return StrictEquals(a, b);
    if (a.kind == Kind::kClip || b.kind == Kind::kClip) return false;
    // Kinds differ here and neither is a clip: "2" equals 2 and true equals "1", while text that
    // is no number gives NaN and equals nothing.
    return ToNumber(a, version) == ToNumber(b, version);
}

ScriptValue LessThan(const ScriptValue& a, const ScriptValue& b, int version) {
    if (a.kind == ScriptValue::Kind::kString && b.kind == ScriptValue::Kind::kString) {
        // Two strings compare byte by byte, so "10" is less than "9"; with a number on one side
        // "10" is 10 and is not less than 9.
        return ScriptValue::Boolean(a.text < b.text);
    }
    const double x = ToNumber(a, version);
    const double y = ToNumber(b, version);
    if (std::isnan(x) || std::isnan(y)) return ScriptValue();
    return ScriptValue::Boolean(x < y);
}

ScriptValue AddValues(const ScriptValue& a, const ScriptValue& b, int version) {
    if (a.kind == ScriptValue::Kind::kString || b.kind == ScriptValue::Kind::kString) {
        // One string is enough: "a" and 5 give "a5". Undefined adds nothing to the text below
        // version 7 and "undefined" from 7 on.
        return ScriptValue::String(ToString(a, version) + ToString(b, version));
    }
    return ScriptValue::Number(ToNumber(a, version) + ToNumber(b, version));
}

}  // namespace plotvane
