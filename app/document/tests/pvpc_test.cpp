// Runs pvpc as a developer would, on the installation data beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "app/document/tests/document_fixture.h"
#include "tests/support/fixture_font_config.h"
#include "tests/support/loader_failure.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/sanitized_build.h"
#include "tests/support/swf_tools.h"

namespace plotvane {
namespace {

struct PvpcRun {
    int status = -1;
    std::string output;
    std::string errors;
};

class Pvpc : public DocumentTest {
protected:
    PvpcRun Invoke(const std::string& arguments) {
        const std::string out = (dir_ / "stdout.txt").string();
        const std::string errors = (dir_ / "stderr.txt").string();
        const std::string command =
            std::string(QV_BIN_DIR) + "/pvpc " + arguments + " >" + out + " 2>" + errors;
        const int status = std::system(command.c_str());
        PvpcRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = ReadFile(out);
        run.errors = ReadFile(errors);
        return run;
    }
    std::string Data(const std::string& name) { return std::string(QV_BIN_DIR) + "/" + name; }
    // The sample project with a sound file of 0 bytes beside it; returns its path.
    std::string WriteProjectWithAnEmptySound() {
        WriteFile("empty.wav", "");
        std::string project = ReadFile(Data("Sample.np"));
        project.insert(project.find("<vars>\n") + 7,
                       "<singleVar name=\"audio.src\" value=\"empty.wav\"/>\n");
        WriteFile("sound.pvp", project);
        return (dir_ / "sound.pvp").string();
    }
};

TEST_F(Pvpc, UsageAndRefusedProjects) {
    // A usage error names the argument at fault, then gives the usage text.
    const struct {
        std::string arguments;
        std::string fault;
    } usage[] = {
        {"", "no PROJECT given"},
        {"--bogus x.pvp", "unknown option '--bogus'"},
        {"--features 99 x.pvp", "--features '99'"},
        {"--size 0,5 x.pvp", "--size '0,5'"},
        {"--catalogue x.pvp", "--catalogue takes no PROJECT"},
        {"x.pvp -o", "option '-o' needs a value"},
        {"-o x.doc x.pvp", "output 'x.doc' must end in .swf or .pdf"},
        {"--base /nonexistent --catalogue",
         "--base '/nonexistent' cannot be used: No such file or directory"},
        {"-- x.pvp -o", "unexpected argument '-o' after PROJECT 'x.pvp'"},
    };
    for (const auto& c : usage) {
        const PvpcRun run = Invoke(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.errors.rfind("pvpc: " + c.fault, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("\nusage: pvpc "), std::string::npos) << run.errors;
    }
    // Only an SWF or a PDF name is an output; nothing is written under any other.
    for (const char* name : {"chart.png", "chart.txt", "chart"}) {
        const std::filesystem::path output = dir_ / name;
        EXPECT_EQ(Invoke("-o " + output.string() + " " + Data("Sample.np")).status, 2) << name;
        EXPECT_FALSE(std::filesystem::exists(output)) << name;
    }
    WriteFile("v2.pvp", "<chart version=\"2\"></chart>");
    const PvpcRun run = Invoke((dir_ / "v2.pvp").string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("pvpc: cannot open '" + (dir_ / "v2.pvp").string() + "': "),
              std::string::npos)
        << run.errors;
}

// Output names are matched in any case, as the file managers of other systems write them.
TEST_F(Pvpc, UpperCaseOutputNamesAreOutputs) {
    for (const auto& [name, signature] : {std::pair{"chart.SWF", "WS"}, {"chart.Pdf", "PDF"}}) {
        const std::string out = (dir_ / name).string();
        const PvpcRun run = Invoke("-o " + out + " " + Data("Sample.np"));
        EXPECT_EQ(run.status, 0) << name << run.errors;
        EXPECT_EQ(ReadFile(out).substr(1, std::string(signature).size()), signature) << name;
    }
}

// An output that cannot be written is exit 1 with its path and the system's reason, and leaves
// nothing behind. The folder's mode holds as it does for a user: root's override is dropped.
TEST_F(Pvpc, AnOutputThatCannotBeWrittenExitsOneWithTheReason) {
    const std::filesystem::path folder = dir_ / "readonly";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string errors = (dir_ / "stderr.txt").string();
    ASSERT_NE(quenvar_tests::RunWithoutFileOverrides("touch " + (folder / "probe").string() +
                                                     " 2>/dev/null"),
              0);
    // The PDF is written by the publishing step, whose message the line carries.
    for (const auto& [option, name, reason] : {std::tuple{"-o", "c.swf", ": Permission denied"},
                                               {"--markup", "c.mml", ": Permission denied"},
                                               {"-o", "c.pdf", ": "}}) {
        const std::string out = (folder / name).string();
        const int status = quenvar_tests::RunWithoutFileOverrides(
            std::string(QV_BIN_DIR) + "/pvpc " + option + " " + out + " " + Data("Sample.np") +
            " 2>" + errors);
        EXPECT_EQ(status, 1) << name;
        EXPECT_NE(ReadFile(errors).find("pvpc: cannot write '" + out + "'" + reason),
                  std::string::npos)
            << ReadFile(errors);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

// A project that cannot be read is named once, with the system's reason; one unreadable for
// its mode is read as an ordinary user meets it.
TEST_F(Pvpc, AnUnreadableProjectGivesItsNameAndTheReasonOnce) {
    WriteFile("locked.pvp", ReadFile(Data("Sample.np")));
    std::filesystem::permissions(dir_ / "locked.pvp", std::filesystem::perms::none);
    std::filesystem::create_directories(dir_ / "folder.pvp");
    const quenvar_tests::WithoutFileOverrides asUser;
    for (const auto& [name, reason] : {std::pair{"missing.pvp", "No such file or directory"},
                                       {"folder.pvp", "Is a directory"},
                                       {"locked.pvp", "Permission denied"}}) {
        if (std::string(name) == "locked.pvp" && !quenvar_tests::FileModesHold()) continue;
        const std::string project = (dir_ / name).string();
        const PvpcRun run = Invoke("-o " + (dir_ / "c.swf").string() + " " + project);
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_EQ(run.errors,
                  "pvpc: cannot open '" + project + "': the file cannot be read: " + reason + "\n");
    }
}

// Each part of a message is said once: the compile's messages name the project they come from,
// and a PDF that cannot be written names its path once.
TEST_F(Pvpc, MessagesNameTheProjectAndSayNothingTwice) {
    const std::string sound = WriteProjectWithAnEmptySound();
    PvpcRun run = Invoke("-o " + (dir_ / "out.swf").string() + " " + sound);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.rfind("[e] In " + sound + " - ", 0), 0u) << run.errors;

    const std::string pdf = (dir_ / "no folder" / "c.pdf").string();
    run = Invoke("-o '" + pdf + "' " + Data("Sample.np"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "pvpc: cannot write '" + pdf + "': No such file or directory\n");
}

// Memory that runs out (here the room to read a project larger than the process may map) is
// said as such, with the file's name, and the run fails (exit 1).
TEST_F(Pvpc, RunningOutOfMemoryIsSaidWithTheFilesName) {
    if (quenvar_tests::kSanitizedBuild) GTEST_SKIP() << "the sanitizers need more address space";
    WriteFile("huge.pvp", "<chart>");
    // A sparse file: 1 GiB to read, nothing on the disk.
    std::filesystem::resize_file(dir_ / "huge.pvp", std::uintmax_t{1} << 30);
    const std::string project = (dir_ / "huge.pvp").string();
    const std::string out = (dir_ / "c.swf").string();
    const std::string errors = (dir_ / "stderr.txt").string();
    const int status = std::system(("ulimit -v 200000; " + std::string(QV_BIN_DIR) + "/pvpc -o " +
                                    out + " " + project + " 2>" + errors)
                                       .c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_EQ(ReadFile(errors),
              "pvpc: cannot open '" + project + "': the file cannot be read: out of memory\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A sound file of 0 bytes was read, and is called empty.
TEST_F(Pvpc, AnEmptySoundFileIsCalledEmpty) {
    const PvpcRun run =
        Invoke("-o " + (dir_ / "out.swf").string() + " " + WriteProjectWithAnEmptySound());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("empty.wav' is an empty file"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Could not access"), std::string::npos) << run.errors;
}

// Categories in letters the chart's font lacks draw as its default glyph: the chart is made,
// with one warning that names the letters and the font, whatever the output.
TEST_F(Pvpc, LettersTheFontLacksAreNamedInAWarning) {
    std::string project = ReadFile(Data("chart/template/columns.pvp"));
    for (const auto& [from, to] : {std::pair{"\x1F"
                                             "A\x1F",
                                             "\x1F東京\x1F"},
                                   {"\x1F"
                                    "B\x1F",
                                    "\x1F大阪\x1F"},
                                   {"fontSize=", "font=\"Bitstream Vera Sans\" fontSize="}}) {
        const std::size_t at = project.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        project.replace(at, std::string(from).size(), to);
    }
    WriteFile("cjk.pvp", project);
    const std::string warning = "[w] In " + (dir_ / "cjk.pvp").string() +
                                ": The font 'Bitstream Vera Sans' has no letters for '東京大阪'; "
                                "pick another font\n";
    for (const char* name : {"out.swf", "out.pdf"}) {
        const std::string out = (dir_ / name).string();
        const PvpcRun run = Invoke("-o " + out + " " + (dir_ / "cjk.pvp").string());
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.errors, warning) << name;
        EXPECT_GT(std::filesystem::file_size(out), 0u) << name;
    }
}

TEST_F(Pvpc, ShippedProjectsRoundTripThroughFilesAndSnapshots) {
    for (const char* name : {"New.np", "Sample.np", "chart/template/columns.pvp",
                             "chart/template/pie.pvp", "chart/template/lines.pvp"}) {
        const std::string a = (dir_ / "a.pvp").string(), b = (dir_ / "b.pvp").string(),
                          c = (dir_ / "c.pvp").string();
        ASSERT_EQ(Invoke("--save " + a + " " + Data(name)).status, 0) << name;
        ASSERT_EQ(Invoke("--save " + b + " " + a).status, 0) << name;
        ASSERT_EQ(Invoke("--snapshot --save " + c + " " + a).status, 0) << name;
        EXPECT_EQ(ReadFile(a), ReadFile(b)) << name;
        EXPECT_EQ(ReadFile(a), ReadFile(c)) << name;
        const PvpcRun markup = Invoke("--markup " + (dir_ / "m.mml").string() + " " + Data(name));
        EXPECT_EQ(markup.status, 0) << markup.errors;
        EXPECT_NE(ReadFile(dir_ / "m.mml").find("<MovieClip id=\"__chart\""), std::string::npos);
    }
}

TEST_F(Pvpc, MarkupOfAFittedChart) {
    WriteFile("chart.pvp", "<chart width=\"800\" height=\"600\"></chart>");
    const std::string markup = (dir_ / "m.mml").string();
    ASSERT_EQ(
        Invoke("--size 400,400 --markup " + markup + " " + (dir_ / "chart.pvp").string()).status,
        0);
    EXPECT_NE(ReadFile(markup).find("<Place id=\"__chart\" pos=\"0.000000,50.000000\" "
                                    "size=\"400.000000,300.000000\"/>"),
              std::string::npos);
}

// A chart whose values are all below zero has no value axis (message 413): the compile reports
// it and exits 1, leaving a good output as it was and making none where there was none, as mmlc
// does.
TEST_F(Pvpc, AReportedErrorExitsOneAndLeavesTheOutputAsItWas) {
    std::string project = ReadFile(Data("chart/template/columns.pvp"));
    for (const char* value : {"10", "20", "25", "30", "35"}) {
        const std::string cell = std::string("\x1F") + value + "\x1F";
        for (std::size_t at = project.find(cell); at != std::string::npos;
             at = project.find(cell, at + 1)) {
            project.insert(at + 1, "-");
        }
    }
    WriteFile("negative.pvp", project);
    for (const char* name : {"out.swf", "out.pdf"}) {
        const std::string out = (dir_ / name).string();
        ASSERT_EQ(Invoke("-o " + out + " " + Data("Sample.np")).status, 0) << name;
        const std::string good = ReadFile(out);
        const PvpcRun run = Invoke("-o " + out + " " + (dir_ / "negative.pvp").string());
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.errors.find("The maximum value for the value axis must be positive"),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("pvpc: '" + out + "' is left as it was"), std::string::npos)
            << run.errors;
        EXPECT_EQ(ReadFile(out), good) << name;
        const std::string none = (dir_ / ("none-" + std::string(name))).string();
        EXPECT_EQ(Invoke("-o " + none + " " + (dir_ / "negative.pvp").string()).status, 1);
        EXPECT_FALSE(std::filesystem::exists(none)) << name;
    }
}

// No output may be the project or another output of the run, by whatever name it is given: a
// usage error naming both, with the project as it was.
TEST_F(Pvpc, AnOutputThatIsTheProjectOrAnotherOutputIsRefused) {
    const std::string sample = ReadFile(Data("Sample.np"));
    WriteFile("q.pvp", sample);
    WriteFile("p.swf", sample);
    std::filesystem::create_hard_link(dir_ / "q.pvp", dir_ / "hard.pvp");
    std::filesystem::create_symlink("q.pvp", dir_ / "soft.mml");
    const std::string d = dir_.string() + "/";
    const struct {
        std::string arguments;
        std::string fault;
    } cases[] = {
        {"--markup " + d + "q.pvp " + d + "q.pvp",
         "--markup '" + d + "q.pvp' is the same file as PROJECT '" + d + "q.pvp'"},
        {"--markup " + d + "./q.pvp " + d + "q.pvp", "--markup '" + d + "./q.pvp'"},
        {"--markup " + d + "soft.mml " + d + "q.pvp", "--markup '" + d + "soft.mml'"},
        {"--save " + d + "hard.pvp " + d + "q.pvp", "--save '" + d + "hard.pvp'"},
        {"-o " + d + "p.swf " + d + "p.swf", "-o '" + d + "p.swf' is the same file as PROJECT"},
        {"--save " + d + "new.pvp --markup " + d + "./new.pvp " + d + "q.pvp",
         "--markup '" + d + "./new.pvp' is the same file as --save '" + d + "new.pvp'"},
    };
    for (const auto& c : cases) {
        const PvpcRun run = Invoke(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.errors.rfind("pvpc: " + c.fault, 0), 0u) << run.errors;
    }
    EXPECT_EQ(ReadFile((dir_ / "q.pvp").string()), sample);
    EXPECT_EQ(ReadFile((dir_ / "p.swf").string()), sample);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "new.pvp"));
}

// Read-only outputs are refused with their path and the reason, as an ordinary user finds them,
// and are kept; a link to a project is saved through, the link kept.
TEST_F(Pvpc, ReadOnlyOutputsAreRefusedAndLinksFollowed) {
    for (const auto& [option, name] :
         {std::pair{"-o", "r.swf"}, {"-o", "r.pdf"}, {"--markup", "r.mml"}}) {
        const std::filesystem::path out = dir_ / name;
        WriteFile(name, "kept");
        std::filesystem::permissions(out, std::filesystem::perms::owner_read);
        const std::string errors = (dir_ / "stderr.txt").string();
        const int status = quenvar_tests::RunWithoutFileOverrides(
            std::string(QV_BIN_DIR) + "/pvpc " + option + " " + out.string() + " " +
            Data("Sample.np") + " 2>" + errors);
        if (status == quenvar_tests::kOverridesKept) GTEST_SKIP() << "modes cannot be made to hold";
        EXPECT_EQ(status, 1) << name;
        EXPECT_NE(ReadFile(errors).find("pvpc: cannot write '" + out.string() + "'"),
                  std::string::npos)
            << ReadFile(errors);
        EXPECT_NE(ReadFile(errors).find("Permission denied"), std::string::npos)
            << ReadFile(errors);
        EXPECT_EQ(ReadFile(out.string()), "kept") << name;
    }
    WriteFile("target.pvp", "");
    std::filesystem::create_symlink("target.pvp", dir_ / "link.pvp");
    EXPECT_EQ(Invoke("--save " + (dir_ / "link.pvp").string() + " " + Data("Sample.np")).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.pvp"));
    EXPECT_NE(ReadFile((dir_ / "target.pvp").string()).find("<chart"), std::string::npos);
}

// Under SOURCE_DATE_EPOCH two PDFs of one project are the same bytes.
TEST_F(Pvpc, PdfsOfOneProjectAreTheSameUnderSourceDateEpoch) {
    for (const char* name : {"a.pdf", "b.pdf"}) {
        const std::string command = "SOURCE_DATE_EPOCH=1700000000 " + std::string(QV_BIN_DIR) +
                                    "/pvpc -o " + (dir_ / name).string() + " " + Data("Sample.np");
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
    }
    const std::string first = ReadFile((dir_ / "a.pdf").string());
    EXPECT_EQ(first.rfind("%PDF", 0), 0u);
    EXPECT_EQ(first, ReadFile((dir_ / "b.pdf").string()));
}

// A layout number that is no number, held by a project, would leave the layout's every size and
// place unreadable and the page blank: the chart is drawn with the property's default, the same
// PDF as with the default itself, with a warning that names the property and the value. The
// project keeps the value the user gave it.
TEST_F(Pvpc, ALayoutNumberThatIsNoNumberDrawsWithItsDefaultAndAWarning) {
    if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "no pdftotext";
    const std::string sample = ReadFile(Data("Sample.np"));
    const std::string size = "name=\"layout.titlesize\" value=\"28\"";
    ASSERT_NE(sample.find(size), std::string::npos);
    const std::string project = (dir_ / "layout.pvp").string();
    const std::string pdf = (dir_ / "out.pdf").string();
    const auto publish = [&](const std::string& value, const std::string& extra = "") {
        std::string text = sample;
        text.replace(text.find(size), size.size(),
                     "name=\"layout.titlesize\" value=\"" + value + "\"");
        WriteFile("layout.pvp", text);
        return Invoke(extra + "-o " + pdf + " " + project);
    };
    // One time in every PDF, so that the same drawing gives the same bytes.
    ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0);
    struct Unset {
        ~Unset() { unsetenv("SOURCE_DATE_EPOCH"); }
    } unset;
    const PvpcRun good = publish("28");
    ASSERT_EQ(good.status, 0) << good.errors;
    EXPECT_EQ(good.errors, "");
    const std::string drawn = ReadFile(pdf);
    int status = -1;
    const std::string words = quenvar::swf_tools::RunCommand("pdftotext " + pdf + " -", &status);
    for (const char* text : {"Plotvane Sample Sales", "North", "South", "West", "2022", "2026"}) {
        EXPECT_NE(words.find(text), std::string::npos) << text << " in\n" << words;
    }
    for (const std::string bad : {"40,5", "abc", "", "40px"}) {
        SCOPED_TRACE(bad);
        std::filesystem::remove(pdf);
        const PvpcRun run =
            publish(bad, bad == "40,5" ? "--save " + (dir_ / "saved.pvp").string() + " " : "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "[w] In " + project +
                                  ": The layout's 'Size' (layout.titlesize) is '" + bad +
                                  "', which is not a number: its default 28 is used\n");
        EXPECT_TRUE(ReadFile(pdf) == drawn) << "not the chart drawn with the default";
    }
    EXPECT_NE(ReadFile((dir_ / "saved.pvp").string()).find("value=\"40,5\""), std::string::npos);
}

// A cell whose number has a comma that does not separate thousands is drawn as the chart reads
// it, without the comma, and named in a warning with the number drawn.
TEST_F(Pvpc, ADecimalCommaIsDrawnAsReadAndNamed) {
    std::string sample = ReadFile(Data("Sample.np"));
    // Row 2023's cells, quoted as the program writes them.
    const std::string quote = "\x1f";
    for (const auto& [from, to] : {std::pair{quote + "140" + quote, quote + "14,5" + quote},
                                   {quote + "75" + quote, quote + "1,234" + quote}}) {
        ASSERT_NE(sample.find(from), std::string::npos) << from;
        sample.replace(sample.find(from), from.size(), to);
    }
    WriteFile("comma.pvp", sample);
    const std::string project = (dir_ / "comma.pvp").string();
    const PvpcRun run = Invoke("-o " + (dir_ / "out.pdf").string() + " " + project);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "[w] In " + project +
                              ": Cell '14,5' (row 2 '2023', series 1 'North') is read as 145: "
                              "commas are left out of numbers, which is right only for those "
                              "that separate thousands\n");
}

// A project that is UTF-8 but for one byte keeps its other letters, that byte drawn as U+FFFD,
// and says where the byte is; 4,096 zero bytes are no project, and not an empty one.
TEST_F(Pvpc, BytesThatAreNotUtf8AreNamedAndZeroBytesAreNoProject) {
    std::string sample = ReadFile(Data("Sample.np"));
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\"North\"", "\"\xC3\x8Ele-de-France\""},
          {"\"South\"", "\"Baden-W\xC3\xBCrttemberg\""},
          {"\"West\"", "\"W\xFF\""}}) {
        ASSERT_NE(sample.find(from), std::string::npos) << from;
        sample.replace(sample.find(from), from.size(), to);
    }
    const std::size_t bad = sample.find('\xFF');
    const std::size_t lineStart = sample.rfind('\n', bad) + 1;
    const auto line =
        std::count(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(bad), '\n') + 1;
    WriteFile("bytes.pvp", sample);
    const std::string project = (dir_ / "bytes.pvp").string();
    const std::string pdf = (dir_ / "out.pdf").string();
    const PvpcRun run = Invoke("-o " + pdf + " " + project);
    EXPECT_EQ(run.status, 0);
    // The font's own warning about U+FFFD follows.
    const std::string warning = "[w] In " + project + ": Line " + std::to_string(line) +
                                ", column " + std::to_string(bad - lineStart + 1) +
                                " of the project file holds the byte 0xFF, which is not UTF-8: "
                                "the file is read as UTF-8 with that byte shown as "
                                "'\xEF\xBF\xBD'\n";
    EXPECT_EQ(run.errors.substr(0, warning.size()), warning);
    if (std::system("command -v pdftotext >/dev/null") == 0) {
        int status = -1;
        const std::string words =
            quenvar::swf_tools::RunCommand("pdftotext " + pdf + " -", &status);
        for (const char* name : {"\xC3\x8Ele-de-France", "Baden-W\xC3\xBCrttemberg"})
            EXPECT_NE(words.find(name), std::string::npos) << name << " in\n" << words;
        EXPECT_EQ(words.find("\xC3\x83"), std::string::npos) << words;
    }

