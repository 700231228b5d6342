#include "engine/core/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/memory.h"

namespace quenvar {
namespace {

using namespace std::string_literals;

struct Loaded {
    bool ok = false;
    std::u16string text;
    std::size_t length = 0;
};

// Writes the bytes to a scratch file and loads it by its 8-bit path.
Loaded LoadBytes(const std::string& bytes) {
    const std::filesystem::path folder = std::filesystem::path(QV_TEST_TMP) / "text_file";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "input.txt";
    std::ofstream(path, std::ios::binary) << bytes;
    Loaded result;
    std::unique_ptr<char16_t, MemDeleter> text(LoadTextFileA(path.c_str(), &result.length));
    if (text == nullptr) return result;
    result.ok = true;
    result.text.assign(text.get(), result.length);
    EXPECT_EQ(text.get()[result.length], 0) << "not terminated";
    return result;
}

TEST(TextFile, ByteOrderMarksSelectTheEncoding) {
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"", u""},
        {"\xE9", u"\u00E9"},  // no mark: Latin-1, not Windows-1252
        {"\x80\xFF", u"\u0080\u00FF"},
        {"\xEF\xBB\xBF", u""},
        {"\xEF\xBB\xBF\x61\xE2\x82\xAC", u"a\u20AC"},
        {"\xEF\xBB\xBF\xF0\x9F\x98\x80!", u"\U0001F600!"},  // length counts both units
        {"\xEF\xBB\xBF\x61\xFF\x80z", u"a\uFFFD\uFFFDz"},
        {"\xEF\xBB\xBF\x61\x62\xE2\x82", u"ab"},  // a cut last sequence is dropped
        {"\xEF\xBB", u"\u00EF\u00BB"},            // too short for the mark
        {"\xFF\xFE\x41\0\xAC\x20"s, u"A\u20AC"},
        {"\xFF\xFE\x41\0\x42"s, u"A"},  // an odd last byte is dropped
        {"\xFE\xFF\0A\x20\xAC"s, u"A\u20AC"},
        {"\xFF\xFE\0\0"s, std::u16string(1, u'\0')},
        {"\xFF", u"\u00FF"},
        // Past whole blocks of sixteen bytes, high bytes stay their own units.
        {"0123456789abcdef\xE9\x80"
         "0123456789abcde\xFF!",
         u"0123456789abcdef\u00E9\u0080"
         u"0123456789abcde\u00FF!"},
    };
    for (const Case& c : cases) {
        const Loaded loaded = LoadBytes(c.bytes);
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.text, c.expected) << c.bytes;
        EXPECT_EQ(loaded.length, c.expected.size()) << c.bytes;
    }
}

TEST(TextFile, MissingFilesGiveNull) {
    std::size_t length = 7;
    EXPECT_EQ(LoadTextFileA("/nonexistent/quenvar/text.txt", &length), nullptr);
    EXPECT_EQ(LoadTextFileW(u"/nonexistent/quenvar/text.txt", nullptr), nullptr);
    EXPECT_EQ(length, 7u);
}

TEST(TextFile, LoadsByUtf16PathAndFixture) {
    const std::u16string path = u"" QV_SOURCE_DIR "/engine/core/tests/fixtures/text/utf16be.txt";
    std::unique_ptr<char16_t, MemDeleter> text(LoadTextFileW(path.c_str(), nullptr));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text.get()), u"Gr\u00FC\u00DFe \u20AC\n");
}

}  // namespace
}  // namespace quenvar
