// Videos compiled by mmlc as a user would: the FLV's video tags read back by ffprobe, every kind
// of video played with pixel probes after a jump to a frame of each half, and a sound track
// decoded again by ffmpeg. The videos are made at test time with ffmpeg: one second, red for
// the first half and blue for the second, at 10 frames a second.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

constexpr std::array<int, 3> kBlue{0, 0, 255};

bool ToolsAvailable() {
    return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0;
}

void RunShell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The fixture folder, made once per test process.
const fs::path& Fixtures() {
    static const fs::path folder = [] {
        const fs::path dir =
            swf_tools::ScratchFile("videos-" + std::to_string(getpid()), "x").parent_path();
        const std::string halves =
            "ffmpeg -hide_banner -loglevel error -y -filter_complex "
            "'color=c=red:s=32x24:r=10:d=0.5[a];color=c=blue:s=32x24:r=10:d=0.5[b];"
            "[a][b]concat=n=2:v=1";
        const std::string in = "cd " + dir.string() + " && ";
        for (const std::string& command : std::vector<std::string>{
                 halves + "' -c:v flv1 -q:v 2 rb.flv",
                 halves + "' -c:v mjpeg -q:v 2 rb.avi",
                 halves + "' -c:v libx264 -pix_fmt yuv420p rb.mp4",
                 halves + ",split[x][y];[x]palettegen[p];[y][p]paletteuse' rb.gif",
                 halves + "[v];sine=f=440:d=1:r=22050[s]' -map '[v]' -map '[s]' -c:v mjpeg "
                          "-c:a pcm_s16le sound.avi",
                 // Three frames of 100 ms, red, lime and blue; ImageMagick puts the loop block
                 // between the first frame's control and its picture.
                 "convert -size 80x60 xc:red rgb1.png && convert -size 80x60 xc:lime rgb2.png && "
                 "convert -size 80x60 xc:blue rgb3.png",
                 "convert -size 80x60 xc:red xc:lime xc:blue -set delay 10 -loop 0 rgb.gif",
                 "ffmpeg -hide_banner -loglevel error -y -framerate 10 -i rgb%d.png -c:v flv1 "
                 "-q:v 2 rgb.flv",
                 "ffmpeg -hide_banner -loglevel error -y -framerate 10 -i rgb%d.png -c:v mjpeg "
                 "-q:v 2 rgb.avi",
                 "ffmpeg -hide_banner -loglevel error -y -framerate 10 -i rgb%d.png -c:v libx264 "
                 "-pix_fmt yuv420p rgb.mp4",
             }) {
            RunShell(in + command);
        }
        return dir;
    }();
    return folder;
}

fs::path CompileAtFrame(int frame, const std::string& gallery = "video_tags") {
    return CompileGallery(
        gallery, "",
        "--var videos=" + Fixtures().string() + " --var frame=" + std::to_string(frame));
}

class VideoGallery : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ToolsAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
    }
};

TEST_F(VideoGallery, FlvVideoTagsReadBackByFfprobe) {
    const fs::path movie = CompileAtFrame(1);
    int status = 0;
    const std::string streams = swf_tools::RunCommand(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_name,width,height,nb_read_frames -of compact " +
            movie.string(),
        &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(streams.find("codec_name=flv1|width=32|height=24|nb_read_frames=10"),
              std::string::npos)
        << streams;
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    // One bitmap per shown frame of the AVI, the MP4 and the GIF; the FLV as video tags.
    const std::string tags = Dump(movie);
    EXPECT_EQ(Count(tags, "{\"type\":5,"), 30u) << tags;
    EXPECT_EQ(Count(tags, "{\"type\":28,"), 1u) << tags;
    EXPECT_EQ(Count(tags, "{\"type\":67,"), 10u) << tags;
}

TEST_F(VideoGallery, PlayedWithPixelProbesAfterJumps) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    // Frame 3 (index 2) lies in the red half, frame 8 (index 7) in the blue half.
    for (const auto& [frame, colour] : {std::pair{3, kRed}, std::pair{8, kBlue}}) {
        PlayAndProbe(CompileAtFrame(frame), {
                                                {16, 12, colour},
                                                {66, 12, colour},
                                                {116, 12, colour},
                                                {166, 12, colour},
                                            });
    }
}

// Movie frame n shows the source frame whose time span holds n / rate, for every kind of
// video: at 10 frames a second the three 100 ms frames fill movie frames 1, 2 and 3.
TEST_F(VideoGallery, EachPlayedFrameShowsTheSourceFrameOfItsTime) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    constexpr std::array<int, 3> kLime{0, 255, 0};
    for (const auto& [frame, colour] :
         {std::pair{1, kRed}, std::pair{2, kLime}, std::pair{3, kBlue}}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        PlayAndProbe(CompileAtFrame(frame, "video_frames"), {
                                                                {40, 30, colour},
                                                                {125, 30, colour},
                                                                {210, 30, colour},
                                                                {290, 30, colour},
                                                            });
    }
}

TEST_F(VideoGallery, SoundTrackIsStreamed) {
    const fs::path markup = Fixtures() / "sound.mml";
    std::ofstream(markup) << "<mml><media size=\"40,40\" framerate=\"10\"/>"
                             "<video src=\"sound.avi\" encoding=\"raw\"/></mml>\n";
    const fs::path movie = Fixtures() / "sound.swf";
    RunShell(std::string(QV_BIN_DIR) + "/mmlc --base " + Fixtures().string() + " " +
             markup.string() + " -o " + movie.string());
    const fs::path raw = Fixtures() / "sound.raw";
    RunShell("ffmpeg -hide_banner -loglevel error -y -i " + movie.string() +
             " -map 0:a -f s16le -ac 1 " + raw.string());
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // One second at 22050 Hz (the last frame's block may be shorter), not silent: the tone peaks
    // at an eighth of full scale.
    EXPECT_NEAR(bytes.size() / 2 / 22050.0, 1.0, 0.05);
    int loud = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                      static_cast<std::uint8_t>(bytes[i + 1]) << 8);
        if (sample > 2000 || sample < -2000) ++loud;
    }
    EXPECT_GT(loud, 5000);
}

}  // namespace
}  // namespace quenvar
