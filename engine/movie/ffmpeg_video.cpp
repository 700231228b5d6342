#include "engine/movie/ffmpeg_video.h"

#include <algorithm>
#include <vector>

#include "engine/core/memory.h"
#include "engine/import/image/bitmap_pixels.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/ffmpeg_open.h"

namespace quenvar {
namespace {

constexpr AVRational kMicroseconds{1, 1000000};
// A time this close after a frame's start still counts as inside that frame: container time
// bases round frame starts to their own ticks.
constexpr std::int64_t kToleranceUs = 500;
// Times further ahead than this seek rather than decode every frame in between.
constexpr std::int64_t kForwardDecodeUs = 2000000;
// The scaler's vector code converts rows in whole groups of pixels and stores past the end of a
// row, the last one included (up to 48 bytes with FFmpeg 5 on x86): it writes into a scratch
// picture of whole 64-pixel groups with room after it, never into the bitmap itself.
constexpr std::uint32_t kScalerGroupPixels = 64;
constexpr std::size_t kScalerTailBytes = 256;

struct ScalerFreer {
    void operator()(SwsContext* context) const { Ffmpeg()->sws_freeContext(context); }
};

}  // namespace

struct MovieVideoReader::Decoder {
    explicit Decoder(const FfmpegLibrary& library) : ffmpeg(library) {}

    const FfmpegLibrary& ffmpeg;
    FormatContextPtr container;
    CodecContextPtr codec;
    int stream = -1;
    AVRational timeBase{1, 1};
    std::int64_t startPts = 0;
    std::int64_t frameUs = 40000;  // the nominal frame duration
    PacketPtr packet;
    // The last frame at or before the time asked for, and the one after it when read already.
    FramePtr current;
    FramePtr next;
    std::int64_t currentUs = 0;
    std::int64_t nextUs = 0;
    bool positioned = false;
    bool drained = false;
    bool flushed = false;
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    std::vector<std::uint8_t> scaled;

    std::int64_t TimeOf(const AVFrame& frame) const {
        std::int64_t pts = frame.best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = frame.pts;
        if (pts == AV_NOPTS_VALUE) return currentUs + frameUs;
        return ffmpeg.av_rescale_q(pts - startPts, timeBase, kMicroseconds);
    }

    // The next decoded frame into `into`: 1, or 0 at the end of what can be decoded.
    int ReadFrame(FramePtr& into) {
        if (!into) into.reset(ffmpeg.av_frame_alloc());
        if (!into) return 0;
        for (;;) {
            const int got = ffmpeg.avcodec_receive_frame(codec.get(), into.get());
            if (got >= 0) return 1;
            if (got != AVERROR(EAGAIN) || flushed) return 0;
            // Packets of other streams are skipped; a packet the decoder refuses too.
            int read = 0;
            while ((read = ffmpeg.av_read_frame(container.get(), packet.get())) >= 0) {
                const bool ours = packet->stream_index == stream;
                const bool taken =
                    ours && ffmpeg.avcodec_send_packet(codec.get(), packet.get()) >= 0;
                ffmpeg.av_packet_unref(packet.get());
                if (taken) break;
            }
            if (read < 0) {
                ffmpeg.avcodec_send_packet(codec.get(), nullptr);
                flushed = true;
            }
        }
    }

