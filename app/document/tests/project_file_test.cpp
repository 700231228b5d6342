// Project files: the text written, round trips, old files, refusals and the atomic save.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>

#include "app/document/project_text.h"
#include "app/document/tests/document_fixture.h"
#include "engine/core/compile_state.h"
#include "tests/support/ordinary_user.h"

namespace plotvane {
namespace {

// Checks that a chart document survives being written as a project and read again, and that bad
// input or a failed save leaves things as they were. FillDocument gives a document with hard
// values, Save writes it and hands back the file's bytes, and Open resets the document before
// loading, so whatever is then found came from the file. WriteProject(nullptr) and LoadProjectText
// take the same road without a file. After a refusal the tests read the cause from
// FailureReason(). The tests of ProjectSoundPath look only at how a sound's path is shortened.
class ProjectFile : public DocumentTest {
protected:
    std::string Save(const std::string& name) {
        const std::string path = (dir_ / name).string();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(document_->WriteProject(Wide(path).c_str()), nullptr)
            << Utf8(document_->FailureReason());
        return ReadFile(path);
    }
    bool Open(const std::string& name) {
        // Without the reset, a value the file fails to carry could still be there from before and
        // pass unnoticed.
        document_->Reset();
        return document_->LoadProjectFile(Wide((dir_ / name).string()).c_str());
    }
    // A document that sets every chart and series attribute, variables, sound and hard texts.
    void FillDocument() {
        ChartDocument& d = *document_;
        d.SelectPalette(3);
        d.SetFrameSrc(u"standard.cml");
        d.SetPluginSrc(u"fade.cml");
        d.SetFrameBaseColor(u"#102030");
        d.SetFrameFlags(kFrameBase | kFrameGrid | kFrameValueAxis);
        d.SetLegend(u"bottom \u20ac");
        d.SetPrecision(3);
        d.SetPrefix(u"\u03a9 <");
        d.SetSuffix(u" \u6771\u4eac");
        d.SetDecimalSeparator(u',');
        d.SetThousandsSeparator(u' ');
        d.SetAxisMinimum(-10);
        d.SetAxisMaximum(90);
        d.SetFont(u"Caf\u00e9 \"Sans\"");
        d.SetFontSize(14);
        d.SetFontStyle(2);
        d.SetHorizontalAngle(15);
        d.SetVerticalAngle(30);
        d.SetLinkTarget(u"_blank");
        d.SetAnimationSpeed(70);
        d.SetChartWidth(640);
        d.SetChartHeight(480);
        d.SetAudioFile(u"music \u20ac.mp3");
        d.SetAudioAutostart(1);
        // Holds an ampersand, braces and letters outside ASCII, which all have to come back
        // unchanged.
        d.SetLayoutVariable(u"layout.title", u"Sales & {costs} \u6771\u4eac");
        d.SetLayoutVariable(u"layout.color", u"#FF0000");
        // The quotes make "Mar, Apr" one label, so there are three labels for three rows.
        d.SetLabels(u"Jan,Feb,\"Mar, Apr\"");
        d.AddSeries(u"1,2,3");
        // The middle cell is empty and must stay so, without moving the 6 up a row.
        d.AddSeries(u"4,,6");
        d.SetSeriesTitle(0, u"\u20ac \u03a9 \u6771\u4eac \" & < {x}");
        d.SetSeriesDetach(1, 1);
        d.SetSeriesShowFlags(1, kShowElement | kShowTooltip);
        d.SetSeriesTooltips(0, u"a,b,c");
        d.SetSeriesLinks(1, u"http://x/?a=1&b=2,,");
        // Series 0, row 1: replaces the 2 by a text with the data set's own comma and quotes, a
        // line break and a backslash at the very end, where it could swallow a closing quote.
        d.SetCell(0, 1, u"comma, \"quote\"\nline\\back\\");
        // Control characters in the last cell, replacing the 6. U+001F is also the character that
        // encloses titles in the movie markup.
        d.SetCell(1, 2, u"\u001fodd\u0085");
        d.SetSeriesColor(1, u"#ABCDEF");
    }
};

bool IsAscii(const std::string& text) {
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative, so without the cast the test
        // would never find one.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

TEST_F(ProjectFile, EmptyDocumentText) {
    // With a null path the text is only returned and no file is written.
    const std::string text = document_->WriteProject(nullptr);
    EXPECT_EQ(text,
              "<chart version=\"1\" frame=\"base,background,grid,axis,\" legend=\"right\" "
              "valueAxisDecimalSeparator=\".\" valueAxisThousandSeparator=\",\" bounds=\"800,600\" "
              "pos=\"0, 0\" horizontalAngle=\"0\" verticalAngle=\"0\" fontSize=\"20\" "
              "fontStyle=\"0\" width=\"800\" height=\"600\" animationspeed=\"50\" "
              "orientation=\"h\" metatype=\"cluster\" >\n<vars>\n</vars>\n<dataset>\n&lt;&gt;\n"
              "</dataset>\n<series>\n</series>\n<colors>\n</colors>\n</chart>");
    // The string above was copied up to the first zero byte, so equal sizes also show that the
    // text holds none.
    EXPECT_EQ(document_->ProjectTextSize(), text.size());
}

TEST_F(ProjectFile, RoundTripIsByteIdenticalAscii) {
    FillDocument();
    // Written from the values as they were set; the two saves compared below both come after a
    // load.
    EXPECT_TRUE(IsAscii(Save("new.pvp")));
    ASSERT_TRUE(Open("new.pvp")) << Utf8(document_->FailureReason());
    const std::string first = Save("a.pvp");
    EXPECT_TRUE(IsAscii(first));
    ASSERT_TRUE(Open("a.pvp")) << Utf8(document_->FailureReason());
    const std::string second = Save("b.pvp");
    // Compares whole files, which also catches attributes that no check below names.
    EXPECT_EQ(first, second);

    ChartDocument& d = *document_;
    EXPECT_EQ(Utf8(d.GetSeriesTitle(0)),
              "\xe2\x82\xac \xce\xa9 \xe6\x9d\xb1\xe4\xba\xac \" & < {x}");
    EXPECT_EQ(Utf8(d.GetValue(0, 1)), "comma, \"quote\"\nline\\back\\");
    EXPECT_EQ(Utf8(d.GetValue(1, 2)),
              "\x1f"
              "odd\xc2\x85");
    EXPECT_EQ(Utf8(d.GetLabel(2)), "Mar, Apr");
    // An empty cell may come back as null or as an empty text; both are accepted.
    EXPECT_EQ(d.GetValue(1, 1) != nullptr ? Utf8(d.GetValue(1, 1)) : "", "");
    EXPECT_EQ(Utf8(d.GetPrefix()), "\xce\xa9 <");
    EXPECT_EQ(d.GetThousandsSeparator(), u' ');
    EXPECT_EQ(Utf8(d.GetFont()), "Caf\xc3\xa9 \"Sans\"");
    EXPECT_EQ(Variable(u"layout.title"), "Sales & {costs} \xe6\x9d\xb1\xe4\xba\xac");
    int autostart = 0;
    EXPECT_EQ(Utf8(d.GetAudioFile(&autostart)), "music \xe2\x82\xac.mp3");
    EXPECT_EQ(autostart, 1);
    EXPECT_EQ(d.GetSeriesDetach(1), 1);
    EXPECT_EQ(d.GetSeriesShowFlags(1), kShowElement | kShowTooltip);
    // The colour of series 1 is at index 1 of the element colours.
    EXPECT_EQ(d.ElementColors()[1], 0xABCDEFu);

    // The undo road gives the same text.
    const std::string snapshot = d.WriteProject(nullptr);
    // The text in memory is the same, byte for byte, as the one saved to a file.
    EXPECT_EQ(snapshot, first);
    d.Reset();
    ASSERT_TRUE(d.LoadProjectText(snapshot.c_str()));
    EXPECT_EQ(std::string(d.WriteProject(nullptr)), first);
}

// Opening a saved project and saving it again gives the same bytes, also when the project
// that was first opened had no variables of its own.
TEST_F(ProjectFile, SavingAnOpenedProjectIsAFixedPoint) {
    // Settings beside the layout, with the same base name, give the first project a variable that
    // it does not hold itself.
    WriteFile("chart/layout/plain.settings", "<Property varName=\"layout.title\" value=\"T\"/>");
    const char* const projects[] = {
        "<chart layoutSrc=\"plain.mml\">\n<vars>\n</vars>\n</chart>",
        "<chart>\n<vars>\n<singleVar name=\"layout.title\" value=\"T\"/>\n</vars>\n</chart>",
    };
    for (const char* project : projects) {
        SCOPED_TRACE(project);
        WriteFile("given.pvp", project);
        ASSERT_TRUE(Open("given.pvp")) << Utf8(document_->FailureReason());
        // The first save may differ from the given text, which leaves most attributes out. Only
        // from this save on must the bytes stay the same.
        const std::string first = Save("first.pvp");
        ASSERT_TRUE(Open("first.pvp")) << Utf8(document_->FailureReason());
        EXPECT_EQ(Save("second.pvp"), first);
    }
}

// Other XML readers take the file too: a character beyond the basic plane is one reference.
TEST_F(ProjectFile, CharactersBeyondTheBasicPlaneAreOneReference) {
    ChartDocument& d = *document_;
    d.AddSeries(u"1");
    // In UTF-16 this character takes two units. Written unit by unit it would become two
    // references to surrogates, which XML does not allow.
    d.SetSeriesTitle(0, u"up \U0001F4C8");
    d.SetLayoutVariable(u"layout.title", u"\U0001F600");
    const std::string text = Save("plane.pvp");
    EXPECT_NE(text.find("valueTitle=\"up &#x1f4c8;\""), std::string::npos);
    EXPECT_NE(text.find("value=\"&#x1f600;\""), std::string::npos);
    ASSERT_TRUE(Open("plane.pvp")) << Utf8(document_->FailureReason());
    // Read back as one character, four bytes long in UTF-8.
    EXPECT_EQ(Utf8(document_->GetSeriesTitle(0)), "up \xf0\x9f\x93\x88");
    EXPECT_EQ(Variable(u"layout.title"), "\xf0\x9f\x98\x80");
}

TEST_F(ProjectFile, OlderFilesStillLoad) {
    // Plain bytes, a quoted data set with entities inside its cells, no version.
    WriteFile("old.pvp",
              "<chart frameSrc=\"fr\xac.cml\" valueAxisPrepender=\"&lt;b&gt;\" "
              "valueAxisThousandSeparator=\"\" width=\"500\">\n<vars>\n"
              "<singleVar name=\"__chart.legend.fontsize\" value=\"14\"/>\n"
              "<singleVar name=\"audio.autostart\" value=\"yes\"/>\n</vars>\n"
              "<dataset>\n<_labels,series_0>\n\"a&quot;b\",\"1,5\"\n\"x&#x0a;y\",\n</dataset>\n"
              "<series>\n<singleseries valueColumn=\"series_0\"/>\n"
              "<singleseries elementSrc=\"line.cml\"/>\n</series>\n"
              "<colors>\n<color value=\"#010203\"/>\n<color value=\"nope\"/>\n</colors>\n"
              "</chart>\n<chart height=\"100\"/>");
    ASSERT_TRUE(Open("old.pvp")) << Utf8(document_->FailureReason());
    ChartDocument& d = *document_;
    // The lone byte 0xAC is not UTF-8. It is read as Windows-1252, where it is U+00AC, which gives
    // C2 AC in UTF-8.
    EXPECT_EQ(Utf8(d.GetFrameSrc()), "fr\xc2\xac.cml");
    EXPECT_EQ(Utf8(d.GetPrefix()), "<b>");
    // An empty attribute means no separator and is not replaced by the default comma.
    EXPECT_EQ(d.GetThousandsSeparator(), 0);
    EXPECT_EQ(d.GetChartWidth(), 500u);
    EXPECT_EQ(d.GetChartHeight(), 100u);  // the second chart element wins
    // The line break inside the second label is an entity, so it does not start a third row.
    EXPECT_EQ(d.GetRowCount(), 2);
    EXPECT_EQ(Utf8(session_->GetDataSetItem(u"__ds", u"_labels", 0)), "a\"b");
    // The comma is inside quotes and does not split the cell.
    EXPECT_EQ(Utf8(session_->GetDataSetItem(u"__ds", u"series_0", 0)), "1,5");
    EXPECT_EQ(Utf8(session_->GetDataSetItem(u"__ds", u"_labels", 1)), "x\ny");
    // The six chart font variables are zeroed once, before the first variable.
    EXPECT_EQ(Variable(u"__chart.legend.fontsize"), "14");
    // Not named in the file, yet defined as 0.
    EXPECT_EQ(Variable(u"__chart.frame.fontcolor"), "0");
    int autostart = 0;
    d.GetAudioFile(&autostart);
    // "yes" counts as on; a later test shows that "maybe" counts as off.
    EXPECT_EQ(autostart, 1);
    ASSERT_EQ(d.GetSeriesCount(), 2u);
    // A series without an element file gets bar.cml.
    EXPECT_EQ(Utf8(d.GetSeries(0)->elementSrc), "bar.cml");
    EXPECT_EQ(Utf8(d.GetSeries(1)->elementSrc), "line.cml");
    // The value "nope" is no colour and is dropped, which leaves one of the two.
    EXPECT_EQ(d.ElementColors().size(), 1u);
    // The data set is written back in the engine's own form: one line per row.
    const std::string text = d.WriteProject(nullptr);
    // The angle brackets around the column names are now entities, and the missing last cell is
    // written as an empty quoted one.
    EXPECT_NE(text.find("<dataset>\n&lt;_labels,series_0&gt;\n\"a&quot;b\",\"1,5\"\n"
                        "\"x&#x0a;y\",\"\"\n</dataset>"),
              std::string::npos)
        << text;
}

// A file that is UTF-8 but for a few bytes reads as UTF-8 with U+FFFD for each of them, so that
// the other names keep their letters; one without well-formed UTF-8 reads as Windows-1252, as
// older files were written. Either way a warning names the first bad byte, with every movie
// until another project is read.
TEST_F(ProjectFile, BytesThatAreNotUtf8AreNamedAndReadAsTheRestOfTheFile) {
    const auto project = [](const std::string& labels, const std::string& lineEnd = "\n") {
        std::string text =
            "<chart version=\"1\" indepColumn=\"_labels\">\n<dataset>\n"
            "&lt;_labels,series_0&gt;\n" +
            labels +
            "</dataset>\n<series>\n<singleseries valueColumn=\"series_0\"/>\n"
            "</series>\n</chart>\n";
        // Turns each line feed into the given line end. Stepping on by the length of what was put
        // in is needed, as the new text ends in a line feed that would otherwise be found again.
        // For plain "\n" the condition ends the loop at once.
        for (std::size_t at = 0; lineEnd != "\n" && (at = text.find('\n', at)) != text.npos;
             at += lineEnd.size()) {
            text.replace(at, 1, lineEnd);
        }
        return text;
    };
    const std::string utf8 = "\"\xC3\x8Ele-de-France\",1\n\"Baden-W\xC3\xBCrttemberg\",2\n";
    const std::string asRead = "\xC3\x8Ele-de-France|Baden-W\xC3\xBCrttemberg";
    const struct {
        const char* name;
        std::string bytes;
        std::string labels;  // as read, joined by '|'
        std::string warning;
    } cases[] = {
        {"utf-8 but one byte", project(utf8 + "\"Bad\xFF\",3\n"), asRead + "|Bad\xEF\xBF\xBD",
         "Line 6, column 5 of the project file holds the byte 0xFF, which is not UTF-8: the file "
         "is read as UTF-8 with that byte shown as '\xEF\xBF\xBD'"},
        {"the same with CR LF", project(utf8 + "\"Bad\xFF\",3\n", "\r\n"),
         asRead + "|Bad\xEF\xBF\xBD",
         "Line 6, column 5 of the project file holds the byte 0xFF, which is not UTF-8: the file "
         "is read as UTF-8 with that byte shown as '\xEF\xBF\xBD'"},
        {"a mark, a cut letter and one at the end",
         "\xEF\xBB\xBF" + project("\"W\xC3\",3\n") + "\xE2\x82", "W\xEF\xBF\xBD",
         "Line 4, column 3 of the project file holds the byte 0xC3, which is not UTF-8, nor are 2 "
         "more bytes of the file: it is read as UTF-8 with each of them shown as '\xEF\xBF\xBD'"},
        {"windows-1252", project("\"\xCEle-de-France\",1\n\"Baden-W\xFCrttemberg\",2\n"), asRead,
         "Line 4, column 2 of the project file holds the byte 0xCE, which is not UTF-8: the file "
         "is read as Windows-1252"},
        {"utf-8", project(utf8), asRead, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("bytes.pvp", c.bytes);
        ASSERT_TRUE(Open("bytes.pvp")) << Utf8(document_->FailureReason());
        std::string labels;
        for (std::int32_t row = 0; row < document_->GetRowCount(); ++row)
            labels += (row > 0 ? "|" : "") + Utf8(document_->GetLabel(row));
        EXPECT_EQ(labels, c.labels);
        std::string warnings;
        for (const std::u16string& warning : document_->ReadWarnings()) warnings += Utf8(warning);
        EXPECT_EQ(warnings, c.warning);
        // Builds a movie so that the warnings reach its messages, which must hold the same text as
        // ReadWarnings().
        Markup();
        warnings.clear();
        for (const quenvar::MessageRecord& message : session_->GetCompileState().Messages())
            warnings += Utf8(message.text);
        EXPECT_EQ(warnings, c.warning);
    }
}

TEST_F(ProjectFile, ReadingClearsTheLayoutAndSoundFirst) {
    ChartDocument& d = *document_;
    d.SetLayout(u"x.mml", 100, 100, 1);
    d.SetAudioFile(u"a.mp3");
    ASSERT_TRUE(d.LoadProjectText(
        "<chart><vars><singleVar name=\"audio.autostart\" value=\"maybe\"/></vars></chart>"));
    EXPECT_TRUE(d.GetLayout().empty());
    // Starts at 1, so the 0 below shows that the call sets it even though it returns no file.
    int autostart = 1;
    EXPECT_EQ(d.GetAudioFile(&autostart), nullptr);
    EXPECT_EQ(autostart, 0);
}

TEST_F(ProjectFile, RefusedFilesChangeNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    FillDocument();
    // A complete project, so that its first half is a real file cut short and the locked file
    // fails for its permissions only.
    const std::string whole = document_->WriteProject(nullptr);
    // Each reason is a part of the message to look for. The picture is built with an explicit
    // length of 16, because its zero bytes would otherwise end the string early. A version that is
    // not a number is refused like a newer one.
    const Case cases[] = {
        {"empty.pvp", "", "empty"},
        {"blank.pvp", " \n", "empty"},
        {"picture.pvp", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a chart project"},
        {"zeros.pvp", std::string(4096, '\0'), "not a chart project (it holds binary data)"},
        {"text.pvp", "hello", "not a chart project"},
        {"half.pvp", whole.substr(0, whole.size() / 2), "cut short"},
        {"newer.pvp", "<chart version=\"2\"></chart>", "newer version"},
        {"unknown.pvp", "<chart version=\"x\"></chart>", "newer version"},
    };
    for (const Case& c : cases) {
        WriteFile(c.name, c.bytes);
        document_->Reset();
        // A mark set before each attempt: if a refused load had reset or half filled the document,
        // this name would be gone.
        document_->SetFrameSrc(u"kept.cml");
        EXPECT_FALSE(document_->LoadProjectFile(Wide((dir_ / c.name).string()).c_str())) << c.name;
        EXPECT_NE(Utf8(document_->FailureReason()).find(c.reason), std::string::npos)
            << c.name << ": " << Utf8(document_->FailureReason());
        EXPECT_EQ(Utf8(document_->GetFrameSrc()), "kept.cml");
        // As a C string the bytes end at the first zero, so the file of zeros arrives here as an
        // empty text; it has to be refused as well.
        EXPECT_FALSE(document_->LoadProjectText(c.bytes.c_str())) << c.name;
    }
    // The system's reason: missing, a folder, not readable by this user.
    WriteFile("locked.pvp", whole);
    // Taking all permissions away matters only to a user whom file modes bind, hence the object
    // declared next, which stays in force to the end of the test.
    std::filesystem::permissions(dir_ / "locked.pvp", std::filesystem::perms::none);
    const quenvar_tests::WithoutFileOverrides ordinaryUser;
    // The empty name joined to the folder gives the folder itself, which is the "Is a directory"
    // case.
    for (const auto& [name, reason] :
         {std::pair{"missing.pvp", "No such file or directory"}, std::pair{"", "Is a directory"},
          std::pair{"locked.pvp", "Permission denied"}}) {
        // Where modes still do not bind the user, the locked file can be opened and its case would
        // prove nothing.
        if (std::string(name) == "locked.pvp" && !quenvar_tests::FileModesHold()) continue;
        EXPECT_FALSE(document_->LoadProjectFile(Wide((dir_ / name).string()).c_str()));
        EXPECT_EQ(Utf8(document_->FailureReason()),
                  std::string("the file cannot be read: ") + reason);
    }
}

// The sound as the project file names it: from the project's folder when it lies there or
// below, whole anywhere else.
TEST(ProjectSound, NamedFromTheProjectsFolderWhenItLiesThere) {
    // A shared beginning is not enough: "/pp/a.wav" starts with "/p" but lies in another folder,
    // and "/p/../x/a.wav" leaves the folder again. A doubled slash, a bare folder and an empty
    // project path also leave the sound's path whole.
    const struct {
        std::u16string_view sound, project, stored;
    } cases[] = {
        {u"/p/chart.pvp.wav", u"/p/chart.pvp", u"chart.pvp.wav"},
        {u"/p/sounds/a b.wav", u"/p/chart.pvp", u"sounds/a b.wav"},
        {u"/other/a.wav", u"/p/chart.pvp", u"/other/a.wav"},
        {u"/pp/a.wav", u"/p/chart.pvp", u"/pp/a.wav"},
        {u"/p/../x/a.wav", u"/p/chart.pvp", u"/p/../x/a.wav"},
        {u"/p//a.wav", u"/p/chart.pvp", u"/p//a.wav"},
        {u"a.wav", u"/p/chart.pvp", u"a.wav"},
        {u"http://h/a.mp3", u"/p/chart.pvp", u"http://h/a.mp3"},
        {u"/p/a.wav", u"", u"/p/a.wav"},
        {u"/p/", u"/p/chart.pvp", u"/p/"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectSoundPath(c.sound, c.project), c.stored);
}

// The project's folder is the folder itself, not its name: a project opened through a linked
// folder names a sound chosen by the real path (and the other way round) from its folder.
TEST_F(ProjectFile, ASoundInTheProjectsFolderByAnotherNameIsNamedFromIt) {
    namespace fs = std::filesystem;
    const fs::path real = dir_ / "real";
    fs::create_directories(real / "sounds");
    fs::create_directories(dir_ / "elsewhere");
    // From here on the same folder has two names, real and link.
    fs::create_directory_symlink(real, dir_ / "link");
    const auto stored = [](const fs::path& sound, const fs::path& project) {
        return Utf8(ProjectSoundPath(sound.u16string(), project.u16string()));
    };
    // As texts the two folders differ, so this holds only if they are compared as folders on disk.
    // The sound itself does not exist; only the folders were made.
    EXPECT_EQ(stored(real / "take.wav", dir_ / "link/chart.pvp"), "take.wav");
    EXPECT_EQ(stored(dir_ / "link/sounds/take.wav", real / "chart.pvp"), "sounds/take.wav");
    // The folder also has to be recognised from a sound that lies one level below it.
    EXPECT_EQ(stored(real / "sounds/take.wav", dir_ / "link/chart.pvp"), "sounds/take.wav");
    // Another folder, and one that only goes through the project's, stay whole.
    EXPECT_EQ(stored(dir_ / "elsewhere/take.wav", dir_ / "link/chart.pvp"),
              (dir_ / "elsewhere/take.wav").string());
    EXPECT_EQ(stored(real / "../elsewhere/take.wav", dir_ / "link/chart.pvp"),
              (real / "../elsewhere/take.wav").string());
}

TEST_F(ProjectFile, FailedSaveKeepsTheOldFile) {
    WriteFile("keep.pvp", "<chart></chart>");
    // The filled project is far longer than the 100 bytes allowed below, so its save has to fail
    // part of the way.
    FillDocument();
    const std::string before = ReadFile(dir_ / "keep.pvp");
    // By default this signal ends the process when a write passes the size limit. Ignored, the
    // write fails with an error that the document can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, as a process without privileges could not raise the hard one
    // again.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, since the limit holds for the whole process and must
    // be lifted before the test writes anything else.
    const char* written = document_->WriteProject(Wide((dir_ / "keep.pvp").string()).c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(written, nullptr);
    EXPECT_NE(Utf8(document_->FailureReason()).find("cannot write"), std::string::npos)
        << Utf8(document_->FailureReason());
    EXPECT_EQ(ReadFile(dir_ / "keep.pvp"), before);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
    // Only keep.pvp is left: the failed save leaves no partly written file beside it.
    EXPECT_EQ(files, 1);
    // A folder that does not exist is a failure with a reason too.
    EXPECT_EQ(document_->WriteProject(Wide((dir_ / "no/such.pvp").string()).c_str()), nullptr);
    EXPECT_FALSE(document_->FailureReason().empty());
}

}  // namespace
}  // namespace plotvane
