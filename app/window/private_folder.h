// A folder only this process uses (mode 0700), made under $XDG_RUNTIME_DIR (else $TMPDIR, else
// /tmp) and removed with everything in it when the object ends.
#pragma once

#include <optional>
#include <string>

namespace plotvane {

class PrivateFolder {
public:
    // Null when no folder could be made; `error` says why.
    static std::optional<std::string> MakeUnder(const std::string& parent, std::string& error);

    explicit PrivateFolder(std::string path) : path_(std::move(path)) {}
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return path_; }

    // The parent folder new private folders go into.
    static std::string DefaultParent();

private:
    std::string path_;
};

}  // namespace plotvane