    void Seek(std::int64_t timeUs) {
        const std::int64_t target = startPts + ffmpeg.av_rescale_q(timeUs, kMicroseconds, timeBase);
        if (ffmpeg.av_seek_frame(container.get(), stream, target, AVSEEK_FLAG_BACKWARD) < 0) {
            ffmpeg.av_seek_frame(container.get(), stream, startPts, AVSEEK_FLAG_BACKWARD);
        }
        ffmpeg.avcodec_flush_buffers(codec.get());
        current.reset();
        next.reset();
        drained = false;
        flushed = false;
        positioned = true;
    }
};

MovieVideoReader::MovieVideoReader() = default;
MovieVideoReader::~MovieVideoReader() = default;

bool MovieVideoReader::IsOpen() const {
    return decoder_ != nullptr;
}

void MovieVideoReader::Close() {
    decoder_.reset();
    info_ = {};
}

bool MovieVideoReader::Open(const char16_t* path) {
    Close();
    const FfmpegLibrary* ffmpeg = Ffmpeg();
    if (ffmpeg == nullptr) return false;
    auto decoder = std::make_unique<Decoder>(*ffmpeg);
    decoder->container = OpenMovieContainer(*ffmpeg, path);
    if (!decoder->container) return false;
    AVFormatContext* container = decoder->container.get();
    const AVCodec* codec = nullptr;
    decoder->stream = ffmpeg->av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (decoder->stream < 0 || codec == nullptr) return false;
    const AVStream& stream = *container->streams[decoder->stream];
    decoder->codec = OpenStreamDecoder(*ffmpeg, stream, *codec);
    decoder->packet.reset(ffmpeg->av_packet_alloc());
    if (!decoder->codec || !decoder->packet) return false;
    const int width = decoder->codec->width;
    const int height = decoder->codec->height;
    if (width <= 0 || height <= 0 ||
        CheckBitmapSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)) !=
            1) {
        return false;
    }
    if (stream.time_base.num <= 0 || stream.time_base.den <= 0) return false;
    decoder->timeBase = stream.time_base;
    decoder->startPts = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;

    MovieVideoInfo info;
    info.width = static_cast<std::uint32_t>(width);
    info.height = static_cast<std::uint32_t>(height);
    info.frameCount = std::max<std::int64_t>(stream.nb_frames, 0);
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        info.durationUs = ffmpeg->av_rescale_q(stream.duration, stream.time_base, kMicroseconds);
    } else if (container->duration != AV_NOPTS_VALUE && container->duration > 0) {
        info.durationUs = ffmpeg->av_rescale_q(container->duration, AV_TIME_BASE_Q, kMicroseconds);
    }
    AVRational rate = stream.avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream.r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        info.rateNum = rate.num;
        info.rateDen = rate.den;
        decoder->frameUs =
            std::max<std::int64_t>(ffmpeg->av_rescale(1000000, rate.den, rate.num), 1);
    }
    info_ = info;
    decoder_ = std::move(decoder);
    // The first packets carry what later frames depend on (the palette of an 8-bit AVI, which
    // the decoder keeps): they are decoded before any seek could skip them.
    FrameAt(0, false);
    return true;
}

MovieVideoFrame MovieVideoReader::FrameAt(std::int64_t timeUs, bool withBitmap) {
    MovieVideoFrame result;
    if (!decoder_) return result;
    Decoder& d = *decoder_;
    const std::int64_t reached = d.next ? d.nextUs : d.current ? d.currentUs : 0;
    // A fresh file is read from its start without a seek, which would drop the packets the
    // stream probe kept (and the palette the first of them carries).
    if (!d.positioned && timeUs <= kForwardDecodeUs) d.positioned = true;
    if (!d.positioned || (d.current && timeUs < d.currentUs) ||
        (!d.current && d.next && timeUs < d.nextUs) || timeUs > reached + kForwardDecodeUs) {
        d.Seek(timeUs);
    }
    for (;;) {
        if (d.next) {
            if (d.nextUs > timeUs + kToleranceUs) break;
            d.current = std::move(d.next);
            d.currentUs = d.nextUs;
            continue;
        }
        if (d.drained || !d.ReadFrame(d.next)) {
            d.drained = true;
            d.next.reset();
            break;
        }
        d.nextUs = d.TimeOf(*d.next);
    }
    // Before the first frame the first frame shows.
    const AVFrame* shown = d.current ? d.current.get() : d.next.get();
    if (shown == nullptr) return result;
    if (d.current && !d.next) {
        const std::int64_t length =
            d.current->pkt_duration > 0
                ? d.ffmpeg.av_rescale_q(d.current->pkt_duration, d.timeBase, kMicroseconds)
                : d.frameUs;
        result.covers = timeUs < d.currentUs + std::max(length, d.frameUs);
    } else {
        result.covers = true;
    }
    if (!withBitmap || !result.covers) return result;

    auto bitmap = std::make_unique<BitmapBin>();
    BitmapPixels& pixels = bitmap->Pixels();
    if (shown->width <= 0 || shown->height <= 0 ||
        !pixels.AllocPixels(info_.width, info_.height, false)) {
        return result;
    }
    d.scaler.reset(d.ffmpeg.sws_getCachedContext(
        d.scaler.release(), shown->width, shown->height, static_cast<AVPixelFormat>(shown->format),
        static_cast<int>(info_.width), static_cast<int>(info_.height), AV_PIX_FMT_RGB24,
        SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!d.scaler) return result;
    // The size was checked on open: these products stay far below the int range.
    const std::size_t groups = (info_.width + kScalerGroupPixels - 1) / kScalerGroupPixels;
    const std::size_t scaledStride = groups * kScalerGroupPixels * 3;
    d.scaled.resize(scaledStride * info_.height + kScalerTailBytes);
    std::uint8_t* rows[4] = {d.scaled.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(scaledStride), 0, 0, 0};
    if (d.ffmpeg.sws_scale(d.scaler.get(), shown->data, shown->linesize, 0, shown->height, rows,
                           strides) != static_cast<int>(info_.height)) {
        return result;
    }
    for (std::uint32_t row = 0; row < info_.height; ++row) {
        MemCopy(pixels.Rows() + row * pixels.Stride(), d.scaled.data() + row * scaledStride,
                std::size_t{info_.width} * 3);
    }
    result.bitmap = std::move(bitmap);
    return result;
}

}  // namespace quenvar
