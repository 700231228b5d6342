/*
 * Runs short markup texts through the compile and include functions and checks what they produced.
 * Label tags serve as the main probe: each one that is really compiled leaves a record in its
 * clip, so a list of label names shows which branches ran, in what order and in which clip.
 * Message codes, read in order, cover the failures. Within one test the dictionary and the state
 * are kept between compiles, so later expectations include earlier labels and codes, while the
 * table tests start each row with a fresh state. Some tests also register tags of their own and
 * take them out again at the end.
 */
#include "engine/markup/media_compile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/compile_state.h"
#include "engine/core/markup_reader.h"
#include "engine/core/movie_dictionary.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/script_bin.h"

namespace quenvar {
namespace {

// One char becomes one UTF-16 unit with no decoding, so only ASCII text and paths come through
// unchanged.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Keeps only the low byte of each unit, enough for comparing and printing the ASCII texts used
// here.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) out += static_cast<char>(unit);
    return out;
}

class MarkupCompile : public ::testing::Test {
protected:
    // The root clip has to exist first, because Compile() passes no target and the labels are then
    // looked up in that clip. The folder is not emptied, so files of an earlier run may still be
    // there.
    void SetUp() override {
        ASSERT_EQ(CreateRootClip(dictionary_), 1);
        root_ = dictionary_.RootEntry();
        dir_ = std::filesystem::path(QV_TEST_TMP) / "markup_compile";
        std::filesystem::create_directories(dir_);
    }

    // The source name shows up in messages without its leading star and slash, which the
    // includeChain checks depend on.
    int Compile(const char16_t* markup, IncludeFlags flags = kHostIncludeFlags) {
        return ParseMMLMedia(1, markup, u"*/Create scripting command", nullptr, flags, nullptr,
                             20.0, 0, nullptr, dictionary_, state_);
    }

    std::u16string WriteFile(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir_ / name;
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a compile reads it. Binary mode keeps the line breaks as written, and
        // an existing file is replaced.
        std::ofstream(path, std::ios::binary) << text;
        return Wide(path.string());
    }

    // Returns the label names of one clip in record order; labels of nested clips are not
    // included.
    static std::vector<std::string> Labels(const MovieClipBin& clip) {
        std::vector<std::string> labels;
        for (const ControlRecord& record : clip.Records())
            if (record.type == ControlType::kLabel) labels.emplace_back(record.label.get());
        return labels;
    }
    std::vector<std::string> RootLabels() const { return Labels(*RootClip(dictionary_)); }
    // Compiles the markup into a dictionary and state of its own and checks the root's labels.
    static void ExpectLabelsOfFreshCompile(const char16_t* markup,
                                           const std::vector<std::string>& labels) {
        MovieDictionary dictionary;
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        CompileState state;
        ASSERT_EQ(ParseMMLMedia(1, markup, u"*/t", nullptr, kHostIncludeFlags, nullptr, 20.0, 0,
                                nullptr, dictionary, state),
                  1);
        EXPECT_EQ(Labels(*RootClip(dictionary)), labels);
    }

    std::vector<std::int32_t> Codes() const {
        std::vector<std::int32_t> codes;
        for (const MessageRecord& message : state_.Messages()) codes.push_back(message.code);
        return codes;
    }
    // Gives an empty string when nothing was reported, so it can also be streamed into a check
    // that expects no messages.
    std::string LastText() const {
        return state_.Messages().empty() ? "" : Narrow(state_.Messages().back().text);
    }

