/*
 * Decodes one sound track in two steps: opening picks the stream and sets up a decoder and a
 * resampler, then running pulls packets through both and hands interleaved PCM to the caller. The
 * resampler changes the sample format and the channels but keeps the track's rate. The format
 * callback sits between the steps, so the caller knows the format before the first byte. Inside, 1
 * means go on and a negative number means stop, while a flag set along the way turns a final
 * success into the cut-short result.
 */
#include "engine/movie/ffmpeg_audio.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/movie/ffmpeg_open.h"

namespace quenvar {
namespace {

// Longest silence put before a delayed track: one minute.
constexpr double kMaxLeadSeconds = 60.0;
// Output frames converted per call.
constexpr int kChunkFrames = 8192;

// swr_free wants the pointer's address and nulls it, which here touches only the parameter. A
// resampler exists only once FFmpeg is loaded, so Ffmpeg() is not null.
struct ResamplerFreer {
    void operator()(SwrContext* context) const { Ffmpeg()->swr_free(&context); }
};

// Serves one pass over one file: Open must have returned 1 before Run. The function table and the
// callback are held by reference and must outlive the decoder.
class TrackDecoder {
public:
    TrackDecoder(const FfmpegLibrary& ffmpeg, MovieAudioPersonality personality,
                 const std::function<int(std::span<const std::uint8_t>)>& samples)
        : ffmpeg_(ffmpeg), personality_(personality), samples_(samples) {}

    int Open(const char16_t* path, MovieAudioFormat& format);
    int Run();

private:
    int Deliver(const std::uint8_t* const* input, int frames);
    int Receive();

