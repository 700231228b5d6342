// Larger text and denser screens. With the system font at "Sans 16" or the desktop's text
// scale at 1.5, every label, button, check box, radio button and choice of the window and of its
// dialogs has the room its text needs, every field of one line the height of the toolkit's entry,
// and the grid's rows and labels the height of a line. On a screen whose pixels count double the
// preview is drawn with the screen's own pixels and every template of the start dialog shows
// without scrolling (the first window's fit to the screen is checked on the program itself, in
// program_test.cpp).
//
// The checks (TextRoom, SharpPreview) hold at any font and scale and run in every test run; the
// LargerText tests run them again in a child process of this program, started with the larger
// font or the denser screen, which the toolkit reads only as it starts.
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/start_dialogs.h"
#include "app/window/kv_grid.h"
#include "app/window/main_window.h"
#include "app/window/swf_preview_panel.h"
#include "app/window/tests/every_dialog.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"
#include "tests/support/swf_tools.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using quenvar::swf_tools::RunCommand;

// What the control is called in a failure: its class and its text.
std::string Named(const wxWindow& window) {
    const auto* choice = dynamic_cast<const wxChoice*>(&window);
    const wxString text = choice != nullptr ? choice->GetStringSelection() : window.GetLabel();
    return (wxString(window.GetClassInfo()->GetClassName()) + " '" + text + "'").utf8_string();
}

bool ShowsText(const wxWindow& window) {
    if (dynamic_cast<const wxStaticText*>(&window) != nullptr) {
        return !window.HasFlag(wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_END);
    }
    if (dynamic_cast<const wxButton*>(&window) != nullptr) return !window.GetLabel().empty();
    return dynamic_cast<const wxCheckBox*>(&window) != nullptr ||
           dynamic_cast<const wxRadioButton*>(&window) != nullptr ||
           dynamic_cast<const wxChoice*>(&window) != nullptr;
}

// A text of many lines is as wide as its lines, which it would otherwise show in part, to be
// scrolled.
void ExpectLinesWhole(wxTextCtrl& text) {
    if (!text.IsMultiLine()) return;
    for (int line = 0; line < std::min(text.GetNumberOfLines(), 10); ++line) {
        const int width = text.GetTextExtent(text.GetLineText(line)).x;
        EXPECT_GE(text.GetSize().x, text.GetSizeFromTextSize(width).x)
            << text.GetLineText(line).utf8_string();
    }
}

// A field of one line (a text or number field) is no lower than the toolkit's entry needs: its
// frame, padding and a line of its font. Lower, it cuts the dots of an umlaut and the tail of a
// "g".
void ExpectFieldHigh(wxWindow& field) {
    const auto* text = dynamic_cast<const wxTextCtrl*>(&field);
    if ((text == nullptr || text->IsMultiLine()) && dynamic_cast<wxSpinCtrl*>(&field) == nullptr) {
        return;
    }
    int least = 0, natural = 0;
    gtk_widget_get_preferred_height(field.GetHandle(), &least, &natural);
    EXPECT_GE(field.GetSize().y, least) << Named(field);
}

// Every shown control with text under `top` is as large as its text needs at the toolkit's
// font (its best size) and lies inside its parent, which would otherwise cut it.
void ExpectTextWhole(wxWindow& top) {
    for (wxWindow* child : top.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) continue;
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) ExpectLinesWhole(*text);
        ExpectFieldHigh(*child);
        if (ShowsText(*child)) {
            child->InvalidateBestSize();
            const wxSize best = child->GetBestSize();
            const wxSize size = child->GetSize();
            EXPECT_GE(size.x, best.x) << Named(*child);
            EXPECT_GE(size.y, best.y) << Named(*child);
            const wxRect inside(child->GetParent()->GetClientSize());
            EXPECT_TRUE(inside.Contains(child->GetRect()))
                << Named(*child) << " at " << child->GetRect().GetRight() << ","
                << child->GetRect().GetBottom() << " in " << inside.width << " x " << inside.height;
        }
        ExpectTextWhole(*child);
    }
}

// The height a line of `font` needs, with an accented capital and descenders.
int LineHeight(const wxWindow& window, const wxFont& font) {
    int width = 0, height = 0;
    window.GetTextExtent(wxString::FromUTF8("\xC3\x8E"
                                            "gjy"),
                         &width, &height, nullptr, nullptr, &font);
    return height;
}

