// The publishing commands, "Save Project As", Save and Import driven through their real
// dialogs: the publish dialog's controls are set and its "Save..." button pressed, GTK's file
// dialogs are given a full path by typing (xdotool), message boxes are answered by key, the real
// child programs run, and the files are checked with independent tools.
#include <dlfcn.h>
#include <glib-object.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/wx_text.h"
#include "app/document/chart_document.h"
#include "app/publish/flash_dialog.h"
#include "app/publish/image_dialog.h"
#include "app/publish/pdf_dialog.h"
#include "app/publish/powerpoint_dialog.h"
#include "app/window/kv_grid.h"
#include "app/window/main_app.h"
#include "app/window/main_window.h"
#include "app/window/message_box_wrap.h"
#include "app/window/tests/window_test_support.h"
#include "app/window/window_ids.h"
#include "tests/support/ordinary_user.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using testing::GuiTest;

std::string Output(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
        pclose(pipe);
    }
    return output;
}

int Shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One step of typing: into the X window titled `title` once it shows, `text` typed first, then
// the keys (xdotool key names).
struct Typing {
    std::string title, text, keys;
};

// Types the steps one after another in the background (the event loop of this process must go
// on to show the windows).
void TypeInto(const std::vector<Typing>& steps) {
    std::string script = "(true";
    for (const Typing& step : steps) {
        script += "; xdotool search --sync --onlyvisible --name '^" + step.title +
                  "$' windowfocus --sync; sleep 0.5";
        if (!step.text.empty()) {
            script += "; xdotool key ctrl+a; xdotool type --delay 10 '" + step.text + "'";
        }
        script += "; sleep 0.3; xdotool key " + step.keys;
    }
    script += ") >/dev/null 2>&1 &";
    std::system(script.c_str());
}

void TypeInto(const std::string& title, const std::string& text, const std::string& keys) {
    TypeInto({{title, text, keys}});
}

// Runs steps from a timer while a command shows its modal dialogs: each step is tried on every
// tick until it reports done. Whatever is still open after the time limit is cancelled.
class DialogDriver {
public:
    using Step = std::function<bool()>;
    explicit DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
        start_ = std::chrono::steady_clock::now();
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        timer_.Start(100);
    }
    bool Finished() const { return next_ == steps_.size(); }

private:
    void Tick() {
        if (busy_) return;
        busy_ = true;
        if (next_ < steps_.size() && steps_[next_]()) ++next_;
        if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(90)) {
            for (wxWindow* window : wxTopLevelWindows) {
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
            }
            std::system("xdotool key Escape >/dev/null 2>&1 &");
        }
        busy_ = false;
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool busy_ = false;
    wxTimer timer_;
    std::chrono::steady_clock::time_point start_;
};

// The shown publish dialog of the type, or null.
template <typename Dialog>
Dialog* ShownDialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsShown())
            return dialog;
    }
    return nullptr;
}

// Presses a button of the dialog as a click does (the event is posted, so the step ends before
// the save dialog opens).
void Press(wxWindow* dialog, int id) {
    wxWindow* button = dialog->FindWindow(id);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    wxPostEvent(button, click);
}

void Check(wxWindow* dialog, int id, bool on) {
    if (auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id))) box->SetValue(on);
}

// Records the text of every message box shown while it lives; the boxes themselves are shown
// and answered as the user would.
class BoxRecorder : public wxModalDialogHook {
public:
    BoxRecorder() { Register(); }
    ~BoxRecorder() override { Unregister(); }
    std::string All() const { return texts_; }

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            texts_ += box->GetTitle().utf8_string() + ": " + box->GetMessage().utf8_string() + "\n";
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::string texts_;
};

// Files written after a file dialog meet a full disk: a write past `bytes` fails ("File too
// large"), until the next message box shows. The file dialog's own writes (GTK's list of recent
// files) and the box's are left alone.
class FullDiskAfterFileDialog : public wxModalDialogHook {
public:
    explicit FullDiskAfterFileDialog(rlim_t bytes) : bytes_(bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        Register();
    }
    ~FullDiskAfterFileDialog() override {
        Unregister();
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

protected:
    int Enter(wxDialog* dialog) override {
        if (dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr) setrlimit(RLIMIT_FSIZE, &old_);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        if (dynamic_cast<wxFileDialogBase*>(dialog) == nullptr) return;
        rlimit small = old_;
        small.rlim_cur = bytes_;
        setrlimit(RLIMIT_FSIZE, &small);
    }

private:
    rlim_t bytes_;
    rlimit old_{};
};

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PublishWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        if (Shell("command -v xdotool") != 0) GTEST_SKIP() << "xdotool is not installed";
        out_ = fs::path(QV_TEST_TMP) / "publish_window" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(out_);
        fs::create_directories(out_);
        // Each test starts from the publish dialogs' defaults, whatever the tests before it chose.
        for (const char* group :
             {"/publishToFlash", "/publishToImage", "/publishToPDF", "/publishToPPT"})
            wxConfigBase::Get()->DeleteGroup(group);
        window_ = new MainWindowClass(nullptr, kIdMainWindow, "test");
        window_->Show();
        ASSERT_TRUE(
            window_->OpenProject(QV_SOURCE_DIR "/app/publish/tests/fixtures/harbour.pvp", false));
    }
    void TearDown() override {
        if (!testing::GuiAvailable()) return;
        if (window_ != nullptr) window_->Destroy();
        wxGetApp().SetAppDirectory(QV_BIN_DIR);
    }
    wxString Status() const { return window_->m_statusBar->GetStatusText(0); }

    MainWindowClass* window_ = nullptr;
    fs::path out_;
};

// SWF: "Compress" off and "Protect" on reach the file, and the page is written beside it.
TEST_F(PublishWindowTest, PublishesTheMovieAndItsPage) {
    const fs::path movie = out_ / "sales chart.swf";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToFlashDialog>();
        if (dialog == nullptr) return false;
        EXPECT_EQ(dialog->GetWidth(), static_cast<int>(window_->m_document->GetLayoutWidth()));
        Check(dialog, publishToFlashDialog::kCompressId, false);
        Check(dialog, publishToFlashDialog::kProtectId, true);
        Check(dialog, publishToFlashDialog::kHtmlId, true);
        TypeInto("Save Flash File", movie.string(), "Return");
        Press(dialog, kPublishSaveId);
        return true;
    }});
    ASSERT_EQ(window_->PublishToFlash(), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(Status(), "Flash file successfully published");
    EXPECT_EQ(Output("head -c 3 '" + movie.string() + "'"), "FWS");
    EXPECT_EQ(Shell("xmllint --html --noout '" + (out_ / "sales chart.html").string() + "'"), 0);
}

// A sound that cannot go into the movie is told as the compile's errors are, in place of the
// success text; the movie is written all the same.
TEST_F(PublishWindowTest, ASoundLeftOutOfTheMovieIsReported) {
    const fs::path notSound = out_ / "notes.wav";
    std::ofstream(notSound) << "These are words, not sound.\n";
    window_->m_document->SetAudioFile(notSound.u16string().c_str());
    const fs::path movie = out_ / "chart.swf";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToFlashDialog>();
        if (dialog == nullptr) return false;
        Check(dialog, publishToFlashDialog::kHtmlId, false);
        TypeInto("Save Flash File", movie.string(), "Return");
        Press(dialog, kPublishSaveId);
        return true;
    }});
    ASSERT_EQ(window_->PublishToFlash(), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(Status().StartsWith("Flash file published with errors: ")) << Status();
    EXPECT_NE(Status().Find("notes.wav'"), wxNOT_FOUND) << Status();
    EXPECT_TRUE(fs::exists(movie));
}