    const FfmpegLibrary& ffmpeg_;
    MovieAudioPersonality personality_;
    const std::function<int(std::span<const std::uint8_t>)>& samples_;
    FormatContextPtr container_;
    CodecContextPtr codec_;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    FramePtr frame_;
    std::vector<std::uint8_t> out_;
    int stream_ = -1;
    // The channels and sample format the resampler was set up to read.
    int inChannels_ = 0;
    int inFormat_ = -1;
    int outChannels_ = 0;
    int bytesPerSample_ = 2;
    // Silence owed before the first decoded sample, in output frames; it stays 0 for the AVI
    // personality.
    std::uint64_t leadFrames_ = 0;
    bool cutShort_ = false;
};

int TrackDecoder::Open(const char16_t* path, MovieAudioFormat& format) {
    container_ = OpenMovieContainer(ffmpeg_, path);
    if (!container_) return -1;
    AVFormatContext* raw = container_.get();
    const AVCodec* decoder = nullptr;
    stream_ = ffmpeg_.av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    // Only a missing track gets its own result; a track FFmpeg has no decoder for gives another
    // negative number and ends as -1.
    if (stream_ == AVERROR_STREAM_NOT_FOUND) return kMovieAudioNoTrack;
    if (stream_ < 0 || decoder == nullptr) return -1;
    const AVStream* stream = raw->streams[stream_];
    codec_ = OpenStreamDecoder(ffmpeg_, *stream, *decoder);
    if (!codec_) return -1;
    const int rate = codec_->sample_rate;
    const int channels = codec_->ch_layout.nb_channels;
    if (rate <= 0 || channels <= 0) return -1;

    // Mono stays mono, while six channels become two.
    outChannels_ = std::min(channels, 2);
    const bool keep8 =
        personality_ == MovieAudioPersonality::kAvi && codec_->sample_fmt == AV_SAMPLE_FMT_U8;
    bytesPerSample_ = keep8 ? 1 : 2;
    AVChannelLayout outLayout;
    ffmpeg_.av_channel_layout_default(&outLayout, outChannels_);
    SwrContext* resampler = nullptr;
    // Both rates are the same, so nothing is resampled in time: six planes of float at 48000 Hz
    // come out as interleaved 16-bit stereo at 48000 Hz.
    const int made = ffmpeg_.swr_alloc_set_opts2(
        &resampler, &outLayout, keep8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, rate,
        &codec_->ch_layout, codec_->sample_fmt, rate, 0, nullptr);
    ffmpeg_.av_channel_layout_uninit(&outLayout);
    // Owned before the checks, so that a failing swr_init still frees it.
    resampler_.reset(resampler);
    if (made < 0 || ffmpeg_.swr_init(resampler) < 0) return -1;
    inChannels_ = channels;
    inFormat_ = codec_->sample_fmt;
    frame_.reset(ffmpeg_.av_frame_alloc());
    if (!frame_) return -1;

    if (personality_ == MovieAudioPersonality::kQuickTime && stream->start_time != AV_NOPTS_VALUE &&
        stream->start_time > 0) {
        // The start counts ticks of the stream's time base: 45000 ticks of 1/90000 are 0.5 s,
        // which at 48000 Hz gives 24000 frames. A start at 90 s is held to 60.
        const double seconds =
            std::min(stream->start_time * av_q2d(stream->time_base), kMaxLeadSeconds);
        leadFrames_ = static_cast<std::uint64_t>(seconds * rate);
    }
    format.rate = static_cast<std::uint32_t>(rate);
    format.bits = keep8 ? 8 : 16;
    format.channels = static_cast<std::uint32_t>(outChannels_);
    return 1;
}

int TrackDecoder::Deliver(const std::uint8_t* const* input, int frames) {
    const int room = ffmpeg_.swr_get_out_samples(resampler_.get(), frames);
    if (room < 0) return -2;
    // The estimate covers these frames and what the resampler holds back. The floor of one chunk
    // keeps the buffer from being empty when Run flushes with no input; for 16-bit stereo it is
    // 8192 * 2 * 2 = 32768 bytes.
    out_.resize(static_cast<std::size_t>(std::max(room, kChunkFrames)) * outChannels_ *
                bytesPerSample_);
    std::uint8_t* output = out_.data();
    // The capacity is given in frames, not bytes: 32768 / 2 / 2 = 8192. Null input asks for the
    // samples still held.
    const int converted = ffmpeg_.swr_convert(
        resampler_.get(), &output, static_cast<int>(out_.size()) / outChannels_ / bytesPerSample_,
        const_cast<const std::uint8_t**>(input), frames);
    if (converted < 0) return -2;
    // No output yet is no failure, and the callback is spared an empty span.
    if (converted == 0) return 1;
    return samples_(std::span<const std::uint8_t>(
        out_.data(), static_cast<std::size_t>(converted) * outChannels_ * bytesPerSample_));
}

// Takes out every frame that is ready, since one packet can give none or several. Doing so after
// each accepted packet keeps the decoder free to take the next.
int TrackDecoder::Receive() {
    for (;;) {
        const int got = ffmpeg_.avcodec_receive_frame(codec_.get(), frame_.get());
        // EAGAIN asks for another packet and EOF follows the final flush; both mean that nothing
        // is left for now.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 1;
        if (got < 0) return -2;
        // The resampler reads the shape the track opened with; a frame of another shape (a
        // stream that changes its channels mid-way) would make it read channels the frame does
        // not have, so it is left out.
        const bool sameShape =
            frame_->ch_layout.nb_channels == inChannels_ && frame_->format == inFormat_;
        // With planar samples, data has room for only eight channel pointers; extended_data
        // reaches all of them.
        const int result = sameShape ? Deliver(frame_->extended_data, frame_->nb_samples) : 1;
        ffmpeg_.av_frame_unref(frame_.get());
        if (result < 0) return result;
    }
}

int TrackDecoder::Run() {
    // A delayed track starts with silence, so that it stays in step with the pictures.
    // It is handed on in chunks, as decoded samples are.
    if (leadFrames_ != 0) {
        const std::size_t frameBytes = static_cast<std::size_t>(outChannels_) * bytesPerSample_;
        // Unsigned 8-bit samples rest at 128, signed 16-bit ones at 0.
        const std::vector<std::uint8_t> silence(kChunkFrames * frameBytes,
                                                bytesPerSample_ == 1 ? 128 : 0);
        // 24000 frames go out as 8192, 8192 and 7616.
        for (std::uint64_t left = leadFrames_; left > 0;) {
            const auto frames = std::min<std::uint64_t>(left, kChunkFrames);
            const int result =
                samples_(std::span(silence).first(static_cast<std::size_t>(frames) * frameBytes));
            if (result < 0) return result;
            left -= frames;
        }
    }
    PacketPtr packet(ffmpeg_.av_packet_alloc());
    if (!packet) return -2;
    int read = 0;
    while ((read = ffmpeg_.av_read_frame(container_.get(), packet.get())) >= 0) {
        int result = 1;
        if (packet->stream_index == stream_) {
            // The demuxer marks a packet the file's end cut short; one that does not decode
            // ends nothing: what came before stays.
            const bool cut = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
            cutShort_ = cutShort_ || cut;
            // A packet the decoder refuses is skipped; the rest of the track still plays.
            if (ffmpeg_.avcodec_send_packet(codec_.get(), packet.get()) >= 0) result = Receive();
            if (cut && result == -2) result = 1;
        }
        // Each packet read holds a reference, also those of other streams, so it is dropped before
        // any return.
        ffmpeg_.av_packet_unref(packet.get());
        if (result < 0) return result;
    }
    if (read != AVERROR_EOF) cutShort_ = true;
    // A null packet switches the decoder to draining: frames it held back come out, then EOF.
    ffmpeg_.avcodec_send_packet(codec_.get(), nullptr);
    if (const int result = Receive(); result < 0) return result;
    // What the resampler still holds.
    const int result = Deliver(nullptr, 0);
    // A failure outranks the cut-short mark, which replaces only a success.
    return result < 0 || !cutShort_ ? result : kMovieAudioCutShort;
}

}  // namespace

int DecodeMovieAudio(const char16_t* path, MovieAudioPersonality personality,
                     const std::function<int(const MovieAudioFormat&)>& start,
                     const std::function<int(std::span<const std::uint8_t>)>& samples) {
    const FfmpegLibrary* ffmpeg = Ffmpeg();
    if (ffmpeg == nullptr) return -1;
    TrackDecoder decoder(*ffmpeg, personality, samples);
    MovieAudioFormat format;
    // A failed open returns before either callback has been called.
    if (const int opened = decoder.Open(path, format); opened < 0) return opened;
    if (const int result = start(format); result < 0) return result;
    return decoder.Run();
}

}  // namespace quenvar
