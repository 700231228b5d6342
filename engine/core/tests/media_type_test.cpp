/*
 * Checks how the kind of a media file is recognised from its first twelve bytes, both in memory
 * and through files. A caller passes the classes it accepts as bits, and a marker of another class
 * is reported as unknown. The tests use real sample files, a table of hand-written markers, and
 * small files written on the spot. They also keep two failures apart: MediaTypeUnknown for bytes
 * that fit no accepted marker, and MediaTypeUnreadable when twelve bytes cannot be read from a
 * file.
 */
#include "engine/core/media_type.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quenvar {
namespace {

using namespace std::string_view_literals;

// The classes are joined bit by bit here so that a test can take one of them out of the mask.
constexpr unsigned kAllClasses =
    MediaClassImage | MediaClassAudio | MediaClassMusic | MediaClassVideo | MediaClassMovie;

// The span points at the caller's characters and copies nothing, so the text must outlive it; the
// literals used here last for the whole program. Their sv suffix matters as well, because it keeps
// zero bytes that a plain C string would end at.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Each char is widened by itself, which is right for ASCII only, so the test paths must not hold
// other characters.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::string FixturePath(const char* name) {
    return std::string(QV_SOURCE_DIR) + "/engine/core/tests/fixtures/media/" + name;
}

// Files written by ImageMagick, sox and ffmpeg (tools/make_sniff_fixtures.sh).
TEST(MediaType, SniffsRealFiles) {
    const struct {
        const char* file;
        MediaType type;
        unsigned classBit;
    } cases[] = {
        {"sample.bmp", MediaTypeBMP, MediaClassImage},
        {"sample.png", MediaTypePNG, MediaClassImage},
        {"sample.jpg", MediaTypeJPEG, MediaClassImage},
        {"sample.gif", MediaTypeGIF, MediaClassImage},
        {"sample.tiff", MediaTypeTIFF, MediaClassImage},
        {"sample.wav", MediaTypeWAV, MediaClassAudio},
        {"sample.mp3", MediaTypeMP3, MediaClassAudio},
        {"sample_frames.mp3", MediaTypeMP3, MediaClassAudio},
        {"sample.mmf", MediaTypeSMAF, MediaClassMusic},
        {"sample.avi", MediaTypeAVI, MediaClassVideo},
        {"sample.asf", MediaTypeASF, MediaClassVideo},
        {"sample.flv", MediaTypeFLV, MediaClassVideo},
        {"sample.mov", MediaTypeQuickTime, MediaClassVideo},
        {"sample.mpg", MediaTypeMPEG, MediaClassVideo},
        {"sample.swf", MediaTypeSWF, MediaClassMovie},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::u16string path = Utf16(FixturePath(c.file));
        // Each file is sniffed three times: with every class, with its own class alone, and with
        // all classes but its own. The last must find nothing, which shows that no marker of
        // another class also fits the file.
        EXPECT_EQ(SniffMediaTypeW(path.c_str(), MediaClassAll), c.type);
        EXPECT_EQ(SniffMediaTypeW(path.c_str(), c.classBit), c.type);
        EXPECT_EQ(SniffMediaTypeW(path.c_str(), kAllClasses & ~c.classBit), MediaTypeUnknown);
    }
    // Current QuickTime writers open with an "ftyp" atom.
    const std::u16string ftyp = Utf16(FixturePath("sample_ftyp.mov"));
    EXPECT_EQ(SniffMediaTypeW(ftyp.c_str(), MediaClassAll), MediaTypeQuickTime);
}

TEST(MediaType, MarkersInMemory) {
    // A type of -1 is the answer when no marker fits. Many rows come in pairs around a limit: for
    // MP3 the second byte needs its top three bits set, so 0xE0 passes and 0xDF does not, and for
    // MPEG the fourth byte passes at 0xB0 and 0xBF but not at 0xAF or 0xC0. Some markers ignore
    // case, such as RIFF and ID3, while BM and melo do not.
    const struct {
        std::string_view bytes;
        int type;
    } cases[] = {
        {"BM"sv, MediaTypeBMP},
        {"bm"sv, -1},  // exact markers keep their case
        {"GIF87a"sv, MediaTypeGIF},
        {"GIF88a"sv, -1},
        {"MM\0*"sv, MediaTypeTIFF},
        {"MM*\0"sv, -1},
        {"KvI"sv, MediaTypeKVImage},
        {"\0BaG"sv, MediaTypeBagImage},
        {"rIfF\0\0\0\0WaVe"sv, MediaTypeWAV},
        {"\xFF\xE0"sv, MediaTypeMP3},
        {"\xFF\xDF"sv, -1},
        {"id3"sv, MediaTypeMP3},
        {"KVA"sv, MediaTypeKVAudio},
        {"MThd\0\0\0\x06"sv, MediaTypeMIDI},
        {"MThd\0\0\0\x07"sv, -1},
        {"melo"sv, MediaTypeSMAF},
        {"MELO"sv, -1},
        {"FLCS"sv, MediaTypeFLCS},
        {"RIFF\0\0\0\0AVI "sv, MediaTypeAVI},
        {"riff\0\0\0\0avi "sv, MediaTypeAVI},
        {"RIFF\0\0\0\0RMID"sv, -1},
        {"flv"sv, -1},
        {"\0\0\0\x08moov"sv, MediaTypeQuickTime},
        {"\0\0\0\x08pnot"sv, MediaTypeQuickTime},
        {"\0\0\x01\xB0"sv, MediaTypeMPEG},
        {"\0\0\x01\xBF"sv, MediaTypeMPEG},
        {"\0\0\x01\xAF"sv, -1},
        {"\0\0\x01\xC0"sv, -1},
        {"kvV"sv, MediaTypeKVVideo},
        {"fws"sv, MediaTypeSWF},
        {"CwS"sv, MediaTypeSWFCompressed},
        {""sv, -1},
        {"\0\0\0\0\0\0\0\0\0\0\0\0"sv, -1},
        // Only the first 12 bytes count.
        {"............BM"sv, -1},
    };
    for (const auto& c : cases) {
        // PrintToString escapes zero and other unprintable bytes, so a failing row can be told
        // from the others.
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(SniffMediaType(Bytes(c.bytes), MediaClassAll), c.type);
    }
}

