/*
 * Checks the action interpreter and the clip properties on freshly made sprite states. Small
 * helpers assemble action bytes, Join strings them together, and the table of scripts runs such
 * blocks and reads the variable "r" back from the scope of the root. The property checks set
 * values on a clip and read them back, among them zero, NaN and numbers far beyond the integer
 * range.
 */
#include "app/render/action_interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/render/clip_control.h"
#include "engine/movie/instance_state.h"

namespace plotvane {
namespace {

using Code = std::vector<std::uint8_t>;

// Action records written by hand.
Code Record(std::uint8_t opcode, const Code& data = {}) {
    Code code{opcode};
    // Opcodes from 0x80 up carry a 16-bit length, low byte first, and then their data; for lower
    // ones data is ignored.
    if (opcode >= 0x80) {
        code.push_back(static_cast<std::uint8_t>(data.size() & 0xFF));
        code.push_back(static_cast<std::uint8_t>(data.size() >> 8));
        code.insert(code.end(), data.begin(), data.end());
    }
    return code;
}
Code PushString(const std::string& text) {
    // Type byte 0, the characters and a closing zero: n characters make a record of n + 5 bytes.
    Code data{0};
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
    return Record(0x96, data);
}
Code PushInt(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // Type byte 7 and four bytes, low one first; the record is 8 bytes long.
    return Record(0x96,
                  {7, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)});
}
Code Branch(std::uint8_t opcode, std::int16_t offset) {
    // Offsets count from the end of the branch, which is 5 bytes long, so -5 jumps back to the
    // branch itself.
    const auto bits = static_cast<std::uint16_t>(offset);
    return Record(opcode, {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8)});
}
Code Join(std::initializer_list<Code> parts) {
    Code code;
    for (const Code& part : parts) code.insert(code.end(), part.begin(), part.end());
    return code;
}
Code Set(const std::string& name, const Code& value) {
    return Join({PushString(name), value, Record(0x1D)});
}

std::string Variable(quenvar::InstanceState& state, const std::string& name) {
    const auto& variables = ScopeOf(state).variables;
    const auto it = variables.find(name);
    // The text "(none)" tells a variable that was not set from one holding an empty string.
    return it == variables.end() ? "(none)" : ToString(it->second, 6);
}

TEST(ActionInterpreter, RunsTheSubsetAndStopsAtAnythingElse) {
    struct Case {
        const char* name;
        Code code;
        const char* expected;  // the value of "r" afterwards
    };
    // In "if skips" the offset 15 is the length of the Set behind it: 6 bytes for the name, 8 for
    // the number and 1 for the action. The rows that end a block expect "1": what ran before the
    // stop stays, and where a second Set follows, it does not run.
    const std::vector<Case> cases = {
        {"arithmetic",
         Set("r", Join({PushInt(7), PushInt(3), Record(0x0B), PushInt(4), Record(0x0C)})), "16"},
        {"add2 joins strings", Set("r", Join({PushString("a"), PushInt(5), Record(0x47)})), "a5"},
        {"string order", Set("r", Join({PushString("b"), PushString("a"), Record(0x48)})), "false"},
        {"greater", Set("r", Join({PushInt(5), PushInt(3), Record(0x67)})), "true"},
        {"equals2 across types", Set("r", Join({PushString("2"), PushInt(2), Record(0x49)})),
         "true"},
        {"and or not", Set("r", Join({PushInt(1), PushInt(0), Record(0x11), Record(0x12)})),
         "false"},
        {"duplicate", Set("r", Join({PushInt(4), Record(0x4C), Record(0x0A)})), "8"},
        {"if skips",
         Join({Set("r", PushInt(1)), PushInt(1), Branch(0x9D, 15), Set("r", PushInt(2))}), "1"},
        {"other action ends the block",
         Join({Set("r", PushInt(1)), PushString("x"), Record(0x26), Set("r", PushInt(2))}), "1"},
        {"call of a function ends the block",
         Join({Set("r", PushInt(1)), PushInt(0), PushString("f"), Record(0x3D),
               Set("r", PushInt(2))}),
         "1"},
        {"truncated push ends the block", Join({Set("r", PushInt(1)), Record(0x96, {0, 'a'})}),
         "1"},
        {"jump out of the code ends it", Join({Set("r", PushInt(1)), Branch(0x99, 1000)}), "1"},
        {"path to this clip", Set("_root:r", PushInt(9)), "9"},
        {"property as a variable",
         Join({Set("_x", PushInt(12)), Set("r", Join({PushString("_x"), Record(0x1C)}))}), "12"},
    };
    for (const Case& c : cases) {
        // A new root and interpreter for each row, so that no "r" is left from the one before.
        quenvar::SpriteInstanceState root(nullptr);
        ActionInterpreter interpreter(root, 6);
        interpreter.Run(c.code, root);
        EXPECT_EQ(Variable(root, "r"), c.expected) << c.name;
    }
}