// Image: PNG at the dialog's size, through the real rendshot.
TEST_F(PublishWindowTest, PublishesAnImage) {
    const fs::path image = out_ / "chart.png";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToImageDialog>();
        if (dialog == nullptr) return false;
        dialog->SetWidth(300);
        dialog->SetHeight(200);
        static_cast<wxChoice*>(dialog->FindWindow(publishToImageDialog::kFormatId))
            ->SetSelection(2);
        TypeInto("Save Image File", image.string(), "Return");
        Press(dialog, kPublishSaveId);
        return true;
    }});
    ASSERT_EQ(window_->PublishToImage(), 1);
    EXPECT_EQ(Status(), "Image file successfully published");
    EXPECT_EQ(Output("identify -format '%m %wx%h' '" + image.string() + "'"), "PNG 300x200");
}

// PDF: "Encrypt" without a password is refused by the dialog, which stays open; with one the
// document is encrypted; the next one without "Encrypt" is not.
TEST_F(PublishWindowTest, EncryptsOnlyWhenAskedAndWithAPassword) {
    const fs::path locked = out_ / "locked.pdf";
    std::chrono::steady_clock::time_point asked;
    DialogDriver first({[&] {
                            auto* dialog = ShownDialog<publishToPDFDialog>();
                            if (dialog == nullptr) return false;
                            Check(dialog, publishToPDFDialog::kEncryptId, true);
                            Check(dialog, publishToPDFDialog::kNoPrintingId, true);
                            TypeInto("Password Needed", "", "Return");
                            asked = std::chrono::steady_clock::now();
                            Press(dialog, kPublishSaveId);
                            return true;
                        },
                        [&] {
                            // The reminder has been answered; the dialog is still there.
                            if (std::chrono::steady_clock::now() - asked < std::chrono::seconds(4))
                                return false;
                            auto* dialog = ShownDialog<publishToPDFDialog>();
                            if (dialog == nullptr) return false;
                            static_cast<wxTextCtrl*>(
                                dialog->FindWindow(publishToPDFDialog::kOpenPasswordId))
                                ->SetValue("secret");
                            TypeInto("Save PDF File", locked.string(), "Return");
                            Press(dialog, kPublishSaveId);
                            return true;
                        }});
    ASSERT_EQ(window_->PublishToPdf(), 1);
    EXPECT_TRUE(first.Finished());
    EXPECT_EQ(Status(), "PDF file successfully published");
    EXPECT_NE(Output("qpdf --password=secret --show-encryption '" + locked.string() + "'")
                  .find("print low resolution: not allowed"),
              std::string::npos);

    const fs::path open = out_ / "open.pdf";
    DialogDriver second({[&] {
        auto* dialog = ShownDialog<publishToPDFDialog>();
        if (dialog == nullptr) return false;
        // The dialog comes back with "Encrypt" as saved and the passwords empty.
        EXPECT_TRUE(dialog->GetEncrypt());
        EXPECT_TRUE(dialog->GetOpenPassword().empty());
        Check(dialog, publishToPDFDialog::kEncryptId, false);
        TypeInto("Save PDF File", open.string(), "Return");
        Press(dialog, kPublishSaveId);
        return true;
    }});
    ASSERT_EQ(window_->PublishToPdf(), 1);
    EXPECT_NE(Output("qpdf --show-encryption '" + open.string() + "'").find("not encrypted"),
              std::string::npos);
    EXPECT_EQ(Shell("qpdf --check '" + open.string() + "'"), 0);
}

// PDF: a password that could never be typed into a reader is refused by the dialog, which
// stays open: no file is asked for and none is written.
TEST_F(PublishWindowTest, RefusesAPasswordOutsideLatin1) {
    std::chrono::steady_clock::time_point asked;
    bool fileAskedFor = false;
    DialogDriver driver(
        {[&] {
             auto* dialog = ShownDialog<publishToPDFDialog>();
             if (dialog == nullptr) return false;
             Check(dialog, publishToPDFDialog::kEncryptId, true);
             static_cast<wxTextCtrl*>(dialog->FindWindow(publishToPDFDialog::kOpenPasswordId))
                 ->SetValue(wxString::FromUTF8("\u043F\u0430\u0440\u043E\u043B\u044C"));
             TypeInto("Password Not Possible", "", "Return");
             asked = std::chrono::steady_clock::now();
             Press(dialog, kPublishSaveId);
             return true;
         },
         [&] {
             // Where the password is taken, the file dialog comes instead: it is closed.
             const std::string fileDialog = "xdotool search --onlyvisible --name '^Save PDF File$'";
             if (Shell(fileDialog) == 0) {
                 fileAskedFor = true;
                 Shell(fileDialog + " windowfocus --sync; xdotool key Escape");
                 return false;
             }
             if (std::chrono::steady_clock::now() - asked < std::chrono::seconds(4)) return false;
             auto* dialog = ShownDialog<publishToPDFDialog>();
             if (dialog == nullptr) return false;
             dialog->EndModal(wxID_CANCEL);
             return true;
         }});
    EXPECT_EQ(window_->PublishToPdf(), 0);
    EXPECT_TRUE(driver.Finished());
    EXPECT_FALSE(fileAskedFor);
    EXPECT_TRUE(fs::is_empty(out_));
}

// PowerPoint: a ".pptx" name is written by pptwrap directly.
TEST_F(PublishWindowTest, PublishesAPresentation) {
    const fs::path presentation = out_ / "chart.pptx";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToPowerpointDialog>();
        if (dialog == nullptr) return false;
        TypeInto("Save PowerPoint File", presentation.string(), "Return");
        Press(dialog, publishToPowerpointDialog::kSaveId);
        return true;
    }});
    ASSERT_EQ(window_->PublishToPowerpoint(), 1);
    EXPECT_EQ(Status(), "PowerPoint file successfully published");
    EXPECT_EQ(Shell("unzip -tq '" + presentation.string() + "'"), 0);
}

