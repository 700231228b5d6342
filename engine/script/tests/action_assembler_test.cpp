/*
 * Pins the exact bytes an ActionAssembler produces: record headers with their little-endian
 * lengths, pushed values, and the jumps that replace break, continue and return markers. The tests
 * append code, resolve its markers where there are some and compare the result with literal bytes.
 * Range errors are read from Errors(), because an oversized field sets a flag there.
 */
#include "engine/script/action_assembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes CodeOf(const ActionAssembler& code) {
    std::uint32_t length = 0;
    const std::uint8_t* bytes = code.Bytes(&length);
    return length == 0 ? Bytes{} : Bytes(bytes, bytes + length);
}

// Short and long strings (each side of the in-place path), cut at a 0 byte inside them, and
// a push that closes its record for a later CloseRecord to cover.
TEST(ActionAssembler, PushedStringsEndAtTheirFirstZeroByte) {
    using namespace std::string_view_literals;
    const std::string longText(70, 'x');
    const std::string zeroAfterLong = std::string(65, 'y') + std::string(1, '\0') + "z";
    const struct Case {
        std::string_view text;
        std::size_t kept;
    } cases[] = {{""sv, 0},
                 {"ab\0cd"sv, 2},
                 {std::string_view(longText), 70},
                 {std::string_view(longText).substr(0, 59), 59},
                 {std::string_view(longText).substr(0, 60), 60},
                 {std::string_view(zeroAfterLong), 65}};
    for (const Case& c : cases) {
        ActionAssembler code(4);
        ASSERT_EQ(code.PushString(c.text), 1);
        code.WriteU8(0x55);
        code.CloseRecord();
        // The length counts the type byte, the kept text, its closing 0 and the 0x55 added
        // afterwards: "ab\0cd" keeps 2 bytes and gives 2 + 3 = 5.
        Bytes expected{0x96, static_cast<std::uint8_t>(c.kept + 3), 0, 0};
        expected.insert(expected.end(), c.text.begin(), c.text.begin() + c.kept);
        expected.push_back(0);
        expected.push_back(0x55);
        EXPECT_EQ(CodeOf(code), expected) << c.text.size();
        EXPECT_EQ(code.Errors(), 0u);
    }
}

TEST(ActionAssembler, RecordsAndPushes) {
    ActionAssembler code(16);
    ASSERT_EQ(code.AppendOpcode(0x07), 1);
    code.CloseRecord();  // nothing open: writes nothing
    EXPECT_EQ(CodeOf(code), (Bytes{0x07}));

    code.Reset();
    code.PushString("ab");
    code.PushInteger(-2);
    // A nonzero argument is stored as 1, not as the 7 passed in.
    code.PushBoolean(7);
    code.PushRegister(3);
    code.PushDouble(1.0);
    // The double is stored with its high 32-bit half first, each half little-endian, so 1.0
    // (0x3FF00000 and 0) becomes 0, 0, 0xF0, 0x3F and four zeros.
    EXPECT_EQ(CodeOf(code), (Bytes{0x96, 4, 0, 0, 'a',  'b',  0,           //
                                   0x96, 5, 0, 7, 0xFE, 0xFF, 0xFF, 0xFF,  //
                                   0x96, 2, 0, 5, 1,                       //
                                   0x96, 2, 0, 4, 3,                       //
                                   0x96, 9, 0, 6, 0,    0,    0xF0, 0x3F, 0, 0, 0, 0}));
    // The argument is the offset of a length field, here the one right after the first opcode; an
    // offset beyond the code reads as 0.
    EXPECT_EQ(code.RecordLength(1), 4u);
    EXPECT_EQ(code.RecordLength(1000), 0u);
    EXPECT_EQ(code.Errors(), 0u);
}

TEST(ActionAssembler, CloseRecordCoversEverythingSinceTheOpcode) {
    ActionAssembler code;
    code.AppendOpcode(0x9B);
    code.WriteText("f");
    code.CloseRecord();
    // The first close gave length 2 for "f" and its 0; the second has to rewrite it as 4.
    code.WriteU16(0);  // a second close takes the later bytes in
    code.CloseRecord();
    EXPECT_EQ(CodeOf(code), (Bytes{0x9B, 4, 0, 'f', 0, 0, 0}));
}

// Offsets count from the end of the 5-byte jump.
TEST(ActionAssembler, ResolvesBreakAndContinue) {
    ActionAssembler code;
    const Bytes padding(10, 0x07);
    code.AppendBytes(padding.data(), padding.size());
    code.AppendBreak();  // at 10
    code.AppendBytes(padding.data(), 5);
    code.AppendContinue();  // at 20
    code.AppendBytes(padding.data(), 5);
    ASSERT_EQ(code.PendingJumpCount(), 2u);
    // The first two arguments are the targets of continue and break. The break ends at 15, so it
    // stores 30 - 15 = 15 (0x0F); the continue ends at 25 and stores 0 - 25 = -25 (0xFFE7).
    code.ResolvePseudoOps(0, 30, 0, 1, 6);
    const Bytes bytes = CodeOf(code);
    ASSERT_EQ(bytes.size(), 30u);
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.begin() + 15), (Bytes{0x99, 2, 0, 0x0F, 0}));
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 25), (Bytes{0x99, 2, 0, 0xE7, 0xFF}));
    EXPECT_EQ(code.PendingJumpCount(), 0u);
    EXPECT_EQ(code.Position(), 30u);
}

