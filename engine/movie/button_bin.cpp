/*
 * Stores what a button shows, runs and plays, and reads the markup words that describe it. The
 * methods that add a record or a sound store the data first and update the summary flags and the
 * script count afterwards, so a failed addition leaves those as they were. They catch running out
 * of memory and return 0. Clear brings the lists, sound slots, depths and flags back to their
 * starting values, and the constructor ends with it. The parsers at the end work on text alone and
 * touch no button.
 */
#include "engine/movie/button_bin.h"

#include <new>

#include "engine/core/geometry_text.h"
#include "engine/core/strings.h"
#include "engine/movie/clip_actions.h"

namespace quenvar {
namespace {

// Initial room of the record lists; buttons rarely hold more.
constexpr std::size_t kInitialRecordRoom = 128;

// No word here contains another, so none needs a restricting rule. "up, over" gives 0x1 | 0x2 =
// 0x3.
constexpr EventWord kStateWords[] = {
    {u"up", kButtonStateUp, EventWordRule::kAny},
    {u"over", kButtonStateOver, EventWordRule::kAny},
    {u"down", kButtonStateDown, EventWordRule::kAny},
    {u"hit", kButtonStateHit, EventWordRule::kAny},
};

// The rules keep "keypress" from naming "press", and "releaseoutside" from naming "release" as
// well: that text gives just 0x4.
constexpr EventWord kButtonEventWords[] = {
    {u"press", kButtonEventPress, EventWordRule::kNotAfterY},
    {u"release", kButtonEventRelease, EventWordRule::kNotBeforeO},
    {u"outside", kButtonEventOutside, EventWordRule::kAny},
    {u"rollover", kButtonEventRollOver, EventWordRule::kAny},
    {u"rollout", kButtonEventRollOut, EventWordRule::kAny},
    {u"dragover", kButtonEventDragOver, EventWordRule::kAny},
    {u"dragout", kButtonEventDragOut, EventWordRule::kAny},
};

// No name in the table is the start of another, so their order has no effect yet. A new name that
// begins with a shorter one must go before it.
struct KeyName {
    const char16_t* name;
    // The named keys use codes below 32, so they never collide with the printable characters
    // ParseKeyPressCode returns as they are.
    std::uint32_t code;
};

// In matching order: the first name the text starts with wins.
constexpr KeyName kKeyNames[] = {
    {u"left", 1},   {u"right", 2},     {u"home", 3},      {u"end", 4},  {u"insert", 5},
    {u"delete", 6}, {u"backspace", 8}, {u"enter", 13},    {u"new", 13}, {u"up", 14},
    {u"down", 15},  {u"pageup", 16},   {u"pagedown", 17}, {u"tab", 18}, {u"esc", 19},
};

// A copy of `transform` when it changes something, else a neutral one; `changes` tells which.
ColorTransform EffectiveTransform(const ColorTransform* transform, bool& changes) {
    changes = false;
    if (transform == nullptr || transform->flags == 0) return ColorTransform{};
    // With the alpha flag the transform is kept whole, without looking at its terms.
    if ((transform->flags & kColorTransformAlpha) != 0) {
        changes = true;
        return *transform;
    }
    bool multiplies = false;
    bool adds = false;
    // Alpha is left out of the loop because its flag has already been handled above.
    for (int channel = kRedChannel; channel <= kBlueChannel; ++channel) {
        multiplies |= transform->terms[channel].multiply != kNeutralMultiply;
        adds |= transform->terms[channel].add != 0;
    }
    // A term counts only when its flag is set. With just the multiply flag, neutral multipliers
    // and a red add of 5, `adds` is true but `changes` stays false, and the result is neutral.
    changes = ((transform->flags & kColorTransformMultiply) != 0 && multiplies) ||
              ((transform->flags & kColorTransformAdd) != 0 && adds);
    return changes ? *transform : ColorTransform{};
}

}  // namespace

ButtonBin::ButtonBin() : VisualBin(BinKind::kButton) {
    try {
        // Reserving is optional, so a failure must not escape the constructor. Clearing the
        // vectors afterwards keeps the reserved room.
        placeRecords_.reserve(kInitialRecordRoom);
        eventRecords_.reserve(kInitialRecordRoom);
    } catch (const std::bad_alloc&) {
        // The lists grow on demand instead.
    }
    ButtonBin::Clear();
}

ButtonBin::~ButtonBin() = default;

void ButtonBin::Clear() {
    VisualBin::Clear();
    placeRecords_.clear();
    eventRecords_.clear();
    for (ButtonSoundSlot& slot : soundSlots_) slot = ButtonSoundSlot{};
    hasCxform_ = 0;
    scriptCount_ = 0;
    hasSound_ = 0;
    trackAsMenu_ = 0;
    // The counter starts at 1, so the first automatic depth lies one above the base.
    depthCounter_ = 1;
    depthBase_ = 0;
}

// scriptCount_ counts the event records that own a script, so 0 means there is nothing to walk
// through. Scripts after a failing one are left unprepared.
int ButtonBin::Prepare() {
    if (scriptCount_ == 0) return 0;
    for (ButtonEventRecord& record : eventRecords_) {
        if (record.script && record.script->Prepare() < 0) return -1;
    }
    return 1;
}

// Appends to whatever `ids` already holds. An id used by several records is listed once for each
// of them.
int ButtonBin::CollectReferencedIds(IdList& ids) {
    int found = 0;
    try {
        for (const ButtonPlaceRecord& record : placeRecords_) {
            ids.push_back(static_cast<std::int32_t>(record.characterId));
            // Counted after the append, so the result matches what was really added even when
            // memory runs out midway.
            ++found;
        }
        for (const ButtonSoundSlot& slot : soundSlots_) {
            if (slot.soundId < 0) continue;
            ids.push_back(slot.soundId);
            ++found;
        }
    } catch (const std::bad_alloc&) {
        // The caller sees fewer ids than there are; nothing else can be done here.
    }
    return found;
}

void ButtonBin::Dump(std::FILE* file, int level) {
    DumpPrintf(file, level, "Button bounds=%s %s%s%s\n", RectText(GetBounds()).Get(),
               trackAsMenu_ != 0 ? "trackAsMenu " : "", hasCxform_ != 0 ? "HasCXForm " : "",
               scriptCount_ != 0 ? "HasScript" : "");
    DumpPrintf(file, level + 1, "Place num=%u:\n", static_cast<unsigned>(placeRecords_.size()));
    for (const ButtonPlaceRecord& record : placeRecords_) {
        // The line is left open here, so that the optional colour transform can follow; the
        // newline comes at the end of the loop body.
        DumpPrintf(file, level + 2, "state=%u id=%u depth=%u %s", record.stateFlags,
                   record.characterId, record.depth, MatrixText(record.matrix).Get());
        if (record.colorTransform.flags != 0) {
            DumpPrintf(file, 0, " %s", ColorTransformText(record.colorTransform).Get());
        }
        DumpPrintf(file, 0, "\n");
    }
    DumpPrintf(file, level + 1, "Event num=%u:\n", static_cast<unsigned>(eventRecords_.size()));
    for (const ButtonEventRecord& record : eventRecords_) {
        DumpPrintf(file, level + 2, "event=%u keyPress=%u", record.conditionFlags, record.keyCode);
        if (record.script) {
            record.script->Dump(file, level + 3);
        } else {
            DumpPrintf(file, 0, " no script");
        }
        DumpPrintf(file, 0, "\n");
    }
    DumpPrintf(file, level + 1, "AudioInfo:\n");
    for (std::uint32_t slot = 0; slot < kButtonSoundSlotCount; ++slot) {
        // The slot index is printed as the event number: 0 press, 1 release, 2 roll over, 3 roll
        // out.
        const ButtonSoundSlot& sound = soundSlots_[slot];
        if (sound.soundId < 0) continue;
        const AudioInfo& info = sound.audioInfo;
        DumpPrintf(file, level + 2,
                   "event=%u audioId=%u audioInfo.styleFlags=%u audioInfo.inPoint=%i "
                   "audioInfo.OutPoint=%i audioInfo.loopCount=%i audioInfo.numEnvelope=%u\n",
                   slot, static_cast<unsigned>(sound.soundId), info.styleFlags, info.inPoint,
                   info.outPoint, info.loopCount, static_cast<unsigned>(info.envelope.size()));
    }
}

// The counter is separate from the base. With base 10 and a fresh counter the calls give 11, then
// 12; moving the base to 20 then gives 23.
std::uint32_t ButtonBin::NextDepth() {
    return depthBase_ + depthCounter_++;
}

std::uint32_t ButtonBin::HighestDepth() const {
    return depthBase_ < depthCounter_ ? depthBase_ + depthCounter_ - 1 : depthBase_;
}

int ButtonBin::AddPlaceRecord(std::uint32_t stateFlags, std::uint32_t id, Bin* character,
                              std::uint32_t depth, const Matrix* matrix,
                              const ColorTransform* colorTransform) {
    // Refusing 0 keeps the rule that a stored record belongs to at least one state.
    if (stateFlags == 0) return 0;
    ButtonPlaceRecord record;
    record.stateFlags = stateFlags;
    record.characterId = id;
    record.character = character;
    record.depth = depth;
    if (matrix != nullptr) record.matrix = *matrix;
    bool changes = false;
    record.colorTransform = EffectiveTransform(colorTransform, changes);
    try {
        placeRecords_.push_back(record);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Set only once the record is in the list. The flag is never lowered here, as earlier records
    // may need it.
    if (changes) hasCxform_ = 1;
    return 1;
}

int ButtonBin::SetPlaceCxform(std::uint32_t index, const ColorTransform& colorTransform) {
    if (index >= placeRecords_.size()) return 0;
    placeRecords_[index].colorTransform = colorTransform;
    hasCxform_ = 1;
    return 1;
}

int ButtonBin::AddEventRecord(std::uint32_t conditionFlags, std::uint32_t keyCode,
                              std::unique_ptr<ScriptBin> script) {
    if (conditionFlags == 0 && keyCode == 0) return 0;
    // Noted before the move below, which leaves `script` null.
    const bool hasScript = script != nullptr;
    try {
        // The record owns the script from here on, so if the list cannot grow, the script is freed
        // with the temporary record.
        eventRecords_.push_back(ButtonEventRecord{conditionFlags, keyCode, std::move(script)});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (hasScript) ++scriptCount_;
    return 1;
}

int ButtonBin::SetEventSound(std::uint32_t slot, std::int32_t soundId, const AudioInfo* audioInfo) {
    // Negative ids are refused because a negative id marks a slot as empty.
    if (slot >= kButtonSoundSlotCount || soundId < 0) return 0;
    ButtonSoundSlot& target = soundSlots_[slot];
    if (target.soundId >= 0) return 0;
    try {
        target.audioInfo = audioInfo != nullptr ? *audioInfo : AudioInfo{};
    } catch (const std::bad_alloc&) {
        target.audioInfo = AudioInfo{};
        return 0;
    }
    // Set last, since the id is what marks the slot as filled. A failed copy above therefore
    // leaves the slot empty and open to another try.
    target.soundId = soundId;
    hasSound_ = 1;
    return 1;
}

std::uint32_t ParseButtonStates(const char16_t* text) {
    return MatchEventWords(text, kStateWords);
}

std::uint32_t ParseButtonEvents(const char16_t* text) {
    return MatchEventWords(text, kButtonEventWords);
}

// Only the first "keypress" in the text is read. A result of 0 means no key, and AddEventRecord
// refuses it when there are no condition flags either.
std::uint32_t ParseKeyPressCode(const char16_t* text) {
    if (text == nullptr) return 0;
    const char16_t* at = StrFindNoCaseW(text, u"keypress");
    if (at == nullptr) return 0;
    at = SkipBlanksW(at + StrLenW(u"keypress"));
    // keypress('a'), keypress(a) and keypress 'a' all name the key a.
    if (*at == u'(') ++at;
    if (*at == u'\'') ++at;
    const char16_t c = *at;
    // Stops at the end of the text, so that at[1] below is not read past the terminator.
    if (c == 0) return 0;
    // A single character is tested before the names and keeps its case: 'A' gives 65, 'a' gives
    // 97. This also lets keypress(<) name the character itself, 60.
    if (at[1] == u')' || at[1] == u'\'') return c;
    // For keypress(<Left>) this moves on to "Left>", which starts with "left" and gives 1. The
    // closing bracket is not checked.
    if (c == u'<') ++at;
    for (const KeyName& key : kKeyNames) {
        if (StrStartsWithNoCaseW(at, key.name) != 0) return key.code;
    }
    return 0;
}

}  // namespace quenvar
