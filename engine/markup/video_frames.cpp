// A decoded video laid on the target clip's timeline: the source is sampled at its own frame
// rate (or the one `framerate` asks for), each movie frame that shows a new source frame gets a
// bitmap and a shape showing it, and the shape replaces the one before at the same depth.
//
// Each bitmap is prepared and encoded as soon as it is taken (JPEG with the standard tables, or
// zlib for "lossless") and keeps only that data, which the writer copies: a long video never
// holds its pixels until output.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/core/byte_buffer.h"
#include "engine/core/compile_state.h"
#include "engine/core/formatter.h"
#include "engine/core/markup_reader.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/strings.h"
#include "engine/core/variable_store.h"
#include "engine/markup/image_tags.h"
#include "engine/markup/markup_messages.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/place_tags.h"
#include "engine/markup/sound_tags.h"
#include "engine/markup/video_tags.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/video_frame_source.h"

namespace quenvar {
namespace {

// Most movie frames of decoded video one tag adds.
constexpr double kMaxVideoFrames = 16000.0;
constexpr int kZlibLevel = 6;
// Rounding noise of the sample times, below which a time counts as on a millisecond.
constexpr double kSampleSlackMs = 1e-6;

// The rate the source is sampled at: its own, or `framerate` lowered to the movie's rate; a
// movie without a rate takes the one given.
double SamplingRate(MmlMediaInput& input, double sourceRate) {
    double given = 0.0;
    if (ReadDoubleAttribute(input.Reader(), u"framerate", given) != 1) return sourceRate;
    VariableStore& variables = input.State()->Variables();
    double movieRate = 0.0;
    if (variables.GetNumber(u"media.framerate", movieRate) && std::isfinite(movieRate)) {
        return std::min(given, movieRate);
    }
    std::array<char16_t, 64> text{};
    if (std::fabs(given) < 0.0001) {
        variables.SetText(u"media.framerate", u"0");
    } else {
        SPrintfW(text, u"%.16g", given);
        variables.SetText(u"media.framerate", text.data());
    }
    return given;
}

struct FrameEncoding {
    BitmapParams params;
    bool memoryMode = false;
};

// Parameters every frame's bitmap gets, and whether each bitmap is freed once the next shows.
FrameEncoding ReadFrameEncoding(MmlMediaInput& input, std::uint32_t width, std::uint32_t height,
                                std::uint32_t resampleWidth, std::uint32_t resampleHeight) {
    FrameEncoding result;
    BitmapParams& params = result.params;
    params.fxSmooth = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(FlooredSetting(input, u"system.ImageSmooth", 0), 0, 0x7FFFFFFF));
    params.encodeFlags = kEncodeJpeg;
    params.encodeQuality = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(FlooredSetting(input, u"system.ImageEncodeQuality", 0), 0, 100));
    params.fxResizeMethod =
        static_cast<std::int32_t>(FlooredSetting(input, u"system.ImageResampleMethod", 0));
    params.fxResizeWidth = resampleWidth == width ? 0 : resampleWidth;
    params.fxResizeHeight = resampleHeight == height ? 0 : resampleHeight;
    const bool root = input.TargetClip() == input.RootClip();
    result.memoryMode = root;
    const auto encoding = input.Reader().GetAttribute8(u"encoding");
    if (!encoding) return result;
    if (StrFindNoCaseA(encoding->c_str(), "memory") != nullptr && !root) {
        input.ReportMessage(kMsgVideoMemoryInClip);
        result.memoryMode = false;
    }
    if (const char* video = StrFindNoCaseA(encoding->c_str(), "video(")) {
        const char* level = video + 6;
        if (StrFindNoCaseA(level, "verylow") == level) {
            params.encodeQuality = 20;
        } else if (StrFindNoCaseA(level, "low") == level) {
            params.encodeQuality = 45;
        } else if (StrFindNoCaseA(level, "med") == level) {
            params.encodeQuality = 65;
        } else if (StrFindNoCaseA(level, "lossless") == level) {
            params.encodeFlags = kEncodeLossless;
            params.encodeQuality = 100;
        } else {
            params.encodeQuality = 85;
        }
    }
    return result;
}

// Applies the effects and replaces the pixels by their encoding, which the bitmap keeps as its
// source for the writer to copy. False when a step fails.
bool EncodeFrameBitmap(BitmapBin& bitmap, const BitmapParams& params) {
    if (!bitmap.SetParams(nullptr, params) || bitmap.Prepare() < 0) return false;
    BitmapPixels& pixels = bitmap.Pixels();
    if ((params.encodeFlags & kEncodeLossless) != 0) {
        ByteBuffer body;
        std::uint8_t format = 0;
        std::uint32_t tableSize = 0;
        if (!bitmap.EncodeLossless(body, kZlibLevel, format, tableSize, false) ||
            pixels.AdoptZlibData(bitmap.Width(), bitmap.Height(), false, format, tableSize,
                                 {body.Data(), body.UsedSize()}) != kImageOk) {
            return false;
        }
    } else {
        ByteBuffer tables;
        ByteBuffer image;
        const auto quality = static_cast<int>(params.encodeQuality & 0xFF);
        if (!bitmap.EncodeJpegWithTables(&tables, &image, params.encodeQuality, false) ||
            pixels.AdoptJpegData({tables.Data(), tables.UsedSize()}, quality, false,
                                 {image.Data(), image.UsedSize()}, {}) != kImageOk) {
            return false;
        }
    }
    BitmapParams kept = params;
    kept.encodeFlags |= kEncodeKeepSource;
    return bitmap.SetParams(nullptr, kept) != 0;
}

}  // namespace

