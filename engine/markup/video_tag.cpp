// <Video>: the file is sniffed, its pictures imported (FLV as video tags, anything else
// through a frame source) and its sound track streamed from the frame where the video starts.
#include <memory>
#include <new>
#include <string>

#include "engine/core/compile_state.h"
#include "engine/core/files.h"
#include "engine/core/markup_reader.h"
#include "engine/core/media_type.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/import/image/image_file.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/mml_tag_registry.h"
#include "engine/markup/sound_tags.h"
#include "engine/markup/text_tags.h"
#include "engine/markup/video_tags.h"
#include "engine/movie/audio_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/video_frame_source.h"

namespace quenvar {
namespace {

// Opens, encodes and closes one source; false when it cannot be opened or encoded.
bool EncodeWith(MmlMediaInput& input, VideoFrameSource& source, const char16_t* path,
                bool& cutShort) {
    if (!source.Open(path)) return false;
    cutShort = source.CutShort();
    const int encoded = EncodeVideoFrames(input, source);
    source.Close();
    return encoded != 0;
}

// The sound track streamed from the target clip's current frame, unless the file has none;
// `cutShort` is set when the track ends before the file's header says. False when the compile
// must stop.
bool StreamSoundTrack(MmlMediaInput& input, const std::u16string& path, bool& cutShort) {
    std::unique_ptr<AudioBin> sound(new (std::nothrow) AudioBin);
    if (!sound) {
        input.ReportMessage(kMsgOutOfMemoryVideoAudio1);
        return false;
    }
    switch (sound->LoadFile(path.c_str())) {
        case kAudioLoadOk:
            break;
        case kAudioFlvWithoutAudio:
        case kAudioCannotOpen:
            input.ReportMessage(kMsgAudioTrackNotAvailable, path.c_str());
            return true;
        case kAudioUnsupported:
            input.ReportMessage(kMsgVideoUnknownAudio, path.c_str());
            return true;
        case kAudioMalformed:
            input.ReportMessage(kMsgBrokenAudio, path.c_str());
            return true;
        case kAudioEmptyFile:
            input.ReportMessage(kMsgEmptyAudio, path.c_str());
            return true;
        default:
            input.ReportMessage(kMsgOutOfMemoryVideoAudio2);
            return true;
    }
    cutShort = cutShort || sound->CutShort();
    ChooseSoundEncoding(
        input, *sound,
        {kMsgVideoRawNotSupported, kMsgVideoAdpcmNotSupported, kMsgVideoMp3NotSupported});
    std::int32_t id = kDrawInternalId;
    if (input.Dictionary()->AddBin(sound, 0, &id) != kAddBinAdded) {
        input.ReportMessage(kMsgOutOfMemoryVideoAudio2);
        return true;
    }
    MovieClipBin* clip = input.TargetClip();
    const auto* added = static_cast<const AudioBin*>(input.Dictionary()->FindBin(id));
    if (clip == nullptr || added == nullptr) return true;
    // Without an endless loop no stop script follows the stream.
    return AddSoundStream(input, *clip, id, *added, -1) != 0;
}

}  // namespace

int OpenVideoSource(MmlMediaInput& input, int mediaType, const char16_t* path, bool& cutShort) {
    // Sources are built and used inside one guard: nothing a decoder throws ends the compile.
    try {
        if (mediaType == MediaTypeGIF) {
            GifFrameSource source;
            return EncodeWith(input, source, path, cutShort) ? 1 : 0;
        }
        if (mediaType == MediaTypeAVI) {
            AviFrameSource source;
            if (EncodeWith(input, source, path, cutShort)) return 1;
        }
        QuickTimeFrameSource source;
        return EncodeWith(input, source, path, cutShort) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int ParseVideo(MmlMediaInput& input) {
    if (input.InButton()) {
        input.ReportMessage(kMsgVideoInButton);
        return 0;
    }
    MarkupReader& reader = input.Reader();
    const auto src = reader.GetAttributeTrimmed(u"src");
    if (!src || src->empty()) {
        input.ReportMessage(kMsgVideoSrcRequired);
        return 1;
    }
    std::u16string path;
    if (!input.State()->ResolvePath(src->c_str(), path, nullptr)) {
        input.ReportMessage(kMsgCouldNotAccess, src->c_str());
        return 1;
    }
    FileHandle file(FileOpenW(path.c_str(), u"rb"));
    if (!file) {
        input.ReportMessage(kMsgCouldNotOpen, path.c_str());
        return 1;
    }
    const auto encoding = reader.GetAttribute8(u"encoding");
    bool withSound = !(encoding && StrFindNoCaseA(encoding->c_str(), "noaudio") != nullptr);

    const int type = SniffMediaTypeFile(file.get(), MediaClassImage | MediaClassVideo);
    // The pictures and the sound track may both find the file cut: it is told once.
    bool cutShort = false;
    if (type == MediaTypeUnreadable) {
        input.ReportMessage(kMsgUnknownMediaType, path.c_str());
        return 1;
    }
    if (type == MediaTypeFLV) {
        if (!LoadVideoFlv(input, file.get(), path.c_str())) return 1;
        RequireFlashVersion6(input);
    } else {
        // Pictures have no sound track; a GIF is one.
        if (type > 0 && (type & MediaClassImage) != 0) withSound = false;
        file.reset();
        if (!OpenVideoSource(input, type, path.c_str(), cutShort)) {
            input.ReportMessage(kMsgUnknownMediaType, path.c_str());
            return 1;
        }
    }
    file.reset();
    if (withSound && !StreamSoundTrack(input, path, cutShort)) return 0;
    if (cutShort) input.ReportMessage(kMsgMediaCutShort, path.c_str());
    return 1;
}

void RegisterVideoTags() {
    RegisterMmlTag(u"video", ParseVideo);
}

}  // namespace quenvar
