#include "app/publish/powerpoint_wrapper.h"
#include "app/publish/tests/publish_fixture.h"

namespace plotvane::testing {
namespace {

using PowerpointTest = PublishTest;

// The wrapper's size-dependent pieces: stage, click button position (negative for a low
// layout) and the covering button.
TEST(PowerpointWrapper, PlacesItsPiecesByTheLayoutSize) {
    const std::u16string markup = PowerpointWrapperMarkup(500, 400, u"<chart/>");
    EXPECT_TRUE(markup.starts_with(u"<media size='500,400'>"));
    EXPECT_NE(markup.find(u"<movieclip depth='clickButton' pos='4,371'>"), std::u16string::npos);
    EXPECT_NE(markup.find(u"<Button depth='0' pos='0,0' alpha='0' size='500,400'>"),
              std::u16string::npos);
    EXPECT_NE(markup.find(u"<Rect size='500,400'/>"), std::u16string::npos);
    EXPECT_TRUE(markup.ends_with(
        u"<movieclip><chart/></movieclip><script>_root.playedOnce=true;_root.stop();</script>"
        u"</frame>"));
    EXPECT_NE(PowerpointWrapperMarkup(100, 20, u"").find(u"pos='4,-9'"), std::u16string::npos);
}

// Through the real pptwrap: a presentation of the layout's size with the chart's picture; the
// wrapper movie stays in the temporary folder.
TEST_F(PowerpointTest, PublishesAPresentationOfTheLayoutSize) {
    PowerpointChoice choice;
    choice.path = (out_ / "chart.pptx").string();
    const PublishReport report = PublishPowerpoint(*context_, choice);
    ASSERT_TRUE(report.published);
    EXPECT_EQ(report.status, "PowerPoint file successfully published");
    EXPECT_EQ(waitingTexts_.back(), "Please wait, generating PowerPoint file to disk");
    EXPECT_TRUE(fs::exists(app_ / "tmp" / "out.ppt.swf"));
    EXPECT_EQ(Shell("unzip -tq " + Quoted(choice.path)), 0);
    const std::string presentation =
        Output("unzip -p " + Quoted(choice.path) + " ppt/presentation.xml");
    const std::string size = "cx=\"" + std::to_string(document_->GetLayoutWidth() * 9525) +
                             "\" cy=\"" + std::to_string(document_->GetLayoutHeight() * 9525);
    EXPECT_NE(presentation.find(size), std::string::npos) << presentation;
    // "Click to Display Chart" on: the variable is removed and the slide waits for a click.
    EXPECT_EQ(session_->GetVariable(u"PPT.autoPlay"), nullptr);
}

// pptwrap failing, missing or hanging: the presentation is named once with what went wrong, in
// pptwrap's words where it gave some; no success.
TEST_F(PowerpointTest, ChildFailuresSayWhatFailedWhereAndWhy) {
    session_->SetVariableInt(kChildSecondsSetting, 1);
    const struct {
        std::string script, said;
    } cases[] = {
        {"exit 3", "pptwrap ended with status 3"},
        {"", "pptwrap cannot be started"},
        {"sleep 30", "pptwrap took longer than 1 s and was stopped"},
        {"echo \"pptwrap: cannot write 'x': No space left on device\" >&2; exit 1",
         "cannot write 'x': No space left on device"},
        // pptwrap's own words name the presentation: not named again.
        {"echo \"pptwrap: cannot write '$2': Permission denied\" >&2; exit 1",
         "cannot write '" + (out_ / "chart.pptx").string() + "': Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        StubChild("pptwrap", c.script);
        PowerpointChoice choice;
        choice.path = (out_ / "chart.pptx").string();
        choice.autoPlay = true;
        const PublishReport report = PublishPowerpoint(*context_, choice);
        EXPECT_FALSE(report.published);
        EXPECT_EQ(report.status, "Could not save the PowerPoint file");
        EXPECT_EQ(report.boxCaption, "Error Saving PowerPoint");
        const bool named = c.said.find(choice.path) != std::string::npos;
        EXPECT_NE(report.boxMessage.find(named ? c.said : "'" + choice.path + "': " + c.said),
                  std::string::npos)
            << report.boxMessage;
        EXPECT_EQ(report.boxMessage.find(choice.path), report.boxMessage.rfind(choice.path))
            << report.boxMessage;
    }
    EXPECT_EQ(session_->GetVariableInt(u"PPT.autoPlay", 0), 1);

    // pptwrap's words that name the presentation already are not given its path again.
    PowerpointChoice choice;
    choice.path = (out_ / "chart.pptx").string();
    StubChild("pptwrap", "echo \"pptwrap: cannot write '" + choice.path +
                             "': No space left on device\" >&2; exit 1");
    const PublishReport report = PublishPowerpoint(*context_, choice);
    EXPECT_EQ(report.boxMessage, "Could not save the PowerPoint file\n\ncannot write '" +
                                     choice.path + "': No space left on device");
}

// Only a ".ppt" wanted without LibreOffice is told as PowerPoint missing.
TEST_F(PowerpointTest, APptWithoutLibreOfficeAsksForPowerPoint) {
    StubChild("pptwrap", "exit 1");
    // A search path that holds the time limit's program but no office suite.
    const fs::path tools = root_ / "tools";
    fs::create_directories(tools);
    fs::create_symlink(Output("command -v timeout | tr -d '\\n'"), tools / "timeout");
    const std::string path = std::getenv("PATH");
    setenv("PATH", tools.c_str(), 1);
    PowerpointChoice choice;
    choice.path = (out_ / "chart.ppt").string();
    const PublishReport report = PublishPowerpoint(*context_, choice);
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(report.published);
    EXPECT_EQ(report.status, "Please make sure you have PowerPoint installed");
    EXPECT_EQ(report.boxCaption, "PowerPoint not detected");
}

}  // namespace
}  // namespace plotvane::testing