int EncodeVideoFrames(MmlMediaInput& input, VideoFrameSource& source) {
    MovieClipBin* clip = input.TargetClip();
    if (clip == nullptr) return 0;
    MovieDictionary& dictionary = *input.Dictionary();
    const std::uint32_t first = clip->CurrentFrame();
    const auto backToFirst = [&] { clip->GotoFrameCreating(first, 1); };

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!source.GetSize(width, height) || width == 0 || height == 0) {
        backToFirst();
        return 0;
    }
    MarkupReader& reader = input.Reader();
    std::uint32_t resampleWidth = 0;
    std::uint32_t resampleHeight = 0;
    ReadResampleAttribute(reader, width, height, resampleWidth, resampleHeight);
    const double scale = input.UnitScale();
    std::int32_t displayWidth = 0;
    std::int32_t displayHeight = 0;
    ReadImageSizeAttribute(reader, width, height, scale, displayWidth, displayHeight);

    std::uint32_t durationMs = 0;
    double sourceRate = 0.0;
    source.GetInfo(nullptr, &durationMs, &sourceRate);
    const double samplingRate = SamplingRate(input, sourceRate);
    if (!(samplingRate > 0.0) || !std::isfinite(samplingRate)) {
        backToFirst();
        return 0;
    }
    const double frameMs = MovieFrameDurationMs(input);
    double duration = durationMs;
    if (duration / frameMs >= kMaxVideoFrames) {
        input.ReportMessage(kMsgVideoFrameLimit);
        duration = std::floor(frameMs * kMaxVideoFrames);
    }
    const FrameEncoding encoding =
        ReadFrameEncoding(input, width, height, resampleWidth, resampleHeight);
    const auto bitmapWidth = static_cast<std::int32_t>(std::floor(resampleWidth * scale));
    const auto bitmapHeight = static_cast<std::int32_t>(std::floor(resampleHeight * scale));

    const double step = 1000.0 / samplingRate;
    const auto movieFrame = [&](double t) { return std::floor(t / frameMs + 0.01); };
    double shownFrame = -1.0;
    std::int32_t shownSource = -1;
    std::int32_t shownBitmap = -1;
    std::int64_t templateIndex = -1;
    double t = 0.0;
    for (std::int64_t k = 0; (t = static_cast<double>(k) * step) < duration; ++k) {
        const double frame = movieFrame(t);
        if (frame == shownFrame) {
            // Samples that fall into a filled movie frame add nothing: skip to the first sample
            // of the next frame, so that a high sampling rate costs no idle steps.
            const auto next =
                static_cast<std::int64_t>(std::ceil(((shownFrame + 1.0 - 0.01) * frameMs) / step));
            k = std::max(k, next - 1);
            continue;
        }
        if (!(first + frame < kMaxClipFrames)) break;
        // The source is asked at the first whole millisecond of the sample: a sample on the
        // start of a frame (k x 1000 / 30 ms) cut down to whole milliseconds would land in the
        // frame before, which then shows twice while its successor is never shown.
        const auto sourceTime =
            static_cast<std::uint32_t>(std::min(std::ceil(t - kSampleSlackMs), duration - 1.0));
        const std::int32_t sourceFrame = source.MsToFrameExact(sourceTime);
        if (sourceFrame == shownSource) continue;
        std::unique_ptr<BitmapBin> bitmap = source.GrabFrameAt(sourceTime);
        if (!bitmap || !EncodeFrameBitmap(*bitmap, encoding.params)) break;
        std::int32_t bitmapId = -1;
        if (dictionary.AddBin(bitmap, 0, &bitmapId) != kAddBinAdded) break;
        DictionaryEntry* shapeEntry = nullptr;
        const std::int32_t shapeId = MakeImageShape(input, bitmapId, displayWidth, displayHeight,
                                                    bitmapWidth, bitmapHeight, &shapeEntry);
        if (shapeId < 0) {
            backToFirst();
            return 0;
        }
        if (templateIndex < 0) {
            // The first picture is placed with the tag's own attributes; its record is the
            // template of every replacement.
            ParsePlace(input, shapeId, -1, -1, kPlaceNoSizeFit | kPlaceNoWrapper);
            const ControlRecord* placed = clip->GetLastInserted();
            if (placed == nullptr || placed->type != ControlType::kPlace ||
                placed->characterId != static_cast<std::uint32_t>(shapeId)) {
                break;
            }
            templateIndex = static_cast<std::int64_t>(clip->Cursor()) - 1;
        } else {
            if (clip->GotoFrameCreating(first + static_cast<std::uint32_t>(frame), 1) < 0 ||
                !clip->AddRecordCopy(clip->Records()[static_cast<std::size_t>(templateIndex)])) {
                break;
            }
            ControlRecord& replacement = *clip->GetLastInserted();
            replacement.characterId = static_cast<std::uint32_t>(shapeId);
            replacement.character = shapeEntry != nullptr ? shapeEntry->bin : nullptr;
            replacement.placeFlags |= kPlaceMove | kPlaceHasCharacter;
            if (encoding.memoryMode && !AddFreeCharacter(input, *clip, shownBitmap)) break;
        }
        shownFrame = frame;
        shownSource = sourceFrame;
        shownBitmap = bitmapId;
    }
    // The timeline lasts as long as the video (up to the cut), also when its last pictures
    // repeat.
    const double last = std::min(movieFrame(std::min(t, duration)),
                                 static_cast<double>(kMaxClipFrames - 1 - first));
    if (last >= 0) clip->GotoFrameCreating(first + static_cast<std::uint32_t>(last), 1);
    backToFirst();
    return 1;
}

}  // namespace quenvar
