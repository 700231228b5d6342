// The Rich Media tab: recording from the ALSA "default" device of a private ~/.asoundrc (a
// 440 Hz sine read from a file) until Done, and the speed slider's mapping.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/progress_dialog2.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"

namespace plotvane {
namespace {

// "default" records the sine; the ALSA configuration is read at the process's first ALSA call.
void WriteAlsaConfiguration() {
    // Everything goes straight into $HOME, which must be set and must be a private folder: both
    // files are replaced if they exist.
    const std::filesystem::path home = std::getenv("HOME");
    // Twenty seconds of sound, 220500 samples, so the input outlasts the few seconds the test
    // records.
    std::vector<std::int16_t> sine(11025 * 20);
    for (std::size_t i = 0; i < sine.size(); ++i) {
        // The peak of 12000 fits a signed 16-bit sample, and one period takes about 25 samples
        // (11025 / 440).
        sine[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * i / 11025.0));
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends.
    // write() counts bytes, hence two per sample.
    std::ofstream(home / "sine.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(sine.data()),
               static_cast<std::streamsize>(sine.size() * 2));
    std::ofstream(home / ".asoundrc")
        << "pcm.!default { type file; slave.pcm \"null\"; file \"/dev/null\"; infile \""
        << (home / "sine.raw").string() << "\"; format \"raw\" }\n"
        << "pcm.broken { type hw; card 99 }\n";
}

// Half a second of 16-bit mono silence at 11025 Hz as a WAV file.
void WriteWav(const std::filesystem::path& path) {
    // Half of 11025 is 5512.5, cut to 5512 samples or 11024 bytes.
    const std::uint32_t samples = 5512, data = samples * 2;
    std::ofstream out(path, std::ios::binary);
    // The helpers write integers in the host's byte order. WAV fields are little-endian, so this
    // needs a little-endian machine.
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk and 8 of data
    // header make 36, plus 11024 samples' bytes gives 11060.
    u32(36 + data);
    out << "WAVEfmt ";
    // The format chunk is 16 bytes long; the two ones after the length mean PCM and one channel.
    u32(16);
    u16(1);
    u16(1);
    u32(11025);
    // Bytes per second are 11025 frames of 2 bytes each. The frame size and the bits per sample
    // follow and must agree with it.
    u32(22050);
    u16(2);
    u16(16);
    out << "data";
    u32(data);
    const std::vector<char> silence(data, 0);
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

// Open Audio's dialog lists MP3 and WAV files together from the start, and lets nothing in.
class ExpectAudioFilter : public wxExpectModalBase<wxFileDialog, ExpectAudioFilter> {
protected:
    // A wildcard alternates descriptions and patterns, separated by bars, so parts[1] is the
    // pattern list of the first filter.
    int OnInvoked(wxFileDialog* dialog) const override {
        const wxArrayString parts = wxSplit(dialog->GetWildcard(), '|');
        EXPECT_GE(parts.size(), 2u);
        // EXPECT_GE reports a failure but does not return, so the index needs its own guard.
        if (parts.size() >= 2) {
            EXPECT_EQ(parts[1], "*.mp3;*.wav");
        }
        // Index 0 selects the filter whose patterns were just compared, so both kinds of file are
        // listed without the user switching.
        EXPECT_EQ(dialog->GetFilterIndex(), 0);
        return wxID_CANCEL;
    }
};

class RichMediaTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // A skip inside GuiTest::SetUp returns only from that function. Without this check the
        // window would be created anyway.
        if (IsSkipped()) return;
        // Written before the window exists, so that no window code can make the first ALSA call
        // without it.
        WriteAlsaConfiguration();
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "test");
    }
    void TearDown() override {
        // The pointer stays null when SetUp was skipped. A top-level wxWidgets window is removed
        // with Destroy(), not delete.
        if (window_ != nullptr) window_->Destroy();
    }
    MainWindowClass* window_ = nullptr;
};

TEST_F(RichMediaTest, RecordingUntilDoneAttachesAnElevenKilohertzMonoWav) {
    // "Done" is pressed after about three seconds.
    wxTimer done;
    // The test has no pointer to the progress dialog, so the handler searches the top-level
    // windows for it. A failed ASSERT here leaves only the handler, not the test.
    done.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        for (wxWindow* top : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<wxProgressDialog2*>(top)) {
                // The button has the cancel id although its label reads "Done", so it is looked up
                // by id and its text is checked separately.
                auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->GetLabel().Strip(wxString::both), "Done");
                wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
            }
        }
    });
    // The timer has to be armed before the record event: the recording runs inside that
    // ProcessEvent call, and the result is read straight after it.
    done.StartOnce(3200);
    wxCommandEvent record(wxEVT_BUTTON, kIdRecordButton);
    window_->GetEventHandler()->ProcessEvent(record);

    const char16_t* attached = window_->m_document->GetAudioFile();
    ASSERT_NE(attached, nullptr);
    const std::string path = FromU16(attached).utf8_string();
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the path
    // starts with the temporary folder.
    EXPECT_EQ(path.rfind(wxGetApp().TempDirectory().utf8_string() + "/", 0), 0u) << path;
    EXPECT_TRUE(path.ends_with("_audio.wav")) << path;
    // The checks on the attached path have already run; without soxi only those on the sound's
    // format and length are left out.
    if (std::system("command -v soxi >/dev/null") != 0) GTEST_SKIP() << "soxi is not installed";
    // Returns what soxi prints for one option, or an empty string if the pipe cannot be opened,
    // which then fails the comparisons. The quotes keep a path with spaces in one piece.
    const auto soxi = [&](const char* option) {
        std::string out;
        if (FILE* pipe =
                ::popen(("soxi " + std::string(option) + " '" + path + "'").c_str(), "r")) {
            char buffer[64];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
            ::pclose(pipe);
        }
        return out;
    };
    EXPECT_EQ(soxi("-r"), "11025\n");
    EXPECT_EQ(soxi("-c"), "1\n");
    EXPECT_EQ(soxi("-b"), "16\n");
    // atof gives 0 for empty output, which falls below the lower bound and so fails too.
    const double seconds = std::atof(soxi("-D").c_str());
    // The press comes 3.2 s after the timer starts; the wide range allows for delays in starting
    // and stopping.
    EXPECT_GE(seconds, 2);
    EXPECT_LE(seconds, 5);
}

