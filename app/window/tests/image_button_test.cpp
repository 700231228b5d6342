// The image button: states and pictures follow the pointer, and a click comes only from a
// release inside the size the button had when it was made.
#include "app/window/image_button.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "app/window/tests/window_test_support.h"

namespace plotvane {
namespace {

using testing::GuiTest;
using testing::Pump;
using testing::PumpUntil;

class ImageButtonTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        frame_ = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(50, 50), wxSize(300, 200));
        auto* panel = new wxPanel(frame_);
        button_ = new ImageButton(panel, 4242, wxPoint(20, 20), wxSize(48, 48));
        frame_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            if (event.GetId() == 4242) ++clicks_;
        });
        frame_->Show();
    }
    void TearDown() override {
        if (frame_ != nullptr) frame_->Destroy();
    }

    void Send(wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(button_);
        button_->GetEventHandler()->ProcessEvent(event);
        wxTheApp->ProcessPendingEvents();
    }

    wxFrame* frame_ = nullptr;
    ImageButton* button_ = nullptr;
    int clicks_ = 0;
};

TEST_F(ImageButtonTest, StatesFollowThePointerAndAReleaseInsideClicks) {
    EXPECT_EQ(button_->GetState(), ImageButton::kNormal);
    Send(wxEVT_ENTER_WINDOW, 5, 5);
    EXPECT_EQ(button_->GetState(), ImageButton::kHover);
    Send(wxEVT_LEFT_DOWN, 5, 5);
    EXPECT_EQ(button_->GetState(), ImageButton::kPressed);
    EXPECT_EQ(clicks_, 0);
    Send(wxEVT_LEFT_UP, 47, 47);
    EXPECT_EQ(button_->GetState(), ImageButton::kNormal);
    EXPECT_EQ(clicks_, 1);
    Send(wxEVT_LEAVE_WINDOW, 60, 5);
    EXPECT_EQ(button_->GetState(), ImageButton::kNormal);
}

TEST_F(ImageButtonTest, OnlyReleasesInsideTheFirstSizeClick) {
    const struct {
        wxEventType down, up;
        int x, y;
        int clicks;
    } cases[] = {
        {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, 48, 10, 0},  // just right of the button
        {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, 10, -1, 0},  // just above
        {wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, 0, 0, 1},  // any mouse button counts
        {wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, 47, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.x) + "," + ::testing::PrintToString(c.y));
        clicks_ = 0;
        Send(c.down, 10, 10);
        Send(c.up, c.x, c.y);
        EXPECT_EQ(clicks_, c.clicks);
        EXPECT_EQ(button_->GetState(), ImageButton::kNormal);
    }

    // A larger button still answers only inside the size it was made with.
    button_->SetSize(100, 100);
    clicks_ = 0;
    Send(wxEVT_LEFT_DOWN, 10, 10);
    Send(wxEVT_LEFT_UP, 60, 60);
    EXPECT_EQ(clicks_, 0);

    // A double click changes nothing; the release after it clicks again.
    Send(wxEVT_LEFT_DCLICK, 10, 10);
    Send(wxEVT_LEFT_UP, 10, 10);
    EXPECT_EQ(clicks_, 1);
}

TEST_F(ImageButtonTest, PicturesPerStateAndDisabling) {
    wxImage red(48, 48), green(48, 48);
    red.SetRGB(wxRect(0, 0, 48, 48), 255, 0, 0);
    green.SetRGB(wxRect(0, 0, 48, 48), 0, 255, 0);
    button_->SetBitmaps(&red, nullptr, &green, nullptr);
    EXPECT_TRUE(button_->HasBitmap(ImageButton::kNormal));
    EXPECT_TRUE(button_->HasBitmap(ImageButton::kPressed));
    EXPECT_FALSE(button_->HasBitmap(ImageButton::kHover));
    // Only the given pictures are replaced; an empty one removes its state's.
    button_->SetBitmaps(nullptr, &green, nullptr, nullptr);
    EXPECT_TRUE(button_->HasBitmap(ImageButton::kNormal));
    EXPECT_TRUE(button_->HasBitmap(ImageButton::kHover));
    button_->SetBitmap(wxImage());
    EXPECT_FALSE(button_->HasBitmap(ImageButton::kNormal));

    button_->Disable();
    EXPECT_EQ(button_->GetState(), ImageButton::kDisabled);
    EXPECT_FALSE(button_->IsButtonEnabled());
    button_->Enable();
    EXPECT_EQ(button_->GetState(), ImageButton::kNormal);
    EXPECT_TRUE(button_->IsButtonEnabled());
}

// The same through the X server: the real pointer, its grab and the real paint.
TEST_F(ImageButtonTest, RealPointerPressesAndClicks) {
    wxImage red(48, 48), green(48, 48), blue(48, 48);
    red.SetRGB(wxRect(0, 0, 48, 48), 255, 0, 0);
    green.SetRGB(wxRect(0, 0, 48, 48), 0, 255, 0);
    blue.SetRGB(wxRect(0, 0, 48, 48), 0, 0, 255);
    button_->SetBitmaps(&red, &green, &blue, nullptr);
    ASSERT_TRUE(PumpUntil([this] { return button_->IsShownOnScreen(); }));
    Pump(300);

    wxUIActionSimulator sim;
    const wxPoint centre = button_->ClientToScreen(wxPoint(24, 24));
    sim.MouseMove(centre.x - 100, centre.y - 100);
    Pump(100);
    sim.MouseMove(centre);
    ASSERT_TRUE(PumpUntil([this] { return button_->GetState() == ImageButton::kHover; }));
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([this] { return button_->GetState() == ImageButton::kPressed; }));
    sim.MouseUp();
    EXPECT_TRUE(PumpUntil([this] { return clicks_ == 1; }));

    // Pressed inside, released outside: no click. (A second press within the double-click time
    // would be a double click, which changes nothing.)
    Pump(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 200);
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([this] { return button_->GetState() == ImageButton::kPressed; }));
    sim.MouseMove(centre.x + 100, centre.y);
    Pump(100);
    sim.MouseUp();
    Pump(300);
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(button_->GetState(), ImageButton::kNormal);
}

}  // namespace
}  // namespace plotvane
