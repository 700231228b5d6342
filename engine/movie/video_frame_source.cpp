/*
 * Turns an opened video into a timed row of frames that can be asked for by index or by
 * millisecond. Each Open closes first, reads the file, fills the timing fields of the base and
 * closes again when the timing cannot be used. The QuickTime and AVI sources then probe the reader
 * and shorten the timeline to the part that decodes, so duration, frame count and rate must be set
 * before that probe. QuickTime and GIF grabs turn an index into a time, while AVI grabs turn a
 * time into an index. After Close the zeroed fields make grabs return null.
 */
#include "engine/movie/video_frame_source.h"

#include <algorithm>
#include <limits>

#include "engine/movie/bitmap_bin.h"
#include "engine/movie/ffmpeg_library.h"

namespace quenvar {
namespace {

// Negative times become 0 and times beyond 32 bits become the largest value, so the cast cannot
// wrap.
std::uint32_t ClampMs(std::int64_t time) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(time, 0, std::numeric_limits<std::uint32_t>::max()));
}

// value * multiplier / divisor, rounded as asked, without overflow. Only reached with a track
// open, which FFmpeg has read.
std::int64_t Rescale(std::int64_t value, std::int64_t multiplier, std::int64_t divisor,
                     AVRounding rounding) {
    const FfmpegLibrary* ffmpeg = Ffmpeg();
    return ffmpeg != nullptr ? ffmpeg->av_rescale_rnd(value, multiplier, divisor, rounding) : 0;
}

}  // namespace

// ---- Base ----

void VideoFrameSource::GetInfo(std::uint32_t* frameCount, std::uint32_t* durationMs,
                               double* frameRate) const {
    if (frameCount != nullptr) *frameCount = frameCount_;
    if (durationMs != nullptr) *durationMs = durationMs_;
    if (frameRate != nullptr) *frameRate = frameRate_;
}

// The size found by decoding frame 0 is kept in the fields, so later calls do not decode again.
// When that frame cannot be grabbed, the caller's variables stay untouched.
int VideoFrameSource::GetSize(std::uint32_t& width, std::uint32_t& height) {
    if (width_ == 0 || height_ == 0) {
        const std::unique_ptr<BitmapBin> frame = GrabFrame(0);
        if (!frame) return 0;
        width_ = frame->Width();
        height_ = frame->Height();
    }
    width = width_;
    height = height_;
    return width != 0 && height != 0 ? 1 : 0;
}

// For example, at 25 frames a second with a duration of 1000 and frames 0 to 9 intact, the search
// runs between -1 and 25, tries 12, 5, 8, 10 and 9, and returns 361, one past the start of frame
// 9.
std::uint32_t VideoFrameSource::LastDecodableTime(std::uint32_t duration) {
    if (duration == 0) return 0;
    if (IsDecodableAt(duration - 1)) return duration;
    // A damaged or cut file decodes from its start up to some frame: the last frame start that
    // decodes is found by bisection, a seek and a decode per step.
    std::int64_t decodable = -1;
    // One past the frame that holds the last millisecond, because the start of that frame may
    // still decode although its end does not.
    std::int64_t undecodable = static_cast<std::int64_t>(MsToFrame(duration - 1)) + 1;
    while (undecodable - decodable > 1) {
        const std::int64_t middle = decodable + (undecodable - decodable) / 2;
        const std::int64_t start = FrameToMs(static_cast<std::int32_t>(middle));
        // The range test also keeps the cast to 32 bits exact.
        if (start >= 0 && start < duration && IsDecodableAt(static_cast<std::uint32_t>(start))) {
            decodable = middle;
        } else {
            undecodable = middle;
        }
    }
    if (decodable < 0) return 0;
    // The result is an exclusive end, hence the 1 added: a file with only frame 0 gives 1, which
    // stays distinct from the 0 for nothing decodable.
    return ClampMs(FrameToMs(static_cast<std::int32_t>(decodable)) + 1);
}

// Needs the timing fields, and for AVI the rate, already in place, since the probe converts times
// to frames with them.
bool VideoFrameSource::ApplyDecodableEnd() {
    const std::uint32_t end = LastDecodableTime(durationMs_);
    if (end == 0) return false;
    if (end < durationMs_) {
        // The frame that holds the last decodable millisecond is the last one kept.
        const std::int32_t last = MsToFrame(end - 1);
        // Set only after the last frame is known: the QuickTime conversion divides by this
        // duration. With the end at 361 in a 25 fps AVI stream, millisecond 360 lies in frame 9
        // and 10 frames are kept.
        durationMs_ = end;
        frameCount_ = std::min<std::uint32_t>(frameCount_, static_cast<std::uint32_t>(last) + 1);
        cutShort_ = true;
    }
    return true;
}