TEST(ActionAssembler, ReturnGroupExpandsOrIsNeutralised) {
    struct Case {
        int neutralise;
        std::int32_t version;
        Bytes group;
    };
    // Expanded, the group is a loop whose If goes back 11 bytes to its own start, with the equals
    // opcode chosen by version. Neutralised, its first Jump skips the other 6 bytes. Both forms
    // take 11 bytes, so offsets around the group stay valid.
    const Case cases[] = {
        {0, 6, {0x96, 1, 0, 2, 0x49, 0x12, 0x9D, 2, 0, 0xF5, 0xFF}},
        {0, 4, {0x96, 1, 0, 2, 0x0E, 0x12, 0x9D, 2, 0, 0xF5, 0xFF}},
        {1, 6, {0x99, 2, 0, 6, 0, 0x99, 2, 0, 1, 0, 0x17}},
    };
    for (const Case& c : cases) {
        ActionAssembler code;
        code.AppendReturnGroup(1);
        code.AppendOpcode(0x3E);
        code.ResolvePseudoOps(0, code.Length(), 0, c.neutralise, c.version);
        Bytes expected = c.group;
        expected.push_back(0x3E);
        EXPECT_EQ(CodeOf(code), expected) << "neutralise " << c.neutralise << " v" << c.version;
    }
}

// Bytes that look like pseudo-operations (in a pushed string, or written raw) are code.
TEST(ActionAssembler, OnlyItsOwnPseudoOpsAreResolved) {
    ActionAssembler code;
    code.PushString("\xFE\x02");
    // Two 5-byte sequences with the shape of markers, which resolving must leave as they are.
    const std::uint8_t raw[] = {0xFE, 2, 0, 0, 0, 0xFF, 2, 0, 1, 0};
    code.AppendBytes(raw, sizeof raw);
    const Bytes before = CodeOf(code);
    code.ResolvePseudoOps(0, code.Length(), 0, 0, 6);
    EXPECT_EQ(CodeOf(code), before);

    ActionAssembler empty;
    empty.ResolvePseudoOps(0, 0, 0, 1, 6);
    EXPECT_EQ(empty.Length(), 0u);
}

// A continue inside a switch is kept and reaches the loop around the switch.
TEST(ActionAssembler, KeptContinuesTravelWithTheirCode) {
    ActionAssembler inner;
    inner.AppendContinue();
    inner.AppendBreak();
    // The third argument 1 keeps the continue pending, while the break at 5 becomes a jump to 10
    // with offset 10 - (5 + 5) = 0.
    inner.ResolvePseudoOps(0, inner.Length(), 1, 1, 6);  // the switch
    EXPECT_EQ(inner.PendingJumpCount(), 1u);

    ActionAssembler loop;
    const std::uint8_t condition[] = {0x07, 0x07, 0x07};
    loop.AppendBytes(condition, sizeof condition);
    // The copy has to carry the pending continue along, moved by the 3 bytes already there.
    loop.AppendCode(inner);
    loop.ResolvePseudoOps(0, loop.Length(), 0, 1, 6);  // the while: continue to 0
    const Bytes bytes = CodeOf(loop);
    ASSERT_EQ(bytes.size(), 13u);
    // The continue at 3 jumps back to 0: -(3 + 5).
    EXPECT_EQ(Bytes(bytes.begin() + 3, bytes.begin() + 8), (Bytes{0x99, 2, 0, 0xF8, 0xFF}));
    // The switch's break at 8 went to the switch's end, 10 in its own fragment: offset 0.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 13), (Bytes{0x99, 2, 0, 0, 0}));
}

TEST(ActionAssembler, SixteenBitOverflowIsFlaggedAndCarried) {
    ActionAssembler big;
    big.AppendOpcode(0x96);
    big.WriteU8(0);
    const std::string text(70000, 'a');
    big.WriteText(text);
    big.CloseRecord();
    EXPECT_EQ(big.Errors(), kAssemblerTooLarge);

    ActionAssembler outer;
    outer.AppendCode(big);
    EXPECT_EQ(outer.Errors(), kAssemblerTooLarge);

    // Branch offsets are signed and spans unsigned 16-bit fields: -32768 and 65535 still fit,
    // 32768 and 65536 do not. Reset clears the flag between the two failures.
    ActionAssembler fields;
    fields.WriteBranchOffset(-32768);
    fields.WriteSpanSize(65535);
    EXPECT_EQ(fields.Errors(), 0u);
    fields.WriteBranchOffset(32768);
    EXPECT_EQ(fields.Errors(), kAssemblerTooLarge);
    fields.Reset();
    fields.WriteSpanSize(65536);
    EXPECT_EQ(fields.Errors(), kAssemblerTooLarge);

    ActionAssembler farJump;
    farJump.AppendBreak();
    // The break ends at 5, so it would need offset 39995, above the limit of 32767.
    farJump.ResolvePseudoOps(0, 40000, 0, 1, 6);
    EXPECT_EQ(farJump.Errors(), kAssemblerTooLarge);
}

}  // namespace
}  // namespace quenvar
