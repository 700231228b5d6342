// FLV video into SWF video tags: one DefineVideoStream character for the stream and, per FLV
// video tag, a VideoFrame tag in the movie frame of its timestamp with a move record that
// shows that frame number.
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/markup_reader.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/tokenizer.h"
#include "engine/markup/flv_video_reader.h"
#include "engine/markup/image_tags.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/place_tags.h"
#include "engine/markup/sound_tags.h"
#include "engine/markup/video_tags.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/native_bin.h"

namespace quenvar {
namespace {

// Both codes are above what a one-byte tag header would suggest, because a SWF record header packs
// the code above a 6-bit length. With the length bits set to 0x3F, code 60 gives 0x0F3F, stored as
// 3F 0F, and code 61 gives 0x0F7F, stored as 7F 0F. Changing a code here means changing its header
// bytes below.
constexpr std::uint32_t kDefineVideoStreamTag = 60;
constexpr std::uint32_t kVideoFrameTag = 61;
// Long record headers: the tag code << 6 | 0x3F, little-endian.
constexpr std::uint8_t kDefineVideoStreamHeader[2] = {0x3F, 0x0F};
constexpr std::uint8_t kVideoFrameHeader[2] = {0x7F, 0x0F};
// 6 bytes of long record header, then a 10-byte body: id, frame count, width and height at 2 bytes
// apiece, one flags byte and one codec byte.
constexpr std::size_t kDefineVideoStreamBytes = 16;
// SWF numbers video frames in 16 bits.
constexpr std::uint32_t kMaxVideoFrames = 0xFFFF;

// Bits above the low 16 are dropped, so callers pass values that already fit.
void PutU16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
    PutU16(at, value & 0xFFFF);
    PutU16(at + 2, value >> 16);
}

// The stream and the frame characters made so far, discarded together when the import fails
// so that no frame tag names a stream that is not defined.
struct FlvStream {
    DictionaryEntry* entry = nullptr;
    std::vector<DictionaryEntry*> frames;
    // Stays -1 until the dictionary has given the stream character its id.
    std::int32_t id = -1;
    std::uint8_t codec = kFlvCodecH263;
    // This size stands when the first frame's data states none.
    std::uint32_t width = 160;
    std::uint32_t height = 120;
    // During the import this is the number of the next frame, counted from 0; after the loop it is
    // the total written into the stream definition.
    std::uint32_t frameCount = 0;

    void Discard(MovieDictionary& dictionary) {
        for (DictionaryEntry* frame : frames) dictionary.DiscardEntryBin(frame);
        dictionary.DiscardEntryBin(entry);
    }
};

// The VideoFrame tag of one FLV frame, referenced at the clip's cursor.
bool AddVideoFrame(MovieDictionary& dictionary, MovieClipBin& clip, FlvStream& stream,
                   std::span<const std::uint8_t> payload) {
    // 10 bytes precede the payload: 6 of header, 2 of stream id, 2 of frame number. The length
    // field counts what follows the header, so a payload of 100 bytes makes a tag of 110 with a
    // length of 104.
    std::vector<std::uint8_t> tag(10 + payload.size());
    tag[0] = kVideoFrameHeader[0];
    tag[1] = kVideoFrameHeader[1];
    PutU32(&tag[2], static_cast<std::uint32_t>(payload.size() + 4));
    PutU16(&tag[6], static_cast<std::uint32_t>(stream.id));
    PutU16(&tag[8], stream.frameCount);
    std::copy(payload.begin(), payload.end(), tag.begin() + 10);
    DictionaryEntry* entry = AddSwfTagCharacter(dictionary, tag, kVideoFrameTag, kDrawInternalId);
    if (entry == nullptr) return false;
    // Recorded before the references are made, so that a failure in AddRef still leaves the entry
    // where Discard finds it.
    stream.frames.push_back(entry);
    // The stream is defined before any of its frames.
    static_cast<NativeBin*>(entry->bin)->AddIdReference(static_cast<std::uint32_t>(stream.id));
    return clip.AddRef(kAtCursor, static_cast<std::uint32_t>(entry->bin->Id())) != 0;
}

// Replaces the placeholder bytes of the stream character, once the frame count is final. Width and
// height fit their 16-bit fields: the size readers yield at most 65535.
void WriteStreamDefinition(FlvStream& stream, double scale) {
    std::array<std::uint8_t, kDefineVideoStreamBytes> tag{};
    tag[0] = kDefineVideoStreamHeader[0];
    tag[1] = kDefineVideoStreamHeader[1];
    PutU32(&tag[2], kDefineVideoStreamBytes - 6);
    PutU16(&tag[6], static_cast<std::uint32_t>(stream.id));
    PutU16(&tag[8], stream.frameCount);
    PutU16(&tag[10], stream.width);
    PutU16(&tag[12], stream.height);
    tag[14] = 0;
    tag[15] = stream.codec;
    auto& native = static_cast<NativeBin&>(*stream.entry->bin);
    native.SetData(tag);
    Rect bounds;
    bounds.xmin = 0;
    bounds.ymin = 0;
    // The tag holds the size in pixels, the bounds hold it in scaled units: a width of 320 at a
    // scale of 20 gives an xmax of 6400.
    bounds.xmax = static_cast<std::int32_t>(std::lround(stream.width * scale));
    bounds.ymax = static_cast<std::int32_t>(std::lround(stream.height * scale));
    native.SetBounds(bounds);
}

}  // namespace