class TextRoom : public testing::GuiTest {};

TEST_F(TextRoom, EveryDialogGivesItsTextTheRoomItNeeds) {
    testing::CheckEveryDialogShown([](wxDialog& dialog) { ExpectTextWhole(dialog); });
}

// The about box's last line ends inside the box.
TEST_F(TextRoom, TheAboutBoxShowsItsLastLine) {
    aboutDialog dialog(nullptr, 10029, "About", wxDefaultPosition, wxSize(600, 350),
                       wxBORDER_SIMPLE | wxSYSTEM_MENU);
    dialog.Show();
    testing::Pump(100);
    wxStaticText& text = *dialog.TextControl();
    wxClientDC dc(&text);
    dc.SetFont(text.GetFont());
    const wxSize lines = dc.GetMultiLineTextExtent(text.GetLabel());
    EXPECT_GE(text.GetSize().x, lines.x);
    EXPECT_GE(text.GetSize().y, lines.y);
    EXPECT_TRUE(wxRect(dialog.GetClientSize()).Contains(text.GetRect()));
}

TEST_F(TextRoom, TheWindowsControlsAndGridRowsHoldTheirText) {
    auto* window = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder",
                                       wxDefaultPosition, wxSize(690, 680));
    std::unique_ptr<MainWindowClass, void (*)(MainWindowClass*)> owner(
        window, [](MainWindowClass* w) { w->Destroy(); });
    window->Show();
    window->m_previewReady = true;
    ASSERT_TRUE(window->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    ASSERT_TRUE(window->SetRowLabel(0, wxString::FromUTF8("\xC3\x8Ele-de-France")));
    testing::Pump(100);

    kvGrid& grid = *window->m_grid;
    const int cellLine = LineHeight(grid, grid.GetDefaultCellFont());
    const int labelLine = LineHeight(grid, grid.GetLabelFont());
    for (int row = 0; row < grid.GetNumberRows(); ++row) {
        EXPECT_GE(grid.GetRowSize(row), cellLine + 2) << row;
        EXPECT_GE(grid.GetRowSize(row), labelLine + 2) << row;
    }
    EXPECT_GE(grid.GetColLabelSize(), labelLine + 2);

    wxNotebook& notebook = *window->m_notebook;
    for (std::size_t page = 0; page < notebook.GetPageCount(); ++page) {
        SCOPED_TRACE(page);
        notebook.SetSelection(page);
        testing::Pump(100);
        ExpectTextWhole(*notebook.GetPage(page));
    }
}

// A first window, made as the program makes it, gives the preview the height it has at the
// usual font and each tab's line in the status bar its width, where the screen has the room.
TEST_F(TextRoom, TheFirstWindowGivesThePreviewItsHeightAndTheStatusLinesTheirWidth) {
    auto* window = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder",
                                       wxDefaultPosition, wxSize(690, 680));
    std::unique_ptr<MainWindowClass, void (*)(MainWindowClass*)> owner(
        window, [](MainWindowClass* w) { w->Destroy(); });
    window->Show();
    ASSERT_TRUE(testing::ActivateWindow(*window));
    testing::Pump(300);
    const wxRect screen = wxDisplay(0u).GetClientArea();
    // The window manager's frame, and a margin.
    constexpr int kFrame = 64;
    const wxSize size = window->GetSize();
    if (size.y + kFrame < screen.height) {
        EXPECT_GE(window->m_previewPanel->GetSize().y, 281) << size.y << " of " << screen.height;
    }
    wxNotebook& notebook = *window->m_notebook;
    for (std::size_t page = 0; page < notebook.GetPageCount(); ++page) {
        notebook.SetSelection(page);
        testing::Pump(50);
        wxStatusBar& bar = *window->m_statusBar;
        const wxString line = bar.GetStatusText(0);
        wxRect field;
        ASSERT_TRUE(bar.GetFieldRect(0, field));
        if (window->GetSize().x + kFrame < screen.width) {
            EXPECT_LE(bar.GetTextExtent(line).x, field.width) << line;
        }
    }
}

