// The main window as the user meets it: tabs, undo state, the live preview and what it says of
// a chart that cannot be made whole, links and help.
#include "app/window/main_window.h"

#include <sys/resource.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/html/helpfrm.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "app/dialogs/colour_pairs.h"
#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/start_dialogs.h"
#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/window/chart_messages_dialog.h"
#include "app/window/kv_grid.h"
#include "app/window/main_app.h"
#include "app/window/swf_preview_panel.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"
#include "tests/support/swf_tools.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using testing::FakePlayer;
using testing::GuiTest;

class MainWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder", wxDefaultPosition,
                                      wxSize(690, 680));
        window_->Show();
        window_->m_previewReady = true;
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
        testing::Pump(50);
    }
    wxString Status() const { return window_->m_statusBar->GetStatusText(0); }
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        window_->GetEventHandler()->ProcessEvent(event);
    }

    MainWindowClass* window_ = nullptr;
};

TEST_F(MainWindowTest, TabsSwapTheirPicturesAndShowTheirHelp) {
    wxNotebook* notebook = window_->m_notebook;
    ASSERT_EQ(notebook->GetPageCount(), 6u);
    // At start the open tab is highlighted and no help is shown.
    EXPECT_EQ(notebook->GetPageImage(0), 6);
    EXPECT_EQ(notebook->GetPageImage(1), 1);
    EXPECT_EQ(Status(), "");

    notebook->SetSelection(2);
    EXPECT_EQ(notebook->GetPageImage(0), 0);
    EXPECT_EQ(notebook->GetPageImage(2), 8);
    EXPECT_EQ(Status(), " Axes Tab: Select the style and color for the chart axis and background.");
    notebook->SetSelection(5);
    EXPECT_EQ(notebook->GetPageImage(2), 2);
    EXPECT_EQ(notebook->GetPageImage(5), 11);
    EXPECT_EQ(Status(), " Publish Tab: Publish the complete chart to several file formats.");
}

TEST_F(MainWindowTest, UndoAndRedoAreGreyedWithoutASnapshot) {
    wxMenuBar* bar = window_->GetMenuBar();
    window_->UpdateWindowUI();
    EXPECT_FALSE(bar->IsEnabled(kIdUndo));
    EXPECT_FALSE(bar->IsEnabled(kIdRedo));
    window_->m_undoText = "<chart/>";
    window_->UpdateWindowUI();
    EXPECT_TRUE(bar->IsEnabled(kIdUndo));
    EXPECT_FALSE(bar->IsEnabled(kIdRedo));
}

TEST_F(MainWindowTest, InterfaceStartsAsSpecified) {
    EXPECT_EQ(window_->m_paletteList->GetItemCount(), 16);
    // At least 600 x 550, more where the controls need it at the toolkit's font.
    EXPECT_GE(window_->GetMinSize().x, 600);
    EXPECT_GE(window_->GetMinSize().y, 550);
    EXPECT_EQ(window_->m_valueLabelsChoice->GetStringSelection(), "Display Labels");
    EXPECT_EQ(window_->m_precisionChoice->GetCount(), 11u);
    EXPECT_EQ(window_->m_applyStyleChoice->GetStringSelection(), "All Series");
    EXPECT_TRUE(window_->GetMenuBar()->IsChecked(kIdDisplayValueLabels));
    EXPECT_EQ(window_->m_grid->GetNumberRows(), 5);
    EXPECT_EQ(window_->m_grid->GetColLabelValue(1), "Link");
    // The catalogue fills the lists; series types carry a leading blank, axes types do not.
    ASSERT_GT(window_->m_seriesTypeList->GetItemCount(), 0);
    EXPECT_TRUE(window_->m_seriesTypeList->GetItemText(0).StartsWith(" "));
    ASSERT_GT(window_->m_axesTypeList->GetItemCount(), 0);
    EXPECT_FALSE(window_->m_axesTypeList->GetItemText(0).StartsWith(" "));
    // Sub-types come in their fixed order, whatever the catalogue's.
    wxArrayString subTypes = window_->m_subTypeChoice->GetStrings();
    const wxString order[] = {"Clustered", "Stacked", "Stacked 100%"};
    size_t next = 0;
    for (const wxString& name : subTypes) {
        while (next < 3 && order[next] != name) ++next;
        EXPECT_LT(next, 3u) << name;
    }
    EXPECT_TRUE(window_->GetIcons().GetIcon(wxSize(32, 32)).IsOk());
    EXPECT_TRUE(window_->GetIcons().GetIcon(wxSize(16, 16)).IsOk());
}

TEST_F(MainWindowTest, DroppingFilesOpensTheFirstOnly) {
    ProjectDropTarget target(window_);
    window_->m_modified = false;  // nothing to ask about before the open
    EXPECT_FALSE(target.OnDropFiles(0, 0, wxArrayString()));
    // Projects are ".pvp" files: copies of the sample and the blank project.
    const fs::path sample = fs::path(QV_TEST_TMP) / "dropped-sample.pvp";
    const fs::path blank = fs::path(QV_TEST_TMP) / "dropped-blank.pvp";
    fs::create_directories(sample.parent_path());
    fs::copy_file(QV_BIN_DIR "/Sample.np", sample, fs::copy_options::overwrite_existing);
    fs::copy_file(QV_BIN_DIR "/New.np", blank, fs::copy_options::overwrite_existing);
    wxArrayString files;
    files.Add(sample.string());
    files.Add(blank.string());
    EXPECT_TRUE(target.OnDropFiles(0, 0, files));
    EXPECT_EQ(window_->m_projectPath, sample.string());
    EXPECT_GE(window_->m_document->GetSeriesCount(), 2u);
    // The project's chart is in the preview.
    EXPECT_GT(fs::file_size(window_->PreviewFilePath().ToStdString()), 1000u);
}

class PreviewTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (IsSkipped()) return;
        window_->UsePreviewPlayer(&player_);
        fs::remove(Preview());
    }
    fs::path Preview() const { return window_->PreviewFilePath().ToStdString(); }
    FakePlayer player_;
};

