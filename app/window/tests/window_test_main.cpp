// The window tests' entry: a private home folder, the toolkit started on the display CTest gives
// the test, or else on that of the test run (GUI tests skip without one), the installation data
// of the build as application folder, and a private temporary folder. Any complaint of the
// toolkit's libraries fails the test that caused it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "app/dialogs/wx_text.h"
#include "app/window/main_app.h"
#include "app/window/tests/window_test_support.h"
#include "engine/core/session/engine_session.h"
#include "tests/support/toolkit_complaints.h"

wxIMPLEMENT_APP_NO_MAIN(plotvane::MainApp);

namespace plotvane::testing {

bool& GuiAvailable() {
    static bool available = false;
    return available;
}

bool CompileMovieFile(const std::u16string& markup, const std::filesystem::path& path) {
    const std::u16string base = ToU16(wxString(QV_BIN_DIR "/"));
    quenvar::EngineSession session(base.c_str(), 0);
    session.CompileMarkup(markup.c_str(), nullptr);
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    if (session.ProduceOutput(0, &bytes, &length) != 1 || bytes == nullptr) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), length);
    return out.good();
}

std::filesystem::path ScratchFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(QV_TEST_TMP) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace plotvane::testing

namespace {

// A failed toolkit assertion fails the test instead of waiting in a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "toolkit assertion in " << function << ": " << condition << " " << message;
}

// CTest hands each window test a display of its own as "id:ID,slots:1", where the id is the
// display's number or "inherited" for the display the run was started on.
void UseTheDisplayGiven() {
    const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_X_DISPLAY");
    if (given == nullptr) return;
    std::string_view id(given);
    if (!id.starts_with("id:")) return;
    id = id.substr(3, id.find(',') - 3);
    if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos) return;
    setenv("DISPLAY", (":" + std::string(id)).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(FailOnAssert);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    plotvane::testing::FailOnToolkitComplaints();

    // The independent SWF tools stay where the real home keeps them.
    if (std::getenv("SWF_TOOLS_CACHE") == nullptr && std::getenv("HOME") != nullptr) {
        setenv("SWF_TOOLS_CACHE",
               (std::string(std::getenv("HOME")) + "/.cache/swf-check-tools").c_str(), 1);
    }
    // Settings and scratch files of the toolkit stay in a home of this process.
    std::string home = (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
    home += "/window-test-home-XXXXXX";
    if (mkdtemp(home.data()) == nullptr) return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    // The toolkit's own settings (the file chooser's) stay in this process too: a test run has
    // no session bus to store them through.
    setenv("GSETTINGS_BACKEND", "memory", 1);

    UseTheDisplayGiven();
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0' && wxEntryStart(argc, argv)) {
        plotvane::testing::GuiAvailable() = true;
        wxInitAllImageHandlers();
        plotvane::MainApp& app = wxGetApp();
        app.SetAppDirectory(QV_BIN_DIR);
        plotvane::MainApp::InstallConfiguration();
        app.MakeTempDirectory();
    }
    const int result = RUN_ALL_TESTS();
    if (plotvane::testing::GuiAvailable()) wxEntryCleanup();
    std::string remove = "rm -rf '" + home + "'";
    (void)std::system(remove.c_str());
    return result;
}
