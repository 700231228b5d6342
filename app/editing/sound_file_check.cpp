/*
 * Decodes the whole file into a local AudioBin that is dropped on return, then maps the load
 * result to nothing on success or to the engine's message text with the path filled in.
 */
#include "app/editing/sound_file_check.h"

#include <array>

#include "engine/core/formatter.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/sound_tags.h"
#include "engine/movie/audio_bin.h"

namespace plotvane {

std::optional<std::u16string> SoundFileProblem(const std::u16string& path) {
    quenvar::AudioBin sound;
    const quenvar::MarkupMessage* failure = quenvar::SoundLoadFailure(sound.LoadFile(path.c_str()));
    if (failure == nullptr) return std::nullopt;
    std::array<char16_t, 1024> text{};
    quenvar::SPrintfW(text, failure->text, path.c_str());
    return std::u16string(text.data());
}

}  // namespace plotvane