TEST_F(PreviewTest, RefreshWritesTheMovieAndReloadsThePlayer) {
    window_->m_modified = false;
    ASSERT_EQ(window_->RefreshPreview(), 1);
    ASSERT_TRUE(fs::exists(Preview()));
    std::ifstream movie(Preview(), std::ios::binary);
    std::string signature(3, '\0');
    movie.read(signature.data(), 3);
    EXPECT_TRUE(signature == "FWS" || signature == "CWS") << signature;
    EXPECT_TRUE(window_->m_modified);
    const std::vector<std::string> expected = {"0:dummy.swf", "0:" + Preview().string()};
    EXPECT_EQ(player_.loads, expected);
    // The preview lies in this process's private folder.
    EXPECT_EQ(Preview().parent_path(), fs::path(wxGetApp().TempDirectory().ToStdString()));
    EXPECT_EQ(Preview().filename(), "out.swf");

    // Ctrl+R regenerates with every feature and rewrites the file.
    fs::remove(Preview());
    player_.loads.clear();
    const wxMenuItem* item = window_->GetMenuBar()->FindItem(kIdPreview);
    ASSERT_NE(item, nullptr);
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    ASSERT_TRUE(accel);
    EXPECT_EQ(accel->ToString(), "Ctrl+R");
    window_->m_document->SetFeatureFlags(4);
    Command(kIdPreview);
    EXPECT_EQ(window_->m_document->GetFeatureFlags(), kFeatureAll);
    EXPECT_TRUE(fs::exists(Preview()));
    EXPECT_EQ(player_.loads.size(), 2u);
}

// Answers Resize Chart with 400 x 300.
class ResizeTo400By300 : public wxExpectModalBase<chartOptionsDialog, ResizeTo400By300> {
protected:
    int OnInvoked(chartOptionsDialog* dialog) const override {
        dialog->SetWidth(400);
        dialog->SetHeight(300);
        return wxID_OK;
    }
};

// The movie follows the chart's size unless a layout keeps a size of its own; then the user is
// told why the preview keeps its size.
TEST_F(PreviewTest, AResizedChartInAFixedLayoutIsToldSo) {
    ChartDocument& document = *window_->m_document;
    for (const bool fixed : {false, true}) {
        document.SetLayout(fixed ? u"presentation.mml" : u"plain.mml", fixed ? 800 : 0,
                           fixed ? 600 : 0, 0);
        window_->SetStatus("");
        wxTEST_DIALOG(EXPECT_TRUE(window_->ResizeChart()), ResizeTo400By300());
        std::uint32_t width = 0, height = 0;
        document.GetMovieSize(width, height);
        EXPECT_EQ(width, fixed ? 800u : 400u);
        EXPECT_EQ(height, fixed ? 600u : 300u);
        EXPECT_EQ(Status(), fixed ? "The layout keeps its size of 800 x 600: the chart is fitted "
                                    "into it"
                                  : "");
    }
}

TEST_F(PreviewTest, SwitchedOffOrNotReadyNothingChanges) {
    const struct {
        bool ui, refresh, ready;
        int result;
    } cases[] = {
        {false, true, true, 1},
        {true, false, true, 1},
        {true, true, false, 0},
    };
    for (const auto& c : cases) {
        window_->m_uiEventsEnabled = c.ui;
        window_->m_previewRefreshEnabled = c.refresh;
        window_->m_previewReady = c.ready;
        window_->m_modified = false;
        EXPECT_EQ(window_->RefreshPreview(), c.result);
        EXPECT_FALSE(window_->m_modified);
        EXPECT_FALSE(fs::exists(Preview()));
        EXPECT_TRUE(player_.loads.empty());
    }
}

// Chart Messages lists every message of the last compile.
class ExpectChartMessages : public wxExpectModalBase<ChartMessagesDialog, ExpectChartMessages> {
public:
    explicit ExpectChartMessages(std::string* text) : text_(text) {}

protected:
    int OnInvoked(ChartMessagesDialog* dialog) const override {
        *text_ = dialog->Text()->GetValue().utf8_string();
        return wxID_OK;
    }

private:
    std::string* text_;
};

// The temporary folder gone or full: no movie, the player keeps what it shows, and the status
// bar and Chart Messages say why in place of the compile's verdict, until a movie is written
// again.
TEST_F(PreviewTest, AFolderThatCannotBeWrittenKeepsTheOldMovieAndSaysWhy) {
    ASSERT_EQ(window_->RefreshPreview(), 1);
    player_.loads.clear();
    const fs::path folder = Preview().parent_path();
    const fs::path aside = folder.string() + ".aside";
    const std::string said = "The preview cannot be shown: the temporary folder '" +
                             folder.string() + "' cannot take the chart's movie: ";
    const auto gone = [&] {
        fs::rename(folder, aside);
        const int result = window_->RefreshPreview();
        fs::rename(aside, folder);
        return result;
    };
    const auto full = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Not even the movie's header fits.
        small.rlim_cur = 8;
        setrlimit(RLIMIT_FSIZE, &small);
        const int result = window_->RefreshPreview();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_DFL);
        return result;
    };
    for (const auto& [refresh, reason] :
         {std::pair<std::function<int()>, std::string>{gone, "No such file or directory"},
          std::pair<std::function<int()>, std::string>{full, "File too large"}}) {
        SCOPED_TRACE(reason);
        EXPECT_EQ(refresh(), 0);
        EXPECT_TRUE(player_.loads.empty());
        EXPECT_EQ(Status().utf8_string(), said + reason);
        std::string listed;
        wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
        EXPECT_NE(listed.find("Error: " + said + reason), std::string::npos) << listed;
    }
    ASSERT_EQ(window_->RefreshPreview(), 1);
    EXPECT_EQ(Status(), "");
}

// Counts, per colour, the pixels within a small distance of it.
std::vector<double> ColourShares(const wxImage& image, const std::vector<wxColour>& colours) {
    std::vector<double> counts(colours.size(), 0.0);
    double total = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            for (size_t i = 0; i < colours.size(); ++i) {
                const int dr = image.GetRed(x, y) - colours[i].Red();
                const int dg = image.GetGreen(x, y) - colours[i].Green();
                const int db = image.GetBlue(x, y) - colours[i].Blue();
                if (dr * dr + dg * dg + db * db < 24 * 24) {
                    counts[i] += 1;
                    total += 1;
                }
            }
        }
    }
    for (double& count : counts) count = total > 0 ? count / total : 0;
    return counts;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sample project with one piece of its text replaced.