    CompileState state_;
    MovieDictionary dictionary_;
    DictionaryEntry* root_ = nullptr;
    std::filesystem::path dir_;
};

// Labels in a skipped branch leave no record, so the list of names shows exactly which parts were
// compiled.
TEST_F(MarkupCompile, ConditionalsChooseWhatIsCompiled) {
    struct Case {
        const char16_t* markup;
        std::vector<std::string> labels;
    };
    // A value as small as 1e-10 counts as false. In the row with two Else tags the test is 0, so a
    // is skipped, the first Else turns compiling on for b, and the second turns it off again for
    // c. The SkipLabel row shows that label names match in any case.
    const std::vector<Case> cases = {
        {u"<If test='0'><Label name='a'/><Else/><Label name='b'/></If>", {"b"}},
        {u"<If test='1e-10'><Label name='a'/></If><Label name='c'/>", {"c"}},
        {u"<If test='2 > 1'><Label name='a'/><Else/><Label name='b'/></If>", {"a"}},
        // A second Else switches again.
        {u"<If test='0'><Label name='a'/><Else/><Label name='b'/><Else/><Label name='c'/></If>",
         {"b"}},
        // Inside a false branch an inner If only keeps the depth; the outer Else ends the skip.
        {u"<If test='0'><If test='1'><Label name='a'/><Else/><Label name='b'/></If>"
         u"<Else/><Label name='c'/></If>",
         {"c"}},
        {u"<Var>v=1</Var><If def='v'><Label name='d'/></If><If def='{w}'><Label name='e'/></If>",
         {"d"}},
        {u"<If empty=''><Label name='a'/></If><If notEmpty=''><Label name='b'/></If>", {"a"}},
        {u"<SkipTo label='here'/><Label name='a'/><SkipLabel name='HERE'/><Label name='b'/>",
         {"b"}},
        // A skip-to label never met skips the rest; an unbalanced false If too.
        {u"<SkipTo label='nowhere'/><Label name='a'/>", {}},
        {u"<If test='0'><Label name='a'/>", {}},
        // Data tags in a false branch load nothing.
        {u"<If test='0'><Var>q=1</Var></If><If def='q'><Label name='a'/></If>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.markup));
        ExpectLabelsOfFreshCompile(c.markup, c.labels);
    }
}

// A text that names values is expanded once, after its pre-pass: its references see the values
// it names, never ones set before the compile, and an escaped brace stays a brace.
TEST_F(MarkupCompile, TextThatNamesValuesIsExpandedOnceAfterItsPrePass) {
    // The old value is there to be overridden: expansion ahead of the pre-pass would name the
    // first label old. A second expansion would turn the escaped reference into new as well.
    ASSERT_TRUE(state_.Variables().SetText(u"v", u"old"));
    ASSERT_EQ(Compile(u"<Let name='v' value='new'/><Label name='{v}'/><Label name='\\{v}'/>"), 1);
    EXPECT_EQ(RootLabels(), (std::vector<std::string>{"new", "{v}"}));
}

TEST_F(MarkupCompile, ConditionalWarnings) {
    // The If without a condition gives 53 and opens no level, and the broken expression gives 54.
    // The first end tag closes that second If, so the Else after it (56) and the two remaining end
    // tags (55 each) have nothing to match.
    ASSERT_EQ(Compile(u"<If/><If test='1 +'></If><Else/></If>\n</If>"), 1);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{53, 54, 56, 55, 55}));
    EXPECT_EQ(LastText(), "Mistmatched </If> tag at line 2");
}

// The end tags of a and b add no message of their own, and the mml element is known.
TEST_F(MarkupCompile, AnUnknownElementIsReportedOnceAtItsStartTag) {
    ASSERT_EQ(Compile(u"<mml>\n<a href='x'>\n<b>link</b></a>\n</mml>"), 1);
    ASSERT_EQ(Codes(), (std::vector<std::int32_t>{30, 30}));
    EXPECT_EQ(LastText(), "Unknown tag 'b' at line 3");
}

TEST_F(MarkupCompile, MessagesCarryTheLineAndTheGeneratingSource) {
    ASSERT_EQ(Compile(u"<mml>\n<Bogus/>\n</mml>"), 1);
    ASSERT_EQ(Codes(), std::vector<std::int32_t>{30});
    EXPECT_EQ(state_.Messages()[0].kind, kMessageWarning);
    EXPECT_EQ(LastText(), "Unknown tag 'Bogus' at line 2");
    EXPECT_EQ(state_.Messages()[0].includeChain, u"Create scripting command");

    ASSERT_EQ(Compile(u"<mml>\n<#line num='10' location='gen.mml'/>\n\n<Nope/>"), 1);
    EXPECT_EQ(LastText(), "Unknown tag 'Nope' in 'gen.mml' at line 13");

    // The switch turns the warning off; processing instructions are never unknown.
    state_.Variables().SetText(u"system.mmlwarnunknowntags", u"no");
    ASSERT_EQ(Compile(u"<?xml version='1.0'?><Other/>"), 1);
    // Still the two messages of the earlier compiles, as the state is not reset in between.
    EXPECT_EQ(state_.Messages().size(), 2u);
}

