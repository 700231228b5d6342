// Frame sources over videos made at test time with ffmpeg (skipped without it) and hand-made
// GIF files: timing, frame colours, damaged tails and files that must not open.
#include "engine/movie/video_frame_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/movie/bitmap_bin.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

using Rgb = std::array<int, 3>;
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

bool FfmpegAvailable() {
    return std::system("command -v ffmpeg >/dev/null") == 0;
}

fs::path Dir() {
    static const fs::path dir = [] {
        const fs::path path = fs::path(QV_TEST_TMP) / ("video-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    return dir;
}

std::u16string U16(const fs::path& path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// A video of `seconds` red then as long blue at 10 frames a second (or `filter` instead),
// encoded by the given ffmpeg output options; made once per name.
fs::path Video(const std::string& name, const std::string& output,
               const std::string& filter =
                   "color=c=red:s=32x24:r=10:d=0.5[a];color=c=blue:s=32x24:r=10:d=0.5[b];"
                   "[a][b]concat=n=2:v=1") {
    const fs::path path = Dir() / name;
    if (!fs::exists(path)) {
        const std::string command = "ffmpeg -hide_banner -loglevel error -y -filter_complex '" +
                                    filter + "' " + output + " " + path.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    return path;
}

fs::path WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path path = Dir() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

Rgb CenterColor(const BitmapBin& bitmap) {
    const BitmapPixels& pixels = bitmap.Pixels();
    const std::uint8_t* pixel =
        pixels.Rows() + pixels.Stride() * (pixels.Height() / 2) + 3 * (pixels.Width() / 2);
    return {pixel[0], pixel[1], pixel[2]};
}

void ExpectColor(const std::unique_ptr<BitmapBin>& bitmap, const Rgb& want, const char* what) {
    ASSERT_NE(bitmap, nullptr) << what;
    const Rgb got = CenterColor(*bitmap);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 12) << what;
}

class VideoFrameSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FfmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
    }
};

TEST_F(VideoFrameSourceTest, AviTimingFollowsTheStreamRate) {
    const fs::path avi = Video("ten.avi", "-c:v mjpeg", "testsrc=d=10:s=16x16:r=25");
    AviFrameSource source;
    ASSERT_EQ(source.Open(U16(avi).c_str()), 1);
    std::uint32_t count = 0;
    std::uint32_t duration = 0;
    double rate = 0.0;
    source.GetInfo(&count, &duration, &rate);
    EXPECT_EQ(count, 250u);
    EXPECT_EQ(duration, 10000u);
    EXPECT_DOUBLE_EQ(rate, 25.0);
    EXPECT_EQ(source.FrameIntervalMs(), 40u);
    EXPECT_EQ(source.MsToFrameExact(1000), 25);
    EXPECT_EQ(source.FrameToMs(25), 1000);
    // The last frame decodes; one past the count does not.
    EXPECT_NE(source.GrabFrame(249), nullptr);
    EXPECT_EQ(source.GrabFrame(250), nullptr);
}

// Each kind of source gives the video's colours at its frame times, in any order, as RGB
// bitmaps of the video's size (an 8-bit palette AVI included).
TEST_F(VideoFrameSourceTest, FramesShowTheVideoColours) {
    struct Case {
        const char* name;
        std::string output;
        bool avi;
    };
    const std::vector<Case> cases = {
        {"rb.avi", "-c:v mjpeg -q:v 2", true},
        {"rb8.avi", "-c:v rawvideo -pix_fmt pal8", true},
        {"rb.mp4", "-c:v libx264 -pix_fmt yuv420p", false},
        {"rb.mkv", "-c:v mpeg4 -q:v 2", false},
    };
    for (const Case& c : cases) {
        const fs::path path = Video(c.name, c.output);
        std::unique_ptr<VideoFrameSource> source;
        if (c.avi) {
            source = std::make_unique<AviFrameSource>();
        } else {
            source = std::make_unique<QuickTimeFrameSource>();
        }
        ASSERT_EQ(source->Open(U16(path).c_str()), 1) << c.name;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        ASSERT_EQ(source->GetSize(width, height), 1);
        EXPECT_EQ(width, 32u) << c.name;
        EXPECT_EQ(height, 24u) << c.name;
        std::uint32_t duration = 0;
        std::uint32_t count = 0;
        source->GetInfo(&count, &duration, nullptr);
        EXPECT_EQ(count, 10u) << c.name;
        EXPECT_EQ(duration, 1000u) << c.name;
        ExpectColor(source->GrabFrameAt(750), kBlue, c.name);
        ExpectColor(source->GrabFrameAt(0), kRed, c.name);  // a seek back
        ExpectColor(source->GrabFrame(4), kRed, c.name);
        ExpectColor(source->GrabFrame(5), kBlue, c.name);
        const std::unique_ptr<BitmapBin> frame = source->GrabFrame(9);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Width(), 32u);
        EXPECT_EQ(frame->AlphaFlag(), 0u);
        EXPECT_EQ(source->GrabFrameAt(1000), nullptr) << c.name;
        source->Close();
        EXPECT_EQ(source->GrabFrame(0), nullptr);
    }
}

