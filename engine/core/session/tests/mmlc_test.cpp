// Runs the mmlc program as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "engine/core/session/tests/session_fixture.h"
#include "tests/support/fixture_font_config.h"
#include "tests/support/loader_failure.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/sanitized_build.h"

namespace quenvar {
namespace {

struct MmlcRun {
    int status = -1;
    std::string errors;
};

class Mmlc : public SessionTest {
protected:
    // `shellPrefix` runs first in the same shell (such as a ulimit).
    MmlcRun Invoke(const std::string& arguments, const std::string& shellPrefix = "") {
        const std::string errors = (dir_ / "stderr.txt").string();
        const std::string command =
            shellPrefix + std::string(QV_BIN_DIR) + "/mmlc " + arguments + " 2>" + errors;
        const int status = std::system(command.c_str());
        MmlcRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.errors = ReadFile(errors);
        return run;
    }
};

TEST_F(Mmlc, ReportsUsageAndFileErrors) {
    std::ofstream(dir_ / "in.txt") << "<mml><Text>t</Text></mml>";
    const std::string in = (dir_ / "in.txt").string();
    struct Case {
        std::string arguments;
        std::string message;
    };
    // A usage error names the argument at fault before the usage text.
    const Case cases[] = {
        {"", "mmlc: no INPUT given\nusage: mmlc"},
        {"in.mml", "mmlc: no output given (-o OUTPUT)\nusage: mmlc"},
        {"in.mml -o out.gif", "mmlc: output 'out.gif' must end in .swf, .pdf or .txt\nusage: mmlc"},
        {"--var novalue in.mml -o out.swf",
         "mmlc: --var 'novalue' must be NAME=VALUE\nusage: mmlc"},
        {"--bogus in.mml -o out.swf", "mmlc: unknown option '--bogus'\nusage: mmlc"},
        {in + " -o " + dir_.string() + "/./in.txt",
         "mmlc: output '" + dir_.string() + "/./in.txt' is the input '" + in + "'"},
        {dir_.string() + "/missing.mml -o " + dir_.string() + "/out.swf", "cannot read"},
    };
    for (const Case& c : cases) {
        const MmlcRun run = Invoke(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
    EXPECT_EQ(ReadFile(in), "<mml><Text>t</Text></mml>");
    EXPECT_NE(Invoke("").errors.find("exit status: 0 done, 1 errors reported or output not "
                                     "written, 2 usage"),
              std::string::npos);
}

// An input that cannot be read is named with the system's reason; one unreadable for its mode
// is read as an ordinary user meets it.
TEST_F(Mmlc, AnUnreadableInputGivesItsNameAndTheReason) {
    std::ofstream(dir_ / "locked.mml") << "<mml/>";
    std::filesystem::permissions(dir_ / "locked.mml", std::filesystem::perms::none);
    std::filesystem::create_directories(dir_ / "folder.mml");
    const std::string out = (dir_ / "out.swf").string();
    const quenvar_tests::WithoutFileOverrides asUser;
    for (const auto& [name, reason] : {std::pair{"missing.mml", "No such file or directory"},
                                       {"folder.mml", "Is a directory"},
                                       {"locked.mml", "Permission denied"}}) {
        if (std::string(name) == "locked.mml" && !quenvar_tests::FileModesHold()) continue;
        const std::string in = (dir_ / name).string();
        const MmlcRun run = Invoke(in + " -o " + out);
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_EQ(run.errors, "mmlc: cannot read '" + in + "': " + reason + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Messages about the markup itself name the input file; a message given many times is given
// a few times, then once with the count, on stderr and in the log alike.
TEST_F(Mmlc, MessagesNameTheInputAndAreCountedPastAFew) {
    WriteSettings("system.logto = file\nsystem.log = errors,warnings\n");
    std::string markup = "<mml>\n";
    for (int i = 0; i < 40; ++i) markup += "<bogus/>\n";
    std::ofstream(dir_ / "in.mml") << markup << "</mml>\n";
    const std::string in = (dir_ / "in.mml").string();
    const MmlcRun run = Invoke("--base " + base_ + " " + in + " -o " + (dir_ / "o.swf").string());
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string lead = "[w] In " + in + " - Create scripting command on frame 0: ";
    std::string expected;
    for (int line = 2; line <= 6; ++line)
        expected += lead + "Unknown tag 'bogus' at line " + std::to_string(line) + "\n";
    expected += lead + "Unknown tag 'bogus' at line 7 (and 34 more like them)\n";
    EXPECT_EQ(run.errors, expected);
    // The log's lines end in CR LF.
    std::string logged;
    for (const char c : expected) logged += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_NE(ReadFile((dir_ / "quenvar.log").string()).find(logged), std::string::npos);
}

// Memory that runs out (here the room to read an input larger than the process may map) is
// said as such, with the file's name, and the run fails (exit 1).
TEST_F(Mmlc, RunningOutOfMemoryIsSaidWithTheFilesName) {
    if (quenvar_tests::kSanitizedBuild) GTEST_SKIP() << "the sanitizers need more address space";
    const std::filesystem::path in = dir_ / "huge.mml";
    std::ofstream(in) << "<mml>";
    // A sparse file: 1 GiB to read, nothing on the disk.
    std::filesystem::resize_file(in, std::uintmax_t{1} << 30);
    const MmlcRun run =
        Invoke(in.string() + " -o " + (dir_ / "o.swf").string(), "ulimit -v 400000; ");
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(run.errors, "mmlc: cannot read '" + in.string() + "': out of memory\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "o.swf"));
}

// Output names are matched in any case; letters the font lacks are named in a warning line,
// and the movie is made with exit status 0.
TEST_F(Mmlc, UpperCaseOutputsAndLettersTheFontLacks) {
    std::ofstream(dir_ / "in.mml") << "<mml><Text font='Bitstream Vera Sans'>A \u6771\u4eac</Text>"
                                      "<Text font='Bitstream Vera Sans'>\u5927\u962a</Text></mml>";
    for (const char* name : {"OUT.SWF", "out.Txt"}) {
        const std::string out = (dir_ / name).string();
        const MmlcRun run =
            Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " + out);
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.errors, "[w] In " + (dir_ / "in.mml").string() +
                                  ": The font 'Bitstream Vera Sans' has no letters for "
                                  "'\u6771\u4eac\u5927\u962a'; pick another font\n")
            << name;
        EXPECT_GT(std::filesystem::file_size(out), 0u) << name;
    }
}

TEST_F(Mmlc, CompilesWithTheInstallationData) {
    std::ofstream(dir_ / "in.mml") << "<mml><Text>{title}</Text></mml>";
    const std::string out = (dir_ / "out.swf").string();
    const MmlcRun run =
        Invoke("--base " + base_ + " --var title=Hi " + (dir_ / "in.mml").string() + " -o " + out);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(out));

    // The program directory's data is the default base: its settings log to the file only.
    EXPECT_NE(ReadFile(std::string(QV_BIN_DIR) + "/system.settings").find("system.logto = file"),
              std::string::npos);
}

// A compile that reports errors leaves the output as it was, a good movie or none, so that build
// tools that go by the file's date do not take a broken movie for a good one.
TEST_F(Mmlc, ReportedErrorsExitOneAndLeaveTheOutputAsItWas) {
    std::ofstream(dir_ / "good.mml") << "<mml><Text>t</Text></mml>";
    std::ofstream(dir_ / "in.mml") << "<mml><include src='missing.mml'/><Text>t</Text></mml>";
    for (const char* name : {"out.swf", "out.pdf", "out.txt"}) {
        const std::string out = (dir_ / name).string();
        EXPECT_EQ(
            Invoke("--base " + base_ + " " + (dir_ / "good.mml").string() + " -o " + out).status,
            0);
        const std::string good = ReadFile(out);
        const MmlcRun run =
            Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " + out);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_NE(run.errors.find("missing.mml"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("mmlc: '" + out + "' is left as it was"), std::string::npos)
            << run.errors;
        EXPECT_EQ(ReadFile(out), good) << name;
    }
    // Where there was no output, none is said to be kept.
    const std::string none = (dir_ / "none.swf").string();
    const MmlcRun run =
        Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " + none);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("mmlc: no output was written to '" + none +
                              "': the compile reported errors\n"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(none));
}

// Each text file is read by its own bytes: UTF-8 when they are UTF-8 (what editors save here),
// else Windows-1252 as files from the formats' first platform hold.
TEST_F(Mmlc, ReadsUtf8AndWindows1252TextWithoutAMark) {
    std::ofstream(dir_ / "in.mml") << "<mml><Var src='vars.txt'/><TextField name='a'>Z\xC3\xBCrich "
                                      "{city}</TextField><MovieClip name='m' src='old.mml'/></mml>";
    std::ofstream(dir_ / "vars.txt") << "city = Gen\xC3\xA8ve\n";
    std::ofstream(dir_ / "old.mml") << "<mml><TextField name='b'>Caf\xE9 \x80</TextField></mml>";
    const std::string out = (dir_ / "out.swf").string();
    const MmlcRun run = Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " + out);
    ASSERT_EQ(run.status, 0) << run.errors;
    // The movie's texts are UTF-8.
    const std::string movie = ReadFile(out);
    EXPECT_NE(movie.find("Z\xC3\xBCrich Gen\xC3\xA8ve"), std::string::npos);
    EXPECT_NE(movie.find("Caf\xC3\xA9 \xE2\x82\xAC"), std::string::npos);
    EXPECT_EQ(movie.find("\xC3\x83"), std::string::npos);  // no "Ã"
}

// A program or a picture given as markup is refused before anything is written; included, it
// is an error that names it.
TEST_F(Mmlc, RefusesInputThatIsNotText) {
    std::filesystem::copy_file("/bin/true", dir_ / "program.mml");
    const std::string png = "\x89PNG\r\n\x1A\n" + std::string("\0\0\0\x0DIHDR\0\0\0\x01", 12);
    std::ofstream(dir_ / "picture.mml", std::ios::binary) << png;
    const std::string out = (dir_ / "out.swf").string();
    for (const char* name : {"program.mml", "picture.mml"}) {
        const std::string in = (dir_ / name).string();
        const MmlcRun run = Invoke("--base " + base_ + " " + in + " -o " + out);
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_NE(run.errors.find("'" + in + "' is not text"), std::string::npos) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(out)) << name;
    }

    std::ofstream(dir_ / "in.mml") << "<mml><Include src='picture.mml'/><Text>t</Text></mml>";
    const MmlcRun run = Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " + out);
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("picture.mml' is not text"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A movie cut in half is written again as far as it was read, with a warning naming it; a
// warning alone keeps exit status 0.
TEST_F(Mmlc, AMovieCutShortIsKeptWithAWarning) {
    std::ofstream(dir_ / "in.mml") << "<mml><Text>one</Text><frame/><Text>two</Text></mml>";
    const std::string whole = (dir_ / "whole.swf").string();
    ASSERT_EQ(Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " + whole).status,
              0);
    const std::string bytes = ReadFile(whole);
    ASSERT_EQ(bytes.substr(0, 3), "FWS");
    const std::string cut = (dir_ / "cut.swf").string();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const std::string out = (dir_ / "again.swf").string();
    const MmlcRun run = Invoke(cut + " -o " + out);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.rfind("[w] ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("The movie '" + cut + "' ends before its end tag"), std::string::npos)
        << run.errors;
    EXPECT_GT(std::filesystem::file_size(out), 0u);
}

// mmlc leaves the compiled movie to the end of the process instead of freeing it, but the end
// of the movie still appends its messages to the log.
TEST_F(Mmlc, TheLogIsWrittenAtTheEnd) {
    WriteSettings("system.logto = file\nsystem.log = errors,warnings\n");
    std::ofstream(dir_ / "in.mml") << "<mml><include src='missing.mml'/><Text>t</Text></mml>";
    const MmlcRun run = Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " +
                               (dir_ / "out.swf").string());
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(ReadFile((dir_ / "quenvar.log").string()).find("missing.mml"), std::string::npos);
}

TEST_F(Mmlc, AFailedWriteKeepsTheOldOutputAndExitsOne) {
    std::string markup = "<mml>";
    for (int i = 0; i < 200; ++i) markup += "<Text>t</Text>";
    std::ofstream(dir_ / "in.mml") << markup << "</mml>";
    const std::string in = (dir_ / "in.mml").string();
    const std::filesystem::path old = dir_ / "old.swf";
    const auto writeOld = [&] { std::ofstream(old) << "old movie"; };
    // The temporary names are hidden ones.
    const auto temporaryFiles = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            count += entry.path().filename().string().starts_with(".") ? 1 : 0;
        return count;
    };

    // A file-size limit (512 bytes: room for the messages, not the movie) stops the writes; a
    // link to a full device fails them.
    writeOld();
    MmlcRun run = Invoke("--base " + base_ + " " + in + " -o " + old.string(), "ulimit -f 1; ");
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("cannot write"), std::string::npos) << run.errors;
    EXPECT_EQ(ReadFile(old.string()), "old movie");
    EXPECT_EQ(temporaryFiles(), 0);

    const std::filesystem::path full = dir_ / "full.swf";
    std::filesystem::create_symlink("/dev/full", full);
    run = Invoke("--base " + base_ + " " + in + " -o " + full.string());
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("No space left"), std::string::npos) << run.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(full));

    // A successful write replaces the file through the link that names it.
    const std::filesystem::path link = dir_ / "link.swf";
    std::filesystem::create_symlink(old, link);
    run = Invoke("--base " + base_ + " " + in + " -o " + link.string());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(old.string()).substr(1, 2), "WS");
}

// A read-only output is refused with its path and the system's reason, as an ordinary user finds
// it; a name of 255 bytes, which the folder allows, is written.
TEST_F(Mmlc, RefusesAReadOnlyOutputAndWritesTheLongestName) {
    std::ofstream(dir_ / "in.mml") << "<mml><Text>t</Text></mml>";
    const std::string in = (dir_ / "in.mml").string();
    const std::filesystem::path kept = dir_ / "kept.swf";
    std::ofstream(kept) << "old movie";
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read);
    const int status = quenvar_tests::RunWithoutFileOverrides(
        std::string(QV_BIN_DIR) + "/mmlc --base " + base_ + " " + in + " -o " + kept.string() +
        " 2>" + (dir_ / "stderr.txt").string());
    if (status == quenvar_tests::kOverridesKept)
        GTEST_SKIP() << "file modes cannot be made to hold";
    EXPECT_EQ(status, 1);
    EXPECT_NE(ReadFile((dir_ / "stderr.txt").string())
                  .find("mmlc: cannot write '" + kept.string() + "': Permission denied"),
              std::string::npos)
        << ReadFile((dir_ / "stderr.txt").string());
    EXPECT_EQ(ReadFile(kept.string()), "old movie");