std::string SampleWith(const std::string& from, const std::string& to) {
    std::string text = ReadBytes(fs::path(QV_BIN_DIR) / "Sample.np");
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A PCM WAV file of a tenth of a second of silence.
std::string SilentWav() {
    const auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    const std::uint32_t samples = 2205, dataBytes = samples * 2;
    return "RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2) + "data" + le(dataBytes, 4) +
           std::string(dataBytes, '\0');
}

// A chart that cannot be made whole, and a sound that cannot go into the movie, are told in the
// window in place of a success text, naming the file or value at fault; the project keeps what
// it was opened with.
class ChartFailures : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        if (IsSkipped()) return;
        scratch_ = testing::ScratchFolder("chart_failures");
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = scratch_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    bool Open(const fs::path& path) { return window_->OpenProject(path.string(), false); }

    fs::path scratch_;
};

TEST_F(ChartFailures, AChartThatCannotBeMadeWholeSaysWhyInPlaceOfSuccess) {
    const struct {
        const char* name;
        std::string from, to;
        const char* named;  // the file or value at fault, as the status names it
    } cases[] = {
        {"an element file that is missing",
         "elementSrc=\"bar.cml\" element=\"element,valuelabel,link,tooltip,\" "
         "valueColumn=\"series_1\"",
         "elementSrc=\"radar.cml\" element=\"element,valuelabel,link,tooltip,\" "
         "valueColumn=\"series_1\"",
         "radar.cml'"},
        {"an animation that is missing", "pluginSrc=\"grow.cml\"", "pluginSrc=\"nothere.cml\"",
         "nothere.cml'"},
        {"an unknown chart type", "metatype=\"cluster\"", "metatype=\"spiral\"",
         "Unknown metatype 'spiral'"},
        {"a layout that is missing", "layoutSrc=\"presentation.mml\"", "layoutSrc=\"nothere.mml\"",
         "Could not access 'nothere.mml'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(Write("broken.pvp", SampleWith(c.from, c.to))));
        EXPECT_TRUE(Status().StartsWith("Chart error: ")) << Status();
        EXPECT_NE(Status().utf8_string().find(c.named), std::string::npos) << Status();
        std::string listed;
        wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
        EXPECT_NE(listed.find("Error: "), std::string::npos) << listed;
        EXPECT_NE(listed.find(c.named), std::string::npos) << listed;
    }
    // A whole chart says so.
    ASSERT_TRUE(Open(fs::path(QV_BIN_DIR) / "Sample.np"));
    EXPECT_EQ(Status(), "Project successfully opened");
}

// A layout that cannot be found is kept, and saved again, until the user chooses another; then
// the error goes from the status bar and the list.
TEST_F(ChartFailures, AnAttributeThatCouldNotBeUsedIsSavedAgain) {
    const fs::path project = Write(
        "layout.pvp", SampleWith("layoutSrc=\"presentation.mml\"", "layoutSrc=\"nothere.mml\""));
    ASSERT_TRUE(Open(project));
    ASSERT_TRUE(window_->SaveProject());
    EXPECT_NE(ReadBytes(project).find("layoutSrc=\"nothere.mml\""), std::string::npos);
    window_->RefreshPreview();
    EXPECT_TRUE(Status().StartsWith("Chart error: ")) << Status();

    window_->m_document->SetLayout(u"plain.mml", 0, 0, 0);
    window_->RefreshPreview();
    EXPECT_EQ(Status(), "");
    std::string listed;
    wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
    EXPECT_EQ(listed, "The chart was made without errors or warnings.");
    ASSERT_TRUE(window_->SaveProject());
    EXPECT_NE(ReadBytes(project).find("layoutSrc=\"plain.mml\""), std::string::npos);
}

// A project holding a layout number that is no number is drawn with the property's default, and
// Chart Messages names the property and the value instead of saying all went well.
TEST_F(ChartFailures, ALayoutNumberThatIsNoNumberIsListedWithItsDefault) {
    ASSERT_TRUE(Open(Write("size.pvp", SampleWith("name=\"layout.titlesize\" value=\"28\"",
                                                  "name=\"layout.titlesize\" value=\"40,5\""))));
    std::string listed;
    wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
    EXPECT_NE(listed.find("The layout's 'Size' (layout.titlesize) is '40,5', which is not a "
                          "number: its default 28 is used"),
              std::string::npos)
        << listed;
    EXPECT_EQ(listed.find("without errors"), std::string::npos) << listed;
}

// A cell whose comma the chart leaves out is named in Chart Messages, with the number drawn.
TEST_F(ChartFailures, ACellWhoseCommaIsLeftOutIsListed) {
    // Cells quoted as the program writes them.
    const std::string quote = "\x1f";
    ASSERT_TRUE(
        Open(Write("comma.pvp", SampleWith(quote + "140" + quote, quote + "14,5" + quote))));
    EXPECT_EQ(Status(), "Project successfully opened");
    std::string listed;
    wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
    EXPECT_NE(listed.find("Warning: Cell '14,5' (row 2 '2023', series 1 'North') is read as 145: "),
              std::string::npos)
        << listed;
}

// A project file that is UTF-8 but for a byte keeps its letters, that byte shown as U+FFFD, and
// says where the byte is in the status bar, in place of the success, and in Chart Messages.
TEST_F(ChartFailures, BytesThatAreNotUtf8AreSaidWhenTheProjectOpens) {
    ASSERT_TRUE(Open(Write("bytes.pvp", SampleWith("\"West\"", "\"W\xC3\xA9st \xFF\""))));
    EXPECT_TRUE(Status().StartsWith("Project opened with a warning: Line ")) << Status();
    EXPECT_NE(Status().utf8_string().find(" holds the byte 0xFF, which is not UTF-8: the file is "
                                          "read as UTF-8 with that byte shown as '\xEF\xBF\xBD'"),
              std::string::npos)
        << Status();
    EXPECT_EQ(window_->m_grid->GetColLabelValue(2).utf8_string(), "W\xC3\xA9st \xEF\xBF\xBD");
    std::string listed;
    wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
    EXPECT_NE(listed.find("Warning: Line "), std::string::npos) << listed;
}

TEST_F(ChartFailures, OpenAudioTakesOnlySoundItCanDecode) {
    ASSERT_TRUE(Open(fs::path(QV_BIN_DIR) / "Sample.np"));
    const fs::path text = Write("notes.wav", "These are words, not sound.\n");
    EXPECT_FALSE(window_->AddAudioFile(text.string()));
    EXPECT_TRUE(Status().StartsWith("The audio file was not added: ")) << Status();
    EXPECT_NE(Status().utf8_string().find("notes.wav'"), std::string::npos) << Status();
    EXPECT_EQ(window_->m_document->GetAudioFile(), nullptr);

    const fs::path sound = Write("silence.wav", SilentWav());
    EXPECT_TRUE(window_->AddAudioFile(sound.string()));
    EXPECT_EQ(Status(), "Audio added to chart");
    ASSERT_NE(window_->m_document->GetAudioFile(), nullptr);
    EXPECT_EQ(FromU16(window_->m_document->GetAudioFile()), sound.string());
}

TEST_F(ChartFailures, AProjectWhoseSoundIsGoneSaysSoOnOpen) {
    const fs::path project = Write(
        "gone.pvp",
        SampleWith("<vars>\n", "<vars>\n<singleVar name=\"audio.src\" value=\"gone.wav\"/>\n"));
    ASSERT_TRUE(Open(project));
    EXPECT_TRUE(Status().StartsWith("Chart error: ")) << Status();
    EXPECT_NE(Status().utf8_string().find("gone.wav'"), std::string::npos) << Status();
}

// Letters the chart's font lacks are a warning in the status bar and in Chart Messages; the
// chart is still made, and an error still goes first.
TEST_F(ChartFailures, LettersTheFontLacksAreAWarning) {
    std::string project = SampleWith(
        "\x1F"
        "2022\x1F",
        "\x1F東京\x1F");
    for (const auto& [from, to] : {std::pair{"\x1F"
                                             "2023\x1F",
                                             "\x1F大阪\x1F"},
                                   {"fontSize=", "font=\"Bitstream Vera Sans\" fontSize="}}) {
        project.replace(project.find(from), std::string(from).size(), to);
    }
    const std::string warning =
        "The font 'Bitstream Vera Sans' has no letters for '東京大阪'; pick another font";
    ASSERT_TRUE(Open(Write("cjk.pvp", project)));
    EXPECT_EQ(Status().utf8_string(), "Chart warning: " + warning);
    EXPECT_GT(fs::file_size(window_->PreviewFilePath().ToStdString()), 0u);
    std::string listed;
    wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
    EXPECT_EQ(listed, "Warning: " + warning + "\n");

    const std::string layout = "layoutSrc=\"presentation.mml\"";
    project.replace(project.find(layout), layout.size(), "layoutSrc=\"nothere.mml\"");
    ASSERT_TRUE(Open(Write("cjk.pvp", project)));
    EXPECT_TRUE(Status().StartsWith("Chart error: ")) << Status();
    wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
    EXPECT_NE(listed.find("Warning: " + warning), std::string::npos) << listed;
}

TEST_F(MainWindowTest, TheSampleProjectsPreviewShowsItsSeriesAsTheRealPlayerDoes) {
    if (!quenvar::swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    auto* panel = dynamic_cast<SwfPreviewPanel*>(window_->m_player);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(window_->m_document->LoadProjectFile(u"" QV_BIN_DIR "/Sample.np"));
    // The ordinary edit road: no animation, so every frame shows the whole chart.
    window_->m_document->SetFeatureFlags(4);
    ASSERT_EQ(window_->RefreshPreview(), 1);
    ASSERT_TRUE(panel->HasMovie());
    panel->Stop();
    const wxImage ours = panel->RenderCurrentFrame(wxSize(400, 300));

    const fs::path theirs = testing::ScratchFolder("sample_preview") / "theirs.png";
    int status = 0;
    quenvar::swf_tools::RunPlayer(window_->PreviewFilePath().ToStdString() + " " + theirs.string() +
                                      " --width 400 --height 300",
                                  &status);
    ASSERT_EQ(status, 0);
    wxImage real;
    ASSERT_TRUE(real.LoadFile(theirs.string(), wxBITMAP_TYPE_PNG));

    std::vector<wxColour> colours;
    for (size_t i = 0; i < window_->m_document->GetSeriesCount(); ++i) {
        colours.emplace_back(window_->m_document->GetColorRed(i),
                             window_->m_document->GetColorGreen(i),
                             window_->m_document->GetColorBlue(i));
    }
    ASSERT_GE(colours.size(), 2u);
    const std::vector<double> mine = ColourShares(ours, colours);
    const std::vector<double> player = ColourShares(real, colours);
    for (size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(player[i], 0.02);
        EXPECT_NEAR(mine[i], player[i], 0.05);
    }
}

// Processor time of this process (user and system) in seconds.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs an event loop until `done` holds or the time is up; whether it held. Unlike yielding it
// ends on time while events keep coming (a preview drawing all the time).
bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    wxGUIEventLoop loop;
    const auto end = std::chrono::steady_clock::now() + limit;
    bool held = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        held = done();
        if (held || std::chrono::steady_clock::now() > end) loop.Exit();
    });
    check.Start(50);
    loop.Run();
    return held;
}

