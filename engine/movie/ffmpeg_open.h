// How the engine opens movie files through FFmpeg, shared by the sound-track decoder and the
// video frame reader: the "file" protocol only, a fixed list of container demuxers (a sniffed
// kind forces its own), FFmpeg's log silenced, codecs on the calling thread. Nothing is thrown
// across the C interface; every failure is a null result, also when FFmpeg cannot be loaded.
#pragma once

#include <memory>

#include "engine/movie/ffmpeg_library.h"

namespace quenvar {

// FFmpeg objects are made only once it is loaded, so their deleters find it loaded.
struct FormatCloser {
    void operator()(AVFormatContext* context) const;
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const;
};
struct PacketFreer {
    void operator()(AVPacket* packet) const;
};
struct FrameFreer {
    void operator()(AVFrame* frame) const;
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// The container at the UTF-16 path with its stream information read; null when it cannot be
// opened by one of the allowed demuxers.
FormatContextPtr OpenMovieContainer(const FfmpegLibrary& ffmpeg, const char16_t* path);

// A decoder for the stream, opened with one codec thread; null when there is none.
CodecContextPtr OpenStreamDecoder(const FfmpegLibrary& ffmpeg, const AVStream& stream,
                                  const AVCodec& decoder);

}  // namespace quenvar
