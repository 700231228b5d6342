/*
 * Checks how script, publishvar, publishdataset and injectdata tags turn into script bins, and
 * which bytes, messages and target versions come out. Some tests compile a small document and read
 * the scripts back through the root clip's records; others drive an MmlMediaInput by hand, seek to
 * a tag and call ParseScript or a text builder on it. The fixture's state_ and dictionary_ are
 * shared by the steps of a test, so messages, variables and frame scripts pile up unless they are
 * reset, and counts must allow for what earlier steps left.
 */
#include "engine/markup/script_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/component_registry.h"
#include "engine/markup/media_compile.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/script_bin.h"
#include "engine/script/script_compiler.h"

namespace quenvar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ASCII text for failure output.
std::string Narrow(std::u16string_view text) {
    // Each UTF-16 unit is narrowed to one char, so text beyond ASCII comes out garbled; exact
    // comparisons are therefore made on the UTF-16 text.
    return std::string(text.begin(), text.end());
}

class ScriptTags : public MarkupCompileTest {
protected:
    // The scripts referenced by the root clip, in record order.
    std::vector<ScriptBin*> FrameScripts() const {
        std::vector<ScriptBin*> scripts;
        // A record carries just a character id, so each reference is looked up in the dictionary
        // as a script, and a null answer is left out. The pointers are borrowed: after a
        // dictionary Reset the list has to be fetched again.
        for (const ControlRecord& record : root_->Records()) {
            if (record.type != ControlType::kRef) continue;
            Bin* bin = dictionary_.FindBin(static_cast<std::int32_t>(record.characterId),
                                           BinKind::kScript);
            if (bin != nullptr) scripts.push_back(static_cast<ScriptBin*>(bin));
        }
        return scripts;
    }

    // Copies the bytes so that scripts compare by value. Null code gives an empty vector, which
    // differs from an empty script, since that still compiles to the single byte 0x00.
    static Bytes Code(const ScriptBin& script) {
        std::uint32_t length = 0;
        const std::uint8_t* code = script.GetByteCode(&length);
        return code == nullptr ? Bytes() : Bytes(code, code + length);
    }

    std::u16string Version() { return state_.Variables().GetText(u"media.flash.version"); }
};

TEST_F(ScriptTags, ByteCodeTable) {
    struct Case {
        const char16_t* content;
        Bytes code;              // empty: no script added
        std::u16string message;  // empty: none
    };
    // Content is read as hex tokens, with or without 0x, and a closing 0x00 is added if it is not
    // there: the first row's six bytes become seven, the second row's seven stay seven. Error
    // positions count tokens from 0, so in '06 9600' the second token, too large for a byte, is
    // position 1, and the whole script is dropped.
    const Case cases[] = {
        {u"96 02 00 08 00 07", {0x96, 0x02, 0x00, 0x08, 0x00, 0x07, 0x00}, u""},
        {u"0x96 0x02 0x00 0x08 0x00 0x07 0x00", {0x96, 0x02, 0x00, 0x08, 0x00, 0x07, 0x00}, u""},
        {u"\n  06\t00 ", {0x06, 0x00}, u""},
        {u"", {0x00}, u""},
        {u"96 100", {}, u"Could not read bytecode in position 1 at line 1"},
        {u"zz", {}, u"Could not read bytecode in position 0 at line 1"},
        {u"06 9600", {}, u"Could not read bytecode in position 1 at line 1"},
        {u"06 0x1ff", {}, u"Could not read bytecode in position 1 at line 1"},
    };
    for (const Case& c : cases) {
        // Rows count messages and scripts from zero, so each starts afresh. Resetting the
        // dictionary takes the root clip with it, hence the clip is created again and root_
        // fetched anew.
        SetUp();
        state_.Reset();
        dictionary_.Reset();
        ASSERT_EQ(CreateRootClip(dictionary_), 1);
        root_ = RootClip(dictionary_);
        // 1 is expected for the bad rows too: unreadable bytecode costs the script and leaves one
        // message, but the document still compiles.
        ASSERT_EQ(Compile(std::u16string(u"<mml><script type='ByteCode'>") + c.content +
                          u"</script><label name='after'/></mml>"),
                  1);
        const auto scripts = FrameScripts();
        if (c.code.empty()) {
            EXPECT_TRUE(scripts.empty()) << Narrow(c.content);
        } else {
            ASSERT_EQ(scripts.size(), 1u) << Narrow(c.content);
            EXPECT_EQ(Code(*scripts[0]), c.code) << Narrow(c.content);
            EXPECT_EQ(scripts[0]->standaloneMark_, 0);
        }
        ASSERT_EQ(state_.Messages().size(), c.message.empty() ? 0u : 1u) << Narrow(c.content);
        if (!c.message.empty()) {
            EXPECT_EQ(state_.Messages()[0].text, c.message);
        }
        // Reading goes on after the script's end tag.
        EXPECT_EQ(root_->Records().back().type, ControlType::kLabel) << Narrow(c.content);
    }
}

