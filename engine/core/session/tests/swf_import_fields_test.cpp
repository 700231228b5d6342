// A movie's text field whose text is markup, imported by markup: the field becomes the clip the
// markup compiles to, its texts set in the field's font; with system.mmltagrequired only an
// <mml> element counts as markup and the field stays.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

TEST(SwfImportFields, MarkupFieldBecomesTheClipItCompilesTo) {
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    const std::string folder = "import-fields-" + std::to_string(getpid());
    const fs::path source = swf_tools::ScratchFile(folder, "field.mml");
    std::ofstream(source) << "<mml><media size=\"400,300\" version=\"6\"/>"
                             "<textfield font=\"Bitstream Vera Sans\" fontsize=\"20\" "
                             "size=\"200,40\" pos=\"20,20\">&lt;text pos=\"10,5\"&gt;W&lt;/text&gt;"
                             "</textfield></mml>\n";
    const fs::path movie = fs::path(source).replace_extension(".swf");
    const std::string mmlc = std::string(QV_BIN_DIR) + "/mmlc ";
    ASSERT_EQ(std::system((mmlc + source.string() + " -o " + movie.string()).c_str()), 0);
    // DefineEditText is tag 11 of the parser's listing, DefineSprite 24, DefineText 25.
    ASSERT_EQ(Count(Dump(movie), "{\"type\":11,"), 1u);

    const fs::path importer = swf_tools::ScratchFile(folder, "import.mml");
    std::ofstream(importer) << "<MovieClip src=\"field.swf\" flags=\"merge\"/>\n";
    for (const bool required : {false, true}) {
        const fs::path out = swf_tools::ScratchFile(folder, required ? "kept.swf" : "clip.swf");
        const std::string command = mmlc + (required ? "--var system.mmltagrequired=1 " : "") +
                                    importer.string() + " -o " + out.string();
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string dump = Dump(out);
        EXPECT_EQ(Count(dump, "{\"type\":11,"), required ? 1u : 0u) << dump;
        EXPECT_EQ(Count(dump, "{\"type\":24,"), required ? 0u : 1u) << dump;
        // The markup's text is set in the field's font: the movie's one font.
        EXPECT_EQ(Count(dump, "{\"type\":25,"), required ? 0u : 1u) << dump;
        EXPECT_EQ(Count(dump, "\"fontName\":"), 1u) << dump;
    }
}

}  // namespace
}  // namespace quenvar
