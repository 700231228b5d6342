// Test helpers around the independent SWF check tools (a parser with an action decoder, and a
// real player) kept beside the repository in ../shared/tools/swf. Tests never install anything:
// when a tool is missing, the test that needs it skips.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quenvar::swf_tools {

using Bytes = std::vector<std::uint8_t>;

inline std::string ToolPath(const std::string& tool) {
    return std::string(QV_SOURCE_DIR) + "/../shared/tools/swf/" + tool;
}

// Where the tools' setup installed their packages.
inline std::filesystem::path CacheFolder() {
    if (const char* cache = std::getenv("SWF_TOOLS_CACHE")) return cache;
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::filesystem::path(home) / ".cache/swf-check-tools"
                           : std::filesystem::path();
}

// swfdump (parser and action decoder) is installed.
inline bool DumpAvailable() {
    return std::filesystem::exists(ToolPath("swfdump")) &&
           std::filesystem::exists(CacheFolder() / "node_modules/swf-parser");
}

// The parser's command line, to which the movie and options are added. The tool's own script
// copies its module into the shared cache on every run, and a run that reads the module while
// another test process rewrites it prints nothing; so each process places a whole copy of its
// own there once (written aside, then renamed over the last one) and runs that.
inline std::string DumpCommand() {
    static const std::string command = [] {
        const std::filesystem::path cache = CacheFolder();
        const std::filesystem::path placed = cache / "quenvar-swfdump.mjs";
        const std::filesystem::path aside =
            cache / ("quenvar-swfdump." + std::to_string(getpid()) + ".tmp");
        std::error_code error;
        std::filesystem::copy_file(ToolPath("swfdump.mjs"), aside,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (!error) std::filesystem::rename(aside, placed, error);
        return "node " + placed.string();
    }();
    return command;
}

// The player plays for a time of its own clock, which a loaded machine stretches, so the test run
// keeps the tests that ask it in a group of their own (label `player`), chosen by their names.
// A test that asks the player under another name fails here, before it could run with the rest.
inline void ExpectNamedAsAPlayerTest() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return;
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    EXPECT_TRUE(name.find("Player") != std::string::npos ||
                name.find("Played") != std::string::npos)
        << name << " asks the real player: its name must say \"Player\" or \"Played\"";
}

// swfplay (the player in headless Chromium) is installed and wanted: the sanitizer run sets
// QV_SKIP_PLAYER, since it checks our code, which runs before the player is asked, and the
// player's pictures are the same in every build.
inline bool PlayerAvailable() {
    ExpectNamedAsAPlayerTest();
    if (std::getenv("QV_SKIP_PLAYER") != nullptr) return false;
    return std::filesystem::exists(ToolPath("swfplay")) &&
           std::filesystem::exists(CacheFolder() / "node_modules/@ruffle-rs/ruffle");
}

// Runs a shell command; its standard output, and its exit status through `status`.
inline std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return output;
    }
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    *status = pclose(pipe);
    return output;
}

// Runs the player with the given arguments (movie, image and options), as the player tool does.
// The player service of tests/support keeps one headless browser for many movies and plays a few
// at a time; when it cannot be reached, the player tool runs here instead, one at a time across
// all test processes: several headless browsers at once starve each other into timeouts.
inline std::string RunPlayer(const std::string& arguments, int* status) {
    ExpectNamedAsAPlayerTest();
    constexpr int kServiceUnavailable = 75;
    std::string output = RunCommand(
        "node " + std::string(QV_SOURCE_DIR) + "/tests/support/swfplayc.mjs " + arguments, status);
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != kServiceUnavailable) return output;
    const std::string lockPath = "/tmp/quenvar-swfplay-" + std::to_string(getuid()) + ".lock";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock >= 0) flock(lock, LOCK_EX);
    output = RunCommand(ToolPath("swfplay") + " " + arguments, status);
    if (lock >= 0) close(lock);
    return output;
}

// A file under the test's scratch folder, the folder created.
inline std::filesystem::path ScratchFile(const std::string& folder, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_TMP) / folder;
    std::filesystem::create_directories(dir);
    return dir / name;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// An uncompressed movie of one frame (550 x 400 pixels, 12 frames a second): the header, the
// given tags, ShowFrame and End.
inline Bytes WrapMovie(const Bytes& tags, std::uint8_t version) {
    static constexpr std::uint8_t kHeader[] = {'F',  'W',  'S',  0,    0,    0,    0,
                                               0,    0x78, 0x00, 0x05, 0x5F, 0x00, 0x00,
                                               0x0F, 0xA0, 0x00, 0x00, 0x0C, 0x01, 0x00};
    static constexpr std::uint8_t kShowFrameAndEnd[] = {0x40, 0x00, 0x00, 0x00};
    Bytes movie(sizeof kHeader + tags.size() + sizeof kShowFrameAndEnd);
    auto out = std::copy(std::begin(kHeader), std::end(kHeader), movie.begin());
    out = std::copy(tags.begin(), tags.end(), out);
    std::copy(std::begin(kShowFrameAndEnd), std::end(kShowFrameAndEnd), out);
    movie[3] = version;
    const auto size = static_cast<std::uint32_t>(movie.size());
    for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return movie;
}

}  // namespace quenvar::swf_tools
