// A publishing test's own application directory (the installation data and the real child
// programs linked in from the build, its own "tmp" folder, stub children where a test wants
// them), with an engine session and the fixture chart project loaded on it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/document/chart_document.h"
#include "app/publish/child_program.h"
#include "app/publish/publish_flow.h"
#include "engine/core/session/engine_session.h"
#include "engine/tools/common/tool_support.h"
#include "tests/support/swf_tools.h"

namespace plotvane::testing {

namespace fs = std::filesystem;
using quenvar::swf_tools::RunCommand;

inline int Shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Output(const std::string& command) {
    int status = 0;
    return RunCommand(command + " 2>/dev/null", &status);
}

inline std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

class PublishTest : public ::testing::Test {
protected:
    void SetUp() override {
        static wxInitializer toolkit;  // the process launcher and the image handlers
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(QV_TEST_TMP) / "publish" / info->test_suite_name() / info->name();
        fs::remove_all(root_);
        app_ = root_ / AppFolderName();
        fs::create_directories(app_ / "bin");
        for (const auto& entry : fs::directory_iterator(QV_BIN_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name != "bin" && name != "tmp") fs::create_symlink(entry.path(), app_ / name);
        }
        for (const char* child : {"rendshot", "pptwrap"}) {
            fs::create_symlink(fs::path(QV_BIN_DIR) / "bin" / child, app_ / "bin" / child);
        }
        out_ = root_ / "out";
        fs::create_directories(out_);

        session_ = std::make_unique<quenvar::EngineSession>(
            quenvar::tools::Wide(app_.string() + "/").c_str(), 0);
        document_ = std::make_unique<ChartDocument>(session_.get());
        const std::string project =
            std::string(QV_SOURCE_DIR) + "/app/publish/tests/fixtures/harbour.pvp";
        session_->SetDocumentPath(quenvar::tools::Wide(project).c_str());
        document_->Reset();
        ASSERT_TRUE(document_->LoadProjectFile(quenvar::tools::Wide(project).c_str()));
        context_ = std::make_unique<PublishContext>(PublishContext{
            *session_, *document_, app_.string(), {}, [this](const std::string& text) {
                waitingTexts_.push_back(text);
            }});
    }
    void TearDown() override {
        context_.reset();
        document_.reset();
        session_.reset();
    }

    // Tests may give the application directory awkward names.
    virtual std::string AppFolderName() const { return "app"; }

    // Replaces a child program by a shell script.
    void StubChild(const std::string& name, const std::string& script) {
        const fs::path path = app_ / "bin" / name;
        fs::remove(path);
        if (script.empty()) return;  // missing
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    fs::path root_, app_, out_;
    std::unique_ptr<quenvar::EngineSession> session_;
    std::unique_ptr<ChartDocument> document_;
    std::unique_ptr<PublishContext> context_;
    std::vector<std::string> waitingTexts_;
};

}  // namespace plotvane::testing
