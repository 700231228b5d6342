// A seeded random walk over the real program, as a user with a keyboard and a mouse takes it:
// menus by their keys, clicks on cells and headings, text of every kind typed into cells, undo
// and redo, resizing, the import of broken tables, publishing into a scratch folder and bursts of
// keys and clicks with no pause in the file dialogs. The walk fails when the program ends, prints
// a complaint of the toolkit, an assertion or a sanitizer's report, leaves the window manager's
// ping unanswered, keeps taking memory or does not end on Alt+F4 once its dialogs have gone; the
// failure names the seed and the action, and the same seed walks the same way again.
//
// QV_WALK_SEED and QV_WALK_ACTIONS replace the seed and the length of the walk (scripts/fuzz.sh
// walks long so); QV_WALK_ALL=1 takes in the actions and complaints left aside for the faults
// still open.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/window/tests/program_under_test.h"
#include "app/window/tests/window_test_support.h"
#include "tests/support/sanitized_build.h"
#include "tests/support/toolkit_complaints.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Actions that meet a fault still open; each leaves this list when its fix is merged.
const std::set<std::string_view> kKnownFaults = {};

// Complaints of the toolkit that faults still open cause; the walk counts them and goes on. Each
// leaves this list when its fix is merged.
const std::vector<std::string_view> kKnownComplaints = {
    // A file dialog closed by a burst of keys and clicks, moments after it opened: its file list,
    // already gone, is still given the folder's contents.
    "GTK_IS_TREE_VIEW (tree_view)",
    "GTK_IS_TREE_VIEW_COLUMN (tree_column)",
    "GTK_IS_TREE_SELECTION (selection)",
};

// The sanitizers slow the program several times over; the ping and the dialogs wait as long.
constexpr int kSlowdown = quenvar_tests::kSanitizedBuild ? 4 : 1;

using testing::Shell;
using testing::Xdotool;

void Sleep(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

// The program's resident memory in kilobytes (0 once it is gone).
long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Whether a line of the program's standard error reports a fault: the toolkit's complaints,
// its assertions, and the sanitizers' reports.
bool ReportsAFault(std::string_view line) {
    if (testing::IsToolkitComplaint(line)) return true;
    for (const std::string_view mark :
         {"assert", "Assert", "ASSERT", "Sanitizer", "runtime error:", "Debug Alert"}) {
        if (line.find(mark) != std::string_view::npos) return true;
    }
    return false;
}

// Tables the import must refuse or take without harm.
void WriteBrokenTables(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / "empty.csv");
    std::ofstream(folder / "ragged.csv") << ";a;b\nx;1\ny;2;3;4;5\n;;\n\n;;;;\n";
    std::ofstream(folder / "numbers.csv")
        << ";huge;negative\nr1;1e308;-1e308\nr2;99999999999999999999999;-0\nr3;nan;inf\n";
    static constexpr char kBytes[] = "\xFF\xFE;\x80\x81\n\xC3;\x00\x01\n";
    std::ofstream(folder / "bytes.csv", std::ios::binary)
        << std::string(kBytes, sizeof kBytes - 1) << std::string(3000, '\xE9');
    std::ofstream(folder / "quotes.csv") << "\"a;\"b\";\"\"\"\n\"open;1\n";
    std::ofstream long_line(folder / "wide.csv");
    for (int column = 0; column < 1100; ++column) long_line << ";" << column;
    long_line << "\nrow";
    for (int column = 0; column < 1100; ++column) long_line << ";" << column * 7;
    long_line << "\n";
}

