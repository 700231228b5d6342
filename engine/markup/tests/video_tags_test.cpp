// <Video>: FLV files (hand-made bytes) into video-stream tags, other videos (made with ffmpeg
// at test time, skipped without it) into bitmaps per shown frame, and the tag's errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/variable_store.h"
#include "engine/markup/tests/markup_fixture.h"
#include "engine/movie/audio_bin.h"
#include "engine/movie/bitmap_bin.h"
#include "engine/movie/native_bin.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

// Bits most significant first.
class Bits {
public:
    // Appends the low `count` bits of `value`, the highest of them first. A call continues in the
    // middle of a byte where the last one stopped, so fields of odd lengths pack without gaps.
    // `count` must not exceed 32, or the shift below is undefined.
    Bits& Put(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i, ++used_) {
            // A new zero byte starts at each multiple of eight bits, so the bits left over in the
            // last byte stay zero, and a set bit goes to 0x80 shifted right by its place in the
            // byte.
            if (used_ % 8 == 0) bytes_.push_back('\0');
            if ((value >> i) & 1)
                bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (used_ % 8)));
        }
        return *this;
    }
    std::string bytes() const { return bytes_; }

private:
    std::string bytes_;
    // Bits written so far over all calls. `used_ % 8` is the place of the next bit within the last
    // byte.
    int used_ = 0;
};

// A Sorenson H.263 picture header with the size code (and sizes of `bits` bits for codes 0, 1).
std::string H263(std::uint32_t code, std::uint32_t width = 0, std::uint32_t height = 0) {
    Bits bits;
    // These fields take 33 bits, so the size code crosses from the fourth byte into the fifth.
    // With the 16 zero bits at the end, codes above 1 give 49 bits, which is 7 bytes; code 0 gives
    // 65 bits (9 bytes) and code 1 gives 81 bits (11 bytes).
    bits.Put(1, 17).Put(0, 5).Put(0, 8).Put(code, 3);
    if (code <= 1) {
        const int size = code == 0 ? 8 : 16;
        bits.Put(width, size).Put(height, size);
    }
    bits.Put(0, 16);
    return bits.bytes();
}

// One tag as `Flv` writes it out. `type` is 9 for video and 8 for audio. Only the low 24 bits of
// `timestamp`, in milliseconds, reach the file, because the extension byte is left zero.
struct FlvTag {
    std::uint8_t type;
    std::uint32_t timestamp;
    std::string data;  // the first byte included
};

