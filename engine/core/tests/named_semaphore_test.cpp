#include "engine/core/named_semaphore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace quenvar {
namespace {

using SemaphoreOwner = std::unique_ptr<Semaphore, SemaphoreCloser>;

SemaphoreOwner Create(std::uint32_t number, std::int32_t count) {
    SemaphoreHandle handle = nullptr;
    EXPECT_EQ(SemaphoreCreate(&handle, number, count), 1);
    return SemaphoreOwner(handle);
}

// A name of this test run, so parallel runs do not share a lock.
std::uint32_t TestNumber(std::uint32_t salt) {
    return 0x51000000u ^ (static_cast<std::uint32_t>(getpid()) << 4) ^ salt;
}

// Where the lock of a name lives: a per-user folder, the name in lower-case hexadecimal.
std::string LockPath(std::uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "%x", number);
    return "/tmp/quenvar-locks-" + std::to_string(geteuid()) + "/" + name;
}

TEST(NamedSemaphore, LocalSemaphoresCount) {
    SemaphoreOwner empty = Create(0, 0);
    EXPECT_EQ(SemaphoreWait(empty.get(), false), 0);
    EXPECT_EQ(SemaphoreRelease(empty.get()), 1);
    EXPECT_EQ(SemaphoreRelease(empty.get()), 1);
    EXPECT_EQ(SemaphoreWait(empty.get(), false), 1);
    EXPECT_EQ(SemaphoreWait(empty.get(), true), 1);
    EXPECT_EQ(SemaphoreWait(empty.get(), false), 0);

    // A blocked waiter wakes when another thread releases.
    std::atomic<int> result{-2};
    std::thread waiter([&] { result = SemaphoreWait(empty.get(), true); });
    EXPECT_EQ(SemaphoreRelease(empty.get()), 1);
    waiter.join();
    EXPECT_EQ(result, 1);

    SemaphoreOwner full = Create(0, kSemaphoreMaxCount);
    EXPECT_EQ(SemaphoreRelease(full.get()), 0);
    EXPECT_EQ(SemaphoreWait(nullptr, true), -1);
    SemaphoreHandle handle = nullptr;
    EXPECT_EQ(SemaphoreCreate(&handle, 0, -1), 0);
}

TEST(NamedSemaphore, HandlesOfOneNameExcludeEachOther) {
    const std::uint32_t number = TestNumber(1);
    SemaphoreOwner first = Create(number, 1);
    SemaphoreOwner second = Create(number, 1);
    const std::string path = LockPath(number);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(SemaphoreWait(first.get(), true), 1);
    EXPECT_EQ(SemaphoreWait(second.get(), false), 0);
    EXPECT_EQ(SemaphoreWait(first.get(), false), 0);  // count 1: not taken twice
    EXPECT_EQ(SemaphoreRelease(first.get()), 1);
    EXPECT_EQ(SemaphoreRelease(first.get()), 0);  // never above 1
    EXPECT_EQ(SemaphoreWait(second.get(), false), 1);
    second.reset();  // closing the holder frees the name
    EXPECT_EQ(SemaphoreWait(first.get(), false), 1);

    SemaphoreHandle handle = nullptr;
    EXPECT_EQ(SemaphoreCreate(&handle, number, 0), 0);  // named ones are mutexes
    EXPECT_EQ(handle, nullptr);
    unlink(path.c_str());
}

// Waits up to `milliseconds` for one byte on `fd`; -1 when none came.
int ReadByte(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, milliseconds) != 1) return -1;
    char byte = 0;
    return read(fd, &byte, 1) == 1 ? byte : -1;
}

// Takes the named semaphore in a child process and reports through the pipe: 'n' when it was
// busy at first, then 'y' once acquired. The child then stays until it is killed.
pid_t StartHolder(std::uint32_t number, int reportFd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    SemaphoreHandle handle = nullptr;
    if (SemaphoreCreate(&handle, number, 1) != 1) _exit(2);
    if (SemaphoreWait(handle, false) == 0) {
        if (write(reportFd, "n", 1) != 1) _exit(3);
        if (SemaphoreWait(handle, true) != 1) _exit(4);
    }
    if (write(reportFd, "y", 1) != 1) _exit(3);
    for (;;) pause();
}

TEST(NamedSemaphore, AKilledHolderReleasesTheName) {
    const std::uint32_t number = TestNumber(2);
    int first[2];
    int second[2];
    ASSERT_EQ(pipe(first), 0);
    ASSERT_EQ(pipe(second), 0);
    const pid_t holder = StartHolder(number, first[1]);
    ASSERT_GT(holder, 0);
    ASSERT_EQ(ReadByte(first[0], 5000), 'y');

    const pid_t waiter = StartHolder(number, second[1]);
    ASSERT_GT(waiter, 0);
    EXPECT_EQ(ReadByte(second[0], 5000), 'n');
    EXPECT_EQ(ReadByte(second[0], 300), -1) << "acquired while held elsewhere";

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(ReadByte(second[0], 5000), 'y');

    kill(waiter, SIGKILL);
    waitpid(waiter, nullptr, 0);
    for (int fd : {first[0], first[1], second[0], second[1]}) close(fd);
    unlink(LockPath(number).c_str());
}

}  // namespace
}  // namespace quenvar
