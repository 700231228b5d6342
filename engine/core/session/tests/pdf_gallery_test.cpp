// The gallery's markup compiled to PDF by mmlc, checked with independent tools: qpdf for the
// file structure and the standard security, poppler and mupdf for rendering, fonts and text.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/session/tests/gallery_support.h"
#include "tests/support/swf_tools.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using gallery::kGallery;

// Standard error is folded into the returned text, so a failing expectation can print what the
// tool complained about. The status is the raw wait status, not the exit code: an exit with 1
// arrives as 256. Compare it with 0 directly, or unpack it with WEXITSTATUS.
std::string Shell(const std::string& command, int* status) {
    return swf_tools::RunCommand(command + " 2>&1", status);
}

// Reads bytes unchanged, which the header, stream and offset checks below rely on. A file that
// can't be opened gives an empty string rather than an error.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Compiles markup to a PDF; mmlc's exit status through `status`, its messages returned.
std::string CompilePdf(const fs::path& source, const fs::path& pdf, const std::string& arguments,
                       int* status) {
    // The arguments go through the shell as written, so a value containing a space must bring its
    // own quotes, as the permissions setting in StandardSecurity does.
    return Shell(std::string(QV_BIN_DIR) + "/mmlc " + arguments + " " + source.string() + " -o " +
                     pdf.string(),
                 status);
}

// The process id in the name keeps test processes that run at the same time from asking for the
// same scratch files.
fs::path Scratch(const std::string& name) {
    return swf_tools::ScratchFile("pdf-gallery-" + std::to_string(getpid()), name);
}

// Compiles a gallery file into a PDF. Movies that show error messages on purpose exit with 1
// and write no document.
fs::path GalleryPdf(const std::string& name, const std::string& arguments = "") {
    // The hash of the arguments gives each set of options its own file. StandardSecurity needs
    // this: it holds two PDFs of text_fields at once, and the second compile must not replace the
    // first.
    const fs::path pdf =
        Scratch(name + "_" + std::to_string(std::hash<std::string>{}(arguments)) + ".pdf");
    // The same movie and options can be compiled by more than one test, for example text_static at
    // level 6. Removing the earlier result makes the existence checks speak about this compile.
    fs::remove(pdf);
    int status = 0;
    const std::string messages = CompilePdf(kGallery + name + ".mml", pdf, arguments, &status);
    // An error is recognised by "[e" at the start of a line, either the first line or one after a
    // newline. The same characters in the middle of a message don't count.
    const bool errorReported =
        messages.starts_with("[e") || messages.find("\n[e") != std::string::npos;
    // 256 is exit code 1 in the raw wait status (1 << 8). The check works both ways: errors with
    // exit 0 fail, and so does exit 1 without an error message. It is an EXPECT because the ASSERT
    // macros can't be used in a function that returns a value.
    EXPECT_EQ(status, errorReported ? 256 : 0) << name << ": " << messages;
    if (errorReported) {
        EXPECT_FALSE(fs::exists(pdf)) << name;
    }
    // The path is returned even when no document was written, so a caller that may meet an error
    // movie has to test for the file first.
    return pdf;
}

// Compiles markup written to a scratch file into a PDF.
fs::path MarkupPdf(const std::string& name, const std::string& markup) {
    const fs::path source = Scratch(name + ".mml");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before mmlc opens it.
    std::ofstream(source) << markup;
    const fs::path pdf = Scratch(name + ".pdf");
    int status = 0;
    const std::string messages = CompilePdf(source, pdf, "--var media.compress=6", &status);
    // A failed compile is recorded but doesn't stop the caller, which goes on with a path that may
    // have no file behind it.
    EXPECT_EQ(status, 0) << messages;
    return pdf;
}

// The two passwords differ so that StandardSecurity can tell from qpdf's answer which of them
// opened the document.
const std::string kPasswords =
    "--var media.pdf.userpassword=user --var media.pdf.ownerpassword=owner";

