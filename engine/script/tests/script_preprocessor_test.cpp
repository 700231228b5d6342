/*
 * Checks how the preprocessor strips comments, pulls in include files and writes the #line markers
 * that keep later line numbers right. The fixture writes small include files to a scratch folder
 * and pushes a markup path there, which relative names resolve against. Tests then pass scripts
 * through Run and compare the text left in the bin and the messages gathered in the shared compile
 * state.
 */
#include "engine/script/script_preprocessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/compile_state.h"

namespace quenvar {
namespace {

class ScriptPreprocessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path(QV_TEST_TMP) / "preprocess";
        std::filesystem::create_directories(folder_);
        // Relative include names resolve against the markup file being compiled.
        const std::string markup = (folder_ / "main.mml").string();
        state_.PushInclude(std::u16string(markup.begin(), markup.end()));
        bin_.SetCompileContext(&state_, 0, nullptr);
        // Has no final line break, yet the expected texts show one before the marker that follows
        // the included text.
        WriteFile("lib.as", "L1\nL2");
        WriteFile("self.as", "#include \"self.as\"\n");
        WriteFile("bad.as", "ok;\n'open");
    }

    // Binary mode keeps LF as written on every platform. The temporary stream closes at the end of
    // the statement, so the file is complete before a script includes it.
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    // The preprocessed text without its closing LF and 0 bytes.
    std::string Run(const std::string& script, int expectedResult = 1) {
        EXPECT_EQ(PreprocessScript(bin_, script), expectedResult) << script;
        // The placeholder tells a bin without any text from one whose text is empty.
        std::string source = bin_.Source() != nullptr ? bin_.Source() : "<none>";
        if (!source.empty() && source.back() == '\n') source.pop_back();
        return source;
    }

    std::filesystem::path folder_;
    // Messages pile up over all runs of one test. Declared before bin_, which is given its
    // address, so it is destroyed after it.
    CompileState state_;
    ScriptBin bin_;
};

TEST_F(ScriptPreprocessorTest, Texts) {
    struct Case {
        const char* script;
        const char* output;
    };
    const Case cases[] = {
        {"a = \"x /* y */ z\";", "a = \"x /* y */ z\";"},
        {"s = 'it\\'s'; // 'x\nb", "s = 'it\\'s'; \nb"},
        {"a/* 1\n2\r\n3 */b", "a\n#line 3 \"/\"\nb"},
        {"/*/ x */y", "\n#line 1 \"/\"\ny"},
        {"#include \"lib.as\"\nx", "#line 1 \"lib.as\"\nL1\nL2\n#line 2 \"/\"\nx"},
        // Blank lines after the include line stay; text after the name keeps its line.
        {"a\n#include  \"lib.as\"   \r\n\n\ny",
         "a\n#line 1 \"lib.as\"\nL1\nL2\n#line 3 \"/\"\n\n\ny"},
        {"#include \"lib.as\" z", "#line 1 \"lib.as\"\nL1\nL2\n#line 1 \"/\"\nz"},
        {"x = 1; #include \"a.as\"", "x = 1; #include \"a.as\""},
        {"#include <a.as>\n#include\"a.as\"", "#include <a.as>\n#include\"a.as\""},
        {"x\n#include", "x\n#include"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.script), c.output) << c.script;
    // Include forms that are not recognised stay in the text and raise no message.
    EXPECT_TRUE(state_.Messages().empty());
}

TEST_F(ScriptPreprocessorTest, ErrorsKeepThePartialText) {
    struct Case {
        const char* script;
        std::int32_t code;
        const char16_t* message;
        const char* partial;
    };
    const Case cases[] = {
        {"a;\ns = \"abc", 25,
         u"Line 2: A string starting on this or on a previous line was not terminated", ""},
        {"a\nb /* c\n", 28, u"Line 2: The comment starting on this line was not terminated",
         "a\nb "},
        {"x;\n#include \"missing.as\"", 27, u"Could not #include file 'missing.as'", ""},
        {"#include \"bad.as\"", 25,
         u"Line 2: A string starting on this or on a previous line was not terminated",
         "#line 1 \"bad.as\"\n"},
    };
    for (const Case& c : cases) {
        // Earlier rows have left their messages in state_, so each row checks for exactly one
        // more.
        const std::size_t before = state_.Messages().size();
        EXPECT_EQ(Run(c.script, 0), c.partial) << c.script;
        ASSERT_EQ(state_.Messages().size(), before + 1) << c.script;
        EXPECT_EQ(state_.Messages().back().code, c.code);
        EXPECT_EQ(state_.Messages().back().text, c.message);
    }
}

TEST_F(ScriptPreprocessorTest, SelfIncludeStopsAtTheDepthLimit) {
    Run("#include \"self.as\"", 0);
    // A single message, although many nested passes fail on the way back out.
    ASSERT_EQ(state_.Messages().size(), 1u);
    EXPECT_EQ(state_.Messages()[0].code, 24);
    EXPECT_EQ(state_.Messages()[0].text, u"Found an #include infinite loop");
    // Fifteen nested passes opened the file before the sixteenth was refused.
    std::string source = bin_.Source();
    std::size_t passes = 0;
    for (std::size_t at = source.find("#line 1"); at != std::string::npos;
         at = source.find("#line 1", at + 1)) {
        ++passes;
    }
    EXPECT_EQ(passes, 16u);
}

// The result is a zero-based index, or the text's length when there is no mark: "x/" gives 2. A
// slash counts only if it opens a comment, and #include must be lower case.
TEST(FindPreprocessorMark, FirstMark) {
    EXPECT_EQ(FindPreprocessorMark("ab/c'"), 4u);
    EXPECT_EQ(FindPreprocessorMark("a#inc #include"), 6u);
    EXPECT_EQ(FindPreprocessorMark("x/"), 2u);
    EXPECT_EQ(FindPreprocessorMark("#INCLUDE"), 8u);
}

}  // namespace
}  // namespace quenvar