// Big-endian, as FLV stores its numbers. Only the low `bytes` bytes are kept, so a larger value is
// cut without notice.
std::string Be(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Builds a whole file: a 9-byte header, a zero "previous tag size", then the tags. In `flags`, 1
// announces video and 4 audio, but nothing here ties them to the tags given, which lets tests make
// files whose flags and contents disagree.
std::string Flv(std::uint8_t flags, const std::vector<FlvTag>& tags) {
    std::string out = "FLV\x01";
    out.push_back(static_cast<char>(flags));
    out += Be(9, 4) + Be(0, 4);
    for (const FlvTag& tag : tags) {
        out.push_back(static_cast<char>(tag.type));
        // After the type byte come the data size, the timestamp and four zero bytes (timestamp
        // extension and stream id), 11 bytes in all with the type. That is why the size written
        // behind each tag is the data size plus 11.
        out += Be(static_cast<std::uint32_t>(tag.data.size()), 3) + Be(tag.timestamp, 3) +
               std::string(4, '\0') + tag.data +
               Be(static_cast<std::uint32_t>(tag.data.size() + 11), 4);
    }
    return out;
}

// A video tag of codec 2 (a key frame) with the picture header.
FlvTag H263Tag(std::uint32_t timestamp, const std::string& header = H263(5)) {
    // The high half of 0x12 marks a key frame and the low half is the codec, 2. With the default
    // header the data is 8 bytes long: this byte and the 7 of `H263(5)`.
    return {9, timestamp, "\x12" + header};
}

bool FfmpegAvailable() {
    // The shell's exit status is 0 only if it finds the command. Each call starts a shell.
    return std::system("command -v ffmpeg >/dev/null") == 0;
}

class VideoTags : public MarkupCompileTest {
protected:
    // Made once per process on first use. The process id in the name keeps test programs running
    // side by side out of each other's files.
    static fs::path Dir() {
        static const fs::path dir = [] {
            const fs::path path =
                fs::path(QV_TEST_TMP) / ("video_tags-" + std::to_string(getpid()));
            fs::create_directories(path);
            return path;
        }();
        return dir;
    }
    static std::string Write(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned. An existing file of the same name is replaced, which
        // the case loops rely on when they reuse one name.
        std::ofstream(Dir() / name, std::ios::binary) << bytes;
        return (Dir() / name).string();
    }
    // A video of red then blue halves at 10 frames a second (ffmpeg output options given).
    static std::string Movie(const std::string& name, const std::string& output,
                             const std::string& length = "0.5") {
        const fs::path path = Dir() / name;
        // A file already made in this process is reused by name alone, so one name must always go
        // with the same `output` and `length`. With the default length the video has two halves of
        // 0.5 s at 10 frames a second, so 10 frames in 1 s.
        if (!fs::exists(path)) {
            const std::string command =
                "ffmpeg -hide_banner -loglevel error -y -filter_complex "
                "'color=c=red:s=32x24:r=10:d=" +
                length + "[a];color=c=blue:s=32x24:r=10:d=" + length +
                "[b];[a][b]concat=n=2:v=1' " + output + " " + path.string();
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        return path.string();
    }

    // Wraps `body` in a document whose `media` tag sets a rate of 25 unless told otherwise, and
    // hides the base class method of the same name, hence the qualified call. Characters are
    // widened one by one, so the text must be ASCII.
    int Compile(const std::string& body, const std::string& media = "framerate='25'") {
        const std::string text = "<mml><media " + media + "/>" + body + "</mml>";
        return MarkupCompileTest::Compile(std::u16string(text.begin(), text.end()));
    }

    // The native tags with one tag code, as borrowed pointers. The tests ask for 60 (a video
    // stream's definition), 61 (one frame of it) and 3 (freeing a character).
    std::vector<NativeBin*> Natives(std::uint32_t tagCode) const {
        std::vector<NativeBin*> out;
        for (NativeBin* native : Bins<NativeBin>(BinKind::kNative)) {
            if (native->BinType() == tagCode) out.push_back(native);
        }
        return out;
    }
    std::vector<BitmapBin*> Bitmaps() const { return Bins<BitmapBin>(BinKind::kBitmap); }

    // The frame of each record of a type in the root clip.
    std::vector<std::int32_t> FramesOf(ControlType type) const {
        std::vector<std::int32_t> frames;
        const auto records = root_->Records();
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].type == type) {
                // The lookup goes by the record's index in the whole list, not by its index among
                // records of this type, so the loop has to count every record.
                frames.push_back(root_->FindFrameOfRecord(static_cast<std::uint32_t>(i)));
            }
        }
        return frames;
    }
};

// Little-endian, as SWF stores its numbers. There is no bounds check: `at + 1` must be inside the
// span, so compare the size first.
std::uint32_t U16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | (std::uint32_t{bytes[at + 1]} << 8);
}