    WriteFile("zeros.pvp", std::string(4096, '\0'));
    const std::string zeros = (dir_ / "zeros.pvp").string();
    const PvpcRun refused = Invoke("-o " + pdf + " " + zeros);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.errors, "pvpc: cannot open '" + zeros +
                                  "': the file is not a chart project (it holds binary data)\n");
}

// A layout whose settings cannot be found is drawn without, reported as an error naming it, as
// the window reports it, and saved again as the project named it.
TEST_F(Pvpc, AMissingLayoutIsReportedAndKept) {
    std::string project = ReadFile(Data("Sample.np"));
    const std::string layout = "layoutSrc=\"presentation.mml\"";
    project.replace(project.find(layout), layout.size(), "layoutSrc=\"nothere.mml\"");
    WriteFile("layout.pvp", project);
    const std::string saved = (dir_ / "saved.pvp").string();
    const PvpcRun run = Invoke("--save " + saved + " -o " + (dir_ / "out.swf").string() + " " +
                               (dir_ / "layout.pvp").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Could not access 'nothere.mml'"), std::string::npos) << run.errors;
    EXPECT_NE(ReadFile(saved).find("layoutSrc=\"nothere.mml\""), std::string::npos);
}

TEST_F(Pvpc, CatalogueLinesAreTabSeparated) {
    WriteFile("chart/element/b.cml",
              "<RegistryType metatype=\"cluster,stacked\" category=\"column\" name=\"Columns\" "
              "sortorder=\"3\"/>");
    WriteFile("chart/plugin/none.cml", "<RegistryType name=\"None\"/>");
    const PvpcRun run = Invoke("--base " + base_ + " --catalogue");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output,
              "element\t1\tb.cml\tcluster\tcolumn\th\t3\tColumns\n"
              "element\t2\tb.cml\tstacked\tcolumn\th\t3\tColumns\n"
              "plugin\t1\tnone.cml\t\t\th\t100000\tNone\n");
}

