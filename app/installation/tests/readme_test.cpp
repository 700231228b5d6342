// The README reads in short paragraphs: none runs past five lines, each list item counting as a
// paragraph of its own (tables, headings and code blocks aside).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Takes "- " or digits followed by ". " after any indent: "12. Text" starts an item, "3.5 s" does
// not.
bool StartsListItem(std::string_view line) {
    const std::size_t text = line.find_first_not_of(' ');
    if (text == std::string_view::npos) return false;
    line.remove_prefix(text);
    if (line.starts_with("- ")) return true;
    std::size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])) != 0)
        ++digits;
    return digits > 0 && line.substr(digits).starts_with(". ");
}

TEST(Readme, ParagraphsRunToFiveLinesAtMost) {
    std::ifstream in(QV_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in.good());
    std::vector<std::string> tooLong;
    std::string line, first;
    int number = 0, start = 0, lines = 0;
    bool code = false;
    // Reports a paragraph of 6 lines but not one of 5. It reads start and first, so it must run
    // before they are set for the next paragraph; with no lines counted it does nothing.
    const auto end = [&] {
        if (lines > 5) tooLong.push_back("line " + std::to_string(start) + ": " + first);
        lines = 0;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.starts_with("```")) code = !code;
        // A closing fence has just switched code off, so fences are tested for again to keep them
        // out of the count.
        if (code || line.starts_with("```") || line.find_first_not_of(' ') == std::string::npos ||
            line.starts_with("|") || line.starts_with("#")) {
            end();
            continue;
        }
        if (lines == 0 || StartsListItem(line)) {
            end();
            start = number;
            first = line;
        }
        ++lines;
    }
    // The last paragraph may run to the end of the file with no blank line to close it.
    end();
    EXPECT_TRUE(tooLong.empty()) << ::testing::PrintToString(tooLong);
}

}  // namespace