TEST_F(MarkupCompile, VariablesAndDataSetsAreLoadedBeforeTheDocument) {
    // The label comes first in the text but needs data defined after it, so the data has to be
    // read in a pass of its own. Row numbers start at 0: sales$name.0 is A and sales$price.1 is 2.
    // The header line names the set sales, which wins over the dataset attribute. In the XML set,
    // price#value=cost puts the value attribute of the price element, 7, into a column called
    // cost.
    ASSERT_EQ(Compile(u"<Label name='{x}-{sales$name.0}-{sales$price.1}-{items$cost.0}'/>"
                      u"<Variables>x=hello</Variables>"
                      u"<DataSet dataset='ignored'>\n<sales:name,price>\nA,1\nB,2\n</DataSet>"
                      u"<XMLDataSet dataset='items' rowtag='item' columntags='price#value=cost'>"
                      u"<item><price value='7'/></item><Label name='inside'/></XMLDataSet>"),
              1);
    EXPECT_TRUE(state_.Messages().empty()) << LastText();
    // The content of the data tags is not compiled as markup.
    EXPECT_EQ(RootLabels(), std::vector<std::string>{"hello-A-2-7"});
}

// The pre-pass finds data tags and conditionals after any other markup and in any case.
TEST_F(MarkupCompile, DataTagsAreFoundWhereverTheyStand) {
    struct Case {
        const char16_t* markup;
        std::vector<std::string> labels;
    };
    // A variable inside a skipped region must stay undefined, so the label after the SkipTo row
    // keeps its literal reference. In the next row the stray Else at the start must not upset the
    // If that follows: only its Else branch counts and w ends as 3.
    const std::vector<Case> cases = {
        {u"<Label name='a'/><shape/><VAR>v=1</VAR><If def='v'><Label name='{v}'/></If>",
         {"a", "1"}},
        {u"<Label name='{s$n.0}'/><dATAsET dataset='i'>\n<s:n,p>\nx,1\n</dATAsET>", {"x"}},
        {u"<sKIPtO label='l'/><Var>w=1</Var><SkipLabel name='l'/><Label name='{w}'/>", {"{w}"}},
        {u"<eLSE/><iF test='0'><Var>w=2</Var><ELSE/><Var>w=3</Var></IF><Label name='{w}'/>", {"3"}},
        {u"<Label name='plain'/><Shape/><Place/>", {"plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.markup));
        ExpectLabelsOfFreshCompile(c.markup, c.labels);
    }
}

// Five faulty data tags give one code each, in document order, and none of them keeps the label at
// the end from being compiled.
TEST_F(MarkupCompile, DataTagErrors) {
    ASSERT_EQ(Compile(u"<DataSet>\n<a>\n1\n</DataSet><XMLDataSet rowtag='r'/>"
                      u"<XMLDataSet dataset='d'/><Var src='/nonexistent/v.txt'/>"
                      u"<DataSet dataset='d' rowtag='row'/><Label name='after'/>"),
              1);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{64, 60, 61, 20, 62}));
    EXPECT_EQ(RootLabels(), std::vector<std::string>{"after"});
}

