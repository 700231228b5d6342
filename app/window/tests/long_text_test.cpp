// Texts of millions of characters in the real program under the window manager: a row title, a
// value cell and a series name of 5 MB, opened from the command line or with File > Open, and a
// table imported with such a cell. The window answers the window manager's ping the whole time,
// until the chart shows and after, and the text is saved back whole.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/window/tests/program_under_test.h"
#include "app/window/tests/window_test_support.h"
#include "tests/support/sanitized_build.h"

namespace plotvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The sanitizers slow the program several times over; the ping and the dialogs wait as long.
constexpr int kSlowdown = quenvar_tests::kSanitizedBuild ? 4 : 1;

const std::string kLongText(5 * 1024 * 1024, 'X');

using testing::Shell;
using testing::Xdotool;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The chart project of the regions with `from` replaced by the long text.
void WriteLongProject(const fs::path& path, const std::string& from) {
    std::string text =
        ReadFile(QV_SOURCE_DIR "/app/document/tests/fixtures/charts/regions-col.pvp");
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), kLongText);
    std::ofstream(path, std::ios::binary) << text;
}

enum class Way { kCommandLine, kOpenMenu, kImport };

struct LongTextCase {
    const char* name;
    const char* replaced;  // in the project; none for the import
    Way way;
};
void PrintTo(const LongTextCase& test, std::ostream* out) {
    *out << test.name;
}

class LongText : public testing::GuiTest, public ::testing::WithParamInterface<LongTextCase> {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        scratch_ = testing::ScratchFolder(std::string("long-text-") + GetParam().name);
        fs::copy_file(QV_BIN_DIR "/Sample.np", scratch_ / "sample.pvp");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (!scratch_.empty()) fs::remove_all(scratch_);
    }

    // The program's window whose title starts with `title`, once it shows.
    unsigned long WindowTitled(const std::string& title, std::chrono::seconds limit) const {
        const auto end = Clock::now() + limit * kSlowdown;
        while (Clock::now() < end) {
            for (const unsigned long window : testing::ShownWindows(pid_)) {
                if (testing::WindowTitle(window).starts_with(title)) return window;
            }
            std::this_thread::sleep_for(200ms);
        }
        return 0;
    }
    // Keys to `window`.
    void Keys(unsigned long window, const std::string& keys) const {
        Xdotool("windowactivate --sync " + std::to_string(window));
        Xdotool("key --clearmodifiers --delay " + std::to_string(40 * kSlowdown) + " " + keys);
    }
    // A name typed into the file dialog titled `title`, as a user types it.
    void ChooseFile(const std::string& title, const fs::path& file) const {
        const unsigned long dialog = WindowTitled(title, 10s);
        ASSERT_NE(dialog, 0u) << "no dialog '" << title << "'";
        std::this_thread::sleep_for(300ms * kSlowdown);
        Keys(dialog, "ctrl+l");
        Xdotool("type --delay 4 '" + file.string() + "'");
        Xdotool("key --clearmodifiers Return");
    }
    // When the chart's movie was last written for the preview; nothing before the first.
    std::optional<fs::file_time_type> PreviewWritten() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(scratch_ / "home/XDG_RUNTIME_DIR", error)) {
            const fs::path movie = entry.path() / "out.swf";
            const auto time = fs::last_write_time(movie, error);
            if (!error) return time;
        }
        return std::nullopt;
    }
    // Pings the main window until `done` holds and for a while after (the preview plays the
    // movie); each ping is answered within the walk's limit.
    void AnswersUntil(const std::function<bool()>& done, const std::string& what) {
        bool held = false;
        const auto end = Clock::now() + 120s * kSlowdown;
        std::optional<Clock::time_point> after;
        while (!after || Clock::now() < *after) {
            ASSERT_TRUE(ping_.Answers(window_, 5000ms * kSlowdown))
                << "no answer to the ping for " << 5 * kSlowdown << " s " << what << "\n"
                << ReadFile(errors_).substr(0, 4000);
            if (!held && done()) {
                held = true;
                after = Clock::now() + 3s;
            }
            ASSERT_LT(Clock::now(), end) << "the chart did not show " << what;
            std::this_thread::sleep_for(200ms);
        }
    }

    fs::path scratch_, errors_;
    pid_t pid_ = 0;
    unsigned long window_ = 0;
    testing::PingProbe ping_;
};