TEST(PdfGallery, EveryMovieChecksCleanAtBothLevelsWithAndWithoutPasswords) {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(kGallery)) {
        // The sound and video movies' files are made by their own tests at run time.
        const std::string stem = file.path().stem().string();
        if (file.path().extension() == ".mml" && stem != "sound_tags" &&
            !stem.starts_with("video_")) {
            names.push_back(file.path().stem().string());
        }
    }
    // Without this floor, a gallery directory with few or no movies would let the loops below pass
    // without checking much.
    ASSERT_GT(names.size(), 10u);
    for (const std::string& name : names) {
        for (const char* level : {"0", "6"}) {
            // With the level loop this makes four compiles per movie: levels 0 and 6, each with
            // and without passwords.
            for (const bool protect : {false, true}) {
                const std::string arguments = std::string("--var media.compress=") + level +
                                              (protect ? " " + kPasswords : "");
                const fs::path pdf = GalleryPdf(name, arguments);
                if (!fs::exists(pdf)) continue;  // a compile that reported errors
                // The user password is handed to qpdf for the unprotected documents too, so one
                // command serves both cases and has to exit with 0 in both.
                int status = 0;
                // Exit 0: no error and no warning (qpdf exits 3 on warnings).
                const std::string check =
                    Shell("qpdf --password=user --check " + pdf.string(), &status);
                EXPECT_EQ(status, 0) << name << " " << arguments << "\n" << check;
            }
        }
    }
}

TEST(PdfGallery, DocumentLayout) {
    // mmlc sets no compression unless asked: no stream but images carries a filter.
    const std::string plain = ReadAll(GalleryPdf("image_pictures"));
    // rfind with position 0 can match at the very start only, so this is a prefix test that
    // doesn't search the whole document.
    EXPECT_EQ(plain.rfind("%PDF-1.2\n%\x80\x80\x80\x80\n", 0), 0u);
    // The last five bytes must be the end marker itself, so a newline written after it would fail
    // here.
    EXPECT_EQ(plain.substr(plain.size() - 5), "%%EOF");
    std::size_t filters = 0, images = 0;
    // Each search resumes one byte after the previous hit, so the loop ends when find runs off the
    // end of the document.
    for (std::size_t at = plain.find("/Filter /FlateDecode"); at != std::string::npos;
         at = plain.find("/Filter /FlateDecode", at + 1)) {
        ++filters;
    }
    for (std::size_t at = plain.find("/Subtype /Image"); at != std::string::npos;
         at = plain.find("/Subtype /Image", at + 1)) {
        ++images;
    }
    EXPECT_GT(images, 0u);
    // The count is an upper bound, not an equality, because a JPEG picture carries DCTDecode
    // instead. A compressed page or font stream would push the number of Flate filters up towards
    // and past the number of images.
    EXPECT_LE(filters, images);
    EXPECT_NE(plain.find("/Filter /DCTDecode"), std::string::npos);
    // The stage size appears in points with two decimals, here 300 by 200.
    EXPECT_NE(plain.find("/MediaBox [0 0 300.00 200.00]"), std::string::npos);
    EXPECT_EQ(plain.find("/Encrypt"), std::string::npos);

    const std::string packed =
        ReadAll(GalleryPdf("shape_styles", "--var media.compress=6 --var media.pdf.version=5"));
    // The setting gives the digit after "1.", so 5 yields 1.5, while the document above, compiled
    // without it, says 1.2.
    EXPECT_EQ(packed.rfind("%PDF-1.5\n", 0), 0u);
    EXPECT_NE(packed.find("/Filter /FlateDecode"), std::string::npos);
    // Out-of-range levels and versions are clamped, never left to break the streams.
    const fs::path clamped =
        GalleryPdf("shape_styles", "--var media.compress=42 --var media.pdf.version=12");
    // A version of 12 comes out as 1.7. The qpdf run below covers the level of 42, since a stream
    // packed with a bad level would not decode.
    EXPECT_EQ(ReadAll(clamped).rfind("%PDF-1.7\n", 0), 0u);
    int status = 0;
    Shell("qpdf --check " + clamped.string(), &status);
    EXPECT_EQ(status, 0);
}

