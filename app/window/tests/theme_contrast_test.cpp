// The window under the desktop's light and dark themes, as seen on the screen: the text of the
// grid's headings, of every list and of the property tree holds 4.5:1 against what it is drawn
// on, and the Axes and Rich Media tab pictures stand out from a dark tab strip. The dark theme is
// seen by the same test run again in a process started with GTK_THEME=Adwaita:dark.
#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/colour_pairs.h"
#include "app/window/kv_grid.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"
#include "tests/support/swf_tools.h"

namespace plotvane {
namespace {

wxColour At(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The colour most pixels of `points` have.
template <typename Points>
wxColour CommonColour(const wxImage& image, const Points& points) {
    std::map<unsigned long, int> counts;
    for (const wxPoint& p : points) ++counts[At(image, p.x, p.y).GetRGB()];
    unsigned long common = 0;
    int most = -1;
    for (const auto& [rgb, count] : counts) {
        if (count > most) {
            most = count;
            common = rgb;
        }
    }
    wxColour colour;
    colour.SetRGB(static_cast<wxUint32>(common));
    return colour;
}

std::vector<wxPoint> PointsOf(const wxRect& rect) {
    std::vector<wxPoint> points;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x) points.emplace_back(x, y);
    return points;
}

// How a text reads on the screen within `rect` (screen coordinates): the contrast of the pixel
// that differs most from the background, which is the colour most pixels of the rectangle have.
double TextContrast(const wxImage& screen, const wxRect& rect) {
    const std::vector<wxPoint> points = PointsOf(rect);
    const wxColour background = CommonColour(screen, points);
    double most = 1;
    for (const wxPoint& p : points) {
        most = std::max(most, ContrastRatio(At(screen, p.x, p.y), background));
    }
    return most;
}

// The share of a picture's pixels that hold 3:1 against the strip around it (the colour most
// pixels of the ring just outside it have).
double StandingOut(const wxImage& screen, const wxRect& picture) {
    const wxRect ring = picture.Inflate(3, 3);
    std::vector<wxPoint> around;
    for (const wxPoint& p : PointsOf(ring)) {
        if (!picture.Inflate(1, 1).Contains(p)) around.push_back(p);
    }
    const wxColour strip = CommonColour(screen, around);
    const std::vector<wxPoint> inside = PointsOf(picture);
    int standing = 0;
    for (const wxPoint& p : inside) {
        if (ContrastRatio(At(screen, p.x, p.y), strip) >= 3) ++standing;
    }
    return static_cast<double>(standing) / static_cast<double>(inside.size());
}

// The screen rectangle of a tab's picture, found through the notebook's own hit test.
wxRect TabPicture(wxNotebook& notebook, int page) {
    wxRect found;
    const wxSize size = notebook.GetSize();
    for (int y = 0; y < std::min(size.y, 80); ++y) {
        for (int x = 0; x < size.x; ++x) {
            long flags = 0;
            if (notebook.HitTest(wxPoint(x, y), &flags) == page &&
                (flags & wxBK_HITTEST_ONICON) != 0) {
                found = found.IsEmpty() ? wxRect(x, y, 1, 1) : found.Union(wxRect(x, y, 1, 1));
            }
        }
    }
    return found.IsEmpty() ? found
                           : wxRect(notebook.ClientToScreen(found.GetPosition()), found.GetSize());
}

class ThemeContrastTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "Plotvane Builder", wxDefaultPosition,
                                      wxSize(690, 680));
        window_->Show();
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
    }
    wxImage Screen() {
        const auto shot = testing::ScratchFolder("theme") / "screen.png";
        int status = 0;
        quenvar::swf_tools::RunCommand("import -window root '" + shot.string() + "'", &status);
        wxImage image;
        if (status != 0 || !image.LoadFile(shot.string())) ADD_FAILURE() << "no screenshot";
        return image;
    }
    // The first item of a list that is not selected (a selected one has the theme's pair).
    static long Unselected(wxListCtrl& list) {
        for (long item = 0; item < list.GetItemCount(); ++item) {
            if (list.GetItemState(item, wxLIST_STATE_SELECTED) == 0) return item;
        }
        return -1;
    }
    MainWindowClass* window_ = nullptr;
};

