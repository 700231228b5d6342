#include "app/editing/recorded_audio.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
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
    SavedAs Save(const std::string& project) {
        return SaveProjectWithSound(*document_, quenvar::Wide(project), recording_);
    }
    // The sound the saved project names.
    static std::string SavedSound(const std::string& project) {
        const std::string text = quenvar::ReadFile(project);
        const std::string key = "name=\"audio.src\" value=\"";
        const std::size_t at = text.find(key);
        if (at == std::string::npos) return "(none)";
        const std::size_t from = at + key.size();
        return text.substr(from, text.find('"', from) - from);
    }

    std::unique_ptr<quenvar::EngineSession> session_;
    std::unique_ptr<ChartDocument> document_;
    std::u16string recording_;
};

TEST_F(RecordedAudio, RecordingFollowsTheProjectAndIsRemoved) {
    EXPECT_TRUE(Save(base_ + "a.pvp").saved);
    EXPECT_FALSE(fs::exists(dir_ / "a.pvp.wav"));  // no sound: nothing to copy

    document_->SetAudioFile(recording_.c_str());
    const std::string project = base_ + "chart.pvp";
    const SavedAs saved = Save(project);
    ASSERT_TRUE(saved.saved);
    EXPECT_EQ(quenvar::Narrow(saved.soundProblem.c_str()), "");
    EXPECT_EQ(Audio(), project + ".wav");
    // Beside its project the file names it from the project's folder.
    EXPECT_EQ(SavedSound(project), "chart.pvp.wav");
    EXPECT_EQ(quenvar::ReadFile(dir_ / "chart.pvp.wav"), "RIFF-sound");
    EXPECT_FALSE(fs::exists(quenvar::Narrow(recording_.c_str())));

    // Saving again under the same name copies nothing.
    EXPECT_TRUE(Save(project).saved);
    EXPECT_EQ(Audio(), project + ".wav");
}

// A project folder moved with its sound still finds it; saved again under its name, the sound
// named from the folder is not copied onto itself. A sound in another folder keeps its path.
TEST_F(RecordedAudio, AMovedFolderKeepsItsSound) {
    fs::create_directories(dir_ / "first");
    document_->SetAudioFile(recording_.c_str());
    ASSERT_TRUE(Save((dir_ / "first" / "chart.pvp").string()).saved);
    fs::rename(dir_ / "first", dir_ / "moved");
    const std::string moved = (dir_ / "moved" / "chart.pvp").string();
    session_->SetDocumentPath(quenvar::Wide(moved).c_str());
    ASSERT_TRUE(document_->LoadProjectFile(quenvar::Wide(moved).c_str()));
    EXPECT_EQ(Audio(), "chart.pvp.wav");
    std::u16string found;
    ASSERT_TRUE(document_->ResolvePath(document_->GetAudioFile(), found));
    EXPECT_EQ(quenvar::Narrow(found.c_str()), moved + ".wav");
    EXPECT_NE(document_->BuildMovieMarkup(0), nullptr);

    const SavedAs again = Save(moved);
    EXPECT_TRUE(again.saved);
    EXPECT_EQ(quenvar::Narrow(again.soundProblem.c_str()), "");
    EXPECT_EQ(SavedSound(moved), "chart.pvp.wav");

    // Elsewhere: the full path.
    const std::string other = (dir_ / "moved" / "other.wav").string();
    std::ofstream(other) << "RIFF-other";
    document_->SetAudioFile(quenvar::Wide(other).c_str());
    fs::create_directories(dir_ / "elsewhere");
    const std::string elsewhere = (dir_ / "elsewhere" / "chart.pvp").string();
    std::ofstream(elsewhere + ".wav") << "taken";  // the copy cannot be made
    ASSERT_TRUE(Save(elsewhere).saved);
    EXPECT_EQ(SavedSound(elsewhere), other);
}