TEST_F(VideoTags, FlvFramesBecomeVideoTagsInTheirMovieFrames) {
    // At 25 frames a second a frame lasts 40 ms, so times 0, 40 and 80 fall in three frames in a
    // row. The audio tag between them must leave no trace under `noaudio`.
    const std::string flv = Write("three.flv", Flv(5, {H263Tag(0),
                                                       {8, 10, "\x2F" + std::string(20, 'a')},
                                                       H263Tag(40, H263(6)),
                                                       H263Tag(80, H263(6))}));
    ASSERT_EQ(Compile("</frame><video src='" + flv + "' encoding='noaudio'/>"), 1);
    EXPECT_TRUE(Codes().empty());
    const auto streams = Natives(60);
    ASSERT_EQ(streams.size(), 1u);
    const auto stream = streams[0]->Data();
    ASSERT_EQ(stream.size(), 16u);
    // The first two bytes are the tag header 60 << 6 | 0x3F = 0x0F3F, low byte first. The 0x3F
    // says that a four-byte length follows, so the tag's own fields start at byte 6: id, frame
    // count, width, height, a flags byte and the codec.
    EXPECT_EQ(stream[0], 0x3F);
    EXPECT_EQ(stream[1], 0x0F);
    EXPECT_EQ(U16At(stream, 6), static_cast<std::uint32_t>(streams[0]->Id()));
    EXPECT_EQ(U16At(stream, 8), 3u);     // frames
    EXPECT_EQ(U16At(stream, 10), 320u);  // the first frame's size code 5
    EXPECT_EQ(U16At(stream, 12), 240u);
    EXPECT_EQ(stream[15], 2);

    const auto frames = Natives(61);
    ASSERT_EQ(frames.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto tag = frames[i]->Data();
        // Ten bytes come before the picture: a 6-byte tag header, the stream id and the frame
        // number. The length field leaves out the header, hence size + 4. For `H263(5)` that is 17
        // bytes with a length of 11; the FLV data's first byte, 0x12, is not copied.
        ASSERT_EQ(tag.size(), H263(5).size() + 10);
        EXPECT_EQ(tag[0], 0x7F);
        EXPECT_EQ(U16At(tag, 2), H263(5).size() + 4);
        EXPECT_EQ(U16At(tag, 6), U16At(stream, 6));
        EXPECT_EQ(U16At(tag, 8), i);
    }
    // Frames 1, 2 and 3 in a 25 fps movie after the first; moves with ratios 1 and 2; the
    // stream placed in the first of them and the cursor back there.
    EXPECT_EQ(FramesOf(ControlType::kRef).size(), 4u);  // the stream's definition, then frames
    const auto places = Places();
    ASSERT_EQ(places.size(), 3u);
    // Only the first place names the stream's character. The later ones move what is already at
    // that depth and pick the video frame by ratio, so their flags must hold nothing else.
    EXPECT_EQ(places[0]->characterId, static_cast<std::uint32_t>(streams[0]->Id()));
    EXPECT_EQ(places[1]->ratio, 1u);
    EXPECT_EQ(places[2]->ratio, 2u);
    EXPECT_EQ(places[1]->placeFlags, kPlaceMove | kPlaceHasRatio);
    EXPECT_EQ(places[2]->depth, places[0]->depth);
    EXPECT_EQ(FramesOf(ControlType::kPlace),
              (std::vector<std::int32_t>{1, 2, -1}));  // -1: the last, open frame
    EXPECT_EQ(root_->CurrentFrame(), 1u);
    EXPECT_EQ(std::u16string(state_.Variables().GetText(u"media.flash.version")), u"6");
}

