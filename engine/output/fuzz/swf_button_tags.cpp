// Buttons built from arbitrary bytes (records with any states, ids, depths and transforms,
// event records with any words and code, sound slots with long envelopes) written as SWF tags;
// the rest of the input is read as the markup's state, event and key words.
#include "engine/output/swf_button_tags.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/fuzz_input.h"

using namespace quenvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    ButtonBin button;
    button.SetTrackAsMenu(in.Byte() & 1);
    // Counts are cut down by a modulo here and below, which bounds the work one input can cause.
    const std::uint32_t places = in.Byte() % 16;
    for (std::uint32_t i = 0; i < places; ++i) {
        Matrix matrix;
        matrix.a = static_cast<std::int32_t>(in.U32());
        matrix.tx = static_cast<std::int32_t>(in.U32());
        ColorTransform transform;
        transform.flags = in.Byte() & 7;
        // Only one multiply term and one add term come from the input; the others keep their
        // defaults. The casts let values go negative: 0xFFFF becomes -1.
        transform.terms[kRedChannel].multiply = static_cast<std::int16_t>(in.U16());
        transform.terms[kAlphaChannel].add = static_cast<std::int16_t>(in.U16());
        button.AddPlaceRecord(in.Byte(), in.U32(), nullptr, in.U32(), &matrix, &transform);
    }
    const std::uint32_t events = in.Byte() % 8;
    for (std::uint32_t i = 0; i < events; ++i) {
        const std::uint32_t flags = in.Byte();
        const std::uint32_t key = in.U16();
        // The length is read even when no script follows, so every event record starts with the
        // same fields.
        const std::uint32_t length = in.Byte() % 32;
        std::unique_ptr<ScriptBin> script;
        // Bit 7 of the flags byte only decides whether there is a script and is masked off below:
        // 0x85 gives a script and flags of 5. A length of 0 still makes a script, with empty code.
        if ((flags & 0x80) != 0) {
            script = std::make_unique<ScriptBin>();
            std::string code;
            for (std::uint32_t j = 0; j < length; ++j) code.push_back(static_cast<char>(in.Byte()));
            script->SetByteCode(reinterpret_cast<const std::uint8_t*>(code.data()),
                                static_cast<std::uint32_t>(code.size()));
        }
        // The button takes ownership of the script; an event without one passes a null pointer.
        button.AddEventRecord(flags & 0x7F, key, std::move(script));
    }
    for (std::uint32_t slot = 0; slot < kButtonSoundSlotCount; ++slot) {
        const std::uint32_t id = in.U16();
        // An even id leaves the slot without a sound and reads nothing more for it, so id 0 is not
        // set either.
        if ((id & 1) == 0) continue;
        AudioInfo info;
        info.styleFlags = in.Byte() % 3;
        info.inPoint = static_cast<std::int32_t>(in.U32());
        info.loopCount = static_cast<std::int32_t>(in.U32());
        // Only the number of envelope points, 0 to 599, comes from the input; the points keep
        // their initial values.
        info.envelope.resize(in.U16() % 600);
        button.SetEventSound(slot, static_cast<std::int32_t>(id), &info);
    }
    SwfTagStream stream;
    if (!stream.Begin(0, 0, 1.0f)) return 0;
    SwfButtonTags(stream).WriteButton(in.U16(), button);

    // Each remaining pair of bytes becomes one character, zeros and unpaired surrogates included;
    // an odd last byte is left unread. The three parsers get the same text and their results are
    // dropped.
    std::u16string words;
    while (in.Remaining() >= 2) words.push_back(static_cast<char16_t>(in.U16()));
    ParseButtonStates(words.c_str());
    ParseButtonEvents(words.c_str());
    ParseKeyPressCode(words.c_str());
    return 0;
}