TEST_F(ScriptTags, SourceScriptsBecomeFrameActionsWithDocumentLines) {
    ASSERT_EQ(Compile(u"<mml>\n<script>\nplay();\n</script>\n<label name='a'/>\n<script>\n\n"
                      u"x = = 1;\n</script>\n<script>stop();\n</mml>"),
              1);
    const auto scripts = FrameScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(Code(*scripts[0]), (Bytes{0x06, 0x00}));
    EXPECT_EQ(scripts[0]->standaloneMark_, 0);
    // The syntax error names its document line (the tag is on the sixth line, the error
    // three lines further); the unterminated script reports 137 and adds nothing.
    const auto codes = Codes();
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], kScriptMessageCode);
    EXPECT_TRUE(state_.Messages()[0].text.starts_with(u"Line 8:"))
        << Narrow(state_.Messages()[0].text);
    EXPECT_EQ(codes[1], 137);
}

TEST_F(ScriptTags, ScriptFilesAndTheirErrors) {
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_TMP) / "script_tags";
    std::filesystem::create_directories(dir);
    // The file starts with a UTF-8 byte order mark, which must not change the result: still the
    // two bytes of a plain play(). Each temporary stream closes at the end of its statement, so
    // the files are complete before Compile reads them.
    std::ofstream(dir / "good.as") << "\xEF\xBB\xBFplay();\n";
    std::ofstream(dir / "bad.as") << "play();\nx = = 1;\n";
    const std::u16string folder(dir.u16string() + u"/");
    ASSERT_EQ(Compile(u"<mml><script src='" + folder + u"good.as'/><script src='" + folder +
                      u"bad.as'/><script src='" + folder + u"missing.as'/></mml>"),
              1);
    const auto scripts = FrameScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(Code(*scripts[0]), (Bytes{0x06, 0x00}));
    ASSERT_EQ(Codes(), (std::vector<std::int32_t>{kScriptMessageCode, 20}));
    EXPECT_EQ(state_.Messages()[0].text.substr(0, folder.size() + 17),
              folder + u"bad.as - Line 2: ");
    EXPECT_EQ(state_.Messages()[1].text,
              u"Could not open script '" + folder + u"missing.as' at line 1");
}