// A name typed without an extension gets the chosen filter's, in the project's save dialog as
// in the publish dialogs; that final name is the one asked about when it exists, and the
// recorded sound beside the project follows it.
TEST_F(PublishWindowTest, SaveDialogsAddTheFiltersExtension) {
    const fs::path recording = out_ / "take.wav";
    std::ofstream(recording) << "RIFF";
    window_->m_document->SetAudioFile(recording.u16string().c_str());
    window_->m_workingDir = out_.string();
    std::ofstream(out_ / "sales 2025.pvp") << "older";
    const std::string typed = (out_ / "sales 2025").string();
    // Asked whether to replace "sales 2025.pvp": "No" goes back to the save dialog, "Yes" writes.
    TypeInto({{"Save Project As", typed, "Return"},
              {"Confirm Save As", "", "alt+n"},
              {"Save Project As", typed, "Return"},
              {"Confirm Save As", "", "alt+y"}});
    ASSERT_TRUE(window_->SaveProjectAs());
    EXPECT_FALSE(fs::exists(typed));
    EXPECT_EQ(window_->m_projectPath.utf8_string(), (out_ / "sales 2025.pvp").string());
    EXPECT_NE(Output("head -c 200 '" + typed + ".pvp'").find("<"), std::string::npos);
    EXPECT_EQ(Output("cat '" + typed + ".pvp.wav'"), "RIFF");

    // Publish to Image with PNG chosen.
    const fs::path image = out_ / "chart";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToImageDialog>();
        if (dialog == nullptr) return false;
        static_cast<wxChoice*>(dialog->FindWindow(publishToImageDialog::kFormatId))
            ->SetSelection(2);
        TypeInto("Save Image File", image.string(), "Return");
        Press(dialog, kPublishSaveId);
        return true;
    }});
    ASSERT_EQ(window_->PublishToImage(), 1);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_EQ(Output("identify -format '%m' '" + image.string() + ".png'"), "PNG");
}

// A failing rendshot gives the image failure box and no success text.
TEST_F(PublishWindowTest, AFailingChildGivesTheFailureBox) {
    const fs::path app = out_ / "app";
    fs::create_directories(app / "bin");
    for (const auto& entry : fs::directory_iterator(QV_BIN_DIR)) {
        if (entry.path().filename() != "bin")
            fs::create_symlink(entry.path(), app / entry.path().filename());
    }
    std::ofstream(app / "bin" / "rendshot") << "#!/bin/sh\nexit 3\n";
    fs::permissions(app / "bin" / "rendshot", fs::perms::owner_all);
    wxGetApp().SetAppDirectory(app.string());
    const fs::path image = out_ / "chart.jpg";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToImageDialog>();
        if (dialog == nullptr) return false;
        TypeInto("Save Image File", image.string(), "Return");
        // The failure box is answered once it shows.
        TypeInto("Error Saving Image", "", "Return");
        Press(dialog, kPublishSaveId);
        return true;
    }});
    EXPECT_EQ(window_->PublishToImage(), 0);
    EXPECT_EQ(Status(), "Could not save the Image file");
    EXPECT_FALSE(fs::exists(image));
}

