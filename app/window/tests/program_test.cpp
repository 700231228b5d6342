// The PlotvaneBuilder program as started from the shell: a project named on the command line is
// shown (a project that cannot be opened leaves the blank one), the private folder lives as long
// as the program, without an argument the start movie plays, and under a window manager the
// window and the start dialog have title bars with the dialog in front. Whatever it does, it
// prints no complaint of the toolkit's libraries.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/window/tests/program_under_test.h"
#include "app/window/tests/window_test_support.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/swf_tools.h"
#include "tests/support/toolkit_complaints.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using quenvar::swf_tools::RunCommand;

bool HaveXdotool() {
    int status = 0;
    RunCommand("command -v xdotool >/dev/null 2>&1", &status);
    return status == 0;
}

// Whether a window manager has taken the display.
bool WindowManagerRunning() {
    int status = 0;
    return RunCommand("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", &status)
               .find("window id") != std::string::npos;
}

// The numbers of an X property of `window` (0: the root window), as xprop prints them after
// "=" or "window id #"; none when the window has no such property.
std::vector<unsigned long> PropertyNumbers(unsigned long window, const std::string& name) {
    int status = 0;
    const std::string out = RunCommand(
        "xprop " + (window == 0 ? std::string("-root") : "-id " + std::to_string(window)) + " " +
            name + " 2>/dev/null",
        &status);
    std::vector<unsigned long> numbers;
    const std::size_t start = out.find_first_of("=#");
    if (status != 0 || start == std::string::npos) return numbers;
    std::istringstream items(out.substr(start + 1));
    for (std::string item; std::getline(items, item, ',');) {
        try {
            numbers.push_back(std::stoul(item, nullptr, 0));
        } catch (const std::exception&) {
            return {};
        }
    }
    return numbers;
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
        for (const fs::path& file : errorFiles_) {
            std::ifstream errors(file);
            for (std::string line; std::getline(errors, line);) {
                EXPECT_FALSE(testing::IsToolkitComplaint(line)) << line;
            }
        }
    }

    // Starts the program, with the environment's variables changed as given (an empty value
    // removes one); what it prints on standard error is kept for the checks at the end.
    void Start(const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        const fs::path errors = runtime_ / "stderr.txt";
        errorFiles_.push_back(errors);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (file < 0 || dup2(file, STDERR_FILENO) < 0) _exit(126);
            setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
            for (const auto& [name, value] : environment) {
                if (value.empty()) {
                    unsetenv(name.c_str());
                } else {
                    setenv(name.c_str(), value.c_str(), 1);
                }
            }
            if (chdir(QV_BIN_DIR "/..") != 0) _exit(126);
            std::vector<const char*> argv{program_.c_str()};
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
    // The program's shown top-level window of this title (0 while there is none).
    unsigned long WindowTitled(const std::string& title) const {
        for (const unsigned long window : testing::ShownWindows(pid_)) {
            const std::string name =
                testing::Shell("xprop -id " + std::to_string(window) + " WM_NAME");
            if (name.find("= \"" + title + "\"") != std::string::npos) return window;
        }
        return 0ul;
    }
    // Waits for the main window and the start dialog in front of it, and gives both.
    bool WaitForWindowAndStartDialog(unsigned long& window, unsigned long& dialog) const {
        return WaitFor([&] {
            window = WindowTitled("Plotvane Builder");
            dialog = WindowTitled("Welcome to Plotvane Builder!");
            return window != 0 && dialog != 0;
        });
    }
    // The X window of the program (0 until it is mapped).
    unsigned long Window() const {
        const std::vector<unsigned long> windows = testing::ShownWindows(pid_);
        return windows.empty() ? 0 : windows.front();
    }
    // A shown window of the program other than `window`: a menu, a dialog, the help viewer (0
    // while there is none).
    unsigned long OtherWindow(unsigned long window) const {
        for (const unsigned long shown : testing::ShownWindows(pid_)) {
            if (shown != window) return shown;
        }
        return 0;
    }
    // A copy of the sample chart as a project file of the test's own.
    fs::path SampleProject() const {
        const fs::path project = runtime_ / "sample.pvp";
        fs::copy_file(QV_BIN_DIR "/Sample.np", project, fs::copy_options::overwrite_existing);
        return project;
    }
    // Closes the program through its own keys, as a user would, answering "No" when it asks
    // to save; whether it ended by itself (`code`: how, as waitpid tells it).
    bool CloseByKeys(unsigned long window, int* code = nullptr) {
        int status = 0, ended = 0;
        RunCommand("xdotool windowfocus --sync " + std::to_string(window) + " key alt+F4", &status);
        if (!WaitFor([&] { return waitpid(pid_, &ended, WNOHANG) == pid_; },
                     std::chrono::seconds(3))) {
            RunCommand("xdotool key --clearmodifiers alt+n", &status);
            if (!WaitFor([&] { return waitpid(pid_, &ended, WNOHANG) == pid_; })) return false;
        }
        pid_ = 0;
        if (code != nullptr) *code = ended;
        return true;
    }

    // Whether the preview area (the window's upper part) shows a movie rather than the bare
    // panel colour.
    bool PreviewShowsAMovie(unsigned long window) const {
        int status = 0;
        const std::string geometry =
            RunCommand("xdotool getwindowgeometry --shell " + std::to_string(window), &status);
        auto field = [&geometry](const std::string& name) {
            const size_t at = geometry.find(name + "=");
            return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
        };
        const int x = field("X"), y = field("Y"), width = field("WIDTH"), height = field("HEIGHT");
        const fs::path shot = runtime_ / "screen.png";
        RunCommand("import -window root " + shot.string(), &status);
        wxImage screen;
        if (width <= 300 || status != 0 || !screen.LoadFile(shot.string(), wxBITMAP_TYPE_PNG)) {
            return false;
        }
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
        return total > 0 && other > total / 4;
    }

    fs::path runtime_;
    fs::path program_ = QV_BIN_DIR "/PlotvaneBuilder";
    pid_t pid_ = 0;
    std::vector<fs::path> errorFiles_;
};

