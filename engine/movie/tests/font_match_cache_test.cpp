/*
 * Checks that font answers pass from one FontMatchCache to the next through a file, and that the
 * file is not used once it is damaged or out of date. One test works on encoded bytes alone; the
 * others run real fontconfig on a private folder tree. There the usual flow is to change files,
 * backdate them, reload fontconfig and ask a new cache instance. The fixture's single
 * CountingSource serves its instances in turn, so the running count tells whether an answer came
 * from the cache or from fontconfig. File times decide the outcome, so backdating has to follow
 * the writes it covers.
 */
#include "engine/movie/font_match_cache.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/checksum.h"
#include "engine/movie/font_tables.h"
#include "engine/movie/system_font_match.h"
#include "engine/movie/tests/font_test_support.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using testing::FontFixtureDir;

// A file that cannot be opened gives an empty vector, just as an empty file does, so the result
// alone does not tell the two apart.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the old content; an empty vector leaves a file of zero bytes. The stream is a temporary
// that closes at the end of the statement, so a read straight afterwards sees the new bytes.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Pairs a watched path whose state is filled in with one that has only a path, and a record with a
// font with one that has none. The inode and the time need more than 32 bits, so a value cut short
// in the file would show when the decoded copy is compared.
FontMatchCacheContent SampleContent() {
    FontMatchCacheContent content;
    content.environment = {"fontconfig 21401", "HOME=/home/someone", "LANG"};
    PathState folder;
    folder.path = "/etc/fonts/conf.d";
    folder.exists = true;
    folder.type = 0040000;
    folder.device = 0x801;
    folder.inode = 1234567890123ull;
    folder.size = 4096;
    folder.modifiedNs = 1700000000123456789;
    content.watched = {folder, PathState{"/home/someone/.fonts.conf"}};
    FontMatchRecord arial;
    arial.request = {"Arial", 1, -1};
    arial.result = {true, "/usr/share/fonts/LiberationSans-Bold.ttf", 2, "Liberation Sans", true};
    arial.fontFile = folder;
    arial.fontFile.path = arial.result.file;
    FontMatchRecord missing;
    missing.request = {"No Such Family", 0, 128};
    content.records = {arial, missing};
    return content;
}

// A damaged file never decodes: every cut, every changed byte (the checksum), and counts beyond
// the limits even under a valid checksum.
TEST(FontMatchCacheFileTest, DecodesOnlyWholeIntactFiles) {
    const FontMatchCacheContent content = SampleContent();
    const std::vector<std::uint8_t> bytes = EncodeFontMatchCache(content);
    FontMatchCacheContent decoded;
    ASSERT_TRUE(DecodeFontMatchCache(bytes, decoded));
    EXPECT_EQ(decoded.environment, content.environment);
    EXPECT_EQ(decoded.watched, content.watched);
    ASSERT_EQ(decoded.records.size(), 2u);
    EXPECT_EQ(decoded.records[0].request, content.records[0].request);
    EXPECT_EQ(decoded.records[0].result, content.records[0].result);
    EXPECT_EQ(decoded.records[0].fontFile, content.records[0].fontFile);
    EXPECT_EQ(decoded.records[1].request, content.records[1].request);
    EXPECT_FALSE(decoded.records[1].result.found);

    // Takes every proper prefix, from no bytes up to all but the last one.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_FALSE(DecodeFontMatchCache(std::span(bytes).first(size), decoded)) << size;
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> changed = bytes;
        // Flips a single bit, so the byte is sure to differ whatever it held.
        changed[at] ^= 0x10;
        EXPECT_FALSE(DecodeFontMatchCache(changed, decoded)) << at;
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeFontMatchCache(longer, decoded));

    FontMatchCacheContent huge;
    // One above the limit is the smallest count that has to be refused. The next case does the
    // same for the length of a single text.
    huge.environment.assign(kMaxFontMatchEnvironment + 1, "X");
    EXPECT_FALSE(DecodeFontMatchCache(EncodeFontMatchCache(huge), decoded));
    huge = FontMatchCacheContent{};
    huge.environment = {std::string(kMaxFontMatchTextBytes + 1, 'x')};
    EXPECT_FALSE(DecodeFontMatchCache(EncodeFontMatchCache(huge), decoded));
    // A count promising more records than the bytes can hold.
    huge = content;
    // Without records the file ends in its four-byte record count, so cutting the last four bytes
    // removes just that. The bytes 200, 0, 0, 0 put in their place read as 200, low byte first,
    // with no record after them.
    huge.records.clear();
    std::vector<std::uint8_t> promising = EncodeFontMatchCache(huge);
    // The body starts after a 16-byte header, whose last four bytes hold the checksum of the body
    // alone.
    std::vector<std::uint8_t> body(promising.begin() + 16, promising.end());
    body.resize(body.size() - 4);
    for (const std::uint8_t byte : {200, 0, 0, 0}) body.push_back(byte);
    FontMatchCacheContent forged;
    // The unchanged file with zero records has to decode, or the refusal below would say nothing
    // about the count.
    ASSERT_TRUE(DecodeFontMatchCache(promising, forged));
    promising.resize(16);
    promising.insert(promising.end(), body.begin(), body.end());
    const std::uint32_t crc = CRC32Update(kCRC32Start, body);
    // Stored low byte first: a checksum of 0x11223344 goes to offsets 12 to 15 as 44 33 22 11.
    for (int i = 0; i < 4; ++i) promising[12 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    EXPECT_FALSE(DecodeFontMatchCache(promising, forged));
}