// Save As onto a full disk with a sound: the project file is not written, so the sound is not
// copied; nothing is left beside it, and the project keeps its path and its sound.
TEST_F(PublishWindowTest, SaveAsOntoAFullDiskLeavesNothingAndChangesNothing) {
    const fs::path sound = out_ / "take.wav";
    std::ofstream(sound) << "RIFF-sound";
    window_->m_document->SetAudioFile(sound.u16string().c_str());
    window_->m_workingDir = out_.string();
    const wxString project = window_->m_projectPath;
    const fs::path target = out_ / "full.pvp";
    TypeInto(
        {{"Save Project As", target.string(), "Return"}, {"Error Saving Project", "", "Return"}});
    BoxRecorder boxes;
    bool saved = true;
    {
        const FullDiskAfterFileDialog full(200);
        saved = window_->SaveProjectAs();
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(Status().StartsWith("Could not save the Project file '" + target.string() + "': "))
        << Status();
    EXPECT_NE(Status().Find("File too large"), wxNOT_FOUND) << Status();
    EXPECT_NE(boxes.All().find("'" + target.string() + "': "), std::string::npos) << boxes.All();
    EXPECT_EQ(window_->m_projectPath, project);
    EXPECT_EQ(FromU16(window_->m_document->GetAudioFile()).utf8_string(), sound.string());
    EXPECT_EQ(FileNames(out_), std::vector<std::string>{"take.wav"});
}

// A sound that cannot be copied never stops Save As: a sound that is gone, and a copy already
// there from an earlier Save As under that name. The project is saved with its sound as it
// was, and the box says why the copy was not made.
TEST_F(PublishWindowTest, SaveAsKeepsASoundThatCannotBeCopied) {
    window_->m_workingDir = out_.string();
    const fs::path gone = out_ / "gone.wav";
    window_->m_document->SetAudioFile(gone.u16string().c_str());
    const fs::path rescued = out_ / "rescued.pvp";
    TypeInto({{"Save Project As", rescued.string(), "Return"}, {"Sound Not Copied", "", "Return"}});
    BoxRecorder boxes;
    ASSERT_TRUE(window_->SaveProjectAs());
    EXPECT_EQ(window_->m_projectPath.utf8_string(), rescued.string());
    EXPECT_TRUE(Status().StartsWith("Project saved, but its sound was not copied beside it: "))
        << Status();
    EXPECT_NE(boxes.All().find("'" + gone.string() + "' to '" + rescued.string() +
                               ".wav': No such file or directory"),
              std::string::npos)
        << boxes.All();
    // Beside the project, the sound is named from its folder.
    EXPECT_NE(ReadAll(rescued).find("value=\"gone.wav\""), std::string::npos);
    EXPECT_FALSE(fs::exists(rescued.string() + ".wav"));

    // Over a project that has its own copy: asked to replace it, then saved without a copy.
    const fs::path sound = out_ / "take.wav";
    std::ofstream(sound) << "RIFF-take";
    window_->m_document->SetAudioFile(sound.u16string().c_str());
    std::ofstream(out_ / "older.pvp") << "<chart></chart>";
    std::ofstream(out_ / "older.pvp.wav") << "RIFF-older";
    const fs::path older = out_ / "older.pvp";
    TypeInto({{"Save Project As", older.string(), "Return"},
              {"Confirm Save As", "", "alt+y"},
              {"Sound Not Copied", "", "Return"}});
    ASSERT_TRUE(window_->SaveProjectAs());
    EXPECT_EQ(window_->m_projectPath.utf8_string(), older.string());
    EXPECT_NE(Status().Find("File exists"), wxNOT_FOUND) << Status();
    EXPECT_NE(ReadAll(older).find("value=\"take.wav\""), std::string::npos);
    EXPECT_EQ(ReadAll(out_ / "older.pvp.wav"), "RIFF-older");
}

// Save (Ctrl+S) on a project set read-only does not replace it: it says so and offers Save As,
// which writes the project under the new name.
TEST_F(PublishWindowTest, SaveOnAReadOnlyProjectOffersSaveAs) {
    const fs::path locked = out_ / "locked.pvp";
    fs::copy_file(QV_SOURCE_DIR "/app/publish/tests/fixtures/harbour.pvp", locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadAll(locked);
    ASSERT_TRUE(window_->OpenProject(locked.string(), true));
    window_->m_document->SetLegend(u"edited");
    window_->m_modified = true;
    const quenvar_tests::WithoutFileOverrides ordinaryUser;
    if (!quenvar_tests::FileModesHold()) GTEST_SKIP() << "file modes cannot be made to hold";
    const fs::path copy = out_ / "copy.pvp";
    TypeInto({{"Project File Is Read-Only", "", "Return"},
              {"Save Project As", copy.string(), "Return"}});
    BoxRecorder boxes;
    EXPECT_TRUE(window_->ProcessCommand(kIdSaveProject));
    EXPECT_NE(boxes.All().find("'" + locked.string() + "' is read-only"), std::string::npos)
        << boxes.All();
    EXPECT_EQ(ReadAll(locked), before);
    EXPECT_EQ(window_->m_projectPath.utf8_string(), copy.string());
    EXPECT_EQ(Status(), "Project successfully saved");
    EXPECT_NE(ReadAll(copy).find("legend=\"edited\""), std::string::npos);
    EXPECT_FALSE(window_->m_modified);
}

// An import file that cannot be read is named with the reason, in place of the status of an
// earlier import; the grid keeps its table.
TEST_F(PublishWindowTest, AnImportThatCannotBeReadSaysWhy) {
    const fs::path unreadable = out_ / "unreadable.csv";
    std::ofstream(unreadable) << "a;b\n1;2\n";
    fs::permissions(unreadable, fs::perms::none);
    const fs::path large = out_ / "large.csv";
    std::ofstream(large) << "a;b\n";
    fs::resize_file(large, (64u << 20) + 1);
    const quenvar_tests::WithoutFileOverrides ordinaryUser;
    if (!quenvar_tests::FileModesHold()) GTEST_SKIP() << "file modes cannot be made to hold";
    const int rows = window_->m_grid->GetNumberRows();
    for (const auto& [file, reason] :
         {std::pair{unreadable, std::string("Permission denied")},
          std::pair{large, std::string("the file is larger than 64 MB")}}) {
        SCOPED_TRACE(file.string());
        window_->SetStatus("File successfully imported");
        TypeInto(
            {{"File Import", file.string(), "Return"}, {"Error Importing File", "", "Return"}});
        BoxRecorder boxes;
        EXPECT_FALSE(window_->ImportCsvFile());
        EXPECT_TRUE(Status().StartsWith("Could not import '" + file.string() + "': " + reason))
            << Status();
        EXPECT_NE(boxes.All().find(Status().utf8_string()), std::string::npos) << boxes.All();
        EXPECT_EQ(window_->m_grid->GetNumberRows(), rows);
    }
}

// PowerPoint into a folder the user may not write: refused before anything is made, the
// path named once with the system's reason, and another name offered; "No" keeps the publish
// dialog, and nothing is written.
TEST_F(PublishWindowTest, APresentationInAReadOnlyFolderIsRefused) {
    const fs::path locked = out_ / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const quenvar_tests::WithoutFileOverrides ordinaryUser;
    if (!quenvar_tests::FileModesHold()) GTEST_SKIP() << "file modes cannot be made to hold";
    const fs::path presentation = locked / "chart.pptx";
    std::chrono::steady_clock::time_point asked;
    DialogDriver driver({[&] {
                             auto* dialog = ShownDialog<publishToPowerpointDialog>();
                             if (dialog == nullptr) return false;
                             TypeInto({{"Save PowerPoint File", presentation.string(), "Return"},
                                       {"Folder Is Read-Only", "", "alt+n"}});
                             asked = std::chrono::steady_clock::now();
                             Press(dialog, publishToPowerpointDialog::kSaveId);
                             return true;
                         },
                         [&] {
                             if (std::chrono::steady_clock::now() - asked < std::chrono::seconds(6))
                                 return false;
                             auto* dialog = ShownDialog<publishToPowerpointDialog>();
                             if (dialog == nullptr) return false;
                             dialog->EndModal(wxID_CANCEL);
                             return true;
                         }});
    BoxRecorder boxes;
    EXPECT_EQ(window_->PublishToPowerpoint(), 0);
    EXPECT_TRUE(driver.Finished());
    const std::string said = boxes.All();
    EXPECT_NE(said.find("Folder Is Read-Only: The PowerPoint file '" + presentation.string() +
                        "' was not written: its folder does not allow new files (Permission "
                        "denied).\n\nSave the PowerPoint file under another name?"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find(presentation.string()), said.rfind(presentation.string())) << said;
    EXPECT_EQ(said.find("Error Saving"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(locked));
}

// pptwrap's own reason names the presentation: the box names it once.
TEST_F(PublishWindowTest, APresentationsFailureNamesTheFileOnce) {
    const fs::path app = out_ / "app";
    fs::create_directories(app / "bin");
    for (const auto& entry : fs::directory_iterator(QV_BIN_DIR)) {
        if (entry.path().filename() != "bin")
            fs::create_symlink(entry.path(), app / entry.path().filename());
    }
    std::ofstream(app / "bin" / "pptwrap")
        << "#!/bin/sh\necho \"pptwrap: cannot write '$2': Input/output error\" >&2\nexit 1\n";
    fs::permissions(app / "bin" / "pptwrap", fs::perms::owner_all);
    wxGetApp().SetAppDirectory(app.string());
    const fs::path presentation = out_ / "chart.pptx";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToPowerpointDialog>();
        if (dialog == nullptr) return false;
        TypeInto({{"Save PowerPoint File", presentation.string(), "Return"},
                  {"Error Saving PowerPoint", "", "Return"}});
        Press(dialog, publishToPowerpointDialog::kSaveId);
        return true;
    }});
    BoxRecorder boxes;
    EXPECT_EQ(window_->PublishToPowerpoint(), 0);
    EXPECT_EQ(boxes.All(),
              "Error Saving PowerPoint: Could not save the PowerPoint file\n\ncannot write '" +
                  presentation.string() + "': Input/output error\n");
}

// A file this user may not write is refused by every publish command before anything is made:
// the box names it and offers another name, under which the file is published; the refused
// file keeps its bytes.
TEST_F(PublishWindowTest, AReadOnlyFileIsRefusedWithTheOfferOfAnotherName) {
    const fs::path locked = out_ / "locked.pdf";
    std::ofstream(locked) << "kept";
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const quenvar_tests::WithoutFileOverrides ordinaryUser;
    if (!quenvar_tests::FileModesHold()) GTEST_SKIP() << "file modes cannot be made to hold";
    const fs::path other = out_ / "other.pdf";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToPDFDialog>();
        if (dialog == nullptr) return false;
        Check(dialog, publishToPDFDialog::kEncryptId, false);
        TypeInto({{"Save PDF File", locked.string(), "Return"},
                  {"PDF File Is Read-Only", "", "alt+y"},
                  {"Save PDF File", other.string(), "Return"}});
        Press(dialog, kPublishSaveId);
        return true;
    }});
    BoxRecorder boxes;
    ASSERT_EQ(window_->PublishToPdf(), 1);
    EXPECT_EQ(boxes.All(), "PDF File Is Read-Only: The PDF file '" + locked.string() +
                               "' is read-only, so it was not replaced.\n\nSave the PDF file "
                               "under another name?\n");
    EXPECT_EQ(Status(), "PDF file successfully published");
    EXPECT_EQ(ReadAll(locked), "kept");
    EXPECT_EQ(Output("head -c 5 '" + other.string() + "'"), "%PDF-");
}