TEST_F(ProgramTest, AProjectOnTheCommandLineIsShownAndTheScratchFolderLeavesWithTheProgram) {
    // A series title and a row title wider than their places, laid out before the window shows.
    const fs::path project = SampleProject();
    std::string text;
    {
        std::ifstream in(project, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t title = text.find("valueTitle=\"");
    ASSERT_NE(title, std::string::npos);
    text.insert(title + 12, "Sales of the whole year in thousands, ");
    const std::size_t row = text.find(
        "\x1f"
        "2022\x1f");
    ASSERT_NE(row, std::string::npos);
    text.insert(row + 1, "North-East Region and the Islands, ");
    std::ofstream(project, std::ios::binary) << text;
    // A name relative to the directory the program starts in.
    const fs::path relative = fs::relative(project, QV_BIN_DIR "/..");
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

// A project on the command line that cannot be opened is reported, and then the user works on
// the blank project that "Create a Blank Project" gives, not on what the window had before.
TEST_F(ProgramTest, AProjectThatCannotBeOpenedAtStartLeavesTheBlankProject) {
    const fs::path damaged = runtime_ / "cut.pvp";
    {
        std::ifstream in(QV_BIN_DIR "/Sample.np", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(damaged, std::ios::binary) << text.substr(0, text.size() / 3);
    }
    const std::string base = runtime_.string();
    for (const fs::path& project : {damaged, runtime_ / "missing.pvp"}) {
        SCOPED_TRACE(project.filename().string());
        runtime_ =
            testing::ScratchFolder(fs::path(base).filename().string() + project.stem().string());
        Start({project.string()});
        unsigned long box = 0;
        ASSERT_TRUE(WaitFor([&] { return (box = WindowTitled("Error Opening Project")) != 0; }));
        int status = 0;
        RunCommand("xdotool windowfocus --sync " + std::to_string(box) + " key Return", &status);
        EXPECT_TRUE(WaitFor([&] { return WindowTitled("Plotvane Builder - New") != 0; },
                            std::chrono::seconds(30)));
        const std::optional<fs::path> folder = PrivateFolder();
        ASSERT_TRUE(folder);
        EXPECT_TRUE(
            WaitFor([&] { return fs::exists(*folder / "out.swf"); }, std::chrono::seconds(30)));
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
}

// A project whose name is bytes that are not text (in its own name, or in the folder of a
// relative name), or that ends in ".PVP", opens from the command line, is titled with its bytes
// shown as "\xFF" and is saved under the same bytes, with nothing else written beside it.
TEST_F(ProgramTest, AProjectWhoseNameIsNotTextOpensAndIsSavedUnderTheSameName) {
    const struct {
        std::string folder, name;
        bool relative;
        std::string title;
    } cases[] = {
        {"plain", "bad\xFF.pvp", false, "Plotvane Builder - bad\\xFF.pvp"},
        {"dir\xE9", "sample.pvp", true, "Plotvane Builder - sample.pvp"},
        {"upper", "REGIONS.PVP", false, "Plotvane Builder - REGIONS.PVP"},
    };
    const std::string base = runtime_.filename().string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        runtime_ = testing::ScratchFolder(base + (c.relative ? "Relative" : "Absolute"));
        const fs::path folder = runtime_ / c.folder;
        fs::create_directories(folder);
        const fs::path project = folder / c.name;
        fs::copy_file(QV_BIN_DIR "/Sample.np", project);
        // Dated long ago, so that the save shows.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, project.c_str(), old, 0), 0);
        Start({c.relative ? fs::relative(project, QV_BIN_DIR "/..").string() : project.string()});

        // The title as the window sets it, in UTF-8.
        const auto titled = [this](const std::string& title) {
            for (const unsigned long window : testing::ShownWindows(pid_)) {
                if (testing::WindowTitle(window) == title) return window;
            }
            return 0ul;
        };
        unsigned long window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = titled(c.title)) != 0; }));
        // The chart was read: its preview is a real movie.
        ASSERT_TRUE(WaitFor([this] {
            const auto scratch = PrivateFolder();
            return scratch && fs::exists(*scratch / "out.swf") &&
                   fs::file_size(*scratch / "out.swf") > 1000;
        }));

        int status = 0;
        RunCommand("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+s", &status);
        EXPECT_TRUE(WaitFor([&] {
            struct stat info {};
            return stat(project.c_str(), &info) == 0 && info.st_mtime > old[0].tv_sec &&
                   info.st_size > 0;
        }));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
}

// A home folder where the settings cannot be kept (a file in its place, for root; a folder this
// user may not write, for an ordinary user) is said once, in a box titled with the program's
// name, before the window; the program then starts as usual.
TEST_F(ProgramTest, SettingsThatCannotBeKeptAreSaidInTheProgramsName) {
    const std::string base = runtime_.string();
    for (const bool ordinary : {false, true}) {
        SCOPED_TRACE(ordinary ? "ordinary user" : "root");
        runtime_ = testing::ScratchFolder(fs::path(base).filename().string() +
                                          (ordinary ? "-user" : "-root"));
        const fs::path home = runtime_ / "home";
        if (ordinary) {
            fs::create_directories(home);
            fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec);
            // The program's private folder still goes beside it.
            fs::permissions(runtime_, fs::perms::all);
        } else {
            std::ofstream(home) << "a file, not a folder";
        }
        {
            const quenvar_tests::WithoutFileOverrides lowered;
            if (ordinary && !quenvar_tests::FileModesHold())
                GTEST_SKIP() << "file modes cannot be made to hold";
            Start({}, {{"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}});
        }
        unsigned long box = 0;
        ASSERT_TRUE(WaitFor([&] { return (box = WindowTitled("Plotvane Builder")) != 0; }));
        int status = 0;
        EXPECT_NE(RunCommand("xprop -id " + std::to_string(box) + " _NET_WM_WINDOW_TYPE", &status)
                      .find("_NET_WM_WINDOW_TYPE_DIALOG"),
                  std::string::npos);
        RunCommand("xdotool windowfocus --sync " + std::to_string(box) + " key Return", &status);
        EXPECT_TRUE(WaitFor([&] { return WindowTitled("Welcome to Plotvane Builder!") != 0; }));
        for (const char* title : {"Plotvanebuilder Error", "Plotvane Builder Error"})
            EXPECT_EQ(WindowTitled(title), 0u) << title;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
}

// Under a window manager the window can be moved, resized and maximised, and the start dialog,
// which holds up the window, is in front of it from the start and stays there when the window
// is raised (a click on it, or a message box that hands it back the focus). What the program
// asks of any manager, the decorations, is checked without one too.
TEST_F(ProgramTest, TheWindowAndTheStartDialogHaveTitleBarsAndTheDialogStaysInFront) {
    Start({});
    unsigned long window = 0, dialog = 0;
    ASSERT_TRUE(WaitForWindowAndStartDialog(window, dialog));
    // The window manager hints: functions, then decorations.
    constexpr unsigned long kResize = 0x2, kMove = 0x4, kMinimize = 0x8, kMaximize = 0x10,
                            kClose = 0x20;
    constexpr unsigned long kBorder = 0x2, kResizeBorder = 0x4, kTitle = 0x8, kMenu = 0x10,
                            kMinimizeBox = 0x20, kMaximizeBox = 0x40;
    const std::vector<unsigned long> hints = PropertyNumbers(window, "_MOTIF_WM_HINTS");
    ASSERT_GE(hints.size(), 3u);
    const unsigned long functions = kResize | kMove | kMinimize | kMaximize | kClose;
    EXPECT_EQ(hints[1] & functions, functions);
    const unsigned long decorations =
        kBorder | kResizeBorder | kTitle | kMenu | kMinimizeBox | kMaximizeBox;
    EXPECT_EQ(hints[2] & decorations, decorations);
    const std::vector<unsigned long> dialogHints = PropertyNumbers(dialog, "_MOTIF_WM_HINTS");
    ASSERT_GE(dialogHints.size(), 3u);
    EXPECT_EQ(dialogHints[2] & (kBorder | kTitle), kBorder | kTitle);

    if (!WindowManagerRunning()) return;
    // The manager's frame: a title bar above each.
    for (const unsigned long shown : {window, dialog}) {
        std::vector<unsigned long> extents;
        EXPECT_TRUE(WaitFor(
            [&] {
                extents = PropertyNumbers(shown, "_NET_FRAME_EXTENTS");
                return extents.size() == 4 && extents[2] > 0;
            },
            std::chrono::seconds(10)))
            << shown;
    }
    // Bottom to top.
    const auto dialogInFront = [&] {
        const std::vector<unsigned long> stacking = PropertyNumbers(0, "_NET_CLIENT_LIST_STACKING");
        const auto at = [&](unsigned long id) {
            return std::find(stacking.begin(), stacking.end(), id) - stacking.begin();
        };
        return at(window) < at(dialog) && at(dialog) < static_cast<long>(stacking.size());
    };
    EXPECT_TRUE(WaitFor(dialogInFront, std::chrono::seconds(10)));
    int status = 0;
    for (const char* raise : {"windowraise", "windowactivate"}) {
        RunCommand(std::string("xdotool ") + raise + " " + std::to_string(window), &status);
        // The manager takes its time: the dialog must not be behind at any moment of it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) {
            ASSERT_TRUE(dialogInFront()) << raise;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

// On a screen whose pixels count double (1280 x 1024 of them: 640 x 512 of the toolkit's) the
// first window, frame and all, lies inside the screen, as it was taller than a 1600 x 1200
// screen at that density.
TEST_F(ProgramTest, TheFirstWindowFitsAScreenWhosePixelsCountDouble) {
    if (!WindowManagerRunning()) GTEST_SKIP() << "no window manager to frame the window";
    Start({}, {{"GDK_SCALE", "2"}});
    unsigned long window = 0, dialog = 0;
    ASSERT_TRUE(WaitForWindowAndStartDialog(window, dialog));
    int status = 0;
    // Whole numbers xwininfo gives after "NAME:".
    const auto field = [](const std::string& text, const std::string& name) {
        const std::size_t at = text.find(name + ":");
        return at == std::string::npos ? -1 : std::stoi(text.substr(at + name.size() + 1));
    };
    const std::string root = RunCommand("xwininfo -root", &status);
    const wxSize screen(field(root, "Width"), field(root, "Height"));
    ASSERT_GT(screen.y, 0);
    std::vector<unsigned long> frame;
    ASSERT_TRUE(WaitFor([&] {
        frame = PropertyNumbers(window, "_NET_FRAME_EXTENTS");
        return frame.size() == 4 && frame[2] > 0;
    }));
    // Once the manager has framed it, the program fits the window to the screen again.
    const auto fits = [&] {
        const std::string info = RunCommand("xwininfo -id " + std::to_string(window), &status);
        const int x = field(info, "Absolute upper-left X"),
                  y = field(info, "Absolute upper-left Y");
        const int width = field(info, "Width"), height = field(info, "Height");
        return x - static_cast<int>(frame[0]) >= 0 && y - static_cast<int>(frame[2]) >= 0 &&
               x + width + static_cast<int>(frame[1]) <= screen.x &&
               y + height + static_cast<int>(frame[3]) <= screen.y;
    };
    EXPECT_TRUE(WaitFor(fits, std::chrono::seconds(10)))
        << RunCommand("xwininfo -id " + std::to_string(window), &status);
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
        // Cut changes the project (Replay would not).
        {"question to save", true, "ctrl+x ctrl+o", "Save Project", SIGTERM},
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

// Alt+F4 or a request to end while a publication waits for its child program (here an office
// suite that never finishes converting a ".ppt") stops the child, and the program ends at once
// rather than when the child's time runs out, with no presentation made.
TEST_F(ProgramTest, AClosePendingDuringAPublicationStopsItsChildProgram) {
    struct Case {
        const char* name;
        bool byKeys;  // Alt+F4, else SIGTERM
    };
    const std::vector<Case> cases = {{"Alt+F4", true}, {"SIGTERM", false}};
    const std::string base = runtime_.string();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        runtime_ = testing::ScratchFolder(fs::path(base).filename().string() + std::to_string(i));
        const fs::path bin = runtime_ / "bin", started = runtime_ / "converting";
        fs::create_directories(bin);
        std::ofstream(bin / "soffice")
            << "#!/bin/sh\necho $$ >'" << started.string() << "'\nexec sleep 600\n";
        fs::permissions(bin / "soffice", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        Start({SampleProject().string()},
              {{"PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}});
        unsigned long window = 0;
        ASSERT_TRUE(WaitFor([&] { return (window = Window()) != 0; }));
        ASSERT_TRUE(
            WaitFor([&] { return PrivateFolder() && fs::exists(*PrivateFolder() / "out.swf"); }));
        const std::optional<fs::path> folder = PrivateFolder();
        int status = 0;
        RunCommand("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+w", &status);
        unsigned long dialog = 0;
        ASSERT_TRUE(WaitFor([&] { return (dialog = WindowTitled("Publish to PowerPoint")) != 0; }));
        RunCommand("xdotool windowfocus --sync " + std::to_string(dialog) + " key Return", &status);
        unsigned long chooser = 0;
        ASSERT_TRUE(WaitFor([&] { return (chooser = WindowTitled("Save PowerPoint File")) != 0; }));
        const fs::path presentation = runtime_ / "chart.ppt";
        RunCommand("xdotool windowfocus --sync " + std::to_string(chooser) +
                       " sleep 0.5 key ctrl+a type '" + presentation.string() + "'",
                   &status);
        RunCommand("xdotool sleep 0.3 key Return", &status);
        // The converter keeps a process group of its own: it is the test's to end.
        pid_t converter = 0;
        ASSERT_TRUE(
            WaitFor([&] { return static_cast<bool>(std::ifstream(started) >> converter); }));

        if (c.byKeys) {
            RunCommand("xdotool windowactivate " + std::to_string(window) + " sleep 0.3 key alt+F4",
                       &status);
        } else {
            kill(pid_, SIGTERM);
        }
        // Well under the child's own limit (two minutes).
        int code = -1;
        const bool ended = WaitFor([&] { return waitpid(pid_, &code, WNOHANG) == pid_; },
                                   std::chrono::seconds(45));
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
        if (converter > 0) kill(converter, SIGKILL);
        ASSERT_TRUE(ended);
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << "status " << code;
        EXPECT_FALSE(fs::exists(presentation));
        EXPECT_FALSE(fs::exists(*folder));
    }
}

// Right-clicks on a data cell, a series heading and a row heading of a new blank project each
// open a context menu that Escape closes, and the program goes on: a menu of the menu bar popped
// up there made the toolkit's assertion box end it.
TEST_F(ProgramTest, TheGridsContextMenusCloseWithEscapeAndTheProgramGoesOn) {
    Start({});
    unsigned long window = 0, dialog = 0;
    ASSERT_TRUE(WaitForWindowAndStartDialog(window, dialog));
    int status = 0;
    RunCommand("xdotool windowfocus --sync " + std::to_string(dialog) + " key Escape", &status);
    ASSERT_TRUE(WaitFor([&] { return WindowTitled("Plotvane Builder - New") != 0; },
                        std::chrono::seconds(30)));
    const std::string geometry =
        RunCommand("xdotool getwindowgeometry --shell " + std::to_string(window), &status);
    const auto field = [&geometry](const std::string& name) {
        const std::size_t at = geometry.find(name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
    };
    // Places in the window as the blank project lays them out: the first cell, the first
    // series' heading and the first row's heading.
    const struct {
        const char* name;
        int x, y;
    } places[] = {{"data cell", 150, 368}, {"series heading", 143, 348}, {"row heading", 35, 368}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        // Apart by more than the double-click time, as a hand clicks.
        RunCommand("xdotool mousemove " + std::to_string(field("X") + place.x) + " " +
                       std::to_string(field("Y") + place.y) +
                       " sleep 0.6 click 3 sleep 1 key Escape sleep 0.6",
                   &status);
        ASSERT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the program ended";
    }
    ASSERT_TRUE(CloseByKeys(window));
}

// Alt+F while another program holds the pointer (a window manager still passing a click on,
// say) cannot open the File menu. The toolkit then sent every later event to the menu that never
// opened, each with a complaint, and the menu bar kept the keys; now the window takes its keys
// back, and once the pointer is free Alt+F, X leaves through the File menu.
TEST_F(ProgramTest, AMenuThatCannotOpenGivesTheWindowItsKeysBack) {
    Start({SampleProject().string()});
    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled("Plotvane Builder - sample.pvp")); },
                        std::chrono::seconds(30)));
    int status = 0;
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync,
                           GrabModeAsync, 0, 0, CurrentTime),
              GrabSuccess);
    XSync(other, False);
    RunCommand("xdotool windowfocus --sync " + std::to_string(window) +
                   " key --clearmodifiers alt+f sleep 1 mousemove_relative 5 5 sleep 0.5",
               &status);
    XUngrabPointer(other, CurrentTime);
    XCloseDisplay(other);
    ASSERT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the program ended";
    RunCommand(
        "xdotool windowfocus --sync " + std::to_string(window) + " key --clearmodifiers alt+f",
        &status);
    // The open menu is a window of the program's own beside the main one.
    const auto menuShown = [&] { return OtherWindow(window) != 0; };
    ASSERT_TRUE(WaitFor(menuShown, std::chrono::seconds(20))) << "Alt+F did not open the menu";
    RunCommand("xdotool key x", &status);
    const bool ended = WaitFor([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; },
                               std::chrono::seconds(20));
    ASSERT_TRUE(ended) << "File > Exit did not end the program";
    pid_ = 0;
}

// Text copied from the grid and text selected in the help viewer both leave with the program,
// and a copy in the grid after a selection in the help viewer goes to the clipboard. The help
// viewer left the toolkit's clipboard on the primary selection, so the grid's next copy went
// there too, and the toolkit frees at its end only the data of the selection it used last: the
// other copy was left unfreed, which the sanitizer build's leak checker reports at the end.
TEST_F(ProgramTest, CopiesInTheGridAndTheHelpViewerLeaveWithTheProgram) {
    const fs::path project = runtime_ / "regions-col.pvp";
    fs::copy_file(QV_SOURCE_DIR "/app/document/tests/fixtures/charts/regions-col.pvp", project);
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    Start({project.string()}, {{"ASAN_OPTIONS", std::string(sanitizer != nullptr ? sanitizer : "") +
                                                    ":detect_leaks=1"}});
    unsigned long window = 0;
    ASSERT_TRUE(WaitFor(
        [&] { return (window = WindowTitled("Plotvane Builder - regions-col.pvp")) != 0; }));
    int status = 0;
    const auto xdotool = [&status](const std::string& arguments) {
        RunCommand("xdotool " + arguments + " 2>/dev/null", &status);
    };
    // A selection's text, the line end the grid's copies end with aside.
    const auto selection = [&status](const char* name) {
        std::string text = RunCommand(
            std::string("timeout 20 xclip -o -selection ") + name + " 2>/dev/null", &status);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    };
    // A click in the grid, and its first cell copied by the Edit menu.
    xdotool("windowsize --sync " + std::to_string(window) +
            " 900 700 sleep 1 windowactivate --sync " + std::to_string(window) +
            " mousemove --window " + std::to_string(window) +
            " 300 500 click 1 sleep 0.5 key ctrl+Home sleep 0.5 key alt+e c");
    ASSERT_TRUE(
        WaitFor([&] { return selection("clipboard") == "98765.4"; }, std::chrono::seconds(20)))
        << selection("clipboard");

    // The help viewer, and a drag across its page.
    xdotool("windowactivate --sync " + std::to_string(window) + " key F1");
    unsigned long help = 0;
    ASSERT_TRUE(WaitFor([&] { return (help = OtherWindow(window)) != 0; }));
    testing::Pump(2000);
    const std::string page = " mousemove --window " + std::to_string(help);
    xdotool("windowactivate --sync " + std::to_string(help) + page + " 290 130 sleep 0.3" +
            " mousedown 1 sleep 0.3" + page + " 320 140 sleep 0.3" + page + " 400 160 sleep 0.3" +
            page + " 600 220 sleep 0.3 mouseup 1");
    ASSERT_TRUE(WaitFor([&] { return !selection("primary").empty(); }, std::chrono::seconds(20)));
    xdotool("windowactivate --sync " + std::to_string(help) + " key alt+F4");
    ASSERT_TRUE(WaitFor([&] { return OtherWindow(window) == 0; }));

    // The next cell down, by the keyboard.
    xdotool("windowactivate --sync " + std::to_string(window) + " key Down sleep 0.5 key alt+e c");
    EXPECT_TRUE(
        WaitFor([&] { return selection("clipboard") == "45210.9"; }, std::chrono::seconds(20)))
        << selection("clipboard");

    int code = -1;
    ASSERT_TRUE(CloseByKeys(window, &code));
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << "status " << code;
    std::ifstream errors(runtime_ / "stderr.txt");
    for (std::string line; std::getline(errors, line);) {
        EXPECT_EQ(line.find("Sanitizer"), std::string::npos) << line;
    }
}

TEST_F(ProgramTest, WithoutAnArgumentTheStartMoviePlays) {
    if (!fs::exists(QV_BIN_DIR "/imgs/start.swf")) {
        GTEST_SKIP() << "the installation has no imgs/start.swf";
    }
    Start({});
    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled("Plotvane Builder")) != 0; }));
    testing::Pump(1500);
    EXPECT_TRUE(PreviewShowsAMovie(window));
}

// Installed in a folder whose name is not text, the program finds its data by the folder's
// bytes: the start movie plays, the help book is taken without a complaint and the blank
// project's chart is made.
TEST_F(ProgramTest, AProgramFolderWhoseNameIsNotTextHoldsItsData) {
    const fs::path folder = runtime_ / "inst\xE9";
    fs::create_directories(folder);
    // The executable itself is copied, since the system names the folder of its real file.
    for (const auto& entry : fs::directory_iterator(QV_BIN_DIR)) {
        if (entry.path().filename() == "PlotvaneBuilder") {
            fs::copy_file(entry.path(), folder / "PlotvaneBuilder");
        } else {
            fs::create_symlink(entry.path(), folder / entry.path().filename());
        }
    }
    program_ = folder / "PlotvaneBuilder";
    Start({});
    unsigned long window = 0, dialog = 0;
    ASSERT_TRUE(WaitForWindowAndStartDialog(window, dialog));
    testing::Pump(1500);
    EXPECT_TRUE(PreviewShowsAMovie(window));
    EXPECT_EQ(WindowTitled("Plotvane Builder Error"), 0u);

    // "Create a Blank Project", the dialog's choice at the start.
    int status = 0;
    RunCommand("xdotool windowfocus --sync " + std::to_string(dialog) + " key Return", &status);
    EXPECT_TRUE(WaitFor([this] {
        const auto scratch = PrivateFolder();
        return scratch && fs::exists(*scratch / "out.swf") &&
               fs::file_size(*scratch / "out.swf") > 1000;
    }));
}

// The program on a session bus of its own with the accessibility bus on it, as on a screen
// reader's desktop, read through the accessibility interface as a screen reader reads it
// (tests/accessible_controls.py). Skipped where that bus cannot start.
class AccessibleProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) return;
        if (!fs::exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
        // The toolkit's bridge to the bus listens on a socket there, whose name has little room.
        std::string runtime = "/tmp/qv-a11y-XXXXXX";
        ASSERT_NE(mkdtemp(runtime.data()), nullptr);
        shortRuntime_ = runtime;
        StartSessionBus();
        if (address_.empty()) GTEST_SKIP() << "dbus-daemon gave no session bus";
        int status = 0;
        const std::string answer = RunCommand(Script("ready") + " 2>&1", &status);
        if (status != 0) GTEST_SKIP() << "the accessibility bus does not start here: " << answer;
    }
    void TearDown() override {
        ProgramTest::TearDown();
        if (listener_ > 0) {
            kill(listener_, SIGTERM);
            waitpid(listener_, nullptr, 0);
        }
        if (bus_ > 0) {
            kill(bus_, SIGTERM);
            waitpid(bus_, nullptr, 0);
        }
        if (!shortRuntime_.empty()) {
            std::error_code ignored;
            fs::remove_all(shortRuntime_, ignored);
        }
    }

    // The program's environment: the private session bus, and the toolkit's accessibility on.
    std::vector<std::pair<std::string, std::string>> Environment() const {
        return {{"DBUS_SESSION_BUS_ADDRESS", address_},
                {"NO_AT_BRIDGE", ""},
                {"AT_SPI_BUS_ADDRESS", ""},
                {"XDG_RUNTIME_DIR", shortRuntime_.string()}};
    }
    // The role and name of each control of the program's window `title` that takes the focus.
    std::vector<std::string> Controls(const std::string& title) const {
        int status = 0;
        const std::string out = RunCommand(
            Script("names " + std::to_string(pid_) + " '" + title + "'") + " 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        std::vector<std::string> lines;
        std::istringstream text(out);
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    // Starts a listener to the focus, as a screen reader is; whether it listens.
    bool StartListener() {
        int out[2];
        if (pipe(out) != 0) return false;
        listener_ = fork();
        if (listener_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", shortRuntime_.c_str(), 1);
            unsetenv("DISPLAY");
            execl(kPython, kPython, kScript, "listen", nullptr);
            _exit(127);
        }
        close(out[1]);
        const std::string line = ReadLine(out[0]);
        close(out[0]);
        return line == "listening";
    }

private:
    static constexpr const char* kPython = "/usr/bin/python3";
    static constexpr const char* kScript = QV_SOURCE_DIR "/app/window/tests/accessible_controls.py";

    // A shell command running the script on the private bus. Neither the script nor the bus
    // sees the display: the accessibility bus's address is not left on it for other programs.
    std::string Script(const std::string& arguments) const {
        return "env -u DISPLAY DBUS_SESSION_BUS_ADDRESS='" + address_ + "' XDG_RUNTIME_DIR='" +
               shortRuntime_.string() + "' " + kPython + " " + kScript + " " + arguments;
    }
    // A line from `fd`, without its end; empty once nothing comes for a minute.
    static std::string ReadLine(int fd) {
        std::string line;
        for (char c = 0;;) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 60000) <= 0 || read(fd, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }
    void StartSessionBus() {
        int out[2];
        if (pipe(out) != 0) return;
        bus_ = fork();
        if (bus_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // The services it starts (the accessibility bus among them) say what they do there.
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            unsetenv("DISPLAY");
            setenv("XDG_RUNTIME_DIR", shortRuntime_.c_str(), 1);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                   nullptr);
            _exit(127);
        }
        close(out[1]);
        address_ = ReadLine(out[0]);
        close(out[0]);
    }

    fs::path shortRuntime_;
    std::string address_;
    pid_t bus_ = 0;
    pid_t listener_ = 0;
};

