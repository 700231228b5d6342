// Loading FFmpeg at run time: the installed libraries resolve completely, and a missing library
// or function is an error naming it, not a crash.
#include "engine/movie/ffmpeg_library.h"

#include <gtest/gtest.h>

#include <string>

namespace quenvar {
namespace {

constexpr char kCause[] = "FFmpeg libraries could not be loaded: ";

TEST(FfmpegLibrary, InstalledLibrariesResolveEveryFunction) {
    const FfmpegLibrary* ffmpeg = Ffmpeg();
    ASSERT_NE(ffmpeg, nullptr) << FfmpegLoadError();
    EXPECT_EQ(FfmpegLoadError(), "");
    EXPECT_EQ(Ffmpeg(), ffmpeg);  // loaded once
#define QV_EXPECT_RESOLVED(lib, name) EXPECT_NE(ffmpeg->name, nullptr) << #name;
    QV_FFMPEG_FUNCTIONS(QV_EXPECT_RESOLVED)
#undef QV_EXPECT_RESOLVED
    EXPECT_EQ(ffmpeg->av_rescale_rnd(7, 3, 2, AV_ROUND_UP), 11);
}

TEST(FfmpegLibrary, MissingLibraryOrFunctionIsAnError) {
    const FfmpegSonames installed = InstalledFfmpegSonames();
    const auto slot = [](FfmpegLib lib) { return static_cast<std::size_t>(lib); };
    struct Case {
        FfmpegLib lib;
        std::string soname;
        std::string mentions;
    };
    const Case cases[] = {
        {FfmpegLib::avformat, "libavformat.so.999", "libavformat.so.999"},
        {FfmpegLib::avutil, "libquenvar-missing.so", "libquenvar-missing.so"},
        // A library without the functions asked of it.
        {FfmpegLib::avformat, installed[slot(FfmpegLib::avutil)],
         "av_find_input_format is missing from " + installed[slot(FfmpegLib::avutil)]},
    };
    for (const Case& c : cases) {
        FfmpegSonames sonames = installed;
        sonames[slot(c.lib)] = c.soname;
        std::string error;
        EXPECT_EQ(LoadFfmpeg(sonames, error), nullptr) << c.soname;
        EXPECT_EQ(error.rfind(kCause, 0), 0u) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace quenvar
