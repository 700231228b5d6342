#include "app/editing/recorded_audio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/document/chart_document.h"
#include "engine/core/session/tests/session_fixture.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;

class RecordedAudio : public quenvar::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session_ = NewSession();
        document_ = std::make_unique<ChartDocument>(session_.get());
        fs::create_directories(dir_ / "tmp");
        recording_ = quenvar::Wide((dir_ / "tmp" / "1f2a_audio.wav").string());
        std::ofstream(quenvar::Narrow(recording_.c_str()), std::ios::binary) << "RIFF-sound";
    }
    void TearDown() override {
        document_.reset();
        session_.reset();
        SessionTest::TearDown();
    }
    std::string Audio() { return quenvar::Narrow(document_->GetAudioFile()); }

    std::unique_ptr<quenvar::EngineSession> session_;
    std::unique_ptr<ChartDocument> document_;
    std::u16string recording_;
};

TEST_F(RecordedAudio, RecordingFollowsTheProjectAndIsRemoved) {
    EXPECT_TRUE(CopyRecordedAudio(*document_, quenvar::Wide(base_ + "a.pvp"), recording_));
    EXPECT_FALSE(fs::exists(dir_ / "a.pvp.wav"));  // no sound: nothing to copy

    document_->SetAudioFile(recording_.c_str());
    const std::u16string project = quenvar::Wide(base_ + "chart.pvp");
    ASSERT_TRUE(CopyRecordedAudio(*document_, project, recording_));
    EXPECT_EQ(Audio(), base_ + "chart.pvp.wav");
    EXPECT_EQ(quenvar::ReadFile(dir_ / "chart.pvp.wav"), "RIFF-sound");
    EXPECT_FALSE(fs::exists(quenvar::Narrow(recording_.c_str())));

    // Saving again under the same name copies nothing.
    EXPECT_TRUE(CopyRecordedAudio(*document_, project, recording_));
    EXPECT_EQ(Audio(), base_ + "chart.pvp.wav");
}

TEST_F(RecordedAudio, AnExistingTargetFailsAndChangesNothing) {
    document_->SetAudioFile(recording_.c_str());
    std::ofstream(dir_ / "taken.pvp.wav") << "other";
    EXPECT_FALSE(CopyRecordedAudio(*document_, quenvar::Wide(base_ + "taken.pvp"), recording_));
    EXPECT_EQ(quenvar::ReadFile(dir_ / "taken.pvp.wav"), "other");
    EXPECT_EQ(Audio(), quenvar::Narrow(recording_.c_str()));
    EXPECT_TRUE(fs::exists(quenvar::Narrow(recording_.c_str())));
}

TEST_F(RecordedAudio, LongPathsAreKeptWhole) {
    const fs::path deep = dir_ / std::string(120, 'd') / std::string(120, 'e');
    fs::create_directories(deep);
    const std::string project = (deep / (std::string(40, 'p') + ".pvp")).string();
    ASSERT_GT(project.size(), 259u);
    document_->SetAudioFile(recording_.c_str());
    ASSERT_TRUE(CopyRecordedAudio(*document_, quenvar::Wide(project), recording_));
    EXPECT_EQ(Audio(), project + ".wav");
    EXPECT_TRUE(fs::exists(project + ".wav"));
}

}  // namespace
}  // namespace plotvane