// The three compiles add to the same root clip, so frames and labels build up.
TEST_F(MarkupCompile, FramesLabelsAndQuit) {
    ASSERT_EQ(Compile(u"<Media><Label name='one'/></Frame></Media>"), 1);
    EXPECT_EQ(RootClip(dictionary_)->CompleteFrames().size(), 0u);  // </Media> adds no frame
    // The label without a name is reported as 89, and Quit ends the compile before the label x.
    // The number of complete frames stays one behind the Frame end tags: one tag gives 0, three
    // give 2.
    ASSERT_EQ(Compile(u"</Frame><Label name='two'/></Frame><Label/><Quit/><Label name='x'/>"), 1);
    EXPECT_EQ(RootClip(dictionary_)->CompleteFrames().size(), 2u);
    EXPECT_EQ(RootLabels(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{89});
    // Definitions only: no frames, no labels.
    ASSERT_EQ(Compile(u"</Frame><Label name='three'/></Frame><Frame/>", 0x10003), 1);
    EXPECT_EQ(RootLabels().size(), 2u);
}

// The host's values are set first and the two Media tags follow. They are not treated alike: the
// host's height of 77 survives a tag asking for 50, while its version 6 gives way to the second
// tag's 7.
TEST_F(MarkupCompile, MediaSettings) {
    state_.Variables().SetText(u"media.flash.version", u"6");
    state_.Variables().SetText(u"media.height", u"77");
    ASSERT_EQ(Compile(u"<Media version='5' size='100,50' framerate='29.97' compress='yes' "
                      u"color='#102030' debug='no'/><Media version='7' compress='9'/>"),
              1);
    VariableStore& v = state_.Variables();
    EXPECT_EQ(std::u16string(v.GetText(u"media.flash.version")), u"7");
    // Sizes are stored in twips: 100 * 20 = 2000.
    EXPECT_EQ(std::u16string(v.GetText(u"media.width")), u"2000");
    EXPECT_EQ(std::u16string(v.GetText(u"media.height")), u"77");  // the host's value stays
    // The frame rate passes through a float, and 29.97 has no exact float value. The digits are
    // those of the nearest one.
    EXPECT_EQ(std::u16string(v.GetText(u"media.framerate")), u"29.96999931335449");
    EXPECT_EQ(std::u16string(v.GetText(u"media.compress")), u"6");
    EXPECT_EQ(std::u16string(v.GetText(u"media.color")), u"#102030");
    EXPECT_EQ(std::u16string(v.GetText(u"media.debug")), u"0");

    // Not top level: nothing is set.
    CompileState state;
    // The flags are 0 here, where Compile() passes kHostIncludeFlags.
    ASSERT_EQ(ParseMMLMedia(1, u"<Media width='10' compress='no'/>", u"*/x", nullptr, 0, nullptr,
                            20.0, 0, nullptr, dictionary_, state),
              1);
    EXPECT_EQ(state.Variables().Find(u"media.compress"), nullptr);
}

TEST_F(MarkupCompile, IncludesAndTheIncludeStack) {
    const std::u16string tiny = WriteFile("tiny.mml", "<Bogus/>");  // under 12 bytes
    const std::u16string self = WriteFile("self.mml", "<Include src='self.mml'/>");
    const std::u16string twice = WriteFile(
        "twice.mml", "<Include src='tiny.mml'/><Include src='tiny.mml'/><Label name='no'/>");
    // Makes host.mml the bottom of the include stack. The file is never written, so only its path
    // matters. It must be the one entry left at the end, which shows that each include removes its
    // own, failed ones too.
    state_.PushInclude(Wide((dir_ / "host.mml").string()));

    EXPECT_EQ(
        IncludeMediaFile(tiny.c_str(), 0x10001, nullptr, 20.0, 0, nullptr, dictionary_, state_), 1);
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{30});

    // The file names itself. The second entry is refused with 16, and the Include tag that asked
    // for it adds 94, yet the outer include still returns 1.
    EXPECT_EQ(
        IncludeMediaFile(self.c_str(), 0x10001, nullptr, 20.0, 0, nullptr, dictionary_, state_), 1);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{30, 16, 94}));

    // Included twice in a row is fine; an included file places no labels.
    EXPECT_EQ(
        IncludeMediaFile(twice.c_str(), 0x10003, nullptr, 20.0, 0, nullptr, dictionary_, state_),
        1);
    // Two more unknown tag warnings, one for each time tiny.mml is read. A check that only asked
    // whether a file had been seen before would refuse the second.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{30, 16, 94, 30, 30}));
    EXPECT_TRUE(RootLabels().empty());
    EXPECT_EQ(state_.Includes().size(), 1u);

    // A missing file gives no message of its own; the tag reports it.
    ASSERT_EQ(Compile(u"<Include src='missing.mml'/>"), 1);
    EXPECT_EQ(Codes().back(), 94);
    EXPECT_EQ(state_.Includes().size(), 1u);
}

