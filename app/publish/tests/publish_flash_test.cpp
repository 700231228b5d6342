#include "app/publish/tests/publish_fixture.h"

namespace plotvane::testing {
namespace {

FlashChoice Choice(const fs::path& folder, const std::string& name) {
    FlashChoice choice;
    choice.path = (folder / name).string();
    choice.directory = folder.string();
    choice.fileName = name;
    choice.width = 640;
    choice.height = 400;
    return choice;
}

using FlashTest = PublishTest;

// "Compress" and "Protect" reach the file: the header and the Protect tag.
TEST_F(FlashTest, CompressionAndProtectionFollowTheChoice) {
    for (const bool compress : {true, false}) {
        for (const bool protect : {true, false}) {
            FlashChoice choice = Choice(out_, "chart.swf");
            choice.compress = compress;
            choice.protect = protect;
            choice.saveHtml = false;
            const PublishReport report = PublishFlash(*context_, choice);
            ASSERT_TRUE(report.published);
            EXPECT_EQ(report.status, "Flash file successfully published");
            std::ifstream movie(choice.path, std::ios::binary);
            char signature[3] = {};
            movie.read(signature, 3);
            EXPECT_EQ(std::string(signature, 3), compress ? "CWS" : "FWS");
            // The parser numbers its tag kinds itself: 51 is Protect.
            if (quenvar::swf_tools::DumpAvailable()) {
                const std::string dump =
                    Output(quenvar::swf_tools::DumpCommand() + " " + Quoted(choice.path));
                EXPECT_EQ(dump.find("{\"type\":51") != std::string::npos, protect) << compress;
            }
        }
    }
    EXPECT_FALSE(fs::exists(out_ / "chart.html"));
}

// The page: valid HTML in UTF-8 naming the movie (escaped) at its size in pixels.
TEST_F(FlashTest, WritesAPageThatNamesTheMovie) {
    const std::string name = "Qü & «1».swf";
    const PublishReport report = PublishFlash(*context_, Choice(out_, name));
    ASSERT_TRUE(report.published);
    EXPECT_EQ(report.status, "Flash file successfully published");
    const fs::path page = out_ / "Qü & «1».html";
    ASSERT_TRUE(fs::exists(page));
    EXPECT_EQ(Shell("xmllint --html --noout " + Quoted(page)), 0);
    const std::string html = Output("cat " + Quoted(page));
    EXPECT_NE(html.find("charset=\"utf-8\""), std::string::npos);
    EXPECT_NE(html.find("data=\"Q%C3%BC%20&amp;%20%C2%AB1%C2%BB.swf\""), std::string::npos) << html;
    EXPECT_NE(html.find("width=\"640\" height=\"400\""), std::string::npos) << html;
    EXPECT_EQ(html.find("{"), std::string::npos);
}

// Without the template the movie is still published; a page that cannot be written is said,
// with the system's reason, in the status and whole in a box.
TEST_F(FlashTest, ReportsAPageItCouldNotWrite) {
    FlashChoice choice = Choice(out_, "chart.swf");
    choice.directory = (out_ / "no-such-folder").string();
    PublishReport report = PublishFlash(*context_, choice);
    EXPECT_TRUE(report.published);
    EXPECT_EQ(report.status,
              "Flash file published, but the HTML page could not be written: "
              "cannot write '" +
                  (out_ / "no-such-folder" / "chart.html").string() +
                  "': No such file or directory");
    EXPECT_EQ(report.boxCaption, "Error Saving HTML Page");
    EXPECT_EQ(report.boxMessage,
              "The Flash file was published, but its HTML page could not be written.\n\ncannot "
              "write '" +
                  (out_ / "no-such-folder" / "chart.html").string() +
                  "': No such file or directory");

    fs::remove(app_ / "flashplugin.htm");
    report = PublishFlash(*context_, Choice(out_, "bare.swf"));
    EXPECT_TRUE(report.published);
    EXPECT_EQ(report.status, "Flash file successfully published");
    EXPECT_FALSE(fs::exists(out_ / "bare.html"));
}

// The movie's name as the page's URL: what a browser would read otherwise as a fragment, an
// escape, a query, a scheme or a break is escaped, byte by byte of the UTF-8.
TEST(PageUrl, EscapesWhatABrowserWouldMisread) {
    const struct {
        std::string_view name, url;
    } cases[] = {
        {"chart.swf", "chart.swf"},           {"chart #2 50%.swf", "chart%20%232%2050%25.swf"},
        {"a?b:c.swf", "a%3Fb%3Ac.swf"},       {"Qü «1».swf", "Q%C3%BC%20%C2%AB1%C2%BB.swf"},
        {"x&y'(1)~_-.swf", "x&y'(1)~_-.swf"}, {"tab\there\\\"<>.swf", "tab%09here%5C%22%3C%3E.swf"},
    };
    for (const auto& c : cases) EXPECT_EQ(RelativeUrl(c.name), c.url) << c.name;
}

// A movie that cannot be written, or a chart whose sound is gone, publishes nothing and keeps
// the old file.
TEST_F(FlashTest, FailuresLeaveNoMovie) {
    PublishReport report = PublishFlash(*context_, Choice(out_ / "missing", "chart.swf"));
    EXPECT_FALSE(report.published);
    EXPECT_EQ(report.status, "Could not save the Flash file");
    EXPECT_EQ(report.boxCaption, "Error Saving Flash");

    std::ofstream(out_ / "old.swf") << "old";
    // A sound that cannot be fetched gives no markup.
    document_->SetAudioFile(u"http://127.0.0.1:1/tune.mp3");
    report = PublishFlash(*context_, Choice(out_, "old.swf"));
    EXPECT_FALSE(report.published);
    EXPECT_EQ(report.status, "Could not save the Flash file");
    EXPECT_NE(report.boxMessage.find("http://127.0.0.1:1/tune.mp3"), std::string::npos)
        << report.boxMessage;
    EXPECT_EQ(Output("cat " + Quoted(out_ / "old.swf")), "old");
}

// The page, served on 127.0.0.1, shows the chart in Chromium with the Ruffle player standing in
// for the plug-in: the series colours of the chart are on the screen.
TEST_F(FlashTest, ThePageShowsTheChartPlayedInABrowser) {
    if (!quenvar::swf_tools::PlayerAvailable()) GTEST_SKIP() << "the player is not installed";
    FlashChoice choice = Choice(out_, "harbour.swf");
    ASSERT_TRUE(PublishFlash(*context_, choice).published);
    const fs::path cache = quenvar::swf_tools::CacheFolder();
    fs::copy_file(QV_SOURCE_DIR "/app/publish/tests/pageplay.mjs", cache / "pageplay.mjs",
                  fs::copy_options::overwrite_existing);
    const fs::path shot = out_ / "page.png";
    // One browser at a time, as the player tool does.
    int status = 0;
    quenvar::swf_tools::RunCommand("flock /tmp/quenvar-swfplay-" + std::to_string(getuid()) +
                                       ".lock node " + Quoted(cache / "pageplay.mjs") + " " +
                                       Quoted(out_) + " harbour.html " + Quoted(shot) +
                                       " 640 400 2>&1",
                                   &status);
    ASSERT_EQ(status, 0);
    // Each series colour (as the player shades it) covers its bars and legend box.
    for (const char* colour : {"#F0B400", "#1E6C0B", "#00488C"}) {
        const std::string count =
            Output("convert " + Quoted(shot) + " -fuzz 15% -fill black +opaque '" + colour +
                   "' -fill white -opaque '" + colour + "' -format '%[fx:int(mean*w*h)]' info:");
        EXPECT_GT(std::atoi(count.c_str()), 2000) << colour;
    }
}

}  // namespace
}  // namespace plotvane::testing
