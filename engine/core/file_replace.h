// Replacing a file's content so that a failed write never loses the old content.
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

// Writes `bytes` as the whole new content of the file at `path` (UTF-8). A regular file (or a
// new one) is written to a temporary file in the same folder, every write and the close checked,
// synced and then renamed over the target, so that on any failure the old file stays as it was
// and no temporary file is left. A symbolic link is followed and its target replaced; a target
// that is no regular file (a device, a pipe) is written in place. 0 when the whole content was
// written, else the errno of the step that failed.
int ReplaceFileContents(const char* path, std::span<const std::uint8_t> bytes);

}  // namespace quenvar