TEST_F(MarkupCompile, IncludeRecursionIsFoundThroughLinks) {
    // "loop" points back at its own folder: every spelling of the path differs, the file is one.
    const std::filesystem::path folder = dir_ / "linked";
    // Clears what an earlier run left, as creating a link that already exists would throw.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::create_directory_symlink(".", folder / "loop");
    std::ofstream(folder / "in.mml") << "<Include src='loop/in.mml'/>";
    const std::u16string path = Wide((folder / "in.mml").string());
    EXPECT_EQ(
        IncludeMediaFile(path.c_str(), 0x10001, nullptr, 20.0, 0, nullptr, dictionary_, state_), 1);
    // Recursion is found at the first repeat, loop/in.mml. Comparing path texts would miss it,
    // since the next level would be loop/loop/in.mml and so on.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{16, 94}));
}

// No file includes itself here, so the recursion check does not help. Only a limit on the total
// number of includes stops this tree.
TEST_F(MarkupCompile, IncludesOfACompileHaveABudget) {
    // Eight files each including the next ten times: 10^8 includes without a budget.
    for (int i = 0; i < 8; ++i) {
        std::string text;
        for (int k = 0; k < 10; ++k)
            text += i < 7 ? "<Include src='bomb" + std::to_string(i + 1) + ".mml'/>" : " ";
        WriteFile("bomb" + std::to_string(i) + ".mml", text);
    }
    // Lowers the limit from its default of 10000 for this compile, which keeps the test quick.
    state_.Variables().SetText(u"system.includebudget", u"500");
    const std::u16string first = Wide((dir_ / "bomb0.mml").string());
    EXPECT_EQ(
        IncludeMediaFile(first.c_str(), 0x10001, nullptr, 20.0, 0, nullptr, dictionary_, state_),
        1);
    const std::vector<std::int32_t> codes = Codes();
    // The message for the spent budget must come once, however many includes are refused after it.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1006), 1);
    const auto budget = std::find(codes.begin(), codes.end(), 1006);
    ASSERT_NE(budget, codes.end());
    // Codes and messages run in parallel, so the position of the code finds its text. The text
    // must name one of the files.
    EXPECT_NE(Narrow(state_.Messages()[budget - codes.begin()].text).find("bomb"),
              std::string::npos);
    // The bound allows some refused includes to report 94, but not one for each of the many still
    // to come.
    EXPECT_LT(codes.size(), 200u);  // the refused includes report, then stop
    EXPECT_TRUE(state_.Includes().empty());

    // The next compile starts with a whole budget.
    state_.Reset();
    // The reset has to clear the count; otherwise the budget spent above would still apply.
    EXPECT_EQ(state_.CountInclude(u"x"), 1);
    EXPECT_EQ(kDefaultIncludeBudget, 10000u);
}

TEST_F(MarkupCompile, ExpandedTextOfACompileHasABudget) {
    // A 1 MB variable expanded eight times in a document that each include expands again.
    state_.Variables().SetText(u"b", std::u16string(1 << 19, u'x'));
    state_.Variables().SetText(u"system.expansionbudget", u"4000000");
    // Going over the budget fails the whole compile with 0, unlike a faulty tag, which only
    // reports.
    EXPECT_EQ(Compile(u"<Label name='{b}{b}{b}{b}{b}{b}{b}{b}'/>"), 0);
    ASSERT_EQ(Codes(), std::vector<std::int32_t>{1007});
    EXPECT_NE(LastText().find("4000000 bytes"), std::string::npos) << LastText();
    // Another expansion past what is left fails too, without a second message.
    EXPECT_EQ(Compile(u"<Label name='{b}{b}{b}{b}{b}{b}{b}{b}'/>"), 0);
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{1007});
    state_.Reset();
    // One reference is at most 1 MB, which fits once the reset has restored the budget.
    EXPECT_EQ(Compile(u"<Label name='{b}'/>"), 1);
    EXPECT_EQ(kDefaultExpansionBudget, 256u << 20);
}