// The start dialog, filled by the window, shows every template and "Open External
// Template..." whole, with no need to scroll, and its text whole.
TEST_F(TextRoom, TheStartDialogShowsEveryTemplateWithoutScrolling) {
    auto* window = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder",
                                       wxDefaultPosition, wxSize(690, 680));
    std::unique_ptr<MainWindowClass, void (*)(MainWindowClass*)> owner(
        window, [](MainWindowClass* w) { w->Destroy(); });
    window->Show();
    ASSERT_TRUE(testing::ActivateWindow(*window));
    const bool looked = testing::WhileModal<startDialog>(
        [&] { window->ShowStartDialog(); },
        [&](startDialog& dialog) {
            wxListCtrl& list = *dialog.TemplateList();
            EXPECT_GE(list.GetItemCount(), 4);
            EXPECT_EQ(list.GetItemText(list.GetItemCount() - 1), "Open External Template...");
            for (long item = 0; item < list.GetItemCount(); ++item) {
                wxRect bounds;
                ASSERT_TRUE(list.GetItemRect(item, bounds));
                EXPECT_TRUE(wxRect(list.GetClientSize()).Contains(bounds))
                    << list.GetItemText(item) << " at " << bounds.GetRight() << " in "
                    << list.GetClientSize().x;
            }
            ExpectTextWhole(dialog);
            // The options' own, smaller face grows with the system's font.
            const int system = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
            for (wxWindow* child : dialog.GetChildren()) {
                if (dynamic_cast<wxRadioButton*>(child) != nullptr) {
                    EXPECT_GE(child->GetFont().GetPointSize() * 10, 9 * system - 5)
                        << Named(*child);
                }
            }
            dialog.EndModal(wxID_ABORT);
        });
    EXPECT_TRUE(looked);
}

// A movie of a disc and a zigzag: their edges cross the screen's pixels at every slant.
constexpr char16_t kEdges[] =
    u"<mml><media size=\"200,100\" color=\"#ffffff\" version=\"6\" framerate=\"10\"/>"
    u"<shape id=\"disc\" flags=\"define\"><lineclear/><fillcolor color=\"#000000\"/>"
    u"<circle radius=\"45\" center=\"50,50\"/></shape>"
    u"<shape id=\"zigzag\" flags=\"define\"><linestyle color=\"#0000ff\" width=\"3\"/>"
    u"<moveto pos=\"105,90\"/><lineto path=\"125,10,145,90,165,10,185,90\"/></shape>"
    u"<place id=\"disc\" depth=\"1\"/><place id=\"zigzag\" depth=\"2\"/>"
    u"</mml>";

class SharpPreview : public testing::GuiTest {};

// Removes a test's scratch folder when the test ends, passed or failed.
struct RemovedAtEnd {
    fs::path folder;
    ~RemovedAtEnd() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// On the screen, the preview has the screen's own detail: it is the frame drawn at the panel's
// size in the screen's pixels, not one drawn at the toolkit's (half as many each way on a
// screen whose pixels count double) and enlarged.
TEST_F(SharpPreview, ThePreviewHasTheScreensDetail) {
    const fs::path folder = testing::ScratchFolder("sharp_preview");
    const RemovedAtEnd scratch{folder};
    const fs::path movie = folder / "edges.swf";
    ASSERT_TRUE(testing::CompileMovieFile(kEdges, movie));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "preview", wxPoint(100, 100), wxSize(420, 240));
    std::unique_ptr<wxFrame, void (*)(wxFrame*)> owner(frame, [](wxFrame* f) { f->Destroy(); });
    auto* panel = new SwfPreviewPanel(frame, wxID_ANY);
    panel->LoadMovie(0, movie.string());
    ASSERT_TRUE(panel->HasMovie());
    frame->Show();
    ASSERT_TRUE(testing::ActivateWindow(*frame));
    testing::Pump(500);