// A Linux name is bytes: a project whose name, folder or program folder is not UTF-8 opens, by
// full and by relative name, and charts find their element files.
TEST_F(Pvpc, NamesThatAreNotUtf8Open) {
    const std::filesystem::path folder = dir_ / "dir\xe9";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Data("Sample.np"), folder / "bad\xff.pvp");
    PvpcRun run = Invoke("-o '" + (folder / "o\xfe.swf").string() + "' '" +
                         (folder / "bad\xff.pvp").string() + "'");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(ReadFile((folder / "o\xfe.swf").string()).substr(1, 2), "WS");
    const std::string pvpc = std::string(QV_BIN_DIR) + "/pvpc";
    EXPECT_EQ(std::system(("cd '" + dir_.string() + "' && " + pvpc +
                           " --save 'dir\xe9/s.pvp' -o rel.swf 'dir\xe9/bad\xff.pvp'")
                              .c_str()),
              0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "rel.swf"));
    EXPECT_NE(ReadFile((folder / "s.pvp").string()).find("<chart"), std::string::npos);
    run = Invoke("-o o.swf '" + (folder / "none\xff.pvp").string() + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(
        run.errors.find("pvpc: cannot open '" + (dir_ / "dir\\xE9").string() + "/none\\xFF.pvp': "),
        std::string::npos)
        << run.errors;

    // The program folder under such a name: linked, not copied, where the file system allows.
    const std::filesystem::path program = dir_ / "prog\xe9";
    ASSERT_EQ(std::system(("cp -al '" + std::string(QV_BIN_DIR) + "' '" + program.string() +
                           "' 2>/dev/null || cp -a '" + std::string(QV_BIN_DIR) + "' '" +
                           program.string() + "'")
                              .c_str()),
              0);
    const std::string errors = (dir_ / "stderr.txt").string();
    EXPECT_EQ(std::system(("'" + program.string() + "/pvpc' -o '" + (dir_ / "p.swf").string() +
                           "' '" + (program / "Sample.np").string() + "' 2>" + errors)
                              .c_str()),
              0)
        << ReadFile(errors);
    EXPECT_EQ(ReadFile(errors), "");
}

