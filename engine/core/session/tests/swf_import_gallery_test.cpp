// The gallery's movies imported again: read verbatim by `mmlc M.swf -o R.swf` and through
// markup with <MovieClip src="M.swf" flags="merge"/>, then written again. The independent
// parser must read the same header and tags, and the player must show the same pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/core/session/tests/gallery_support.h"

namespace quenvar {
namespace {

using namespace gallery;

// Gallery files whose movies need nothing but the file itself.
const char* const kMovies[] = {"main_road_clips", "clip_nested",  "cond_branches",
                               "shape_commands",  "shape_styles", "place_layout",
                               "image_pictures",  "image_shared", "button_states",
                               "script_language", "text_static",  "text_fields"};

// Runs mmlc with the arguments; its exit status.
int Mmlc(const std::string& arguments) {
    const std::string command = std::string(QV_BIN_DIR) + "/mmlc " + arguments;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path Compile(const std::string& name) {
    const fs::path movie =
        swf_tools::ScratchFile("import-" + std::to_string(getpid()), name + ".swf");
    Mmlc(kGallery + name + ".mml -o " + movie.string() + " 2>/dev/null");
    return movie;
}

// The parser's listing with every character id replaced by '#': ids are renumbered by an
// import into markup.
std::string WithoutIds(const std::string& dump) {
    static const std::regex kId("\"(id|characterId|fontId|spriteId|buttonId)\":[0-9]+");
    return std::regex_replace(dump, kId, "\"$1\":#");
}

swf_tools::Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return swf_tools::Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(SwfImportGallery, VerbatimImportWritesTheSameMovie) {
    for (const char* name : kMovies) {
        const fs::path movie = Compile(name);
        const fs::path again = fs::path(movie).replace_extension(".verbatim.swf");
        ASSERT_EQ(Mmlc(movie.string() + " -o " + again.string()), 0) << name;
        EXPECT_EQ(ReadBytes(again), ReadBytes(movie)) << name;
    }
}

TEST(SwfImportGallery, MarkupImportKeepsHeaderAndTags) {
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    for (const char* name : kMovies) {
        const fs::path movie = Compile(name);
        const fs::path markup = fs::path(movie).replace_extension(".import.mml");
        std::ofstream(markup) << "<MovieClip src=\"" << movie.filename().string()
                              << "\" flags=\"merge\"/>\n";
        const fs::path again = fs::path(movie).replace_extension(".import.swf");
        ASSERT_EQ(Mmlc(markup.string() + " -o " + again.string()), 0) << name;
        EXPECT_EQ(WithoutIds(Dump(again, true)), WithoutIds(Dump(movie, true))) << name;
    }
}

}  // namespace
}  // namespace quenvar