// A zero duration or frame count also makes the QuickTime and AVI range checks refuse requests
// until the next Open.
void VideoFrameSource::ResetTiming() {
    width_ = 0;
    height_ = 0;
    frameCount_ = 0;
    durationMs_ = 0;
    frameRate_ = 0.0;
    frameIntervalMs_ = 0;
    cutShort_ = false;
}

// ---- QuickTime: any movie, timed by its duration ----

QuickTimeFrameSource::~QuickTimeFrameSource() {
    Close();
}

// Spreads the frames evenly over the duration: with 50 frames in 2000 ms, time 1000 gives frame
// 25. A time equal to the duration gives the frame count, one past the last frame.
std::int32_t QuickTimeFrameSource::MsToFrame(std::uint32_t time) {
    if (durationMs_ == 0) return 0;
    return static_cast<std::int32_t>(static_cast<double>(time) / durationMs_ * frameCount_);
}

std::int64_t QuickTimeFrameSource::FrameToMs(std::int32_t index) {
    if (frameCount_ == 0) return 0;
    return static_cast<std::int64_t>(static_cast<double>(index) / frameCount_ * durationMs_);
}

int QuickTimeFrameSource::Open(const char16_t* path) {
    Close();
    if (!reader_.Open(path)) return 0;
    const MovieVideoInfo& info = reader_.Info();
    const std::int64_t durationMs = info.durationUs / 1000;
    if (durationMs <= 0 || durationMs > std::numeric_limits<std::uint32_t>::max()) {
        Close();
        return 0;
    }
    // The rate the stored frames give over the duration, else the stream's average rate. The
    // duration in microseconds: cut to whole milliseconds it would make the samples run ahead
    // of the frames.
    double rate = 0.0;
    if (info.frameCount > 0) {
        // For example, 300 frames in 10,010,000 microseconds give about 29.97 frames a second.
        rate =
            static_cast<double>(info.frameCount) * 1000000.0 / static_cast<double>(info.durationUs);
    } else if (info.rateNum > 0 && info.rateDen > 0) {
        rate = static_cast<double>(info.rateNum) / static_cast<double>(info.rateDen);
    }
    const double interval = rate > 0.0 ? 1000.0 / rate : 0.0;
    // Without a rate (or above 1000 frames a second) there is no timing to divide by.
    if (!(interval >= 1.0)) {
        Close();
        return 0;
    }
    durationMs_ = static_cast<std::uint32_t>(durationMs);
    frameRate_ = rate;
    frameIntervalMs_ = static_cast<std::uint32_t>(interval);
    // Counts whole-millisecond intervals, not stored frames: 10,010 ms at 29.97 fps has an
    // interval of 33 and gives 303. A video shorter than one interval gives 0 and is refused
    // below.
    frameCount_ = durationMs_ / frameIntervalMs_;
    width_ = info.width;
    height_ = info.height;
    if (frameCount_ == 0 || !ApplyDecodableEnd()) {
        Close();
        return 0;
    }
    return 1;
}

void QuickTimeFrameSource::Close() {
    reader_.Close();
    ResetTiming();
}

std::unique_ptr<BitmapBin> QuickTimeFrameSource::GrabFrame(std::int32_t index) {
    if (index < 0) return nullptr;
    // An index equal to the frame count maps to the duration itself, which GrabFrameAt refuses, so
    // no separate upper check is needed.
    return GrabFrameAt(ClampMs(FrameToMs(index)));
}

std::unique_ptr<BitmapBin> QuickTimeFrameSource::GrabFrameAt(std::uint32_t time) {
    if (time >= durationMs_) return nullptr;
    const std::lock_guard lock(mutex_);
    // Widened before the multiplication, as microseconds pass 32 bits after about 71 minutes. The
    // lock keeps this decode and the one in IsDecodableAt from using the reader at the same time.
    return reader_.FrameAt(std::int64_t{time} * 1000, true).bitmap;
}

bool QuickTimeFrameSource::IsDecodableAt(std::uint32_t time) {
    if (time >= durationMs_) return false;
    const std::lock_guard lock(mutex_);
    return reader_.FrameAt(std::int64_t{time} * 1000, false).covers;
}

bool QuickTimeFrameSource::IsInRange(std::uint32_t time) {
    return time < durationMs_;
}

// ---- AVI: timed by the stream's sample rate ----

