// Shared by the window tests: whether the toolkit could start, and a fixture that skips
// without it.
#pragma once

#include <gtest/gtest.h>

namespace plotvane::testing {

bool& GuiAvailable();

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GuiAvailable()) GTEST_SKIP() << "no X display to start the toolkit on";
    }
};

}  // namespace plotvane::testing
