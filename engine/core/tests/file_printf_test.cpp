/*
 * Checks formatted output by the exact bytes that reach the disk as well as by return values. One
 * test prints through an open stream, where the result counts characters. The other appends to a
 * log by path, where the result is just 1 or 0.
 */
#include "engine/core/file_printf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quenvar {
namespace {

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class FilePrintf : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path(QV_TEST_TMP) / "file_printf";
        // The log test appends, so lines left by an earlier run would break its comparison.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    std::filesystem::path folder_;
};

// FileVPrintfW takes a va_list; this wrapper lets a test pass plain arguments.
int PrintW(std::FILE* file, const char16_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = FileVPrintfW(file, format, args);
    va_end(args);
    return result;
}

TEST_F(FilePrintf, StreamsReceiveFormattedText) {
    const std::filesystem::path path = folder_ / "stream.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // 3 for "pi=", 17 for the number, 1 for the semicolon, 8 hex digits and the line feed make 30.
    EXPECT_EQ(FilePrintfA(file, "%s=%.16g;%08x\n", "pi", 3.141592653589793, 0xbeef), 30);
    // UTF-16 text reaches the file as Windows-1252 bytes, '?' where it has none.
    EXPECT_EQ(PrintW(file, u"%s|%hs|%d\n", u"\u00e9\u20ac\u0142", "b", 5), 8);
    std::fclose(file);
    EXPECT_EQ(ReadBytes(path), "pi=3.141592653589793;0000beef\n\xE9\x80?|b|5\n");
}

TEST_F(FilePrintf, AppendedLogLinesEndInCrLf) {
    const std::filesystem::path path = folder_ / "quenvar.log";
    const std::u16string widePath = Widen(path.string());
    EXPECT_EQ(AppendTextFileFormatW(widePath.c_str(), u"[%hs] In %ls\n", "e", u"a.mml"), 1);
    // The line feed inside the text gains a CR too, so one call gives two lines.
    EXPECT_EQ(AppendTextFileFormatW(widePath.c_str(), u"line %d\nnext\n", 2), 1);
    // Nothing to write is no success, but the file stays as it was.
    EXPECT_EQ(AppendTextFileFormatW(widePath.c_str(), u"%hs", ""), 0);
    EXPECT_EQ(ReadBytes(path), "[e] In a.mml\r\nline 2\r\nnext\r\n");

    const std::u16string missing = Widen((folder_ / "no" / "such.log").string());
    EXPECT_EQ(AppendTextFileFormatW(missing.c_str(), u"x"), 0);
}

}  // namespace
}  // namespace quenvar
