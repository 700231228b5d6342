// Large projects opened in the real window under the window manager: the window answers while
// the project is read, the grid fills, the chart is made and its movie plays in the preview; a
// Cancel keeps the project that was open; a project whose chart cannot be made says why.
#include <gtest/gtest.h>
#include <time.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/progdlg.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/wfstream.h>
#include <wx/zstream.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "app/document/chart_document.h"
#include "app/editing/project_history.h"
#include "app/window/kv_grid.h"
#include "app/window/main_window.h"
#include "app/window/swf_preview_panel.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"
#include "tests/support/sanitized_build.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;

// Unpacks the gzip file `from` into `to`.
bool Unpack(const fs::path& from, const fs::path& to) {
    wxFileInputStream packed(from.string());
    wxFileOutputStream out(to.string());
    if (!packed.IsOk() || !out.IsOk()) return false;
    wxZlibInputStream text(packed, wxZLIB_GZIP);
    out.Write(text);
    return text.GetLastError() == wxSTREAM_EOF && out.Close();
}

// A clustered column chart of `series` series and `rows` rows, as a hostile file would hold it.
void WriteProject(const fs::path& path, int series, int rows, const std::string& metatype) {
    std::ofstream out(path, std::ios::binary);
    out << "<chart version=\"1\" frameSrc=\"standard.cml\" pluginSrc=\"grow.cml\" "
           "frame=\"base,background,grid,axis,\" legend=\"right\" bounds=\"800,600\" "
           "indepColumn=\"_labels\" width=\"800\" height=\"600\" metatype=\""
        << metatype << "\" >\n<vars>\n</vars>\n<dataset>\n<_labels";
    for (int s = 0; s < series; ++s) out << ",series_" << s;
    out << ">\n";
    for (int row = 0; row < rows; ++row) {
        out << 'R' << row;
        for (int s = 0; s < series; ++s) out << ',' << (row * 7 + s) % 100;
        out << '\n';
    }
    out << "</dataset>\n<series>\n";
    for (int s = 0; s < series; ++s) {
        out << "<singleseries valueTitle=\"S" << s
            << "\" elementSrc=\"bar.cml\" element=\"element,\" valueColumn=\"series_" << s
            << "\" detach=\"0\" />\n";
    }
    out << "</series>\n</chart>\n";
}

// The processor time the calling thread has used.
std::chrono::duration<double> ThreadProcessorTime() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// While it lives, notes the most work the window's thread did while the event loop left a timer
// waiting, and which progress dialogs it showed; with a stage, presses Cancel on the first
// dialog whose message starts with it, once the dialog has shown for `after`, as a user would.
// The work is the thread's processor time: a loaded machine stretches the wall clock between
// two turns of the loop, not the work done between them.
class Watcher {
public:
    explicit Watcher(const wxString& stage = wxString(),
                     std::chrono::milliseconds after = std::chrono::milliseconds(0))
        : stage_(stage), after_(after) {
        last_ = ThreadProcessorTime();
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        timer_.Start(20);
    }
    ~Watcher() { timer_.Stop(); }
    std::chrono::duration<double> LongestWait() const { return longest_; }
    const wxString& Titles() const { return titles_; }
    bool Pressed() const { return pressed_; }

private:
    void Tick() {
        const auto now = ThreadProcessorTime();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        for (wxWindow* top : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxGenericProgressDialog*>(top);
            if (dialog == nullptr || !dialog->IsShown()) continue;
            if (!titles_.Contains(dialog->GetTitle())) titles_ << dialog->GetTitle() << ";";
            if (stage_.empty() || pressed_ || !dialog->GetMessage().StartsWith(stage_)) continue;
            const auto shown = std::chrono::steady_clock::now();
            if (!seen_) seen_ = shown;
            if (shown - *seen_ < after_) continue;
            auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
            ASSERT_NE(button, nullptr);
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
            pressed_ = true;
        }
    }