// Checks which clip each label ends up in, how many entries are made and where the clip is placed.
TEST_F(MarkupCompile, InlineMovieClipsCompileIntoTheirOwnClip) {
    const std::size_t before = dictionary_.EntryCount();
    ASSERT_EQ(Compile(u"<MovieClip id='m' depth='3'>\n<Label name='in'/>\n<MovieClip>"
                      u"<Label name='deep'/></MovieClip><Bogus/></MovieClip><Label name='out'/>"),
              1);
    // Two entries, outer before inner, so a clip is entered in the dictionary before its content
    // is compiled.
    ASSERT_EQ(dictionary_.EntryCount(), before + 2);
    const auto* outer = static_cast<MovieClipBin*>(dictionary_.EntryAt(before)->bin);
    const auto* inner = static_cast<MovieClipBin*>(dictionary_.EntryAt(before + 1)->bin);
    EXPECT_EQ(Labels(*outer), std::vector<std::string>{"in"});
    EXPECT_EQ(Labels(*inner), std::vector<std::string>{"deep"});
    EXPECT_EQ(RootLabels(), std::vector<std::string>{"out"});
    // The clip is placed with the attributes of its own tag, after its content was read.
    const ControlRecord& place = RootClip(dictionary_)->Records()[0];
    EXPECT_EQ(place.type, ControlType::kPlace);
    EXPECT_EQ(place.depth, 3u);
    // Messages of inline content name it by the line of its tag.
    ASSERT_EQ(Codes(), std::vector<std::int32_t>{30});
    EXPECT_EQ(state_.Messages()[0].includeChain,
              u"Create scripting command - Inside <MovieClip> tag (line 1)");

    // An inline clip skipped by a false condition does not end the one around it.
    ASSERT_EQ(Compile(u"<MovieClip><If test='0'><MovieClip></MovieClip><Label name='no'/></If>"
                      u"<Label name='inside'/></MovieClip><Label name='after'/>"),
              1);
    EXPECT_EQ(Labels(*static_cast<MovieClipBin*>(dictionary_.EntryAt(before + 2)->bin)),
              std::vector<std::string>{"inside"});
    EXPECT_EQ(RootLabels(), (std::vector<std::string>{"out", "after"}));
    EXPECT_EQ(dictionary_.EntryCount(), before + 3);

    // Merged content lands in the current clip.
    ASSERT_EQ(Compile(u"<MovieClip flags='merge'><Label name='merged'/></MovieClip>"), 1);
    EXPECT_EQ(RootLabels(), (std::vector<std::string>{"out", "after", "merged"}));
    EXPECT_EQ(dictionary_.EntryCount(), before + 3);
}

TEST_F(MarkupCompile, InlineClipsPastTheNestingLimitReportOnceAndAreSkipped) {
    // 100,000 levels: each level past the limit used to report again with the whole chain.
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed);
        CompileState state;
        MovieDictionary dictionary;
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        constexpr int kLevels = 100000;
        std::u16string markup;
        for (int i = 0; i < kLevels; ++i) markup += u"<MovieClip>\n";
        // Without end tags the skipped part runs to the end of the text and takes the last label
        // with it. With them, skipping must end at the matching tag so that the label is compiled.
        if (closed) {
            for (int i = 0; i < kLevels; ++i) markup += u"</MovieClip>";
        }
        markup += u"<Label name='after'/>";
        ASSERT_EQ(ParseMMLMedia(1, markup.c_str(), u"*/t", nullptr, kHostIncludeFlags, nullptr,
                                20.0, 0, nullptr, dictionary, state),
                  1);
        std::vector<std::int32_t> codes;
        for (const MessageRecord& m : state.Messages()) codes.push_back(m.code);
        EXPECT_EQ(codes, std::vector<std::int32_t>{1011});
        // Room for the root and the clips down to the nesting limit; none of the skipped levels
        // may leave an entry.
        EXPECT_LE(dictionary.EntryCount(), kMaxIncludeDepth + 2);
        // Reading goes on after the skipped subtree.
        EXPECT_EQ(Labels(*RootClip(dictionary)),
                  closed ? std::vector<std::string>{"after"} : std::vector<std::string>{});
    }
}