// Pixel probes of the page rendered at 72 dpi (one pixel a point, as the stage shows twips/20).
void ProbePage(const fs::path& pdf, const std::vector<gallery::Probe>& probes) {
    // pdftoppm takes a name without extension and adds ".png" itself, so the extension is stripped
    // here and put back when the images are read. mutool takes the full name, and ".mu.png" keeps
    // the two pictures apart. Both lines work on copies because replace_extension changes the path
    // in place.
    const fs::path poppler = fs::path(pdf).replace_extension("");
    const fs::path mupdf = fs::path(pdf).replace_extension(".mu.png");
    int status = 0;
    Shell("pdftoppm -r 72 -png -singlefile " + pdf.string() + " " + poppler.string(), &status);
    // An ASSERT here leaves ProbePage but not the test that called it, so later probes in that
    // test still run.
    ASSERT_EQ(status, 0);
    Shell("mutool draw -r 72 -o " + mupdf.string() + " " + pdf.string() + " 1", &status);
    ASSERT_EQ(status, 0);
    for (const fs::path& image : {fs::path(poppler.string() + ".png"), mupdf}) {
        for (const gallery::Probe& probe : probes) {
            const std::array<int, 3> rgb = gallery::PixelAt(image, probe.x, probe.y);
            for (int i = 0; i < 3; ++i) {
                // Each channel may be off by 8 out of 255, so an expected 127 accepts 119 to 135.
                // Both renderers have to meet the same values.
                EXPECT_NEAR(rgb[i], probe.rgb[i], 8)
                    << image.filename() << " at " << probe.x << "," << probe.y << ": " << rgb[0]
                    << "," << rgb[1] << "," << rgb[2];
            }
        }
    }
}

TEST(PdfGallery, PagesShowWhatThePlayerShows) {
    // Where the player shows the same colours (probed in the SWF galleries).
    ProbePage(GalleryPdf("shape_styles", "--var media.compress=6"),
              {{50, 50, gallery::kRed},
               {5, 5, gallery::kWhite},
               {270, 70, {255, 255, 0}},
               {110, 50, {0, 0, 0}},
               // A gradient is painted flat in its records' average (the player blends).
               {150, 50, {0, 127, 127}}});
    ProbePage(GalleryPdf("image_pictures", "--var media.compress=6"),
              {{15, 15, gallery::kRed},
               {35, 35, {255, 255, 0}},
               {80, 30, gallery::kRed},
               {80, 70, {0, 0, 255}},
               {170, 110, gallery::kRed},
               {210, 150, {255, 255, 0}},
               {240, 110, gallery::kRed},
               // No transparency: the key colour stays red where the player shows magenta.
               {255, 15, gallery::kRed}});
    // The boxes are 32 points wide and start 40 apart from x = 20, so the first covers 20 to 52
    // and the second 60 to 92. 30 and 90 fall inside them, 110 in the gap before the next word,
    // and 130 in that word, which starts at 120.
    ProbePage(GalleryPdf("text_static", "--var media.compress=6"), {{30, 30, gallery::kRed},
                                                                    {90, 50, gallery::kRed},
                                                                    {110, 30, gallery::kWhite},
                                                                    {130, 30, {0, 160, 0}}});
}