    wxString stage_;
    std::chrono::milliseconds after_;
    std::optional<std::chrono::steady_clock::time_point> seen_;
    wxTimer timer_;
    std::chrono::duration<double> last_{0};
    std::chrono::duration<double> longest_{0};
    wxString titles_;
    bool pressed_ = false;
};

class LargeProject : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        scratch_ = testing::ScratchFolder("large_project");
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder", wxDefaultPosition,
                                      wxSize(690, 680));
        if (fakePreview_) window_->UsePreviewPlayer(&player_);
        window_->Show();
        window_->m_previewReady = true;
        ASSERT_TRUE(testing::ActivateWindow(*window_));
        ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
        testing::Pump(50);
        std::error_code ignored;
        if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
    }
    wxString Status() const { return window_->m_statusBar->GetStatusText(0); }
    std::string Text() { return CurrentProjectText(*window_->m_document).value_or("(none)"); }
    void Menu(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        window_->ProcessWindowEvent(event);
    }

    // The most work between two turns of the event loop: a waiting window manager's ping is
    // answered well within it (the sanitizers slow every step several times over; a window
    // that does not answer works for minutes).
    static constexpr std::chrono::seconds kAnswered{quenvar_tests::kSanitizedBuild ? 12 : 3};

    // False: the window's own preview panel plays the chart's movie.
    bool fakePreview_ = true;
    fs::path scratch_;
    testing::FakePlayer player_;
    MainWindowClass* window_ = nullptr;
};

// 20,000 series open with a progress dialog, the window answering all along; the grid holds
// them all, the "Apply Style to" list the first of them.
TEST_F(LargeProject, TwentyThousandSeriesOpenWhileTheWindowAnswers) {
    const fs::path path = scratch_ / "series.pvp";
    WriteProject(path, 20000, 3, "cluster");
    const std::size_t loads = player_.loads.size();
    Watcher watch;
    ASSERT_TRUE(window_->OpenProject(path.string(), true));
    EXPECT_LT(watch.LongestWait(), kAnswered) << watch.LongestWait().count() << " s";
    EXPECT_TRUE(watch.Titles().Contains("Opening the Project")) << watch.Titles();
    EXPECT_EQ(window_->m_document->GetSeriesCount(), 20000u);
    EXPECT_EQ(window_->SeriesColumnCount(), 20000);
    EXPECT_EQ(window_->m_grid->GetColLabelValue(19999), "S19999");
    EXPECT_EQ(window_->m_grid->GetCellValue(2, 19999), wxString::Format("%d", (14 + 19999) % 100));
    EXPECT_EQ(window_->m_applyStyleChoice->GetString(256), "S255");
    EXPECT_EQ(window_->m_projectPath, path.string());
    // The chart was made and shown.
    EXPECT_GT(player_.loads.size(), loads);
    for (wxWindow* top : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<wxGenericProgressDialog*>(top), nullptr);
}

