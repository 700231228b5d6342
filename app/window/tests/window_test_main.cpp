// The window tests' entry: a private home folder, the toolkit started on the display of the
// test run (GUI tests skip without one), the installation data of the build as application
// folder, and a private temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

#include "app/window/main_app.h"
#include "app/window/tests/window_test_support.h"

wxIMPLEMENT_APP_NO_MAIN(plotvane::MainApp);

namespace plotvane::testing {

bool& GuiAvailable() {
    static bool available = false;
    return available;
}

}  // namespace plotvane::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    // Settings and scratch files of the toolkit stay in a home of this process.
    std::string home = (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
    home += "/window-test-home-XXXXXX";
    if (mkdtemp(home.data()) == nullptr) return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);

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
