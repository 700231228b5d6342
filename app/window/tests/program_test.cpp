// The PlotvaneBuilder program as started from the shell: a project named on the command line is
// shown, the private folder lives as long as the program, and without an argument the start
// movie plays.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/image.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/window/tests/window_test_support.h"
#include "tests/support/swf_tools.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using quenvar::swf_tools::RunCommand;

bool HaveXdotool() {
    int status = 0;
    RunCommand("command -v xdotool >/dev/null 2>&1", &status);
    return status == 0;
}

// Waits for `done`, checking every 100 ms.
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

class ProgramTest : public testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
        runtime_ =
            testing::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void Start(const std::vector<std::string>& arguments) {
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
            if (chdir(QV_BIN_DIR "/..") != 0) _exit(126);
            std::vector<const char*> argv{QV_BIN_DIR "/PlotvaneBuilder"};
            for (const std::string& argument : arguments) argv.push_back(argument.c_str());
            argv.push_back(nullptr);
            execv(argv[0], const_cast<char* const*>(argv.data()));
            _exit(127);
        }
    }
    // The program's private folder, once it exists.
    std::optional<fs::path> PrivateFolder() const {
        for (const auto& entry : fs::directory_iterator(runtime_)) {
            if (entry.path().filename().string().starts_with("plotvane-builder-")) {
                return entry.path();
            }
        }
        return std::nullopt;
    }
    // The X window of the program (0 until it is mapped).
    unsigned long Window() const {
        int status = 0;
        const std::string out = RunCommand(
            "xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null", &status);
        return out.empty() ? 0 : std::stoul(out);
    }
    // A copy of the sample chart as a project file of the test's own.
    fs::path SampleProject() const {
        const fs::path project = runtime_ / "sample.pvp";
        fs::copy_file(QV_BIN_DIR "/Sample.np", project, fs::copy_options::overwrite_existing);
        return project;
    }
    // Closes the program through its own keys, as a user would, answering "No" when it asks
    // to save; whether it ended by itself.
    bool CloseByKeys(unsigned long window) {
        int status = 0;
        RunCommand("xdotool windowfocus --sync " + std::to_string(window) + " key alt+F4", &status);
        if (!WaitFor([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; },
                     std::chrono::seconds(3))) {
            RunCommand("xdotool key --clearmodifiers alt+n", &status);
        } else {
            pid_ = 0;
            return true;
        }
        return WaitFor([this] {
            int code = 0;
            if (waitpid(pid_, &code, WNOHANG) != pid_) return false;
            pid_ = 0;
            return true;
        });
    }

    fs::path runtime_;
    pid_t pid_ = 0;
};

TEST_F(ProgramTest, AProjectOnTheCommandLineIsShownAndTheScratchFolderLeavesWithTheProgram) {
    // A name relative to the directory the program starts in.
    const fs::path relative = fs::relative(SampleProject(), QV_BIN_DIR "/..");
    Start({relative.string(), "ignored-second-argument.pvp"});
    ASSERT_TRUE(WaitFor([this] {
        const auto folder = PrivateFolder();
        return folder && fs::exists(*folder / "out.swf") && fs::file_size(*folder / "out.swf") > 0;
    }));
    // The chart's movie, not an empty one.
    EXPECT_GT(fs::file_size(*PrivateFolder() / "out.swf"), 1000u);
    const fs::path folder = *PrivateFolder();
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = Window()) != 0; }));

    // Ctrl+R builds the preview again.
    fs::remove(folder / "out.swf");
    int status = 0;
    RunCommand("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+r", &status);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder / "out.swf"); }));

    ASSERT_TRUE(CloseByKeys(window));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ProgramTest, ARequestToEndClosesTheWindowAndRemovesTheFolder) {
    Start({SampleProject().string()});
    ASSERT_TRUE(WaitFor([this] {
        const auto folder = PrivateFolder();
        return folder && fs::exists(*folder / "out.swf");
    }));
    const fs::path folder = *PrivateFolder();
    kill(pid_, SIGTERM);
    int code = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(pid_, &code, WNOHANG) == pid_; }));
    pid_ = 0;
    EXPECT_TRUE(WIFEXITED(code));
    EXPECT_FALSE(fs::exists(folder));
}