// Counts a window's paints while it lives.
class PaintCounter : public wxEvtHandler {
public:
    explicit PaintCounter(wxWindow& window) : window_(window) {
        window_.Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
    }
    ~PaintCounter() override { window_.Unbind(wxEVT_PAINT, &PaintCounter::OnPaint, this); }
    int Count() const { return count_; }

private:
    void OnPaint(wxPaintEvent& event) {
        ++count_;
        event.Skip();
    }

    wxWindow& window_;
    int count_ = 0;
};

// A large chart idles like a small one: once its preview's movie is still, nothing is played
// or drawn and the window takes no processor time until the next change.
TEST_F(MainWindowTest, AStillPreviewOfAThousandPastedRowsTakesNoProcessorTime) {
    // The window redraws once when the window manager gives it the focus: let that pass first.
    ASSERT_TRUE(testing::ActivateWindow(*window_));
    ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    wxString rows;
    for (int row = 0; row < 1000; ++row) {
        rows << (row * 37) % 997 << '\t' << (row * 53 + 11) % 991 << '\t' << (row * 71 + 5) % 983
             << '\r';
    }
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(rows));
    wxTheClipboard->Close();
    window_->m_grid->SetGridCursor(0, 0);
    Command(kIdPaste);
    ASSERT_EQ(window_->m_document->GetRowCount(), 1000);
    auto* panel = dynamic_cast<SwfPreviewPanel*>(window_->m_player);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->HasMovie());
    // The movie is played to its end tick by tick, as its timer plays it at any speed of the
    // machine: one still playing after two minutes' worth of ticks never rests.
    const int ticks = 120000 / std::max(panel->FrameInterval(), 1);
    for (int tick = 0; tick < ticks && panel->IsPlaying(); ++tick) panel->StepFrame();
    const bool rested = !panel->IsPlaying();
    // A preview that never rests would keep the loop of the tests that follow as busy.
    if (!rested) panel->Stop();
    ASSERT_TRUE(rested) << "the preview never came to rest";
    // Its last frame is drawn before the idling is weighed: a busy machine draws it late.
    PaintCounter paints(*panel);
    panel->Refresh(false);
    ASSERT_TRUE(RunLoopUntil([&] { return paints.Count() > 0; }, std::chrono::minutes(5)));

    const int drawn = paints.Count();
    const double before = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    RunLoopUntil([] { return false; }, std::chrono::seconds(2));
    const double used = ProcessorSeconds() - before;
    const std::chrono::duration<double> idle = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(paints.Count(), drawn);
    EXPECT_LT(used, 0.05 * idle.count())
        << used << " s of processor time in " << idle.count() << " s of idling";
}

class LinkTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (IsSkipped()) return;
        // A stub launcher first on PATH writes its arguments, one a line.
        folder_ = testing::ScratchFolder("links");
        record_ = folder_ / "arguments.txt";
        std::ofstream(folder_ / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record_.string() << "'\n";
        fs::permissions(folder_ / "xdg-open", fs::perms::owner_all);
        path_ = std::getenv("PATH");
        setenv("PATH", (folder_.string() + ":" + path_).c_str(), 1);
    }
    void TearDown() override {
        if (!path_.empty()) setenv("PATH", path_.c_str(), 1);
        if (!testing::GuiAvailable()) return;
        if (wxConfigBase* config = wxConfigBase::Get()) config->DeleteGroup("/help");
        MainWindowTest::TearDown();
    }
    std::vector<std::string> Arguments() {
        EXPECT_TRUE(testing::PumpUntil(
            [this] { return fs::exists(record_) && fs::file_size(record_) > 0; }));
        std::ifstream in(record_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        fs::remove(record_);
        return lines;
    }
    fs::path folder_, record_;
    std::string path_;
};

TEST_F(LinkTest, TheAddressIsTheLaunchersOneArgument) {
    wxConfigBase* config = wxConfigBase::Get();
    ASSERT_NE(config, nullptr);
    const std::string hostile =
        "http://example.test/a b;touch " + (folder_ / "owned").string() + "&x=$(id)";
    config->Write("/help/SUPPORT_URL", wxString(hostile));
    config->SetPath("/publishToPDF");

    Command(kIdOnlineSupport);
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"1", hostile}));
    EXPECT_FALSE(fs::exists(folder_ / "owned"));
    EXPECT_EQ(config->GetPath(), "/publishToPDF");
    config->SetPath("/");

    // Defaults are the help book's pages; the update check adds the version.
    Command(kIdCheckForNewVersion);
    const std::vector<std::string> update = Arguments();
    ASSERT_EQ(update.size(), 2u);
    EXPECT_EQ(update[1], "file://" + wxGetApp().AppDirectory().ToStdString() +
                             "/help/updates.html?from=app&version=1.0.130");
    const std::pair<int, const char*> pages[] = {{kIdProductHome, "/help/home.html"},
                                                 {kIdMakerHome, "/help/maker.html"}};
    for (const auto& [id, page] : pages) {
        Command(id);
        const std::vector<std::string> arguments = Arguments();
        ASSERT_EQ(arguments.size(), 2u);
        EXPECT_EQ(arguments[1], "file://" + wxGetApp().AppDirectory().ToStdString() + page);
    }
    // An installation folder whose name is not text is addressed by its bytes.
    const wxString installed = wxGetApp().AppDirectory();
    wxGetApp().SetAppDirectory(TextOf("/opt/inst\xE9 #1"));
    Command(kIdProductHome);
    wxGetApp().SetAppDirectory(installed);
    EXPECT_EQ(Arguments(),
              (std::vector<std::string>{"1", "file:///opt/inst%E9%20%231/help/home.html"}));
}

