// The toolkit started once per test program on the display of the environment; tests that need
// windows skip when there is none. Any complaint of the toolkit's libraries fails the test that
// caused it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/init.h>

#include "tests/support/toolkit_complaints.h"

namespace plotvane::testing {

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "dialog_tests";
        static char* argv[] = {name, nullptr};
        FailOnToolkitComplaints();
        // The toolkit's own settings stay in this process: a test run has no session bus.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        // A GUI application object, so that the toolkit opens the display.
        wxApp::SetInstance(new wxApp);
        started_ = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }
    void TearDown() override {
        if (started_) {
            wxTheApp->OnExit();
            wxEntryCleanup();
        }
    }
    static bool Started() { return started_; }

private:
    static inline bool started_ = false;
};

inline ::testing::Environment* const kToolkit =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Skips a test when the toolkit could not start (no display).
#define REQUIRE_TOOLKIT() \
    if (!::plotvane::testing::ToolkitEnvironment::Started()) GTEST_SKIP() << "no display"

}  // namespace plotvane::testing
