// Whether a sound file the user chose can go into the chart's movie.
#pragma once

#include <optional>
#include <string>

namespace plotvane {

// The file decoded whole, as compiling the movie decodes it: nothing when it can be used, else
// the engine's message naming the file (such as "Unknown audio format in '<path>'").
std::optional<std::u16string> SoundFileProblem(const std::u16string& path);

}  // namespace plotvane
