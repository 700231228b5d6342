// The Data tab and the project commands on a real window: edits reach the project and the
// preview, undo and redo give back the project text byte for byte, tables paste and import at
// the right place, and saved files read back in an independent XML parser.
#include <gmock/gmock.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/editing/grid_table.h"
#include "app/editing/project_history.h"
#include "app/window/kv_grid.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/preview_player.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;

// Counts the movies the window loads.
class CountingPlayer : public PreviewPlayer {
public:
    void LoadMovie(int, const wxString&) override { ++loads; }
    void Stop() override {}
    void SetBackgroundColor(std::uint32_t) override {}
    void SetQuality(const wxString&) override {}
    void SetMenu(bool) override {}
    int loads = 0;
};

std::string ReadBytes(const wxString& path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DataTab : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        scratch_ =
            fs::path(QV_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "test");
        window_->UsePreviewPlayer(&player_);
        window_->m_previewReady = true;
        ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
        window_->m_notebook->SetSelection(0);
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
    }

    std::string Text() { return CurrentProjectText(*window_->m_document).value_or("(none)"); }
    void Menu(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        window_->ProcessWindowEvent(event);
    }
    // Types a cell as the user does: the value, then the grid's change event.
    void EditCell(int row, int column, const wxString& value) {
        window_->m_grid->SetCellValue(row, column, value);
        wxGridEvent event(window_->m_grid->GetId(), wxEVT_GRID_CELL_CHANGED, window_->m_grid, row,
                          column);
        window_->m_grid->ProcessWindowEvent(event);
    }
    std::string Value(int series, int row) {
        const char16_t* value = window_->m_document->GetValue(static_cast<std::uint16_t>(series),
                                                              static_cast<std::uint16_t>(row));
        return value != nullptr ? FromU16(value).utf8_string() : "(null)";
    }

    fs::path scratch_;
    CountingPlayer player_;
    MainWindowClass* window_ = nullptr;
};

TEST_F(DataTab, CellEditMovesThePreviewAndUndoRedoRestoreTheTextByteForByte) {
    const std::string opened = Text();
    const std::string movieBefore = ReadBytes(window_->PreviewFilePath());
    const int loads = player_.loads;
    EditCell(0, 0, "400");
    EXPECT_EQ(Value(0, 0), "400");
    EXPECT_GT(player_.loads, loads);
    EXPECT_NE(ReadBytes(window_->PreviewFilePath()), movieBefore);
    const std::string edited = Text();
    ASSERT_NE(edited, opened);

    Menu(kIdUndo);
    EXPECT_EQ(Text(), opened);
    EXPECT_EQ(window_->m_grid->GetCellValue(0, 0), "120");
    Menu(kIdRedo);
    EXPECT_EQ(Text(), edited);
    EXPECT_EQ(window_->m_grid->GetCellValue(0, 0), "400");
}

// Replay plays the chart again and changes nothing: a project not changed stays so, and an
// edited one stays edited.
TEST_F(DataTab, ReplayChangesNothing) {
    ASSERT_FALSE(window_->m_modified);
    const int loads = player_.loads;
    Menu(kIdPreview);
    EXPECT_GT(player_.loads, loads);
    EXPECT_FALSE(window_->m_modified);
    EditCell(0, 0, "5");
    ASSERT_TRUE(window_->m_modified);
    Menu(kIdPreview);
    EXPECT_TRUE(window_->m_modified);
}

TEST_F(DataTab, ClipboardBlockPastesAtTheCursorAndCopiesBack) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("7\t8\r9\t10\r11\t12"));
    wxTheClipboard->Close();
    window_->m_grid->SetGridCursor(3, 2);  // two lines more than the grid has below the cursor
    Menu(kIdPaste);
    ASSERT_EQ(window_->m_grid->GetNumberRows(), 6);
    ASSERT_EQ(window_->SeriesColumnCount(), 4);
    EXPECT_EQ(window_->m_grid->GetCellValue(3, 2), "7");
    EXPECT_EQ(window_->m_grid->GetCellValue(5, 3), "12");
    EXPECT_EQ(Value(3, 4), "10");
    EXPECT_EQ(window_->m_document->GetSeriesCount(), 4u);

    window_->m_grid->SelectBlock(3, 2, 4, 3);
    Menu(kIdCopy);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject copied;
    wxTheClipboard->GetData(copied);
    wxTheClipboard->Close();
    EXPECT_EQ(copied.GetText(), "7\t8\n9\t10\n");
}

