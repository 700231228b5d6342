#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/snapshot/guard_numbers.h"
#include "tests/support/swf_tools.h"

namespace {

namespace fs = std::filesystem;
using quenvar::swf_tools::ScratchFile;

const std::string kAccepted = std::to_string(plotvane::kRendshotGuardDivisor * 3);

int Shell(const std::string& command) {
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunRendshot(const std::string& arguments) {
    return Shell(std::string(QV_BIN_DIR) + "/bin/rendshot " + arguments);
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The fixture movie compiled once: a red band at the top of the first frame, a blue square at
// the bottom right added in the last.
const fs::path& FixtureMovie() {
    static const fs::path movie = [] {
        const fs::path swf = ScratchFile("rendshot", "two_frames.swf");
        EXPECT_EQ(Shell(std::string(QV_BIN_DIR) + "/mmlc " + QV_SOURCE_DIR +
                        "/rendshot/tests/fixtures/two_frames.mml -o " + swf.string()),
                  0);
        return swf;
    }();
    return movie;
}

// The last frame, bottom-up rows of BGR with the stride padded to 4, on white whatever the
// movie's own background.
TEST(Rendshot, WritesTheLastFrameAsBottomUpBmp) {
    const fs::path bmp = ScratchFile("rendshot", "out.bmp");
    ASSERT_EQ(RunRendshot(FixtureMovie().string() + " " + bmp.string() + " 640 480 " + kAccepted),
              0);
    const std::vector<std::uint8_t> bytes = ReadBytes(bmp);
    ASSERT_EQ(bytes.size(), 921654u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(Le32(bytes, 2), 921654u);
    EXPECT_EQ(Le32(bytes, 10), 54u);
    EXPECT_EQ(Le32(bytes, 14), 40u);
    EXPECT_EQ(Le32(bytes, 18), 640u);
    EXPECT_EQ(Le32(bytes, 22), 480u);  // positive height: bottom-up
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(Le32(bytes, 34), 921600u);

    // The 200 x 100 stage fits 640 x 320, centred: white bars above and below.
    const auto pixel = [&](int x, int yFromTop) {
        const std::size_t at = 54 + static_cast<std::size_t>(479 - yFromTop) * 1920 + x * 3;
        return static_cast<std::uint32_t>(bytes[at + 2] << 16 | bytes[at + 1] << 8 | bytes[at]);
    };
    EXPECT_EQ(pixel(5, 5), 0xffffffu);      // above the stage
    EXPECT_EQ(pixel(320, 100), 0xff0000u);  // the red band
    EXPECT_EQ(pixel(630, 390), 0x0000ffu);  // the last frame's square
    EXPECT_EQ(pixel(320, 470), 0xffffffu);  // below the stage
    EXPECT_EQ(pixel(20, 370), 0xffffffu);   // the movie's black background is not drawn

    // An odd width pads each row.
    const fs::path odd = ScratchFile("rendshot", "odd.bmp");
    ASSERT_EQ(RunRendshot(FixtureMovie().string() + " " + odd.string() + " 3 2 " + kAccepted), 0);
    EXPECT_EQ(ReadBytes(odd).size(), 54u + 2 * 12);
}

// The arguments: numbers read leniently, the guard checked, paths never touched.
TEST(Rendshot, ReadsItsArgumentsAsTheChartBuilderPassesThem) {
    const std::string movie = FixtureMovie().string();
    const fs::path bmp = ScratchFile("rendshot", "args.bmp");
    const std::string divisor = std::to_string(plotvane::kRendshotGuardDivisor);
    const std::string next = std::to_string(plotvane::kRendshotGuardDivisor + 1);
    struct Case {
        std::string arguments;
        int exitCode;
        std::size_t size;  // 0: no file
    };
    const Case cases[] = {
        {movie + " " + bmp.string() + " 4 4 " + divisor, 0, 54 + 4 * 12},
        {movie + " " + bmp.string() + " -400 -2 " + divisor, 0, 54 + 2 * 1200},
        {movie + " " + bmp.string() + " wide 1 " + divisor, 0, 54 + 1920},
        {movie + " " + bmp.string() + " ' 8px' 0 " + divisor + " extra", 0, 54 + 480 * 24},
        {movie + " " + bmp.string() + " 4 4 " + next, 0, 0},
        {movie + " " + bmp.string() + " 4 4 0", 0, 0},
        {movie + " " + bmp.string() + " 4 4", 0, 0},
        {movie + " '' 4 4 " + divisor, 2, 0},
        {"'' " + bmp.string() + " 4 4 " + divisor, 2, 0},
        {movie, 2, 0},
        {movie + " " + bmp.string() + " 5000 4 " + divisor, 2, 0},
    };
    for (const Case& c : cases) {
        fs::remove(bmp);
        EXPECT_EQ(RunRendshot(c.arguments), c.exitCode) << c.arguments;
        EXPECT_EQ(fs::exists(bmp) ? fs::file_size(bmp) : 0, c.size) << c.arguments;
    }
    // A folder that does not exist: no file, and still a normal end.
    const fs::path missing = ScratchFile("rendshot", "no-such-folder") / "out.bmp";
    EXPECT_EQ(RunRendshot(movie + " " + missing.string() + " 4 4 " + divisor), 0);
    EXPECT_FALSE(fs::exists(missing));
}

// Unreadable movies end with 2 and leave no picture; an earlier picture is not left standing
// for a later caller either, since nothing is written. A movie cut short is drawn as far as it
// was read.
TEST(Rendshot, RefusesMoviesItCannotRead) {
    const std::vector<std::uint8_t> movie = ReadBytes(FixtureMovie());
    const fs::path cut = ScratchFile("rendshot", "cut.swf");
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()),
               static_cast<std::streamsize>(movie.size() / 2));
    const fs::path text = ScratchFile("rendshot", "text.swf");
    std::ofstream(text) << "<mml></mml>";
    const fs::path bmp = ScratchFile("rendshot", "bad.bmp");
    for (const fs::path& bad : {text, ScratchFile("rendshot", "absent.swf")}) {
        fs::remove(bmp);
        EXPECT_EQ(RunRendshot(bad.string() + " " + bmp.string() + " 4 4 " + kAccepted), 2) << bad;
        EXPECT_FALSE(fs::exists(bmp)) << bad;
    }
    fs::remove(bmp);
    EXPECT_EQ(RunRendshot(cut.string() + " " + bmp.string() + " 4 4 " + kAccepted), 0);
    EXPECT_TRUE(fs::exists(bmp));
}

}  // namespace
