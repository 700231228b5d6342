#include "engine/core/named_semaphore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>

#include "engine/core/strings.h"

namespace quenvar {

// The count guards the threads of this process; a named semaphore also holds an exclusive
// flock() on its lock file while the count is taken, which keeps other processes out.
struct Semaphore {
    std::mutex mutex_;
    std::condition_variable released_;
    std::int32_t count_ = 0;
    std::int32_t maxCount_ = kSemaphoreMaxCount;
    int lockFd_ = -1;
};

namespace {

// A descriptor of the lock folder, or -1. Its path is fixed rather than taken from the
// environment, so that every process of the user finds the same locks; it must be a real folder
// owned by us that nobody else can enter, so no other user can hold or plant our locks.
int OpenLockFolder() {
    const std::string path = "/tmp/quenvar-locks-" + std::to_string(geteuid());
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A descriptor of the lock file named by the number in lower-case hexadecimal, or -1. It is
// not inherited across exec, so a started program never keeps our lock alive.
int OpenLockFile(std::uint32_t number) {
    std::array<char, kIntTextSize> name{};
    if (UIntToStrA(number, name, 16) == 0) return -1;
    const int folder = OpenLockFolder();
    if (folder < 0) return -1;
    const int fd =
        openat(folder, name.data(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    close(folder);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

int LockFile(int fd, bool blocking) {
    int rc = 0;
    do {
        rc = flock(fd, LOCK_EX | (blocking ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return 1;
    return errno == EWOULDBLOCK ? 0 : -1;
}

}  // namespace

int SemaphoreCreate(SemaphoreHandle* outHandle, std::uint32_t number, std::int32_t initialCount) {
    if (outHandle == nullptr) return 0;
    *outHandle = nullptr;
    if (initialCount < 0) return 0;
    if (number != 0 && initialCount != 1) return 0;
    auto* semaphore = new (std::nothrow) Semaphore;
    if (semaphore == nullptr) return 0;
    semaphore->count_ = initialCount;
    if (number != 0) {
        semaphore->maxCount_ = 1;
        semaphore->lockFd_ = OpenLockFile(number);
        if (semaphore->lockFd_ < 0) {
            delete semaphore;
            return 0;
        }
    }
    *outHandle = semaphore;
    return 1;
}

int SemaphoreWait(SemaphoreHandle handle, bool blocking) {
    if (handle == nullptr) return -1;
    {
        std::unique_lock lock(handle->mutex_);
        if (blocking) {
            handle->released_.wait(lock, [handle] { return handle->count_ > 0; });
        } else if (handle->count_ == 0) {
            return 0;
        }
        --handle->count_;
    }
    if (handle->lockFd_ < 0) return 1;
    const int result = LockFile(handle->lockFd_, blocking);
    if (result != 1) {
        std::lock_guard lock(handle->mutex_);
        ++handle->count_;
        handle->released_.notify_one();
    }
    return result;
}

int SemaphoreRelease(SemaphoreHandle handle) {
    if (handle == nullptr) return 0;
    std::lock_guard lock(handle->mutex_);
    if (handle->count_ >= handle->maxCount_) return 0;
    if (handle->lockFd_ >= 0) flock(handle->lockFd_, LOCK_UN);
    ++handle->count_;
    handle->released_.notify_one();
    return 1;
}

void SemaphoreClose(SemaphoreHandle handle) {
    if (handle == nullptr) return;
    if (handle->lockFd_ >= 0) close(handle->lockFd_);
    delete handle;
}

}  // namespace quenvar
