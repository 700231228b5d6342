// Buttons built from arbitrary bytes (records with any states, ids, depths and transforms,
// event records with any words and code, sound slots with long envelopes) written as SWF tags;
// the rest of the input is read as the markup's state, event and key words.
#include "engine/output/swf_button_tags.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace quenvar;

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::uint32_t Take(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) value = value << 8 | *data;
        return value;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    ButtonBin button;
    button.SetTrackAsMenu(in.Take(1) & 1);
    const std::uint32_t places = in.Take(1) % 16;
    for (std::uint32_t i = 0; i < places; ++i) {
        Matrix matrix;
        matrix.a = static_cast<std::int32_t>(in.Take(4));
        matrix.tx = static_cast<std::int32_t>(in.Take(4));
        ColorTransform transform;
        transform.flags = in.Take(1) & 7;
        transform.terms[kRedChannel].multiply = static_cast<std::int16_t>(in.Take(2));
        transform.terms[kAlphaChannel].add = static_cast<std::int16_t>(in.Take(2));
        button.AddPlaceRecord(in.Take(1), in.Take(4), nullptr, in.Take(4), &matrix, &transform);
    }
    const std::uint32_t events = in.Take(1) % 8;
    for (std::uint32_t i = 0; i < events; ++i) {
        const std::uint32_t flags = in.Take(1);
        const std::uint32_t key = in.Take(2);
        const std::uint32_t length = in.Take(1) % 32;
        std::unique_ptr<ScriptBin> script;
        if ((flags & 0x80) != 0) {
            script = std::make_unique<ScriptBin>();
            std::string code;
            for (std::uint32_t j = 0; j < length; ++j)
                code.push_back(static_cast<char>(in.Take(1)));
            script->SetByteCode(reinterpret_cast<const std::uint8_t*>(code.data()),
                                static_cast<std::uint32_t>(code.size()));
        }
        button.AddEventRecord(flags & 0x7F, key, std::move(script));
    }
    for (std::uint32_t slot = 0; slot < kButtonSoundSlotCount; ++slot) {
        const std::uint32_t id = in.Take(2);
        if ((id & 1) == 0) continue;
        AudioInfo info;
        info.styleFlags = in.Take(1) % 3;
        info.inPoint = static_cast<std::int32_t>(in.Take(4));
        info.loopCount = static_cast<std::int32_t>(in.Take(4));
        info.envelope.resize(in.Take(2) % 600);
        button.SetEventSound(slot, static_cast<std::int32_t>(id), &info);
    }
    SwfTagStream stream;
    if (!stream.Begin(0, 0, 1.0f)) return 0;
    SwfButtonTags(stream).WriteButton(in.Take(2), button);

    std::u16string words;
    while (in.size >= 2) words.push_back(static_cast<char16_t>(in.Take(2)));
    ParseButtonStates(words.c_str());
    ParseButtonEvents(words.c_str());
    ParseKeyPressCode(words.c_str());
    return 0;
}
