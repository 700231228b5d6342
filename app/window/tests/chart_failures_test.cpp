// A chart that cannot be made whole, and a sound that cannot go into the movie, are told in the
// window in place of a success text, naming the file or value at fault; the project keeps what
// it was opened with.
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/document/chart_document.h"
#include "app/window/chart_messages_dialog.h"
#include "app/window/main_window.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"
#include "app/window/wx_text.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sample project with one piece of its text replaced.
std::string SampleWith(const std::string& from, const std::string& to) {
    std::string text = ReadBytes(fs::path(QV_BIN_DIR) / "Sample.np");
    // Only the first match is replaced, and text that is not found leaves the sample as it is; a
    // test expecting an error then fails, because the whole sample opens without one.
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A PCM WAV file of a tenth of a second of silence.
std::string SilentWav() {
    // Lowest byte first, as RIFF wants it: le(4410, 4) gives the bytes 3A 11 00 00.
    const auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    // At 22050 samples a second, 2205 last a tenth of a second; at two bytes each they take 4410
    // bytes.
    const std::uint32_t samples = 2205, dataBytes = samples * 2;
    // The RIFF size counts what follows its own eight bytes: 36 bytes of headers and the data,
    // here 4446. The format fields say PCM, one channel, 22050 Hz, 44100 bytes a second, 2 bytes a
    // frame and 16 bits.
    return "RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2) + "data" + le(dataBytes, 4) +
           std::string(dataBytes, '\0');
}

// Each test gets its own window, with a fake player in place of the real preview, and a scratch
// folder for the files it writes.
class ChartFailures : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this line the
        // window would be made anyway.
        if (IsSkipped()) return;
        scratch_ = testing::ScratchFolder("chart_failures");
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "test");
        window_->UsePreviewPlayer(&player_);
        window_->Show();
        window_->m_previewReady = true;
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when there is no window. Destroy only queues a
        // top-level window for deletion; pumping events lets that happen while player_ still
        // exists.
        if (window_ != nullptr) window_->Destroy();
        testing::Pump(50);
    }
    wxString Status() const { return window_->m_statusBar->GetStatusText(0); }
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = scratch_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    bool Open(const fs::path& path) { return window_->OpenProject(path.string(), false); }

    testing::FakePlayer player_;
    MainWindowClass* window_ = nullptr;
    fs::path scratch_;
};

// Chart Messages lists every message of the last compile.
class ExpectChartMessages : public wxExpectModalBase<ChartMessagesDialog, ExpectChartMessages> {
public:
    explicit ExpectChartMessages(std::string* text) : text_(text) {}

protected:
    // Stands in for the user: it reads the text while the dialog lives and answers OK so that the
    // modal call returns. The method is const, so the text leaves through a pointer to the
    // caller's string.
    int OnInvoked(ChartMessagesDialog* dialog) const override {
        *text_ = dialog->Text()->GetValue().utf8_string();
        return wxID_OK;
    }

private:
    std::string* text_;
};

TEST_F(ChartFailures, AChartThatCannotBeMadeWholeSaysWhyInPlaceOfSuccess) {
    const struct {
        const char* name;
        std::string from, to;
        // The closing quote in these names marks where the name ends, so "radar.cml'" also matches
        // a quoted full path ending in that name.
        const char* named;  // the file or value at fault, as the status names it
    } cases[] = {
        {"an element file that is missing",
         "elementSrc=\"bar.cml\" element=\"element,valuelabel,link,tooltip,\" "
         "valueColumn=\"series_1\"",
         "elementSrc=\"radar.cml\" element=\"element,valuelabel,link,tooltip,\" "
         "valueColumn=\"series_1\"",
         "radar.cml'"},
        {"an animation that is missing", "pluginSrc=\"grow.cml\"", "pluginSrc=\"nothere.cml\"",
         "nothere.cml'"},
        {"an unknown chart type", "metatype=\"cluster\"", "metatype=\"spiral\"",
         "Unknown metatype 'spiral'"},
        {"a layout that is missing", "layoutSrc=\"presentation.mml\"", "layoutSrc=\"nothere.mml\"",
         "Could not access 'nothere.mml'"},
    };
    // The cases share one window and one file name, so each also shows that a new error takes the
    // place of the previous one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening still succeeds: a faulty chart is told in the status, not by the return value.
        ASSERT_TRUE(Open(Write("broken.pvp", SampleWith(c.from, c.to))));
        EXPECT_TRUE(Status().StartsWith("Chart error: ")) << Status();
        EXPECT_NE(Status().utf8_string().find(c.named), std::string::npos) << Status();
        std::string listed;
        wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
        EXPECT_NE(listed.find("Error: "), std::string::npos) << listed;
        EXPECT_NE(listed.find(c.named), std::string::npos) << listed;
    }
    // A whole chart says so.
    ASSERT_TRUE(Open(fs::path(QV_BIN_DIR) / "Sample.np"));
    // Coming after the failures above, this also shows that no old error lingers.
    EXPECT_EQ(Status(), "Project successfully opened");
}