AviFrameSource::~AviFrameSource() {
    Close();
}

// Rounded down to the frame that has already begun: at 30000/1001 fps, 1000 ms is 29.97 frames and
// gives 29. Without a rate the answer is 0.
std::int32_t AviFrameSource::MsToFrame(std::uint32_t time) {
    if (rateNum_ <= 0) return 0;
    const std::int64_t frame = Rescale(time, rateNum_, rateDen_ * 1000, AV_ROUND_DOWN);
    return static_cast<std::int32_t>(std::min<std::int64_t>(frame, 0x7FFFFFFF));
}

std::int64_t AviFrameSource::FrameToMs(std::int32_t index) {
    if (rateNum_ <= 0 || index < 0) return 0;
    return Rescale(index, rateDen_ * 1000, rateNum_, AV_ROUND_DOWN);
}

// Rounded up so that the time never falls before the frame starts: frame 1 at 30 fps gives 33,334
// microseconds, where 33,333 would still lie in frame 0. Needs a positive rate, which Fetch
// ensures by refusing indexes while the frame count is 0.
std::int64_t AviFrameSource::FrameStartUs(std::int64_t index) const {
    return Rescale(index, rateDen_ * 1000000, rateNum_, AV_ROUND_UP);
}

int AviFrameSource::Open(const char16_t* path) {
    Close();
    if (!reader_.Open(path)) return 0;
    const MovieVideoInfo& info = reader_.Info();
    rateNum_ = info.rateNum;
    rateDen_ = info.rateDen;
    // A stream without a rate has no sample timing.
    const std::int64_t interval = rateNum_ > 0 ? rateDen_ * 1000 / rateNum_ : 0;
    std::int64_t count = info.frameCount;
    if (count == 0 && rateNum_ > 0) {
        // Without a stored count, the duration and rate supply it: 10 seconds at 25 fps give 250
        // frames.
        count = Rescale(info.durationUs, rateNum_, rateDen_ * 1000000, AV_ROUND_DOWN);
    }
    // The interval is 0 without a rate or above 1000 frames a second. The count must fit the
    // signed 32-bit frame index.
    if (interval <= 0 || interval > std::numeric_limits<std::uint32_t>::max() || count <= 0 ||
        count > 0x7FFFFFFF) {
        Close();
        return 0;
    }
    frameIntervalMs_ = static_cast<std::uint32_t>(interval);
    // The stream's own rate: the whole-millisecond interval of a 30 fps stream (33 ms) would
    // sample it at 30.3 frames a second, ahead of its frames.
    frameRate_ = static_cast<double>(rateNum_) / static_cast<double>(rateDen_);
    frameCount_ = static_cast<std::uint32_t>(count);
    // Taken from the count and the rate, not from the stream's stated duration, so the two
    // conversions agree with the timeline's end.
    durationMs_ = ClampMs(FrameToMs(static_cast<std::int32_t>(count)));
    width_ = info.width;
    height_ = info.height;
    if (durationMs_ == 0 || !ApplyDecodableEnd()) {
        Close();
        return 0;
    }
    return 1;
}

void AviFrameSource::Close() {
    reader_.Close();
    rateNum_ = 0;
    rateDen_ = 1;
    ResetTiming();
}

// The single path to the reader after opening, for both grabs and probes, so the index check and
// the lock apply to each.
MovieVideoFrame AviFrameSource::Fetch(std::int32_t index, bool withBitmap) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= frameCount_) return {};
    const std::lock_guard lock(mutex_);
    return reader_.FrameAt(FrameStartUs(index), withBitmap);
}

std::unique_ptr<BitmapBin> AviFrameSource::GrabFrame(std::int32_t index) {
    return Fetch(index, true).bitmap;
}

std::unique_ptr<BitmapBin> AviFrameSource::GrabFrameAt(std::uint32_t time) {
    // Going through the index gives the same picture for each time inside a frame: at 25 fps, 40
    // to 79 ms all give frame 1.
    return GrabFrame(MsToFrame(time));
}

bool AviFrameSource::IsDecodableAt(std::uint32_t time) {
    return Fetch(MsToFrame(time), false).covers;
}

bool AviFrameSource::IsInRange(std::uint32_t time) {
    // Asks the reader, unlike the other sources, which only compare with the duration.
    return IsDecodableAt(time);
}

// ---- Animated GIF ----

GifFrameSource::~GifFrameSource() {
    Close();
}

int GifFrameSource::GetSize(std::uint32_t& width, std::uint32_t& height) {
    width = decoder_.ScreenWidth();
    height = decoder_.ScreenHeight();
    return 1;
}