TEST_P(LongText, TheWindowAnswersUntilTheChartShows) {
    const LongTextCase& test = GetParam();
    ASSERT_TRUE(ping_.Ready());
    const fs::path project = scratch_ / "long.pvp";
    const fs::path table = scratch_ / "long.csv";
    if (test.way == Way::kImport) {
        std::ofstream(table, std::ios::binary)
            << "Region;Revenue;Margin\nNorth-East;" << kLongText << ";12.5\nCentral;45.2;-8.3\n";
    } else {
        WriteLongProject(project, test.replaced);
    }
    errors_ = scratch_ / "stderr.txt";
    const bool fromCommandLine = test.way == Way::kCommandLine;
    pid_ = testing::StartProgram(scratch_, errors_,
                                 {(fromCommandLine ? project : scratch_ / "sample.pvp").string()});
    ASSERT_GT(pid_, 0);
    window_ = WindowTitled("Plotvane Builder", 60s);
    ASSERT_NE(window_, 0u) << "the window did not show\n" << ReadFile(errors_);

    const auto shown = [this] { return PreviewWritten().has_value(); };
    if (fromCommandLine) {
        ASSERT_NO_FATAL_FAILURE(AnswersUntil(shown, "opening the project"));
    } else {
        ASSERT_NO_FATAL_FAILURE(AnswersUntil(shown, "opening the sample"));
        const auto before = PreviewWritten();
        if (test.way == Way::kOpenMenu) {
            Keys(window_, "alt+f o");
            ASSERT_NO_FATAL_FAILURE(ChooseFile("Open", project));
        } else {
            Keys(window_, "alt+d i");
            ASSERT_NO_FATAL_FAILURE(ChooseFile("File Import", table));
            // The import's options, taken as they are.
            const unsigned long options = WindowTitled("Import Options", 10s);
            ASSERT_NE(options, 0u) << "no import options";
            Keys(options, "Return");
        }
        const auto shownAgain = [&] { return PreviewWritten() != before; };
        ASSERT_NO_FATAL_FAILURE(AnswersUntil(shownAgain, "after the choice"));
    }
    // Raised again, the window draws the long text once more and still answers.
    Xdotool("windowminimize --sync " + std::to_string(window_));
    Xdotool("windowactivate --sync " + std::to_string(window_));
    ASSERT_NO_FATAL_FAILURE(AnswersUntil([] { return true; }, "raised again"));

    // The text is kept whole: saved back, the project holds it as it was read.
    if (test.way != Way::kImport) {
        const auto written = fs::last_write_time(project);
        Keys(window_, "alt+f s");
        const auto saved = [&] { return fs::last_write_time(project) != written; };
        ASSERT_NO_FATAL_FAILURE(AnswersUntil(saved, "saving"));
        EXPECT_NE(ReadFile(project).find(kLongText), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongText,
    ::testing::Values(LongTextCase{"RowTitle", "North-East Region", Way::kCommandLine},
                      LongTextCase{"ValueCell", "98765.4", Way::kCommandLine},
                      LongTextCase{"SeriesName", "Operating Margin", Way::kCommandLine},
                      LongTextCase{"RowTitleOpened", "North-East Region", Way::kOpenMenu},
                      LongTextCase{"ImportedCell", "", Way::kImport}),
    [](const ::testing::TestParamInfo<LongTextCase>& info) { return info.param.name; });

}  // namespace
}  // namespace plotvane