// Ctrl+C, Ctrl+X and Ctrl+V typed in the grid give what Edit > Copy, Cut and Paste give.
TEST_F(DataTab, ClipboardKeysInTheGridDoWhatTheEditMenuDoes) {
    window_->Show();
    kvGrid& grid = *window_->m_grid;
    ASSERT_TRUE(testing::ActivateWindow(*window_));
    EditCell(0, 0, "5");
    EditCell(0, 1, "6");
    EditCell(1, 0, "7");
    EditCell(1, 1, "8");
    const auto clipboardText = [] {
        wxTextDataObject data;
        if (!wxTheClipboard->Open()) return wxString();
        wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        return data.GetText();
    };
    wxUIActionSimulator sim;
    // The key as the user types it: the pointer over the grid, the grid focused.
    const auto type = [&](char key) {
        sim.MouseMove(grid.GetGridWindow()->GetScreenRect().GetBottomRight() - wxPoint(5, 5));
        grid.GetGridWindow()->SetFocus();
        ASSERT_TRUE(testing::PumpUntil([&] { return grid.GetGridWindow()->HasFocus(); }));
        sim.Char(key, wxMOD_CONTROL);
    };

    grid.SelectBlock(0, 0, 1, 1);
    type('c');
    EXPECT_TRUE(testing::PumpUntil([&] { return clipboardText() == "5\t6\n7\t8\n"; }))
        << clipboardText();

    grid.SetGridCursor(3, 0);
    type('v');
    EXPECT_TRUE(testing::PumpUntil([&] { return grid.GetCellValue(4, 1) == "8"; }));
    EXPECT_EQ(grid.GetCellValue(3, 0), "5");
    EXPECT_EQ(Value(0, 4), "7");

    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("before"));
    wxTheClipboard->Close();
    grid.SelectBlock(3, 0, 4, 1);
    type('x');
    EXPECT_TRUE(testing::PumpUntil([&] { return clipboardText() == "5\t6\n7\t8\n"; }))
        << clipboardText();
    EXPECT_EQ(grid.GetCellValue(4, 1), "");
    EXPECT_EQ(Value(1, 4), "");
}

// Commas, quotes, '&' and leading blanks go from the grid to the project, the file and back.
TEST_F(DataTab, TextsSurviveGridDocumentFileAndGrid) {
    const wxString texts[] = {"1,5", "\"q\" & r", "  lead", "a,b"};
    const int series = window_->SeriesColumnCount();
    EditCell(0, 0, texts[0]);
    window_->SetRowLabel(1, texts[1]);
    window_->SetSeriesLabel(1, texts[2]);
    window_->m_grid->SetCellValue(2, series, texts[3]);      // tooltip
    window_->m_grid->SetCellValue(3, series + 1, texts[2]);  // link
    window_->ApplyGridToDocument();

    const wxString path = (scratch_ / "texts.pvp").string();
    window_->m_projectPath = path;
    Menu(kIdSaveProject);
    const std::string command =
        "python3 -c \"import sys, xml.etree.ElementTree as E; "
        "r = E.parse(sys.argv[1]).getroot(); print(r.find('series')[1].get('valueTitle'))\" '" +
        path.utf8_string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    char line[512] = {};
    EXPECT_STREQ(std::fgets(line, sizeof line, pipe.get()), "  lead\n");

    EditCell(0, 1, "0");
    ASSERT_TRUE(window_->OpenProject(path, true));
    EXPECT_EQ(window_->m_grid->GetCellValue(0, 0), texts[0]);
    EXPECT_EQ(window_->m_grid->GetRowLabelValue(1), texts[1]);
    EXPECT_EQ(window_->m_grid->GetColLabelValue(1), texts[2]);
    EXPECT_EQ(window_->m_grid->GetCellValue(2, series), texts[3]);
    EXPECT_EQ(window_->m_grid->GetCellValue(3, series + 1), texts[2]);
    EXPECT_EQ(window_->m_grid->GetCellValue(0, 1), "95");
}

