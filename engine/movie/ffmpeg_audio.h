// The sound track of a movie file (AVI, QuickTime/MP4, Matroska, MPEG, ASF, WAV of other
// formats, Ogg, FLAC, AAC, MP3) decoded through FFmpeg into interleaved PCM.
//
// Files are opened under the "file" protocol only and by a fixed list of demuxers, so that a
// playlist posing as a movie cannot make the decoder open other files. FFmpeg's log is silent,
// its codecs run on the calling thread, and nothing is thrown across its C interface.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace quenvar {

// How a decoder presents the samples: the AVI personality keeps 8-bit PCM tracks in 8 bits;
// the QuickTime personality always gives 16 bits and fills a delayed track's start with
// silence. More than two channels are mixed down to stereo.
enum class MovieAudioPersonality { kAvi, kQuickTime };

inline constexpr int kMovieAudioNoTrack = -7;
// Decoded, but the file ends before its container says (a packet cut short, a read error).
inline constexpr int kMovieAudioCutShort = 2;

struct MovieAudioFormat {
    std::uint32_t rate = 0;
    std::uint32_t bits = 16;
    std::uint32_t channels = 0;
};

// Decodes the file's best sound track. `start` receives the format once before any samples
// (a negative result of it ends decoding with that result); `samples` receives the PCM piece by
// piece (a negative result ends decoding with it). Returns 1, kMovieAudioCutShort when what
// could be read was decoded from a file cut short, -1 when the file cannot be
// opened or its sound track is not usable (a track without rate or channels),
// kMovieAudioNoTrack when the movie opens but has no sound track, -2 when decoding fails
// midway, or the callbacks' negative result.
int DecodeMovieAudio(const char16_t* path, MovieAudioPersonality personality,
                     const std::function<int(const MovieAudioFormat&)>& start,
                     const std::function<int(std::span<const std::uint8_t>)>& samples);

}  // namespace quenvar
