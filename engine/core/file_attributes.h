// A file's extended attributes (its access control list among them), read from one file and
// given to another, so that a file written anew keeps what the old one carried.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quenvar {

struct ExtendedAttribute {
    std::string name;  // with its namespace: "user.tag", "system.posix_acl_access"
    std::string value;
};

// Every extended attribute of the file at `path` (links followed) that this user may see:
// 0 with `attributes` filled (empty where the file system keeps none), else the errno of the
// one that could not be read (EACCES: a "user." value of a file this user may not read).
int ReadExtendedAttributes(const char* path, std::vector<ExtendedAttribute>& attributes);

// Makes the attributes of the open file `fd` exactly `attributes`: any other is removed, each
// missing or different one set, the access control lists last (they may take this user's own
// rights away). 0, else the errno of the first that could not be removed or set.
int GiveExtendedAttributes(int fd, std::span<const ExtendedAttribute> attributes);

}  // namespace quenvar
