/*
 * Exercises the file layer from single stream calls up to whole files, temporary files and folder
 * listings, against the real file system. Tests share a fixture that makes a scratch folder and
 * removes it afterwards, and hand over paths both as bytes and as UTF-16. Results are compared by
 * exact value, since 0 and -1 mean different things in several calls. The temporary file tests
 * also depend on state of the process: its id, its user and two environment variables that one
 * test overrides.
 */
#include "engine/core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/core/memory.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

using Bytes = std::unique_ptr<std::uint8_t, MemDeleter>;

// Scratch paths are ASCII, so widening byte by byte is exact.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir_ = fs::path(QV_TEST_TMP) / ("files_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::u16string WidePath(const std::string& name) const { return Wide(Path(name)); }

    fs::path dir_;
};

TEST_F(Files, ReadsStopAtTheEnd) {
    WriteBytes(Path("four"), "abcd");
    std::FILE* file = FileOpenA(Path("four").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[10] = {};
    // Ten bytes are asked for and four exist: the short count is the result, and the attempt to
    // read past them sets the end flag.
    EXPECT_EQ(FileRead(file, buffer, 10), 4);
    EXPECT_EQ(FileAtEnd(file), 1);
    EXPECT_EQ(FileRead(file, buffer, 10), 0);
    std::uint8_t byte = 0;
    // At the end of the file 0 means no byte and no error; a stream that cannot be read gives -1
    // instead.
    EXPECT_EQ(FileReadByte(file, &byte), 0);
    EXPECT_EQ(FileHasError(file), 0);

    // Seeking: an unknown origin does not move; the others do.
    EXPECT_EQ(FileSeek(file, 1, 0), 1);
    // Origins 0, 1 and 2 count from the start, the current place and the end. 3 is none of them
    // and gives -1, unlike the 0 of a refused move below.
    EXPECT_EQ(FileSeek(file, 2, 3), -1);
    EXPECT_EQ(FileTell(file), 1);
    // From 1 one step forward is 2, where "abcd" has its c; reading it moves on to 3.
    EXPECT_EQ(FileSeek(file, 1, 1), 1);
    EXPECT_EQ(FileReadByte(file, &byte), 1);
    EXPECT_EQ(byte, 'c');
    // One back from the end at 4 is 3.
    EXPECT_EQ(FileSeek(file, -1, 2), 1);
    EXPECT_EQ(FileTell(file), 3);
    EXPECT_EQ(FileSeek(file, -10, 0), 0);
    FileClose(file);
}

TEST_F(Files, WrongDirectionReportsErrors) {
    WriteBytes(Path("data"), "xyz");
    std::FILE* readOnly = FileOpenA(Path("data").c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(FileWrite(readOnly, "q", 1), -1);
    EXPECT_EQ(FileWrite(readOnly, "q", 0), 0);
    FileClose(readOnly);

    // Append mode allows writing but no reading, and does not empty the file.
    std::FILE* writeOnly = FileOpenA(Path("data").c_str(), "ab");
    ASSERT_NE(writeOnly, nullptr);
    std::uint8_t byte = 0;
    EXPECT_EQ(FileReadByte(writeOnly, &byte), -1);
    EXPECT_NE(FileHasError(writeOnly), 0);
    FileClose(writeOnly);
}

TEST_F(Files, OpenModes) {
    const std::string path = Path("modes");
    EXPECT_EQ(FileOpenA(path.c_str(), "rb"), nullptr);  // missing
    EXPECT_EQ(FileOpenA(path.c_str(), "q"), nullptr);
    EXPECT_EQ(FileOpenW(WidePath("modes").c_str(), u"w\u00e9"), nullptr);

    std::FILE* file = FileOpenA(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileWrite(file, "ab", 2), 2);
    EXPECT_EQ(FileFlush(file), 1);
    FileClose(file);
    // The file exists by now, and "x" demands that the call creates it.
    EXPECT_EQ(FileOpenA(path.c_str(), "wbx"), nullptr);  // exclusive creation

    file = FileOpenW(WidePath("modes").c_str(), u"a");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileWrite(file, "c\n", 2), 2);  // no CR is added
    FileClose(file);

    // Opens without emptying the file and starts at 0, so only the first byte changes: "abc" and a
    // line feed become "Abc" and a line feed.
    file = FileOpenA(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileWrite(file, "A", 1), 1);
    FileClose(file);

    std::size_t size = 0;
    Bytes bytes(ReadWholeFileW(WidePath("modes").c_str(), &size));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), size), "Abc\n");
}