TEST_F(VideoTags, FlvPictureSizesAndCodecs) {
    struct Case {
        const char* name;
        std::string data;  // the video tag's data, first byte included
        std::uint32_t width;
        std::uint32_t height;
        std::size_t dropped;  // data bytes after the first that the VideoFrame leaves out
    };
    // The explicit length is needed because the bytes start with a zero, which would end a plain
    // literal. The bytes 0x0F and 0x14 count blocks of 16 pixels: 15 rows and 20 columns, so 320
    // by 240 before cropping.
    const std::string vp6Key = std::string("\x00\x46\x0F\x14\x0F\x14", 6) + "more";
    // The low half of each first byte is the codec. For "screen", width and height are the low 12
    // bits of two big-endian pairs: 0x1040 gives 64 and 0x2030 gives 48. Size code 7 gives no
    // size, and 160 by 120 is used. In "vp6 alpha" the three bytes after the adjustment are
    // copied, so only one byte is dropped there too.
    const std::vector<Case> cases = {
        {"16-bit", "\x12" + H263(1, 500, 300), 500, 300, 0},
        {"8-bit", "\x12" + H263(0, 90, 60), 90, 60, 0},
        {"code 3", "\x12" + H263(3), 176, 144, 0},
        {"no size", "\x12" + H263(7), 160, 120, 0},
        {"screen", std::string("\x13\x10\x40\x20\x30", 5), 64, 48, 0},
        // VP6: the adjustment byte crops 4 and 2 pixels and is not copied.
        {"vp6", "\x14\x42" + vp6Key, 20 * 16 - 4, 15 * 16 - 2, 1},
        {"vp6 alpha", std::string("\x15\x42\x00\x00\x0A", 5) + vp6Key, 20 * 16 - 4, 15 * 16 - 2, 1},
    };
    for (const Case& c : cases) {
        // Each case gets its own dictionary and state, because natives left from an earlier case
        // would spoil the count and the indices below.
        MovieDictionary dictionary;
        CompileState state;
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        const std::string path = Write("size.flv", Flv(1, {{9, 0, c.data}}));
        const std::string text = "<mml><media framerate='25'/><video src='" + path + "'/></mml>";
        ASSERT_EQ(
            ParseMMLMedia(1, std::u16string(text.begin(), text.end()).c_str(), u"*/test", nullptr,
                          kHostIncludeFlags, nullptr, 20.0, 0, nullptr, dictionary, state),
            1);
        std::vector<NativeBin*> natives;
        for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
            if (Bin* bin = dictionary.EntryAt(i)->bin; bin && bin->Kind() == BinKind::kNative) {
                natives.push_back(static_cast<NativeBin*>(bin));
            }
        }
        // One stream definition, then its single frame; the checks below rely on that order.
        ASSERT_EQ(natives.size(), 2u) << c.name;
        EXPECT_EQ(U16At(natives[0]->Data(), 10), c.width) << c.name;
        EXPECT_EQ(U16At(natives[0]->Data(), 12), c.height) << c.name;
        EXPECT_EQ(natives[0]->Data()[15], c.data[0] & 0x0F) << c.name;
        // The frame tag holds the data without its first byte and the dropped ones, plus the 10
        // bytes in front. For "vp6", 12 data bytes give 12 - 1 - 1 + 10 = 20.
        EXPECT_EQ(natives[1]->Data().size(), c.data.size() - 1 - c.dropped + 10) << c.name;
    }
}

// Broken, unsupported or empty FLV files end the tag with a message and leave nothing behind.
TEST_F(VideoTags, FlvFailuresPlaceNothing) {
    std::string cut = Flv(1, {H263Tag(0), H263Tag(40)});
    // Takes off the 4-byte trailing size and 6 of the last tag's 8 data bytes. The first tag is
    // still whole, so this case shows that a frame already read is not kept when a later one
    // fails.
    cut.resize(cut.size() - 10);
    std::string huge = Flv(1, {H263Tag(0)});
    // Thirteen bytes of header and one of tag type come first, so index 14 is the highest of the
    // three bytes of the data size.
    huge[14] = '\x7F';  // a data size far beyond the file
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::int32_t> codes;
    };
    // Code 49 comes from the header flags alone, although a video tag follows. Code 50 is the
    // reverse: the flag is set, but the file has no video tag or only empty ones.
    const std::vector<Case> cases = {
        {"no video flag", Flv(4, {H263Tag(0)}), {49}},
        {"avc", Flv(1, {{9, 0, "\x17\x00\x00\x00\x00"}}), {107}},
        {"cut", cut, {21}},
        {"huge", huge, {21}},
        {"audio only", Flv(1, {{8, 0, "\x2F\x01\x02"}}), {50}},
        {"empty tags", Flv(1, {{9, 0, ""}, {9, 40, ""}}), {50}},
        {"short", "FLV\x01", {17}},
    };
    for (const Case& c : cases) {
        MovieDictionary dictionary;
        CompileState state;
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        const std::string path = Write("bad.flv", c.bytes);
        const std::string text =
            "<mml><media framerate='25'/><video src='" + path + "' encoding='noaudio'/></mml>";
        // The compile itself still returns 1: a bad video costs its own tag, not the document.
        ASSERT_EQ(
            ParseMMLMedia(1, std::u16string(text.begin(), text.end()).c_str(), u"*/test", nullptr,
                          kHostIncludeFlags, nullptr, 20.0, 0, nullptr, dictionary, state),
            1)
            << c.name;
        std::vector<std::int32_t> codes;
        for (const auto& message : state.Messages()) codes.push_back(message.code);
        EXPECT_EQ(codes, c.codes) << c.name;
        // Entries may have no bin, so null is allowed; what must not remain is a native tag such
        // as a stream definition without frames.
        for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
            const Bin* bin = dictionary.EntryAt(i)->bin;
            EXPECT_TRUE(bin == nullptr || bin->Kind() != BinKind::kNative) << c.name;
        }
        for (const ControlRecord& record : RootClip(dictionary)->Records()) {
            EXPECT_NE(record.type, ControlType::kPlace) << c.name;
        }
    }
}

