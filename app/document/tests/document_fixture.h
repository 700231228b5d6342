// A scratch base directory with an engine session and a chart document on it per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/document/chart_document.h"
#include "engine/core/session/tests/session_fixture.h"

namespace plotvane {

using quenvar::Narrow;
using quenvar::ReadFile;
using quenvar::Wide;

// UTF-16 text as UTF-8 for messages and comparisons.
std::string Utf8(std::u16string_view text);

class DocumentTest : public quenvar::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session_ = NewSession();
        document_ = std::make_unique<ChartDocument>(session_.get());
    }
    void TearDown() override {
        document_.reset();
        session_.reset();
        SessionTest::TearDown();
    }

    // Writes a file below the scratch base, making its folders.
    void WriteFile(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = dir_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Markup() {
        document_->PrepareMovie();
        const char16_t* text = document_->BuildMovieMarkup(0);
        return text != nullptr ? Utf8(text) : std::string("(null)");
    }
    std::string Variable(const char16_t* name) {
        const char16_t* value = session_->GetVariable(name);
        return value != nullptr ? Utf8(value) : std::string("(unset)");
    }

    std::unique_ptr<quenvar::EngineSession> session_;
    std::unique_ptr<ChartDocument> document_;
};

}  // namespace plotvane