TEST_F(Files, WholeFiles) {
    const std::u16string path = WidePath("whole");
    EXPECT_EQ(WriteWholeFileW(path.c_str(), "hello", 5), 1);
    std::size_t size = 0;
    Bytes bytes(ReadWholeFileW(path.c_str(), &size));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), size), "hello");

    // Writing nothing reports 0 but still leaves an empty file, which reads as a valid block.
    EXPECT_EQ(WriteWholeFileW(path.c_str(), "", 0), 0);
    EXPECT_EQ(fs::file_size(Path("whole")), 0u);
    // A value that cannot be right, so the 0 below must have been stored by the call.
    size = 99;
    Bytes empty(ReadWholeFileW(path.c_str(), &size));
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(size, 0u);

    EXPECT_EQ(ReadWholeFileW(WidePath("missing").c_str(), &size), nullptr);
    EXPECT_EQ(WriteWholeFileW(WidePath("no/such/folder").c_str(), "x", 1), 0);

    // A write that cannot reach the device is no success.
    if (fs::exists("/dev/full")) {
        // Every write to this device fails with ENOSPC. A buffered byte may seem accepted until it
        // is flushed, so the result has to include the flush.
        EXPECT_EQ(WriteWholeFileW(u"/dev/full", "x", 1), 0);
    }
}

TEST_F(Files, UnicodePathsReachTheSystemAsUtf8) {
    const std::u16string path =
        Wide(dir_.string()) + u"/\u00dcn\u00efc\u00f8d\u00e9 \u20ac\U0001F600";
    EXPECT_EQ(WriteWholeFileW(path.c_str(), "x", 1), 1);
    // U+1F600 is two UTF-16 units but must become one sequence of four bytes. The literal is split
    // because a hex escape takes in all hex digits that follow: "\xAF" directly before c would
    // read as one longer number.
    const std::string utf8 = dir_.string() +
                             "/\xC3\x9Cn\xC3\xAF"
                             "c\xC3\xB8"
                             "d\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_TRUE(fs::exists(utf8));
    EXPECT_EQ(FileExistsW(path.c_str()), 1);
    EXPECT_EQ(RemoveFileW(path.c_str()), 1);
    // The second call finds nothing to remove, which is reported as 0.
    EXPECT_EQ(RemoveFileW(path.c_str()), 0);
    EXPECT_FALSE(fs::exists(utf8));
}

TEST_F(Files, FoldersAndPipesAreNoFiles) {
    fs::create_directory(dir_ / "folder");
    EXPECT_EQ(FileExistsW(WidePath("folder").c_str()), 0);
    EXPECT_EQ(FileOpenW(WidePath("folder").c_str(), u"rb"), nullptr);
    // Removal must refuse even an empty folder, which a general remove call would delete.
    EXPECT_EQ(RemoveFileW(WidePath("folder").c_str()), 0);
    EXPECT_TRUE(fs::exists(dir_ / "folder"));

    // Opening a FIFO for reading would wait for a writer forever.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::size_t size = 0;
    EXPECT_EQ(ReadWholeFileW(WidePath("fifo").c_str(), &size), nullptr);
    EXPECT_EQ(FileExistsW(WidePath("fifo").c_str()), 0);
    EXPECT_EQ(FileOpenA(Path("fifo").c_str(), "wb"), nullptr);

    // A stream that cannot seek has no size to read by.
    std::FILE* pipe = ::popen("printf abc", "r");
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(FileReadAll(pipe, &size), nullptr);
    ::pclose(pipe);
}