TEST_F(VideoTags, TagErrors) {
    // A text playlist under a video's name. It is turned down with code 17, the code a cut FLV
    // header also gets, and is not followed to the file it lists.
    const std::string playlist = Write("list.avi", "#EXTM3U\n#EXTINF:1,\nother.avi\n");
    ASSERT_EQ(Compile("<video/><video src='" + (Dir() / "missing.avi").string() +
                      "'/><video src='" + playlist + "'/>"),
              1);
    // One code per tag in document order: no `src`, no such file, not a usable video.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{100, 20, 17}));
    EXPECT_TRUE(Bitmaps().empty());
    // Inside a button the compile stops.
    EXPECT_EQ(Compile("<button id='b'><video src='" + playlist + "'/></button>"), 0);
    // Messages pile up over both compiles of this fixture, so the second one's first message is at
    // index 3.
    EXPECT_EQ(Codes().at(3), 99);
}

class DecodedVideo : public VideoTags {
protected:
    void SetUp() override {
        VideoTags::SetUp();
        // Skipping in `SetUp` keeps the test body from running, so the tests of this class may
        // call ffmpeg without asking again.
        if (!FfmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
    }
};

// A 10 fps video in a 5 fps movie: one picture per movie frame, each replacing the one before
// at the same depth, the timeline as long as the video and the cursor back at its start.
TEST_F(DecodedVideo, OnePicturePerShownFrame) {
    const std::string avi = Movie("rb.avi", "-c:v mjpeg -q:v 2");
    state_.Variables().SetText(u"system.ImageEncodeQuality", u"80");
    // The video has 10 frames in 1 s and the movie shows 5 frames a second, so half of the
    // pictures are left out and 5 remain.
    ASSERT_EQ(Compile("<video src='" + avi + "' depth='7' size='64'/>", "framerate='5'"), 1);
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{101});  // no sound track
    const auto bitmaps = Bitmaps();
    ASSERT_EQ(bitmaps.size(), 5u);
    for (const BitmapBin* bitmap : bitmaps) {
        EXPECT_EQ(bitmap->Width(), 32u);
        EXPECT_EQ(bitmap->SourceKind(), BitmapSourceKind::kJpeg);
        EXPECT_EQ(bitmap->Pixels().Rows(), nullptr);  // only the encoded data is kept
        EXPECT_EQ(bitmap->Params().encodeQuality, 80u);
    }
    const auto places = Places();
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[0]->depth, 7u);
    EXPECT_EQ(places[0]->placeFlags & kPlaceMove, 0u);
    for (std::size_t i = 1; i < places.size(); ++i) {
        EXPECT_EQ(places[i]->depth, 7u);
        EXPECT_NE(places[i]->placeFlags & kPlaceMove, 0u);
        // Each move brings a new character, unlike the FLV stream, where one character stays and
        // the ratio changes.
        EXPECT_NE(places[i]->characterId, places[i - 1]->characterId);
    }
    EXPECT_EQ(FramesOf(ControlType::kPlace), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    // Five frames with pictures and the open one after them.
    EXPECT_EQ(root_->FrameCount(), 6u);
    EXPECT_EQ(root_->CurrentFrame(), 0u);
    // The root clip frees each picture once the next shows.
    EXPECT_EQ(Natives(3).size(), 4u);
    // `size` 64 wide keeps the aspect: the shape is 64 by 48 units.
    const auto* shape = dictionary_.FindBin(static_cast<std::int32_t>(places[0]->characterId));
    ASSERT_NE(shape, nullptr);
    // The placed character is the shape that shows the bitmap, not the bitmap itself. `GetBounds`
    // is called on a non-const object, hence the cast. Bounds are in twentieths of a pixel, and 24
    // rows scaled by 64 / 32 give 48.
    const Rect bounds = static_cast<VisualBin*>(const_cast<Bin*>(shape))->GetBounds();
    EXPECT_EQ(bounds.xmax - bounds.xmin, 64 * 20);
    EXPECT_EQ(bounds.ymax - bounds.ymin, 48 * 20);
}