// Every control of the main window that takes the keyboard focus, on every tab, and every tab
// has a name to be said: the one a sighted user reads beside it; a drop-down list is named by
// its label, not by the item it shows.
TEST_F(AccessibleProgramTest, EveryControlOfTheWindowHasItsName) {
    Start({SampleProject().string()}, Environment());
    const std::vector<std::string> controls = Controls("Plotvane Builder - sample.pvp");
    EXPECT_GE(controls.size(), 39u);
    for (const std::string& control : controls) {
        EXPECT_FALSE(control.ends_with('\t')) << "a " << control << "has no name";
    }
    for (const char* named :
         {"page tab\tData", "page tab\tSeries", "page tab\tAxes", "page tab\tRich Media",
          "page tab\tLayout", "page tab\tPublish", "push button\tPaste", "push button\tImport",
          "push button\tRemove Audio", "push button\tPublish to PDF", "combo box\tLegend",
          "combo box\tSub-Type", "combo box\tAudio Play", "slider\tSpeed", "slider\tLabel Angle"}) {
        EXPECT_NE(std::find(controls.begin(), controls.end(), named), controls.end())
            << "no control named \"" << named << "\"";
    }
}

// So has every control of the dialogs the window opens.
TEST_F(AccessibleProgramTest, EveryControlOfTheDialogsHasItsName) {
    Start({SampleProject().string()}, Environment());
    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled("Plotvane Builder - sample.pvp")); }));
    // Read first, as a screen reader reads the window it starts in. Read first while a dialog
    // holds the window, the toolkit complains of the window's parts (left aside here: a fault
    // of its own).
    EXPECT_FALSE(Controls("Plotvane Builder - sample.pvp").empty());
    const struct {
        const char* title;
        const char* keys;
        std::vector<std::string> named;
    } dialogs[] = {
        {"Value Axis Number Format",
         "alt+o v",
         {"combo box\tPrecision", "text\t1000 Separator", "text\tDecimal Separator", "text\tPrefix",
          "text\tSuffix"}},
        {"Set Axes Values",
         "alt+o a",
         {"spin button\tIndicative Maximum", "spin button\tIndicative Minimum"}},
        {"Resize Chart", "alt+o r", {"spin button\tWidth", "spin button\tHeight"}},
        {"Change Series Name", "alt+d s n", {}},
        {"About", "alt+h a", {}},
        {"Publish to Flash", "ctrl+f", {"spin button\tWidth", "spin button\tHeight"}},
        {"Publish to PDF",
         "ctrl+p",
         {"text\tSubject", "text\tAuthor", "text\tTitle", "password text\tOpen Password",
          "password text\tEncryption Password"}},
        {"Publish to Image", "ctrl+i", {"combo box\tFormat", "spin button\tQuality"}},
    };
    int status = 0;
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.title);
        RunCommand("xdotool windowfocus --sync " + std::to_string(window) +
                       " key --clearmodifiers " + dialog.keys,
                   &status);
        unsigned long shown = 0;
        ASSERT_TRUE(WaitFor([&] { return (shown = WindowTitled(dialog.title)) != 0; }));
        const std::vector<std::string> controls = Controls(dialog.title);
        EXPECT_FALSE(controls.empty());
        for (const std::string& control : controls) {
            EXPECT_FALSE(control.ends_with('\t')) << "a " << control << "has no name";
        }
        for (const std::string& named : dialog.named) {
            EXPECT_NE(std::find(controls.begin(), controls.end(), named), controls.end())
                << "no control named \"" << named << "\"";
        }
        RunCommand("xdotool windowfocus --sync " + std::to_string(shown) + " key Escape", &status);
        ASSERT_TRUE(WaitFor([&] { return WindowTitled(dialog.title) == 0; }));
    }
}