TEST_F(Files, FilesBeyondThirtyTwoBitsAreRefused) {
    const std::string path = Path("huge");
    WriteBytes(path, "");
    std::error_code error;
    // One byte over the limit, so the size has to be checked before any memory is asked for.
    fs::resize_file(path, kMaxWholeFileSize + 1, error);  // sparse: takes no disk space
    if (error) GTEST_SKIP() << "no sparse files here";
    std::FILE* file = FileOpenA(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::size_t size = 0;
    EXPECT_EQ(FileReadAll(file, &size), nullptr);
    FileClose(file);
}

TEST_F(Files, TempFilesAreCreatedPrivately) {
    // The name comes in a block that the caller owns; the cast lets Bytes release it with
    // MemDeleter.
    Bytes first(reinterpret_cast<std::uint8_t*>(TempFileNameA()));
    Bytes second(reinterpret_cast<std::uint8_t*>(TempFileNameA()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const fs::path a(reinterpret_cast<char*>(first.get()));
    const fs::path b(reinterpret_cast<char*>(second.get()));
    EXPECT_NE(a, b);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(a.filename().string().rfind("____tmp", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::lstat(a.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(a.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    // Nobody else may write to the folder, or they could swap the file for another after it was
    // made.
    EXPECT_EQ(info.st_mode & 022, 0u);
    fs::remove(a);
    fs::remove(b);
}

// Restores an environment variable when the test ends.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied, because the text getenv points to may change once the variable is set again.
            old_ = old;
            hadValue_ = true;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // hadValue_ tells a variable that was empty from one that was not set, so each goes back to
    // what it was.
    ~EnvOverride() { hadValue_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::string old_;
    bool hadValue_ = false;
};

TEST_F(Files, TempFolderPlantedByAnotherIsRefused) {
    // Unset so that TMPDIR, which points into the scratch folder, decides where the private folder
    // goes.
    const EnvOverride runtime("XDG_RUNTIME_DIR", nullptr);
    const EnvOverride tmp("TMPDIR", dir_.c_str());
    const std::string ours = Path("quenvar-" + std::to_string(::geteuid()));

    // A link planted where the private folder belongs is never followed.
    fs::create_directory(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", ours);
    EXPECT_EQ(TempFileNameA(), nullptr);
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));

    fs::remove(ours);
    Bytes name(reinterpret_cast<std::uint8_t*>(TempFileNameA()));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(fs::path(reinterpret_cast<char*>(name.get())).parent_path(), fs::path(ours));
    EXPECT_EQ(fs::status(ours).permissions() & fs::perms::all, fs::perms::owner_all);

    // A folder others may write to is not private either.
    fs::permissions(ours, fs::perms::others_write, fs::perm_options::add);
    // The folder was accepted a moment ago, so its permissions must be looked at on every call,
    // not just when it is made.
    EXPECT_EQ(TempFileNameA(), nullptr);
}

TEST_F(Files, TempFilesOfDeadProcessesAreRemoved) {
    // A process killed before it could delete its download, one still running (the parent of
    // this one), and files that are not ours to judge.
    const pid_t child = ::fork();
    // The child ends at once and is then waited for. Until that wait its id would still count as a
    // process in use.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const fs::path dead = dir_ / ("____tmp" + std::to_string(child) + "_abcdef");
    const fs::path alive = dir_ / ("____tmp" + std::to_string(::getppid()) + "_abcdef");
    // This name carries no process id, so nothing tells whether its maker still runs, and it must
    // stay.
    const fs::path older = dir_ / "____tmpabcdef";
    const fs::path other = dir_ / "notes.txt";
    for (const fs::path& path : {dead, alive, older, other}) WriteBytes(path, "x");
    RemoveStaleTempFiles(dir_.string());
    EXPECT_FALSE(fs::exists(dead));
    for (const fs::path& path : {alive, older, other}) EXPECT_TRUE(fs::exists(path)) << path;

    // The files of this process carry its id; its first one cleaned the folder (above).
    Bytes name(reinterpret_cast<std::uint8_t*>(TempFileNameA()));
    ASSERT_NE(name, nullptr);
    const fs::path made(reinterpret_cast<char*>(name.get()));
    EXPECT_EQ(made.filename().string().rfind("____tmp" + std::to_string(::getpid()) + "_", 0), 0u);
    fs::remove(made);
}

TEST_F(Files, FolderListing) {
    fs::create_directory(dir_ / "sub");
    WriteBytes(Path("a.txt"), "a");
    WriteBytes(dir_ / u8"\u00df\u20ac", "b");
    fs::create_directory_symlink(dir_ / "sub", dir_ / "link");

    DirListing listing;
    ASSERT_EQ(DirListFirst(&listing, WidePath("").c_str()), 1);
    // The system lists entries in no fixed order, so they are collected in a map before comparing.
    std::map<std::u16string, int> found;
    char16_t name[kDirNameUnits];
    int isFolder = -1;
    while (DirListNext(&listing, name, &isFolder) == 1) found[name] = isFolder;
    // The dot entries are passed on, and a link to a folder counts as a folder.
    const std::map<std::u16string, int> expected = {
        {u".", 1}, {u"..", 1}, {u"a.txt", 0}, {u"sub", 1}, {u"link", 1}, {u"\u00df\u20ac", 0}};
    EXPECT_EQ(found, expected);

    // After the last entry the buffer stays as it was.
    name[0] = u'#';
    name[1] = 0;
    EXPECT_EQ(DirListNext(&listing, name, nullptr), 0);
    EXPECT_EQ(std::u16string(name), u"#");
    DirListClose(&listing);
    // A closed listing answers like a finished one, so one call too many does no harm.
    EXPECT_EQ(DirListNext(&listing, name, nullptr), 0);

    EXPECT_EQ(DirListFirst(&listing, WidePath("missing").c_str()), 0);
    // A plain file has nothing to list and fails just as a missing path does.
    EXPECT_EQ(DirListFirst(&listing, WidePath("a.txt").c_str()), 0);
    EXPECT_EQ(DirExistsW(WidePath("sub").c_str()), 1);
    EXPECT_EQ(DirExistsW(WidePath("a.txt").c_str()), 0);
    EXPECT_EQ(DirExistsW(WidePath("missing").c_str()), 0);
}

}  // namespace
}  // namespace quenvar
