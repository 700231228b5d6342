// The button character: what it shows in its four states, the scripts it runs on pointer and
// key events and the sounds it plays on state changes; also the parsers of the markup's state
// words, event words and key names.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/color_transform.h"
#include "engine/core/matrix.h"
#include "engine/movie/audio_info.h"
#include "engine/movie/script_bin.h"
#include "engine/movie/visual_bin.h"

namespace quenvar {

// Button state flags of a place record.
inline constexpr std::uint32_t kButtonStateUp = 0x1;
inline constexpr std::uint32_t kButtonStateOver = 0x2;
inline constexpr std::uint32_t kButtonStateDown = 0x4;
inline constexpr std::uint32_t kButtonStateHit = 0x8;
inline constexpr std::uint32_t kButtonStateAll = 0xf;

// Condition flags of an event record (the writer maps them onto the SWF condition bits).
inline constexpr std::uint32_t kButtonEventPress = 0x1;
inline constexpr std::uint32_t kButtonEventRelease = 0x2;
inline constexpr std::uint32_t kButtonEventOutside = 0x4;
inline constexpr std::uint32_t kButtonEventRollOver = 0x8;
inline constexpr std::uint32_t kButtonEventRollOut = 0x10;
inline constexpr std::uint32_t kButtonEventDragOver = 0x20;
inline constexpr std::uint32_t kButtonEventDragOut = 0x40;

// Sound slots.
inline constexpr std::uint32_t kButtonSoundPress = 0;
inline constexpr std::uint32_t kButtonSoundRelease = 1;
inline constexpr std::uint32_t kButtonSoundRollOver = 2;
inline constexpr std::uint32_t kButtonSoundRollOut = 3;
inline constexpr std::uint32_t kButtonSoundSlotCount = 4;

struct ButtonPlaceRecord {
    std::uint32_t stateFlags = 0;  // never 0
    std::uint32_t characterId = 0;
    Bin* character = nullptr;  // owned by the dictionary
    std::uint32_t depth = 0;
    Matrix matrix;
    ColorTransform colorTransform;  // flags 0 when neutral
};

struct ButtonEventRecord {
    std::uint32_t conditionFlags = 0;
    std::uint32_t keyCode = 0;  // 0 none, else an SWF key code
    std::unique_ptr<ScriptBin> script;
};

struct ButtonSoundSlot {
    std::int32_t soundId = -1;  // -1 empty
    AudioInfo audioInfo;
};

class ButtonBin : public VisualBin {
public:
    ButtonBin();
    ~ButtonBin() override;

    // The bounds and every record, script and sound go; depths restart at base 0, counter 1.
    void Clear() override;
    // Prepares every event script: 0 when there are none, -1 at the first that fails, else 1.
    int Prepare() override;
    // The id of every place record, then the sound of every filled slot; returns how many.
    int CollectReferencedIds(IdList& ids) override;
    void Dump(std::FILE* file, int level) override;

    // Automatic depths: base + 1, base + 2, ...
    std::uint32_t NextDepth();
    std::uint32_t HighestDepth() const;
    void SetDepthBase(std::uint32_t base) { depthBase_ = base; }
    std::uint32_t DepthBase() const { return depthBase_; }

    // Appends a record with copies of the matrix (identity when null) and of the colour
    // transform (kept only when it changes something). 0 for state flags 0 or out of memory.
    int AddPlaceRecord(std::uint32_t stateFlags, std::uint32_t id, Bin* character,
                       std::uint32_t depth, const Matrix* matrix,
                       const ColorTransform* colorTransform);
    // Replaces a record's colour transform; 0 when the index is out of range.
    int SetPlaceCxform(std::uint32_t index, const ColorTransform& colorTransform);
    // Appends an event record that owns `script` (may be null). 0, deleting the script, when
    // both the flags and the key code are 0 or memory runs out.
    int AddEventRecord(std::uint32_t conditionFlags, std::uint32_t keyCode,
                       std::unique_ptr<ScriptBin> script);
    // Fills an empty slot with the sound id and a copy of `audioInfo` (defaults when null). 0
    // for a slot above 3 or one already filled: the first sound given for a slot wins.
    int SetEventSound(std::uint32_t slot, std::int32_t soundId, const AudioInfo* audioInfo);

    std::span<const ButtonPlaceRecord> PlaceRecords() const { return placeRecords_; }
    std::span<const ButtonEventRecord> EventRecords() const { return eventRecords_; }
    std::span<const ButtonSoundSlot, kButtonSoundSlotCount> SoundSlots() const {
        return soundSlots_;
    }
    // 1 when a place record carries a colour transform that changes something.
    std::uint32_t HasCxform() const { return hasCxform_; }
    std::uint32_t ScriptCount() const { return scriptCount_; }
    std::uint32_t HasSound() const { return hasSound_; }
    std::uint32_t TrackAsMenu() const { return trackAsMenu_; }
    void SetTrackAsMenu(std::uint32_t trackAsMenu) { trackAsMenu_ = trackAsMenu != 0 ? 1 : 0; }

private:
    std::vector<ButtonPlaceRecord> placeRecords_;
    std::vector<ButtonEventRecord> eventRecords_;
    std::array<ButtonSoundSlot, kButtonSoundSlotCount> soundSlots_;
    std::uint32_t hasCxform_ = 0;
    std::uint32_t scriptCount_ = 0;
    std::uint32_t hasSound_ = 0;
    std::uint32_t depthCounter_ = 1;
    std::uint32_t depthBase_ = 0;
    std::uint32_t trackAsMenu_ = 0;
};

// The state flags named anywhere in `text` without case: "up", "over", "down", "hit".
std::uint32_t ParseButtonStates(const char16_t* text);
// The condition flags named in `text` without case ("press" not after a 'y', "release" not
// before an 'o', "outside", "rollover", "rollout", "dragover", "dragout").
std::uint32_t ParseButtonEvents(const char16_t* text);
// The key of a "keypress" word: keypress('a') gives 97, keypress(<Left>) the SWF code of the
// named key; 0 without "keypress" or for an unknown name.
std::uint32_t ParseKeyPressCode(const char16_t* text);

}  // namespace quenvar
