/*
 * Opens a movie file and its stream decoders under fixed limits, and supplies the deleters that
 * give FFmpeg's objects back. A container is opened in two stages, first the header with a forced
 * or probed demuxer, then the stream information; a decoder is then built from one stream's
 * parameters. Objects go into owning pointers as soon as they exist, so early returns need no
 * cleanup of their own.
 */
#include "engine/movie/ffmpeg_open.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "engine/core/code_pages.h"
#include "engine/core/media_type.h"

namespace quenvar {
namespace {

// Containers movies are read from; playlists and network formats are not among them.
constexpr char kDemuxers[] =
    "avi,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mpeg,mpegts,asf,wav,mp3,ogg,flac,aac";

// The log level belongs to the whole process, so setting it once is enough.
void SilenceLog(const FfmpegLibrary& ffmpeg) {
    static std::once_flag once;
    std::call_once(once, [&] { ffmpeg.av_log_set_level(AV_LOG_QUIET); });
}

std::string FileUrl(const char16_t* path) {
    // With the prefix, a name such as "a:b.avi" is not read as protocol "a".
    return "file:" + PathToBytes(path);
}

// The demuxer of a kind the first bytes show, so that a file cannot pass for another format;
// null leaves the choice to FFmpeg's probe among the allowed ones.
const AVInputFormat* SniffedDemuxer(const FfmpegLibrary& ffmpeg, const char16_t* path) {
    const char* name = nullptr;
    switch (SniffMediaTypeW(path, MediaClassVideo)) {
        case MediaTypeAVI:
            name = "avi";
            break;
        case MediaTypeQuickTime:
            name = "mov";
            break;
        case MediaTypeASF:
            name = "asf";
            break;
        case MediaTypeMPEG:
            name = "mpeg";
            break;
        default:
            return nullptr;
    }
    // Also null when this FFmpeg has no demuxer of that name, which again leaves the choice to the
    // probe.
    return ffmpeg.av_find_input_format(name);
}

}  // namespace

void FormatCloser::operator()(AVFormatContext* context) const {
    Ffmpeg()->avformat_close_input(&context);
}

void CodecFreer::operator()(AVCodecContext* context) const {
    Ffmpeg()->avcodec_free_context(&context);
}

void PacketFreer::operator()(AVPacket* packet) const {
    Ffmpeg()->av_packet_free(&packet);
}

void FrameFreer::operator()(AVFrame* frame) const {
    Ffmpeg()->av_frame_free(&frame);
}

FormatContextPtr OpenMovieContainer(const FfmpegLibrary& ffmpeg, const char16_t* path) {
    SilenceLog(ffmpeg);
    AVDictionary* options = nullptr;
    ffmpeg.av_dict_set(&options, "protocol_whitelist", "file", 0);
    ffmpeg.av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    AVFormatContext* raw = nullptr;
    const std::string url = FileUrl(path);
    const int opened =
        ffmpeg.avformat_open_input(&raw, url.c_str(), SniffedDemuxer(ffmpeg, path), &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    ffmpeg.av_dict_free(&options);
    // On failure FFmpeg has already freed the context, so there is nothing to own yet.
    if (opened < 0) return nullptr;
    FormatContextPtr container(raw);
    if (ffmpeg.avformat_find_stream_info(raw, nullptr) < 0) return nullptr;
    return container;
}

CodecContextPtr OpenStreamDecoder(const FfmpegLibrary& ffmpeg, const AVStream& stream,
                                  const AVCodec& decoder) {
    CodecContextPtr codec(ffmpeg.avcodec_alloc_context3(&decoder));
    if (!codec || ffmpeg.avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0) {
        return nullptr;
    }
    // Must come before avcodec_open2, which sets up the codec's threads.
    codec->thread_count = 1;
    if (ffmpeg.avcodec_open2(codec.get(), &decoder, nullptr) < 0) return nullptr;
    return codec;
}

}  // namespace quenvar