// Publish to Flash with its page: an existing page is asked about before it is replaced ("No"
// goes back to the save dialog); the page names the movie as a URL.
TEST_F(PublishWindowTest, FlashAsksBeforeReplacingItsPage) {
    const fs::path movie = out_ / "chart #2 50%.swf";
    const fs::path page = out_ / "chart #2 50%.html";
    std::ofstream(page) << "the user's page";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToFlashDialog>();
        if (dialog == nullptr) return false;
        Check(dialog, publishToFlashDialog::kHtmlId, true);
        TypeInto({{"Save Flash File", movie.string(), "Return"},
                  {"Confirm Save As", "", "alt+n"},
                  {"Save Flash File", movie.string(), "Return"},
                  {"Confirm Save As", "", "alt+y"}});
        Press(dialog, kPublishSaveId);
        return true;
    }});
    BoxRecorder boxes;
    ASSERT_EQ(window_->PublishToFlash(), 1);
    const std::string question =
        "Confirm Save As: A file named \"chart #2 50%.html\" already exists. Do you want to "
        "replace it?\n";
    EXPECT_EQ(boxes.All(), question + question);
    EXPECT_EQ(Status(), "Flash file successfully published");
    const std::string html = ReadAll(page);
    EXPECT_NE(html.find("data=\"chart%20%232%2050%25.swf\""), std::string::npos) << html;
    EXPECT_EQ(Output("head -c 3 '" + movie.string() + "'").size(), 3u);

    // The movie and its page both there: one question names both.
    DialogDriver again({[&] {
        auto* dialog = ShownDialog<publishToFlashDialog>();
        if (dialog == nullptr) return false;
        TypeInto({{"Save Flash File", movie.string(), "Return"}, {"Confirm Save As", "", "alt+y"}});
        Press(dialog, kPublishSaveId);
        return true;
    }});
    BoxRecorder both;
    ASSERT_EQ(window_->PublishToFlash(), 1);
    EXPECT_EQ(both.All(),
              "Confirm Save As: Files named \"chart #2 50%.swf\" and \"chart #2 50%.html\" already "
              "exist. Do you want to replace them?\n");
}

// Counts the message boxes answered while it lives.
class AnsweredBoxes : public wxModalDialogHook {
public:
    AnsweredBoxes() { Register(); }
    ~AnsweredBoxes() override { Unregister(); }
    int Count() const { return count_; }

protected:
    int Enter(wxDialog*) override { return wxID_NONE; }
    void Exit(wxDialog* dialog) override {
        if (dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr) ++count_;
    }

private:
    int count_ = 0;
};

// One publish command through its dialogs.
struct PublishCommand {
    std::function<int()> publish;
    std::function<wxDialog*()> shown;  // its dialog, once shown
    std::string fileDialog;
    int saveId;
};

PublishCommand Command(MainWindowClass& window, const std::string& kind) {
    if (kind == "Flash")
        return {[&] { return window.PublishToFlash(); },
                [] { return ShownDialog<publishToFlashDialog>(); }, "Save Flash File",
                kPublishSaveId};
    if (kind == "PDF")
        return {[&] { return window.PublishToPdf(); },
                [] { return ShownDialog<publishToPDFDialog>(); }, "Save PDF File", kPublishSaveId};
    if (kind == "Image")
        return {[&] { return window.PublishToImage(); },
                [] { return ShownDialog<publishToImageDialog>(); }, "Save Image File",
                kPublishSaveId};
    return {[&] { return window.PublishToPowerpoint(); },
            [] { return ShownDialog<publishToPowerpointDialog>(); }, "Save PowerPoint File",
            publishToPowerpointDialog::kSaveId};
}

// Drives a publish command whose save dialog refuses the name typed: the box titled `box` is
// answered "No", which keeps the publish dialog, and that is then cancelled. The command's
// result.
int RefusedAndCancelled(const PublishCommand& command, const std::string& typed,
                        const std::string& box) {
    const AnsweredBoxes answered;
    DialogDriver driver({[&] {
                             wxDialog* dialog = command.shown();
                             if (dialog == nullptr) return false;
                             TypeInto({{command.fileDialog, typed, "Return"}, {box, "", "alt+n"}});
                             Press(dialog, command.saveId);
                             return true;
                         },
                         [&] {
                             wxDialog* dialog = command.shown();
                             if (answered.Count() == 0 || dialog == nullptr) return false;
                             dialog->EndModal(wxID_CANCEL);
                             return true;
                         }});
    const int result = command.publish();
    EXPECT_TRUE(driver.Finished());
    return result;
}