TEST_F(LinkTest, WithoutALauncherTheUserIsTold) {
    setenv("PATH", (folder_ / "empty").c_str(), 1);
    wxTEST_DIALOG(Command(kIdProductHome), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_FALSE(fs::exists(record_));
}

// F1 shows the installed help book's contents, and the viewer, filled with the book's contents
// and index, leaves the toolkit nothing to complain of.
TEST_F(MainWindowTest, F1OpensTheHelpBook) {
    ASSERT_TRUE(window_->Help().AddBook(wxFileName(QV_BIN_DIR "/help/plotvanebuilder.hhp")));
    const wxMenuItem* item = window_->GetMenuBar()->FindItem(kIdHelpContents);
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    ASSERT_TRUE(accel);
    EXPECT_EQ(accel->GetKeyCode(), WXK_F1);
    // As the user presses it: in the window the window manager has framed and focused.
    ASSERT_TRUE(testing::ActivateWindow(*window_));
    Command(kIdHelpContents);
    wxHtmlHelpFrame* frame = window_->Help().GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(testing::PumpUntil([&] { return frame->IsShownOnScreen(); }));
    testing::Pump(300);
    frame->Close(true);
    testing::Pump(100);
}

// A menu shortcut typed with the focus in any list of the window, or in the grid or the
// property tree, runs its menu command: Ctrl+I, which lists otherwise take as Tab, publishes
// to an image from each.
TEST_F(MainWindowTest, MenuShortcutsWorkFromEveryList) {
    ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    ASSERT_TRUE(testing::ActivateWindow(*window_));
    int published = 0;
    window_->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++published; }, kIdPublishToImage);
    const std::pair<int, wxWindow*> controls[] = {
        {0, window_->m_grid},
        {1, window_->m_seriesTypeList},
        {1, window_->m_seriesStyleList},
        {1, window_->m_paletteList},
        {2, window_->m_axesTypeList},
        {2, window_->m_axesStyleList},
        {3, window_->m_animationList},
        {4, window_->m_layoutList},
        {4, window_->m_propertyTree},
    };
    wxUIActionSimulator sim;
    for (const auto& [page, control] : controls) {
        SCOPED_TRACE(control->GetClassInfo()->GetClassName() +
                     wxString::Format(" on tab %d", page));
        window_->m_notebook->SetSelection(page);
        testing::Pump(50);
        // As the user types it: the pointer over the control, the control focused.
        sim.MouseMove(control->GetScreenRect().GetBottomRight() - wxPoint(5, 5));
        control->SetFocus();
        // Clang 14 captures no structured binding.
        const auto focused = [shown = control] {
            for (const wxWindow* w = wxWindow::FindFocus(); w != nullptr; w = w->GetParent()) {
                if (w == shown) return true;
            }
            return false;
        };
        ASSERT_TRUE(testing::PumpUntil(focused));
        const int before = published;
        sim.Char('i', wxMOD_CONTROL);
        EXPECT_TRUE(testing::PumpUntil([&] { return published == before + 1; },
                                       std::chrono::milliseconds(2000)));
        EXPECT_TRUE(focused()) << "the key moved the focus";
    }
}

// The help book's table of shortcuts lists the menu's shortcuts, all and only them (the keys
// that move around the window have a table of their own).
TEST_F(MainWindowTest, TheHelpBooksShortcutsAreTheMenus) {
    std::ifstream page(QV_BIN_DIR "/help/keys.html");
    const std::string whole((std::istreambuf_iterator<char>(page)),
                            std::istreambuf_iterator<char>());
    const std::size_t start = whole.find("<table id=\"menu\"");
    ASSERT_NE(start, std::string::npos);
    const std::string text = whole.substr(start, whole.find("</table>", start) - start);
    const std::regex row(R"(<tr><td>([^<]+)</td><td>)");
    std::set<std::pair<int, int>> listed, menu;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row);
         it != std::sregex_iterator(); ++it) {
        wxAcceleratorEntry key;
        ASSERT_TRUE(key.FromString((*it)[1].str())) << (*it)[1].str();
        listed.emplace(key.GetFlags(), key.GetKeyCode());
    }
    std::function<void(const wxMenu&)> collect = [&](const wxMenu& items) {
        for (const wxMenuItem* item : items.GetMenuItems()) {
            if (item->GetSubMenu() != nullptr) collect(*item->GetSubMenu());
            if (const std::unique_ptr<wxAcceleratorEntry> key{item->GetAccel()}) {
                menu.emplace(key->GetFlags(), key->GetKeyCode());
            }
        }
    };
    const wxMenuBar& bar = *window_->GetMenuBar();
    for (std::size_t i = 0; i < bar.GetMenuCount(); ++i) collect(*bar.GetMenu(i));
    EXPECT_GE(menu.size(), 15u);
    EXPECT_EQ(listed, menu);
}

TEST_F(MainWindowTest, DialogsPlacedAtTheMouseStayOnTheScreen) {
    wxDialog dialog(window_, wxID_ANY, "placed", wxDefaultPosition, wxSize(300, 200));
    const wxRect screen = wxDisplay(0u).GetGeometry();
    wxUIActionSimulator sim;
    sim.MouseMove(screen.GetRight() - 10, screen.GetBottom() - 10);
    ASSERT_TRUE(testing::PumpUntil([&] {
        return wxGetMousePosition() == wxPoint(screen.GetRight() - 10, screen.GetBottom() - 10);
    }));
    MainWindowClass::PlaceAtMouse(&dialog);
    const wxSize size = dialog.GetSize();
    EXPECT_EQ(dialog.GetPosition().x, screen.GetRight() + 1 - size.x);
    EXPECT_EQ(dialog.GetPosition().y, screen.GetBottom() + 1 - size.y - 50);

    sim.MouseMove(20, 30);
    ASSERT_TRUE(testing::PumpUntil([] { return wxGetMousePosition() == wxPoint(20, 30); }));
    MainWindowClass::PlaceAtMouse(&dialog);
    EXPECT_EQ(dialog.GetPosition(), wxPoint(20, 30));
}

// The start dialog has no Cancel button; Escape, pressed on the keyboard, still leaves it with a
// blank project, as "Create a Blank Project" would.
TEST_F(MainWindowTest, EscapeLeavesTheStartDialogWithABlankProject) {
    window_->SetStatus(wxString());
    wxUIActionSimulator sim;
    bool pressed = false, stuck = false;
    int waits = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* dialog = dynamic_cast<wxDialog*>(wxWindow::FindWindowById(10114, window_));
        if (dialog == nullptr || !dialog->IsModal()) return;
        // The key is typed once the window manager has given the dialog the keyboard.
        if (!pressed && dialog->IsShownOnScreen() && dialog->IsActive()) {
            sim.MouseMove(dialog->GetScreenRect().GetPosition() + wxPoint(20, 20));
            dialog->SetFocus();
            sim.Char(WXK_ESCAPE);
            pressed = true;
        } else if (!pressed && dialog->IsShownOnScreen() && waits % 20 == 0) {
            dialog->Raise();
        }
        if (++waits > 200) {
            // Never answered: end it here so that the test fails instead of waiting.
            stuck = true;
            dialog->EndModal(wxID_ABORT);
        }
    });
    timer.Start(50);
    window_->ShowStartDialog();
    timer.Stop();
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(stuck);
    EXPECT_EQ(Status(), "Project successfully opened");
}