TEST_F(MarkupCompile, RunningOutOfCharacterIdsSaysSo) {
    // Each shape differs, so none is shared: the 65,001st has no id left.
    std::u16string markup;
    for (int i = 1; i <= kMaxPublicId + 1; ++i) {
        // The two numbers are the remainder and the quotient of i by 400, so no pair repeats: 1
        // gives 2,1 and 400 gives 1,2 and 401 gives 2,2. A repeated size could share a shape and
        // use up no id.
        const std::string size = std::to_string(i % 400 + 1) + "," + std::to_string(i / 400 + 1);
        markup += u"<shape><rect size='" + Wide(size) + u"'/></shape>";
    }
    // Running out of ids ends the compile with 0, with the reason as its last message.
    EXPECT_EQ(Compile(markup.c_str()), 0);
    ASSERT_FALSE(Codes().empty());
    EXPECT_EQ(Codes().back(), 1009);
    EXPECT_NE(LastText().find("65000"), std::string::npos) << LastText();
}

TEST_F(MarkupCompile, MovieClipFromFileThatIncludesItselfFails) {
    // The same recursion as with Include, but through the src of a MovieClip tag. The refusal is
    // again 16, while the tag's own message is 92.
    const std::u16string path = WriteFile("clip.mml", "<MovieClip src='clip.mml'/>");
    EXPECT_EQ(
        IncludeMediaFile(path.c_str(), 0x10001, nullptr, 20.0, 0, nullptr, dictionary_, state_), 1);
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{16, 92}));
}

// A handler that compiles its own markup again: the generated source never ends by itself.
int InjectItself(MmlMediaInput& input) {
    // Passes on the caller's dictionary and state, so all levels share one include stack and the
    // depth adds up. Returning the result carries the failure at the limit out through every
    // level, which is why the outer compile gives 0.
    return ParseMMLMedia(0, u"<Inject/>", u"*/generated", nullptr, 0, nullptr, 20.0, 0, nullptr,
                         *input.Dictionary(), *input.State());
}

TEST_F(MarkupCompile, GeneratedSourcesHaveANestingLimit) {
    // The registration belongs neither to the dictionary nor to the state, so it would outlast
    // this test. Passing null at the end takes the handler out again.
    RegisterMmlTag(u"inject", InjectItself);
    EXPECT_EQ(Compile(u"<Inject/>"), 0);
    ASSERT_FALSE(state_.Messages().empty());
    EXPECT_EQ(state_.Messages().back().code, 1011);
    // Every nested source must have left the stack on the way out, although all of them ended in
    // failure.
    EXPECT_TRUE(state_.Includes().empty());
    RegisterMmlTag(u"inject", nullptr);
}

// Reports the origin and the layout state the tags left.
std::vector<std::int32_t> probed;
// A tag handler receives only the input, so the values travel to the test through the variable
// above. The order is origin x and y, then layout flags, spacing, horizontal and vertical
// alignment; the expected lists below use the same order.
int Probe(MmlMediaInput& input) {
    const AutoLayoutState& layout = input.ClipLayout();
    probed = {input.OriginX(), input.OriginY(), layout.flags,
              layout.spacing,  layout.alignH,   layout.alignV};
    return 1;
}

