/*
 * Drives CompileState through its public calls: ResolvePath turns references into local paths, the
 * include stack supplies folders and names, and ReportError collects messages that Messages and
 * WriteLogLines read back. All this lives in one object, so the order of calls matters: an include
 * pushed before a report shows in that message, and Reset starts a new movie. The download tests
 * share a fixture whose downloader writes a small file instead of using the network, and two of
 * them swap it to see what the state passes in.
 */
#include "engine/core/compile_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/byte_buffer.h"

namespace quenvar {
namespace {

// WriteLogLines fills the buffer with UTF-16 units while UsedSize counts bytes, so half of it is
// the length in units.
std::u16string LogText(CompileState& state) {
    ByteBuffer out;
    state.WriteLogLines(out);
    return std::u16string(reinterpret_cast<const char16_t*>(out.Data()), out.UsedSize() / 2);
}

// Narrows each unit to one char, which keeps ASCII paths intact and mangles others, so the
// temporary paths looked up here must be ASCII.
std::filesystem::path Narrow(const std::u16string& path) {
    return std::filesystem::path(std::string(path.begin(), path.end()));
}

TEST(CompileState, ResolvesLocalReferences) {
    CompileState state;
    state.SetDirectories(u"C:\\base", u"/lib");
    struct Case {
        const char16_t* reference;
        const char16_t* baseFolder;
        const char16_t* expected;
    };
    // The prefix picks the folder: ~ the library, ' the base directory and ^ the outermost
    // include. Backslashes become slashes and dot parts are folded, so a/../b.mml under C:/d/
    // gives C:/d/b.mml. In ~x no slash follows the tilde, so it stays an ordinary name.
    const Case cases[] = {
        {u"~/x.png", nullptr, u"/lib/x.png"},
        {u"~\\x.png", nullptr, u"/lib/x.png"},
        {u"'/debug.swf", nullptr, u"C:/base/debug.swf"},
        {u"^/x.mml", nullptr, u"x.mml"},  // empty include stack
        {u"/abs//dir/./f.mml", u"C:/d/", u"/abs/dir/f.mml"},
        {u"a/../b.mml", u"C:/d/", u"C:/d/b.mml"},
        {u"sub\\f.mml", u"C:/d/", u"C:/d/sub/f.mml"},
        {u"plain.mml", nullptr, u"plain.mml"},  // no base and no include
        {u"~x", nullptr, u"~x"},
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_EQ(state.ResolvePath(c.reference, out, c.baseFolder), 1);
        EXPECT_EQ(out, c.expected);
    }

    // Relative references follow the innermost real include; "^/" the outermost.
    state.PushInclude(u"/doc/");
    state.PushInclude(u"/doc/parts/inner.mml");
    state.PushInclude(u"*/Create scripting command");
    std::u16string out;
    EXPECT_EQ(state.ResolvePath(u"pic.png", out, nullptr), 1);
    EXPECT_EQ(out, u"/doc/parts/pic.png");
    EXPECT_EQ(state.ResolvePath(u"^/top.png", out, nullptr), 1);
    EXPECT_EQ(out, u"/doc/top.png");

    // Long references are cut to the path limit.
    const std::u16string longName(400, u'a');
    // The slash and 400 letters make 401 units. Cutting still returns 1, so the result does not
    // tell that the path was shortened.
    EXPECT_EQ(state.ResolvePath(longName.c_str(), out, u"/"), 1);
    EXPECT_EQ(out.size(), kMaxPathUnits);
}

TEST(CompileState, SetsDirectories) {
    CompileState state;
    // A null library directory selects the default lib/, while a directory that is given gains a
    // closing slash.
    state.SetDirectories(u"", nullptr);
    EXPECT_EQ(state.BaseDirectory(), u"");
    EXPECT_EQ(state.LibraryDirectory(), u"lib/");
    state.SetDirectories(u"/b", u"");
    EXPECT_EQ(state.BaseDirectory(), u"/b/");
    EXPECT_EQ(state.LibraryDirectory(), u"/");
    state.Reset();
    EXPECT_EQ(state.BaseDirectory(), u"");
}

// Gives each test a state whose downloader records the address, then fails or writes a file
// depending on fail_. The size of urls_ shows whether ResolvePath asked for a download at all.
class CompileStateDownloads : public ::testing::Test {
protected:
    void SetUp() override {
        state_.SetUrlDownloader([this](UrlDownload& download) {
            urls_.emplace_back(download.url);
            if (fail_) return 0;
            // The stream is a temporary that ends with this statement, so the file is closed
            // before success is reported.
            std::ofstream(Narrow(download.localPath)) << "body";
            return 1;
        });
    }