class WindowWalk : public testing::GuiTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        seed_ = GetParam();
        if (const char* seed = std::getenv("QV_WALK_SEED")) seed_ = std::strtoul(seed, nullptr, 10);
        if (const char* actions = std::getenv("QV_WALK_ACTIONS")) {
            actions_ = std::max(1, std::atoi(actions));
        }
        const char* all = std::getenv("QV_WALK_ALL");
        allActions_ = all != nullptr && std::string_view(all) == "1";
        random_.seed(seed_);
        scratch_ = testing::ScratchFolder("walk-" + std::to_string(seed_));
        WriteBrokenTables(scratch_ / "tables");
        fs::create_directories(scratch_ / "published");
        // The project's folder, where the file dialogs start, holds none of the walk's own files.
        fs::create_directories(scratch_ / "charts");
        fs::copy_file(QV_BIN_DIR "/Sample.np", scratch_ / "charts" / "sample.pvp");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // A failure is told with its seed, which makes the same files again.
        if (!scratch_.empty()) fs::remove_all(scratch_);
    }

    // What a failure says first: how to walk the same way again.
    std::string Replay() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return "replay: QV_WALK_SEED=" + std::to_string(seed_) +
               " QV_WALK_ACTIONS=" + std::to_string(actions_) +
               (allActions_ ? " QV_WALK_ALL=1" : "") + " window_tests --gtest_filter='" +
               info->test_suite_name() + "." + info->name() + "'; the walk so far:\n" + log_;
    }

    // Starts the program on a copy of the sample chart.
    void Start() {
        errors_ = scratch_ / "stderr.txt";
        pid_ = testing::StartProgram(scratch_, errors_,
                                     {(scratch_ / "charts" / "sample.pvp").string()});
        ASSERT_GE(pid_, 0);
    }

    std::vector<unsigned long> ShownWindows() const { return testing::ShownWindows(pid_); }
    static std::string Title(unsigned long window) { return testing::WindowTitle(window); }
    // Windows of the program other than the main window that hold the keyboard or wait for the
    // user: dialogs, message boxes, menus; tooltips come and go by themselves.
    std::vector<unsigned long> OtherWindows() const {
        std::vector<unsigned long> others;
        for (const unsigned long window : ShownWindows()) {
            if (window == window_) continue;
            const std::string type =
                Shell("xprop -id " + std::to_string(window) + " _NET_WM_WINDOW_TYPE");
            if (type.find("TOOLTIP") != std::string::npos) continue;
            others.push_back(window);
        }
        return others;
    }

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry WindowGeometry(unsigned long window = 0) const {
        const std::string info =
            Shell("xwininfo -id " + std::to_string(window == 0 ? window_ : window));
        const auto field = [&info](const std::string& name) {
            const std::size_t at = info.find(name + ":");
            return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + name.size() + 1);
        };
        return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height")};
    }

    // Keys to the main window.
    void Keys(const std::string& keys) {
        Xdotool("windowactivate --sync " + std::to_string(window_));
        Xdotool("key --clearmodifiers --delay " + std::to_string(40 * kSlowdown) + " " + keys);
    }
    // Text typed where the keyboard is, through a file so that no shell sees it.
    void Type(const std::string& text) {
        const fs::path file = scratch_ / "typed.txt";
        std::ofstream(file, std::ios::binary) << text;
        Xdotool("type --delay 4 --file '" + file.string() + "'");
    }
    // A click `button` (1 left, 3 right) `count` times at a point of the main window given from its
    // left and bottom edges, where the grid and the tabs stay when the window changes size.
    void ClickFromBottom(int fromLeft, int fromBottom, int button, int count = 1) {
        const Geometry where = WindowGeometry();
        Xdotool("windowactivate --sync " + std::to_string(window_));
        Xdotool("mousemove --sync " + std::to_string(where.x + fromLeft) + " " +
                std::to_string(where.y + where.height - fromBottom) + " click --repeat " +
                std::to_string(count) + " " + std::to_string(button));
    }
    // Waits up to `limit` for a window other than the main one; whether one came.
    bool AnotherWindowComes(std::chrono::milliseconds limit) const {
        const auto end = Clock::now() + limit * kSlowdown;
        while (Clock::now() < end) {
            if (!OtherWindows().empty()) return true;
            Sleep(100ms);
        }
        return false;
    }

    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    template <typename T>
    const T& PickOf(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Pick(static_cast<int>(items.size())))];
    }

    // The texts a user may type into a cell.
    std::string SomeText() {
        static const std::vector<std::string> texts = {
            "",
            "-1",
            "-987654.25",
            "0",
            "12.5",
            "1e308",
            "-1e308",
            "99999999999999999999999999999999",
            "0.000000000000000000001",
            "NaN",
            "inf",
            "1,234,567",
            "Gr\xC3\xBC\xC3\x9F"
            "e",
            "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
            "<b>&amp;\"'",
            "%s%n{}",
        };
        switch (Pick(8)) {
            case 0:
                return std::string(static_cast<std::size_t>(100 + Pick(400)), 'W');
            case 1:
                return std::string(static_cast<std::size_t>(1 + Pick(40)), '9');
            default:
                return PickOf(texts);
        }
    }

    // The menu items, as their keys pick them; Exit and the web links are left out.
    const std::vector<std::string>& MenuKeys() const {
        static const std::vector<std::string> keys = {
            "alt+f n",
            "alt+f o",
            "alt+f s",
            "alt+f a",
            "alt+f i",
            "alt+f t",  //
            "alt+e Return",
            "alt+e Down Return",
            "alt+e c",
            "alt+e t",
            "alt+e p",
            "alt+e s",
            "alt+d s a",
            "alt+d s r",
            "alt+d s n",
            "alt+d s c",
            "alt+d s i",  //
            "alt+d r a",
            "alt+d r r",
            "alt+d r n",
            "alt+d r c",
            "alt+d i",
            "alt+d c",
            "alt+o d",
            "alt+o a",
            "alt+o v",
            "alt+o r",
            "alt+o f",  //
            "alt+p f",
            "alt+p p",
            "alt+p i",
            "alt+p w",
            "alt+p v",
            "alt+p m",  //
            "alt+h h",
            "alt+h a",
            "F1",
            "ctrl+r",
            "ctrl+c",
            "ctrl+v",
            "ctrl+x",
            "shift+ctrl+v",
            "alt+d",
            "alt+d Left",
            "alt+o Right Escape",
        };
        return keys;
    }

    // The grid's place in the window, counted from the window's left and bottom edges: the
    // editing panel is of a fixed height under the preview, and the grid is its data tab's first
    // control (rows of 20 pixels under a heading of 20, columns of 80 right of row titles of 100).
    static constexpr int kGridLeft = 12, kGridTop = 297, kPanelTop = 345, kTabs = 327;
    int CellX() { return kGridLeft + 100 + 80 * Pick(5) + 10 + Pick(60); }
    int CellY() { return kGridTop - 20 - 20 * Pick(6) - 5 - Pick(10); }

    // Takes one step; its name, for the log.
    std::string Step() {
        switch (Pick(17)) {
            case 0:
            case 1: {
                const std::string keys = PickOf(MenuKeys());
                Keys(keys);
                return "menu " + keys;
            }
            case 2:
                ClickFromBottom(CellX(), CellY(), 1);
                return "click cell";
            case 3:
                ClickFromBottom(CellX(), CellY(), 1, 2);
                return "double-click cell";
            case 4:
                if (!Allowed("right-click cell")) return Step();
                ClickFromBottom(CellX(), CellY(), 3);
                AnotherWindowComes(1000ms);
                Keys(Pick(2) == 0 ? "Escape" : "Down Return");
                return "right-click cell";
            case 5: {
                const bool column = Pick(2) == 0;
                const int x = column ? CellX() : kGridLeft + 10 + Pick(80);
                const int y = column ? kGridTop - 5 - Pick(10) : CellY();
                if (Pick(3) == 0) {
                    if (!Allowed("right-click heading")) return Step();
                    ClickFromBottom(x, y, 3);
                    AnotherWindowComes(1000ms);
                    Keys(Pick(2) == 0 ? "Escape" : "Down Return");
                    return "right-click heading";
                }
                ClickFromBottom(x, y, 1, 1 + Pick(2));
                return column ? "click column heading" : "click row heading";
            }
            case 6:
            case 7: {
                const std::string text = SomeText();
                Type(text);
                const std::string end =
                    PickOf(std::vector<std::string>{"Return", "Tab", "Escape", "Down", "ctrl+z"});
                Keys(end);
                return "type " + std::to_string(text.size()) + " bytes '" + text.substr(0, 24) +
                       "', " + end;
            }
            case 8: {
                const std::string keys = PickOf(std::vector<std::string>{
                    "Up", "Down", "Left", "Right", "Tab", "shift+Tab", "Home", "End", "Prior",
                    "Next", "Delete", "BackSpace", "F2", "Escape", "Return", "ctrl+Home"});
                Keys(keys);
                return "key " + keys;
            }
            case 9: {
                const std::string keys = Pick(2) == 0 ? "ctrl+z" : "ctrl+y";
                const int times = 1 + Pick(3);
                for (int i = 0; i < times; ++i) Keys(keys);
                return keys + " x" + std::to_string(times);
            }
            case 10: {
                const int width = 300 + Pick(1000), height = 250 + Pick(780);
                Xdotool("windowsize --sync " + std::to_string(window_) + " " +
                        std::to_string(width) + " " + std::to_string(height));
                return "resize " + std::to_string(width) + "x" + std::to_string(height);
            }
            case 11: {
                // The notebook's tabs, along the top of the editing panel.
                ClickFromBottom(10 + Pick(360), kTabs, 1);
                return "click tab";
            }
            case 12: {
                // Anywhere in the editing panel: lists, sliders, buttons of the tab shown.
                const Geometry where = WindowGeometry();
                ClickFromBottom(Pick(std::max(1, where.width)), 30 + Pick(kPanelTop - 30), 1);
                return "click panel";
            }
            case 13:
                return ImportABrokenTable();
            case 14:
                return Publish();
            case 15:
                return FileDialogBurst();
            default: {
                const std::string keys = Pick(2) == 0 ? "ctrl+z" : "ctrl+y";
                Keys(keys);
                return keys;
            }
        }
    }

    bool Allowed(std::string_view action) const {
        return allActions_ || !kKnownFaults.contains(action);
    }
    // Whether a line of standard error is a fault, one still open aside.
    bool NewFault(std::string_view line) {
        if (!ReportsAFault(line)) return false;
        if (allActions_) return true;
        for (const std::string_view known : kKnownComplaints) {
            if (line.find(known) != std::string_view::npos) {
                ++knownComplaints_;
                return false;
            }
        }
        return true;
    }

    // Data > Import from File with one of the broken tables typed into the file dialog.
    std::string ImportABrokenTable() {
        std::vector<fs::path> tables;
        for (const auto& entry : fs::directory_iterator(scratch_ / "tables")) {
            tables.push_back(entry.path());
        }
        std::sort(tables.begin(), tables.end());
        const fs::path table = PickOf(tables);
        Keys("alt+d i");
        if (!AnotherWindowComes(3000ms)) return "import (no file dialog)";
        Sleep(300ms * kSlowdown);
        Xdotool("key --clearmodifiers ctrl+l");
        Type(table.string());
        Xdotool("key --clearmodifiers Return");
        // The import's options, taken as they are.
        Sleep(1000ms * kSlowdown);
        if (!OtherWindows().empty()) Xdotool("key --clearmodifiers Return");
        return "import " + table.filename().string();
    }

    // One of the publishing commands, its dialog's "Save..." and a name in the scratch folder.
    std::string Publish() {
        static const std::vector<std::pair<std::string, std::string>> kinds = {
            {"ctrl+f", "swf"}, {"ctrl+p", "pdf"}, {"ctrl+i", "png"}, {"ctrl+w", "pptx"}};
        const auto& [keys, extension] = PickOf(kinds);
        Keys(keys);
        if (!AnotherWindowComes(3000ms)) return "publish " + extension + " (no dialog)";
        Sleep(300ms * kSlowdown);
        Xdotool("key --clearmodifiers Return");
        Sleep(1000ms * kSlowdown);
        const fs::path name =
            scratch_ / "published" / ("chart" + std::to_string(++published_) + "." + extension);
        Xdotool("key --clearmodifiers ctrl+a");
        Type(name.string());
        Xdotool("key --clearmodifiers Return");
        Sleep(1000ms * kSlowdown);
        return "publish " + name.filename().string();
    }

    // A file dialog (Import, Open, Save As, a publish dialog's "Save...") given a burst of keys
    // and clicks, with no pause between them or a short one, as fast hands give it; CloseDialogs
    // ends what the burst leaves open. The burst keeps the dialog in the scratch folder, below
    // the project's: no key types a path, pastes one, goes up a folder or moves the focus to the
    // places or the path bar, and the clicks stay off them (the dialog's left and top parts).
    std::string FileDialogBurst() {
        static const std::vector<std::pair<std::string, std::string>> dialogs = {
            {"alt+d i", "import"}, {"alt+f o", "open"}, {"alt+f a", "save as"}, {"ctrl+p", "pdf"},
            {"ctrl+w", "pptx"},    {"ctrl+f", "swf"},   {"ctrl+i", "image"}};
        static const std::vector<std::string> keys = {
            "a",    "b",   "s",     "1",    "space",  "Up",     "Down",   "Left",  "Right",
            "Home", "End", "Prior", "Next", "Return", "Escape", "ctrl+a", "ctrl+h"};
        const auto& [command, name] = PickOf(dialogs);
        Keys(command);
        if (!AnotherWindowComes(3000ms)) return "burst " + name + " (no dialog)";
        Sleep(300ms * kSlowdown);
        // A changed project is kept or not before another opens: not.
        if (Title(OtherWindows().back()) == "Save Project") {
            Xdotool("key --clearmodifiers alt+n");
            if (!AnotherWindowComes(3000ms)) return "burst " + name + " (no dialog)";
            Sleep(300ms * kSlowdown);
        }
        // A publish dialog's "Save..." opens the file dialog.
        if (command.starts_with("ctrl+")) {
            Xdotool("key --clearmodifiers Return");
            Sleep(1000ms * kSlowdown);
        }
        const std::vector<unsigned long> others = OtherWindows();
        if (others.empty()) return "burst " + name + " (no file dialog)";
        const unsigned long dialog = others.back();
        const Geometry where = WindowGeometry(dialog);
        const int delay = Pick(2) == 0 ? 0 : 15;
        std::string burst, told;
        for (int count = 1 + Pick(40); count > 0; --count) {
            if (Pick(4) == 0) {
                const int x = where.x + where.width * (35 + Pick(64)) / 100;
                const int y = where.y + where.height * (25 + Pick(74)) / 100;
                const int clicks = 1 + Pick(2);
                burst += " mousemove " + std::to_string(x) + " " + std::to_string(y) +
                         " click --repeat " + std::to_string(clicks) + " --delay " +
                         std::to_string(delay + 20) + " 1";
                told += clicks == 1 ? " click" : " double-click";
            } else {
                const std::string& key = PickOf(keys);
                burst += " key --delay " + std::to_string(delay) + " " + key;
                told += " " + key;
            }
        }
        Xdotool("windowactivate --sync " + std::to_string(dialog));
        Xdotool(burst.substr(1));
        return "burst into " + name + " (" + Title(dialog) + "," + std::to_string(delay) +
               " ms):" + told;
    }

    // Closes what the step left open, Escape first, as a user would; then Return and "No" for
    // boxes that Escape does not end, and the window manager's Alt+F4 for windows that are not
    // dialogs (the help viewer). Whether only the main window is left.
    bool CloseDialogs(std::string& left) {
        static const char* const keys[] = {"Escape", "Escape", "Escape", "Escape", "Return",
                                           "Return", "alt+n",  "alt+F4", "alt+F4"};
        for (const char* key : keys) {
            const std::vector<unsigned long> others = OtherWindows();
            if (others.empty()) return true;
            const unsigned long dialog = others.back();
            left = Title(dialog);
            Xdotool("windowactivate --sync " + std::to_string(dialog));
            Sleep(100ms);
            // A menu takes the keyboard without being activated; keys meant for a dialog but
            // for Escape never reach the main window (Alt+F4 would end it).
            const std::string active = Xdotool("getactivewindow");
            if (std::strtoul(active.c_str(), nullptr, 10) == window_) key = "Escape";
            Xdotool(std::string("key --clearmodifiers ") + key);
            Sleep(300ms * kSlowdown);
        }
        return OtherWindows().empty();
    }

    // What the program wrote on standard error since the last look, line by line.
    std::vector<std::string> NewErrorLines() {
        std::ifstream in(errors_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(errorsRead_));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            errorsRead_ += line.size() + 1;
            lines.push_back(line);
        }
        return lines;
    }
    std::string ErrorTail() const {
        std::ifstream in(errors_, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
    }

    // Whether the program still runs; its end status is told otherwise.
    bool Running(std::string& ended) {
        if (pid_ == 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        pid_ = 0;
        ended = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                    : "exited with status " + std::to_string(WEXITSTATUS(status));
        return false;
    }

    unsigned seed_ = 0;
    int actions_ = 30;
    bool allActions_ = false;
    std::mt19937 random_;
    fs::path scratch_, errors_;
    std::size_t errorsRead_ = 0;
    pid_t pid_ = 0;
    unsigned long window_ = 0;
    int published_ = 0;
    int knownComplaints_ = 0;
    std::string log_;
};

TEST_P(WindowWalk, TheWindowLivesThroughARandomWalk) {
    testing::PingProbe ping;
    ASSERT_TRUE(ping.Ready());
    Start();
    const auto startEnd = Clock::now() + 60s * kSlowdown;
    while (window_ == 0 && Clock::now() < startEnd) {
        for (const unsigned long window : ShownWindows()) {
            if (Title(window).starts_with("Plotvane Builder - ")) window_ = window;
        }
        Sleep(200ms);
    }
    ASSERT_NE(window_, 0u) << "the window did not show\n" << ErrorTail();
    Xdotool("windowsize --sync " + std::to_string(window_) + " 900 700");
    Sleep(500ms * kSlowdown);

    // Memory after a first part of the walk, when the caches have filled, is the measure of the
    // rest: a program that keeps what it no longer needs grows with every step.
    const int warmUp = std::max(1, actions_ / 4);
    long baseline = 0, peak = 0;
    const long allowance = quenvar_tests::kSanitizedBuild ? 400 * 1024 : 150 * 1024;
    for (int action = 0; action < actions_; ++action) {
        const std::string done = Step();
        log_ += "  " + std::to_string(action) + ": " + done + "\n";
        // The last steps are enough to see how the walk came to a fault.
        if (log_.size() > 4000) log_.erase(0, log_.find('\n', log_.size() - 4000) + 1);
        std::string ended, left;
        ASSERT_TRUE(Running(ended)) << "the program " << ended << " after '" << done << "'\n"
                                    << Replay() << ErrorTail();
        const bool closed = CloseDialogs(left);
        ASSERT_TRUE(Running(ended))
            << "the program " << ended << " closing '" << left << "' after '" << done << "'\n"
            << Replay() << ErrorTail();
        for (const std::string& line : NewErrorLines()) {
            ASSERT_FALSE(NewFault(line)) << line << "\nafter '" << done << "'\n"
                                         << Replay() << ErrorTail();
        }
        // A program that does not answer closes no dialog either: that is said first.
        ASSERT_TRUE(ping.Answers(window_, 5000ms * kSlowdown))
            << "no answer to the ping for " << 5 * kSlowdown << " s after '" << done << "'\n"
            << Replay();
        ASSERT_TRUE(closed) << "'" << left << "' stays open after '" << done << "'\n" << Replay();
        const long resident = ResidentKilobytes(pid_);
        if (action + 1 == warmUp) baseline = resident;
        peak = std::max(peak, resident);
    }
    const long resident = ResidentKilobytes(pid_);
    EXPECT_LT(resident, baseline + allowance)
        << "memory grew from " << baseline / 1024 << " MB to " << resident / 1024 << " MB (peak "
        << peak / 1024 << " MB)\n"
        << Replay();

    if (knownComplaints_ > 0) {
        std::cout << knownComplaints_ << " complaints of faults still open left aside\n";
    }

    // A clean end: the program leaves by its own keys, and the leak checker of the sanitizer
    // build finds nothing at its exit.
    Keys("alt+F4");
    const auto closeEnd = Clock::now() + 30s * kSlowdown;
    std::string ended, left;
    while (Running(ended) && Clock::now() < closeEnd) {
        if (!OtherWindows().empty()) Xdotool("key --clearmodifiers alt+n");
        Sleep(300ms);
    }
    ASSERT_FALSE(Running(ended)) << "the program did not end on Alt+F4\n" << Replay();
    EXPECT_EQ(ended, "exited with status 0") << Replay() << ErrorTail();
    for (const std::string& line : NewErrorLines()) {
        EXPECT_FALSE(NewFault(line)) << line << "\nat the end\n" << Replay() << ErrorTail();
    }
}

// A few short walks in every test run, each on a display of its own; one in the sanitizer run,
// where a walk takes twice as long and the time of the whole run is short.
std::vector<unsigned> TestRunSeeds() {
    if (quenvar_tests::kSanitizedBuild) return {1};
    return {1, 2, 3};
}
INSTANTIATE_TEST_SUITE_P(Seeds, WindowWalk, ::testing::ValuesIn(TestRunSeeds()));

}  // namespace
}  // namespace plotvane
