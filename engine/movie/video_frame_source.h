// Frame sources: a video file opened once and handed out frame by frame as 24-bit RGB bitmaps,
// with the timing that lays the frames on a timeline. Three kinds exist: the AVI source (sample
// timing from the stream's rate), the QuickTime source (any movie FFmpeg reads, timed by its
// duration) and the animated-GIF source on the engine's own GIF decoder. Times are
// milliseconds from the start of the video; frames count from 0.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/import/image/gif_decoder.h"
#include "engine/movie/ffmpeg_video.h"

namespace quenvar {

class BitmapBin;

class VideoFrameSource {
public:
    VideoFrameSource() = default;
    virtual ~VideoFrameSource() = default;
    VideoFrameSource(const VideoFrameSource&) = delete;
    VideoFrameSource& operator=(const VideoFrameSource&) = delete;

    // 1 with the size; 0 when it cannot be found. Without a known size frame 0 is decoded.
    virtual int GetSize(std::uint32_t& width, std::uint32_t& height);
    // Frame count, duration (ms) and frame rate; each pointer may be null.
    void GetInfo(std::uint32_t* frameCount, std::uint32_t* durationMs, double* frameRate) const;
    std::uint32_t FrameIntervalMs() const { return frameIntervalMs_; }
    // The open file ends before its header says: the frames before the cut are handed out.
    bool CutShort() const { return cutShort_; }

    // The end time up to which frames can be decoded: the duration when its last millisecond
    // decodes, else the start of the last decodable frame + 1; 0 when not even frame 0 decodes.
    virtual std::uint32_t LastDecodableTime(std::uint32_t duration);
    virtual std::int32_t MsToFrame(std::uint32_t time) = 0;
    virtual std::int64_t FrameToMs(std::int32_t index) = 0;
    // The frame showing at the time, and the start time of a frame.
    virtual std::int32_t MsToFrameExact(std::uint32_t time) { return MsToFrame(time); }
    virtual std::int64_t FrameToMsExact(std::int32_t index) { return FrameToMs(index); }

    // 1 opened, 0 failed. Always closes first.
    virtual int Open(const char16_t* path) = 0;
    // Releases the video; it can be opened again.
    virtual void Close() = 0;
    // A new bitmap of the frame, or null.
    virtual std::unique_ptr<BitmapBin> GrabFrame(std::int32_t index) = 0;
    virtual std::unique_ptr<BitmapBin> GrabFrameAt(std::uint32_t time) = 0;
    virtual bool IsDecodableAt(std::uint32_t time) = 0;
    virtual bool IsInRange(std::uint32_t time) = 0;

protected:
    // Limits the duration and frame count to what decodes; false when nothing does.
    bool ApplyDecodableEnd();
    void ResetTiming();

    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t frameCount_ = 0;
    std::uint32_t durationMs_ = 0;
    double frameRate_ = 0.0;
    std::uint32_t frameIntervalMs_ = 0;
    bool cutShort_ = false;
};

// Any movie FFmpeg reads, timed by its duration: frame = time / duration x frame count.
class QuickTimeFrameSource : public VideoFrameSource {
public:
    ~QuickTimeFrameSource() override;
    std::int32_t MsToFrame(std::uint32_t time) override;
    std::int64_t FrameToMs(std::int32_t index) override;
    int Open(const char16_t* path) override;
    void Close() override;
    std::unique_ptr<BitmapBin> GrabFrame(std::int32_t index) override;
    std::unique_ptr<BitmapBin> GrabFrameAt(std::uint32_t time) override;
    bool IsDecodableAt(std::uint32_t time) override;
    bool IsInRange(std::uint32_t time) override;

private:
    std::mutex mutex_;
    MovieVideoReader reader_;
};

// An AVI file timed by its stream's sample rate: frame n starts at n x scale / rate.
class AviFrameSource : public VideoFrameSource {
public:
    ~AviFrameSource() override;
    std::int32_t MsToFrame(std::uint32_t time) override;
    std::int64_t FrameToMs(std::int32_t index) override;
    int Open(const char16_t* path) override;
    void Close() override;
    std::unique_ptr<BitmapBin> GrabFrame(std::int32_t index) override;
    std::unique_ptr<BitmapBin> GrabFrameAt(std::uint32_t time) override;
    bool IsDecodableAt(std::uint32_t time) override;
    bool IsInRange(std::uint32_t time) override;

private:
    std::int64_t FrameStartUs(std::int64_t index) const;
    MovieVideoFrame Fetch(std::int32_t index, bool withBitmap);

    std::mutex mutex_;
    MovieVideoReader reader_;
    std::int64_t rateNum_ = 0;
    std::int64_t rateDen_ = 1;
};

// An animated GIF through the engine's decoder, timed by its frame delays.
class GifFrameSource : public VideoFrameSource {
public:
    ~GifFrameSource() override;
    // The logical screen; always 1 once open.
    int GetSize(std::uint32_t& width, std::uint32_t& height) override;
    std::int32_t MsToFrame(std::uint32_t time) override;
    std::int64_t FrameToMs(std::int32_t index) override;
    // The first frame whose start + delay exceeds the time (-1 beyond the duration).
    std::int32_t MsToFrameExact(std::uint32_t time) override;
    // The start of the frame (-1 beyond the count).
    std::int64_t FrameToMsExact(std::int32_t index) override;
    int Open(const char16_t* path) override;
    void Close() override;
    std::unique_ptr<BitmapBin> GrabFrame(std::int32_t index) override;
    std::unique_ptr<BitmapBin> GrabFrameAt(std::uint32_t time) override;
    bool IsDecodableAt(std::uint32_t time) override;
    bool IsInRange(std::uint32_t time) override;

private:
    struct Timing {
        std::uint32_t start = 0;
        std::uint32_t delay = 0;
    };
    GifDecoder decoder_;
    std::vector<Timing> timings_;
};

}  // namespace quenvar
