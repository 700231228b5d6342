// The gallery's markup files compiled by mmlc as a user would, read back by an independent SWF
// parser and played by a real player, with pixel probes of the played frame and its trace lines.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/swf_tools.h"

namespace quenvar::gallery {

namespace fs = std::filesystem;

inline const std::string kGallery = std::string(QV_SOURCE_DIR) + "/engine/markup/tests/gallery/";

inline std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Compiles a gallery file (name without ".mml"); the movie's path. mmlc must succeed and print
// exactly `expectedMessages` on its error output; with an error among them it exits 1 and, as it
// writes no output after reported errors, says so and leaves no movie.
// `arguments` go to mmlc before the input (such as "--var k=v"); each set of arguments gets a movie
// of its own. `extension` picks the output kind as mmlc does (".swf", ".txt").
inline fs::path CompileGalleryAs(const std::string& name, const std::string& extension,
                                 const std::string& expectedMessages = "",
                                 const std::string& arguments = "") {
    const std::string stem =
        arguments.empty() ? name : name + "_" + std::to_string(std::hash<std::string>{}(arguments));
    // A folder per test process: tests running in parallel compile the same files.
    const std::string folder = "gallery-" + std::to_string(getpid());
    const fs::path movie = swf_tools::ScratchFile(folder, stem + extension);
    const fs::path errors = swf_tools::ScratchFile(folder, stem + ".err");
    const bool existed = fs::exists(movie);
    const std::string command = std::string(QV_BIN_DIR) + "/mmlc " + arguments + " " + kGallery +
                                name + ".mml -o " + movie.string() + " 2>" + errors.string();
    const int status = std::system(command.c_str());
    std::ifstream in(errors);
    const std::string messages((std::istreambuf_iterator<char>(in)), {});
    const bool errorReported =
        expectedMessages.starts_with("[e") || expectedMessages.find("\n[e") != std::string::npos;
    const std::string kept = existed ? "mmlc: '" + movie.string() + "' is left as it was"
                                     : "mmlc: no output was written to '" + movie.string() + "'";
    EXPECT_EQ(messages, errorReported ? expectedMessages + kept + ": the compile reported errors\n"
                                      : expectedMessages)
        << name;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (errorReported ? 1 : 0)) << name;
    if (errorReported) {
        EXPECT_FALSE(fs::exists(movie)) << name;
    }
    return movie;
}

inline fs::path CompileGallery(const std::string& name, const std::string& expectedMessages = "",
                               const std::string& arguments = "") {
    return CompileGalleryAs(name, ".swf", expectedMessages, arguments);
}

// The independent parser's listing of the movie (one JSON line per tag); `actions` decodes
// action bytes too.
inline std::string Dump(const fs::path& movie, bool actions = false) {
    int status = 0;
    const std::string out = swf_tools::RunCommand(
        swf_tools::DumpCommand() + " " + movie.string() + (actions ? " --actions" : ""), &status);
    EXPECT_EQ(status, 0) << movie;
    return out;
}

struct Probe {
    int x;
    int y;
    std::array<int, 3> rgb;
};

inline constexpr std::array<int, 3> kWhite{255, 255, 255};
inline constexpr std::array<int, 3> kRed{255, 0, 0};

// Plays the movie; the trace lines it printed. The stage image lands beside the movie as .png.
inline std::vector<std::string> Play(const fs::path& movie, int milliseconds = 1500) {
    const fs::path image = fs::path(movie).replace_extension(".png");
    int status = 0;
    const std::string out = swf_tools::RunPlayer(
        movie.string() + " " + image.string() + " --ms " + std::to_string(milliseconds), &status);
    EXPECT_EQ(status, 0) << movie;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The colour of one pixel of an image, {-1,-1,-1} when it cannot be read.
inline std::array<int, 3> PixelAt(const fs::path& image, int x, int y) {
    int status = 0;
    const std::string pixel =
        swf_tools::RunCommand("convert " + image.string() + " -format '%[pixel:p{" +
                                  std::to_string(x) + "," + std::to_string(y) + "}]' info:",
                              &status);
    std::array<int, 3> rgb{-1, -1, -1};
    std::sscanf(pixel.c_str(), "srgb(%d,%d,%d)", &rgb[0], &rgb[1], &rgb[2]);
    return rgb;
}

// Plays the movie and compares stage pixels with the expected colours (a small tolerance for
// anti-aliasing and colour rounding).
inline void PlayAndProbe(const fs::path& movie, const std::vector<Probe>& probes) {
    Play(movie);
    const fs::path image = fs::path(movie).replace_extension(".png");
    for (const Probe& probe : probes) {
        const std::array<int, 3> rgb = PixelAt(image, probe.x, probe.y);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rgb[i], probe.rgb[i], 8)
                << movie.filename() << " at " << probe.x << "," << probe.y << ": " << rgb[0] << ","
                << rgb[1] << "," << rgb[2];
        }
    }
}

}  // namespace quenvar::gallery