TEST_F(ThemeContrastTest, ListsHeadingsAndTabPicturesAreReadable) {
    const char* expected = std::getenv("QV_THEME_PROBE");
    const bool dark = wxSystemSettings::GetAppearance().IsDark();
    if (expected != nullptr) {
        ASSERT_EQ(dark, std::string(expected) == "dark");
    }
    ASSERT_TRUE(window_->OpenProject(wxString(QV_BIN_DIR) + "/Sample.np", false));
    ASSERT_TRUE(testing::ActivateWindow(*window_));

    const std::pair<int, wxListCtrl*> lists[] = {
        {1, window_->m_seriesTypeList}, {1, window_->m_seriesStyleList},
        {2, window_->m_axesStyleList},  {3, window_->m_animationList},
        {4, window_->m_layoutList},
    };
    for (const auto& [page, list] : lists) {
        SCOPED_TRACE(wxString::Format("list %d on tab %d", list->GetId(), page));
        window_->m_notebook->SetSelection(page);
        testing::Pump(300);
        const long item = Unselected(*list);
        ASSERT_GE(item, 0);
        list->EnsureVisible(item);
        testing::Pump(100);
        // The item's text: below its picture in an icon list, right of it in the others.
        wxRect label;
        ASSERT_TRUE(list->GetItemRect(item, label));
        int width = 0, height = 0;
        const bool icons = list->HasFlag(wxLC_ICON);
        wxImageList* pictures =
            list->GetImageList(icons ? wxIMAGE_LIST_NORMAL : wxIMAGE_LIST_SMALL);
        if (pictures != nullptr) pictures->GetSize(0, width, height);
        if (icons) {
            label.y += height + 2;
            label.height -= height + 2;
        } else {
            label.x += width + 2;
            label.width -= width + 2;
        }
        label.Intersect(wxRect(list->GetClientSize()));
        ASSERT_FALSE(label.IsEmpty());
        const wxImage screen = Screen();
        EXPECT_GE(TextContrast(screen,
                               wxRect(list->ClientToScreen(label.GetPosition()), label.GetSize())),
                  4.5)
            << list->GetItemText(item);
    }

    // The property tree's items, the grid's headings.
    window_->m_notebook->SetSelection(4);
    testing::Pump(300);
    wxTreeCtrl& tree = *window_->m_propertyTree;
    wxTreeItemIdValue cookie;
    wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie);
    if (item.IsOk() && tree.IsSelected(item)) item = tree.GetNextSibling(item);
    ASSERT_TRUE(item.IsOk());
    wxRect itemRect;
    ASSERT_TRUE(tree.GetBoundingRect(item, itemRect, true));
    {
        const wxImage screen = Screen();
        EXPECT_GE(TextContrast(screen, wxRect(tree.ClientToScreen(itemRect.GetPosition()),
                                              itemRect.GetSize())),
                  4.5)
            << "property tree";
    }
    window_->m_notebook->SetSelection(0);
    testing::Pump(300);
    {
        const wxImage screen = Screen();
        wxGrid& grid = *window_->m_grid;
        wxWindow* columns = grid.GetGridColLabelWindow();
        const wxRect heading(columns->GetScreenPosition() + wxPoint(2, 2),
                             wxSize(grid.GetColSize(0) - 4, grid.GetColLabelSize() - 4));
        EXPECT_GE(TextContrast(screen, heading), 4.5) << "column heading";
        wxWindow* rows = grid.GetGridRowLabelWindow();
        const wxRect rowHeading(rows->GetScreenPosition() + wxPoint(2, 2),
                                wxSize(grid.GetRowLabelSize() - 4, grid.GetRowSize(0) - 4));
        EXPECT_GE(TextContrast(screen, rowHeading), 4.5) << "row heading";
    }

    // The Axes and Rich Media tabs' pictures, plain and highlighted (their tab shown), on the
    // dark strip. On a light strip the plain pictures are muted on purpose, drawn in pale tints
    // with dark lines.
    if (!dark) return;
    for (const int page : {2, 3}) {
        for (const int shown : {4, page}) {
            SCOPED_TRACE(wxString::Format("tab %d picture, tab %d shown", page, shown));
            window_->m_notebook->SetSelection(shown);
            testing::Pump(300);
            const wxRect picture = TabPicture(*window_->m_notebook, page);
            ASSERT_GE(picture.width, 16);
            EXPECT_GE(StandingOut(Screen(), picture), 0.3);
        }
    }
}

// The same under the dark theme, in a process of its own: the theme is chosen when the toolkit
// starts.
TEST(ThemeContrastDarkTest, ListsHeadingsAndTabPicturesAreReadableUnderADarkTheme) {
    if (!testing::GuiAvailable()) GTEST_SKIP() << "no X display to start the toolkit on";
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    int status = 0;
    const std::string out = quenvar::swf_tools::RunCommand(
        "GTK_THEME=Adwaita:dark QV_THEME_PROBE=dark '" + self.string() +
            "' --gtest_filter=ThemeContrastTest.ListsHeadingsAndTabPicturesAreReadable 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
}  // namespace plotvane