TEST_F(ScriptTags, TargetVersionRules) {
    struct Case {
        const char16_t* before;  // null: unset
        const char16_t* tag;
        const char16_t* after;
        std::int32_t scriptVersion;
    };
    // A script tag needs at least version 6, publishvar at least 5. A lower, unset or unreadable
    // value is raised and the variable rewritten, so '5' becomes '6' for a script. A value that is
    // high enough keeps its text: '8.9' stays, while the script gets the whole part, 8. 1e300 does
    // not fit an int32 and is held at INT32_MAX.
    const Case cases[] = {
        {u"5", u"<script>play();</script>", u"6", 6},
        {u"7", u"<script>play();</script>", u"7", 7},
        {u"8.9", u"<script>play();</script>", u"8.9", 8},
        {u"junk", u"<script>play();</script>", u"6", 6},
        {u"5", u"<publishvar name='v'/>", u"5", 5},
        {u"4", u"<publishvar name='v'/>", u"5", 5},
        {nullptr, u"<publishvar name='v'/>", u"5", 5},
        {u"1e300", u"<publishvar name='v'/>", u"1e300", INT32_MAX},
    };
    for (const Case& c : cases) {
        // state_ lives on between rows, so the version is removed first; otherwise the null row
        // would see the value left by the row before it.
        state_.Variables().Remove(u"media.flash.version");
        if (c.before != nullptr) state_.Variables().SetText(u"media.flash.version", c.before);
        state_.Variables().SetText(u"v", u"1");
        dictionary_.Reset();
        ASSERT_EQ(CreateRootClip(dictionary_), 1);
        root_ = RootClip(dictionary_);
        ASSERT_EQ(Compile(std::u16string(u"<mml>") + c.tag + u"</mml>"), 1);
        EXPECT_EQ(Version(), c.after) << Narrow(c.tag);
        const auto scripts = FrameScripts();
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(scripts[0]->targetVersion_, c.scriptVersion) << Narrow(c.tag);
    }
}