// Treats the frames as evenly spaced, whatever their delays. With delays of 100 and 300 ms, time
// 150 gives frame 0 here but frame 1 from MsToFrameExact.
std::int32_t GifFrameSource::MsToFrame(std::uint32_t time) {
    if (durationMs_ == 0) return 0;
    return static_cast<std::int32_t>(static_cast<double>(time) / durationMs_ * frameCount_);
}

std::int64_t GifFrameSource::FrameToMs(std::int32_t index) {
    if (frameCount_ == 0) return 0;
    return static_cast<std::int64_t>(static_cast<double>(index) / frameCount_ * durationMs_);
}

std::int32_t GifFrameSource::MsToFrameExact(std::uint32_t time) {
    // The frame ends never decrease, which the binary search relies on. A frame with delay 0 is
    // never found, because it ends where it starts.
    const auto found = std::upper_bound(timings_.begin(), timings_.end(), std::uint64_t{time},
                                        [](std::uint64_t t, const Timing& frame) {
                                            return t < std::uint64_t{frame.start} + frame.delay;
                                        });
    if (found == timings_.end()) return -1;
    return static_cast<std::int32_t>(found - timings_.begin());
}

std::int64_t GifFrameSource::FrameToMsExact(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= timings_.size()) return -1;
    return timings_[static_cast<std::size_t>(index)].start;
}

int GifFrameSource::Open(const char16_t* path) {
    Close();
    if (decoder_.Open(path) != kGifOk) return 0;
    // A file cut short keeps the frames read before the damage.
    decoder_.ScanFrames(kGifAllFrames);
    const auto frames = decoder_.Frames();
    if (frames.empty() || CheckBitmapSize(decoder_.ScreenWidth(), decoder_.ScreenHeight()) != 1) {
        Close();
        return 0;
    }
    // Each frame starts where the one before ends; a frame without a delay shows for none.
    std::uint64_t start = 0;
    std::uint32_t interval = 0;
    for (const GifFrameRecord& frame : frames) {
        // A start beyond 32 bits would be cut here, but the total is then too large as well and
        // the check below closes the source.
        timings_.push_back({static_cast<std::uint32_t>(start), frame.delay});
        start += frame.delay;
        // The shortest delay that is not 0 becomes the interval: delays of 0, 100 and 40 give 40
        // ms, or 25 fps. If all are 0, there is no duration and Open fails.
        if (frame.delay != 0 && (interval == 0 || frame.delay < interval)) interval = frame.delay;
    }
    if (interval == 0 || start > std::numeric_limits<std::uint32_t>::max()) {
        Close();
        return 0;
    }
    frameCount_ = static_cast<std::uint32_t>(frames.size());
    frameIntervalMs_ = interval;
    frameRate_ = 1000.0 / interval;
    durationMs_ = static_cast<std::uint32_t>(start);
    width_ = decoder_.ScreenWidth();
    height_ = decoder_.ScreenHeight();
    cutShort_ = decoder_.CutShort();
    return 1;
}

void GifFrameSource::Close() {
    decoder_.Close();
    timings_.clear();
    ResetTiming();
}

std::unique_ptr<BitmapBin> GifFrameSource::GrabFrame(std::int32_t index) {
    if (index < 0) return nullptr;
    // The index is a position on the even timeline, not always the stored frame: with delays of
    // 300 and 100 ms, index 1 maps to 200 ms, where frame 0 still shows.
    return GrabFrameAt(ClampMs(FrameToMs(index)));
}

std::unique_ptr<BitmapBin> GifFrameSource::GrabFrameAt(std::uint32_t time) {
    const std::int32_t index = MsToFrameExact(time);
    if (index < 0) return nullptr;
    BitmapPixels* composed = decoder_.ComposeFrame(static_cast<std::uint32_t>(index));
    if (composed == nullptr || composed->EnsurePixels() <= 0) return nullptr;
    auto bitmap = std::make_unique<BitmapBin>();
    // The composed screen without its alpha plane: frames are plain RGB pictures.
    if (!bitmap->Pixels().SetPixels(composed->Width(), composed->Height(), composed->Rows(),
                                    nullptr, false, nullptr, nullptr)) {
        return nullptr;
    }
    return bitmap;
}

bool GifFrameSource::IsDecodableAt(std::uint32_t time) {
    return time <= durationMs_;
}

bool GifFrameSource::IsInRange(std::uint32_t time) {
    return time < durationMs_;
}

}  // namespace quenvar