// Every publish command refuses the open project's own file, by any of its names (its own, a
// link, a hard link, a linked folder), before anything is written; the project keeps its bytes
// and the window its project. Save As refuses the project's sound file.
TEST_F(PublishWindowTest, TheOpenProjectAndItsSoundAreNeverWrittenOver) {
    const fs::path project = out_ / "t.pvp";
    fs::copy_file(QV_SOURCE_DIR "/app/publish/tests/fixtures/harbour.pvp", project);
    ASSERT_TRUE(window_->OpenProject(project.string(), true));
    const std::string before = ReadAll(project);
    fs::create_symlink(project, out_ / "link.pvp");
    fs::create_hard_link(project, out_ / "hard.png");
    fs::create_directory_symlink(out_, out_ / "folder");
    const struct {
        std::string kind, named;  // the command, and the file as the box names it
        fs::path typed;
    } cases[] = {
        {"Flash", "Flash", project},
        {"PDF", "PDF", out_ / "link.pvp"},
        {"Image", "image", out_ / "hard.png"},
        {"PowerPoint", "PowerPoint", out_ / "folder" / "t.pvp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        BoxRecorder boxes;
        EXPECT_EQ(RefusedAndCancelled(Command(*window_, c.kind), c.typed.string(),
                                      "Same File as the Project"),
                  0);
        const std::string which =
            c.typed == project ? "the open project" : "the open project '" + project.string() + "'";
        EXPECT_EQ(boxes.All(), "Same File as the Project: The " + c.named + " file '" +
                                   c.typed.string() + "' is the same file as " + which +
                                   ", so it was not written.\n\nSave the " + c.named +
                                   " file under another name?\n");
        EXPECT_EQ(ReadAll(project), before);
    }
    EXPECT_EQ(window_->m_projectPath.utf8_string(), project.string());

    const fs::path sound = out_ / "take.wav";
    std::ofstream(sound) << "RIFF-take";
    window_->m_document->SetAudioFile(sound.u16string().c_str());
    TypeInto(
        {{"Save Project As", sound.string(), "Return"}, {"Same File as the Sound", "", "alt+n"}});
    BoxRecorder boxes;
    EXPECT_FALSE(window_->SaveProjectAs());
    EXPECT_NE(boxes.All().find("The project file '" + sound.string() +
                               "' is the same file as the project's sound, so it was not written."),
              std::string::npos)
        << boxes.All();
    EXPECT_EQ(ReadAll(sound), "RIFF-take");
    EXPECT_EQ(window_->m_projectPath.utf8_string(), project.string());
}

// A project whose folder and name are not UTF-8 is chosen in the Open dialog as the user does:
// the dialog starts in the folder the user works in, and the file, alone in it, is picked by key
// (its byte cannot be typed). The project opens under its own bytes.
TEST_F(PublishWindowTest, OpensAProjectWhoseNameIsNotUtf8FromTheOpenDialog) {
    const fs::path folder = out_ / "dir\xe9";
    fs::create_directories(folder);
    const fs::path project = folder / "bad\xff.pvp";
    fs::copy_file(QV_SOURCE_DIR "/app/publish/tests/fixtures/harbour.pvp", project);
    window_->m_workingDir = TextOf(folder);
    window_->m_modified = false;
    TypeInto("Open a New Project", "", "Home Return");
    // Ends whatever is still open after its time limit (the box of a failed open).
    const DialogDriver limit({});
    wxCommandEvent open;
    window_->OnOpenProject(open);
    EXPECT_EQ(PathOf(window_->m_projectPath), project);
    EXPECT_EQ(PathOf(window_->m_workingDir), folder);
    EXPECT_EQ(window_->GetTitle(), "Plotvane Builder - bad\\xFF.pvp");
}

// A project named in upper case ("REGIONS.PVP"), which the Open dialog's filter lists, is chosen
// there and opens; so does one that Save As wrote under such a name.
TEST_F(PublishWindowTest, OpensProjectsNamedInUpperCase) {
    const fs::path folder = out_ / "upper";
    fs::create_directories(folder);
    const fs::path project = folder / "REGIONS.PVP";
    fs::copy_file(QV_SOURCE_DIR "/app/publish/tests/fixtures/harbour.pvp", project);
    window_->m_workingDir = TextOf(folder);
    window_->m_modified = false;
    TypeInto("Open a New Project", "", "Home Return");
    {
        const DialogDriver limit({});
        wxCommandEvent open;
        window_->OnOpenProject(open);
    }
    ASSERT_EQ(PathOf(window_->m_projectPath), project);
    EXPECT_EQ(window_->GetTitle(), "Plotvane Builder - REGIONS.PVP");

    TypeInto("Save Project As", (folder / "saved.PVP").string(), "Return");
    {
        const DialogDriver limit({});
        ASSERT_TRUE(window_->SaveProjectAs());
    }
    const fs::path saved = folder / "saved.PVP";
    ASSERT_TRUE(fs::exists(saved));
    ASSERT_TRUE(window_->OpenProject(TextOf(project), true));
    EXPECT_TRUE(window_->OpenProject(TextOf(saved), true)) << Status();
    EXPECT_EQ(PathOf(window_->m_projectPath), saved);
}

// Publish to Flash from a project whose folder and name are not UTF-8: the save dialog starts in
// that folder with the suggested name, both keep their bytes, the question about the existing
// movie names it readably, and the movie and its page are written beside the project.
TEST_F(PublishWindowTest, PublishesFlashUnderAProjectNameThatIsNotUtf8) {
    const fs::path folder = out_ / "dir\xe9";
    fs::create_directories(folder);
    const fs::path project = folder / "bad\xff.pvp";
    fs::copy_file(QV_SOURCE_DIR "/app/publish/tests/fixtures/harbour.pvp", project);
    ASSERT_TRUE(window_->OpenProject(TextOf(project), true));
    std::ofstream(folder / "bad\xff.swf") << "old";
    wxConfigBase::Get()->DeleteEntry("/publishToFlash/directory");
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToFlashDialog>();
        if (dialog == nullptr) return false;
        Check(dialog, publishToFlashDialog::kHtmlId, true);
        TypeInto({{"Save Flash File", "", "Return"}, {"Confirm Save As", "", "alt+y"}});
        Press(dialog, kPublishSaveId);
        return true;
    }});
    BoxRecorder boxes;
    ASSERT_EQ(window_->PublishToFlash(), 1);
    EXPECT_EQ(boxes.All(),
              "Confirm Save As: A file named \"bad\\xFF.swf\" already exists. Do you want to "
              "replace it?\n");
    EXPECT_EQ(Status(), "Flash file successfully published");
    EXPECT_EQ(ReadAll(folder / "bad\xff.swf").substr(1, 2), "WS");
    EXPECT_NE(ReadAll(folder / "bad\xff.html").find("data=\"bad%FF.swf\""), std::string::npos);
    EXPECT_EQ(FileNames(folder),
              (std::vector<std::string>{"bad\xff.html", "bad\xff.pvp", "bad\xff.swf"}));
}

// A target that is not a regular file (a pipe nobody reads) is refused in the save dialog, so
// the window never waits on it; under another name the movie is published.
TEST_F(PublishWindowTest, APipeIsRefusedAsATarget) {
    const fs::path pipe = out_ / "pipe.swf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const fs::path movie = out_ / "chart.swf";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToFlashDialog>();
        if (dialog == nullptr) return false;
        Check(dialog, publishToFlashDialog::kHtmlId, false);
        TypeInto({{"Save Flash File", pipe.string(), "Return"},
                  {"Not a Regular File", "", "alt+y"},
                  {"Save Flash File", movie.string(), "Return"}});
        Press(dialog, kPublishSaveId);
        return true;
    }});
    BoxRecorder boxes;
    ASSERT_EQ(window_->PublishToFlash(), 1);
    EXPECT_EQ(boxes.All(), "Not a Regular File: The Flash file '" + pipe.string() +
                               "' is a named pipe (FIFO), not a regular file, so nothing was "
                               "written to it.\n\nSave the Flash file under another name?\n");
    EXPECT_EQ(Status(), "Flash file successfully published");
    EXPECT_EQ(Output("head -c 1 '" + movie.string() + "'").size(), 1u);
}

// The page beside the movie: a name longer than the folder allows is refused before anything is
// written; a page that cannot be written gets the failure box with the reason, the movie being
// published.
TEST_F(PublishWindowTest, TheFlashPagesFailureIsSaidInABox) {
    const std::string longest(251, 'p');
    const fs::path tooLong = out_ / (longest + ".swf");
    BoxRecorder refused;
    EXPECT_EQ(
        RefusedAndCancelled(Command(*window_, "Flash"), tooLong.string(), "File Name Too Long"), 0);
    EXPECT_NE(refused.All().find("File Name Too Long: The Flash file '" +
                                 (out_ / (longest + ".html")).string() +
                                 "' was not written: its name is longer than the 255 bytes"),
              std::string::npos)
        << refused.All();
    EXPECT_TRUE(fs::is_empty(out_));

    // The page's name leads into a folder that is not there.
    const fs::path page = out_ / "chart.html";
    fs::create_symlink(out_ / "gone" / "chart.html", page);
    const fs::path movie = out_ / "chart.swf";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToFlashDialog>();
        if (dialog == nullptr) return false;
        Check(dialog, publishToFlashDialog::kHtmlId, true);
        TypeInto({{"Save Flash File", movie.string(), "Return"},
                  {"Confirm Save As", "", "alt+y"},
                  {"Error Saving HTML Page", "", "Return"}});
        Press(dialog, kPublishSaveId);
        return true;
    }});
    BoxRecorder boxes;
    EXPECT_EQ(window_->PublishToFlash(), 1);
    EXPECT_NE(boxes.All().find(
                  "Error Saving HTML Page: The Flash file was published, but its HTML page could "
                  "not be written.\n\ncannot write '" +
                  page.string() + "': No such file or directory\n"),
              std::string::npos)
        << boxes.All();
    EXPECT_EQ(Output("head -c 1 '" + movie.string() + "'").size(), 1u);
}