// Counts what the cache asks of fontconfig.
class CountingSource : public FontMatchSource {
public:
    // Counts before forwarding, so a request that finds no font counts as well.
    Outcome Match(const FontMatchRequest& request, FontMatchResult& result) override {
        ++matches;
        return fontconfig_->Match(request, result);
    }
    std::vector<std::string> WatchedPaths() override { return fontconfig_->WatchedPaths(); }

    int matches = 0;

private:
    std::unique_ptr<FontMatchSource> fontconfig_ = MakeFontconfigSource();
};

// fontconfig on a configuration and font folder of the test's own, whose files all date from an
// hour ago (answers are written out only under states older than the process).
class FontMatchCacheTest : public ::testing::Test {
protected:
    // FONTCONFIG_FILE must be set before Reload, which makes fontconfig read it again. The folders
    // are backdated once the font and the configuration are in place, because adding an entry
    // renews a folder's time.
    void SetUp() override {
        testing::UseTestFontConfig();
        root_ = std::string(QV_TEST_TMP) + "/match_cache";
        fs::remove_all(root_);
        fs::create_directories(root_ + "/conf/fonts");
        fs::create_directories(root_ + "/cache");
        fs::create_directories(root_ + "/fccache");
        fs::copy_file(FontFixtureDir() + "system/LiberationSans-Regular.ttf",
                      root_ + "/conf/fonts/LiberationSans-Regular.ttf");
        WriteConfig("Liberation Sans");
        Backdate({"conf/fonts/LiberationSans-Regular.ttf", "conf/fonts", "conf"}, 60);
        setenv("FONTCONFIG_FILE", (root_ + "/conf/fonts.conf").c_str(), 1);
        Reload();
    }
    // The fontconfig setup belongs to the whole process, so later tests would otherwise go on
    // using this private configuration.
    void TearDown() override {
        setenv("FONTCONFIG_FILE", (std::string(QV_TEST_TMP) + "/fonts.conf").c_str(), 1);
        FcInitReinitialize();
    }