TEST_F(MarkupCompile, OriginAndAutoLayout) {
    RegisterMmlTag(u"probe", Probe);
    struct Case {
        const char16_t* markup;
        std::vector<std::int32_t> state;
        std::vector<std::int32_t> codes;
    };
    // Origins are in twips and a delta adds to the current one: 1,2 gives 20,40, and 1,1 more
    // gives 40,60. The end tag of an Origin restores the origin from before its start tag. One
    // that closed itself cannot be ended again, so its origin stays and 113 is reported. A spacing
    // of 2 replaces the default of 80 with 40. Alignment is -1 when not set, 0 for center and 1
    // for right or bottom.
    const std::vector<Case> cases = {
        {u"<Origin pos='1,2'/><Origin delta='1,1'/><Probe/>", {40, 60, 0, 80, -1, -1}, {}},
        {u"<Origin pos='1,2'/><Origin pos='5,5'><Origin/></Origin><Probe/>",
         {20, 40, 0, 80, -1, -1},
         {}},
        {u"<Origin pos='1,2'/></Origin><Probe/>", {20, 40, 0, 80, -1, -1}, {113}},
        {u"<AutoLayout type='vh' align='center' spacing='2'/><Probe/>", {0, 0, 7, 40, 0, 0}, {}},
        {u"<AutoLayout type='off' placepoint='right bottom'/><Probe/>", {0, 0, 4, 80, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.markup));
        // The state is new for each row, but the dictionary is shared, as these tags are judged
        // only by the probed values and codes.
        CompileState state;
        ASSERT_EQ(ParseMMLMedia(1, c.markup, u"*/t", nullptr, 0, nullptr, 20.0, 0, nullptr,
                                dictionary_, state),
                  1);
        EXPECT_EQ(probed, c.state);
        std::vector<std::int32_t> codes;
        for (const MessageRecord& m : state.Messages()) codes.push_back(m.code);
        EXPECT_EQ(codes, c.codes);
    }
    RegisterMmlTag(u"probe", nullptr);
}

TEST_F(MarkupCompile, MalformedMarkupNeverCrashes) {
    for (const char16_t* markup :
         {u"<", u"<Label name='x", u"<If test='((((('>", u"<MovieClip><MovieClip>", u"</If></If>",
          u"<Var>\n", u"<DataSet dataset='d'>", u"<XMLDataSet dataset='d' rowtag='r'><r>",
          u"<Media size='abc,' width='1e999'/>", u"<Origin pos=','/></Origin></Origin>",
          u"<Include src=''/><Include/>", u"<SkipTo/><SkipLabel/>", u"<#line num='x'/>"}) {
        SCOPED_TRACE(Narrow(markup));
        // The result is left unchecked on purpose: refused or accepted, each text only has to come
        // to an end. The state carries over from one text to the next.
        Compile(markup);
    }
}

// Covers the target clip and the two kinds of bytes that the memory variant may be given.
TEST_F(MarkupCompile, IncludeFunctionsCheckTheirTarget) {
    std::unique_ptr<ScriptBin> script = std::make_unique<ScriptBin>();
    DictionaryEntry* scriptEntry = nullptr;
    // A script is a valid dictionary entry but not a clip, so using it as the target must fail.
    ASSERT_EQ(dictionary_.AddBin(script, 0, nullptr, &scriptEntry), kAddBinAdded);
    EXPECT_EQ(ParseMMLMedia(0, u"<mml/>", u"*/x", nullptr, 0, nullptr, 20.0, 0, scriptEntry,
                            dictionary_, state_),
              0);
    EXPECT_EQ(LastText(), "Root is not a MovieClip");
    EXPECT_TRUE(state_.Includes().empty());

    // Markup from memory compiles; a movie in memory has no reader here.
    const std::string markup = "<Label name='mem'/>";
    // The name is only a label for messages here, since the markup comes from the bytes and no
    // file is opened.
    EXPECT_EQ(
        IncludeMediaData({reinterpret_cast<const std::uint8_t*>(markup.data()), markup.size()},
                         u"Quenvar Window", 0, nullptr, 20.0, 0, nullptr, dictionary_, state_),
        1);
    EXPECT_EQ(RootLabels(), std::vector<std::string>{"mem"});

    // Bytes that are no text are refused with their name, never read as markup.
    const std::string picture("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR<Label name='no'/>", 34);
    EXPECT_EQ(
        IncludeMediaData({reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()},
                         u"picture.png", 0, nullptr, 20.0, 0, nullptr, dictionary_, state_),
        0);
    EXPECT_EQ(LastText(),
              "'picture.png' is not text (it holds a zero byte) and cannot be read as "
              "markup");
    // Still only the earlier label, so the one behind the binary bytes was not compiled.
    EXPECT_EQ(RootLabels(), std::vector<std::string>{"mem"});
}

}  // namespace
}  // namespace quenvar
