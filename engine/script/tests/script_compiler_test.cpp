/*
 * Runs whole scripts through the compiler and checks result codes, messages, the listing and the
 * structure of the action code, rather than exact bytes. Simple cases go through
 * script_test::CompileText; the others own a CompileState and a ScriptBin, which SetCompileContext
 * must join before CompileScript can succeed. Two helpers walk the records of finished code, one
 * to list opcodes and one to check where branches and spans end. The last test carries one script
 * further, through Prepare and GetByteCode into a movie that swfdump reads, if it is installed.
 */
#include "engine/script/script_compiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/movie/action_records.h"
#include "engine/script/tests/script_test_support.h"

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::uint8_t> Opcodes(const Bytes& code) {
    std::vector<std::uint8_t> opcodes;
    ActionRecordWalker walker(code);
    ActionRecord record;
    while (walker.Next(record)) opcodes.push_back(record.opcode);
    // Asked after the loop, since the end of the walk alone does not tell finished code from a
    // broken record. EXPECT is used because the function returns a value.
    EXPECT_FALSE(walker.Malformed());
    return opcodes;
}

// Every branch and every span of `code` ends on a record boundary inside the code.
void ExpectWellFormed(const Bytes& code, const std::string& label) {
    std::set<std::int64_t> starts;
    // Kept until the walk is over: a forward branch points at a record that has not been seen yet.
    std::vector<std::pair<std::int64_t, std::int64_t>> targets;  // (target, record offset)
    ActionRecordWalker walker(code);
    ActionRecord record;
    while (walker.Next(record)) {
        starts.insert(record.offset);
        if ((record.opcode == kActionJump || record.opcode == kActionIf) &&
            record.data.size() >= 2) {
            // The cast to 16 bits restores the sign: bytes EE FF are 0xFFEE, which must count as
            // -18. Left as an int it would be 65518 and each backward jump would seem to leave the
            // code.
            const auto offset = static_cast<std::int16_t>(record.data[0] | (record.data[1] << 8));
            targets.emplace_back(record.End() + offset, record.offset);
        }
        std::vector<ActionSpan> spans;
        CollectActionSpans(record, static_cast<std::uint32_t>(code.size()), spans);
        for (const ActionSpan& span : spans)
            targets.emplace_back(span.start + span.size, record.offset);
    }
    ASSERT_FALSE(walker.Malformed()) << label;
    // The end of the code counts as a boundary too, since a span or branch may end right behind
    // the last record.
    starts.insert(static_cast<std::int64_t>(code.size()));
    for (const auto& [target, from] : targets) {
        EXPECT_TRUE(starts.count(target))
            << label << ": record at " << from << " ends at " << target;
    }
}

TEST(ScriptCompiler, PipelineBasics) {
    const script_test::CompiledScript comments = script_test::CompileText("// a\n/* b\n c */\n\n");
    EXPECT_EQ(comments.result, kScriptCompiled);
    EXPECT_EQ(comments.code, Bytes{0x00});

    // Function declarations come first, each group in source order.
    const script_test::CompiledScript hoisted =
        script_test::CompileText("function f() {} trace(1); function g() {}");
    ASSERT_EQ(hoisted.result, kScriptCompiled);
    const std::vector<std::uint8_t> opcodes = Opcodes(hoisted.code);
    ASSERT_GE(opcodes.size(), 4u);
    EXPECT_EQ(opcodes[0], kActionDefineFunction);
    EXPECT_EQ(opcodes[1], kActionDefineFunction);
    EXPECT_EQ(opcodes[opcodes.size() - 2], 0x26);  // Trace
    EXPECT_EQ(opcodes.back(), kActionEnd);
    // The name starts after the opcode and the two length bytes, at index 3, so this shows that f,
    // not g, comes first.
    EXPECT_EQ(hoisted.code[3], 'f');
}

