/*
 * Feeds hand-built action bytecode through the string re-encoder and compares whole byte vectors,
 * because a string that changes length also changes the record lengths, jump offsets and block
 * sizes around it. ReencodeScriptStrings picks the target code page from a mode, while
 * RewriteActionStrings takes a converter callback and serves to test growth and failure. The
 * ScriptBin tests follow such bytes through a bin: set the code, set the mode, call Prepare, read
 * GetByteCode. The last tests cover compile messages and the text dump.
 */
#include "engine/movie/script_code_pages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/movie/action_records.h"
#include "engine/movie/script_bin.h"

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins without padding, so the sizes in the jump and block records below are counted by hand from
// the parts.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Push "é" in UTF-8 (7 bytes) and in Windows-1252 (6 bytes).
const Bytes kPushUtf8 = {0x96, 4, 0, 0, 0xC3, 0xA9, 0};
// The length 3 covers the type byte, one character and the terminator. The record is one byte
// shorter than the UTF-8 push, which lowers by one each offset or size that spans it.
const Bytes kPush1252 = {0x96, 3, 0, 0, 0xE9, 0};

TEST(ScriptCodePages, ConversionsWithFixUps) {
    struct Case {
        const char* name;
        std::int32_t mode;
        Bytes code;
        Bytes expected;
    };
    // Offsets count from the end of their own record. The backward if jumps 0xFFF4, or -12, over
    // its own 5 bytes and the 7-byte push; with a 6-byte push that becomes -11, 0xFFF5. In
    // Shift-JIS the first character takes two bytes and the second, which that code page lacks,
    // becomes a space. A push item of type 10 is copied untouched although its bytes look like a
    // string. The two try sizes shrink separately.
    const Case cases[] = {
        {"forward jump", 1, Concat({{0x99, 2, 0, 7, 0}, kPushUtf8, {0}}),
         Concat({{0x99, 2, 0, 6, 0}, kPush1252, {0}})},
        {"backward if", 1, Concat({kPushUtf8, {0x9D, 2, 0, 0xF4, 0xFF}, {0}}),
         Concat({kPush1252, {0x9D, 2, 0, 0xF5, 0xFF}, {0}})},
        {"jump not crossing", 1, Concat({{0x99, 2, 0, 0, 0}, kPushUtf8}),
         Concat({{0x99, 2, 0, 0, 0}, kPush1252})},
        {"ascii",
         1,
         {0x96, 3, 0, 0, 'a', 0, 0x96, 5, 0, 7, 1, 2, 3, 4, 0x07, 0},
         {0x96, 3, 0, 0, 'a', 0, 0x96, 5, 0, 7, 1, 2, 3, 4, 0x07, 0}},
        {"constant pool",
         1,
         {0x88, 8, 0, 2, 0, 'x', 0, 0xC3, 0xA9, 'y', 0, 0},
         {0x88, 7, 0, 2, 0, 'x', 0, 0xE9, 'y', 0, 0}},
        {"shift-jis",
         2,
         {0x96, 7, 0, 0, 0xE3, 0x81, 0x82, 0xC4, 0x80, 0, 0},
         {0x96, 5, 0, 0, 0x82, 0xA0, 0x20, 0, 0}},
        {"type above 9",
         1,
         {0x96, 5, 0, 10, 0xC3, 0xA9, 0, 1, 0},
         {0x96, 5, 0, 10, 0xC3, 0xA9, 0, 1, 0}},
        {"function body", 1, Concat({{0x9B, 6, 0, 'f', 0, 0, 0, 8, 0}, kPushUtf8, {0x3E}, {0}}),
         Concat({{0x9B, 6, 0, 'f', 0, 0, 0, 7, 0}, kPush1252, {0x3E}, {0}})},
        {"function2 body", 1,
         Concat({{0x8E, 12, 0, 'g', 0, 1, 0, 2, 0, 0, 1, 'p', 0, 7, 0}, kPushUtf8, {0}}),
         Concat({{0x8E, 12, 0, 'g', 0, 1, 0, 2, 0, 0, 1, 'p', 0, 6, 0}, kPush1252, {0}})},
        {"with block", 1, Concat({{0x94, 2, 0, 8, 0}, kPushUtf8, {0x17}, {0}}),
         Concat({{0x94, 2, 0, 7, 0}, kPush1252, {0x17}, {0}})},
        {"try blocks", 1, Concat({{0x8F, 8, 0, 0, 7, 0, 7, 0, 0, 0, 0}, kPushUtf8, kPushUtf8, {0}}),
         Concat({{0x8F, 8, 0, 0, 6, 0, 6, 0, 0, 0, 0}, kPush1252, kPush1252, {0}})},
    };
    for (const Case& c : cases) {
        Bytes out;
        // Code whose strings need no change also returns 1, as the ascii case shows, so the result
        // does not say that a byte was altered.
        EXPECT_EQ(ReencodeScriptStrings(c.code, c.mode, out), 1) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(ScriptCodePages, MalformedCodeIsLeftAlone) {
    const Bytes cases[] = {
        {0x96, 9, 0, 0, 'a', 0},               // record past the end
        {0x96, 3, 0, 0, 0xC3, 0xA9, 0x07, 0},  // string past its record
        {0x96, 2, 0, 7, 1, 0},                 // integer past its record
        {0x88, 4, 0, 0, 0, 'a', 0},            // pool without entries
        {0x99, 1, 0, 0},                       // jump without its offset
        Concat({kPushUtf8, {0x96}}),           // opcode without its length
    };
    for (const Bytes& code : cases) {
        // Starts non-empty so that the check below proves that a refusal clears the output.
        Bytes out = {1};
        EXPECT_EQ(ReencodeScriptStrings(code, 1, out), 0);
        EXPECT_TRUE(out.empty());
    }
}

// Strings that grow (the importer's direction) must still fit the 16-bit fields.
TEST(ScriptCodePages, GrowthBeyondSixteenBitsIsRefused) {
    // One 40000-byte string still fits a 16-bit length; two in a single push make 80000 bytes and
    // do not.
    const ActionStringConverter grow = [](std::string_view, std::vector<std::uint8_t>& out) {
        out.insert(out.end(), 40000, 'x');
        return true;
    };
    const ActionStringConverter keep = [](std::string_view text, std::vector<std::uint8_t>& out) {
        out.insert(out.end(), text.begin(), text.end());
        return true;
    };
    Bytes out;
    const Bytes twoStrings = {0x96, 6, 0, 0, 'a', 0, 0, 'b', 0};
    EXPECT_EQ(RewriteActionStrings(twoStrings, 0, grow, out), 0);
    const Bytes jumpOverOne = Concat({{0x99, 2, 0, 12, 0}, twoStrings, {0x8C, 2, 0, 'z', 0}});
    EXPECT_EQ(RewriteActionStrings(jumpOverOne, 0, keep, out), 1);
    EXPECT_EQ(out, jumpOverOne);
    // The grown label fits its own record, but the jump would then have to cover 3 + 40001 = 40004
    // bytes, beyond the 32767 that a signed 16-bit offset can hold.
    const Bytes jumpOverLabel = {0x99, 2, 0, 5, 0, 0x8C, 2, 0, 'z', 0};
    EXPECT_EQ(RewriteActionStrings(jumpOverLabel, kRewriteTargetStrings, grow, out), 0);
    const ActionStringConverter fail = [](std::string_view, std::vector<std::uint8_t>&) {
        return false;
    };
    // A converter that gives up yields -1, kept apart from the 0 for code that is malformed or
    // would not fit.
    EXPECT_EQ(RewriteActionStrings(twoStrings, 0, fail, out), -1);
}

// Copies the bytes out, so the result does not depend on later changes to the bin; null becomes an
// empty vector.
Bytes ByteCodeOf(const ScriptBin& bin) {
    std::uint32_t length = 0;
    const std::uint8_t* bytes = bin.GetByteCode(&length);
    return bytes == nullptr ? Bytes{} : Bytes(bytes, bytes + length);
}

TEST(ScriptBinPrepare, ConvertedCopyFollowsModeAndCode) {
    const Bytes code = Concat({{0x99, 2, 0, 7, 0}, kPushUtf8, {0}});
    ScriptBin bin;
    ASSERT_EQ(bin.SetByteCode(code.data(), static_cast<std::uint32_t>(code.size())), 1);
    EXPECT_EQ(bin.Prepare(), 0);  // mode 0
    bin.codePageMode_ = 1;
    EXPECT_EQ(bin.Prepare(), 1);
    const Bytes converted = Concat({{0x99, 2, 0, 6, 0}, kPush1252, {0}});
    EXPECT_EQ(ByteCodeOf(bin), converted);
    EXPECT_EQ(bin.Prepare(), 0);  // the copy exists

    // Prepare is not called on the clone, so it must have received the converted copy itself.
    std::unique_ptr<ScriptBin> copy = bin.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ByteCodeOf(*copy), converted);

    bin.codePageMode_ = 2;  // a copy made for another mode is never handed out
    EXPECT_EQ(ByteCodeOf(bin), code);
    EXPECT_EQ(bin.Prepare(), 1);
    EXPECT_EQ(ByteCodeOf(bin), Concat({{0x99, 2, 0, 6, 0}, {0x96, 3, 0, 0, 0x20, 0}, {0}}));

    const Bytes recompiled = {0x96, 4, 0, 0, 0xC3, 0xA9, 0};
    // New code drops the converted copy although the mode is still 2: the reader gets the new
    // bytes with a closing zero added.
    ASSERT_EQ(bin.SetCompiledCode(recompiled, {}, 6), 1);
    EXPECT_EQ(ByteCodeOf(bin), Concat({recompiled, {0}}));

    const Bytes shortCode = {0x96, 1, 0, 2, 0};
    bin.SetByteCode(shortCode.data(), static_cast<std::uint32_t>(shortCode.size()));
    EXPECT_EQ(bin.Prepare(), 0);
    // The push claims 9 bytes but 4 follow. Prepare still returns 1 and the reader gets the
    // original bytes, so 1 does not promise a changed script.
    const Bytes malformed = {0x96, 9, 0, 0, 0xC3, 0xA9, 0};
    bin.SetByteCode(malformed.data(), static_cast<std::uint32_t>(malformed.size()));
    EXPECT_EQ(bin.Prepare(), 1);
    EXPECT_EQ(ByteCodeOf(bin), malformed);
}

TEST(ScriptBin, StatesAndMessages) {
    ScriptBin bin;
    EXPECT_EQ(bin.state_, ScriptBin::kEmpty);
    EXPECT_EQ(bin.GetByteCode(nullptr), nullptr);
    bin.MarkCompileFailed();
    EXPECT_EQ(bin.GetByteCode(nullptr), nullptr);

    CompileState state;
    // The 40 is a line base, added for the message with source "/": 40 + 3 gives 43. A message
    // that names another file, or a context with its own path, keeps its line number.
    bin.SetCompileContext(&state, 40, nullptr);
    bin.ReportCompileMessage(1, 3, "/", "syntax error");
    bin.ReportCompileMessage(1, 5, "lib.as", "oops");
    bin.SetCompileContext(&state, 40, u"dir/a.as");
    bin.ReportCompileMessage(1, 3, nullptr, "syntax error");
    ASSERT_EQ(state.Messages().size(), 3u);
    EXPECT_EQ(state.Messages()[0].text, u"Line 43: syntax error");
    EXPECT_EQ(state.Messages()[1].text, u"lib.as - Line 5: oops");
    EXPECT_EQ(state.Messages()[2].text, u"dir/a.as - Line 3: syntax error");
    EXPECT_EQ(state.Messages()[2].code, kScriptMessageCode);
    EXPECT_EQ(state.Messages()[2].frame, -1);
}

TEST(ScriptBin, DumpListsSourceAndRecords) {
    ScriptBin bin;
    const char source[] = "play();\n";
    bin.SetSource(OwnedTextA(static_cast<char*>(MemDuplicate(source, sizeof source))));
    const Bytes play = {0x96, 3, 0, 0, 'a', 0};
    // The dumped size of 8 is the 6-byte push, the one byte of the second part and a closing zero.
    ASSERT_EQ(bin.SetCompiledCode(play, Bytes{0x06}, 6), 1);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    bin.Dump(file, 1);
    // C requires a reposition between writing to and reading from the same update stream.
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    EXPECT_EQ(text,
              "  Version=6\n= Preprocessed Source =\nplay();\n=======================\n"
              "Size=8\n= Compiled Byte Codes ===========\n"
              "-> 0x96 (150) size=3:\nx: 00 61 00\nc: .  a  . \n"
              "-> 0x06 (6)\n-> 0x00 (0)\n\n");
}

}  // namespace
}  // namespace quenvar