    const std::filesystem::path longest = dir_ / (std::string(251, 'n') + ".swf");
    for (int run = 0; run < 2; ++run) {
        const MmlcRun made = Invoke("--base " + base_ + " " + in + " -o " + longest.string());
        EXPECT_EQ(made.status, 0) << made.errors;
        EXPECT_EQ(ReadFile(longest.string()).substr(1, 2), "WS");
    }
}

// A run stopped while it works leaves the old output or the whole new one; SIGINT, SIGTERM and
// SIGHUP also remove its temporary file. The signals come at times spread over the end of a
// whole run, where the output is written.
TEST_F(Mmlc, AStoppedRunLeavesNoTemporaryFile) {
    std::string markup = "<mml>";
    for (int i = 0; i < 4000; ++i) {
        markup += "<shape pos='" + std::to_string(i % 40 * 20) + "," + std::to_string(i / 40 * 4) +
                  "'><fillcolor color='#" + std::to_string(100000 + i) + "'/><rect size='" +
                  std::to_string(10 + i % 30) + ",4'/></shape>";
    }
    std::ofstream(dir_ / "in.mml") << markup << "</mml>";
    const std::filesystem::path out = dir_ / "out.swf";
    const std::string arguments =
        "--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " + out.string();
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    };
    // A whole run first, for its length, its movie and whatever a run leaves beside its output
    // (its log).
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Invoke(arguments).status, 0);
    const double whole =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string movie = ReadFile(out.string());
    for (const std::string signal : {"TERM", "KILL", "INT", "HUP"}) {
        for (int step = 0; step < 8; ++step) {
            std::ofstream(out) << "old movie";
            const std::set<std::string> before = listing();
            const std::string delay = std::to_string(whole * (0.6 + 0.08 * step));
            Invoke(arguments, "timeout -s " + signal + " " + delay + " ");
            const std::string now = ReadFile(out.string());
            EXPECT_TRUE(now == "old movie" || now == movie) << signal << " after " << delay << " s";
            // SIGKILL may land between the new file's link under a hidden name and the rename,
            // which leaves that name.
            if (signal != "KILL") {
                EXPECT_EQ(listing(), before) << signal << " after " << delay;
            }
        }
    }
}

