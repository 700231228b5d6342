// A scratch base directory per test and a clean process-wide engine state around each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/core/session/engine_globals.h"
#include "engine/core/session/engine_session.h"

namespace quenvar {

// Scratch paths are ASCII, so widening byte by byte is exact.
inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Null gives an empty string. Each unit keeps just its low byte, so 0x0141 comes out as 0x41, 'A'.
inline std::string Narrow(const char16_t* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) narrow.push_back(static_cast<char>(*text));
    return narrow;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Also done before the test, since code outside this fixture may have left engine state in
        // the process.
        EngineGlobals::Shutdown();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs of the same test apart.
        dir_ = std::filesystem::path(QV_TEST_TMP) /
               (std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        base_ = dir_.string() + "/";
    }
    void TearDown() override {
        // Engine state goes before the directory it may still refer to.
        EngineGlobals::Shutdown();
        std::filesystem::remove_all(dir_);
    }

    void WriteSettings(const std::string& text, const char* name = "system.settings") {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before a session reads it.
        std::ofstream(dir_ / name) << text;
    }
    std::unique_ptr<EngineSession> NewSession(int hostId = 0) {
        // The widened path lives only until construction ends.
        return std::make_unique<EngineSession>(Wide(base_).c_str(), hostId);
    }

    std::filesystem::path dir_;
    std::string base_;
};

}  // namespace quenvar
