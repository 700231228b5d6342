// The video track of a movie file (AVI, QuickTime/MP4, Matroska, MPEG, ASF) decoded through
// FFmpeg into 24-bit RGB bitmaps, opened under the same rules as the sound tracks
// (ffmpeg_open.h).
#pragma once

#include <cstdint>
#include <memory>

namespace quenvar {

class BitmapBin;

struct MovieVideoInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Frames the container states; 0 when it states none.
    std::int64_t frameCount = 0;
    // Length of the track in microseconds; 0 when unknown.
    std::int64_t durationUs = 0;
    // Average frame rate as a fraction; 0/1 when unknown.
    std::int64_t rateNum = 0;
    std::int64_t rateDen = 1;
};

// What a look-up found at a time.
struct MovieVideoFrame {
    // The bitmap of the frame (only when asked for one).
    std::unique_ptr<BitmapBin> bitmap;
    // A frame shows at the time: false when the decodable part of the track ends before it.
    bool covers = false;
};

class MovieVideoReader {
public:
    MovieVideoReader();
    ~MovieVideoReader();
    MovieVideoReader(const MovieVideoReader&) = delete;
    MovieVideoReader& operator=(const MovieVideoReader&) = delete;

    // Opens the file's best video track; false when there is none or it has no usable size.
    bool Open(const char16_t* path);
    void Close();
    bool IsOpen() const;
    const MovieVideoInfo& Info() const { return info_; }

    // The frame showing `timeUs` after the track's first frame. Looking back, or far ahead, seeks
    // to the key frame before the time and decodes forward; a time just ahead decodes forward
    // from the last frame, so reading a track in order decodes each frame once.
    MovieVideoFrame FrameAt(std::int64_t timeUs, bool withBitmap);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    MovieVideoInfo info_;
};

}  // namespace quenvar