// Publish to Image: the name's extension and the format agree whichever the user changed.
TEST_F(PublishWindowTest, TheImagesNameAndFormatAgree) {
    const struct {
        int entry;  // BMP, JPEG, PNG
        std::string typed, written, format;
    } cases[] = {
        {1, "pic.png", "pic.png", "PNG"},
        {2, "pic.v2", "pic.v2.png", "PNG"},
        {2, "photo.JPG", "photo.JPG", "JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DialogDriver driver({[&] {
            auto* dialog = ShownDialog<publishToImageDialog>();
            if (dialog == nullptr) return false;
            dialog->SetWidth(120);
            dialog->SetHeight(90);
            static_cast<wxChoice*>(dialog->FindWindow(publishToImageDialog::kFormatId))
                ->SetSelection(c.entry);
            TypeInto("Save Image File", (out_ / c.typed).string(), "Return");
            Press(dialog, kPublishSaveId);
            return true;
        }});
        ASSERT_EQ(window_->PublishToImage(), 1);
        EXPECT_EQ(Output("identify -format '%m' '" + (out_ / c.written).string() + "'"), c.format);
    }
    EXPECT_EQ(FileNames(out_), (std::vector<std::string>{"photo.JPG", "pic.png", "pic.v2.png"}));
}

// Save on a project that another window (or program) saved since this one opened it asks
// first: "Save As..." keeps the other's file, "Replace" replaces it; a project saved by this
// window is not asked about again.
TEST_F(PublishWindowTest, SaveAsksBeforeReplacingAProjectChangedOnDisk) {
    const fs::path project = out_ / "shared.pvp";
    fs::copy_file(QV_SOURCE_DIR "/app/publish/tests/fixtures/harbour.pvp", project);
    ASSERT_TRUE(window_->OpenProject(project.string(), true));
    window_->m_workingDir = out_.string();
    const std::string others = ReadAll(project) + "\n<!-- saved by another window -->\n";
    std::ofstream(project, std::ios::binary | std::ios::trunc) << others;
    window_->m_document->SetLegend(u"mine");
    window_->m_modified = true;

    const fs::path mine = out_ / "mine.pvp";
    TypeInto(
        {{"Project Changed on Disk", "", "alt+a"}, {"Save Project As", mine.string(), "Return"}});
    BoxRecorder boxes;
    ASSERT_TRUE(window_->SaveProject());
    EXPECT_NE(boxes.All().find("Project Changed on Disk: The project file '" + project.string() +
                               "' was changed on disk"),
              std::string::npos)
        << boxes.All();
    EXPECT_EQ(ReadAll(project), others);
    EXPECT_NE(ReadAll(mine).find("legend=\"mine\""), std::string::npos);
    EXPECT_EQ(window_->m_projectPath.utf8_string(), mine.string());

    // Saved here again: no question.
    BoxRecorder quiet;
    window_->m_modified = true;
    ASSERT_TRUE(window_->SaveProject());
    EXPECT_EQ(quiet.All(), "");
    EXPECT_EQ(Status(), "Project successfully saved");

    // Changed by another again: "Replace" writes this window's project.
    std::ofstream(mine, std::ios::app) << "\n";
    TypeInto("Project Changed on Disk", "", "alt+r");
    ASSERT_TRUE(window_->SaveProject());
    EXPECT_EQ(Status(), "Project successfully saved");
    EXPECT_NE(ReadAll(mine).find("legend=\"mine\""), std::string::npos);
    EXPECT_EQ(ReadAll(mine).back(), '>');
}

// Cancel or Escape in Import Options changes nothing: no import, no success text, for the Data
// tab's Paste and for Import.
TEST_F(PublishWindowTest, ImportOptionsCancelChangesNothing) {
    const auto text = [&] { return window_->m_document->WriteProject(nullptr); };
    const std::string before = text();
    window_->SetStatus("before");
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("a\tb\n1\t2\n"));
    wxTheClipboard->Close();
    TypeInto("Import Options", "", "Escape");
    wxCommandEvent paste(wxEVT_BUTTON, kIdPasteButton);
    window_->ProcessWindowEvent(paste);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(Status(), "before");

    const fs::path table = out_ / "table.csv";
    std::ofstream(table) << "x;y\n5;6\n";
    TypeInto("File Import", table.string(), "Return");
    DialogDriver cancel({[&] {
        auto* dialog = ShownDialog<importOptionsDialog>();
        if (dialog == nullptr) return false;
        Press(dialog, wxID_CANCEL);
        return true;
    }});
    EXPECT_FALSE(window_->ImportCsvFile());
    EXPECT_TRUE(cancel.Finished());
    EXPECT_EQ(text(), before);
    EXPECT_EQ(Status(), "before");
}

// A project folder moved with the sound saved beside its project: opened from its new place,
// the chart compiles with its sound, found from the project's folder.
TEST_F(PublishWindowTest, AMovedProjectFolderKeepsItsSound) {
    window_->m_previewReady = true;
    const fs::path first = out_ / "first";
    fs::create_directories(first);
    const fs::path sound = out_ / "take.wav";
    ASSERT_EQ(Shell("sox -n -r 22050 -c 1 -b 16 '" + sound.string() + "' synth 0.5 sine 440"), 0);
    window_->m_document->SetAudioFile(sound.u16string().c_str());
    window_->m_workingDir = first.string();
    TypeInto("Save Project As", (first / "chart.pvp").string(), "Return");
    ASSERT_TRUE(window_->SaveProjectAs());
    fs::rename(first, out_ / "moved");
    const fs::path moved = out_ / "moved" / "chart.pvp";
    ASSERT_TRUE(window_->OpenProject(moved.string(), true));
    EXPECT_EQ(FromU16(window_->m_document->GetAudioFile()), "chart.pvp.wav");
    EXPECT_EQ(window_->m_chartStatus, "");
    std::string messages;
    for (const auto& line : window_->m_chartMessages) messages += line + "\n";
    EXPECT_EQ(messages.find("Could not access"), std::string::npos) << messages;

    // The movie carries the sound: a stream of it in the published movie.
    const fs::path movie = out_ / "moved" / "chart.swf";
    DialogDriver driver({[&] {
        auto* dialog = ShownDialog<publishToFlashDialog>();
        if (dialog == nullptr) return false;
        Check(dialog, publishToFlashDialog::kHtmlId, false);
        Check(dialog, publishToFlashDialog::kCompressId, false);
        TypeInto("Save Flash File", movie.string(), "Return");
        Press(dialog, kPublishSaveId);
        return true;
    }});
    ASSERT_EQ(window_->PublishToFlash(), 1);
    EXPECT_EQ(Status(), "Flash file successfully published");
}

