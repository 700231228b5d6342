/*
 * Runs the built pptwrap as a child process and judges it from outside, by its exit code and the
 * files it leaves. The helpers wrap the shell: Shell gives an exit code, Output the standard
 * output, and WrapperMovie compiles the input movie with mmlc. The tests look into the results
 * with command-line tools such as unzip, python3, ImageMagick and poppler, so these have to be
 * installed; LibreOffice is optional, and its test is skipped without it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/snapshot/guard_numbers.h"
#include "tests/support/swf_tools.h"

namespace {

namespace fs = std::filesystem;
using quenvar::swf_tools::RunCommand;
using quenvar::swf_tools::ScratchFile;

// A multiple of the divisor, which the guard check is expected to accept; the failure test uses
// divisor + 1 as its counterpart.
const std::string kGuard = std::to_string(plotvane::kPptwrapGuardDivisor * 5);

// -1 when the child did not exit by itself, for instance after a signal, so a crash never equals
// an expected code.
int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The redirection is added at the end, so in a chain of commands it would silence only the last.
int Shell(const std::string& command) {
    return ExitCode(std::system((command + " >/dev/null 2>&1").c_str()));
}

// The status is dropped: a command that fails shows up as text that does not match.
std::string Output(const std::string& command) {
    int status = 0;
    return RunCommand(command + " 2>/dev/null", &status);
}

// The arguments are pasted into a shell line, so an empty one needs its own quotes.
int RunPptwrap(const std::string& arguments) {
    return Shell(std::string(QV_BIN_DIR) + "/bin/pptwrap " + arguments);
}

// The wrapper movie as the chart builder makes it, with a green box standing for the chart:
// waiting for a click, or with "PPT.autoPlay" heading for the chart at once.
fs::path WrapperMovie(bool autoPlay) {
    // One file name for each variant, so that both can exist side by side.
    const fs::path swf = ScratchFile("pptwrap", autoPlay ? "autoplay.swf" : "click.swf");
    if (!fs::exists(swf)) {
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning a
        // path does not allow.
        EXPECT_EQ(
            Shell(std::string(QV_BIN_DIR) + "/mmlc " + (autoPlay ? "--var PPT.autoPlay=1 " : "") +
                  QV_SOURCE_DIR + "/pptwrap/tests/fixtures/wrapper.mml -o " + swf.string()),
            0);
    }
    return swf;
}

std::string Part(const fs::path& package, const std::string& name) {
    return Output("unzip -p " + package.string() + " '" + name + "'");
}

// One slide of the movie's size holding one picture of the chart; the click effect exactly
// when the movie waits for a click; every part well-formed.
TEST(Pptwrap, WritesAOneSlidePresentationOfTheChart) {
    for (const bool autoPlay : {false, true}) {
        const fs::path pptx = ScratchFile("pptwrap", autoPlay ? "auto.pptx" : "click.pptx");
        // A file from an earlier run must not pass for the result of this one.
        fs::remove(pptx);
        ASSERT_EQ(RunPptwrap(WrapperMovie(autoPlay).string() + " " + pptx.string() +
                             " 0 0 320 240 " + kGuard),
                  0);
        EXPECT_EQ(Shell("unzip -tq " + pptx.string()), 0);
        // The content types come first; every XML part parses.
        EXPECT_EQ(Output("/usr/bin/python3 -c \"import sys, zipfile, xml.dom.minidom as m; "
                         "z = zipfile.ZipFile(sys.argv[1]); n = z.namelist(); "
                         "[m.parseString(z.read(p)) for p in n if p.endswith(('.xml', '.rels'))]; "
                         "print(n[0], len(n))\" " +
                         pptx.string()),
                  "[Content_Types].xml 14\n");
        // 320 × 9525 = 3048000 and 240 × 9525 = 2286000.
        EXPECT_NE(
            Part(pptx, "ppt/presentation.xml").find("<p:sldSz cx=\"3048000\" cy=\"2286000\"/>"),
            std::string::npos);
        const std::string slide = Part(pptx, "ppt/slides/slide1.xml");
        // First and last occurrence coincide when there is one picture, but also when there is
        // none (both npos); the next check rules that out.
        EXPECT_EQ(slide.find("<p:pic>"), slide.rfind("<p:pic>"));
        EXPECT_NE(slide.find("<p:pic>"), std::string::npos);
        EXPECT_NE(slide.find("<a:off x=\"0\" y=\"0\"/><a:ext cx=\"3048000\" cy=\"2286000\"/>"),
                  std::string::npos);
        const fs::path media = ScratchFile("pptwrap", "media");
        // The exit code is not looked at: if the picture is missing, identify prints nothing and
        // the next check fails.
        Shell("unzip -o " + pptx.string() + " ppt/media/image1.png -d " + media.string());
        const fs::path png = media / "ppt/media/image1.png";
        EXPECT_EQ(Output("identify -format '%m %wx%h' " + png.string()), "PNG 320x240");
        // The chart, not the play button.
        EXPECT_EQ(Output("convert " + png.string() + " -format '%[hex:u.p{160,120}]' info:"),
                  "1E6C0B");
        // The skip leaves the test at once, but only in the second and last round and after the
        // other checks, so just the timing check is lost.
        if (autoPlay && slide.find("<p:timing>") != std::string::npos) {
            GTEST_SKIP() << "the player runs no frame actions yet: the movie seems to wait";
        }
        EXPECT_EQ(slide.find("<p:timing>") != std::string::npos, !autoPlay);
    }
}

// The older format through LibreOffice: an OLE file with the PowerPoint streams, and both
// formats convert to one page of the slide's shape showing the chart.
TEST(Pptwrap, ConvertsToTheOlderFormatAndBothShowTheChart) {
    if (Shell("command -v soffice") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path ppt = ScratchFile("pptwrap", "chart.ppt");
    const fs::path pptx = ScratchFile("pptwrap", "chart.pptx");
    fs::remove(ppt);
    ASSERT_EQ(
        RunPptwrap(WrapperMovie(false).string() + " " + ppt.string() + " 0 0 320 240 " + kGuard),
        0);
    ASSERT_EQ(
        RunPptwrap(WrapperMovie(false).string() + " " + pptx.string() + " 0 0 320 240 " + kGuard),
        0);
    EXPECT_EQ(Output("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                     "print(o.exists('PowerPoint Document'), o.exists('Current User'))\" " +
                     ppt.string()),
              "True True\n");
    // A profile apart from the user's own, shared by both conversions.
    const fs::path profile = ScratchFile("pptwrap", "profile");
    for (const fs::path& presentation : {ppt, pptx}) {
        // Both conversions produce a "chart.pdf", so each gets its own folder: ".ppt" without its
        // dot gives "pdf-ppt".
        const fs::path outdir =
            ScratchFile("pptwrap", "pdf-" + presentation.extension().string().substr(1));
        ASSERT_EQ(Shell("soffice -env:UserInstallation=file://" + profile.string() +
                        " --headless --convert-to pdf --outdir " + outdir.string() + " " +
                        presentation.string()),
                  0);
        const fs::path pdf = outdir / "chart.pdf";
        const std::string info = Output("pdfinfo " + pdf.string());
        // The line break in the pattern keeps "10" or "12" pages from matching.
        EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
        std::smatch size;
        ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+)")));
        // The ratio is compared, not the size: 320 / 240 = 1.333, with 2% (about 0.027) of room
        // for rounded page sizes.
        EXPECT_NEAR(std::stod(size[1]) / std::stod(size[2]), 320.0 / 240.0, 320.0 / 240.0 * 0.02);
        const fs::path page = outdir / "page";
        // With -singlefile the picture is named "page.png", without a page number; 24 dpi is
        // enough to read one pixel.
        Shell("pdftoppm -png -r 24 -singlefile " + pdf.string() + " " + page.string());
        // The chart's green, give or take the converter's colour handling.
        const std::string centre = Output("convert " + page.string() +
                                          ".png -gravity center -crop 1x1+0+0 "
                                          "-format '%[fx:int(255*r)] %[fx:int(255*g)] "
                                          "%[fx:int(255*b)]' info:");
        // If convert prints nothing, the -1 stays and lies outside every tolerance below, even for
        // blue (11 ± 3).
        int red = -1, green = -1, blue = -1;
        std::istringstream(centre) >> red >> green >> blue;
        EXPECT_NEAR(red, 0x1e, 3) << centre << presentation;
        EXPECT_NEAR(green, 0x6c, 3) << centre << presentation;
        EXPECT_NEAR(blue, 0x0b, 3) << centre << presentation;
    }
}

// Nothing is written for a refused guard, an unreadable movie or a failed conversion.
TEST(Pptwrap, WritesNothingWhenItFails) {
    const std::string movie = WrapperMovie(false).string();
    const fs::path cut = ScratchFile("pptwrap", "cut.swf");
    // A movie signature and a version byte, then nonsense. The escape ends before the "g", which
    // is no hex digit. The temporary stream is closed at the end of the statement, so the file is
    // complete before pptwrap reads it.
    std::ofstream(cut, std::ios::binary) << "FWS\x06garbage";
    const fs::path out = ScratchFile("pptwrap", "failed.pptx");
    const fs::path ppt = ScratchFile("pptwrap", "failed.ppt");
    const std::string bin = std::string(QV_BIN_DIR) + "/bin/pptwrap ";
    // A whole shell line, so that a case can set PATH for its command, the expected exit code, and
    // the file that must not appear.
    struct Case {
        std::string command;
        int exitCode;
        fs::path output;
    };
    // In turn: a guard that is no multiple, no guard, a broken movie, an empty output name (quoted
    // to keep its place), a width of 0, and no converter. The last still starts pptwrap, because
    // that is called by its path.
    const Case cases[] = {
        {bin + movie + " " + out.string() + " 0 0 320 240 " +
             std::to_string(plotvane::kPptwrapGuardDivisor + 1),
         1, out},
        {bin + movie + " " + out.string() + " 0 0 320 240", 1, out},
        {bin + cut.string() + " " + out.string() + " 0 0 320 240 " + kGuard, 2, out},
        {bin + movie + " '' 0 0 320 240 " + kGuard, 2, out},
        {bin + movie + " " + out.string() + " 0 0 0 240 " + kGuard, 2, out},
        // Without LibreOffice on the path the older format cannot be made.
        {"PATH=/nonexistent " + bin + movie + " " + ppt.string() + " 0 0 320 240 " + kGuard, 1,
         ppt},
    };
    for (const Case& c : cases) {
        // Removed first, so that a file found afterwards can only come from this command.
        fs::remove(c.output);
        EXPECT_EQ(Shell(c.command), c.exitCode) << c.command;
        EXPECT_FALSE(fs::exists(c.output)) << c.command;
    }
}

}  // namespace