// With a button set on the input and no caller's script, ParseScript makes each script an event of
// that button. Without an event attribute the event is press; a key press is stored as a key code
// with no condition flags.
TEST_F(ScriptTags, ButtonEventScripts) {
    MmlMediaInput input;
    ASSERT_EQ(input.AttachCompileState(state_), 1);
    ASSERT_EQ(input.SetDictionary(dictionary_), 1);
    input.SetTarget(nullptr);
    ASSERT_EQ(input.OpenText(u"<script>play();</script><script event='release'>stop();</script>"
                             u"<script event='sideways'>stop();</script>"
                             u"<script event='keyPress(<Left>)'>stop();</script>"
                             u"<label name='after'/>"),
              1);
    input.SetButton(std::make_unique<ButtonBin>());
    auto& button = static_cast<ButtonBin&>(*input.Button());
    MarkupReader& reader = input.Reader();
    for (int i = 0; i < 4; ++i) {
        // The seek goes from one script's end tag to the next script's start tag, so it relies on
        // ParseScript having stopped exactly on the end tag, which the last check in the loop
        // confirms.
        ASSERT_NE(reader.SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
        ASSERT_EQ(ParseScript(input, nullptr), 1) << i;
        ASSERT_EQ(std::u16string_view(reader.CurrentName()), u"/script");
    }
    const auto events = button.EventRecords();
    // Four scripts give three events: 'sideways' is dropped with a message although ParseScript
    // returned 1, so index 2 is the key press.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].conditionFlags, kButtonEventPress);
    EXPECT_EQ(events[1].conditionFlags, kButtonEventRelease);
    EXPECT_EQ(events[2].conditionFlags, 0u);
    EXPECT_EQ(events[2].keyCode, 1u);
    EXPECT_EQ(Code(*events[1].script), (Bytes{0x07, 0x00}));
    ASSERT_EQ(Codes(), (std::vector<std::int32_t>{148}));
    EXPECT_EQ(state_.Messages()[0].text, u"Unknown button event 'sideways' at line 1");
    // Nothing went to the clip.
    EXPECT_TRUE(FrameScripts().empty());
}

// A bin handed to ParseScript takes the result in place of the clip. The return value is 1 even
// for a syntax error, so a caller has to look at the bin's state_ to learn whether it compiled.
TEST_F(ScriptTags, CallersScriptIsFilledAndKept) {
    MmlMediaInput input;
    ASSERT_EQ(input.AttachCompileState(state_), 1);
    ASSERT_EQ(input.SetDictionary(dictionary_), 1);
    input.SetTarget(nullptr);
    ASSERT_EQ(input.OpenText(u"<script>gotoAndPlay(2);</script><script>x = = 1;</script>"), 1);
    ScriptBin good;
    ScriptBin bad;
    ASSERT_NE(input.Reader().SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(ParseScript(input, &good), 1);
    ASSERT_NE(input.Reader().SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(ParseScript(input, &bad), 1);
    EXPECT_EQ(good.state_, ScriptBin::kCompiled);
    EXPECT_EQ(good.standaloneMark_, 0);
    EXPECT_EQ(bad.state_, ScriptBin::kFailed);
    EXPECT_TRUE(FrameScripts().empty());
}

TEST_F(ScriptTags, DefinitionsOnlySourcesSkipScripts) {
    // Calls the parser directly in order to pass kIncludeDefinitionsOnly. The script itself is
    // valid, so its absence comes from the flag, and the skip is silent.
    ASSERT_EQ(ParseMMLMedia(1, u"<mml><script>play();</script><label name='x'/></mml>", u"*/defs",
                            nullptr, kIncludeDefinitionsOnly, nullptr, 20.0, 0, nullptr,
                            dictionary_, state_),
              1);
    EXPECT_TRUE(FrameScripts().empty());
    EXPECT_TRUE(Codes().empty());
}

// The text that a publishing tag generates for the current store.
class PublishScripts : public ScriptTags {
protected:
    std::u16string Build(const std::u16string& tag, bool dataSet) {
        MmlMediaInput input;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // needs a void function.
        EXPECT_EQ(input.AttachCompileState(state_), 1);
        EXPECT_EQ(input.SetDictionary(dictionary_), 1);
        input.SetTarget(nullptr);
        EXPECT_EQ(input.OpenText(tag), 1);
        EXPECT_NE(input.Reader().SeekTag(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
        std::u16string text;
        const int built =
            dataSet ? BuildPublishDataSetScript(input, text) : BuildPublishVarScript(input, text);
        return built ? text : u"<none>";
    }

    // The generated script compiles.
    void ExpectCompiles(const std::u16string& text) {
        ScriptBin script;
        script.SetCompileContext(&state_, 0, nullptr);
        EXPECT_EQ(CompileScript(script, text.c_str(), 6), kScriptCompiled) << Narrow(text);
    }

    void LoadSales() {
        // The set is held as plain variables: the columns in sales, the row count in #sales and
        // each cell under a name such as sales$month.0. Rows count from 0, so Jan is row 0 and Apr
        // row 3. Tests change these variables directly to build unusual sets.
        state_.DataSets().LoadDataSetText(u"sales",
                                          u"<sales: month, total>\nJan,1\nFeb,2\nMar,3\nApr,4\n");
    }
};

TEST_F(PublishScripts, VariablesIntoArraysAndNames) {
    VariableStore& variables = state_.Variables();
    variables.SetText(u"a", u"1");
    variables.SetText(u"b.c", u"2");
    variables.SetText(u"b", u"3");
    EXPECT_EQ(Build(u"<publishvar name='a,b.c' array='v'/>", false),
              u"v=new Array();v[0]=\"1\";v[1]=\"2\";");
    // Without an array each name becomes a script variable: blanks around it are trimmed, and the
    // dot, which would mean member access, turns into an underscore.
    EXPECT_EQ(Build(u"<publishvar name=' a , b.c '/>", false), u"a=\"1\";b_c=\"2\";");
    // A name that is not set is skipped without a message but keeps its place, so b lands in v[2]
    // and v[1] stays unset.
    EXPECT_EQ(Build(u"<publishvar name='a,missing,b' array='v'/>", false),
              u"v=new Array();v[0]=\"1\";v[2]=\"3\";");
    // An empty array attribute counts as absent, which lets namedarray apply. When both have a
    // value, array wins, as the next case shows.
    EXPECT_EQ(Build(u"<publishvar name='b.c,{a}' namedarray='n' array=''/>", false),
              u"n=new Array();n['b_c']=\"2\";");
    EXPECT_EQ(Build(u"<publishvar name='a' array='v' namedarray='n'/>", false),
              u"v=new Array();v[0]=\"1\";");
    EXPECT_EQ(Build(u"<publishvar/>", false), u"<none>");
    EXPECT_EQ(Build(u"<publishvar name=' '/>", false), u"<none>");
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{145, 145}));
}

TEST_F(PublishScripts, ValuesAndNamesNeverBecomeCode) {
    VariableStore& variables = state_.Variables();
    variables.SetText(u"q", u"say \"hi\" 'there' \\ \\\" end");
    variables.SetText(u"lines", u"one\ntwo\r\nthree\tfour\x01");
    // Quotes of both kinds and backslashes get a backslash before them, and control characters
    // become escapes, so a value cannot end its string literal early.
    const std::u16string vars = Build(u"<publishvar name='q,lines' array='v'/>", false);
    EXPECT_EQ(vars,
              u"v=new Array();v[0]=\"say \\\"hi\\\" \\'there\\' \\\\ \\\\\\\" end\";"
              u"v[1]=\"one\\ntwo\\r\\nthree\\tfour\\x01\";");
    ExpectCompiles(vars);

    // A column whose name tries to close the key and add a statement (the store takes any
    // name, and a reference ends at its first '}').
    state_.DataSets().LoadDataSetText(u"d", u"<d: name>\n\x1f\"quoted\" \\ back\nslash\x1f\n");
    // The \x1f pair in the loaded text encloses one value with quotes and a line break, and is not
    // part of it. The column list is the variable d itself, so writing it adds a second column,
    // whose cell is stored under 'd$', the column name and '.0'.
    variables.SetText(u"d", u"name,a}x'];evil();//");
    variables.SetText(u"d$a}x'];evil();//.0", u"1");
    const std::u16string named = Build(u"<publishdataset dataset='d' namedarray='t'/>", true);
    EXPECT_EQ(named,
              u"t=new Array();t[0] = new Array();t[0]['name']=\"\\\"quoted\\\" \\\\ back\\nslash\";"
              u"t[0]['a}x\\'];evil();//']=\"1\";");
    ExpectCompiles(named);
    // Without an array the variable is named by set, column and row, joined by underscores, and
    // each character that cannot stand in an identifier becomes one too. Behind evil come five
    // such characters and the joining underscore, hence six before the 0.
    const std::u16string plain = Build(u"<publishdataset dataset='d'/>", true);
    EXPECT_EQ(plain, u"d_name_0=\"\\\"quoted\\\" \\\\ back\\nslash\";d_a_x___evil______0=\"1\";");
    ExpectCompiles(plain);
}

TEST_F(PublishScripts, DataSetRowsAndRanges) {
    LoadSales();
    // Ranges count from 0 and include both ends, and the array keeps the set's row numbers: rows 1
    // and 2 go to t[1] and t[2], leaving t[0] unset.
    EXPECT_EQ(Build(u"<publishdataset dataset='sales[1..2]' namedarray='t'/>", true),
              u"t=new Array();t[1] = new Array();t[1]['month']=\"Feb\";t[1]['total']=\"2\";"
              u"t[2] = new Array();t[2]['month']=\"Mar\";t[2]['total']=\"3\";");
    EXPECT_EQ(Build(u"<publishdataset dataset='sales[3]' array='a'/>", true),
              u"a=new Array();a[3] = new Array();a[3][0]=\"Apr\";a[3][1]=\"4\";");
    // A range beyond the last row, 3, is cut there without a message.
    EXPECT_EQ(Build(u"<publishdataset dataset='sales[2..9]'/>", true),
              u"sales_month_2=\"Mar\";sales_total_2=\"3\";sales_month_3=\"Apr\";"
              u"sales_total_3=\"4\";");
    // Without the first column's cell the row's array is not made.
    state_.Variables().Remove(u"sales$month.0");
    EXPECT_EQ(Build(u"<publishdataset dataset='sales[0]' array='a'/>", true),
              u"a=new Array();a[0][1]=\"1\";");
    EXPECT_EQ(Build(u"<publishdataset/>", true), u"<none>");
    EXPECT_EQ(Build(u"<publishdataset dataset='nothing'/>", true), u"<none>");
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{146, 147}));
}

TEST_F(PublishScripts, HugeRowCountCostsNothing) {
    LoadSales();
    // The stored count claims about two billion rows while cells exist for four. Rows without
    // cells add no text, so the result is that of a true count; a loop over every claimed row
    // would show as a very long run.
    state_.Variables().SetText(u"#sales", u"1999999999");
    EXPECT_EQ(Build(u"<publishdataset dataset='sales[3..]' array='a'/>", true),
              u"a=new Array();a[3] = new Array();a[3][0]=\"Apr\";a[3][1]=\"4\";");
}

// A data set published into a plainly named array is written as code directly: the bytes the
// compiler makes of the generated script, for values and column names that need escapes, whole
// and broken surrogate pairs, a row without its first cell, ranges and both array kinds. A name
// that is no plain identifier goes through the script.
TEST_F(PublishScripts, ArrayCodeIsTheCompiledScript) {
    VariableStore& variables = state_.Variables();
    state_.DataSets().LoadDataSetText(u"d", u"<d: name, v, n>\na,b,c\nd,e,f\ng,h,i\nj,k,l\n");
    // Replaces the column list to bring in two more names, one that needs an escape as a key and
    // one beyond ASCII. Their cells exist in row 3 alone.
    variables.SetText(u"d", u"name,v,n,it's,k\u00e9y");
    variables.SetText(u"d$name.0", u"say \"hi\" 'x' \\ end\n\r\t\x01\x1f");
    variables.SetText(u"d$v.0", u"");
    variables.SetText(u"d$n.0", u"\u00e9\u4e2d\U0001F600");
    variables.SetText(u"d$v.1", std::u16string(u"lone ") + char16_t(0xD800));
    variables.SetText(u"d$n.1", std::u16string(1, char16_t(0xDC00)) + u"\"");
    variables.SetText(u"d$it's.3", u"q");
    variables.SetText(u"d$k\u00e9y.3", u"1");
    variables.Remove(u"d$name.2");
    const std::int32_t version = ScriptTargetVersion(variables, 5);
    // Takes a tag both ways, its generated text through the compiler and the tag itself through a
    // document, and compares the bytes. Scripts of earlier tags stay in the clip, so the count is
    // taken beforehand and the newest script is the last.
    const auto expectSameCode = [&](const std::u16string& tag) {
        const std::u16string text = Build(tag, true);
        ScriptBin expected;
        expected.SetCompileContext(&state_, 0, nullptr);
        ASSERT_EQ(CompileScript(expected, text.c_str(), version), kScriptCompiled) << Narrow(tag);
        const std::size_t before = FrameScripts().size();
        ASSERT_EQ(Compile(u"<mml>" + tag + u"</mml>"), 1);
        const auto scripts = FrameScripts();
        ASSERT_EQ(scripts.size(), before + 1) << Narrow(tag);
        EXPECT_EQ(Code(*scripts.back()), Code(expected)) << Narrow(tag);
    };
    for (const char16_t* tag : {u"<publishdataset dataset='d' namedarray='t'/>",
                                u"<publishdataset dataset='d' array='a'/>",
                                u"<publishdataset dataset='d[1..3]' namedarray='T_2'/>",
                                u"<publishdataset dataset='d' namedarray='_root.t'/>"}) {
        expectSameCode(tag);
    }

    // A value too long for its Push record: the compiler's message, and no script.
    variables.SetText(u"d$v.3", std::u16string(70000, u'x'));
    const std::u16string tag = u"<publishdataset dataset='d' namedarray='t'/>";
    ScriptBin script;
    script.SetCompileContext(&state_, 0, nullptr);
    EXPECT_LT(CompileScript(script, Build(tag, true).c_str(), version), 0);
    const std::size_t scripts = FrameScripts().size();
    ASSERT_EQ(Compile(u"<mml>" + tag + u"</mml>"), 1);
    EXPECT_EQ(FrameScripts().size(), scripts);
    const auto& messages = state_.Messages();
    ASSERT_GE(messages.size(), 2u);
    // The compiler run and the compiled tag each leave a message in state_, so the last two must
    // agree in text and code.
    EXPECT_EQ(messages.back().text, messages[messages.size() - 2].text);
    EXPECT_EQ(messages.back().code, messages[messages.size() - 2].code);
    EXPECT_NE(Narrow(messages.back().text).find("script too large"), std::string::npos);
}

TEST_F(PublishScripts, PublishedScriptsAreFrameActions) {
    LoadSales();
    ASSERT_EQ(Compile(u"<mml><publishdataset dataset='sales' array='s'/><publishvar name='x'/>"
                      u"<publishvar name='#sales' namedarray='n'/><label name='after'/></mml>"),
              1);
    // Names that are no references publish nothing; the script still compiles.
    const auto scripts = FrameScripts();
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0]->standaloneMark_, 0);
    EXPECT_STREQ(scripts[1]->Source(), "\n");
    EXPECT_STREQ(scripts[2]->Source(), "n=new Array();\n");
    // An empty script still compiles to an End action.
    EXPECT_EQ(Build(u"<publishvar name='x'/>", false), u"");
    EXPECT_EQ(root_->Records().back().type, ControlType::kLabel);
}

