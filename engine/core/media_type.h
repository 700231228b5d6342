// Telling a media file's kind from its first bytes, before trusting its name's extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace quenvar {

// Class bits that choose which kinds the sniffer tests; 0 means all of them.
enum MediaClass : unsigned {
    MediaClassAll = 0,
    MediaClassImage = 0x40,
    MediaClassAudio = 0x80,
    MediaClassMusic = 0x100,
    MediaClassVideo = 0x200,
    MediaClassMovie = 0x400,
};

// A kind is its class bit plus a small index.
enum MediaType : int {
    MediaTypeUnreadable = -2,  // the file cannot be opened or holds fewer than 12 bytes
    MediaTypeUnknown = -1,
    MediaTypeBMP = 65,
    MediaTypePNG = 66,
    MediaTypeJPEG = 67,
    MediaTypeGIF = 68,
    MediaTypeTIFF = 69,
    MediaTypeKVImage = 70,
    MediaTypeBagImage = 71,  // the engine's chunked bitmap file
    MediaTypeWAV = 129,
    MediaTypeMP3 = 130,
    MediaTypeKVAudio = 131,
    MediaTypeMIDI = 257,
    MediaTypeSMAF = 258,
    MediaTypeFLCS = 260,
    MediaTypeAVI = 513,
    MediaTypeASF = 514,
    MediaTypeFLV = 515,
    MediaTypeQuickTime = 516,
    MediaTypeMPEG = 517,
    MediaTypeKVVideo = 518,
    MediaTypeSWF = 1025,
    MediaTypeSWFCompressed = 1026,
};

// How many leading bytes decide the kind.
inline constexpr std::size_t kMediaSniffBytes = 12;

// The kind of the first kMediaSniffBytes bytes (fewer are padded with zeros), testing only the
// chosen classes in the order image, audio, music, video, movie; MediaTypeUnknown when none
// matches.
MediaType SniffMediaType(std::span<const std::uint8_t> bytes, unsigned classes);

// Seeks to the start of an open file and sniffs its first bytes; MediaTypeUnreadable when fewer
// than kMediaSniffBytes can be read.
MediaType SniffMediaTypeFile(std::FILE* file, unsigned classes);

// Opens the file at a UTF-16 path for reading and sniffs it; MediaTypeUnreadable when it cannot
// be opened or is too short.
MediaType SniffMediaTypeW(const char16_t* path, unsigned classes);

}  // namespace quenvar
