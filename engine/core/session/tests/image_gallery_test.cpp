// The image markup of the gallery, compiled by mmlc, read back by an independent SWF parser and
// played by a real player with pixel probes.
#include <gtest/gtest.h>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

constexpr std::array<int, 3> kGreen{0, 255, 0};
constexpr std::array<int, 3> kBlue{0, 0, 255};
constexpr std::array<int, 3> kYellow{255, 255, 0};
constexpr std::array<int, 3> kBlack{0, 0, 0};
constexpr std::array<int, 3> kMagenta{255, 0, 255};

// The independent parser lists every bitmap definition as type 5 with its SWF kind.
std::size_t CountBitmapTags(const std::string& dump) {
    return Count(dump, "{\"type\":5,");
}

TEST(ImageGallery, ParsedBackByAnIndependentReader) {
    const fs::path shared = CompileGallery("image_shared");
    const fs::path pictures = CompileGallery("image_pictures");
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";

    // Two equal images and a fill naming one of them: one bitmap, one image shape, and a
    // FreeCharacter tag for the bitmap.
    const std::string tags = Dump(shared);
    EXPECT_EQ(CountBitmapTags(tags), 1u) << tags;
    EXPECT_EQ(Count(tags, "\"type\":53,\"code\":3,\"data\":{\"type\":\"Buffer\",\"data\":[1,0]}"),
              1u)
        << tags;
    EXPECT_EQ(Count(tags, "{\"type\":22,"), 2u) << tags;
    EXPECT_EQ(Count(tags, "{\"type\":49,"), 3u) << tags;

    // Pictures with alpha keep it whether JPEG or lossless.
    const std::string all = Dump(pictures);
    EXPECT_EQ(Count(all, "image/x-swf-jpeg3"), 1u);
    EXPECT_EQ(Count(all, "image/x-swf-lossless2"), 2u);  // with the key colour too
    // The JPEG file goes out as it is; the fill shares the first picture's bitmap.
    EXPECT_EQ(Count(all, "\"mediaType\":\"image/jpeg\""), 1u);
    EXPECT_EQ(CountBitmapTags(all), 7u);
}

TEST(ImageGallery, PlayedWithPixelProbes) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    PlayAndProbe(CompileGallery("image_pictures"),
                 {
                     // At its own size where the markup puts it, the right way up.
                     {20, 20, kRed},
                     {40, 20, kGreen},
                     {20, 40, kBlue},
                     {40, 40, kYellow},
                     // A width alone keeps the aspect ratio: 80 by 80 units.
                     {80, 30, kRed},
                     {120, 30, kGreen},
                     {80, 85, kBlue},
                     {130, 85, kYellow},
                     // Black and white: red and blue are dark.
                     {160, 20, kBlack},
                     {160, 40, kBlack},
                     // Half the pixels, the same display size.
                     {205, 15, kRed},
                     {235, 45, kYellow},
                     // The red key colour lets the magenta shape behind show through.
                     {260, 20, kMagenta},
                     {280, 20, kGreen},
                     {260, 40, kBlue},
                     // A picture with alpha as JPEG and as lossless, over a blue shape.
                     {20, 120, kRed},
                     {40, 120, kBlue},
                     {70, 120, kRed},
                     {90, 120, kBlue},
                     // Only the two mask rectangles show the picture.
                     {115, 105, kRed},
                     {145, 135, kYellow},
                     {145, 105, kWhite},
                     {115, 135, kWhite},
                     // A shape filled with the bitmap mapped over 60 by 60 units.
                     {170, 110, kRed},
                     {210, 110, kGreen},
                     {170, 150, kBlue},
                     {210, 150, kYellow},
                     // A JPEG file.
                     {240, 110, kRed},
                     {260, 130, kYellow},
                 });
}

}  // namespace
}  // namespace quenvar