// "--" ends the options; --help and -h print the usage on stdout; a SOURCE_DATE_EPOCH that is no
// time is refused, naming the variable, and nothing is written.
TEST_F(Pvpc, OptionsEndAtTwoDashesAndABadSourceDateEpochIsRefused) {
    std::filesystem::copy_file(Data("Sample.np"), dir_ / "-dash.pvp");
    const std::string pvpc = std::string(QV_BIN_DIR) + "/pvpc";
    EXPECT_EQ(
        std::system(("cd '" + dir_.string() + "' && " + pvpc + " -o d.swf -- -dash.pvp").c_str()),
        0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "d.swf"));
    for (const char* help : {"--help", "-h"}) {
        const PvpcRun run = Invoke(help);
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.output.rfind("usage: pvpc ", 0), 0u) << run.output;
    }
    for (const char* epoch : {"yesterday", "99999999999999", "1e9"}) {
        const std::string errors = (dir_ / "stderr.txt").string();
        const int status =
            std::system(("SOURCE_DATE_EPOCH=" + std::string(epoch) + " " + pvpc + " -o " +
                         (dir_ / "e.pdf").string() + " " + Data("Sample.np") + " 2>" + errors)
                            .c_str());
        EXPECT_EQ(WEXITSTATUS(status), 2) << epoch;
        EXPECT_EQ(ReadFile(errors).rfind("pvpc: SOURCE_DATE_EPOCH '" + std::string(epoch) + "'", 0),
                  0u)
            << ReadFile(errors);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "e.pdf"));
    }
}