TEST_F(DecodedVideo, SamplingRateAndEncodingWords) {
    const std::string mp4 = Movie("rb.mp4", "-c:v libx264 -pix_fmt yuv420p");
    struct Case {
        const char* attributes;
        const char* media;
        std::size_t bitmaps;
        std::uint32_t quality;
        BitmapSourceKind kind;
        const char* framerate;  // media.framerate afterwards
    };
    // The count follows the lower of the sampling rate and the video's own 10 frames a second: a
    // faster movie gets no repeated bitmaps, while `framerate='2'` leaves 2 for the 1 s. A word in
    // `video(...)` sets the quality in place of the variable's 80, and `lossless` also changes the
    // way the pixels are stored.
    const std::vector<Case> cases = {
        // 50 asked, the movie's 12 wins: one picture per movie frame of a 1 s video.
        {"framerate='50'", "framerate='12'", 10, 80, BitmapSourceKind::kJpeg, "12"},
        // Without a movie rate the given one is taken and becomes the movie's.
        {"framerate='50' encoding='video(low)'", "size='10,10'", 10, 45, BitmapSourceKind::kJpeg,
         "50"},
        {"framerate='2' encoding='video(verylow)'", "framerate='25'", 2, 20,
         BitmapSourceKind::kJpeg, "25"},
        {"encoding='video(med),noaudio'", "framerate='25'", 10, 65, BitmapSourceKind::kJpeg, "25"},
        {"encoding='video(lossless)' resample='16'", "framerate='25'", 10, 100,
         BitmapSourceKind::kZlib, "25"},
        {"encoding='video(best)'", "framerate='25'", 10, 85, BitmapSourceKind::kJpeg, "25"},
    };
    for (const Case& c : cases) {
        MovieDictionary dictionary;
        CompileState state;
        // Set before the parse, so that cases without a quality word have a known value to fall
        // back on.
        state.Variables().SetText(u"system.ImageEncodeQuality", u"80");
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        const std::string text = "<mml><media " + std::string(c.media) + "/><video src='" + mp4 +
                                 "' " + c.attributes + "/></mml>";
        ASSERT_EQ(
            ParseMMLMedia(1, std::u16string(text.begin(), text.end()).c_str(), u"*/test", nullptr,
                          kHostIncludeFlags, nullptr, 20.0, 0, nullptr, dictionary, state),
            1)
            << c.attributes;
        std::vector<BitmapBin*> bitmaps;
        for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
            if (Bin* bin = dictionary.EntryAt(i)->bin; bin && bin->Kind() == BinKind::kBitmap) {
                bitmaps.push_back(static_cast<BitmapBin*>(bin));
            }
        }
        ASSERT_EQ(bitmaps.size(), c.bitmaps) << c.attributes;
        EXPECT_EQ(bitmaps[0]->Params().encodeQuality, c.quality) << c.attributes;
        EXPECT_EQ(bitmaps[0]->SourceKind(), c.kind) << c.attributes;
        const std::string rate(c.framerate);
        EXPECT_EQ(std::u16string(state.Variables().GetText(u"media.framerate")),
                  std::u16string(rate.begin(), rate.end()))
            << c.attributes;
        // Only the width is given, and the height follows the aspect: 24 * 16 / 32 = 12.
        if (std::string(c.attributes).find("resample") != std::string::npos) {
            EXPECT_EQ(bitmaps[0]->Width(), 16u);
            EXPECT_EQ(bitmaps[0]->Height(), 12u);
        }
    }
}

