#include "engine/core/file_attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace quenvar {
namespace {

// A list or value whose size is asked first, then read; asked again when it grew in between
// (the kernel bounds both to 64 KiB). 0 with `text` filled, else the errno.
template <typename Call>
int ReadSized(Call call, std::string& text) {
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return errno;
        text.resize(static_cast<std::size_t>(size));
        const ssize_t read = call(text.data(), text.size());
        if (read >= 0) {
            text.resize(static_cast<std::size_t>(read));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
    return ERANGE;
}

// The names of a list the kernel gives, each ended by a zero byte.
std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find('\0', start), list.size());
        if (end > start) names.emplace_back(list, start, end - start);
        start = end + 1;
    }
    return names;
}

// A file system that keeps no attributes has none to carry.
bool KeepsNone(int error) {
    return error == ENOTSUP;
}

bool IsAccessList(std::string_view name) {
    return name.starts_with("system.posix_acl_");
}

}  // namespace

int ReadExtendedAttributes(const char* path, std::vector<ExtendedAttribute>& attributes) {
    attributes.clear();
    std::string list;
    const int listed = ReadSized(
        [path](char* buffer, std::size_t size) { return ::listxattr(path, buffer, size); }, list);
    if (listed != 0) return KeepsNone(listed) ? 0 : listed;
    for (std::string& name : Names(list)) {
        std::string value;
        const int read = ReadSized(
            [&](char* buffer, std::size_t size) {
                return ::getxattr(path, name.c_str(), buffer, size);
            },
            value);
        // One removed since the list was read is not there to carry.
        if (read == ENODATA) continue;
        if (read != 0) return read;
        attributes.push_back({std::move(name), std::move(value)});
    }
    return 0;
}

int GiveExtendedAttributes(int fd, std::span<const ExtendedAttribute> attributes) {
    std::string list;
    const int listed = ReadSized(
        [fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); }, list);
    if (listed != 0 && !(KeepsNone(listed) && attributes.empty())) return listed;
    // Those the new file got by itself (a folder's default access list) would give rights the
    // old file did not.
    for (const std::string& name : Names(list)) {
        const bool wanted = std::ranges::any_of(
            attributes, [&](const ExtendedAttribute& kept) { return kept.name == name; });
        if (!wanted && ::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) return errno;
    }
    for (const bool accessLists : {false, true}) {
        for (const ExtendedAttribute& attribute : attributes) {
            if (IsAccessList(attribute.name) != accessLists) continue;
            std::string current;
            if (ReadSized(
                    [&](char* buffer, std::size_t size) {
                        return ::fgetxattr(fd, attribute.name.c_str(), buffer, size);
                    },
                    current) == 0 &&
                current == attribute.value) {
                continue;
            }
            if (::fsetxattr(fd, attribute.name.c_str(), attribute.value.data(),
                            attribute.value.size(), 0) != 0) {
                return errno;
            }
        }
    }
    return 0;
}

}  // namespace quenvar