// Pictures a few pixels wide: the scaler's vector code converts whole groups of pixels and
// writes past the end of each row (and of the last one); every frame must still come out whole
// without harming the memory around it.
TEST_F(VideoFrameSourceTest, NarrowFramesConvertSafely) {
    for (const int width : {2, 6, 10}) {
        const std::string size = std::to_string(width) + "x2";
        const fs::path path = Video("narrow" + size + ".avi", "-c:v rawvideo -pix_fmt yuv420p",
                                    "color=c=red:s=" + size + ":r=10:d=1");
        AviFrameSource source;
        ASSERT_EQ(source.Open(U16(path).c_str()), 1) << size;
        for (std::int32_t i = 0; i < 10; ++i) ExpectColor(source.GrabFrame(i), kRed, size.c_str());
    }
}

TEST_F(VideoFrameSourceTest, CutAviEndsAtItsLastDecodableFrame) {
    const fs::path whole =
        Video("long.avi", "-c:v rawvideo -pix_fmt rgb24", "testsrc=d=1:s=32x24:r=10");
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Raw frames of 2304 bytes: cutting 2.5 frames' worth and the index loses the last three.
    const std::size_t index = bytes.rfind("idx1");
    ASSERT_NE(index, std::string::npos);
    bytes.resize(index - 2304 * 5 / 2);
    const fs::path cut = WriteFile("cut.avi", bytes);

    AviFrameSource source;
    ASSERT_EQ(source.Open(U16(cut).c_str()), 1);
    std::uint32_t count = 0;
    std::uint32_t duration = 0;
    source.GetInfo(&count, &duration, nullptr);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(duration, 601u);
    EXPECT_NE(source.GrabFrame(6), nullptr);
    EXPECT_EQ(source.GrabFrame(7), nullptr);
}

// Files that are not videos, or are damaged, open as nothing (or end early); none crashes.
TEST_F(VideoFrameSourceTest, BadFilesDoNotOpen) {
    const fs::path mp4 = Video("rb.mp4", "-c:v libx264 -pix_fmt yuv420p");
    std::ifstream in(mp4, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string scrambled = bytes;
    for (std::size_t i = 64; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(i);
    const std::vector<fs::path> files = {
        WriteFile("playlist.avi", "#EXTM3U\n#EXTINF:1,\nrb.mp4\n#EXT-X-ENDLIST\n"),
        WriteFile("riff-playlist.avi", "RIFF\x20\0\0\0AVI #EXTM3U\nrb.mp4\n"),
        WriteFile("empty.mp4", ""),
        WriteFile("head.mp4", bytes.substr(0, 40)),
        WriteFile("scrambled.mp4", scrambled),
        WriteFile("cut.gif", "GIF89a\x01\x00\x01\x00"),
        Dir() / "missing.avi",
    };
    for (const fs::path& file : files) {
        AviFrameSource avi;
        QuickTimeFrameSource movie;
        GifFrameSource gif;
        EXPECT_EQ(avi.Open(U16(file).c_str()), 0) << file;
        EXPECT_EQ(gif.Open(U16(file).c_str()), 0) << file;
        if (movie.Open(U16(file).c_str())) {
            // A damaged file that still opens hands out what decodes, else nothing.
            for (std::int32_t i = 0; i < 12; ++i) movie.GrabFrame(i);
        }
    }
}

// GIF89a of 1x1 frames, each `{delay in 1/100 s (negative: no control block), palette index}`.
std::string Gif(const std::vector<std::pair<int, int>>& frames) {
    std::string out("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    out += std::string("\xFF\x00\x00\x00\x00\xFF", 6);  // red, blue
    for (const auto& [delay, index] : frames) {
        if (delay >= 0) {
            out += std::string("\x21\xF9\x04\x00", 4);
            out += static_cast<char>(delay & 0xFF);
            out += static_cast<char>(delay >> 8);
            out += std::string("\x00\x00", 2);
        }
        out += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02", 12);
        // Clear, the index, end in 3-bit codes.
        out += static_cast<char>(0x44 | (index << 3));
        out += std::string("\x01\x00", 2);
    }
    return out + "\x3B";
}

TEST(GifFrameSourceTest, TimedByItsDelays) {
    const fs::path gif = WriteFile("delays.gif", Gif({{10, 0}, {5, 1}, {-1, 0}}));
    GifFrameSource source;
    ASSERT_EQ(source.Open(U16(gif).c_str()), 1);
    std::uint32_t count = 0;
    std::uint32_t duration = 0;
    double rate = 0.0;
    source.GetInfo(&count, &duration, &rate);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(duration, 150u);
    EXPECT_DOUBLE_EQ(rate, 20.0);
    EXPECT_EQ(source.FrameIntervalMs(), 50u);
    EXPECT_EQ(source.MsToFrameExact(0), 0);
    EXPECT_EQ(source.MsToFrameExact(99), 0);
    EXPECT_EQ(source.MsToFrameExact(120), 1);
    EXPECT_EQ(source.MsToFrameExact(150), -1);
    EXPECT_EQ(source.FrameToMsExact(1), 100);
    EXPECT_EQ(source.FrameToMsExact(3), -1);
    ExpectColor(source.GrabFrameAt(120), kBlue, "frame 1");
    ExpectColor(source.GrabFrameAt(20), kRed, "frame 0");
    EXPECT_EQ(source.GrabFrameAt(150), nullptr);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    EXPECT_EQ(source.GetSize(width, height), 1);
    EXPECT_EQ(width, 1u);

    // Without any delay there is no timing.
    GifFrameSource still;
    EXPECT_EQ(still.Open(U16(WriteFile("still.gif", Gif({{-1, 0}, {-1, 1}}))).c_str()), 0);
}

}  // namespace
}  // namespace quenvar
