// <Audio> and its synonym <Sound>: a sound file becomes a sound character (or one defined before
// is named by its id) and starts on the target clip's timeline as an event sound or as a stream
// spread over frames, or sounds on transitions of the button being defined.
#include "engine/markup/sound_tags.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/markup_reader.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/button_tags.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/movie/audio_bin.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/script_bin.h"

namespace quenvar {
namespace {

// An endless loop as the SWF loop count stores it.
constexpr std::int32_t kEndlessLoop = 65535;
constexpr double kDefaultFrameRate = 12.0;
// The script that stops the timeline after an endless stream: Stop, End.
constexpr std::uint8_t kStopActions[] = {0x07, 0x00};

bool Contains(const std::optional<std::string>& text, const char* word) {
    return text && StrFindNoCaseA(text->c_str(), word) != nullptr;
}

// A sound the tag names by `id` without `src`: by alias, else "#n"; null after a message.
AudioBin* FindNamedSound(MmlMediaInput& input) {
    const auto idText = input.Reader().GetAttribute8Trimmed(u"id");
    if (!idText || idText->empty()) {
        input.ReportMessage(kMsgMustSpecifyId);
        return nullptr;
    }
    MovieDictionary& dictionary = *input.Dictionary();
    DictionaryEntry* entry = dictionary.FindByAlias(idText->c_str());
    std::int32_t number = 0;
    if ((entry == nullptr || entry->bin == nullptr) && idText->size() > 1 && (*idText)[0] == '#' &&
        ParseIntA(idText->c_str() + 1, &number) && number >= 0) {
        entry = dictionary.FindById(number);
    }
    if (entry == nullptr || entry->bin == nullptr || entry->bin->Kind() != BinKind::kAudio) {
        input.ReportMessage(kMsgUnknownId, idText->c_str());
        return nullptr;
    }
    return static_cast<AudioBin*>(entry->bin);
}

// The sound of `src`: one loaded from the same file before, or a new one. `created` tells which.
// Null after a message; `failed` when the compile must stop.
AudioBin* LoadSound(MmlMediaInput& input, const std::u16string& src, bool& created, bool& failed) {
    std::u16string path;
    if (!input.State()->ResolvePath(src.c_str(), path, nullptr)) {
        input.ReportMessage(kMsgCouldNotAccess, src.c_str());
        return nullptr;
    }
    MovieDictionary& dictionary = *input.Dictionary();
    BinKey key;
    ComputeAudioKey(key, path);
    if (Bin* found = dictionary.FindBinByKey(key);
        found != nullptr && found->Kind() == BinKind::kAudio &&
        StrEqualNoCaseW(static_cast<AudioBin*>(found)->SourceName().c_str(), path.c_str())) {
        return static_cast<AudioBin*>(found);
    }
    std::unique_ptr<AudioBin> sound(new (std::nothrow) AudioBin);
    if (!sound) {
        input.ReportMessage(kMsgOutOfMemoryAudio1);
        failed = true;
        return nullptr;
    }
    if (const MarkupMessage* failure = SoundLoadFailure(sound->LoadFile(path.c_str()))) {
        input.ReportMessage(*failure, path.c_str());
        return nullptr;
    }
    // The samples before the cut are kept, with a word that the file was cut.
    if (sound->CutShort()) input.ReportMessage(kMsgMediaCutShort, path.c_str());
    std::int32_t id = -1;
    DictionaryEntry* entry = nullptr;
    // Registered with its key, so that later tags naming the same file find it above; a
    // sound never stands in for another by content.
    if (dictionary.AddBin(sound, 1, &id, &entry) != kAddBinAdded) {
        input.ReportMessage(kMsgOutOfMemoryAudio2);
        return nullptr;
    }
    if (const auto alias = input.Reader().GetAttribute8Trimmed(u"id"); alias && !alias->empty()) {
        dictionary.SetAlias(entry, alias->c_str());
    }
    created = true;
    return static_cast<AudioBin*>(entry->bin);
}

// The loop count of `fx` "loop(n)": -1 without one, 0 (endless) stored as 65535.
std::int32_t ReadLoopCount(const MarkupReader& reader) {
    const auto fx = reader.GetAttribute8(u"fx");
    if (!fx) return -1;
    const char* loop = StrFindNoCaseA(fx->c_str(), "loop(");
    if (loop == nullptr) return -1;
    const char* first = loop + 5;
    const char* last = fx->c_str() + fx->size();
    if (first < last && *first == '+') ++first;
    std::int32_t count = 0;
    const auto [end, error] = std::from_chars(first, last, count);
    if (error != std::errc() || end == first || count < 0) return -1;
    return count == 0 ? kEndlessLoop : count;
}

// Event sounds in a button go to the transitions `event` names (the roll-over without one).
void AttachToButton(MmlMediaInput& input, ButtonBin& button, std::int32_t soundId,
                    const AudioInfo& info) {
    const auto event = input.Reader().GetAttribute8Trimmed(u"event");
    if (!event) {
        button.SetEventSound(kButtonSoundRollOver, soundId, &info);
        return;
    }
    if (Contains(event, "press")) button.SetEventSound(kButtonSoundPress, soundId, &info);
    if (Contains(event, "release")) button.SetEventSound(kButtonSoundRelease, soundId, &info);
    if (Contains(event, "over")) button.SetEventSound(kButtonSoundRollOver, soundId, &info);
    if (Contains(event, "out")) button.SetEventSound(kButtonSoundRollOut, soundId, &info);
}

}  // namespace

void ChooseSoundEncoding(MmlMediaInput& input, AudioBin& sound,
                         const SoundEncodingRefusals& refusals) {
    const auto encoding = input.Reader().GetAttribute8(u"encoding");
    const char16_t* name = sound.SourceName().c_str();
    if (!encoding) {
        if (sound.Encoding() == kAudioEncodingRaw && sound.SetOutputEncoding(kAudioEncodingAdpcm)) {
            sound.SetAdpcmBits(5);
        } else {
            sound.SetOutputEncoding(kAudioEncodingOwn);
        }
        return;
    }
    sound.SetOutputEncoding(kAudioEncodingOwn);
    if (Contains(encoding, "raw")) {
        if (!sound.SetOutputEncoding(kAudioEncodingRaw)) input.ReportMessage(refusals.raw, name);
    } else if (const char* adpcm = StrFindNoCaseA(encoding->c_str(), "adpcm")) {
        std::uint32_t bits = 5;
        if (adpcm[5] == '(') {
            const char* level = adpcm + 6;
            if (StrFindNoCaseA(level, "verylow") == level) {
                bits = 2;
            } else if (StrFindNoCaseA(level, "low") == level) {
                bits = 3;
            } else if (StrFindNoCaseA(level, "med") == level) {
                bits = 4;
            }
        }
        if (sound.SetOutputEncoding(kAudioEncodingAdpcm)) {
            sound.SetAdpcmBits(bits);
        } else {
            input.ReportMessage(refusals.adpcm, name);
        }
    } else if (Contains(encoding, "mp3")) {
        if (!sound.SetOutputEncoding(kAudioEncodingMp3)) input.ReportMessage(refusals.mp3, name);
    }
}

double MovieFrameDurationMs(MmlMediaInput& input) {
    VariableStore& variables = input.State()->Variables();
    double rate = 0.0;
    if (!variables.GetNumber(u"media.framerate", rate) || !std::isfinite(rate)) {
        variables.SetText(u"media.framerate", u"12");
        return 1000.0 / kDefaultFrameRate;
    }
    // A rate of (nearly) zero, or below, has no frame duration to go by.
    if (!(rate > 0.0001)) return 1000.0 / kDefaultFrameRate;
    return 1000.0 / rate;
}

int AddSoundStream(MmlMediaInput& input, MovieClipBin& clip, std::int32_t soundId,
                   const AudioBin& sound, std::int32_t loopCount) {
    const std::uint32_t first = clip.CurrentFrame();
    const auto id = static_cast<std::uint32_t>(soundId);
    if (!clip.AddAudio(kAudioTypeStream, id, nullptr)) return 0;
    const double frameMs = MovieFrameDurationMs(input);
    const double durationMs = std::floor(static_cast<double>(sound.TotalDurationUs()) / 1000.0);
    const double frames = std::floor(durationMs / frameMs);
    const std::uint32_t last = static_cast<std::uint32_t>(std::min<double>(
        first + (std::isfinite(frames) && frames > 0 ? frames : 0), kMaxClipFrames - 1));
    for (std::uint32_t frame = first; frame <= last; ++frame) {
        if (clip.GotoFrameCreating(frame, 1) < 0 ||
            !clip.AddAudio(kAudioTypeStreamFrame, id, nullptr)) {
            return 0;
        }
    }
    if (loopCount == kEndlessLoop) {
        auto script = std::make_unique<ScriptBin>();
        script->standaloneMark_ = 0;
        std::int32_t scriptId = kDrawInternalId;
        // Without the stop script the stream still plays; the cursor still goes back.
        if (script->SetByteCode(kStopActions, sizeof kStopActions) &&
            input.Dictionary()->AddBin(script, 0, &scriptId) == kAddBinAdded) {
            clip.AddRef(kAtCursor, static_cast<std::uint32_t>(scriptId));
        }
    }
    return clip.GotoFrameCreating(first, 1) < 0 ? 0 : 1;
}

const MarkupMessage* SoundLoadFailure(int loadResult) {
    switch (loadResult) {
        case kAudioUnsupported:
            return &kMsgUnknownAudio;
        case kAudioMalformed:
            return &kMsgBrokenAudio;
        case kAudioCannotOpen:
            return &kMsgCouldNotAccess;
        case kAudioEmptyFile:
            return &kMsgEmptyAudio;
        case kAudioFlvWithoutAudio:
            // An FLV file without sound is a warning, as <Video> gives it.
            return &kMsgAudioTrackNotAvailable;
        case kAudioOutOfMemory:
            return &kMsgOutOfMemoryAudio1;
        default:
            return loadResult < 0 ? &kMsgUnknownAudio : nullptr;
    }
}

int ParseAudio(MmlMediaInput& input) {
    MarkupReader& reader = input.Reader();
    bool created = false;
    bool failed = false;
    AudioBin* sound = nullptr;
    if (const auto src = reader.GetAttributeTrimmed(u"src")) {
        sound = LoadSound(input, *src, created, failed);
    } else {
        sound = FindNamedSound(input);
    }
    if (sound == nullptr) return failed ? 0 : 1;
    const std::int32_t soundId = sound->Id();
    MovieClipBin* clip = input.TargetClip();
    if (const auto name = reader.GetAttribute8Trimmed(u"export"); name && !name->empty()) {
        if (MovieClipBin* root = input.RootClip()) {
            root->AddExportAtEnd(static_cast<std::uint32_t>(soundId), name->c_str());
        }
    }
    if (input.DefinitionsOnly()) return 1;

    const auto type = reader.GetAttribute8(u"type");
    bool stream = Contains(type, "stream");
    if (stream && sound->Encoding() == kAudioEncodingDevice) {
        input.ReportMessage(kMsgStreamDeviceSound);
        stream = false;
    }
    AudioInfo info;
    if (!stream) {
        if (Contains(type, "event")) {
            info.styleFlags = kAudioInfoStartNoMultiple;
        } else if (Contains(type, "stop")) {
            info.styleFlags = kAudioInfoStop;
        }
    }
    ChooseSoundEncoding(input, *sound,
                        {kMsgRawNotSupported, kMsgAdpcmNotSupported, kMsgMp3NotSupported});
    info.loopCount = ReadLoopCount(reader);

    if (ButtonBin* button = CurrentButton(input)) {
        if (stream) {
            input.ReportMessage(kMsgStreamInButton);
            if (created) input.Dictionary()->DiscardEntryBin(input.Dictionary()->FindById(soundId));
            return 1;
        }
        AttachToButton(input, *button, soundId, info);
        return 1;
    }
    if (clip == nullptr) return 1;
    if (stream) return AddSoundStream(input, *clip, soundId, *sound, info.loopCount) ? 1 : 0;
    return clip->AddAudio(kAudioTypeEvent, static_cast<std::uint32_t>(soundId), &info) ? 1 : 0;
}

void RegisterSoundTags() {
    RegisterMmlTag(u"audio", ParseAudio);
    RegisterMmlTag(u"sound", ParseAudio);
}

}  // namespace quenvar
