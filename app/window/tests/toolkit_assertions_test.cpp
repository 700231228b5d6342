// A failed toolkit assertion in the program a user runs lands in the engine's log, and the
// program goes on past it.
#include "app/window/toolkit_assertions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/dialogs/wx_text.h"
#include "app/window/tests/window_test_support.h"

namespace plotvane {
namespace {

TEST(ToolkitAssertions, GoToTheEngineLogAndTheProgramGoesOn) {
    const std::filesystem::path folder = testing::ScratchFolder("ToolkitAssertions");
    const wxAssertHandler_t before = LogToolkitAssertions(ToU16(wxString(folder.native()) + "/"));
    // Past this line only when nothing stopped the program.
    wxFAIL_MSG("the toolkit's own words");
    wxSetAssertHandler(before);

    std::ifstream in(folder / "quenvar.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find("Toolkit assertion failed in"), std::string::npos) << log;
    EXPECT_NE(log.find("the toolkit's own words"), std::string::npos) << log;
    EXPECT_NE(log.find("toolkit_assertions_test.cpp:"), std::string::npos) << log;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace plotvane