// Under SOURCE_DATE_EPOCH a PDF records that time, in UTC, so one input gives the same bytes.
TEST_F(Mmlc, PdfsOfOneInputAreTheSameUnderSourceDateEpoch) {
    std::ofstream(dir_ / "in.mml") << "<mml><Text>t</Text><Rect width='20' height='10'/></mml>";
    for (const char* name : {"a.pdf", "b.pdf"}) {
        EXPECT_EQ(Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " +
                             (dir_ / name).string(),
                         "SOURCE_DATE_EPOCH=1700000000 TZ=Pacific/Auckland ")
                      .status,
                  0);
        if (name[0] == 'a') ::sleep(1);
    }
    const std::string first = ReadFile((dir_ / "a.pdf").string());
    EXPECT_EQ(first, ReadFile((dir_ / "b.pdf").string()));
    // "D:20231114221320Z"
    EXPECT_NE(first.find("/CreationDate <443A32303233313131343232313332305A>"), std::string::npos);
}

// A Linux name is bytes: names that are not UTF-8 open, by full and by relative name, and
// messages show their bytes readably.
TEST_F(Mmlc, NamesThatAreNotUtf8OpenAndAreShownReadably) {
    const std::filesystem::path folder = dir_ / "dir\xe9";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "in\xff.mml") << "<mml><Text>t</Text></mml>";
    std::ofstream(folder / "bad.mml") << "<mml><include src='missing.mml'/></mml>";
    const std::string in = (folder / "in\xff.mml").string();
    const std::string out = (folder / "out\xfd.swf").string();
    MmlcRun run = Invoke("--base " + base_ + " '" + in + "' -o '" + out + "'");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(ReadFile(out).substr(1, 2), "WS");
    run =
        Invoke("--base " + base_ + " 'in\xff.mml' -o rel.swf", "cd '" + folder.string() + "' && ");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(folder / "rel.swf"));
    // The compile's messages and the tool's own lines show each stray byte as \xNN.
    run = Invoke("--base " + base_ + " '" + (folder / "bad.mml").string() + "' -o '" + out + "'");
    EXPECT_EQ(run.status, 1);
    const std::string shown = (dir_ / "dir\\xE9").string();
    EXPECT_NE(run.errors.find("[e] In " + shown + "/bad.mml"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("<Include> of '" + shown + "/missing"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("mmlc: '" + shown + "/out\\xFD.swf' is left as it was"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("\xef\xbf\xbd"), std::string::npos) << run.errors;
    run = Invoke("'" + (folder / "none\xff.mml").string() + "' -o '" + out + "'");
    EXPECT_EQ(run.errors,
              "mmlc: cannot read '" + shown + "/none\\xFF.mml': No such file or directory\n");
}

// "--" ends the options; --help and -h print the usage on stdout; a missing --base folder and a
// SOURCE_DATE_EPOCH that is no time are refused, naming what is at fault.
TEST_F(Mmlc, OptionsEndAtTwoDashesAndRefusedSettingsAreNamed) {
    std::ofstream(dir_ / "-dash.mml") << "<mml><Text>t</Text></mml>";
    const std::string prefix = "cd '" + dir_.string() + "' && ";
    MmlcRun run = Invoke("--base " + base_ + " -o out.swf -- -dash.mml", prefix);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "out.swf"));
    for (const char* help : {"--help", "-h"}) {
        run = Invoke(std::string(help) + " >" + (dir_ / "usage.txt").string());
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(ReadFile((dir_ / "usage.txt").string()).rfind("usage: mmlc ", 0), 0u) << help;
    }
    const struct {
        std::string environment;
        std::string arguments;
        std::string fault;
    } refused[] = {
        {"", "--base /nonexistent",
         "--base '/nonexistent' cannot be used: No such file or directory"},
        {"", "--base " + (dir_ / "-dash.mml").string(), "is not a folder"},
        {"SOURCE_DATE_EPOCH=soon ", "--base " + base_, "SOURCE_DATE_EPOCH 'soon' must be"},
        {"SOURCE_DATE_EPOCH=-5 ", "--base " + base_, "SOURCE_DATE_EPOCH '-5' must be"},
        // Past the year 9999 there is no date to write.
        {"SOURCE_DATE_EPOCH=99999999999999 ", "--base " + base_, "SOURCE_DATE_EPOCH '9999"},
    };
    for (const auto& c : refused) {
        run = Invoke(c.arguments + " -o " + (dir_ / "r.pdf").string() + " -- " +
                         (dir_ / "-dash.mml").string(),
                     c.environment);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.errors.rfind("mmlc: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.fault), std::string::npos) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "r.pdf"));
    }
}

// An address of a scheme that is never fetched is refused by its own name, not read as a
// local file named after it.
TEST_F(Mmlc, AnHttpsOrFtpSourceIsRefusedByItsAddress) {
    for (const std::string address : {"https://example.invalid/a.png", "FTP://example.invalid/b"}) {
        std::ofstream(dir_ / "in.mml") << "<mml><Image src='" << address << "'/></mml>";
        const MmlcRun run = Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " +
                                   (dir_ / "o.swf").string());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("The address '" + address + "' is not read"), std::string::npos)
            << run.errors;
        EXPECT_EQ(run.errors.find(":/example.invalid"), std::string::npos) << run.errors;
    }
}

