// Movies of other producers imported and played: ffmpeg's bitmap, video and sound movies, and
// movies made by a small tag builder: a sprite named by NameCharacter, and a version-5 movie
// whose action strings are Windows-1252 and hold a variable reference.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;
using Bytes = swf_tools::Bytes;

// Gives -1 when the shell did not exit normally, so callers that compare with 0 treat that like
// any other failure.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The trailing space lets callers append arguments directly.
std::string Mmlc() {
    return std::string(QV_BIN_DIR) + "/mmlc ";
}

// One folder per process keeps parallel runs apart. Movie and markup share it, so a bare file name
// in src finds the movie beside the markup.
fs::path Scratch(const std::string& name) {
    return swf_tools::ScratchFile("producers-" + std::to_string(getpid()), name);
}

bool FfmpegAvailable() {
    return Shell("ffmpeg -version >/dev/null 2>&1") == 0 &&
           Shell("ffprobe -version >/dev/null 2>&1") == 0;
}

TEST(SwfImportProducers, FfmpegBitmapMovieIsPlayedInItsColours) {
    if (!FfmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path movie = Scratch("ff_jpeg.swf");
    ASSERT_EQ(Shell("ffmpeg -v error -y -f lavfi -i color=c=red:size=64x48:rate=2 -t 1 -c:v mjpeg "
                    "-f swf " +
                    movie.string()),
              0);
    // The movie itself is the compiler's input here, with no markup around it. The compile is
    // checked before the skips below, so it is tested even without the parser or the player.
    const fs::path again = Scratch("ff_jpeg.again.swf");
    ASSERT_EQ(Shell(Mmlc() + movie.string() + " -o " + again.string()), 0);
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    EXPECT_EQ(Count(Dump(again), "\"mediaType\":\"image/jpeg\""), 1u);
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    PlayAndProbe(again, {{20, 20, kRed}, {40, 30, kRed}});
}

TEST(SwfImportProducers, FfmpegVideoAndSoundStreamsSurvive) {
    if (!FfmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path movie = Scratch("ff_video.swf");
    ASSERT_EQ(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=5 -f lavfi -i "
                    "sine=frequency=440:sample_rate=22050 -t 1 -c:v flv1 -c:a libmp3lame -ar 22050 "
                    "-f swf " +
                    movie.string()),
              0);
    const fs::path again = Scratch("ff_video.again.swf");
    ASSERT_EQ(Shell(Mmlc() + movie.string() + " -o " + again.string()), 0);
    int status = 0;
    // Prints one bare codec name per line; the substring searches below accept the streams in
    // either order.
    const std::string streams = swf_tools::RunCommand(
        "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + again.string(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(streams.find("flv1"), std::string::npos) << streams;
    EXPECT_NE(streams.find("mp3"), std::string::npos) << streams;
}

// The pitch sox finds in the movie's sound as ffmpeg decodes it; -1 when either fails.
int RoughFrequency(const fs::path& movie) {
    // Only the last extension is replaced, so ff_sound.imported.swf and ff_sound.verbatim.swf
    // decode to separate WAV files.
    const fs::path wav = fs::path(movie).replace_extension(".wav");
    if (Shell("ffmpeg -v error -y -i " + movie.string() + " -vn " + wav.string()) != 0) return -1;
    int status = 0;
    // sox writes the stat report to stderr, so it has to be redirected to be captured.
    const std::string stat =
        swf_tools::RunCommand("sox " + wav.string() + " -n stat 2>&1", &status);
    // The spaces are part of sox's padded label and must match exactly.
    const std::string label = "Rough   frequency:";
    const std::size_t at = stat.find(label);
    return status == 0 && at != std::string::npos ? std::atoi(stat.c_str() + at + label.size())
                                                  : -1;
}

// The parser's line for the movie's sound stream head.
std::string StreamHead(const fs::path& movie) {
    const std::string dump = Dump(movie);
    // Takes the text from this tag to the end of its line, or to the end of the dump when no
    // newline follows. A movie without the tag gives an empty string.
    const std::size_t at = dump.find("{\"type\":60,");
    return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

// Sends the same sound through both routes, merged by markup and compiled directly, and holds both
// results to the same codec, pitch and stream head.
TEST(SwfImportProducers, FfmpegSoundStreamKeepsItsFormat) {
    if (!FfmpegAvailable() || Shell("sox --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    }
    const fs::path movie = Scratch("ff_sound.swf");
    ASSERT_EQ(Shell("ffmpeg -v error -y -f lavfi -i color=c=red:s=160x120:r=10:d=1 -f lavfi -i "
                    "sine=frequency=440:sample_rate=22050:duration=1 -c:v flv1 -c:a libmp3lame "
                    "-ar 22050 -ac 1 -f swf " +
                    movie.string()),
              0);
    const fs::path markup = Scratch("ff_sound.mml");
    std::ofstream(markup) << "<MovieClip src=\"ff_sound.swf\" flags=\"merge\"/>\n";
    const fs::path imported = Scratch("ff_sound.imported.swf");
    ASSERT_EQ(Shell(Mmlc() + markup.string() + " -o " + imported.string()), 0);
    const fs::path verbatim = Scratch("ff_sound.verbatim.swf");
    ASSERT_EQ(Shell(Mmlc() + movie.string() + " -o " + verbatim.string()), 0);
    // Stays empty without the parser; the head comparison is then left out while codec and pitch
    // are still checked.
    const std::string head = swf_tools::DumpAvailable() ? StreamHead(movie) : "";
    for (const fs::path& again : {imported, verbatim}) {
        int status = 0;
        const std::string codec = swf_tools::RunCommand(
            "ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 " +
                again.string(),
            &status);
        // The exact match, newline included, also demands that there is just one audio stream.
        EXPECT_EQ(codec, "mp3\n") << again.filename();
        // A failed decode yields -1, which lies outside 430 to 450 and so fails here too.
        EXPECT_NEAR(RoughFrequency(again), 440, 10) << again.filename();
        if (!head.empty()) {
            EXPECT_EQ(StreamHead(again), head) << again.filename();
        }
    }
}

TEST(SwfImportProducers, NamedCharactersArePlacedByNameAndExported) {
    // An empty sprite (movie id 3) that NameCharacter calls "clip".
    const Bytes tags = {0xC8, 0x09, 3, 0, 1,   0,   0x40, 0x00, 0x00, 0x00,  // DefineSprite
                        0x07, 0x0A, 3, 0, 'c', 'l', 'i',  'p',  0};          // NameCharacter
    swf_tools::WriteFile(Scratch("named.swf"), swf_tools::WrapMovie(tags, 6));
    const fs::path markup = Scratch("named.mml");
    // The markup never defines "clip", so the place element can only resolve through the name
    // stored in the movie.
    std::ofstream(markup)
        << "<MovieClip src=\"named.swf\" flags=\"merge\"/>\n<place id=\"clip\"/>\n";
    const fs::path movie = Scratch("named.imported.swf");
    const fs::path errors = Scratch("named.err");
    ASSERT_EQ(Shell(Mmlc() + markup.string() + " -o " + movie.string() + " 2>" + errors.string()),
              0);
    std::ifstream in(errors);
    // An exit status of 0 is not enough: the compile must also print nothing to stderr.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const std::string dump = Dump(movie);
    // Captures the exported id instead of expecting the movie's own 3, so the test does not depend
    // on how import numbers characters.
    const std::regex exported("\"assets\":\\[\\{\"id\":([0-9]+),\"name\":\"clip\"\\}\\]");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(dump, match, exported)) << dump;
    // The comma ends the number, so id 1 cannot match a characterId of 12.
    EXPECT_NE(dump.find("\"characterId\":" + match[1].str() + ","), std::string::npos) << dump;
}

// Builds a push of one string followed by a trace of it. The length counts the type byte, the text
// and its terminator: "end" gives 5. Its high byte is fixed at 0, so text may have at most 253
// bytes.
Bytes Push(const std::string& text) {
    Bytes out;
    out.reserve(text.size() + 5);
    for (const std::uint8_t byte : {0x96, static_cast<int>(text.size() + 2), 0x00, 0x00}) {
        out.push_back(byte);
    }
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    out.push_back(0x26);  // trace
    return out;
}

// A version-5 movie: a jump over a Windows-1252 string that grows as UTF-8, then traces of
// "café", "Hello {who}" and "end".
fs::path ScriptMovie() {
    // This block is 18 bytes long. As UTF-8 the \xE9 takes two bytes, making it 19, so a jump left
    // at 18 would no longer land on the first trace.
    const Bytes skipped = Push("caf\xE9 skipped");
    Bytes code;
    code.reserve(256);
    // The jump's offset counts from the end of the jump itself, so the size of the block lands
    // just past it.
    for (const std::uint8_t byte : {0x99, 0x02, 0x00, static_cast<int>(skipped.size()), 0x00}) {
        code.push_back(byte);
    }
    code.insert(code.end(), skipped.begin(), skipped.end());
    for (const char* text : {"caf\xE9", "Hello {who}", "end"}) {
        const Bytes push = Push(text);
        code.insert(code.end(), push.begin(), push.end());
    }
    code.push_back(0x00);
    Bytes tag;
    tag.reserve(code.size() + 6);
    // A tag header holds the code above six length bits; 0x3F there announces a separate 32-bit
    // length. Code 12 gives 0x33F, stored low byte first as 0x3F, 0x03.
    tag.push_back(static_cast<std::uint8_t>((12 << 6) | 0x3F));
    tag.push_back(static_cast<std::uint8_t>(12 >> 2));
    for (int i = 0; i < 4; ++i) tag.push_back(static_cast<std::uint8_t>(code.size() >> (8 * i)));
    tag.insert(tag.end(), code.begin(), code.end());
    const fs::path movie = Scratch("script5.swf");
    swf_tools::WriteFile(movie, swf_tools::WrapMovie(tag, 5));
    return movie;
}

TEST(SwfImportProducers, ActionStringsArePlayedAsUtf8WithVariablesFilledIn) {
    const fs::path movie = ScriptMovie();
    const fs::path markup = Scratch("script5.mml");
    std::ofstream(markup) << "<MovieClip src=\"script5.swf\" flags=\"merge\"/>\n";
    const fs::path imported = Scratch("script5.imported.swf");
    // Only the markup compile receives a value for who; the direct compile below must leave {who}
    // as it is.
    ASSERT_EQ(Shell(Mmlc() + "--var who=World " + markup.string() + " -o " + imported.string()), 0);
    const fs::path verbatim = Scratch("script5.verbatim.swf");
    ASSERT_EQ(Shell(Mmlc() + movie.string() + " -o " + verbatim.string()), 0);
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "swfplay is not installed";
    const std::vector<std::string> expected = {"café", "Hello World", "end"};
    const std::vector<std::string> lines = Play(imported);
    // Clamping to the number of lines turns short output into a failed comparison instead of a
    // read past the end. A jump that went wrong would show up in these first lines.
    EXPECT_EQ(std::vector<std::string>(lines.begin(),
                                       lines.begin() + std::min<std::size_t>(3, lines.size())),
              expected);
    const std::vector<std::string> plain = Play(verbatim);
    // Stops the test before plain[1] is read from output that is too short.
    ASSERT_GE(plain.size(), 2u);
    EXPECT_EQ(plain[1], "Hello {who}");
}

}  // namespace
}  // namespace quenvar