TEST(ActionInterpreter, EndlessLoopIsCut) {
    quenvar::SpriteInstanceState root(nullptr);
    ActionInterpreter interpreter(root, 6);
    const Code code = Join({Set("r", PushInt(1)), Branch(0x99, -5)});
    interpreter.Run(code, root);
    EXPECT_EQ(interpreter.Steps(), kMaxBlockSteps);
    // The push takes 8 bytes and the branch 5, so -13 goes back to the push and each round adds a
    // value.
    const Code pushes = Join({PushInt(1), Branch(0x99, -13)});
    interpreter.Run(pushes, root);  // the stack stays bounded as well
    // The same interpreter ran both blocks, so the limit allows for two full runs.
    EXPECT_LE(interpreter.Steps(), 2 * kMaxBlockSteps);
}

TEST(ClipControl, PropertiesRoundTripThroughTheMatrix) {
    quenvar::SpriteInstanceState clip(nullptr);
    // A scale of 0 leaves the x axis of the matrix without a direction, the hard case for the
    // rotation and the new scale set after it.
    SetProperty(clip, ClipProperty::kXScale, 0);
    SetProperty(clip, ClipProperty::kRotation, 90);
    SetProperty(clip, ClipProperty::kXScale, 250);  // direction kept from the other axis
    SetProperty(clip, ClipProperty::kAlpha, 50);
    SetProperty(clip, ClipProperty::kX, NAN);
    EXPECT_NEAR(GetProperty(clip, ClipProperty::kXScale), 250, 0.01);
    EXPECT_NEAR(GetProperty(clip, ClipProperty::kYScale), 100, 0.01);
    EXPECT_NEAR(GetProperty(clip, ClipProperty::kRotation), 90, 0.01);
    EXPECT_NEAR(GetProperty(clip, ClipProperty::kAlpha), 50, 0.5);
    EXPECT_EQ(GetProperty(clip, ClipProperty::kX), 0);
}

TEST(ClipControl, ScriptNumbersOutsideTheIntegersAreConvertedSafely) {
    // Property indices are truncated as players do; NaN counts as 0.
    const std::vector<std::pair<double, std::optional<ClipProperty>>> indices = {
        {NAN, ClipProperty::kX},       {-0.5, ClipProperty::kX}, {2.9, ClipProperty::kXScale},
        {10, ClipProperty::kRotation}, {-1, std::nullopt},       {3.7e19, std::nullopt},
        {-3.7e19, std::nullopt},       {INFINITY, std::nullopt},
    };
    // Truncation goes towards zero, so -0.5 is index 0 while -1 is none. 3.7e19 is beyond even
    // 64-bit integers, and C++ leaves such a conversion undefined, so the range has to be tested
    // on the double.
    for (const auto& [index, expected] : indices) {
        EXPECT_EQ(PropertyByIndex(index), expected) << index;
    }

    struct Case {
        const char* name;
        ClipProperty property;
        double value;
        double xScale, yScale, rotation;
    };
    // Both huge scales are expected at 3276800 percent, a factor of 32768; the negative one reads
    // back positive. NAN in the rotation column means that the angle is not checked.
    const std::vector<Case> cases = {
        {"huge x scale keeps the direction", ClipProperty::kXScale, 1e308, 3276800, 100, 0},
        {"huge y scale keeps the direction", ClipProperty::kYScale, -1e308, 100, 3276800, 0},
        {"huge rotation keeps the scales", ClipProperty::kRotation, 1e300, 100, 100, NAN},
    };
    for (const Case& c : cases) {
        quenvar::SpriteInstanceState clip(nullptr);
        SetProperty(clip, c.property, c.value);
        EXPECT_NEAR(GetProperty(clip, ClipProperty::kXScale), c.xScale, 0.01) << c.name;
        EXPECT_NEAR(GetProperty(clip, ClipProperty::kYScale), c.yScale, 0.01) << c.name;
        if (!std::isnan(c.rotation)) {
            EXPECT_NEAR(GetProperty(clip, ClipProperty::kRotation), c.rotation, 0.01) << c.name;
        }
    }
}

}  // namespace
}  // namespace plotvane