// The window covers x 10 to 70 and y 20 to 40. The probe at y = 42 lies just below it and must be
// white, and the one at x = 130 lies outside it and must be red, which shows that the clip ends
// with the mask's range.
TEST(PdfGallery, MasksClipTheirRangeAndStayUnseen) {
    // The window (60 x 20 at 10,20) shows the top of the two squares below it; the square
    // placed after it is whole.
    ProbePage(GalleryPdf("listing_mask", "--var media.compress=6"), {{25, 32, gallery::kRed},
                                                                     {65, 32, gallery::kRed},
                                                                     {40, 30, gallery::kWhite},
                                                                     {25, 42, gallery::kWhite},
                                                                     {130, 20, gallery::kRed}});
    // A mask turned and scaled: the range is clipped to the mask as placed.
    const fs::path pdf =
        MarkupPdf("turned_mask",
                  "<mml>\n<media size=\"200,200\" color=\"#ffffff\"/>\n"
                  "<shape id=\"big\" flags=\"define\"><lineclear/><fillcolor color=\"#0000ff\"/>"
                  "<rect size=\"200,200\"/></shape>\n"
                  "<shape id=\"disc\" flags=\"define\"><lineclear/><fillcolor color=\"#000000\"/>"
                  "<circle radius=\"20\" center=\"0,0\"/></shape>\n"
                  "<Mask id=\"disc\" pos=\"100,100\" scale=\"3,1\" angle=\"90\">\n"
                  "<place id=\"big\"/>\n</Mask>\n</mml>\n");
    // The disc of radius 20 is stretched to 60 along x and then turned, so the long axis stands
    // upright: x 80 to 120, y 40 to 160. Turning before stretching would leave it lying flat and
    // paint 70 and 130 blue. The blue square fills the whole page, so white can come from the clip
    // alone.
    ProbePage(pdf, {{100, 100, {0, 0, 255}},
                    {100, 45, {0, 0, 255}},
                    {100, 155, {0, 0, 255}},
                    {130, 100, gallery::kWhite},
                    {70, 100, gallery::kWhite},
                    {100, 15, gallery::kWhite}});
    // A movie clip of a disc and a bar masks with both: only the two holes show the band.
    const fs::path holes = MarkupPdf(
        "clip_mask",
        "<mml>\n<media size=\"200,120\" color=\"#ffffff\"/>\n"
        "<shape id=\"band\" flags=\"define\"><lineclear/><fillcolor color=\"#0000ff\"/>"
        "<rect size=\"180,100\"/></shape>\n"
        "<shape id=\"disc\" flags=\"define\"><lineclear/><fillcolor color=\"#000000\"/>"
        "<circle radius=\"30\" center=\"30,30\"/></shape>\n"
        "<shape id=\"bar\" flags=\"define\"><lineclear/><fillcolor color=\"#000000\"/>"
        "<rect size=\"40,80\"/></shape>\n"
        "<MovieClip id=\"holes\" flags=\"define\"><place id=\"disc\"/>"
        "<place id=\"bar\" pos=\"100,0\"/></MovieClip>\n"
        "<Mask id=\"holes\" pos=\"10,10\">\n<place id=\"band\" pos=\"0,0\"/>\n</Mask>\n</mml>\n");
    // Placed at 10,10, the disc covers x and y from 10 to 70 and the bar x 110 to 150, y 10 to 90.
    // The three white probes lie on the 180 by 100 band but outside both holes, so they show
    // clipping and not a missing band.
    ProbePage(holes, {{40, 40, {0, 0, 255}},
                      {130, 50, {0, 0, 255}},
                      {80, 50, gallery::kWhite},
                      {40, 85, gallery::kWhite},
                      {175, 50, gallery::kWhite}});
}

TEST(PdfGallery, ANewPaletteStartsWithoutLineOrFill) {
    // The triangle after the palette switch selects no style: the player shows nothing there,
    // and the blue square drawn afterwards has no outline.
    const fs::path pdf =
        MarkupPdf("palette",
                  "<mml>\n<media size=\"300,100\" color=\"#ffffff\"/>\n<shape>\n"
                  "<linestyle color=\"#000000\" width=\"4\"/>\n"
                  "<fillcolor color=\"#ff0000\"/>\n<rect pos=\"10,10\" size=\"80,80\"/>\n"
                  "<palette/>\n<moveto pos=\"110,10\"/>\n"
                  "<lineto path=\"190,10,190,90,110,10\"/>\n"
                  "<fillcolor color=\"#0000ff\"/>\n<rect pos=\"210,10\" size=\"80,80\"/>\n"
                  "</shape>\n</mml>\n");
    // The line is 4 wide and centred on the edge, so x = 10 is black on the red square. 170,30 is
    // inside the triangle and 190,50 on its right edge, and both stay white. An outline on the
    // blue square would start at x = 208, so white at 209 proves there is none.
    ProbePage(pdf, {{50, 50, gallery::kRed},
                    {10, 50, {0, 0, 0}},
                    {170, 30, gallery::kWhite},
                    {190, 50, gallery::kWhite},
                    {209, 50, gallery::kWhite},
                    {250, 50, {0, 0, 255}}});
}

