// A published file that cannot be written, in a folder the user may not write to or on a full
// disk, is named in the failure box with the system's reason, and nothing is left of it.
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "app/publish/tests/publish_fixture.h"
#include "tests/support/ordinary_user.h"

namespace plotvane::testing {
namespace {

// Holds the flows as a name and a callable, so that each test can put one obstacle before several
// of them and check the reports alike.
class PublishFailures : public PublishTest {
protected:
    struct Flow {
        const char* name;
        std::function<PublishReport(const fs::path&)> publish;
        // True when rendshot draws the chart first, so the flow needs the temporary folder before
        // it writes the published file.
        bool throughRendshot;
    };
    // The callables capture `this` and read context_ when called, so they are valid only within
    // the running test.
    std::vector<Flow> Flows() {
        return {
            {"chart.swf",
             [this](const fs::path& path) {
                 FlashChoice choice;
                 choice.path = path.string();
                 choice.directory = path.parent_path().string();
                 choice.fileName = path.filename().string();
                 choice.width = 400;
                 choice.height = 300;
                 // Without a page the movie is the only file, and a failure can only be the
                 // movie's.
                 choice.saveHtml = false;
                 return PublishFlash(*context_, choice);
             },
             false},
            {"chart.png",
             [this](const fs::path& path) {
                 ImageChoice choice;
                 choice.path = path.string();
                 choice.format = kImagePng;
                 choice.width = 200;
                 choice.height = 150;
                 return PublishImage(*context_, choice);
             },
             true},
            {"vector.pdf", [this](const fs::path& path) { return Pdf(path, 1); }, false},
            {"raster.pdf", [this](const fs::path& path) { return Pdf(path, 0); }, true},
        };
    }
    PublishReport Pdf(const fs::path& path, int vector) {
        // The setting stays in the session, so each PDF flow sets it anew: 1 writes the engine's
        // PDF directly, 0 goes through rendshot.
        session_->SetVariableInt(u"Plotvane.PDF.SaveAsVectorial", vector);
        PdfChoice choice;
        choice.path = path.string();
        choice.width = 400;
        choice.height = 300;
        return PublishPdf(*context_, choice);
    }
    static void ExpectNamed(const PublishReport& report, const fs::path& path,
                            const std::string& reason) {
        EXPECT_FALSE(report.published);
        // The quoted path must be followed directly by the reason, as in "'/x/chart.swf':
        // Permission denied".
        EXPECT_NE(report.boxMessage.find("'" + path.string() + "': " + reason), std::string::npos)
            << report.boxMessage;
    }
};

TEST_F(PublishFailures, AReadOnlyFolderIsNamedWithTheReason) {
    const fs::path locked = out_ / "locked";
    fs::create_directories(locked);
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Lives to the end of the test, because a process that may override file modes would write
    // into the folder all the same.
    const quenvar_tests::WithoutFileOverrides ordinaryUser;
    if (!quenvar_tests::FileModesHold()) GTEST_SKIP() << "file modes cannot be made to hold";
    for (const Flow& flow : Flows()) {
        SCOPED_TRACE(flow.name);
        // The temporary folder lies outside the locked one, so the rendshot flows get their
        // picture and fail only at the published file.
        ExpectNamed(flow.publish(locked / flow.name), locked / flow.name, "Permission denied");
    }
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(PublishFailures, AFullDiskIsNamedWithTheReason) {
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with EFBIG, "File too large", as the flows can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit drops, to 1000 bytes; the hard limit stays, so the old value can be put
    // back without privileges.
    small.rlim_cur = 1000;
    for (const Flow& flow : Flows()) {
        // rendshot's own picture would not fit either: those flows fail before the file.
        if (flow.throughRendshot) continue;
        SCOPED_TRACE(flow.name);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const PublishReport report = flow.publish(out_ / flow.name);
        // Restored before any check, so that the limit binds the flow alone and not what the test
        // itself writes.
        setrlimit(RLIMIT_FSIZE, &old);
        ExpectNamed(report, out_ / flow.name, "File too large");
    }
    std::signal(SIGXFSZ, SIG_DFL);
    // A half-written file left beside the target would show here too.
    EXPECT_TRUE(fs::is_empty(out_));
}

// The scratch movie of the flows that have a child draw or wrap the chart meets the full disk
// first: the box names the temporary folder in the user's words, never the scratch file.
TEST_F(PublishFailures, AFullTemporaryFolderIsNamedAsSuch) {
    std::vector<Flow> flows;
    for (const Flow& flow : Flows()) {
        if (flow.throughRendshot) flows.push_back(flow);
    }
    // PowerPoint joins only this test: it also writes the scratch movie first, for a child that
    // wraps it instead of drawing it. The flag is not read after the selection above.
    flows.push_back({"chart.pptx",
                     [this](const fs::path& path) {
                         PowerpointChoice choice;
                         choice.path = path.string();
                         return PublishPowerpoint(*context_, choice);
                     },
                     false});
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The chart's movie is larger than these 1000 bytes, so its write fails before a child is
    // started.
    small.rlim_cur = 1000;
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.name);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const PublishReport report = flow.publish(out_ / flow.name);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(report.published);
        EXPECT_NE(report.boxMessage.find("the temporary folder '" + (app_ / "tmp").string() +
                                         "' cannot take the chart's movie: File too large"),
                  std::string::npos)
            << report.boxMessage;
        // None of these flows publishes a .swf, so the extension could come only from a scratch
        // name such as "out.bmp.swf".
        EXPECT_EQ(report.boxMessage.find(".swf"), std::string::npos) << report.boxMessage;
    }
    std::signal(SIGXFSZ, SIG_DFL);
    // The failure comes before the published file is begun, so the output folder stays empty.
    EXPECT_TRUE(fs::is_empty(out_));
}

}  // namespace
}  // namespace plotvane::testing
