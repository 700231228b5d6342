// FFmpeg loaded on first use. The engine compiles against FFmpeg's headers but does not link its
// libraries: they and the hundred libraries they pull in would be loaded and bound at the start
// of every compile, including the many that import no sound or video. Every FFmpeg function the
// engine and the builder call is reached through the table below; the inline helpers of the
// headers (av_q2d, AVERROR...) are used directly.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/core/shared_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace quenvar {

// The libraries, in the order they are loaded (each one's dependencies first).
enum class FfmpegLib { avutil, swresample, swscale, avcodec, avformat, count };

// Every function used, one line each: the library that exports it and its name.
#define QV_FFMPEG_FUNCTIONS(X)                \
    X(avutil, av_log_set_level)               \
    X(avutil, av_dict_set)                    \
    X(avutil, av_dict_free)                   \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_channel_layout_default)      \
    X(avutil, av_channel_layout_uninit)       \
    X(avutil, av_rescale)                     \
    X(avutil, av_rescale_q)                   \
    X(avutil, av_rescale_rnd)                 \
    X(swresample, swr_alloc_set_opts2)        \
    X(swresample, swr_init)                   \
    X(swresample, swr_get_out_samples)        \
    X(swresample, swr_convert)                \
    X(swresample, swr_free)                   \
    X(swscale, sws_getCachedContext)          \
    X(swscale, sws_scale)                     \
    X(swscale, sws_freeContext)               \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_send_packet)           \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_flush_buffers)         \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_unref)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_parser_init)                \
    X(avcodec, av_parser_parse2)              \
    X(avcodec, av_parser_close)               \
    X(avformat, av_find_input_format)         \
    X(avformat, avformat_open_input)          \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_read_frame)                \
    X(avformat, av_seek_frame)                \
    X(avformat, avformat_close_input)

// The loaded libraries and a typed pointer to each function.
struct FfmpegLibrary {
#define QV_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
    QV_FFMPEG_FUNCTIONS(QV_FFMPEG_POINTER)
#undef QV_FFMPEG_POINTER
    std::array<SharedLibrary, static_cast<std::size_t>(FfmpegLib::count)> libraries;
};

using FfmpegSonames = std::array<std::string, static_cast<std::size_t>(FfmpegLib::count)>;

// The shared-object names of the FFmpeg the engine was compiled against.
FfmpegSonames InstalledFfmpegSonames();

// Loads the libraries of these names and resolves every function; null, with `error` saying
// which library or function is missing, when one is.
std::unique_ptr<const FfmpegLibrary> LoadFfmpeg(const FfmpegSonames& sonames, std::string& error);

// The installed FFmpeg, loaded by the first call (of any thread); null when it cannot be, and then
// the cause has been written once to standard error and is kept in FfmpegLoadError().
const FfmpegLibrary* Ffmpeg();
const std::string& FfmpegLoadError();

}  // namespace quenvar
