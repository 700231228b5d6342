// The messages of the SWF importer: codes and texts as hosts and logs see them.
#pragma once

#include <cstdint>

namespace quenvar {

inline constexpr std::int32_t kSwfMsgShape = 2;       // "Error loading shape"
inline constexpr std::int32_t kSwfMsgMorphShape = 3;  // "Error loading morph shape"
inline constexpr std::int32_t kSwfMsgJpegTables = 5;
inline constexpr std::int32_t kSwfMsgJpegMissingTables = 7;  // "Error reading embedded JPEG"
inline constexpr std::int32_t kSwfMsgJpeg = 8;               // "Unsupported embedded JPEG"
inline constexpr std::int32_t kSwfMsgZlib = 9;               // "Unsupported embedded ZLIB"
// Our own codes: faults of the movie that end or skip a part of the import.
inline constexpr std::int32_t kSwfMsgTagPastEnd = 1100;
inline constexpr std::int32_t kSwfMsgOutOfIds = 1101;
inline constexpr std::int32_t kSwfMsgTagNotSupported = 1102;
inline constexpr std::int32_t kSwfMsgActionsPastEnd = 1103;
inline constexpr std::int32_t kSwfMsgBadTag = 1104;
inline constexpr std::int32_t kSwfMsgUnknownSound = 1105;
// A warning: the movie's data ends before its End tag; what was read before stays.
inline constexpr std::int32_t kSwfMsgMovieCutShort = 1109;

}  // namespace quenvar
