// Every entry of the main window's event table reaches a control or menu item of the built
// interface that sends that kind of event, and every menu command has an entry.
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <functional>
#include <set>
#include <vector>

#include "app/window/image_button.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

// Reads the protected static table of the window class.
struct TableOf : MainWindowClass {
    static const wxEventTableEntry* Entries() { return sm_eventTable.entries; }
};

using testing::GuiTest;

class EventTableTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "test");
    }
    void TearDown() override {
        if (window_ != nullptr) window_->Destroy();
    }
    MainWindowClass* window_ = nullptr;
};

// Whether a window of this kind sends events of this type.
bool Sends(wxWindow* control, wxEventType type) {
    if (type == wxEVT_BUTTON) {
        return dynamic_cast<ImageButton*>(control) != nullptr ||
               dynamic_cast<wxButton*>(control) != nullptr;
    }
    if (type == wxEVT_CHOICE) return dynamic_cast<wxChoice*>(control) != nullptr;
    if (type == wxEVT_TEXT_ENTER) return control->HasFlag(wxTE_PROCESS_ENTER);
    if (type == wxEVT_SLIDER || type == wxEVT_SCROLL_CHANGED) {
        return dynamic_cast<wxSlider*>(control) != nullptr;
    }
    if (type == wxEVT_LIST_ITEM_SELECTED || type == wxEVT_LIST_ITEM_DESELECTED) {
        return dynamic_cast<wxListCtrl*>(control) != nullptr;
    }
    if (type == wxEVT_TREE_SEL_CHANGED) return dynamic_cast<wxTreeCtrl*>(control) != nullptr;
    if (type == wxEVT_NOTEBOOK_PAGE_CHANGED) return dynamic_cast<wxNotebook*>(control) != nullptr;
    return false;
}

TEST_F(EventTableTest, EveryIdIsAControlMenuItemOrTimerOfTheRightKind) {
    wxMenuBar* bar = window_->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::set<int> menuEntries;
    int entries = 0;
    for (const wxEventTableEntry* entry = TableOf::Entries(); entry->m_fn != nullptr; ++entry) {
        ++entries;
        const int id = entry->m_id;
        const wxEventType type = entry->m_eventType;
        if (id == wxID_ANY) continue;  // window-wide (close) and grid events
        SCOPED_TRACE(id);
        if (type == wxEVT_MENU || type == wxEVT_UPDATE_UI) {
            EXPECT_NE(bar->FindItem(id), nullptr);
            if (type == wxEVT_MENU) menuEntries.insert(id);
        } else if (type == wxEVT_TIMER) {
            EXPECT_TRUE(id == window_->m_angleTimer.GetId() || id == window_->m_speedTimer.GetId());
        } else {
            wxWindow* control = window_->FindWindow(id);
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(Sends(control, type)) << control->GetClassInfo()->GetClassName();
        }
    }
    EXPECT_EQ(entries, 95);

    // Each command of the menus (not the submenus themselves) has a handler.
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        std::vector<wxMenu*> menus{bar->GetMenu(m)};
        while (!menus.empty()) {
            wxMenu* menu = menus.back();
            menus.pop_back();
            for (wxMenuItem* item : menu->GetMenuItems()) {
                if (item->IsSubMenu()) {
                    menus.push_back(item->GetSubMenu());
                } else if (!item->IsSeparator()) {
                    EXPECT_TRUE(menuEntries.count(item->GetId())) << item->GetItemLabelText();
                }
            }
        }
    }
}

// The grid's context menus are menus of their own (the toolkit pops up no menu of the menu bar)
// holding what their menus of the menu bar hold: ids, labels, kinds and submenus.
TEST_F(EventTableTest, GridEventsComeFromTheDataGridAndContextMenusCopyTheMenuBars) {
    EXPECT_NE(dynamic_cast<wxGrid*>(window_->FindWindow(kIdGrid)), nullptr);
    wxMenuBar* bar = window_->GetMenuBar();
    std::function<void(const wxMenu&, const wxMenu&)> same = [&](const wxMenu& popup,
                                                                 const wxMenu& barMenu) {
        EXPECT_NE(&popup, &barMenu);
        EXPECT_EQ(popup.GetMenuBar(), nullptr);
        const auto itemsOf = [](const wxMenu& menu) {
            std::vector<const wxMenuItem*> items;
            for (const wxMenuItem* item : menu.GetMenuItems()) items.push_back(item);
            return items;
        };
        const auto items = itemsOf(popup), barItems = itemsOf(barMenu);
        ASSERT_EQ(items.size(), barItems.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const wxMenuItem &item = *items[i], &barItem = *barItems[i];
            SCOPED_TRACE(barItem.GetItemLabel());
            EXPECT_EQ(item.GetId(), barItem.GetId());
            EXPECT_EQ(item.GetItemLabel(), barItem.GetItemLabel());
            EXPECT_EQ(item.GetKind(), barItem.GetKind());
            ASSERT_EQ(item.IsSubMenu(), barItem.IsSubMenu());
            if (item.IsSubMenu()) same(*item.GetSubMenu(), *barItem.GetSubMenu());
        }
    };
    const wxMenu* data = bar->GetMenu(bar->FindMenu("Data"));
    same(*window_->m_cellMenu, *data);
    same(*window_->m_seriesMenu, *data->FindItem(kIdSeriesMenu)->GetSubMenu());
    same(*window_->m_rowsMenu, *data->FindItem(kIdRowsMenu)->GetSubMenu());
}

}  // namespace
}  // namespace plotvane