TEST_F(ScriptTags, InjectDataMarkup) {
    ComponentRegistry registry;
    ASSERT_EQ(registry.LoadText(u"<registry><component name='Bars' id='BarSymbol'><injectScript>"
                                u"<![CDATA[<publishvar name='_dataset,_instance,{missing}' "
                                u"array='{_instance}_args'/>]]></injectScript></component>"
                                u"<component name='Plain' id='PlainSymbol'/></registry>"),
              1);
    // The state keeps a pointer to this local registry, so it is detached again at the end of the
    // test, before the registry goes out of scope.
    state_.SetComponentRegistry(&registry);
    state_.DataSets().LoadDataSetText(u"sales", u"<sales: m>\nJan\n");
    // The first injectdata finds its component through the placed instance: chart1 was placed as
    // BarSymbol, the symbol of Bars. That lookup ignores case, and the script uses the tag's
    // spelling, CHART1. The second tag names its component by id instead.
    ASSERT_EQ(Compile(u"<mml><movieclip id='BarSymbol' flags='define'><label name='in'/>"
                      u"</movieclip><place id='BarSymbol' instance='chart1'/>"
                      u"<injectdata dataset='sales' instance='CHART1'/>"
                      u"<injectdata dataset='sales' instance='a&lt;b' id='Plain'/>"
                      u"<injectdata dataset='sales' instance='nobody'/>"
                      u"<injectdata instance='chart1'/><injectdata dataset='sales'/></mml>"),
              1);
    // 144 reports use of the default script, for the second and third tags; 'nobody', neither
    // placed nor given an id, accounts for 143. 139 is for the missing dataset, 140 for the
    // missing instance.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{144, 143, 144, 139, 140}));
    const auto scripts = FrameScripts();
    // One script comes from the component and two from each default tag, one to fill the array and
    // one to call setDataProvider: 1 + 2 + 2 is 5. The incomplete tags add none.
    ASSERT_EQ(scripts.size(), 5u);
    // The component's script, its references replaced (unknown ones kept as written).
    EXPECT_STREQ(scripts[0]->Source(),
                 "CHART1_args=new Array();CHART1_args[0]=\"sales\";CHART1_args[1]=\"CHART1\";\n");
    // Still the first tag's value: the later tags, which use the default, do not leave theirs
    // here.
    EXPECT_EQ(state_.Variables().GetText(u"_instance"), std::u16string(u"CHART1"));
    // The default publishes the set and hands it to the instance.
    ScriptBin expected;
    expected.SetCompileContext(&state_, 0, nullptr);
    ASSERT_EQ(CompileScript(expected,
                            u"__quenvarTmp=new Array();__quenvarTmp[0] = new Array();"
                            u"__quenvarTmp[0]['m']=\"Jan\";",
                            ScriptTargetVersion(state_.Variables(), 5)),
              kScriptCompiled);
    EXPECT_EQ(Code(*scripts[1]), Code(expected));
    EXPECT_STREQ(scripts[2]->Source(), "a<b.setDataProvider(__quenvarTmp);\n");
    EXPECT_STREQ(scripts[4]->Source(), "nobody.setDataProvider(__quenvarTmp);\n");
    EXPECT_TRUE(state_.Messages()[0].text.starts_with(
        u"Using default inject script on <InjectData...> tag at line 1"));
    state_.SetComponentRegistry(nullptr);
}

}  // namespace
}  // namespace quenvar
