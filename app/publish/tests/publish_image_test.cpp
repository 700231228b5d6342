#include "app/publish/tests/publish_fixture.h"

namespace plotvane::testing {
namespace {

using ImageTest = PublishTest;

// The chosen format, size and JPEG quality, through the real rendshot; a name whose extension
// names another format is written in that one.
TEST_F(ImageTest, WritesTheChosenFormatAtTheChosenSize) {
    struct Case {
        int format;
        const char* name;
        const char* identified;
    };
    for (const Case& c :
         {Case{kImageBmp, "chart.bmp", "BMP3 320x240"},
          Case{kImageJpeg, "chart.jpg", "JPEG 320x240 Q60"},
          Case{kImagePng, "chart.png", "PNG 320x240"}, Case{kImageJpeg, "named.png", "PNG 320x240"},
          Case{kImagePng, "named.JPEG", "JPEG 320x240 Q60"}}) {
        ImageChoice choice;
        choice.path = (out_ / c.name).string();
        choice.width = 320;
        choice.height = 240;
        choice.format = c.format;
        choice.quality = 60;
        const PublishReport report = PublishImage(*context_, choice);
        ASSERT_TRUE(report.published) << c.name;
        EXPECT_EQ(report.status, "Image file successfully published");
        const std::string format =
            std::string(c.identified).starts_with("JPEG") ? "'%m %wx%h Q%Q'" : "'%m %wx%h'";
        EXPECT_EQ(Output("identify -format " + format + " " + Quoted(choice.path)), c.identified);
    }
    EXPECT_EQ(waitingTexts_.back(), "Please wait, generating image file to disk");
}

// A private folder and an output whose names are not UTF-8 take the picture all the same.
TEST_F(ImageTest, NamesThatAreNotUtf8TakeThePicture) {
    const fs::path temporary = root_ / "tmp\xe9";
    fs::create_directories(temporary);
    context_->temporaryDir = temporary.string();
    ImageChoice choice;
    choice.path = (out_ / "chart\xff.png").string();
    choice.width = 160;
    choice.height = 120;
    choice.format = kImagePng;
    const PublishReport report = PublishImage(*context_, choice);
    ASSERT_TRUE(report.published) << report.detail;
    EXPECT_EQ(Output("identify -format '%m %wx%h' " + Quoted(choice.path)), "PNG 160x120");
}

// The save dialog's final name: an image extension is kept (the format follows it), any other
// name gets the chosen format's.
TEST(ImageName, TheExtensionAndTheFormatAgree) {
    const struct {
        const char* typed;
        int format;
        const char* final;
        std::optional<int> named;
    } cases[] = {
        {"/d/chart", kImageJpeg, "/d/chart.jpg", kImageJpeg},
        {"/d/chart.", kImagePng, "/d/chart.png", kImagePng},
        {"/d/chart.v2", kImageBmp, "/d/chart.v2.bmp", kImageBmp},
        {"/d/pic.png", kImageJpeg, "/d/pic.png", kImagePng},
        {"/d/pic.Jpeg", kImagePng, "/d/pic.Jpeg", kImageJpeg},
        {"/d/PIC.BMP", kImageJpeg, "/d/PIC.BMP", kImageBmp},
        {"/d.png/chart", kImageJpeg, "/d.png/chart.jpg", kImageJpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ImageFileName(c.typed, c.format), c.final);
        EXPECT_EQ(ImageFormatOfName(c.final), c.named);
    }
    EXPECT_EQ(ImageFormatOfName("/d.png/chart"), std::nullopt);
}

// The picture is the one the independent player shows of the same movie.
TEST_F(ImageTest, MatchesThePlayersPicture) {
    if (!quenvar::swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    ImageChoice choice;
    choice.path = (out_ / "chart.png").string();
    choice.width = 400;
    choice.height = 300;
    choice.format = kImagePng;
    ASSERT_TRUE(PublishImage(*context_, choice).published);
    const fs::path movie = app_ / "tmp" / "out.bmp.swf";
    const fs::path played = out_ / "played.png";
    int status = 0;
    quenvar::swf_tools::RunPlayer(
        Quoted(movie) + " " + Quoted(played) + " --width 400 --height 300", &status);
    ASSERT_EQ(status, 0);
    // The mean absolute difference per channel, in 0..255.
    const std::string difference = RunCommand(
        "compare -metric MAE " + Quoted(played) + " " + Quoted(choice.path) + " null: 2>&1",
        &status);
    const double mae = std::stod(difference) / 257.0;
    EXPECT_LT(mae, 4.0) << difference;
}

// Every way rendshot can fail ends in the image failure report without a success text, and
// a bitmap left by an earlier run is never taken for this one's.
TEST_F(ImageTest, ChildFailuresGiveTheFailureReport) {
    session_->SetVariableInt(kChildSecondsSetting, 1);
    fs::create_directories(app_ / "tmp");
    for (const std::string& script :
         {std::string("exit 3"), std::string(), std::string("sleep 30"), std::string("exit 0")}) {
        StubChild("rendshot", script);
        // A picture from an earlier run lies in the way.
        std::ofstream(app_ / "tmp" / "out.bmp") << "BM stale";
        ImageChoice choice;
        choice.path = (out_ / "chart.png").string();
        choice.format = kImagePng;
        choice.width = 100;
        choice.height = 100;
        const PublishReport report = PublishImage(*context_, choice);
        EXPECT_FALSE(report.published) << script;
        EXPECT_EQ(report.status, "Could not save the Image file") << script;
        EXPECT_EQ(report.boxCaption, "Error Saving Image");
        EXPECT_FALSE(fs::exists(choice.path)) << script;
    }
}

}  // namespace
}  // namespace plotvane::testing
