// The records of a clip's timeline. Frames are runs of records, each closed by a SHOW_FRAME
// record; the records after the last SHOW_FRAME form the open frame.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/bin.h"
#include "engine/core/color_transform.h"
#include "engine/core/matrix.h"
#include "engine/movie/audio_info.h"
#include "engine/movie/clip_actions.h"

namespace quenvar {

enum class ControlType : std::uint32_t {
    kPlace = 1,
    kRemove = 2,
    kRef = 3,  // the character is defined here without being placed
    kShowFrame = 4,
    kLabel = 5,
    kAudio = 16,
    kExport = 40,
};

// PlaceFlags: which fields of a PLACE record are in use.
inline constexpr std::uint32_t kPlaceHasCharacter = 0x1;
inline constexpr std::uint32_t kPlaceHasName = 0x2;
inline constexpr std::uint32_t kPlaceHasMatrix = 0x4;
inline constexpr std::uint32_t kPlaceHasColorTransform = 0x8;
// Modify the object already at the depth instead of placing a new one.
inline constexpr std::uint32_t kPlaceMove = 0x20;
inline constexpr std::uint32_t kPlaceHasRatio = 0x40;
// The placed object masks the depths up to its clip depth.
inline constexpr std::uint32_t kPlaceHasClipDepth = 0x80;
inline constexpr std::uint32_t kPlaceHasClipActions = 0x100;

// AUDIO record types.
inline constexpr std::uint32_t kAudioTypeEvent = 0;
// A streamed sound starts here.
inline constexpr std::uint32_t kAudioTypeStream = 2;
// This frame carries the stream's next block.
inline constexpr std::uint32_t kAudioTypeStreamFrame = 3;

// One timeline record; each type uses the fields named beside them, the others carry no
// meaning.
// Fields are ordered to leave no padding: the records of a timeline are many.
struct ControlRecord {
    ControlType type = ControlType::kShowFrame;
    std::uint32_t placeFlags = 0;   // PLACE
    std::uint32_t depth = 0;        // PLACE, REMOVE
    std::uint32_t characterId = 0;  // PLACE, REMOVE, REF, EXPORT; AUDIO: the sound id
    Bin* character = nullptr;       // PLACE; owned by the dictionary
    OwnedTextA instanceName;        // PLACE with kPlaceHasName
    Matrix matrix;                  // PLACE with kPlaceHasMatrix
    ColorTransform colorTransform;  // PLACE with kPlaceHasColorTransform
    std::uint32_t ratio = 0;        // PLACE with kPlaceHasRatio
    std::uint32_t clipDepth = 0;    // PLACE with kPlaceHasClipDepth
    std::uint32_t hasId = 0;        // REMOVE: characterId is meaningful
    std::int32_t anchor = -1;       // LABEL: -1 none, else the anchor byte of an imported label
    std::uint32_t audioType = kAudioTypeEvent;  // AUDIO
    std::unique_ptr<ClipActions> clipActions;   // PLACE with kPlaceHasClipActions
    OwnedTextA label;                           // LABEL
    // AUDIO of kAudioTypeEvent; null plays with the defaults. Kept aside, as few records have
    // one.
    std::unique_ptr<AudioInfo> audioInfo;
    OwnedTextA exportName;  // EXPORT; may be null
};

// A complete frame: its first record and its record count, the closing SHOW_FRAME included.
struct FrameRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

}  // namespace quenvar