    CompileState state_;
    std::vector<std::u16string> urls_;
    bool fail_ = false;
};

TEST_F(CompileStateDownloads, DownloadsEachAddressOncePerMovie) {
    std::u16string first;
    ASSERT_EQ(state_.ResolvePath(u"http://host/a.png", first, nullptr), 1);
    EXPECT_TRUE(std::filesystem::exists(Narrow(first)));
    // The temporary file is private to the user.
    const auto permissions = std::filesystem::status(Narrow(first)).permissions();
    EXPECT_EQ(
        permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
        std::filesystem::perms::none);

    std::u16string again;
    // Scheme and host in capitals still name the same address, so the first path comes back
    // without a second download.
    ASSERT_EQ(state_.ResolvePath(u"HTTP://HOST/a.png", again, nullptr), 1);
    EXPECT_EQ(again, first);
    EXPECT_EQ(urls_.size(), 1u);

    // Reset deletes the file and forgets the address, so paths kept from before are dead and the
    // reference downloads again.
    state_.Reset();
    EXPECT_FALSE(std::filesystem::exists(Narrow(first)));
    ASSERT_EQ(state_.ResolvePath(u"http://host/a.png", again, nullptr), 1);
    EXPECT_EQ(urls_.size(), 2u);
}

TEST_F(CompileStateDownloads, MovieRelativeAddressesNeedTheMediaUrlDirectory) {
    std::u16string out;
    // The dot in place of a host means the movie's own web folder. With none set, resolving fails
    // before the downloader is called.
    EXPECT_EQ(state_.ResolvePath(u"http://./a.png", out, nullptr), 0);
    EXPECT_TRUE(urls_.empty());

    state_.SetMediaUrlDirectory(u"http://host/movies/");
    ASSERT_EQ(state_.ResolvePath(u"http://./a.png", out, nullptr), 1);
    ASSERT_EQ(urls_.size(), 1u);
    EXPECT_EQ(urls_[0], u"http://host/movies/a.png");
}

TEST_F(CompileStateDownloads, AFailedDownloadLeavesNothingBehind) {
    fail_ = true;
    std::u16string out;
    EXPECT_EQ(state_.ResolvePath(u"http://host/missing.png", out, nullptr), 0);
    EXPECT_EQ(state_.TempFileCount(), 0u);

    // A state without a downloader resolves no address.
    CompileState bare;
    EXPECT_EQ(bare.ResolvePath(u"http://host/a.png", out, nullptr), 0);
    EXPECT_EQ(bare.TempFileCount(), 0u);
}

TEST_F(CompileStateDownloads, ServersThatFailedAreNamedToLaterDownloads) {
    std::vector<std::vector<std::string>> named;
    state_.SetUrlDownloader([&named](UrlDownload& download) {
        named.emplace_back(download.failedServers.begin(), download.failedServers.end());
        if (std::u16string_view(download.url).find(u"dead") == std::u16string_view::npos) {
            std::ofstream(Narrow(download.localPath)) << "body";
            return 1;
        }
        // The downloader names the server it could not reach here, and the state hands it to later
        // downloads in failedServers.
        download.failedServer = "dead:80";
        return 0;
    });
    std::u16string out;
    EXPECT_EQ(state_.ResolvePath(u"http://dead/a.png", out, nullptr), 0);
    EXPECT_EQ(state_.ResolvePath(u"http://live/b.png", out, nullptr), 1);
    const std::vector<std::vector<std::string>> expected = {{}, {"dead:80"}};
    EXPECT_EQ(named, expected);
    // A new movie asks every server again.
    state_.Reset();
    EXPECT_EQ(state_.ResolvePath(u"http://live/b.png", out, nullptr), 1);
    EXPECT_TRUE(named.back().empty());
}

TEST_F(CompileStateDownloads, TheDownloadBudgetBoundsTheCompile) {
    // The deadline handed to a download is what is left of the budget.
    std::u16string out;
    std::chrono::steady_clock::time_point deadline;
    state_.SetUrlDownloader([&deadline](UrlDownload& download) {
        deadline = download.deadline;
        std::ofstream(Narrow(download.localPath)) << "body";
        return 1;
    });
    // Read before the call, so the budget cannot start earlier; the lower bound still allows a
    // second of slack. The upper bound reads the clock after the call, when the deadline has
    // already been fixed.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(state_.ResolvePath(u"http://host/a.png", out, nullptr), 1);
    EXPECT_GT(deadline, before + std::chrono::seconds(kDefaultDownloadBudgetSeconds - 1));
    EXPECT_LE(deadline, std::chrono::steady_clock::now() +
                            std::chrono::seconds(kDefaultDownloadBudgetSeconds));

    // A spent budget refuses every download, with one error.
    state_.Reset();
    state_.Variables().SetText(u"system.downloadbudget", u"0");
    // Called by hand to put the recording downloader back. The one installed above does not touch
    // urls_, so the check for no calls would pass even if a download ran.
    SetUp();
    EXPECT_EQ(state_.ResolvePath(u"http://host/b.png", out, nullptr), 0);
    EXPECT_EQ(state_.ResolvePath(u"http://host/c.png", out, nullptr), 0);
    EXPECT_TRUE(urls_.empty());
    ASSERT_EQ(state_.Messages().size(), 1u);
    EXPECT_EQ(state_.Messages()[0].code, 1010);
    EXPECT_NE(state_.Messages()[0].text.find(u"'http://host/b.png'"), std::u16string::npos);
}

TEST(CompileState, MessagesCarryTheIncludeChain) {
    CompileState state;
    EXPECT_EQ(state.ReportError(kMessageWarning, -1, 5, u"outside %i", 1), 0);
    state.PushInclude(u"/doc/");
    state.PushInclude(u"*/Create scripting command");
    state.PushInclude(u"C:\\d\\x.mml");
    EXPECT_EQ(state.ReportError(kMessageError, 2, 7, u"bad %ls", u"tag"), 1);
    // Applies to later reports: at 0 a message names just the innermost include, while earlier
    // records keep their full chain.
    state.SetIncludeChainFlag(0);
    state.ReportError(kMessageInfo, -1, 8, u"inner");

    const auto messages = state.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_FALSE(messages[0].includeChain.has_value());
    EXPECT_EQ(messages[1].includeChain, u" - Create scripting command - x.mml");
    EXPECT_EQ(messages[1].text, u"bad tag");
    EXPECT_EQ(messages[1].code, 7);
    EXPECT_EQ(messages[2].includeChain, u"x.mml");

    EXPECT_EQ(LogText(state),
              u"[w] In : outside 1\n"
              u"[e] In  - Create scripting command - x.mml on frame 2: bad tag\n"
              u"[i] In x.mml: inner\n");

    // Texts are cut to the message limit.
    const std::u16string longText(5000, u'z');
    state.ReportError(kMessageError, -1, 1, u"%ls", longText.c_str());
    EXPECT_EQ(state.Messages().back().text.size(), kMaxMessageUnits);
}

// Text the host holds is named by its source: the file or project it came from.
TEST(CompileState, MessagesAboutTheMainInputNameItsSource) {
    CompileState state;
    state.SetSourceName(u"/work/chart.pvp");
    state.ReportError(kMessageWarning, -1, 5, u"before");
    state.PushInclude(u"/work/");
    state.PushInclude(u"*/Create scripting command");
    state.ReportError(kMessageError, 0, 7, u"main");
    state.PushInclude(u"/work/inc.mml");
    state.ReportError(kMessageError, 0, 7, u"included");
    EXPECT_EQ(
        LogText(state),
        u"[w] In /work/chart.pvp: before\n"
        u"[e] In /work/chart.pvp - Create scripting command on frame 0: main\n"
        u"[e] In /work/chart.pvp - Create scripting command - inc.mml on frame 0: included\n");
    // Reset drops the messages and the includes but keeps the source name, so it carries over to
    // the next movie.
    state.Reset();
    EXPECT_EQ(state.SourceName(), u"/work/chart.pvp");
    state.SetSourceName(u"");
    state.ReportError(kMessageWarning, -1, 5, u"nameless");
    EXPECT_EQ(LogText(state), u"[w] In : nameless\n");
}

TEST(CompileState, MessagesAlikeAreCountedPastAFew) {
    CompileState state;
    state.PushInclude(u"*/Inside <MovieClip> tag (line 1)");
    // Alike whatever the line and frame they name, theirs or that of the inner names; kind,
    // code and the other words (numbers in names too) tell messages apart.
    for (int i = 0; i < 1000; ++i) {
        state.PopInclude();
        state.PushInclude(u"*/Inside <MovieClip> tag (line " + std::u16string(1, u'1' + i % 9) +
                          u")");
        state.ReportError(kMessageError, i, 1009, u"No ids left at line %i", i);
        if (i % 100 == 0) state.ReportError(kMessageWarning, i, 1009, u"No ids left at line %i", i);
        if (i < 3) state.ReportError(kMessageError, i, 1009, u"Other words at line %i", i);
        if (i < 10)
            state.ReportError(kMessageError, i, 20, u"Could not open 'a%i.png' at line 3", i);
    }
    EXPECT_EQ(state.ReportCount(), 1000u + 10u + 3u + 10u);
    const auto messages = state.Messages();
    // A group of like messages keeps at most six records, so 1000 and 10 both become 6. The names
    // a0.png to a9.png make ten groups of one.
    ASSERT_EQ(messages.size(), 6u + 6u + 3u + 10u);
    std::vector<std::u16string> errors;
    for (const MessageRecord& message : messages) {
        if (message.kind == kMessageError && message.text.starts_with(u"No ids"))
            errors.push_back(message.text);
    }
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[4], u"No ids left at line 4");
    // The sixth record, from i = 5, stands for itself and carries the count of the rest: 1000 less
    // 6 leaves 994.
    EXPECT_EQ(errors[5], u"No ids left at line 5 (and 994 more like them)");
    EXPECT_EQ(messages.back().text, u"No ids left at line 500 (and 4 more like them)");