// Saved through a linked folder, a sound already beside the project under the real folder's
// name is that file: nothing is copied, nothing is said, and the project names it from its
// folder.
TEST_F(RecordedAudio, ASoundBesideTheProjectByTheRealFoldersNameIsNotCopied) {
    fs::create_directories(dir_ / "real");
    fs::create_directory_symlink(dir_ / "real", dir_ / "link");
    std::ofstream(dir_ / "real" / "chart.pvp.wav") << "RIFF-beside";
    document_->SetAudioFile(quenvar::Wide((dir_ / "real" / "chart.pvp.wav").string()).c_str());
    const std::string project = (dir_ / "link" / "chart.pvp").string();
    const SavedAs saved = Save(project);
    ASSERT_TRUE(saved.saved);
    EXPECT_EQ(quenvar::Narrow(saved.soundProblem.c_str()), "");
    EXPECT_EQ(SavedSound(project), "chart.pvp.wav");
    EXPECT_EQ(quenvar::ReadFile(dir_ / "real" / "chart.pvp.wav"), "RIFF-beside");
}

// A sound that cannot be copied never stops the save: the project keeps its sound, named as
// the file it was, and the reason is the system's.
TEST_F(RecordedAudio, ASoundThatCannotBeCopiedIsKeptAndTheProjectSaved) {
    std::ofstream(dir_ / "taken.pvp.wav") << "other";
    std::ofstream(dir_ / "take.wav") << "RIFF-take";
    const std::string longName = base_ + std::string(250, 'n') + ".pvp";
    const struct {
        const char* name;
        std::u16string sound;
        std::string project, kept, reason;
    } cases[] = {
        {"the sound is gone", u"gone.wav", base_ + "rescued.pvp", base_ + "gone.wav",
         "No such file or directory"},
        {"a copy is already there", u"take.wav", base_ + "taken.pvp", base_ + "take.wav",
         "File exists"},
        {"the copy's name is too long", u"take.wav", longName, base_ + "take.wav",
         "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session_->SetDocumentPath(quenvar::Wide(base_ + "old.pvp").c_str());
        document_->SetAudioFile(c.sound.c_str());
        const SavedAs saved = Save(c.project);
        EXPECT_TRUE(saved.saved);
        const std::string problem = quenvar::Narrow(saved.soundProblem.c_str());
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.kept), std::string::npos) << problem;
        EXPECT_EQ(Audio(), c.kept);
        // The kept sound lies beside the project.
        EXPECT_EQ(SavedSound(c.project), fs::path(c.kept).filename().string());
    }
    EXPECT_EQ(quenvar::ReadFile(dir_ / "taken.pvp.wav"), "other");
    std::error_code tooLong;
    EXPECT_FALSE(fs::exists(longName + ".wav", tooLong));
}

// A project that cannot be written (here a file-size limit, as a full disk) changes nothing
// and copies nothing.
TEST_F(RecordedAudio, AFailedSaveLeavesNoCopyAndKeepsTheSound) {
    document_->SetAudioFile(recording_.c_str());
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;  // the sound fits, the project does not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const SavedAs saved = Save(base_ + "full.pvp");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(saved.saved);
    EXPECT_NE(quenvar::Narrow(saved.failure.c_str()).find("File too large"), std::string::npos)
        << quenvar::Narrow(saved.failure.c_str());
    EXPECT_EQ(Audio(), quenvar::Narrow(recording_.c_str()));
    EXPECT_TRUE(fs::exists(quenvar::Narrow(recording_.c_str())));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1);  // "tmp" alone
}

TEST_F(RecordedAudio, LongPathsAreKeptWhole) {
    const fs::path deep = dir_ / std::string(120, 'd') / std::string(120, 'e');
    fs::create_directories(deep);
    const std::string project = (deep / (std::string(40, 'p') + ".pvp")).string();
    ASSERT_GT(project.size(), 259u);
    document_->SetAudioFile(recording_.c_str());
    ASSERT_TRUE(Save(project).saved);
    EXPECT_EQ(Audio(), project + ".wav");
    EXPECT_TRUE(fs::exists(project + ".wav"));
    EXPECT_EQ(SavedSound(project), std::string(40, 'p') + ".pvp.wav");
}

}  // namespace
}  // namespace plotvane
