/*
 * Writes a button to the tag stream as a definition, followed by a sound tag when it has sounds.
 * WriteButton picks the definition form, and both forms share the same place record writer. The
 * action offset and the action sizes are unknown until the bytes after them exist, so they go out
 * as 0 and PatchOffset fills them in later. A 0 left in place has its own meaning: no actions, or
 * the last action. No method returns a status, so an offset that does not fit shows only in the
 * stream's failed state.
 */
#include "engine/output/swf_button_tags.h"

#include <algorithm>
#include <array>

#include "engine/output/swf_sound_info.h"

namespace quenvar {
namespace {

// The record flag byte keeps the four state bits only.
constexpr std::uint32_t kSwfButtonStateBits = 0x0F;
// The key code fills bits 9 to 15 of the condition word, above the nine transition bits. Key 13
// becomes 13 << 9 = 0x1A00; higher bits of a key code are dropped.
constexpr std::uint32_t kSwfKeyCodeMask = 0x7F;
constexpr int kSwfKeyCodeShift = 9;

struct ConditionBits {
    std::uint32_t flag;
    std::uint16_t push;
    std::uint16_t menu;  // 0: not written for menu buttons
};

// The columns differ only where a menu button takes other transitions: dragging over is 0x0020 for
// a push button but 0x0080 for a menu button.
constexpr ConditionBits kConditionBits[] = {
    {kButtonEventPress, 0x0004, 0x0004},     // OverUpToOverDown
    {kButtonEventRelease, 0x0008, 0x0008},   // OverDownToOverUp
    {kButtonEventOutside, 0x0040, 0x0000},   // OutDownToIdle
    {kButtonEventRollOver, 0x0001, 0x0001},  // IdleToOverUp
    {kButtonEventRollOut, 0x0002, 0x0002},   // OverUpToIdle
    {kButtonEventDragOver, 0x0020, 0x0080},  // OutDownToOverDown / IdleToOverDown
    {kButtonEventDragOut, 0x0010, 0x0100},   // OverDownToOutDown / OverDownToIdle
};

// DefineButtonSound's slot order: OverUpToIdle, IdleToOverUp, OverUpToOverDown,
// OverDownToOverUp.
constexpr std::array<std::uint32_t, kButtonSoundSlotCount> kSoundSlotOrder = {
    kButtonSoundRollOut, kButtonSoundRollOver, kButtonSoundPress, kButtonSoundRelease};

// Clamps instead of letting a large number wrap in its 16-bit field, where it could turn into the
// id of another character.
std::uint32_t SwfNumber(std::uint32_t value) {
    return std::min(value, kSwfMaxId);
}

// Offsets are u16 fields; one that does not fit would send a reader into the wrong bytes, so
// the output is refused instead.
void PatchOffset(SwfTagStream& stream, std::uint32_t field) {
    // The distance counts from the first byte of the field itself, so the two bytes of the field
    // are included.
    const std::uint32_t distance = stream.Position() - field;
    if (distance > 0xFFFF) {
        stream.SetFailed();
        return;
    }
    stream.PatchU16(field, distance);
}

}  // namespace

// Flags without a table entry add nothing. Press and release with key 13 give 0x0004 | 0x0008 |
// 0x1A00 = 0x1A0C.
std::uint16_t SwfButtonCondition(std::uint32_t conditionFlags, std::uint32_t keyCode,
                                 bool trackAsMenu) {
    std::uint32_t word = 0;
    for (const ConditionBits& bits : kConditionBits) {
        if ((conditionFlags & bits.flag) != 0) word |= trackAsMenu ? bits.menu : bits.push;
    }
    word |= (keyCode & kSwfKeyCodeMask) << kSwfKeyCodeShift;
    return static_cast<std::uint16_t>(word);
}

void SwfButtonTags::WriteButtonRecords(std::span<const ButtonPlaceRecord> records,
                                       bool withColorTransform) {
    for (const ButtonPlaceRecord& record : records) {
        const std::uint32_t states = record.stateFlags & kSwfButtonStateBits;
        // A 0 flag byte ends the list: a record in no state would cut off the ones after it.
        if (states == 0) continue;
        // The field order is fixed by the format: states, character, depth, matrix, then the
        // colour transform, which only DefineButton2 records have.
        stream_.WriteByte(states);
        stream_.WriteU16(SwfNumber(record.characterId));
        stream_.WriteU16(SwfNumber(record.depth));
        stream_.WriteMatrix(&record.matrix);
        if (withColorTransform) stream_.WriteColorTransform(record.colorTransform, true);
    }
    stream_.WriteByte(0);
}

void SwfButtonTags::WriteButton(std::uint32_t id, const ButtonBin& button) {
    // Any one of these needs the second form, since the plain form has no field for the menu flag,
    // the colour transforms or conditions.
    if (button.HasCxform() != 0 || button.ScriptCount() != 0 || button.TrackAsMenu() != 0) {
        WriteDefineButton2(id, button);
    } else {
        stream_.OpenTag(kSwfTagDefineButton);
        stream_.WriteU16(SwfNumber(id));
        WriteButtonRecords(button.PlaceRecords(), false);
        stream_.WriteByte(0);  // no actions
        stream_.CloseTag();
    }
    if (button.HasSound() != 0) WriteDefineButtonSound(id, button);
}

void SwfButtonTags::WriteDefineButton2(std::uint32_t id, const ButtonBin& button) {
    stream_.OpenTag(kSwfTagDefineButton2);
    stream_.WriteU16(SwfNumber(id));
    stream_.WriteByte(button.TrackAsMenu() != 0 ? 1 : 0);
    const std::uint32_t actionOffset = stream_.Position();
    stream_.WriteU16(0);
    WriteButtonRecords(button.PlaceRecords(), true);
    // When either test fails the offset stays 0, which tells a reader that no actions follow the
    // records.
    if (button.ScriptCount() != 0 && !button.EventRecords().empty()) {
        PatchOffset(stream_, actionOffset);
        WriteConditionActions(button);
    }
    stream_.CloseTag();
}

void SwfButtonTags::WriteConditionActions(const ButtonBin& button) {
    const bool menu = button.TrackAsMenu() != 0;
    const auto records = button.EventRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ButtonEventRecord& record = records[i];
        // Start of this record's size field; patched after the code, it holds the distance to the
        // next record.
        const std::uint32_t start = stream_.Position();
        stream_.WriteU16(0);
        stream_.WriteU16(SwfButtonCondition(record.conditionFlags, record.keyCode, menu));
        std::uint32_t length = 0;
        const std::uint8_t* code =
            record.script != nullptr ? record.script->GetByteCode(&length) : nullptr;
        if (code != nullptr && length != 0) stream_.WriteBytes({code, length});
        // Action code must end in a 0 byte. It is added when missing, and alone when there is no
        // script or no code, so the record stays well formed.
        if (code == nullptr || length == 0 || code[length - 1] != 0) stream_.WriteByte(0);
        // The last record keeps size 0, which ends the list.
        if (i + 1 < records.size()) PatchOffset(stream_, start);
    }
}

void SwfButtonTags::WriteDefineButtonSound(std::uint32_t id, const ButtonBin& button) {
    stream_.OpenTag(kSwfTagDefineButtonSound);
    stream_.WriteU16(SwfNumber(id));
    const auto slots = button.SoundSlots();
    for (const std::uint32_t slot : kSoundSlotOrder) {
        const ButtonSoundSlot& sound = slots[slot];
        // A negative id marks an empty slot. Its place is still written as id 0, without sound
        // info, because a reader knows the slots by position alone.
        if (sound.soundId < 0) {
            stream_.WriteU16(0);
            continue;
        }
        stream_.WriteU16(SwfNumber(static_cast<std::uint32_t>(sound.soundId)));
        WriteSwfSoundInfo(stream_, sound.audioInfo);
    }
    stream_.CloseTag();
}

}  // namespace quenvar