// A request to end while a modal dialog runs (the start dialog, a dialog of the window, a
// message box) ends the program as cleanly as without one, and without asking anything.
TEST_F(ProgramTest, ARequestToEndDuringADialogEndsCleanly) {
    struct Case {
        const char* name;
        bool withProject;
        const char* keys;    // typed in the main window first, or none
        const char* dialog;  // the title of the dialog open at the request
        int signal;
    };
    const std::vector<Case> cases = {
        {"start dialog, SIGTERM", false, nullptr, "Welcome to Plotvane Builder", SIGTERM},
        {"start dialog, SIGHUP", false, nullptr, "Welcome to Plotvane Builder", SIGHUP},
        {"start dialog, SIGINT", false, nullptr, "Welcome to Plotvane Builder", SIGINT},
        {"new-project dialog", true, "ctrl+n", "Create New Project", SIGTERM},
        {"question to save", true, "ctrl+r ctrl+o", "Save Project", SIGTERM},
    };
    const std::string base = runtime_.string();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        runtime_ = testing::ScratchFolder(fs::path(base).filename().string() + std::to_string(i));
        Start(c.withProject ? std::vector<std::string>{SampleProject().string()}
                            : std::vector<std::string>{});
        unsigned long window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = Window()) != 0; }));
        int status = 0;
        if (c.keys != nullptr) {
            ASSERT_TRUE(WaitFor(
                [&] { return PrivateFolder() && fs::exists(*PrivateFolder() / "out.swf"); }));
            RunCommand("xdotool windowfocus --sync " + std::to_string(window) + " key " + c.keys,
                       &status);
        }
        const std::string search = "xdotool search --all --onlyvisible --pid " +
                                   std::to_string(pid_) + " --name '" + c.dialog + "' 2>/dev/null";
        ASSERT_TRUE(WaitFor([&] { return !RunCommand(search, &status).empty(); }));
        const std::optional<fs::path> folder = PrivateFolder();
        ASSERT_TRUE(folder);

        kill(pid_, c.signal);
        int code = -1;
        const bool ended = WaitFor([&] { return waitpid(pid_, &code, WNOHANG) == pid_; },
                                   std::chrono::seconds(30));
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
        ASSERT_TRUE(ended);
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << "status " << code;
        EXPECT_FALSE(fs::exists(*folder));
    }
}

TEST_F(ProgramTest, WithoutAnArgumentTheStartMoviePlays) {
    if (!fs::exists(QV_BIN_DIR "/imgs/start.swf")) {
        GTEST_SKIP() << "the installation has no imgs/start.swf";
    }
    Start({});
    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = Window()) != 0; }));
    testing::Pump(1500);

    // The preview area (the window's upper part) shows the movie, not the bare panel colour.
    int status = 0;
    const std::string geometry =
        RunCommand("xdotool getwindowgeometry --shell " + std::to_string(window), &status);
    auto field = [&geometry](const std::string& name) {
        const size_t at = geometry.find(name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
    };
    const int x = field("X"), y = field("Y"), width = field("WIDTH"), height = field("HEIGHT");
    ASSERT_GT(width, 300);
    const fs::path shot = runtime_ / "screen.png";
    RunCommand("import -window root " + shot.string(), &status);
    ASSERT_EQ(status, 0);
    wxImage screen;
    ASSERT_TRUE(screen.LoadFile(shot.string(), wxBITMAP_TYPE_PNG));
    int other = 0, total = 0;
    for (int py = y + 40; py < y + height - 320; py += 2) {
        for (int px = x + 20; px < x + width - 20; px += 2) {
            ++total;
            if (screen.GetRed(px, py) != 0xA2 || screen.GetGreen(px, py) != 0xAE ||
                screen.GetBlue(px, py) != 0xC8) {
                ++other;
            }
        }
    }
    ASSERT_GT(total, 0);
    EXPECT_GT(other, total / 4);
    CloseByKeys(window);
}

}  // namespace
}  // namespace plotvane