// With a project open, the window shrunk to its least size, maximised and back, and every tab
// shown at each size: the toolkit has no complaint (its complaints fail the test), since no
// control is given less room than its content needs.
TEST_F(MainWindowTest, ResizingAndEveryTabLeaveTheToolkitNothingToComplainOf) {
    ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    const wxSize least = window_->GetMinSize();
    for (const wxSize size : {least, wxSize(), wxSize(690, 680)}) {
        if (size == wxSize()) {
            window_->Maximize();
        } else {
            window_->Maximize(false);
            window_->SetSize(size);
        }
        for (std::size_t page = 0; page < window_->m_notebook->GetPageCount(); ++page) {
            window_->m_notebook->SetSelection(page);
            testing::Pump(60);
        }
    }
    EXPECT_GE(window_->GetSize().x, least.x);
}

// The window keeps the size it was given once the window manager has framed it (the frame's
// border is not known before).
TEST_F(MainWindowTest, TheWindowKeepsTheSizeItWasGiven) {
    // Without stored settings: one pixel more each way than it was made with.
    ASSERT_FALSE(wxConfigBase::Get()->HasEntry("/main/width"));
    const wxSize given(691, 681);
    EXPECT_TRUE(testing::PumpUntil([&] { return window_->GetSize() == given; }))
        << window_->GetSize().x << "x" << window_->GetSize().y;
    testing::Pump(300);
    EXPECT_EQ(window_->GetSize(), given);
}

// At the toolkit's font the lists show their labels whole and several series types at once,
// and the grid's labels take the width of their text up to a limit.
TEST_F(MainWindowTest, ControlsTakeTheRoomTheirTextNeeds) {
    // Every label lies whole inside the list, none cut at its right edge.
    for (wxListCtrl* list : {window_->m_layoutList, window_->m_axesTypeList}) {
        ASSERT_GT(list->GetItemCount(), 0);
        window_->m_notebook->SetSelection(list == window_->m_layoutList ? 4 : 2);
        testing::Pump(100);
        for (long item = 0; item < list->GetItemCount(); ++item) {
            wxRect label;
            ASSERT_TRUE(list->GetItemRect(item, label, wxLIST_RECT_LABEL));
            EXPECT_GE(label.width, list->GetTextExtent(list->GetItemText(item)).x);
            EXPECT_GE(label.x, 0);
            EXPECT_LE(label.GetRight(), list->GetClientSize().x) << list->GetItemText(item);
        }
    }
    window_->m_notebook->SetSelection(1);
    testing::Pump(100);
    EXPECT_GT(window_->m_seriesTypeList->GetCountPerPage(), 2);

    ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    ASSERT_GE(window_->SeriesColumnCount(), 2);
    kvGrid& grid = *window_->m_grid;
    const auto extent = [&grid](const wxString& text) {
        int width = 0, height = 0;
        const wxFont font = grid.GetLabelFont();
        grid.GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
        return width;
    };
    window_->SetRowLabel(0, "North-East Region");
    window_->SetSeriesLabel(0, "Sales 2025 (in thousands)");
    EXPECT_GE(grid.GetRowLabelSize(), extent("North-East Region") + 4);
    EXPECT_GE(grid.GetColSize(0), extent("Sales 2025 (in thousands)") + 4);
    int horizontal = 0, vertical = 0;
    grid.GetRowLabelAlignment(&horizontal, &vertical);
    EXPECT_EQ(horizontal, wxALIGN_LEFT) << "read from their start";
    // A label longer than the limit ends in "…" at the limit.
    const wxString longLabel(wxS('W'), 80);
    window_->SetSeriesLabel(1, longLabel);
    EXPECT_EQ(grid.GetColSize(1), kvGrid::kMaxLabelWidth);
    EXPECT_EQ(grid.GetColLabelValue(1), longLabel);
    wxMemoryDC dc;
    dc.SetFont(grid.GetLabelFont());
    const int room = dc.GetTextExtent("Sales 2025").x;
    EXPECT_EQ(kvGrid::LabelShown("Sales 2025", dc, room), "Sales 2025");
    const wxString cut = kvGrid::LabelShown("Sales 2025 (in thousands)", dc, room);
    EXPECT_TRUE(cut.StartsWith("Sales") && cut.EndsWith(wxString(wxUniChar(0x2026)))) << cut;
    EXPECT_LE(dc.GetTextExtent(cut).x, room);
}

// At the window's least and default size, the Series tab's Sub-Type list is as wide as its
// longest entry needs and the palette list shows each strip whole; on the Data tab each
// group's button labels stand apart and clear of the group's border.
TEST_F(MainWindowTest, SeriesAndDataControlsShowTheirContentWholeAtTheLeastAndDefaultSize) {
    ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    for (const wxSize size : {window_->GetMinSize(), wxSize(690, 680)}) {
        SCOPED_TRACE(wxString::Format("%d x %d", size.x, size.y));
        window_->SetSize(size);
        window_->m_notebook->SetSelection(1);
        testing::Pump(100);
        wxChoice& subType = *window_->m_subTypeChoice;
        ASSERT_GT(subType.GetCount(), 2u);
        for (unsigned i = 0; i < subType.GetCount(); ++i) {
            const int text = subType.GetTextExtent(subType.GetString(i)).x;
            EXPECT_GE(subType.GetSize().x, subType.GetSizeFromTextSize(text).x)
                << subType.GetString(i);
        }
        wxListCtrl& palettes = *window_->m_paletteList;
        int strip = 0, stripHeight = 0;
        palettes.GetImageList(wxIMAGE_LIST_SMALL)->GetSize(0, strip, stripHeight);
        ASSERT_GE(strip, 80);
        wxRect icon;
        ASSERT_TRUE(palettes.GetItemRect(0, icon, wxLIST_RECT_ICON));
        EXPECT_LE(palettes.GetColumnWidth(0), palettes.GetClientSize().x);
        // On the screen: across the first strip's middle, as many pixels of the strip as its
        // picture has, up to its right border.
        const fs::path shot = testing::ScratchFolder("palettes") / "screen.png";
        int status = 0;
        quenvar::swf_tools::RunCommand("import -window root '" + shot.string() + "'", &status);
        wxImage screen;
        ASSERT_TRUE(status == 0 && screen.LoadFile(shot.string()));
        const wxColour background = palettes.GetBackgroundColour();
        const wxPoint row = palettes.ClientToScreen(wxPoint(0, icon.y + icon.height / 2));
        int shown = 0;
        for (int x = row.x; x < row.x + palettes.GetClientSize().x; ++x) {
            const wxColour seen(screen.GetRed(x, row.y), screen.GetGreen(x, row.y),
                                screen.GetBlue(x, row.y));
            if (seen != background) ++shown;
        }
        EXPECT_GE(shown, strip);

        window_->m_notebook->SetSelection(0);
        testing::Pump(100);
        std::vector<wxStaticBox*> groups;
        for (wxWindow* child : window_->m_grid->GetParent()->GetChildren()) {
            if (auto* box = dynamic_cast<wxStaticBox*>(child)) groups.push_back(box);
        }
        ASSERT_EQ(groups.size(), 3u);
        for (wxStaticBox* box : groups) {
            std::vector<wxRect> labels;
            for (wxWindow* child : box->GetChildren()) {
                if (dynamic_cast<wxStaticText*>(child) != nullptr) {
                    labels.push_back(child->GetScreenRect());
                }
            }
            ASSERT_EQ(labels.size(), 2u) << box->GetLabel();
            const wxRect inside = box->GetScreenRect().Deflate(4, 0);
            EXPECT_GE(labels[1].GetLeft() - labels[0].GetRight(), 8) << box->GetLabel();
            for (const wxRect& label : labels) {
                EXPECT_GE(label.GetLeft(), inside.GetLeft()) << box->GetLabel();
                EXPECT_LE(label.GetRight(), inside.GetRight()) << box->GetLabel();
            }
        }
    }
}