TEST(ScriptCompiler, VersionsStatesAndContext) {
    CompileState state;
    ScriptBin bin;
    EXPECT_EQ(CompileScript(bin, u"play();", 6), kScriptPreprocessFailed);  // no compile state
    bin.SetCompileContext(&state, 0, nullptr);
    EXPECT_EQ(CompileScript(bin, u"play();", -1), kScriptCompiled);
    EXPECT_EQ(bin.targetVersion_, 6);
    // A refused version leaves the bin untouched, so the state of the compile before it survives.
    // The failures that follow do get recorded: after the parse error there is no byte code, and
    // the string without its closing quote already fails in preprocessing, before the parser.
    EXPECT_EQ(CompileScript(bin, u"play();", 3), kScriptBadVersion);
    EXPECT_EQ(bin.state_, ScriptBin::kCompiled);  // left as it was
    EXPECT_EQ(CompileScript(bin, u"play(;", 5), kScriptParseFailed);
    EXPECT_EQ(bin.GetByteCode(nullptr), nullptr);
    EXPECT_EQ(CompileScript(bin, u"s = \"open;", 5), kScriptPreprocessFailed);
    EXPECT_EQ(bin.state_, ScriptBin::kFailed);

    // The listing of a compiled play().
    ASSERT_EQ(CompileScript(bin, u"play();", 5), kScriptCompiled);
    EXPECT_EQ(bin.targetVersion_, 5);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    bin.Dump(file, 0);
    // Dump leaves the position at the end of the file; reading has to start over, and C also
    // requires a reposition between writing and reading one stream.
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    EXPECT_EQ(text.substr(0, 32), "Version=5\n= Preprocessed Source ");
    EXPECT_EQ(text.substr(text.size() - 25), "-> 0x06 (6)\n-> 0x00 (0)\n\n");
}

// SWF actions have 16-bit lengths and offsets: a longer string or jump fails the compile.
TEST(ScriptCompiler, ScriptTooLarge) {
    // The message names the line, as every other message of a script does.
    const std::string longString = "a = 1;\na = \"" + std::string(70000, 'x') + "\";";
    const std::string longJump = "if (c) {\n b = \"" + std::string(40000, 'x') + "\";\n} d = 1;";
    for (const auto& [script, message] : {std::pair{longString, "Line 2: script too large"},
                                          std::pair{longJump, "Line 3: script too large"}}) {
        const script_test::CompiledScript compiled = script_test::CompileText(script);
        EXPECT_EQ(compiled.result, kScriptParseFailed);
        EXPECT_TRUE(compiled.code.empty());
        ASSERT_EQ(compiled.messages.size(), 1u);
        EXPECT_EQ(compiled.messages[0], message);
    }
    // 60002 bytes fit the length field, and no branch has to cross them.
    const std::string fits = "a = \"" + std::string(60000, 'x') + "\";";
    EXPECT_EQ(script_test::CompileText(fits).result, kScriptCompiled);
}

// The code storage a thread keeps between compiles carries nothing from one to the next: not
// code, not a pending return, not the error of a script too large or not understood.
TEST(ScriptCompiler, EachCompileStartsAfresh) {
    const std::string script = "var total = 0;\nfor (var i = 0; i < 3; i++) { total += i; }\n";
    script_test::CompiledScript alone;
    // A new thread has code storage that no earlier test has used, which makes this result the
    // reference. The join must come before `alone` is read.
    std::thread([&] { alone = script_test::CompileText(script); }).join();
    ASSERT_EQ(alone.result, kScriptCompiled);

    std::string longScript;
    for (int i = 0; i < 3000; ++i) longScript += "a" + std::to_string(i) + " = \"x\" + b;\n";
    // One text for each kind of leftover: much code ending in a pending return, a string too large
    // for its record, and a parse error. Their own results do not matter here.
    const std::vector<std::string> before = {
        longScript + "return;\n", "a = \"" + std::string(70000, 'x') + "\";", "a = ;\nreturn 1;"};
    for (const std::string& earlier : before) {
        script_test::CompileText(earlier);
        const script_test::CompiledScript after = script_test::CompileText(script);
        EXPECT_EQ(after.result, kScriptCompiled);
        EXPECT_EQ(script_test::Hex(after.code), script_test::Hex(alone.code));
        EXPECT_TRUE(after.messages.empty());
    }
}