// With a screen reader listening to the focus, a project opened, the tabs gone through, the help
// window opened and closed and the program ended by Alt+F4 make the toolkit complain of nothing
// (its complaints are read from the program's error stream at the end).
TEST_F(AccessibleProgramTest, AListeningScreenReaderMakesTheToolkitComplainOfNothing) {
    ASSERT_TRUE(StartListener());
    Start({SampleProject().string()}, Environment());
    unsigned long window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = WindowTitled("Plotvane Builder - sample.pvp")); }));
    int status = 0;
    RunCommand("xdotool windowfocus --sync " + std::to_string(window) +
                   " key --delay 300 ctrl+Next ctrl+Next ctrl+Next ctrl+Next ctrl+Next ctrl+Next",
               &status);
    RunCommand("xdotool windowfocus --sync " + std::to_string(window) + " key F1", &status);
    // The help window is the program's other window.
    unsigned long help = 0;
    ASSERT_TRUE(WaitFor([&] { return (help = OtherWindow(window)) != 0; }));
    RunCommand("xdotool windowfocus --sync " + std::to_string(help) + " key alt+F4", &status);
    ASSERT_TRUE(WaitFor([&] { return OtherWindow(window) == 0; }));
    ASSERT_TRUE(CloseByKeys(window));
}

}  // namespace
}  // namespace plotvane