    const double scale = frame->GetContentScaleFactor();
    const fs::path shot = folder / "screen.png";
    int status = 0;
    RunCommand("import -window root '" + shot.string() + "'", &status);
    wxImage screen;
    ASSERT_TRUE(status == 0 && screen.LoadFile(shot.string(), wxBITMAP_TYPE_PNG));
    // The panel's place in the screen's pixels, give or take one: the window manager's frame,
    // in the screen's pixels, need not be a whole number of the toolkit's.
    const wxRect logical = panel->GetScreenRect();
    const wxRect region(
        wxPoint(static_cast<int>(logical.x * scale), static_cast<int>(logical.y * scale)),
        wxSize(static_cast<int>(logical.width * scale), static_cast<int>(logical.height * scale)));
    ASSERT_TRUE(wxRect(screen.GetSize()).Contains(region));
    // What the screen shows is the frame drawn at the screen's pixel size, pixel for pixel: a
    // frame drawn at fewer pixels and enlarged differs along every edge.
    const wxImage drawn = panel->RenderCurrentFrame(region.GetSize());
    int edges = 0;
    for (int y = 0; y < region.height; ++y) {
        for (int x = 1; x < region.width; ++x) {
            if (drawn.GetRed(x, y) != drawn.GetRed(x - 1, y)) ++edges;
        }
    }
    const auto differing = [&](int dx, int dy) {
        int count = 0;
        for (int y = 2; y < region.height - 2; ++y) {
            for (int x = 2; x < region.width - 2; ++x) {
                const int sx = region.x + x + dx, sy = region.y + y + dy;
                const int difference =
                    std::max({std::abs(screen.GetRed(sx, sy) - drawn.GetRed(x, y)),
                              std::abs(screen.GetGreen(sx, sy) - drawn.GetGreen(x, y)),
                              std::abs(screen.GetBlue(sx, sy) - drawn.GetBlue(x, y))});
                if (difference > 48) ++count;
            }
        }
        return count;
    };
    int least = differing(0, 0);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) least = std::min(least, differing(dx, dy));
    }
    EXPECT_GT(edges, 200);
    EXPECT_LT(least, edges / 20) << "of " << edges << " edge pixels at scale " << scale;
}

// Runs the checks above again in a child process of this program, with `environment` added to
// its own, and expects them to pass. `settings` (when given) becomes the toolkit's settings
// file, as a user's desktop would have it.
class LargerText : public testing::GuiTest {
protected:
    void RunChecks(const std::string& filter, const std::string& environment,
                   const std::string& settings = {}) {
        const fs::path folder =
            testing::ScratchFolder(std::string("larger_text_") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        removed_.push_back(folder);
        std::string variables = environment;
        if (!settings.empty()) {
            // The toolkit reads settings.ini from every system configuration folder.
            fs::create_directories(folder / "xdg" / "gtk-3.0");
            std::ofstream(folder / "xdg" / "gtk-3.0" / "settings.ini") << settings;
            variables += " XDG_CONFIG_DIRS='" + (folder / "xdg").string() + "'";
        }
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        // The shell prints its process id and becomes the child: the child's own scratch
        // folder (named by that id) goes with the rest.
        int status = 0;
        const std::string output =
            RunCommand("echo $$; exec env " + variables + " TMPDIR='" + folder.string() + "' '" +
                           self + "' --gtest_filter='" + filter + "' 2>&1",
                       &status);
        const std::string child = output.substr(0, output.find('\n'));
        if (!child.empty() && child.find_first_not_of("0123456789") == std::string::npos) {
            removed_.push_back(fs::path(QV_TEST_TMP).parent_path() / child);
        }
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
        EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
    }
    void TearDown() override {
        for (const fs::path& path : removed_) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
    std::vector<fs::path> removed_;
};

TEST_F(LargerText, AtASans16SystemFontTheWindowAndItsDialogsShowTheirTextWhole) {
    RunChecks("TextRoom.*", "", "[Settings]\ngtk-font-name=Sans 16\n");
}

TEST_F(LargerText, AtATextScaleOfOneAndAHalfTheWindowAndItsDialogsShowTheirTextWhole) {
    RunChecks("TextRoom.*", "GDK_DPI_SCALE=1.5");
}

TEST_F(LargerText, AtASans16FontAndATextScaleOfOneAndAHalfTheTextIsWhole) {
    RunChecks("TextRoom.*", "GDK_DPI_SCALE=1.5", "[Settings]\ngtk-font-name=Sans 16\n");
}

TEST_F(LargerText, AtDoubleDensityThePreviewIsSharpAndEveryTemplateShows) {
    RunChecks("SharpPreview.*:TextRoom.TheStartDialog*", "GDK_SCALE=2");
}

}  // namespace
}  // namespace plotvane