    void WriteConfig(const std::string& arialStandIn) {
        std::ofstream(root_ + "/conf/fonts.conf")
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" << root_ << "/conf/fonts</dir>\n"
            << "<cachedir>" << root_ << "/fccache</cachedir>\n"
            << "<alias binding=\"same\"><family>Arial</family><accept><family>" << arialStandIn
            << "</family></accept></alias>\n</fontconfig>\n";
        Backdate({"conf/fonts.conf", "conf"}, 50);
    }
    // fontconfig loads the configuration again and writes its caches of changed font folders.
    void Reload() {
        const fs::file_time_type before = fs::last_write_time(root_ + "/fccache");
        ASSERT_TRUE(FcInitReinitialize());
        // The folder's time moves only if fontconfig wrote there. Such a write is dated back 15
        // minutes, the next one 16 and so on, so each gets a time of its own that is still older
        // than the ten-minute limit in MakeCache. An untouched folder keeps its time, so cached
        // answers stay valid.
        if (fs::last_write_time(root_ + "/fccache") != before) {
            Backdate({"fccache"}, 15 + reloads_++);
        }
    }
    // Sets the paths (below the root) to the given minutes ago.
    void Backdate(std::initializer_list<const char*> paths, int minutes) {
        for (const char* path : paths) {
            fs::last_write_time(root_ + "/" + path,
                                fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
        }
    }
    // Each call plays the part of a later process: the instances share the cache folder but no
    // memory, so an answer reaches the next one only through the file.
    std::unique_ptr<FontMatchCache> MakeCache() {
        // The test's own files are older than this; the process itself may be younger.
        const auto tenMinutesAgo = std::chrono::system_clock::now() - std::chrono::minutes(10);
        return std::make_unique<FontMatchCache>(
            root_ + "/cache", FontconfigEnvironment(),
            std::chrono::duration_cast<std::chrono::nanoseconds>(tenMinutesAgo.time_since_epoch())
                .count());
    }
    // The return value says only that an answer came: a family that is not installed also gives
    // true, with served left false. A failed ASSERT cannot leave a function that returns a value,
    // hence EXPECT.
    FontMatchResult Find(FontMatchCache& cache, const char* family) {
        FontMatchResult result;
        EXPECT_TRUE(cache.Find({family, 0, kAnyCharset}, source_, result)) << family;
        return result;
    }

    std::string root_;
    // Counts only the reloads after which fccache had changed.
    int reloads_ = 0;
    CountingSource source_;
};

TEST_F(FontMatchCacheTest, LaterInstanceAnswersFromTheFile) {
    auto first = MakeCache();
    const FontMatchResult arial = Find(*first, "Arial");
    EXPECT_TRUE(arial.found);
    EXPECT_TRUE(arial.served);
    EXPECT_EQ(arial.family, "Liberation Sans");
    EXPECT_EQ(arial.file, root_ + "/conf/fonts/LiberationSans-Regular.ttf");
    const FontMatchResult missing = Find(*first, "No Such Family");
    EXPECT_FALSE(missing.served);
    // A generic family is served by the font fontconfig chooses for it.
    const FontMatchResult serif = Find(*first, "Serif");
    EXPECT_TRUE(serif.served);
    EXPECT_EQ(serif.family, "Liberation Sans");
    // Three different families have been asked for, so this repeat must leave the count at 3.
    EXPECT_EQ(Find(*first, "Arial"), arial);
    EXPECT_EQ(source_.matches, 3);
    ASSERT_FALSE(first->FilePath().empty());
    EXPECT_TRUE(fs::exists(first->FilePath()));

    auto second = MakeCache();
    EXPECT_EQ(second->FilePath(), first->FilePath());
    EXPECT_EQ(Find(*second, "Arial"), arial);
    EXPECT_EQ(Find(*second, "No Such Family"), missing);
    EXPECT_EQ(Find(*second, "Serif"), serif);
    EXPECT_EQ(source_.matches, 3);

    // Another environment has a file of its own, and never takes another's.
    setenv("FC_LANG", "de", 1);
    // The environment is captured while FC_LANG is set, and the variable is removed at once so
    // that it does not reach other tests.
    const std::vector<std::string> german = FontconfigEnvironment();
    unsetenv("FC_LANG");
    FontMatchCache other(root_ + "/cache", german, 0);
    EXPECT_NE(other.FilePath(), first->FilePath());
    // Puts a valid file under the other instance's name. It still records the first environment,
    // so the request has to go to fontconfig and the count rises to 4.
    fs::copy_file(first->FilePath(), other.FilePath());
    Find(other, "Arial");
    EXPECT_EQ(source_.matches, 4);
}

// Whatever may change an answer sends the next instance back to fontconfig: an edited
// configuration, a font installed in a font folder, the matched font removed.
TEST_F(FontMatchCacheTest, ChangesSendTheNextInstanceToFontconfig) {
    Find(*MakeCache(), "Arial");
    Find(*MakeCache(), "Bitstream Vera Sans");
    ASSERT_EQ(source_.matches, 2);

    // The folder conf moves from 60 to 50 minutes ago, and the longer family name makes fonts.conf
    // four bytes larger.
    WriteConfig("Bitstream Vera Sans");
    Reload();
    FontMatchResult arial = Find(*MakeCache(), "Arial");
    EXPECT_EQ(source_.matches, 3);
    // Vera is not installed yet: the alias finds nothing better than Liberation.
    EXPECT_FALSE(arial.served);
    // A second new instance shows that the fresh answer replaced the outdated one in the file,
    // since the count stays at 3.
    EXPECT_EQ(Find(*MakeCache(), "Arial"), arial);
    EXPECT_EQ(source_.matches, 3);

    fs::copy_file(FontFixtureDir() + "system/Vera.ttf", root_ + "/conf/fonts/Vera.ttf");
    // Copying the font in renewed the folder's time. Forty minutes ago differs from the earlier
    // 60, so the change shows, yet is old enough for the answer to be written out.
    Backdate({"conf/fonts/Vera.ttf", "conf/fonts"}, 40);
    Reload();
    arial = Find(*MakeCache(), "Arial");
    EXPECT_EQ(source_.matches, 4);
    EXPECT_TRUE(arial.served);
    EXPECT_EQ(arial.file, root_ + "/conf/fonts/Vera.ttf");
    EXPECT_EQ(Find(*MakeCache(), "Arial"), arial);
    EXPECT_EQ(source_.matches, 4);

    // The matched file changed in place, its folder untouched, is noticed too.
    fs::copy_file(FontFixtureDir() + "system/VeraBd.ttf", root_ + "/conf/fonts/Vera.ttf",
                  fs::copy_options::overwrite_existing);
    // Only the file moves, from 40 to 30 minutes ago. Overwriting adds no folder entry, so the
    // font's own state has to give the change away.
    Backdate({"conf/fonts/Vera.ttf"}, 30);
    Reload();
    const FontMatchResult bold = Find(*MakeCache(), "Arial");
    EXPECT_EQ(source_.matches, 5);
    EXPECT_EQ(bold.file, arial.file);

    fs::remove(root_ + "/conf/fonts/Vera.ttf");
    // With the font gone, the folder's time moves from 40 to 20 minutes ago and Arial falls back
    // to Liberation Sans.
    Backdate({"conf/fonts"}, 20);
    Reload();
    arial = Find(*MakeCache(), "Arial");
    EXPECT_EQ(source_.matches, 6);
    EXPECT_FALSE(arial.served);
    EXPECT_EQ(arial.file, root_ + "/conf/fonts/LiberationSans-Regular.ttf");
}

TEST_F(FontMatchCacheTest, DamagedFileFallsBackAndIsRewritten) {
    auto first = MakeCache();
    const FontMatchResult arial = Find(*first, "Arial");
    const std::vector<std::uint8_t> good = ReadBytes(first->FilePath());
    ASSERT_FALSE(good.empty());
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)},
        std::vector<std::uint8_t>(good.size(), 0xFF),
    };
    int expected = source_.matches;
    for (const std::vector<std::uint8_t>& bytes : damaged) {
        WriteBytes(first->FilePath(), bytes);
        // Each damaged file costs exactly one more match, taking the count from 1 to 4 over the
        // three, and a new instance is needed because the first still has the answer in memory.
        EXPECT_EQ(Find(*MakeCache(), "Arial"), arial);
        EXPECT_EQ(source_.matches, ++expected);
        FontMatchCacheContent content;
        EXPECT_TRUE(DecodeFontMatchCache(ReadBytes(first->FilePath()), content));
    }
    // A folder where the file should be: answers still come, nothing is written.
    fs::remove(first->FilePath());
    fs::create_directory(first->FilePath());
    EXPECT_EQ(Find(*MakeCache(), "Arial"), arial);
    EXPECT_EQ(source_.matches, ++expected);
}

// A watched file changed after the process started may have changed after fontconfig read it:
// the answers are then kept in memory only.
TEST_F(FontMatchCacheTest, FreshChangesAreNotWrittenOut) {
    // A process start of 0 makes even the backdated files count as changed since then, so no file
    // may appear. The count of 1 shows that the second answer came from memory.
    FontMatchCache cache(root_ + "/cache", FontconfigEnvironment(), 0);
    const FontMatchResult arial = Find(cache, "Arial");
    EXPECT_FALSE(fs::exists(cache.FilePath()));
    EXPECT_EQ(Find(cache, "Arial"), arial);
    EXPECT_EQ(source_.matches, 1);
}

}  // namespace
}  // namespace quenvar