    // Six alike are all shown; the seventh is counted.
    CompileState few;
    for (int i = 0; i < 7; ++i) {
        few.ReportError(kMessageWarning, -1, 2, u"same");
        EXPECT_EQ(few.Messages().size(), std::min<std::size_t>(i + 1, 6)) << i;
    }
    EXPECT_EQ(few.Messages().back().text, u"same (and 1 more like it)");
    few.Reset();
    few.ReportError(kMessageWarning, -1, 2, u"same");
    EXPECT_EQ(few.Messages().back().text, u"same");
}

TEST(CompileState, LogMaskFollowsSystemLog) {
    struct Case {
        const char16_t* setting;
        int mask;
    };
    // Errors count 1, warnings 2 and info 4, so errors with warnings make 3. An unset variable
    // logs all three kinds. Case and blanks after commas do not matter.
    const Case cases[] = {
        {nullptr, 7}, {u"errors,warnings", 3},        {u"warnings", 2}, {u"none", 0},
        {u"INFO", 4}, {u"errors, warnings, info", 7},
    };
    for (const Case& c : cases) {
        CompileState state;
        if (c.setting != nullptr) state.Variables().SetText(u"system.log", c.setting);
        EXPECT_EQ(state.LogMask(), c.mask);
    }

    CompileState state;
    state.Variables().SetText(u"system.log", u"warnings");
    state.ReportError(kMessageError, -1, 1, u"error");
    state.ReportError(kMessageWarning, -1, 2, u"warning");
    EXPECT_EQ(LogText(state), u"[w] In : warning\n");
}

TEST(CompileState, IncludeStack) {
    CompileState state;
    std::u16string folder;
    EXPECT_EQ(state.CurrentIncludeDirectory(folder), 0);
    state.PushInclude(u"/a/b.mml");
    state.PushInclude(u"*/Pseudo");
    EXPECT_EQ(state.IsIncluded(u"/A/B.MML"), 1);
    EXPECT_EQ(state.IsIncluded(u"/a/c.mml"), 0);
    // The label on top has no folder, so the answer comes from the entry beneath it.
    EXPECT_EQ(state.CurrentIncludeDirectory(folder), 1);
    EXPECT_EQ(folder, u"/a/");
    state.PopInclude();
    state.PopInclude();
    state.PopInclude();  // an empty stack stays empty
    EXPECT_TRUE(state.Includes().empty());
}

}  // namespace
}  // namespace quenvar
