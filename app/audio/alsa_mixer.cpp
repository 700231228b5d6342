/*
 * Finds a card's microphone controls by name and sets them up for recording. Each of the three
 * public functions opens its own mixer handle, walks the active elements with a lambda that
 * changes those it recognises, and closes the handle on return. They share no state, so they can
 * be called in any order. A mixer that cannot be opened or loaded makes the call do nothing.
 */
#include "app/audio/alsa_mixer.h"

#include <alsa/asoundlib.h>

#include <functional>
#include <memory>
#include <string_view>

namespace plotvane {
namespace {

struct MixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using MixerHandle = std::unique_ptr<snd_mixer_t, MixerCloser>;

// The card's simple mixer, loaded; null when any call fails.
MixerHandle OpenMixer(const std::string& name) {
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0) return nullptr;
    // Ownership starts here, before the remaining calls, so that a failed attach, register or load
    // closes the mixer on return.
    MixerHandle mixer(raw);
    if (snd_mixer_attach(raw, name.c_str()) < 0 ||
        snd_mixer_selem_register(raw, nullptr, nullptr) < 0 || snd_mixer_load(raw) < 0) {
        return nullptr;
    }
    return mixer;
}

bool HoldsMic(std::string_view name) {
    // The match is case-sensitive and finds the text anywhere: "Front Mic" and "Mic Boost" match,
    // "mic" does not.
    return name.find("Mic") != std::string_view::npos;
}

// The controls that stand for the microphone's capture line: those named for it, and the
// card's master "Capture" control that many cards route every input through.
bool IsMicrophoneLine(snd_mixer_elem_t* element) {
    const std::string_view name = snd_mixer_selem_get_name(element);
    return HoldsMic(name) || name == "Capture";
}

void ForEachElement(snd_mixer_t* mixer, const std::function<void(snd_mixer_elem_t*)>& visit) {
    for (snd_mixer_elem_t* element = snd_mixer_first_elem(mixer); element != nullptr;
         element = snd_mixer_elem_next(element)) {
        // Inactive elements are passed over, so the visitors never see them.
        if (snd_mixer_selem_is_active(element)) visit(element);
    }
}

}  // namespace

void SelectMicrophoneInput(const std::string& mixerName) {
    const MixerHandle mixer = OpenMixer(mixerName);
    if (!mixer) return;
    ForEachElement(mixer.get(), [](snd_mixer_elem_t* element) {
        // Only elements that offer a list of capture sources go on; plain volumes and switches are
        // left alone.
        if (!snd_mixer_selem_is_enum_capture(element)) return;
        const int items = snd_mixer_selem_get_enum_items(element);
        for (int item = 0; item < items; ++item) {
            char name[64] = {};
            if (snd_mixer_selem_get_enum_item_name(element, item, sizeof name, name) < 0) continue;
            if (!HoldsMic(name)) continue;
            // Channel ids are tried up to the highest ALSA knows, and results are ignored because
            // an element usually has far fewer channels.
            for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel) {
                snd_mixer_selem_set_enum_item(element,
                                              static_cast<snd_mixer_selem_channel_id_t>(channel),
                                              static_cast<unsigned>(item));
            }
            // The first matching item wins. This leaves the lambda only, so later elements are
            // still visited.
            return;
        }
    });
}

void UnmuteMicrophone(const std::string& mixerName) {
    const MixerHandle mixer = OpenMixer(mixerName);
    if (!mixer) return;
    ForEachElement(mixer.get(), [](snd_mixer_elem_t* element) {
        if (IsMicrophoneLine(element) && snd_mixer_selem_has_capture_switch(element)) {
            snd_mixer_selem_set_capture_switch_all(element, 1);
        }
    });
}

void RaiseMicrophoneVolume(const std::string& mixerName, int percent) {
    const MixerHandle mixer = OpenMixer(mixerName);
    if (!mixer) return;
    ForEachElement(mixer.get(), [percent](snd_mixer_elem_t* element) {
        if (!IsMicrophoneLine(element) || !snd_mixer_selem_has_capture_volume(element)) return;
        long low = 0, high = 0;
        // An empty or reversed range gives no level to aim for, so the element keeps its setting.
        if (snd_mixer_selem_get_capture_volume_range(element, &low, &high) < 0 || high <= low) {
            return;
        }
        // The percentage is taken within the range and then offset by its low end: 50 percent of 0
        // to 63 gives 31 after truncation, and of -10 to 20 gives 5.
        const long target =
            low + static_cast<long>(static_cast<double>(high - low) * percent / 100);
        // One channel under the target is enough to set them all to it; if none is under, nothing
        // is written and a higher volume stays as it was.
        bool below = false;
        for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel) {
            const auto id = static_cast<snd_mixer_selem_channel_id_t>(channel);
            long value = 0;
            if (snd_mixer_selem_has_capture_channel(element, id) &&
                snd_mixer_selem_get_capture_volume(element, id, &value) == 0 && value < target) {
                below = true;
            }
        }
        if (below) snd_mixer_selem_set_capture_volume_all(element, target);
    });
}

}  // namespace plotvane
