// The gallery's movies imported again: read verbatim by `mmlc M.swf -o R.swf` and through
// markup with <MovieClip src="M.swf" flags="merge"/>, then written again. The independent
// parser must read the same header and tags, and the player must show the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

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

// The sound and video files the gallery's media markup reads, made once per test process
// (without sox and ffmpeg the folder stays empty and those movies lose their media).
const fs::path& MediaFixtures() {
    static const fs::path folder = [] {
        const fs::path dir =
            swf_tools::ScratchFile("import-media-" + std::to_string(getpid()), "x").parent_path();
        if (std::system("command -v sox >/dev/null && command -v ffmpeg >/dev/null") != 0) {
            return dir;
        }
        const std::string in = "cd " + dir.string() + " && ";
        const std::string ff = in + "ffmpeg -v error -y -f lavfi -i ";
        const std::string red = "color=c=red:s=32x24:r=10:d=0.5";
        for (const std::string& command : std::vector<std::string>{
                 in + "sox -n -r 11025 -b 8 -c 1 click.wav synth 0.1 sine 880",
                 in + "sox -n -r 22050 -b 16 -c 1 tone22k.wav synth 1 sine 440",
                 ff + "sine=f=440:d=1:r=44100 -c:a libmp3lame tone.mp3",
                 ff + "sine=f=440:d=1:r=22050 -c:a nellymoser -f flv nelly.flv",
                 ff + red + " -c:v flv1 rb.flv",
                 ff + red + " -c:v mjpeg rb.avi",
                 ff + red + " -c:v libx264 rb.mp4",
                 ff + red + " rb.gif",
             }) {
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        return dir;
    }();
    return folder;
}

// What the gallery files that read variables are given.
std::string ArgumentsFor(const std::string& name) {
    if (name == "sound_tags") return "--var sounds=" + MediaFixtures().string();
    if (name == "video_tags") return "--var videos=" + MediaFixtures().string() + " --var frame=3";
    if (name == "main_road_vars") return "--var bars=2";
    return "";
}

// The movie's top-level tag types, each with how often it occurs.
std::map<std::string, int> TagTypes(const fs::path& movie) {
    static const std::regex kType("^\\{\"type\":([0-9]+)");
    std::map<std::string, int> types;
    std::istringstream lines(Dump(movie));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, kType)) ++types[match[1].str()];
    }
    return types;
}

TEST(SwfImportGallery, EveryMovieKeepsItsTagTypesThroughAMerge) {
    if (!swf_tools::DumpAvailable()) GTEST_SKIP() << "swfdump is not installed";
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(kGallery)) {
        if (file.path().extension() == ".mml") names.push_back(file.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    const fs::path folder =
        swf_tools::ScratchFile("import-merge-" + std::to_string(getpid()), "x").parent_path();
    for (const std::string& name : names) {
        // Each movie carries the debug window, with the log of its compile where it has one.
        const fs::path movie = folder / (name + ".swf");
        const int status = Mmlc("--var media.debug=1 " + ArgumentsFor(name) + " " + kGallery +
                                name + ".mml -o " + movie.string() + " 2>/dev/null");
        if (status == 1 && !fs::exists(movie)) continue;  // errors on purpose: no movie
        ASSERT_TRUE(fs::exists(movie)) << name;
        const fs::path markup = folder / (name + ".import.mml");
        std::ofstream(markup) << "<MovieClip src=\"" << movie.filename().string()
                              << "\" flags=\"merge\"/>\n";
        const fs::path again = folder / (name + ".import.swf");
        const fs::path errors = folder / (name + ".import.err");
        EXPECT_EQ(Mmlc(markup.string() + " -o " + again.string() + " 2>" + errors.string()), 0)
            << name;
        // No text of the movie is compiled as markup again (its messages would name the field).
        std::ifstream in(errors);
        const std::string messages(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(messages.find("Text Field"), std::string::npos) << name << ": " << messages;
        EXPECT_EQ(TagTypes(again), TagTypes(movie)) << name;
    }
}

}  // namespace
}  // namespace quenvar