TEST_F(DataTab, SemicolonFilesImportWithTitlesAndEmptyFields) {
    struct Case {
        const char* name;
        std::string bytes;
        bool titles;
        const char* cell;         // row 0, column 1
        const char* seriesLabel;  // column 0
        const char* rowLabel;
    } const cases[] = {
        {"UTF-8 with a mark, CRLF",
         "\xEF\xBB\xBF;Nord;S\xC3\xBC"
         "d\r\nJan;1;\r\nFeb;;4\r\n",
         true, "", "Nord", "Jan"},
        {"Windows-1252", ";\x80 Sales;Costs\nQ1;2;3\n", true, "3", "\xE2\x82\xAC Sales", "Q1"},
        {"no titles", "1;;3\n4;5;6\n", false, "", "Series 1", "Row 1"},
        {"UTF-8 without a mark, quoted as spreadsheets write it",
         "\"\";\"Nord;Ost\";\"S\xC3\xBC\"\"d\"\"\"\n\"Jan\n1\";\"1,5\";\"x\"\n", true, "x",
         "Nord;Ost", "Jan\n1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = scratch_ / "import.csv";
        std::ofstream(file, std::ios::binary) << c.bytes;
        const auto text = LoadImportFile(ToU16(file.string()));
        ASSERT_EQ(text.status, ImportText::Status::kText);
        ASSERT_TRUE(window_->LoadGridTable(FromU16(text.text), ';', true, c.titles, c.titles));
        EXPECT_EQ(window_->m_grid->GetCellValue(0, 1).utf8_string(), c.cell);
        EXPECT_EQ(window_->m_grid->GetColLabelValue(0).utf8_string(), c.seriesLabel);
        EXPECT_EQ(window_->m_grid->GetRowLabelValue(0).utf8_string(), c.rowLabel);
        EXPECT_EQ(window_->m_applyStyleChoice->GetCount(),
                  window_->m_document->GetSeriesCount() + 1);
    }
    // Nothing to import changes nothing.
    const std::string before = Text();
    EXPECT_FALSE(window_->LoadGridTable("Only;Titles\r\n", ';', true, true, false));
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(window_->m_statusBar->GetStatusText(0), "Nothing to import");
}

// While it lives, presses Cancel on every progress dialog shown whose message starts with
// `stage`, as a user would during a long import or compile.
class ProgressCanceller {
public:
    explicit ProgressCanceller(const char* stage) : stage_(stage) {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Press(); });
        timer_.Start(1);
    }
    ~ProgressCanceller() { timer_.Stop(); }
    // Whether any progress dialog was shown.
    bool Seen() const { return seen_; }

private:
    void Press() {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxGenericProgressDialog*>(top);
            if (dialog == nullptr || !dialog->IsShown()) continue;
            seen_ = true;
            if (!dialog->GetMessage().StartsWith(stage_)) continue;
            auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
            ASSERT_NE(button, nullptr);
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
        }
    }

    wxString stage_;
    wxTimer timer_;
    bool seen_ = false;
};

// A large table imports with a progress dialog that can cancel it, while the table is read or
// while the grid fills: either way the grid and the project stay as they were, and no dialog is
// left behind.
TEST_F(DataTab, ALargeImportShowsItsProgressAndCanBeCancelled) {
    EditCell(1, 2, "77");
    const std::string before = Text();
    const int rowsBefore = window_->m_grid->GetNumberRows();
    std::u16string text = u";A;B;C;D;E;F;G;H\n";
    for (int row = 0; row < 12000; ++row) {
        text += u"Row " + ToU16(wxString::Format("%d", row));
        for (int series = 0; series < 8; ++series)
            text += u";" + ToU16(wxString::Format("%d", row % 97));
        text += u'\n';
    }
    for (const char* stage : {"Reading", "Filling"}) {
        SCOPED_TRACE(stage);
        ProgressCanceller cancel(stage);
        EXPECT_FALSE(window_->LoadGridText(text, u';', true, true, true));
        EXPECT_TRUE(cancel.Seen());
        EXPECT_EQ(window_->m_statusBar->GetStatusText(0), "Import cancelled");
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(window_->m_grid->GetNumberRows(), rowsBefore);
        EXPECT_EQ(window_->m_grid->GetCellValue(1, 2), "77");
        EXPECT_EQ(window_->m_applyStyleChoice->GetCount(),
                  window_->m_document->GetSeriesCount() + 1);
        for (wxWindow* top : wxTopLevelWindows)
            EXPECT_EQ(dynamic_cast<wxGenericProgressDialog*>(top), nullptr);
    }
}