// Only the `maskrectex` rectangles show the pictures.
TEST_F(DecodedVideo, MaskRectanglesClipEveryPicture) {
    const std::string avi = Movie("rb.avi", "-c:v mjpeg -q:v 2");
    ASSERT_EQ(Compile("<video src='" + avi + "' encoding='noaudio' maskrectex='2,3,12,8'/>"), 1);
    const auto places = Places();
    ASSERT_EQ(places.size(), 10u);
    // The four numbers are left, top, right and bottom, not a width and height: the right edge is
    // 12, not 2 + 12. The last picture is checked as well as the first, since each has a shape of
    // its own.
    for (const ControlRecord* place : {places.front(), places.back()}) {
        auto* shape = static_cast<VisualBin*>(
            dictionary_.FindBin(static_cast<std::int32_t>(place->characterId)));
        ASSERT_NE(shape, nullptr);
        const Rect bounds = shape->GetBounds();
        EXPECT_EQ(bounds.xmin, 2 * 20);
        EXPECT_EQ(bounds.ymin, 3 * 20);
        EXPECT_EQ(bounds.xmax, 12 * 20);
        EXPECT_EQ(bounds.ymax, 8 * 20);
    }
}

// A GIF cut inside its second frame and an AVI cut in half (pictures and sound track both find
// the cut): what decodes is kept, and each file is reported once.
TEST_F(DecodedVideo, FilesCutShortKeepWhatDecodesWithOneWarning) {
    const std::string in = "cd " + Dir().string() + " && ";
    // The steps are joined with `&&`, so one that fails makes the status non-zero and this check
    // covers them all. A GIF delay of 10 hundredths of a second matches the 10 frames a second of
    // the AVI and of the movie.
    ASSERT_EQ(std::system((in + "convert -size 80x60 xc:red xc:lime xc:blue -set delay 10 "
                                "-loop 0 anim.gif && head -c 200 anim.gif > cut.gif && "
                                "ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                                "color=c=red:s=32x24:r=10:d=1 -f lavfi -i sine=d=1:r=22050 "
                                "-c:v mjpeg -c:a pcm_s16le av.avi && "
                                "head -c $(($(stat -c %s av.avi) / 2)) av.avi > cut.avi")
                              .c_str()),
              0);
    ASSERT_EQ(Compile("<video src='" + (Dir() / "cut.gif").string() + "'/>\n<video src='" +
                          (Dir() / "cut.avi").string() + "' encoding='raw'/>",
                      "framerate='10'"),
              1);
    // The AVI's pictures and sound are read separately, yet only one message may come of it. The
    // GIF adds no 101 for its missing sound track.
    EXPECT_EQ(Codes(), (std::vector<std::int32_t>{1015, 1015}));
    const auto& messages = state_.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find(u"cut.gif' is cut short"), std::u16string::npos);
    EXPECT_NE(messages[1].text.find(u"cut.avi' is cut short"), std::u16string::npos);
    // Two GIF frames (the second as far as its data goes) and the AVI's first half.
    const std::size_t pictures = Bitmaps().size();
    // How many AVI frames survive depends on how ffmpeg lays out the file, so the test gives a
    // range: at least 3 and fewer than the 10 of the uncut video.
    EXPECT_GE(pictures, 2u + 3u);
    EXPECT_LT(pictures, 2u + 10u);
    EXPECT_EQ(Bins<AudioBin>(BinKind::kAudio).size(), 1u);
}

