/*
 * Walks a name's symbolic links as text, one readlink at a time, so the final path is known even
 * when nothing exists there yet. One shared walk gives both the write target and, through a
 * callback on each link, whether the process file system was crossed. Identity is then judged by
 * device and inode, of the files or, when both are missing, of their folders. Nothing is opened or
 * held, so answers describe only the moment of the call.
 */
#include "engine/core/file_target.h"

#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quenvar {
namespace {

constexpr int kMostLinks = 40;  // the kernel's own limit on links in one lookup

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links of `path` to their end as text, `onLink` told of each link's own
// path. 0 with `target` set, else the errno (ELOOP).
template <typename OnLink>
int FollowLinks(const std::string& path, std::string& target, OnLink onLink) {
    target = path;
    // The extra pass lets a chain of exactly 40 links end on its file; a 41st link gives ELOOP.
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat info {};
        // A failed lstat also ends the walk with 0, so a dangling link yields the path to create.
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        onLink(target);
        std::vector<char> link(PATH_MAX);
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0) return errno;
        // readlink cuts silently and adds no terminator, so a full buffer may hold only part of
        // the name.
        if (static_cast<std::size_t>(length) >= link.size()) return ENAMETOOLONG;
        const std::string next(link.data(), static_cast<std::size_t>(length));
        if (next.empty()) return ENOENT;
        // Relative links start from the link's own folder: "/a/b" holding "c/d" becomes "/a/c/d".
        target = next.front() == '/' || target.find('/') == std::string::npos
                     ? next
                     : target.substr(0, target.rfind('/') + 1) + next;
    }
    return ELOOP;
}

}  // namespace

int ResolveWriteTarget(const std::string& path, std::string& target) {
    return FollowLinks(path, target, [](const std::string&) {});
}

bool NamesOneFile(const std::string& a, const std::string& b) {
    std::string first, second;
    if (ResolveWriteTarget(a, first) != 0 || ResolveWriteTarget(b, second) != 0) return false;
    struct stat one {
    }, two{};
    const bool firstExists = ::stat(first.c_str(), &one) == 0;
    const bool secondExists = ::stat(second.c_str(), &two) == 0;
    if (firstExists || secondExists) {
        return firstExists && secondExists && one.st_dev == two.st_dev && one.st_ino == two.st_ino;
    }
    // Both are missing here, so "q" and "./q" match by last name and then by folder inode.
    if (NameOf(first) != NameOf(second)) return false;
    if (::stat(FolderOf(first).c_str(), &one) != 0 || ::stat(FolderOf(second).c_str(), &two) != 0)
        return false;
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

bool NamesOpenDescriptor(const std::string& path) {
    bool throughDescriptor = false;
    std::string target;
    FollowLinks(path, target, [&](const std::string& link) {
        struct statfs folder {};
        if (::statfs(FolderOf(link).c_str(), &folder) == 0 && folder.f_type == PROC_SUPER_MAGIC)
            throughDescriptor = true;
    });
    return throughDescriptor;
}

bool NamesNonRegularFile(const std::string& path) {
    struct stat info {};
    // stat lets the kernel follow links, so a pipe behind "/proc/self/fd/1" is seen although its
    // link text names no path.
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace quenvar
