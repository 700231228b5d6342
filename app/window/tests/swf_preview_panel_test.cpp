// The preview panel: plays a movie file looping at its rate, scaled to fit and centred on the
// panel colour; a missing file clears the view and an unreadable one leaves a note.
#include "app/window/swf_preview_panel.h"

#include <wx/frame.h>

#include <filesystem>
#include <fstream>

#include "app/window/tests/window_test_support.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using testing::GuiTest;

// Two frames, 200 x 100, ten a second: red, then blue; white behind them at the right.
constexpr char16_t kTwoFrames[] =
    u"<mml><media size=\"200,100\" color=\"#ffffff\" version=\"6\" framerate=\"10\"/>"
    u"<shape id=\"r\" flags=\"define\"><lineclear/><fillcolor color=\"#ff0000\"/>"
    u"<rect size=\"150,100\"/></shape>"
    u"<shape id=\"b\" flags=\"define\"><lineclear/><fillcolor color=\"#0000ff\"/>"
    u"<rect size=\"150,100\"/></shape>"
    u"<place id=\"r\" depth=\"1\"/></Frame><remove depth=\"1\"/><place id=\"b\" depth=\"1\"/>"
    u"</mml>";

class PreviewPanelTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        folder_ = testing::ScratchFolder("preview_panel");
        frame_ = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(400, 300));
        panel_ = new SwfPreviewPanel(frame_, wxID_ANY);
        panel_->SetBackgroundColor(0xA2AEC8);
    }
    void TearDown() override {
        if (frame_ != nullptr) frame_->Destroy();
    }
    static wxColour At(const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    fs::path folder_;
    wxFrame* frame_ = nullptr;
    SwfPreviewPanel* panel_ = nullptr;
};

TEST_F(PreviewPanelTest, PlaysLoopingAtTheMovieRateShownAllAndCentred) {
    const fs::path movie = folder_ / "two.swf";
    ASSERT_TRUE(testing::CompileMovieFile(kTwoFrames, movie));
    panel_->LoadMovie(0, movie.string());
    ASSERT_TRUE(panel_->HasMovie());
    EXPECT_TRUE(panel_->Note().empty());
    EXPECT_TRUE(panel_->IsPlaying());
    EXPECT_EQ(panel_->FrameInterval(), 100);
    EXPECT_EQ(panel_->CurrentFrame(), 0);

    // 400 x 100: the 2:1 stage fills the height, centred with panel colour at both sides.
    wxImage image = panel_->RenderCurrentFrame(wxSize(400, 100));
    EXPECT_EQ(At(image, 5, 50), wxColour(0xA2, 0xAE, 0xC8));
    EXPECT_EQ(At(image, 394, 50), wxColour(0xA2, 0xAE, 0xC8));
    EXPECT_EQ(At(image, 110, 50), *wxRED);
    EXPECT_EQ(At(image, 290, 50), *wxWHITE);  // the movie's own background

    panel_->StepFrame();
    EXPECT_EQ(panel_->CurrentFrame(), 1);
    image = panel_->RenderCurrentFrame(wxSize(400, 100));
    EXPECT_EQ(At(image, 110, 50), *wxBLUE);
    panel_->StepFrame();
    EXPECT_EQ(panel_->CurrentFrame(), 0);  // looped

    // The timer plays it by itself.
    const int before = panel_->CurrentFrame();
    EXPECT_TRUE(testing::PumpUntil([&] { return panel_->CurrentFrame() != before; }));

    // Loading the same path again starts it over; Stop holds the frame.
    panel_->StepFrame();
    panel_->LoadMovie(0, movie.string());
    EXPECT_EQ(panel_->CurrentFrame(), 0);
    panel_->Stop();
    EXPECT_FALSE(panel_->IsPlaying());
    EXPECT_TRUE(panel_->HasMovie());
}

TEST_F(PreviewPanelTest, MissingFilesClearAndUnreadableOnesLeaveANote) {
    const fs::path movie = folder_ / "two.swf";
    ASSERT_TRUE(testing::CompileMovieFile(kTwoFrames, movie));
    panel_->LoadMovie(0, movie.string());
    ASSERT_TRUE(panel_->HasMovie());

    panel_->LoadMovie(0, "dummy.swf");
    EXPECT_FALSE(panel_->HasMovie());
    EXPECT_FALSE(panel_->IsPlaying());
    EXPECT_TRUE(panel_->Note().empty());
    const wxImage empty = panel_->RenderCurrentFrame(wxSize(40, 20));
    EXPECT_EQ(At(empty, 20, 10), wxColour(0xA2, 0xAE, 0xC8));

    // Not a movie, a truncated one, an empty file: a note each, never a crash.
    std::ifstream in(movie, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string broken[] = {"hello, not a movie", bytes.substr(0, bytes.size() / 2),
                                  bytes.substr(0, 9), ""};
    for (const std::string& content : broken) {
        std::ofstream(folder_ / "bad.swf", std::ios::binary) << content;
        panel_->LoadMovie(0, (folder_ / "bad.swf").string());
        if (panel_->HasMovie()) {
            // A truncated body may still hold whole frames: then it must play them.
            panel_->StepFrame();
            continue;
        }
        EXPECT_FALSE(panel_->Note().empty()) << content.size();
        EXPECT_FALSE(panel_->IsPlaying());
    }
}

}  // namespace
}  // namespace plotvane
