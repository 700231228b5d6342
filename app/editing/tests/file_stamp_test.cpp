#include "app/editing/file_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace plotvane {
namespace {

namespace fs = std::filesystem;

// An outside edit that kept the size and put the modification time back is still another
// version; a file nobody touched keeps its stamp.
TEST(FileStamp, AnEditThatKeptSizeAndModificationTimeIsSeen) {
    const fs::path folder = fs::path(QV_TEST_TMP) / "file_stamp";
    fs::create_directories(folder);
    const fs::path file = folder / "shared.pvp";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "<chart a=\"1\"/>";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const std::optional<FileStamp> opened = StampOfFile(file.u16string());
    ASSERT_TRUE(opened);
    EXPECT_EQ(StampOfFile(file.u16string()), opened);

    std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << "<chart a=\"2\"/>";
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // The change time has the clock's coarse step: the edit is repeated until it shows in it.
    struct stat after {};
    for (int tries = 0; tries < 200; ++tries) {
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
            after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            break;
        ::usleep(10000);
    }
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_NE(StampOfFile(file.u16string()), opened);
    EXPECT_EQ(StampOfFile((folder / "missing.pvp").u16string()), std::nullopt);
}

}  // namespace
}  // namespace plotvane