// A layout that cannot be found is kept, and saved again, until the user chooses another; then
// the error goes from the status bar and the list.
TEST_F(ChartFailures, AnAttributeThatCouldNotBeUsedIsSavedAgain) {
    const fs::path project = Write(
        "layout.pvp", SampleWith("layoutSrc=\"presentation.mml\"", "layoutSrc=\"nothere.mml\""));
    ASSERT_TRUE(Open(project));
    ASSERT_TRUE(window_->SaveProject());
    EXPECT_NE(ReadBytes(project).find("layoutSrc=\"nothere.mml\""), std::string::npos);
    // The chart is made again after the save, so the error comes from the layout still held in the
    // document.
    window_->RefreshPreview();
    EXPECT_TRUE(Status().StartsWith("Chart error: ")) << Status();

    window_->m_document->SetLayout(u"plain.mml", 0, 0, 0);
    window_->RefreshPreview();
    // The success text belongs to opening a project; a refresh without errors leaves the status
    // empty.
    EXPECT_EQ(Status(), "");
    std::string listed;
    wxTEST_DIALOG(window_->ProcessCommand(kIdChartMessages), ExpectChartMessages(&listed));
    EXPECT_EQ(listed, "The chart was made without errors or warnings.");
    ASSERT_TRUE(window_->SaveProject());
    EXPECT_NE(ReadBytes(project).find("layoutSrc=\"plain.mml\""), std::string::npos);
}

TEST_F(ChartFailures, OpenAudioTakesOnlySoundItCanDecode) {
    ASSERT_TRUE(Open(fs::path(QV_BIN_DIR) / "Sample.np"));
    // The name promises sound and the content does not, so a check of the extension alone would
    // let it through.
    const fs::path text = Write("notes.wav", "These are words, not sound.\n");
    EXPECT_FALSE(window_->AddAudioFile(text.string()));
    EXPECT_TRUE(Status().StartsWith("The audio file was not added: ")) << Status();
    EXPECT_NE(Status().utf8_string().find("notes.wav'"), std::string::npos) << Status();
    EXPECT_EQ(window_->m_document->GetAudioFile(), nullptr);

    const fs::path sound = Write("silence.wav", SilentWav());
    EXPECT_TRUE(window_->AddAudioFile(sound.string()));
    EXPECT_EQ(Status(), "Audio added to chart");
    // Ends the test on null, because the next line reads through this pointer.
    ASSERT_NE(window_->m_document->GetAudioFile(), nullptr);
    EXPECT_EQ(FromU16(window_->m_document->GetAudioFile()), sound.string());
}

TEST_F(ChartFailures, AProjectWhoseSoundIsGoneSaysSoOnOpen) {
    // The variable goes in right after the first opening vars line, and this test writes no
    // gone.wav.
    const fs::path project = Write(
        "gone.pvp",
        SampleWith("<vars>\n", "<vars>\n<singleVar name=\"audio.src\" value=\"gone.wav\"/>\n"));
    ASSERT_TRUE(Open(project));
    EXPECT_TRUE(Status().StartsWith("Chart error: ")) << Status();
    EXPECT_NE(Status().utf8_string().find("gone.wav'"), std::string::npos) << Status();
}

}  // namespace
}  // namespace plotvane