TEST(PdfGallery, AStageOfNoSizeStillGivesAPageReadersAccept) {
    const fs::path pdf = GalleryPdf(
        "shape_styles", "--var media.compress=6 --var media.width=0 --var media.height=0");
    int status = 0;
    const std::string info = Shell("pdfinfo " + pdf.string(), &status);
    // A width and height of 0 come out as a page of 3 by 3 points. The run of spaces is pdfinfo's
    // own column padding and has to match exactly.
    EXPECT_NE(info.find("Page size:       3 x 3 pts"), std::string::npos) << info;
    const fs::path image = fs::path(pdf).replace_extension(".gs.png");
    // Ghostscript serves as another reader here, and drawing the tiny page without an error is
    // enough; the picture isn't probed.
    const std::string drawn = Shell(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -sOutputFile=" + image.string() +
            " " + pdf.string(),
        &status);
    EXPECT_EQ(status, 0) << drawn;
}

TEST(PdfGallery, FontsAreEmbeddedAndTextComesBack) {
    const fs::path pdf = GalleryPdf("text_static", "--var media.compress=6");
    int status = 0;
    const std::string fonts = Shell("pdffonts " + pdf.string(), &status);
    ASSERT_EQ(status, 0);
    // The columns after the encoding are embedded, subset and Unicode map: the fonts are embedded,
    // not marked as subsets, and carry the map that lets pdftotext turn their custom codes back
    // into characters.
    const std::regex fontLine(R"(F\d+ +Type 1 +Custom +yes no +yes)");
    EXPECT_EQ(std::distance(std::sregex_iterator(fonts.begin(), fonts.end(), fontLine),
                            std::sregex_iterator()),
              4)
        << fonts;
    const std::string text = Shell("pdftotext " + pdf.string() + " -", &status);
    for (const char* word : {"XX", "X X", "WWWWW", "AOW"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    }
    // Words where the movie laid them out (points = twips / 20).
    const fs::path boxes = fs::path(pdf).replace_extension(".html");
    Shell("pdftotext -bbox " + pdf.string() + " " + boxes.string(), &status);
    const std::string html = ReadAll(boxes);
    // The raw string needs the # delimiter because the pattern itself contains a closing
    // parenthesis followed by a quote, which would end a plain raw string early.
    const std::regex word(
        R"#(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]+)</word>)#");
    // found and words are filled together, so the box and the text of a word share one index.
    std::vector<std::array<double, 4>> found;
    std::vector<std::string> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
         it != std::sregex_iterator(); ++it) {
        found.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
        words.push_back((*it)[5]);
    }
    // This has to stop the test, since the checks below read the first three entries by index.
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[0], "XX");
    // The 40-point box glyphs at (20, 20), each 0.8 em wide with an advance of 1 em.
    EXPECT_NEAR(found[0][0], 20.0, 1.5);
    EXPECT_NEAR(found[0][1], 20.0, 1.5);
    // The box reaches to the end of the second advance: 20 + 2 * 40 = 100. The ink of the second
    // glyph already ends at 92.
    EXPECT_NEAR(found[0][2], 100.0, 1.5);
    EXPECT_NEAR(found[0][3], 60.0, 1.5);
    EXPECT_NEAR(found[1][0], 120.0, 1.5);
    EXPECT_NEAR(found[2][0], 150.0, 1.5);
}

