#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "app/document/chart_registry.h"
#include "app/publish/tests/publish_fixture.h"

namespace plotvane::testing {
namespace {

using PdfTest = PublishTest;

PdfChoice Choice(const fs::path& path) {
    PdfChoice choice;
    choice.path = path.string();
    choice.width = 400;
    choice.height = 300;
    choice.subject = u"Freight";
    choice.author = u"Harbour Office";
    choice.title = u"Volumes by Season";
    return choice;
}

// The vector way: the chart's texts as text, the document information, a sound file.
TEST_F(PdfTest, VectorDocumentsCarryTextAndInformation) {
    session_->SetVariableInt(u"Plotvane.PDF.SaveAsVectorial", 1);
    const fs::path pdf = out_ / "chart.pdf";
    const PublishReport report = PublishPdf(*context_, Choice(pdf));
    ASSERT_TRUE(report.published);
    EXPECT_EQ(report.status, "PDF file successfully published");
    EXPECT_TRUE(waitingTexts_.empty());  // no child program
    EXPECT_FALSE(fs::exists(app_ / "tmp" / "out.bmp.swf"));
    EXPECT_EQ(Shell("qpdf --check " + Quoted(pdf)), 0);
    const std::string text = Output("pdftotext " + Quoted(pdf) + " -");
    for (const char* word : {"Northwind", "Southgate", "Westbrook", "Spring", "Yearend"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    }
    const std::string info = Output("pdfinfo " + Quoted(pdf));
    EXPECT_TRUE(std::regex_search(info, std::regex("Title: +Volumes by Season"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Author: +Harbour Office"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Subject: +Freight"))) << info;
}

// pvpc's "-o OUT.pdf" writes the document of Publish to PDF's vector way at the movie's size,
// the same bytes but for the creation date.
TEST_F(PdfTest, PvpcWritesTheVectorDocument) {
    session_->SetVariableInt(u"Plotvane.PDF.SaveAsVectorial", 1);
    PdfChoice choice;
    choice.path = (out_ / "published.pdf").string();
    std::uint32_t width = 0, height = 0;
    document_->GetMovieSize(width, height);
    choice.width = static_cast<std::uint16_t>(width);
    choice.height = static_cast<std::uint16_t>(height);
    ASSERT_TRUE(PublishPdf(*context_, choice).published);
    const std::string project =
        std::string(QV_SOURCE_DIR) + "/app/publish/tests/fixtures/harbour.pvp";
    ASSERT_EQ(Shell(std::string(QV_BIN_DIR) + "/pvpc -o " + Quoted(out_ / "pvpc.pdf") + " " +
                    Quoted(project)),
              0);
    const auto undated = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        return std::regex_replace(bytes, std::regex("/CreationDate <[0-9A-F]*>"), "");
    };
    const std::string written = undated(out_ / "pvpc.pdf");
    EXPECT_EQ(written.rfind("%PDF-1.2\n", 0), 0u);
    EXPECT_EQ(written, undated(choice.path));
}

// The vector PDF of every shipped chart type, as pvpc publishes it and pdftoppm draws it at the
// movie's size, looks like swfrender's picture of the same movie: see-through shades and lines
// stay see-through. The two draw text edges a little differently (about 0.4 % of the pixels
// differ by more than 96, 37.6 %, in a channel); opaque 3D sides and areas made 1.1 % to 3.8 %
// differ. So at most 1 % may, and the mean difference stays under 10.
TEST_F(PdfTest, VectorDocumentsLookLikeTheirMovies) {
    if (Shell("command -v pdftoppm") != 0 || Shell("command -v compare") != 0) {
        GTEST_SKIP() << "pdftoppm or ImageMagick is not installed";
    }
    const std::string bin = std::string(QV_BIN_DIR) + "/";
    const RegistryList& elements = document_->Registry()->List(kElementKind);
    ASSERT_GE(elements.size(), 17u);
    for (std::size_t position = 0; position < elements.size(); ++position) {
        const ChartRegistryEntry& element = *elements[position];
        const std::string name = quenvar::tools::Narrow(element.file) + " " +
                                 quenvar::tools::Narrow(element.metatype.value_or(u""));
        ChartDocument& d = *document_;
        d.Reset();
        d.SelectPalette(1);
        d.SetLabels(u"North,South,East,West");
        d.AddSeries(u"13.7,31.4,22.9,8.2");
        const bool pie = element.metatype == u"pie";
        if (!pie) d.AddSeries(u"21.2,24.6,35.1,17.5");
        for (std::uint16_t series = 0; series < (pie ? 1 : 2); ++series) {
            ASSERT_TRUE(d.SetSeriesElementAt(series, position, false)) << name;
        }
        d.SetFrameSrc(u"standard.cml");
        d.SetPluginSrc(u"none.cml");
        std::uint32_t width = 0, height = 0;
        d.GetMovieSize(width, height);
        const fs::path project = out_ / "chart.pvp";
        ASSERT_NE(d.WriteProject(quenvar::tools::Wide(project.string()).c_str()), nullptr);

        const fs::path pdf = out_ / "chart.pdf", movie = out_ / "chart.swf";
        const fs::path drawn = out_ / "drawn", played = out_ / "played.png";
        ASSERT_EQ(Shell(bin + "pvpc -o " + Quoted(pdf) + " " + Quoted(project)), 0) << name;
        EXPECT_EQ(Shell("qpdf --check " + Quoted(pdf)), 0) << name;
        ASSERT_EQ(Shell(bin + "pvpc --features 0 -o " + Quoted(movie) + " " + Quoted(project)), 0);
        ASSERT_EQ(Shell(bin + "swfrender " + Quoted(movie) + " " + Quoted(played)), 0) << name;
        ASSERT_EQ(Shell("pdftoppm -png -singlefile -scale-to-x " + std::to_string(width) +
                        " -scale-to-y " + std::to_string(height) + " " + Quoted(pdf) + " " +
                        Quoted(drawn)),
                  0)
            << name;
        const std::string pictures = Quoted(played) + " " + Quoted(drawn.string() + ".png");
        int status = 0;
        const std::string off =
            RunCommand("compare -metric AE -fuzz 37.6% " + pictures + " null: 2>&1", &status);
        EXPECT_LT(std::stod(off), 0.01 * width * height) << name << ": " << off;
        const std::string mean =
            RunCommand("compare -metric MAE " + pictures + " null: 2>&1", &status);
        EXPECT_LT(std::stod(mean) / 257.0, 10.0) << name << ": " << mean;
    }
}

// The raster way (the default): one image of the chosen size, through the real rendshot, in
// an application folder whose name the markup must not misread.
class RasterPdfTest : public PdfTest {
protected:
    std::string AppFolderName() const override { return "app {x} & 'y'"; }
};

TEST_F(RasterPdfTest, RasterDocumentsHoldRendshotsPicture) {
    session_->SetVariable(u"x", u"elsewhere");
    const fs::path pdf = out_ / "chart.pdf";
    const PublishReport report = PublishPdf(*context_, Choice(pdf));
    ASSERT_TRUE(report.published) << report.boxMessage;
    EXPECT_EQ(waitingTexts_.back(), "Please wait, generating PDF file to disk");
    EXPECT_EQ(Shell("qpdf --check " + Quoted(pdf)), 0);
    const std::string images = Output("pdfimages -list " + Quoted(pdf) + " | tail -n +3");
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 1) << images;
    std::istringstream row(images);
    std::string page, number, type, width, height;
    row >> page >> number >> type >> width >> height;
    EXPECT_EQ(width + "x" + height, "400x300") << images;
}

// Security follows "Encrypt" for one document only: the next one without it is open.
TEST_F(PdfTest, EncryptionHoldsForOneDocumentOnly) {
    session_->SetVariableInt(u"Plotvane.PDF.SaveAsVectorial", 1);
    PdfChoice locked = Choice(out_ / "locked.pdf");
    locked.encrypt = true;
    locked.openPassword = u"open";
    locked.encryptionPassword = u"owner";
    locked.noPrinting = true;
    locked.noContentCopying = true;
    ASSERT_TRUE(PublishPdf(*context_, locked).published);
    const std::string shown =
        Output("qpdf --password=open --show-encryption " + Quoted(out_ / "locked.pdf"));
    EXPECT_NE(shown.find("print low resolution: not allowed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("extract for any purpose: not allowed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("modify other: allowed"), std::string::npos) << shown;
    EXPECT_EQ(Shell("qpdf --check " + Quoted(out_ / "locked.pdf")), 2);  // needs the password
    EXPECT_EQ(Shell("qpdf --password=open --check " + Quoted(out_ / "locked.pdf")), 0);

    ASSERT_TRUE(PublishPdf(*context_, Choice(out_ / "open.pdf")).published);
    EXPECT_NE(
        Output("qpdf --show-encryption " + Quoted(out_ / "open.pdf")).find("File is not encrypted"),
        std::string::npos);
    EXPECT_EQ(session_->GetVariable(u"media.pdf.userPassword"), nullptr);
}

// A password with a character outside Latin-1 could never be typed into a reader: it is refused
// with its characters named, before anything is written.
TEST_F(PdfTest, PasswordsOutsideLatin1AreRefusedBeforeWriting) {
    for (const char16_t* password : {u"", u"open", u"Gr\u00FC\u00DFe 1-2_3!\u00A0\u00FF"})
        EXPECT_EQ(PdfPasswordProblem(password), std::nullopt);
    const std::pair<const char16_t*, const char*> refused[] = {
        {u"\u043F\u0430\u0440\u043E\u043B\u044C",
         "\u201C\u043F\u201D, \u201C\u0430\u201D, \u201C\u0440\u201D, \u201C\u043E\u201D, "
         "\u201C\u043B\u201D, \u201C\u044C\u201D."},
        {u"5\u20AC5\u20AC", "\u201C\u20AC\u201D."},  // Windows-1252 alone is not enough
        {u"a\U0001F600b", "\u201C\U0001F600\u201D."},
        {u"tab\there", "\u201C\t\u201D."},
    };
    for (const auto& [password, named] : refused) {
        const std::optional<std::string> problem = PdfPasswordProblem(password);
        ASSERT_TRUE(problem.has_value()) << named;
        EXPECT_EQ(problem->rfind("A PDF password can hold only Latin-1 characters", 0), 0u);
        EXPECT_TRUE(problem->ends_with(std::string("cannot be used: ") + named)) << *problem;
    }

    PdfChoice choice = Choice(out_ / "locked.pdf");
    choice.encrypt = true;
    choice.encryptionPassword = u"\u043F\u0430\u0440\u043E\u043B\u044C";
    const PublishReport report = PublishPdf(*context_, choice);
    EXPECT_FALSE(report.published);
    EXPECT_EQ(report.status, "Could not save the PDF file");
    EXPECT_NE(report.boxMessage.find("Latin-1"), std::string::npos) << report.boxMessage;
    EXPECT_FALSE(fs::exists(out_ / "locked.pdf"));
    // Without "Encrypt" the password fields are not used.
    choice.encrypt = false;
    EXPECT_TRUE(PublishPdf(*context_, choice).published);
}

// A failing rendshot gives the PDF failure report and no document.
TEST_F(PdfTest, RasterFailuresGiveTheFailureReport) {
    StubChild("rendshot", "exit 3");
    const PublishReport report = PublishPdf(*context_, Choice(out_ / "chart.pdf"));
    EXPECT_FALSE(report.published);
    EXPECT_EQ(report.status, "Could not save the PDF file");
    EXPECT_EQ(report.boxCaption, "Error Saving PDF");
    EXPECT_FALSE(fs::exists(out_ / "chart.pdf"));
}

}  // namespace
}  // namespace plotvane::testing