// The start dialog's template strip shows every template whole, and a picked template framed
// in the selection colour: looked at on the screen.
TEST_F(MainWindowTest, TheTemplateStripShowsEveryTemplateWholeAndThePickedOneFramed) {
    const fs::path shot = testing::ScratchFolder("template_strip") / "screen.png";
    ASSERT_TRUE(testing::ActivateWindow(*window_));
    bool looked = false;
    int waits = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* dialog = dynamic_cast<startDialog*>(wxWindow::FindWindowById(10114, window_));
        if (dialog == nullptr || !dialog->IsModal()) return;
        if (!looked && dialog->IsShownOnScreen() && ++waits > 10) {
            looked = true;
            wxListCtrl& list = *dialog->TemplateList();
            ASSERT_GE(list.GetItemCount(), 4);
            // Every template with its name, inside the strip.
            for (long item = 0; item < list.GetItemCount(); ++item) {
                wxRect bounds;
                ASSERT_TRUE(list.GetItemRect(item, bounds));
                EXPECT_GE(bounds.x, 0) << item;
                EXPECT_LE(bounds.GetRight(), list.GetClientSize().x) << item;
                EXPECT_LE(bounds.GetBottom(), list.GetClientSize().y) << item;
            }
            list.SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            testing::Pump(300);
            int status = 0;
            quenvar::swf_tools::RunCommand("import -window root '" + shot.string() + "'", &status);
            wxImage screen;
            if (status != 0 || !screen.LoadFile(shot.string())) {
                ADD_FAILURE() << "no screenshot";
                return;
            }
            const wxColour background = list.GetBackgroundColour();
            const wxColour picked = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
            for (long item = 0; item < list.GetItemCount(); ++item) {
                // Across the middle of the picture from the item's left: the first pixel that
                // is not the strip's colour is the frame of the picked template, else the
                // picture itself.
                wxRect bounds;
                list.GetItemRect(item, bounds);
                const wxPoint from = list.ClientToScreen(bounds.GetLeftTop() + wxPoint(0, 70));
                wxColour seen = background;
                for (int x = from.x; x < from.x + bounds.width && seen == background; ++x) {
                    seen.Set(screen.GetRed(x, from.y), screen.GetGreen(x, from.y),
                             screen.GetBlue(x, from.y));
                }
                EXPECT_EQ(seen == picked, item == 2) << item << " " << seen.GetAsString();
            }
        }
        if (looked || waits > 200) dialog->EndModal(wxID_ABORT);
    });
    timer.Start(50);
    window_->ShowStartDialog();
    timer.Stop();
    EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace plotvane

namespace plotvane {
namespace {

// Without a last project the start dialog's "Open the Last Project" cannot be chosen, and it is
// drawn greyed: on the screen its text is paler than the other choices'.
TEST_F(MainWindowTest, TheLastProjectChoiceIsGreyedWithoutALastProject) {
    ASSERT_TRUE(window_->m_lastProject.empty());
    const fs::path shot = testing::ScratchFolder("greyed") / "screen.png";
    double blank = 0, last = 0;
    bool enabled = true;
    const bool looked = testing::WhileModal<startDialog>(
        [&] { window_->ShowStartDialog(); },
        [&](startDialog& dialog) {
            testing::Pump(300);  // painted
            enabled = dialog.LastRadio()->IsEnabled();
            int status = 0;
            quenvar::swf_tools::RunCommand("import -window root '" + shot.string() + "'", &status);
            wxImage screen;
            if (status == 0 && screen.LoadFile(shot.string())) {
                // The darkest pixel of the label, right of the round button, against the
                // dialog's white.
                const auto ink = [&](wxWindow* radio) {
                    const wxRect label = radio->GetScreenRect();
                    double most = 1;
                    for (int y = label.GetTop(); y <= label.GetBottom(); ++y) {
                        for (int x = label.GetLeft() + 24; x <= label.GetRight(); ++x) {
                            const wxColour seen(screen.GetRed(x, y), screen.GetGreen(x, y),
                                                screen.GetBlue(x, y));
                            most = std::max(most, ContrastRatio(seen, *wxWHITE));
                        }
                    }
                    return most;
                };
                blank = ink(dialog.BlankRadio());
                last = ink(dialog.LastRadio());
            }
            dialog.EndModal(wxID_ABORT);
        });
    ASSERT_TRUE(looked);
    EXPECT_FALSE(enabled);
    EXPECT_GE(blank, 4.5);
    EXPECT_LT(last, 3.5) << "drawn like the choices that can be made";
}

}  // namespace
}  // namespace plotvane