TEST(PdfGallery, FontOfThreeHundredGlyphsSpansTwoSubfonts) {
    // Box glyphs for 300 characters from U+0100, and a text using characters of both halves.
    std::string markup =
        "<mml>\n<media size=\"400,100\" color=\"#ffffff\"/>\n"
        "<font font=\"Many\" ascent=\"800\" descent=\"224\">\n";
    // A simple PDF font has one-byte codes and so at most 256 of them, which 300 glyphs exceed.
    // The last glyph is U+022B.
    for (int k = 0; k < 300; ++k) {
        markup += "<glyph unicode=\"" + std::to_string(0x100 + k) +
                  "\" advance=\"1024\"><rect pos=\"0,-800\" size=\"800,800\"/></glyph>\n";
    }
    markup +=
        "</font>\n<text font=\"Many\" size=\"20\" "
        "pos=\"10,10\">&#x101;&#x102;&#x220;&#x221;&#x103;</text>\n</mml>\n";
    const fs::path source = Scratch("many.mml");
    std::ofstream(source) << markup;
    const fs::path pdf = Scratch("many.pdf");
    int status = 0;
    const std::string messages = CompilePdf(source, pdf, "--var media.compress=6", &status);
    // Unlike MarkupPdf, which merely records a failed compile, this ends the test before the tools
    // are run on a missing document.
    ASSERT_EQ(status, 0) << messages;
    const std::string fonts = Shell("pdffonts " + pdf.string(), &status);
    EXPECT_NE(fonts.find("Type 1"), std::string::npos);
    const std::string text = Shell("pdftotext " + pdf.string() + " -", &status);
    // The UTF-8 bytes of U+0101, U+0102, U+0220, U+0221 and U+0103. The middle two are glyphs 288
    // and 289, past the first 256, so the text changes subfont and back again. Finding the five in
    // one run shows that no space or break appears at the changes.
    EXPECT_NE(text.find("\xC4\x81\xC4\x82\xC8\xA0\xC8\xA1\xC4\x83"), std::string::npos) << text;
    Shell("qpdf --check " + pdf.string(), &status);
    EXPECT_EQ(status, 0);
}

TEST(PdfGallery, FontProgramsFollowTheFontFiles) {
    const std::string markup =
        "<mml>\n<media size=\"400,200\"/>\n"
        "<text font=\"Bitstream Vera Sans\" size=\"40\" pos=\"10,10\">@AOW gq</text>\n"
        "<text font=\"Bitstream Vera Sans\" style=\"bold\" size=\"40\" pos=\"10,60\">@AOW</text>\n"
        "<text font=\"Bitstream Vera Sans\" fontstyle=\"italic\" size=\"40\" "
        "pos=\"10,110\">@AOW</text>\n"
        "</mml>\n";
    const fs::path source = Scratch("vera.mml");
    std::ofstream(source) << markup;
    const fs::path pdf = Scratch("vera.pdf");
    int status = 0;
    // No compression is asked for, because the font programs are cut out of the file as raw bytes
    // below. A packed stream would not be a readable font program.
    const std::string messages = CompilePdf(source, pdf, "", &status);
    ASSERT_EQ(status, 0) << messages;
    const std::string document = ReadAll(pdf);
    // The match runs up to and including the newline after "stream", so its end is the first byte
    // of the font program, and the first group is the program's length in bytes.
    const std::regex program(R"(/Length (\d+) /Length1 \d+ /Length2 \d+ /Length3 0>>\nstream\n)");
    const std::string vera = "/usr/share/fonts/truetype/ttf-bitstream-vera/";
    int programs = 0;
    // The counter moves with the iterator: it numbers the scratch files from 0 and is the total
    // checked after the loop.
    for (auto it = std::sregex_iterator(document.begin(), document.end(), program);
         it != std::sregex_iterator(); ++it, ++programs) {
        const std::size_t start = static_cast<std::size_t>(it->position() + it->length());
        const fs::path file = Scratch("vera" + std::to_string(programs) + ".t1");
        std::ofstream(file, std::ios::binary) << document.substr(start, std::stoul((*it)[1]));
        const fs::path listing = fs::path(file).replace_extension(".txt");
        // t1disasm decodes the encrypted part of the Type 1 program into a text listing, which the
        // outline comparison reads. All three font files are passed for each program, so nothing
        // here depends on the order of the fonts in the document.
        Shell("t1disasm " + file.string() + " " + listing.string(), &status);
        ASSERT_EQ(status, 0);
        // Outlines within 1.5 units per 1000 em of the TrueType glyphs they come from.
        const std::string matched =
            Shell("/usr/bin/python3 " + std::string(QV_SOURCE_DIR) +
                      "/engine/core/session/tests/type1_outlines_match.py " + listing.string() +
                      " 1.5 " + vera + "Vera.ttf " + vera + "VeraBd.ttf " + vera + "VeraIt.ttf",
                  &status);
        EXPECT_EQ(status, 0) << matched;
        // The program runs as PostScript and defines its font.
        const fs::path script = fs::path(file).replace_extension(".ps");
        // "stray" is printed if the program leaves its own font dictionary open as the current
        // one, and "defined" once the run has come to its end. An output of exactly "defined"
        // therefore rules out both leftovers and extra messages.
        std::ofstream(script) << "(" << file.string() << ") run\ncurrentdict /FontName known "
                              << "{(stray) print} if (defined) print\n";
        // NOSAFER is needed because the script opens the font program by path, which Ghostscript's
        // default file restrictions would refuse.
        const std::string ran = Shell(
            "gs -q -dNOPAUSE -dBATCH -dNOSAFER -sDEVICE=nullpage " + script.string(), &status);
        EXPECT_EQ(status, 0) << ran;
        EXPECT_EQ(ran, "defined");
    }
    // One program each for the regular, bold and italic text. This also catches a pattern that
    // matches nothing, when the loop would check nothing at all.
    EXPECT_EQ(programs, 3);
}

