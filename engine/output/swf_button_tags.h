// Buttons as SWF tags: DefineButton for plain buttons, DefineButton2 when the button needs
// colour transforms, event actions or the menu flag, and DefineButtonSound for its sounds.
#pragma once

#include <cstdint>
#include <span>

#include "engine/movie/button_bin.h"
#include "engine/output/swf_tag_stream.h"

namespace quenvar {

// The SWF condition word of an event record: the transition bits of its condition flags (for
// a menu button where the transitions differ) and the key code in the 7-bit key field.
std::uint16_t SwfButtonCondition(std::uint32_t conditionFlags, std::uint32_t keyCode,
                                 bool trackAsMenu);

class SwfButtonTags {
public:
    explicit SwfButtonTags(SwfTagStream& stream) : stream_(stream) {}

    // The button's definition tag, then DefineButtonSound when it has sounds. The event
    // scripts must already be prepared; a script without code runs nothing.
    void WriteButton(std::uint32_t id, const ButtonBin& button);
    // The BUTTONRECORD list and its end byte.
    void WriteButtonRecords(std::span<const ButtonPlaceRecord> records, bool withColorTransform);

private:
    void WriteDefineButton2(std::uint32_t id, const ButtonBin& button);
    void WriteConditionActions(const ButtonBin& button);
    void WriteDefineButtonSound(std::uint32_t id, const ButtonBin& button);

    SwfTagStream& stream_;
};

}  // namespace quenvar