TEST(ScriptCompiler, MessagesNameTheLineAndFile) {
    const std::filesystem::path folder = std::filesystem::path(QV_TEST_TMP) / "compile";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "lib.as", std::ios::binary) << "a = 1;\n\n\n\nb = (;\n";
    const std::string markup = (folder / "main.mml").string();

    struct Case {
        const char16_t* script;
        std::int32_t lineOffset;
        const char16_t* fileName;
        std::u16string prefix;
    };
    const Case cases[] = {
        {u"a = 1;\n/* x\n*/ b = (;", 40, nullptr, u"Line 43: "},
        {u"a = 1;\n/* x\n*/ b = (;", 40, u"s.as", u"s.as - Line 3: "},
        {u"x = 2;\n#include \"lib.as\"\n", 0, nullptr, u"lib.as - Line 5: "},
    };
    for (const Case& c : cases) {
        CompileState state;
        state.PushInclude(std::u16string(markup.begin(), markup.end()));
        ScriptBin bin;
        bin.SetCompileContext(&state, c.lineOffset, c.fileName);
        EXPECT_EQ(CompileScript(bin, c.script, 6), kScriptParseFailed);
        ASSERT_FALSE(state.Messages().empty());
        const MessageRecord& message = state.Messages()[0];
        EXPECT_EQ(message.text.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(message.code, kScriptMessageCode);
    }
}

// Converted code stays well formed: strings shrink inside function bodies, loops, `with`
// blocks and conditionals.
TEST(ScriptCompiler, ConvertedCodeKeepsBranchesOnRecordBoundaries) {
    // Each accented letter takes two bytes in UTF-8 and the euro sign three, but one byte after
    // conversion, so every construct here has a length or offset that must shrink with its
    // strings.
    const char* script =
        "function f(a) { if (a) { trace(\"\xC3\xA9\xC3\xA9\"); } return \"\xC3\xBC\"; }\n"
        "i = 0; while (i < 2) { trace(\"\xC3\x9F\" + i); i++; }\n"
        "with (_root) { trace(\"\xE2\x82\xAC\"); }\n"
        "for (k in _root) { if (k) { continue; } trace(\"\xC3\xA0\"); }\n";
    CompileState state;
    ScriptBin bin;
    bin.SetCompileContext(&state, 0, nullptr);
    ASSERT_EQ(CompileScriptUtf8(bin, script, 5), kScriptCompiled);
    const Bytes own(bin.OwnCode().begin(), bin.OwnCode().end());
    ExpectWellFormed(own, "compiled");
    bin.codePageMode_ = 1;
    ASSERT_EQ(bin.Prepare(), 1);
    std::uint32_t length = 0;
    const std::uint8_t* bytes = bin.GetByteCode(&length);
    const Bytes converted(bytes, bytes + length);
    // Makes sure the conversion really changed the code; otherwise the next check would only
    // repeat the first one.
    ASSERT_LT(converted.size(), own.size());
    ExpectWellFormed(converted, "converted");

    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const std::filesystem::path movie = script_test::ScratchFile("converted.swf");
    script_test::WriteFile(movie, script_test::MakeActionMovie(converted, 5));
    int status = 0;
    const std::string dump = script_test::RunCommand(
        swf_tools::DumpCommand() + " " + movie.string() + " --actions 2>&1", &status);
    EXPECT_EQ(status, 0) << dump;
    ASSERT_NE(dump.find("\"cfg\""), std::string::npos) << dump;
    // The decoder names each block of the top level "l0_<offset>": every one must begin a record.
    std::set<std::size_t> starts = {converted.size()};
    ActionRecordWalker walker(converted);
    for (ActionRecord record; walker.Next(record);) starts.insert(record.offset);
    const std::regex label("\"l0_([0-9]+)\"");
    std::size_t labels = 0;
    for (std::sregex_iterator it(dump.begin(), dump.end(), label), end; it != end; ++it, ++labels) {
        const std::size_t offset = std::stoul((*it)[1].str());
        EXPECT_TRUE(starts.count(offset)) << "block at " << offset;
    }
    // Guards against a dump in which the pattern matches little or nothing, where the loop above
    // would pass without checking much.
    EXPECT_GT(labels, 4u) << dump;
}

}  // namespace
}  // namespace quenvar