TEST(PdfGallery, StandardSecurity) {
    // The inner quotes keep the two permission names together as one shell argument. Their
    // different spelling shows that upper and lower case are both accepted.
    const std::string arguments = kPasswords +
                                  " --var \"media.pdf.permissions=NOPRINTING noCommenting\""
                                  " --var media.pdf.title=Hello --var media.compress=6";
    const fs::path pdf = GalleryPdf("text_fields", arguments);
    int status = 0;
    const std::string shown =
        Shell("qpdf --show-encryption --password=user " + pdf.string(), &status);
    EXPECT_NE(shown.find("R = 2"), std::string::npos) << shown;
    // With everything allowed the value is -4. Printing is the bit worth 4 and commenting the bit
    // worth 32, and clearing both gives -4 - 4 - 32 = -40.
    EXPECT_NE(shown.find("P = -40"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Supplied password is user password"), std::string::npos) << shown;
    const std::string owner =
        Shell("qpdf --show-encryption --password=owner " + pdf.string(), &status);
    EXPECT_NE(owner.find("Supplied password is owner password"), std::string::npos) << owner;
    Shell("qpdf --check --password=nobody " + pdf.string(), &status);
    // The exit code is unpacked here because 2, qpdf's code for errors, would be 512 in the raw
    // status.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string json = Shell("qpdf --json --password=user " + pdf.string(), &status);
    EXPECT_EQ(status, 0);
    // qpdf decrypts strings before it writes the JSON and marks text with "u:", so the title and
    // field values can be compared in the clear.
    EXPECT_NE(json.find("\"/Title\": \"u:Hello\""), std::string::npos);
    EXPECT_NE(json.find("\"/V\": \"u:XXX XXX XXX\""), std::string::npos);
    EXPECT_NE(json.find("\"/Length\": 40"), std::string::npos);
    const std::string text = Shell("pdftotext -upw user " + pdf.string() + " -", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("[Click to see full text]"), std::string::npos) << text;

    // Each document draws its own identifier.
    const std::regex id(R"(/ID \[<([0-9A-F]{32})><([0-9A-F]{32})>\])");
    std::set<std::string> ids;
    // The identifier stands in the trailer, which stays unencrypted, so it can be read from the
    // raw bytes of a protected document.
    for (const fs::path& file : {pdf, GalleryPdf("text_fields", kPasswords)}) {
        const std::string bytes = ReadAll(file);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(bytes, match, id));
        // The two halves are the permanent and the changing identifier, and they are equal in a
        // newly written document.
        EXPECT_EQ(match[1], match[2]);
        ids.insert(match[1]);
    }
    EXPECT_EQ(ids.size(), 2u);
}

TEST(PdfGallery, PasswordOutsideWindows1252FailsWithTheSettingNamed) {
    const fs::path pdf = Scratch("bad_password.pdf");
    int status = 0;
    // The bytes C4 80 are the UTF-8 form of U+0100, which Windows-1252 lacks. The x after them
    // also ends the hex escape; a letter from a to f in its place would be read as part of it.
    const std::string messages = CompilePdf(kGallery + "shape_styles.mml", pdf,
                                            "--var media.pdf.userpassword=\xC4\x80x", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(messages.find("media.pdf.userpassword"), std::string::npos) << messages;
}

TEST(PdfGallery, PasswordFieldsKeepTheirText) {
    const std::string markup =
        "<mml>\n<media size=\"300,100\"/>\n<textfield font=\"Bitstream Vera Sans\" fontsize=\"20\" "
        "flags=\"password\" size=\"200,30\" pos=\"10,10\">secret</textfield>\n"
        "<textfield font=\"Bitstream Vera Sans\" fontsize=\"20\" flags=\"readonly\" "
        "size=\"200,30\" pos=\"10,50\">shown</textfield>\n</mml>\n";
    const fs::path source = Scratch("password_field.mml");
    std::ofstream(source) << markup;
    const fs::path pdf = Scratch("password_field.pdf");
    int status = 0;
    const std::string messages = CompilePdf(source, pdf, "", &status);
    ASSERT_EQ(status, 0) << messages;
    const std::string json = Shell("qpdf --json " + pdf.string(), &status);
    // 12288 is 8192 + 4096, the field flags for password and multiline.
    EXPECT_NE(json.find("\"/Ff\": 12288"), std::string::npos);
    // Keeping the text means withholding it: the word must not turn up as a field value or in
    // another object of the listing. The read-only field below is the counterpart, a FreeText
    // annotation whose text is there to be read.
    EXPECT_EQ(json.find("secret"), std::string::npos);
    EXPECT_NE(json.find("/FreeText"), std::string::npos);
    EXPECT_NE(json.find("u:shown"), std::string::npos);
}

TEST(PdfGallery, HtmlFieldsShowTheirTextWithoutTheTags) {
    // The gallery's HTML field shows "WW" in the player.
    const fs::path pdf = GalleryPdf("text_fields", "--var media.compress=6");
    int status = 0;
    const std::string text = Shell("pdftotext " + pdf.string() + " -", &status);
    EXPECT_EQ(status, 0);
    // The newlines on both sides demand that WW stand alone on its line, so a remnant of a tag
    // beside it would fail.
    EXPECT_NE(text.find("\nWW\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('<'), std::string::npos) << text;
    const std::string json = Shell("qpdf --json " + pdf.string(), &status);
    // The stored value is checked apart from the drawn text, since a viewer that redraws the field
    // works from the value.
    EXPECT_NE(json.find("\"/V\": \"u:WW\""), std::string::npos);
}

TEST(PdfGallery, FieldLooksShowTheCharactersOfTheirFont) {
    // The look is set in Times-Roman with the Windows-1252 encoding: the euro sign and the
    // dashes are there, characters beyond it are left out.
    const fs::path pdf =
        MarkupPdf("field_look",
                  "<mml>\n<media size=\"300,100\"/>\n<textfield font=\"Bitstream Vera Sans\" "
                  "fontsize=\"20\" size=\"280,30\" pos=\"10,10\">&#x20AC;5&#x2013;&#xE4;&#x4E2D;x "
                  "more</textfield>\n</mml>\n");
    int status = 0;
    const std::string text = Shell("pdftotext " + pdf.string() + " -", &status);
    EXPECT_EQ(status, 0);
    // The expected bytes are the euro sign, 5, an en dash, ä and x. U+4E2D stood between ä and x
    // and leaves no substitute behind. The literal is split before the 5 because a digit directly
    // after the hex escape would be read as part of it.
    EXPECT_NE(text.find("\xE2\x82\xAC"
                        "5\xE2\x80\x93\xC3\xA4x\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace quenvar