// Whatever the limit on memory, the run ends with the movie or with the one line that says
// memory ran out: never an abort, a wrong reason or a failure called something else. Below
// some limit the system's loader cannot even start the program, which only it can say.
TEST_F(Mmlc, EveryMemoryLimitGivesTheMovieOrOutOfMemory) {
    if (quenvar_tests::kSanitizedBuild) GTEST_SKIP() << "the sanitizers need more address space";
    const std::string in = std::string(QV_BIN_DIR) + "/samples/hello.mml";
    const std::string out = (dir_ / "o.swf").string();
    int made = 0;
    bool loaderFailed = false;
    for (int limit = 7000; limit <= 20000; limit += 150) {
        std::filesystem::remove(out);
        // fontconfig's lines go to the output.
        const std::string trace = (dir_ / "stdout.txt").string();
        const MmlcRun run =
            Invoke(in + " -o " + out + " >" + trace, quenvar_tests::UnderMemoryLimit(limit, dir_));
        const std::string printed = ReadFile(trace);
        loaderFailed =
            quenvar_tests::FailedInTheLoader(run.status, run.errors, printed, loaderFailed);
        if (loaderFailed || quenvar_tests::DiedInFontconfigsStart(run.status, printed)) continue;
        if (run.status == 0) {
            ++made;
            EXPECT_EQ(ReadFile(out).substr(1, 2), "WS") << limit;
            continue;
        }
        EXPECT_EQ(run.status, 1) << limit << ": " << run.errors;
        // A library that runs out in its own start-up, before the arguments are read, leaves
        // no file to name.
        const std::string last = "mmlc: '" + in + "': out of memory\n";
        EXPECT_TRUE(run.errors.ends_with(last) || run.errors == "mmlc: out of memory\n")
            << limit << ": " << run.errors;
        EXPECT_FALSE(std::filesystem::exists(out)) << limit;
    }
    EXPECT_GT(made, 0);
}

// A sound at a rate below 1,000 Hz is refused as of an unknown format, and the message carries
// the code by which the README tells that refusal.
TEST_F(Mmlc, ASoundAtEightHundredHertzIsRefusedWithItsCode) {
    const auto little = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    const std::string samples(1600, '\0');  // one second, 16-bit mono
    std::ofstream(dir_ / "low.wav", std::ios::binary)
        << "RIFF" << little(36 + samples.size(), 4) << "WAVEfmt " << little(16, 4) << little(1, 2)
        << little(1, 2) << little(800, 4) << little(1600, 4) << little(2, 2) << little(16, 2)
        << "data" << little(samples.size(), 4) << samples;
    std::ofstream(dir_ / "in.mml") << "<mml><sound src='low.wav'/></mml>";
    const MmlcRun run = Invoke("--base " + base_ + " " + (dir_ / "in.mml").string() + " -o " +
                               (dir_ / "o.swf").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Unknown audio format in '" + (dir_ / "low.wav").string() +
                              "' (error 103)"),
              std::string::npos)
        << run.errors;
}

}  // namespace
}  // namespace quenvar
