#include "engine/core/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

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
        // No mark: well-formed UTF-8 is UTF-8 ...
        {"Z\xC3\xBCrich Gen\xC3\xA8ve \xE2\x82\xAC\xF0\x9F\x98\x80",
         u"Z\u00FCrich Gen\u00E8ve \u20AC\U0001F600"},
        // ... and anything else Windows-1252, whose five unassigned bytes keep their values.
        {"\xE9", u"\u00E9"},
        {"\x80\xFF", u"\u20AC\u00FF"},
        {"Caf\xE9 \x93q\x94 \x81\x8D\x8F\x90\x9D",
         u"Caf\u00E9 \u201Cq\u201D \u0081\u008D\u008F\u0090\u009D"},
        {"\xC3\xBC \xE9", u"\u00C3\u00BC \u00E9"},          // one stray byte: none of it is UTF-8
        {"\xC3\xBC\xE2\x82", u"\u00C3\u00BC\u00E2\u201A"},  // cut at the end
        {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},            // an encoded surrogate
        {"a\0\xC3\xBC"s, u"a\0\u00C3\u00BC"s},              // a 0 byte is kept, never UTF-8
        {"a\0b"s, u"a\0b"s},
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
        // Whole blocks of sixteen bytes and what follows them.
        {"0123456789abcdef\xE9\x80"
         "0123456789abcde\xFF!",
         u"0123456789abcdef\u00E9\u20AC"
         u"0123456789abcde\u00FF!"},
        {"\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xA0\x9F",
         u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
         u"\u00E9\u00A0\u0178"},
        {"0123456789abcdef0123456789abcdef\xC3\xA9", u"0123456789abcdef0123456789abcdef\u00E9"},
    };
    for (const Case& c : cases) {
        const Loaded loaded = LoadBytes(c.bytes);
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.text, c.expected) << c.bytes;
        EXPECT_EQ(loaded.length, c.expected.size()) << c.bytes;
    }
}

TEST(TextFile, BytesWithANulAreNotTextUnlessUtf16) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain \x7F\x01 text\xE9", true},
        {"a\0b"s, false},
        {"\x7F\x45LF\x02\x01\x01\0"s, false},
        {"\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s, false},
        {"\xEF\xBB\xBF\x61\0"s, false},  // a UTF-8 mark does not allow one
        {"\xFF\xFE\x41\0"s, true},
        {"\xFE\xFF\0A"s, true},
        {"\xFF", true},
    };
    for (const auto& [bytes, text] : cases) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_EQ(IsTextBytes({data, bytes.size()}), text) << bytes;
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