// Videos whose frames last no whole number of milliseconds (12, 24 and 30 a second), in a
// movie of their own rate: each frame shows once, in its own movie frame.
TEST_F(DecodedVideo, EachFrameOfAVideoAtTheMoviesRateShowsOnce) {
    struct Case {
        const char* name;
        const char* codec;
        int rate;
    };
    // The frames last 83.33, 33.33 and 41.67 ms. With times rounded to whole milliseconds, frame 1
    // at 30 a second would start at 33 ms, and 33 * 30 / 1000 = 0.99 rounded down falls in movie
    // frame 0 again, which would lose one picture and leave a gap.
    for (const Case& c : {Case{"r12.avi", "-c:v mjpeg", 12}, Case{"r30.mp4", "-c:v libx264", 30},
                          Case{"r24.mov", "-c:v mjpeg", 24}}) {
        const std::string rate = std::to_string(c.rate);
        const fs::path path = Dir() / c.name;
        // As many frames as the rate, so each video lasts 1 s. The test pattern changes over time,
        // so neighbouring frames differ.
        const std::string make =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=s=32x24:r=" + rate +
            " -frames:v " + rate + " " + c.codec + " " + path.string();
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        MovieDictionary dictionary;
        CompileState state;
        ASSERT_EQ(CreateRootClip(dictionary), 1);
        const std::string text = "<mml><media framerate='" + rate + "'/><video src='" +
                                 path.string() + "' encoding='noaudio'/></mml>";
        ASSERT_EQ(
            ParseMMLMedia(1, std::u16string(text.begin(), text.end()).c_str(), u"*/test", nullptr,
                          kHostIncludeFlags, nullptr, 20.0, 0, nullptr, dictionary, state),
            1)
            << c.name;
        std::size_t bitmaps = 0;
        for (std::size_t i = 0; i < dictionary.EntryCount(); ++i) {
            const Bin* bin = dictionary.EntryAt(i)->bin;
            bitmaps += bin != nullptr && bin->Kind() == BinKind::kBitmap;
        }
        EXPECT_EQ(bitmaps, static_cast<std::size_t>(c.rate)) << c.name;
        MovieClipBin* root = RootClip(dictionary);
        std::vector<std::int32_t> frames;
        const auto records = root->Records();
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].type == ControlType::kPlace) {
                frames.push_back(root->FindFrameOfRecord(static_cast<std::uint32_t>(i)));
            }
        }
        // The places must fall in frames 0 to rate - 1, one in each. The bitmap count alone would
        // not show a picture that landed in the wrong frame.
        std::vector<std::int32_t> want(static_cast<std::size_t>(c.rate));
        for (int i = 0; i < c.rate; ++i) want[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(frames, want) << c.name;
    }
}

TEST_F(DecodedVideo, MemoryModeInsideAClipWarns) {
    const std::string avi = Movie("rb.avi", "-c:v mjpeg -q:v 2");
    ASSERT_EQ(Compile("<movieclip id='c'><video src='" + avi +
                      "' encoding='memory,noaudio'/></movieclip>"),
              1);
    // With `noaudio` no 101 joins the list, so 52 is the only message. The pictures are still
    // placed, but unlike in the root clip none is freed.
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{52});
    EXPECT_EQ(Bitmaps().size(), 10u);
    EXPECT_TRUE(Natives(3).empty());
}

// A GIF frame shown for 655 s lasts more than 16000 frames of a 25 fps movie: cut there.
TEST_F(VideoTags, LongVideosAreCut) {
    // Built by hand and run under `VideoTags`, so this test is not skipped where ffmpeg is
    // missing. The explicit lengths keep the zero bytes in the strings.
    std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\xFF", 19);
    for (int i = 0; i < 2; ++i) {
        // The delay is the two bytes 0xFFFF, 65535 hundredths of a second. At 25 frames a second,
        // 655.35 s make 16383 whole movie frames, which is over the limit.
        gif += std::string("\x21\xF9\x04\x00\xFF\xFF\x00\x00", 8);
        gif += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    }
    const std::string path = Write("long.gif", gif + "\x3B");
    ASSERT_EQ(Compile("<video src='" + path + "'/>"), 1);
    EXPECT_EQ(Codes(), std::vector<std::int32_t>{51});
    EXPECT_EQ(Bitmaps().size(), 1u);  // the second frame starts after the cut
    // The 16000 frames that are kept and the open one after them.
    EXPECT_EQ(root_->FrameCount(), 16001u);
}

}  // namespace
}  // namespace quenvar
