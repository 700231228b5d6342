// How the engine opens movie files through FFmpeg, shared by the sound-track decoder and the
// video frame reader: the "file" protocol only, a fixed list of container demuxers (a sniffed
// kind forces its own), FFmpeg's log silenced, codecs on the calling thread. Nothing is thrown
// across the C interface; every failure is a null result.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace quenvar {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// The container at the UTF-16 path with its stream information read; null when it cannot be
// opened by one of the allowed demuxers.
FormatContextPtr OpenMovieContainer(const char16_t* path);

// A decoder for the stream, opened with one codec thread; null when there is none.
CodecContextPtr OpenStreamDecoder(const AVStream& stream, const AVCodec& decoder);

}  // namespace quenvar