// A project that cannot be opened is named with the system's reason; the box about a long path
// fits the screen, the path broken inside it.
TEST_F(PublishWindowTest, AProjectThatCannotBeOpenedIsNamedWithTheReasonInABoxThatFits) {
    const fs::path deep = out_ / std::string(200, 'd') / (std::string(200, 'p') + ".pvp");
    const fs::path geometry = out_ / "geometry.txt";
    const std::string find = "xdotool search --onlyvisible --name '^Error Opening Project$'";
    std::system(("(" + find + " >/dev/null; while ! " + find + " >/dev/null; do sleep 0.1; done; " +
                 "sleep 1; " + find + " getwindowgeometry > '" + geometry.string() + "'; " + find +
                 " windowfocus --sync key Return) >/dev/null 2>&1 &")
                    .c_str());
    BoxRecorder boxes;
    EXPECT_FALSE(window_->OpenProject(deep.string(), true));
    EXPECT_EQ(boxes.All(), "Error Opening Project: Could not open the project file '" +
                               deep.string() +
                               "': the file cannot be read: No such file or directory\n");
    const std::string shown = ReadAll(geometry);
    const std::size_t at = shown.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << shown;
    const int width = std::stoi(shown.substr(at + 10));
    EXPECT_GT(width, 100) << shown;
    EXPECT_LE(width, wxGetDisplaySize().GetWidth() * 2 / 3) << shown;

    const fs::path locked = out_ / "locked.pvp";
    fs::copy_file(QV_SOURCE_DIR "/app/publish/tests/fixtures/harbour.pvp", locked);
    fs::permissions(locked, fs::perms::none);
    const quenvar_tests::WithoutFileOverrides ordinaryUser;
    if (!quenvar_tests::FileModesHold()) GTEST_SKIP() << "file modes cannot be made to hold";
    TypeInto("Error Opening Project", "", "Return");
    EXPECT_FALSE(window_->OpenProject(locked.string(), true));
    EXPECT_EQ(Status(), "Could not open the project file '" + locked.string() +
                            "': the file cannot be read: Permission denied");
}

// Pango's public line and run records, as far as a test reads them.
struct PangoItemView {
    int offset, length, numChars;
};
struct PangoGlyphsView {
    int numGlyphs;
};
struct PangoRunView {
    PangoItemView* item;
    PangoGlyphsView* glyphs;
};
struct PangoLineView {
    void* layout;
    int startIndex, length;
    GSList* runs;
};

// The labels realized while it lives (kept referenced), and the toolkit functions to read them
// (from the process's own libraries).
class RealizedLabels {
public:
    RealizedLabels() {
        realize_ = g_signal_lookup("realize", g_type_from_name("GtkWidget"));
        hook_ = g_signal_add_emission_hook(realize_, 0, &OnRealize, this, nullptr);
    }
    ~RealizedLabels() {
        g_signal_remove_emission_hook(realize_, hook_);
        for (GObject* label : labels_) g_object_unref(label);
    }
    const std::vector<GObject*>& Labels() const { return labels_; }
    static std::string Text(GObject* label) {
        const auto text =
            reinterpret_cast<const char* (*)(GObject*)>(dlsym(RTLD_DEFAULT, "gtk_label_get_text"));
        return text != nullptr ? text(label) : "";
    }
    static bool Mapped(GObject* label) {
        const auto mapped =
            reinterpret_cast<int (*)(GObject*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
        return mapped != nullptr && mapped(label) != 0;
    }
    // How many more glyphs the label's lines show than the same text on one line: a hyphen
    // Pango adds where it breaks a word is one (ligatures count the same both ways).
    static int AddedGlyphs(GObject* label) {
        const auto symbol = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
        const auto layoutOf =
            reinterpret_cast<GObject* (*)(GObject*)>(symbol("gtk_label_get_layout"));
        const auto copyOf = reinterpret_cast<GObject* (*)(GObject*)>(symbol("pango_layout_copy"));
        const auto setWidth =
            reinterpret_cast<void (*)(GObject*, int)>(symbol("pango_layout_set_width"));
        const auto linesOf =
            reinterpret_cast<GSList* (*)(GObject*)>(symbol("pango_layout_get_lines_readonly"));
        if (layoutOf == nullptr || copyOf == nullptr || setWidth == nullptr || linesOf == nullptr)
            return -1;
        const auto glyphsOverCharacters = [&](GObject* layout) {
            int over = 0;
            for (GSList* line = linesOf(layout); line != nullptr; line = line->next) {
                for (GSList* run = static_cast<PangoLineView*>(line->data)->runs; run != nullptr;
                     run = run->next) {
                    const auto* view = static_cast<PangoRunView*>(run->data);
                    over += view->glyphs->numGlyphs - view->item->numChars;
                }
            }
            return over;
        };
        GObject* wrapped = layoutOf(label);
        GObject* oneLine = copyOf(wrapped);
        setWidth(oneLine, -1);
        const int added = glyphsOverCharacters(wrapped) - glyphsOverCharacters(oneLine);
        g_object_unref(oneLine);
        return added;
    }

private:
    static gboolean OnRealize(GSignalInvocationHint*, guint count, const GValue* values,
                              gpointer self) {
        if (count == 0 || !G_VALUE_HOLDS_OBJECT(&values[0])) return TRUE;
        auto* widget = static_cast<GObject*>(g_value_get_object(&values[0]));
        if (g_type_is_a(G_OBJECT_TYPE(widget), g_type_from_name("GtkLabel")))
            static_cast<RealizedLabels*>(self)->labels_.push_back(
                static_cast<GObject*>(g_object_ref(widget)));
        return TRUE;
    }

    guint realize_ = 0;
    gulong hook_ = 0;
    std::vector<GObject*> labels_;
};

// A message box naming a path of thousands of bytes stays on the screen with its reason and its
// button: the path loses its middle at "…", and a line broken inside a name gets no hyphen.
TEST_F(PublishWindowTest, ABoxAboutAVeryLongPathStaysOnTheScreen) {
    fs::path deep = out_;
    for (int level = 0; level < 15; ++level) deep /= std::string(240, 'd');
    deep /= std::string(200, 'p') + ".pvp";
    const fs::path geometry = out_ / "geometry.txt";
    const std::string find = "xdotool search --onlyvisible --name '^Error Opening Project$'";
    std::system(("(" + find + " >/dev/null; while ! " + find + " >/dev/null; do sleep 0.1; done; " +
                 "sleep 1.5; " + find + " getwindowgeometry > '" + geometry.string() + "'; " +
                 find + " windowfocus --sync key Return) >/dev/null 2>&1 &")
                    .c_str());
    const RealizedLabels labels;
    std::string shown;
    int added = -1;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (GObject* label : labels.Labels()) {
            const std::string text = RealizedLabels::Text(label);
            if (text.find("ppp") == std::string::npos || !RealizedLabels::Mapped(label)) continue;
            shown = text;
            added = RealizedLabels::AddedGlyphs(label);
        }
    });
    look.Start(100);
    EXPECT_FALSE(window_->OpenProject(deep.string(), true));
    look.Stop();
    const std::string whole = "Could not open the project file '" + deep.string() +
                              "': the file cannot be read: No such file or directory";
    EXPECT_EQ(shown, ShortenLongNames(whole));
    EXPECT_NE(shown.find("\u2026/" + std::string(200, 'p') + ".pvp'"), std::string::npos) << shown;
    EXPECT_EQ(added, 0);

    const std::string placed = ReadAll(geometry);
    std::smatch at;
    ASSERT_TRUE(std::regex_search(
        placed, at, std::regex(R"(Position: (-?\d+),(-?\d+).*\n.*Geometry: (\d+)x(\d+))")))
        << placed;
    const int x = std::stoi(at[1]), y = std::stoi(at[2]);
    const int width = std::stoi(at[3]), height = std::stoi(at[4]);
    const wxSize screen = wxGetDisplaySize();
    EXPECT_GE(x, 0) << placed;
    EXPECT_GE(y, 0) << placed;
    EXPECT_LE(x + width, screen.GetWidth()) << placed;
    EXPECT_LE(y + height, screen.GetHeight()) << placed;
}

}  // namespace
}  // namespace plotvane