// Whatever the limit on memory, the run ends with the movie or with the one line that says
// memory ran out: never an abort, a failed start, a missing font or a failure called something
// else. Below some limit the system's loader cannot even start the program, which only it says.
TEST_F(Pvpc, EveryMemoryLimitGivesTheMovieOrOutOfMemory) {
    if (quenvar_tests::kSanitizedBuild) GTEST_SKIP() << "the sanitizers need more address space";
    const std::string out = (dir_ / "o.swf").string();
    const std::string errors = (dir_ / "stderr.txt").string();
    const std::string trace = (dir_ / "stdout.txt").string();  // fontconfig's lines
    int made = 0;
    bool loaderFailed = false;
    for (int limit = 13000; limit <= 26000; limit += 150) {
        std::filesystem::remove(out);
        const int status = std::system((quenvar_tests::UnderMemoryLimit(limit, dir_) +
                                        std::string(QV_BIN_DIR) + "/pvpc -o " + out + " " +
                                        Data("Sample.np") + " >" + trace + " 2>" + errors)
                                           .c_str());
        const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::string printed = ReadFile(trace);
        if (quenvar_tests::DiedInFontconfigsStart(exit, printed)) continue;
        const std::string said = ReadFile(errors);
        loaderFailed = quenvar_tests::FailedInTheLoader(exit, said, printed, loaderFailed);
        if (loaderFailed) continue;
        if (exit == 0) {
            ++made;
            continue;
        }
        EXPECT_EQ(exit, 1) << limit << ": " << said;
        // A library that runs out while it starts, before the arguments are read, names none.
        EXPECT_TRUE(said.ends_with("pvpc: '" + Data("Sample.np") + "': out of memory\n") ||
                    said == "pvpc: out of memory\n")
            << limit << ": " << said;
        EXPECT_FALSE(std::filesystem::exists(out)) << limit;
    }
    EXPECT_GT(made, 0);
}