TEST(MediaType, ClassesLimitTheTest) {
    const auto avi = Bytes("RIFF\x10\0\0\0AVI LIST"sv);
    EXPECT_EQ(SniffMediaType(avi, MediaClassAll), MediaTypeAVI);
    // WAV files begin with RIFF too. The form type at offset 8 decides, so an AVI header must not
    // pass as audio.
    EXPECT_EQ(SniffMediaType(avi, MediaClassAudio), MediaTypeUnknown);
    EXPECT_EQ(SniffMediaType(avi, MediaClassAudio | MediaClassVideo), MediaTypeAVI);
    EXPECT_EQ(SniffMediaType(Bytes("FWS"sv), MediaClassMovie), MediaTypeSWF);
    EXPECT_EQ(SniffMediaType(Bytes("FWS"sv), MediaClassImage), MediaTypeUnknown);
    // Bits outside the classes choose nothing.
    EXPECT_EQ(SniffMediaType(Bytes("BM"sv), 0x1), MediaTypeUnknown);
}

class MediaTypeFile : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(QV_TEST_TMP); }

    std::string Write(const char* name, std::string_view bytes) {
        const std::string path = std::string(QV_TEST_TMP) + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. An older file of that name is overwritten; nothing here
        // deletes the files, so tests need different names.
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

TEST_F(MediaTypeFile, ShortAndMissingFilesAreUnreadable) {
    // Ten bytes sniff in memory, but a file must hold all twelve.
    const std::string_view ten = "FWS\x06\0\0\0\0\0\0"sv;
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(SniffMediaType(Bytes(ten), MediaClassAll), MediaTypeSWF);
    const std::u16string shortPath = Utf16(Write("sniff_short.swf", ten));
    EXPECT_EQ(SniffMediaTypeW(shortPath.c_str(), MediaClassAll), MediaTypeUnreadable);
    const std::u16string emptyPath = Utf16(Write("sniff_empty.bin", ""));
    EXPECT_EQ(SniffMediaTypeW(emptyPath.c_str(), MediaClassAll), MediaTypeUnreadable);

    const std::u16string missing = Utf16(std::string(QV_TEST_TMP) + "/no_such_file.png");
    EXPECT_EQ(SniffMediaTypeW(missing.c_str(), MediaClassAll), MediaTypeUnreadable);
    const std::u16string folder = Utf16(QV_TEST_TMP);
    EXPECT_EQ(SniffMediaTypeW(folder.c_str(), MediaClassAll), MediaTypeUnreadable);
    EXPECT_EQ(SniffMediaTypeW(nullptr, MediaClassAll), MediaTypeUnreadable);
    // A null FILE pointer is answered like a null path, as unreadable.
    EXPECT_EQ(SniffMediaTypeFile(nullptr, MediaClassAll), MediaTypeUnreadable);

    // Exactly twelve bytes are enough to read, so the answer changes from unreadable to unknown.
    const std::u16string twelve = Utf16(Write("sniff_twelve.bin", "garbage....."));
    EXPECT_EQ(SniffMediaTypeW(twelve.c_str(), MediaClassAll), MediaTypeUnknown);
}

TEST_F(MediaTypeFile, OpenFileIsReadFromItsStart) {
    const std::string path = Write("sniff_seek.gif", "GIF89a\x01\0\x01\0\x80\0\0"sv);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // From offset 5 only 8 of the 13 bytes are left and the GIF marker is already passed, so the
    // call has to go back to the start by itself. The second call shows that it does so again
    // after its own reading, and that the file stays open for the caller to close.
    ASSERT_EQ(std::fseek(file, 5, SEEK_SET), 0);
    EXPECT_EQ(SniffMediaTypeFile(file, MediaClassImage), MediaTypeGIF);
    EXPECT_EQ(SniffMediaTypeFile(file, MediaClassImage), MediaTypeGIF);
    std::fclose(file);
}

}  // namespace
}  // namespace quenvar
