/*
 * Checks how AppendLogEntry writes a log whose size is capped and how LogFolderFor picks the
 * folder for it. Each test gets an empty folder of its own, appends entries to a log path inside
 * it and then reads the files back byte by byte. AppendLogEntry answers 1 when the entry was
 * written and 0 when it was refused. Text that no longer fits moves the current log to the same
 * name with .1 added, so many checks look at both files.
 */
#include "engine/core/log_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quenvar {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at once out of each other's folders; a
        // folder left by an earlier process with the same id is removed first.
        dir_ = fs::path(QV_TEST_TMP) / ("log_file_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_ = (dir_ / "quenvar.log").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string log_;
};

TEST_F(LogFile, APlantedLinkIsNeverFollowed) {
    const fs::path target = dir_ / "precious";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, log_);
    EXPECT_EQ(AppendLogEntry(log_, "entry\r\n"), 0);
    EXPECT_EQ(ReadBytes(target), "keep");
    // Nor is anything but a regular file written.
    fs::remove(log_);
    fs::create_directory(log_);
    EXPECT_EQ(AppendLogEntry(log_, "entry\r\n"), 0);
}

TEST_F(LogFile, AFullLogIsMovedAsideAndBegunAgain) {
    std::ofstream(log_, std::ios::binary) << std::string(kMaxLogFileBytes - 10, 'o');
    std::ofstream(log_ + ".1", std::ios::binary) << "older";
    EXPECT_EQ(AppendLogEntry(log_, "fits\r\n"), 1);
    EXPECT_EQ(fs::file_size(log_), kMaxLogFileBytes - 4);
    // The six bytes of the first entry left the log four short of the cap. These twelve do not
    // fit, so the log replaces the older .1 file and the entry starts a new one.
    EXPECT_EQ(AppendLogEntry(log_, "next entry\r\n"), 1);
    EXPECT_EQ(ReadBytes(log_), "next entry\r\n");
    EXPECT_EQ(fs::file_size(log_ + ".1"), kMaxLogFileBytes - 4);
}

TEST_F(LogFile, AnEntryOverTheCapIsWrittenInPiecesThatKeepToIt) {
    // One run's messages: 3.5 caps of 100-byte lines.
    const std::string line = std::string(98, 'x') + "\r\n";
    std::string entry;
    while (entry.size() < kMaxLogFileBytes * 7 / 2) entry += line;
    EXPECT_EQ(AppendLogEntry(log_, entry), 1);
    EXPECT_LE(fs::file_size(log_), kMaxLogFileBytes);
    EXPECT_LE(fs::file_size(log_ + ".1"), kMaxLogFileBytes);
    // Cut after line ends: each file holds whole lines, and the newest holds the entry's end.
    const std::string newest = ReadBytes(log_);
    EXPECT_EQ(newest.size() % line.size(), 0u);
    EXPECT_EQ(ReadBytes(log_ + ".1").size() % line.size(), 0u);
    EXPECT_EQ(newest, entry.substr(entry.size() - newest.size()));
    // A line longer than the cap is cut where the cap falls.
    const std::string longLine(kMaxLogFileBytes + 5, 'y');
    // The log from the step above is moved aside first. Then one piece fills a whole file, which
    // moves to .1 in turn, and the last five bytes start the new log.
    EXPECT_EQ(AppendLogEntry(log_, longLine), 1);
    EXPECT_EQ(ReadBytes(log_), "yyyyy");
    EXPECT_EQ(fs::file_size(log_ + ".1"), kMaxLogFileBytes);
}

TEST_F(LogFile, LargeEntriesOfSeveralProcessesNeverMix) {
    // Entries far over a pipe's or a stream buffer's size, from four processes at once.
    constexpr int kProcesses = 4;
    constexpr int kEntries = 20;
    constexpr std::size_t kEntryBytes = 40000;
    for (int p = 0; p < kProcesses; ++p) {
        // The child leaves through _exit, so it does not return into the test framework or run
        // TearDown on the folder the parent still needs.
        if (::fork() == 0) {
            const std::string entry(kEntryBytes - 1, static_cast<char>('a' + p));
            for (int i = 0; i < kEntries; ++i) AppendLogEntry(log_, entry + "\n");
            ::_exit(0);
        }
    }
    for (int p = 0; p < kProcesses; ++p) ::wait(nullptr);
    const std::string text = ReadBytes(log_);
    // Four times 20 times 40000 is 3,200,000 bytes, expected in one file, so this test needs a cap
    // of at least that size.
    ASSERT_EQ(text.size(), kProcesses * kEntries * kEntryBytes);
    for (std::size_t at = 0; at < text.size(); at += kEntryBytes) {
        // Each block of 40000 must be one letter repeated 39999 times and then the newline; a
        // foreign byte inside it would be found earlier.
        ASSERT_EQ(text.find_first_not_of(text[at], at), at + kEntryBytes - 1) << at;
    }
}

TEST_F(LogFile, AnUnwritableProgramFolderLogsToTheUserState) {
    EXPECT_EQ(LogFolderFor(u"" + std::u16string(dir_.u16string()) + u"/"), dir_.u16string() + u"/");
    const char* old = std::getenv("XDG_STATE_HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned;
    // afterwards old tells only whether the variable was set.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    const std::u16string folder = LogFolderFor(u"/nonexistent-quenvar-program/");
    old != nullptr ? ::setenv("XDG_STATE_HOME", saved.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(folder, (dir_ / "state" / "quenvar").u16string() + u"/");
    EXPECT_TRUE(fs::is_directory(dir_ / "state" / "quenvar"));
}

}  // namespace
}  // namespace quenvar