// A project of `rows` rows of 20 series of numbers drawn as columns, as a large import leaves
// it; returns its path.
std::string WriteTableProject(const std::filesystem::path& folder, int rows) {
    std::string text =
        "<chart version=\"1\" frameSrc=\"standard.cml\" frame=\"base,background,grid,axis,\" "
        "legend=\"right\" bounds=\"800,600\" pos=\"0, 0\" fontSize=\"20\" "
        "indepColumn=\"_labels\" width=\"800\" height=\"600\" orientation=\"h\" "
        "metatype=\"cluster\" >\n<vars>\n</vars>\n<dataset>\n<_labels";
    for (int s = 0; s < 20; ++s) text += ",series_" + std::to_string(s);
    text += ">\n";
    for (int r = 0; r < rows; ++r) {
        text += "R" + std::to_string(r);
        for (int s = 0; s < 20; ++s) text += "," + std::to_string((r * 37 + s * 11) % 997);
        text += "\n";
    }
    text += "</dataset>\n<series>\n";
    for (int s = 0; s < 20; ++s) {
        text += "<singleseries valueTitle=\"S" + std::to_string(s) +
                "\" elementSrc=\"bar.cml\" element=\"element,\" valueColumn=\"series_" +
                std::to_string(s) + "\" detach=\"0\" />\n";
    }
    text += "</series>\n</chart>\n";
    const std::filesystem::path path = folder / ("table" + std::to_string(rows) + ".pvp");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// The peak memory of the largest run of a child so far, in kilobytes.
long LargestChildKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// The chart of a large table costs memory near the movie's own size: 60,000 columns take far
// less beyond a small table's run than their markup would (over 50 MB held whole).
TEST_F(Pvpc, ALargeTableChartKeepsItsMemoryNearTheMoviesSize) {
    if (quenvar_tests::kSanitizedBuild) GTEST_SKIP() << "the sanitizers keep memory of their own";
    const std::string out = (dir_ / "o.swf").string();
    ASSERT_EQ(Invoke(WriteTableProject(dir_, 200) + " -o " + out).status, 0);
    const long small = LargestChildKilobytes();
    const PvpcRun large = Invoke(WriteTableProject(dir_, 3000) + " -o " + out);
    ASSERT_EQ(large.status, 0) << large.errors;
    const auto movie = static_cast<long>(std::filesystem::file_size(out));
    EXPECT_GT(movie, 1000000);
    EXPECT_LT(LargestChildKilobytes() - small, 45 * 1024) << "the movie: " << movie << " bytes";
}

}  // namespace
}  // namespace plotvane
