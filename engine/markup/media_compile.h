// Compiling markup and media files into a movie clip: the entry points the engine session, the
// SWF importer and the debug window use.
//
// Failures are reported as messages in the compile state; each entry point returns 1 when the
// media compiled into the target clip, 0 otherwise.
#pragma once

#include <cstdint>
#include <span>

namespace quenvar {

class CompileState;
class MovieDictionary;
struct DictionaryEntry;

// Bits choosing how media is read: bit 16 selects the auto-media input for markup, bit 17
// keeps the target's cursor at the start of the start frame.
using IncludeFlags = std::uint32_t;
// What host markup and included host media are compiled with.
inline constexpr IncludeFlags kHostIncludeFlags = 0x10001;

// Text settings handed to a markup compile by a text field that holds markup.
struct TextDefaults {
    std::int32_t align = 0;  // 0 left, 1 right, 2 center, 3 justify
    std::int32_t leading = 0;
    std::int32_t spacing = 0;
};

// Message codes of the include rules.
inline constexpr std::int32_t kMessageAlreadyIncluded = 16;
inline constexpr std::int32_t kMessageUnknownMediaType = 17;
inline constexpr std::int32_t kMessageErrorOpeningMedia = 18;
inline constexpr std::int32_t kMessageRootNotMovieClip = 1002;
inline constexpr std::int32_t kMessageNoMarkupCompiler = 1099;

// Compiles markup text (expanded first when `expand` is set) into the target clip from the
// start frame. An include name that begins "*/" skips the included-once check and is shown
// without the "*/".
int ParseMMLMedia(int expand, const char16_t* markup, const char16_t* includeName,
                  const char16_t* dataName, IncludeFlags flags, const TextDefaults* textDefaults,
                  double inputScale, std::uint32_t startFrame, DictionaryEntry* target,
                  MovieDictionary& dictionary, CompileState& state);

// Compiles the media file at a resolved path into the target clip (null: the root).
int IncludeMediaFile(const char16_t* path, IncludeFlags flags, const char16_t* dataName,
                     double inputScale, std::uint32_t startFrame, DictionaryEntry* target,
                     MovieDictionary& dictionary, CompileState& state);

// The same for media held in memory; no included-once check.
int IncludeMediaData(std::span<const std::uint8_t> data, const char16_t* includeName,
                     IncludeFlags flags, const char16_t* dataName, double inputScale,
                     std::uint32_t startFrame, DictionaryEntry* target, MovieDictionary& dictionary,
                     CompileState& state);

}  // namespace quenvar