// Returns 1 once the video is placed and 0 otherwise. The order matters: reserve the stream's id,
// add the frames that name it, write the real definition, then go back to the starting frame and
// place the stream.
int LoadVideoFlv(MmlMediaInput& input, std::FILE* file, const char16_t* path) {
    FlvVideoReader reader(file);
    const int header = reader.ReadHeader();
    if (header < 0) {
        input.ReportMessage(kMsgErrorReading, path);
        return 0;
    }
    if (header == 0) {
        input.ReportMessage(kMsgVideoTrackNotAvailable, path);
        return 0;
    }
    // The frames and move records go to the target clip, while the stream character itself is
    // referenced from the root clip.
    MovieClipBin* clip = input.TargetClip();
    MovieClipBin* root = input.RootClip();
    if (clip == nullptr || root == nullptr) return 0;
    MovieDictionary& dictionary = *input.Dictionary();
    // Timestamps count from this frame, and the clip is returned to it on the exits after the loop
    // has begun.
    const std::uint32_t first = clip->CurrentFrame();
    const double frameMs = MovieFrameDurationMs(input);

    FlvStream stream;
    // Zero bytes that only reserve a dictionary id. The frame tags need that id at once, but the
    // frame count and picture size are known only later.
    const std::array<std::uint8_t, kDefineVideoStreamBytes> placeholder{};
    stream.entry = AddSwfTagCharacter(dictionary, placeholder, kDefineVideoStreamTag, -1);
    if (stream.entry == nullptr) {
        input.ReportMessage(kMsgOutOfMemoryLoadVideoFlv1);
        return 0;
    }
    stream.id = stream.entry->bin->Id();
    if (!root->AddRef(kAtCursor, static_cast<std::uint32_t>(stream.id))) {
        input.ReportMessage(kMsgOutOfMemoryLoadVideoFlv2);
        stream.Discard(dictionary);
        return 0;
    }
    std::uint32_t depth = 0;
    const auto depthText = input.Reader().GetAttribute8Trimmed(u"depth");
    // A missing or unreadable depth takes the clip's next one.
    if (!depthText || !ParseUIntA(depthText->c_str(), &depth)) depth = clip->NextDepth();

    // Undoes the import, reports the message and returns 0, so that the loop can leave with a
    // single return statement.
    const auto fail = [&](const MarkupMessage& message, auto... args) {
        stream.Discard(dictionary);
        clip->GotoFrameCreating(first, 1);
        input.ReportMessage(message, args...);
        return 0;
    };
    FlvVideoTag tag;
    for (;;) {
        const int read = reader.NextVideoTag(tag);
        if (read < 0) return fail(kMsgErrorReading, path);
        if (read == 0) break;
        // The 0.01 makes up for timestamps cut to whole milliseconds. At 24 frames a second a
        // frame lasts 41.67 ms: a stamp of 83 gives 1.992, lifted to 2.002, and so lands in frame
        // 2 instead of 1.
        const double at = std::floor(tag.timestampMs / frameMs + 0.01);
        // SWF counts video frames and timeline frames in 16 bits: the video ends there.
        if (stream.frameCount == kMaxVideoFrames || !(first + at < kMaxClipFrames)) {
            input.ReportMessage(kMsgVideoFrameLimit);
            break;
        }
        // The first frame settles the codec and picture size for the whole stream, since SWF
        // states them once in the definition.
        if (stream.frameCount == 0) {
            if (!IsSwfVideoCodec(tag.codec)) {
                return fail(kMsgVideoCodecNotSupported, static_cast<unsigned>(tag.codec), path);
            }
            stream.codec = tag.codec;
            // Read into locals, so that the default size is replaced only when the read succeeds.
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            if (ReadFlvPictureSize(tag.codec, tag.data, width, height)) {
                stream.width = width;
                stream.height = height;
            }
        }
        // The clip must move first, because AddVideoFrame adds its reference at the cursor.
        if (clip->GotoFrameCreating(first + static_cast<std::uint32_t>(at), 1) < 0 ||
            !AddVideoFrame(dictionary, *clip, stream, SwfVideoPayload(stream.codec, tag.data))) {
            return fail(kMsgErrorReading, path);
        }
        // Frame 0 gets no move record: the ParsePlace call at the end puts the stream on the
        // timeline. Later frames move that same depth and pass their frame number as the ratio, so
        // the third video tag has ratio 2.
        if (stream.frameCount > 0 &&
            !clip->AddPlace(kPlaceMove | kPlaceHasRatio, depth,
                            static_cast<std::uint32_t>(stream.id), nullptr, nullptr, nullptr,
                            nullptr, stream.frameCount, 0, nullptr)) {
            return fail(kMsgErrorReading, path);
        }
        // Raised only now, because the frame tag and the move record both carry this frame's own
        // number.
        ++stream.frameCount;
    }
    // Reached when the file holds no video data, or when the limit stopped the loop at its first
    // tag; the reserved stream character goes too.
    if (stream.frameCount == 0) {
        stream.Discard(dictionary);
        clip->GotoFrameCreating(first, 1);
        input.ReportMessage(kMsgVideoNoFrames, path);
        return 0;
    }
    WriteStreamDefinition(stream, input.UnitScale());
    // The placement belongs in the starting frame, ahead of the move records that depend on it.
    clip->GotoFrameCreating(first, 1);
    ParsePlace(input, stream.id,
               static_cast<std::int32_t>(std::min<std::uint32_t>(depth, 0x7FFFFFFF)), -1,
               kPlaceNoWrapper);
    return 1;
}

}  // namespace quenvar