// A slider's timer that runs while the progress of a large chart shows gets its chart made after
// that one, never inside it: the movie written holds the chart once.
TEST_F(LargeProject, AChartAskedForWhileOneIsMadeComesAfterIt) {
    const fs::path path = scratch_ / "rows.pvp";
    WriteProject(path, 4, 5000, "cluster");
    ASSERT_TRUE(window_->OpenProject(path.string(), true));
    const auto movie = [this] {
        std::ifstream in(window_->PreviewFilePath().utf8_string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::size_t loads = player_.loads.size();
    // Due by the time the progress first lets the window's events through.
    window_->m_speedTimer.StartOnce(1);
    wxMilliSleep(10);
    Watcher watch;
    EXPECT_EQ(window_->RefreshPreview(), 1);
    EXPECT_TRUE(watch.Titles().Contains("Making the Chart")) << watch.Titles();
    EXPECT_FALSE(window_->m_speedTimer.IsRunning());
    // Both charts were made and shown (the player is pointed away and back for each).
    EXPECT_EQ(player_.loads.size() - loads, 4u);
    const std::string both = movie();
    ASSERT_EQ(window_->RefreshPreview(), 1);
    const std::string alone = movie();
    EXPECT_EQ(both.size(), alone.size());
    EXPECT_TRUE(both == alone);
}

// Cancel, while the project is read or while the grid fills, keeps the project that was open:
// its text, its grid, its name.
TEST_F(LargeProject, CancelKeepsTheProjectThatWasOpen) {
    const fs::path path = scratch_ / "series.pvp";
    WriteProject(path, 20000, 3, "cluster");
    const std::string before = Text();
    const wxString title = window_->GetTitle();
    const int columns = window_->m_grid->GetNumberCols();
    const wxString cell = window_->m_grid->GetCellValue(0, 0);
    const std::size_t loads = player_.loads.size();
    for (const char* stage : {"Reading", "Filling"}) {
        SCOPED_TRACE(stage);
        Watcher cancel(stage);
        EXPECT_FALSE(window_->OpenProject(path.string(), true));
        EXPECT_TRUE(cancel.Pressed());
        EXPECT_LT(cancel.LongestWait(), kAnswered) << cancel.LongestWait().count() << " s";
        EXPECT_EQ(Status(), "Opening the project was cancelled");
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(window_->GetTitle(), title);
        EXPECT_EQ(window_->m_grid->GetNumberCols(), columns);
        EXPECT_EQ(window_->m_grid->GetCellValue(0, 0), cell);
        EXPECT_EQ(window_->m_applyStyleChoice->GetCount(),
                  window_->m_document->GetSeriesCount() + 1);
        EXPECT_EQ(player_.loads.size(), loads);
        for (wxWindow* top : wxTopLevelWindows)
            EXPECT_EQ(dynamic_cast<wxGenericProgressDialog*>(top), nullptr);
    }
}

// A large project whose chart cannot be made opens all the same, and the status bar says why.
TEST_F(LargeProject, AChartThatCannotBeMadeSaysWhy) {
    const fs::path path = scratch_ / "spiral.pvp";
    WriteProject(path, 20000, 3, "spiral");
    Watcher watch;
    ASSERT_TRUE(window_->OpenProject(path.string(), true));
    EXPECT_LT(watch.LongestWait(), kAnswered) << watch.LongestWait().count() << " s";
    EXPECT_TRUE(Status().StartsWith("Chart error: ")) << Status();
    EXPECT_NE(Status().utf8_string().find("Unknown metatype 'spiral'"), std::string::npos)
        << Status();
    EXPECT_EQ(window_->SeriesColumnCount(), 20000);
}

// 20,000 series that each read the regions table's label column and label their values: the
// fit of the labels beside so many elements answers the window label by label, and a Cancel
// while it runs keeps the chart that was shown.
TEST_F(LargeProject, LabelsOfTwentyThousandSeriesOfTextAreFittedWhileTheWindowAnswers) {
    const fs::path path = scratch_ / "series-20000.pvp";
    ASSERT_TRUE(
        Unpack(fs::path(QV_SOURCE_DIR) / "../shared/fixtures/window/series-20000.pvp.gz", path));
    const std::size_t loads = player_.loads.size();
    Watcher cancel("Making", std::chrono::seconds(2));
    ASSERT_TRUE(window_->OpenProject(path.string(), true));
    EXPECT_TRUE(cancel.Pressed());
    EXPECT_LT(cancel.LongestWait(), kAnswered) << cancel.LongestWait().count() << " s";
    EXPECT_EQ(window_->m_document->GetSeriesCount(), 20003u);
    EXPECT_EQ(Status(), "Making the chart was cancelled: the preview shows the chart as it was");
    EXPECT_EQ(player_.loads.size(), loads);
}

// Each edit of a 20,000-series project leaves the window answering: no edit does work that
// grows with the square of the series count. The chart's compile after an edit has a progress
// of its own, so the preview is left out here to weigh the edit alone.
TEST_F(LargeProject, EditsOfTwentyThousandSeriesKeepTheWindowAnswering) {
    const fs::path path = scratch_ / "series.pvp";
    WriteProject(path, 20000, 3, "cluster");
    ASSERT_TRUE(window_->OpenProject(path.string(), true));
    window_->m_previewRefreshEnabled = false;
    wxGrid& grid = *window_->m_grid;
    const auto series = [&] { return window_->m_document->GetSeriesCount(); };
    const auto rows = [&] { return window_->m_document->GetRowCount(); };
    const auto value = [&](int s, int row) {
        const char16_t* text = window_->m_document->GetValue(static_cast<std::uint16_t>(s), row);
        return std::u16string(text != nullptr ? text : u"(none)");
    };
    struct Edit {
        const char* name;
        std::function<void()> make;
        std::function<bool()> made;
    };
    const Edit edits[] = {
        {"type a cell",
         [&] {
             grid.SetCellValue(1, 19990, "4242");
             wxGridEvent event(grid.GetId(), wxEVT_GRID_CELL_CHANGED, &grid, 1, 19990);
             grid.ProcessWindowEvent(event);
         },
         [&] { return value(19990, 1) == u"4242"; }},
        {"append a series", [&] { Menu(kIdAppendSeries); }, [&] { return series() == 20001; }},
        {"remove a series",
         [&] {
             grid.SetGridCursor(0, 3);
             Menu(kIdRemoveSeries);
         },
         [&] { return series() == 20000 && value(3, 0) == u"4"; }},
        {"append a row", [&] { Menu(kIdAppendRow); }, [&] { return rows() == 4; }},
        {"undo", [&] { Menu(kIdUndo); }, [&] { return rows() == 3; }},
        {"redo", [&] { Menu(kIdRedo); }, [&] { return rows() == 4; }},
        {"remove a row",
         [&] {
             grid.SetGridCursor(0, 0);
             Menu(kIdRemoveRow);
         },
         [&] { return rows() == 3 && value(0, 0) == u"7"; }},
        {"isolate a series",
         [&] {
             grid.SetGridCursor(0, 5);
             Menu(kIdIsolateSeries);
         },
         [&] { return window_->m_document->GetSeriesDetach(5) == 1; }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        Watcher watch;
        edit.make();
        testing::Pump(50);
        EXPECT_LT(watch.LongestWait(), kAnswered) << watch.LongestWait().count() << " s";
        EXPECT_TRUE(edit.made());
        EXPECT_EQ(window_->SeriesColumnCount(), static_cast<int>(series()));
    }
}

class LargeProjectPreview : public LargeProject {
protected:
    LargeProjectPreview() { fakePreview_ = false; }
};

// The movie of 20,000 series, tens of thousands of clips, is read, played and drawn by the
// window's own preview while the window answers, and the chart shows.
TEST_F(LargeProjectPreview, TwentyThousandSeriesPlayWhileTheWindowAnswers) {
    auto* panel = dynamic_cast<SwfPreviewPanel*>(window_->m_player);
    ASSERT_NE(panel, nullptr);
    const fs::path path = scratch_ / "series.pvp";
    WriteProject(path, 20000, 3, "cluster");
    Watcher watch;
    ASSERT_TRUE(window_->OpenProject(path.string(), true));
    // The frames the preview plays after the project opened leave the window answering too.
    testing::Pump(2000);
    EXPECT_LT(watch.LongestWait(), kAnswered) << watch.LongestWait().count() << " s";
    ASSERT_TRUE(panel->HasMovie()) << panel->Note();
    EXPECT_TRUE(panel->Note().empty()) << panel->Note();
    EXPECT_GE(panel->CurrentFrame(), 0);
    // The chart is drawn on the stage: more than the panel's and the stage's colours show.
    const wxImage picture = panel->RenderCurrentFrame(panel->GetClientSize());
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x)
            colours.emplace(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y));
    }
    EXPECT_GT(colours.size(), 2u);
}

}  // namespace
}  // namespace plotvane