// The chart of a large table shows its progress while it is made and can be cancelled: the
// table stays imported, the preview keeps the chart it showed, and Chart Messages and the
// status bar say so. The next change makes the chart again, to its end.
TEST_F(DataTab, MakingALargeChartShowsItsProgressAndCanBeCancelled) {
    // Too small for the import's own progress, large enough for the chart's.
    std::u16string text = u";A;B;C;D;E;F;G;H\n";
    for (int row = 0; row < 3000; ++row) {
        text += u"Row " + ToU16(wxString::Format("%d", row));
        for (int series = 0; series < 8; ++series)
            text += u";" + ToU16(wxString::Format("%d", (row * 7 + series) % 97));
        text += u'\n';
    }
    const int loadsBefore = player_.loads;
    {
        ProgressCanceller cancel("");
        window_->LoadGridText(text, u';', true, true, true);
        EXPECT_TRUE(cancel.Seen());
    }
    EXPECT_EQ(player_.loads, loadsBefore);
    const wxString why = "Making the chart was cancelled: the preview shows the chart as it was";
    EXPECT_EQ(window_->m_statusBar->GetStatusText(0), why);
    EXPECT_THAT(window_->m_chartMessages, ::testing::ElementsAre("Error: " + why.utf8_string()));
    EXPECT_EQ(window_->m_grid->GetNumberRows(), 3000);
    EXPECT_EQ(window_->m_document->GetSeriesCount(), 8u);
    for (wxWindow* top : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<wxGenericProgressDialog*>(top), nullptr);

    // Left alone, the same chart is made and shown, and the dialog goes with it.
    EXPECT_EQ(window_->RefreshPreview(), 1);
    EXPECT_GT(player_.loads, loadsBefore);
    EXPECT_NE(window_->m_statusBar->GetStatusText(0), why);
    for (wxWindow* top : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<wxGenericProgressDialog*>(top), nullptr);
}

// A spreadsheet's line that ends in a separator, at every combination of the import options:
// each series is named by the title above its own numbers, never by the row titles' heading.
TEST_F(DataTab, ImportedSeriesAreNamedByTheTitlesAboveTheirNumbers) {
    const wxString text = "Year;North;South\n2024;1;2;\n2025;3;4\n";
    const struct {
        bool rowTitles, columnTitles;
        std::vector<std::string> series;  // labels of the series columns
        const char* firstCell;            // row 0, column 0
        const char* firstRowLabel;
    } cases[] = {
        {true, true, {"North", "South"}, "1", "2024"},
        {false, true, {"Year", "North", "South"}, "2024", "Row 1"},
        {true, false, {"Series 1", "Series 2"}, "North", "Year"},
        {false, false, {"Series 1", "Series 2", "Series 3"}, "Year", "Row 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rowTitles ? "row titles" : "no row titles") + ", " +
                     (c.columnTitles ? "column titles" : "no column titles"));
        ASSERT_TRUE(window_->LoadGridTable(text, ';', true, c.columnTitles, c.rowTitles));
        ASSERT_EQ(window_->SeriesColumnCount(), static_cast<int>(c.series.size()));
        for (std::size_t i = 0; i < c.series.size(); ++i) {
            EXPECT_EQ(window_->m_grid->GetColLabelValue(static_cast<int>(i)).utf8_string(),
                      c.series[i]);
            EXPECT_EQ(FromU16(window_->m_document->GetSeriesTitle(static_cast<std::uint16_t>(i)))
                          .utf8_string(),
                      c.series[i]);
        }
        EXPECT_EQ(window_->m_grid->GetCellValue(0, 0).utf8_string(), c.firstCell);
        EXPECT_EQ(window_->m_grid->GetRowLabelValue(0).utf8_string(), c.firstRowLabel);
    }
}

// A template brings its look and keeps the user's data; its undo step holds the template as read.
TEST_F(DataTab, TemplateKeepsTheDataAndTakesTheLook) {
    EditCell(1, 2, "77");
    window_->SetRowLabel(0, "First");
    window_->ApplyLabelsToDocument();
    ASSERT_TRUE(window_->ApplyTemplate(wxString(QV_BIN_DIR) + "/chart/template/lines.pvp"));
    EXPECT_EQ(Value(2, 1), "77");
    EXPECT_EQ(window_->m_grid->GetRowLabelValue(0), "First");
    EXPECT_EQ(FromU16(window_->m_document->GetLabel(0)), "First");
    EXPECT_EQ(FromU16(window_->m_document->GetSeries(0)->elementSrc), "line.cml");
    EXPECT_EQ(window_->SeriesColumnCount(), 3);
    EXPECT_TRUE(window_->m_modified);
    // Not a project file: nothing changes.
    const std::string before = Text();
    EXPECT_FALSE(window_->ApplyTemplate("/nonexistent/t.txt"));
    EXPECT_EQ(Text(), before);
}

}  // namespace
}  // namespace plotvane