TEST_F(RichMediaTest, RemovingAudioAsksAndWithoutAudioOnlySaysSo) {
    wxCommandEvent remove(wxEVT_BUTTON, kIdRemoveAudioButton);
    // No dialog is expected around this first event: with nothing attached, the window must only
    // write to the status bar.
    window_->GetEventHandler()->ProcessEvent(remove);
    EXPECT_EQ(window_->GetStatusBar()->GetStatusText(0),
              "There is no audio associated with the current chart");
    // Set directly in the document, so the answers to the question can be tested without loading a
    // sound.
    window_->m_document->SetAudioFile(u"tune.mp3");
    {
        // Answering No must leave the sound attached; the same event is then sent again with Yes.
        wxTEST_DIALOG(window_->GetEventHandler()->ProcessEvent(remove),
                      wxExpectModal<wxMessageDialog>(wxNO));
    }
    EXPECT_NE(window_->m_document->GetAudioFile(), nullptr);
    {
        wxTEST_DIALOG(window_->GetEventHandler()->ProcessEvent(remove),
                      wxExpectModal<wxMessageDialog>(wxYES));
    }
    EXPECT_EQ(window_->m_document->GetAudioFile(), nullptr);
    EXPECT_EQ(window_->GetStatusBar()->GetStatusText(0), "Audio removed from chart");
}

TEST_F(RichMediaTest, SpeedSliderAppliesTheMappedSpeedAndAutostartFollowsTheChoice) {
    // SetValue sends no slider event, so the timer's handler is called directly instead of waiting
    // for it. Position 75 must give speed 250.
    window_->m_speedSlider->SetValue(75);
    wxTimerEvent fired(window_->m_speedTimer);
    window_->OnSpeedTimer(fired);
    EXPECT_EQ(window_->m_document->GetAnimationSpeed(), 250);
    window_->m_audioPlayChoice->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, kIdAudioPlayChoice);
    window_->GetEventHandler()->ProcessEvent(chosen);
    // The start value -1 is not an expected answer, so reading 0 proves that GetAudioFile filled
    // it in. Selection 1 means autostart 0.
    int autostart = -1;
    window_->m_document->GetAudioFile(&autostart);
    EXPECT_EQ(autostart, 0);
}

// The tab names the sound the project has, through attaching, removing, opening a project and
// undoing, readably whatever its bytes, and Open Audio's dialog shows MP3 and WAV files at once.
TEST_F(RichMediaTest, TheTabNamesTheAttachedSound) {
    // A reference to the live control, so each check below reads its current text.
    const wxStaticText& label = *window_->m_soundLabel;
    EXPECT_EQ(label.GetLabel(), "No sound attached");
    {
        wxCommandEvent open(wxEVT_BUTTON, kIdOpenAudioButton);
        wxTEST_DIALOG(window_->GetEventHandler()->ProcessEvent(open), ExpectAudioFilter());
    }
    const std::filesystem::path wav = testing::ScratchFolder("sound") / "tune.wav";
    WriteWav(wav);
    // Snapshots are taken only while this is set; Undo() below needs the one from before the sound
    // was added.
    window_->m_undoEnabled = true;
    ASSERT_TRUE(window_->AddAudioFile(wav.string()));
    EXPECT_EQ(label.GetLabel(), "Sound: tune.wav");
    // Undo and redo must update the label as well as the document.
    window_->Undo();
    EXPECT_EQ(label.GetLabel(), "No sound attached");
    window_->Redo();
    EXPECT_EQ(label.GetLabel(), "Sound: tune.wav");
    {
        wxCommandEvent remove(wxEVT_BUTTON, kIdRemoveAudioButton);
        wxTEST_DIALOG(window_->GetEventHandler()->ProcessEvent(remove),
                      wxExpectModal<wxMessageDialog>(wxYES));
    }
    EXPECT_EQ(label.GetLabel(), "No sound attached");
    // A name that is not UTF-8 is shown readably.
    const std::filesystem::path stray = wav.parent_path() / "tun\xe9.wav";
    // The same sound under a new name. The lone byte E9 before the dot is not valid UTF-8.
    std::filesystem::rename(wav, stray);
    ASSERT_TRUE(window_->AddAudioFile(TextOf(stray)));
    // The doubled backslash is C++ escaping: the label shows the bad byte as a backslash followed
    // by xE9.
    EXPECT_EQ(label.GetLabel(), "Sound: tun\\xE9.wav");
}

}  // namespace
}  // namespace plotvane
