// Video files as the frame sources meet them: opened by each kind of source (FFmpeg's AVI and
// QuickTime personalities, the engine's GIF decoder) and a few frames grabbed, in order and
// back again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cmake/fuzz_scratch.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/video_frame_source.h"

namespace {

void Exercise(quenvar::VideoFrameSource& source, const std::u16string& path) {
    if (!source.Open(path.c_str())) return;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    source.GetSize(width, height);
    std::uint32_t duration = 0;
    source.GetInfo(nullptr, &duration, nullptr);
    for (const std::uint32_t time : {0u, duration / 2, duration - 1, 0u}) {
        source.MsToFrameExact(time);
        source.GrabFrameAt(time);
    }
    source.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    const std::string& folder = FuzzScratchFolder("video_fuzz");
    const std::string file = folder + "video";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    const std::u16string path(file.begin(), file.end());
    AviFrameSource avi;
    Exercise(avi, path);
    QuickTimeFrameSource movie;
    Exercise(movie, path);
    GifFrameSource gif;
    Exercise(gif, path);
    return 0;
}
