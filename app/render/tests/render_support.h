// Shared by the renderer tests: markup compiled by an engine session, its first frame played
// and drawn, pixels read from the drawing, and the same movie played by the real player.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "app/render/frame_renderer.h"
#include "engine/core/code_pages.h"
#include "engine/core/memory.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/session/engine_session.h"
#include "engine/core/text_file.h"
#include "engine/core/tokenizer.h"
#include "engine/movie/frame_player.h"
#include "engine/movie/movie_clip_bin.h"
#include "tests/support/swf_tools.h"

namespace plotvane::testing {

namespace fs = std::filesystem;

inline std::u16string Wide(const std::string& text) {
    std::unique_ptr<char16_t, quenvar::MemDeleter> wide(quenvar::UTF8ToWideDup(text.c_str()));
    return wide ? std::u16string(wide.get()) : std::u16string();
}

// A movie compiled from markup in a session of its own, with its SWF bytes.
struct CompiledMovie {
    std::unique_ptr<quenvar::EngineSession> session;
    std::string swf;
    quenvar::Rect stage;  // twips
    std::uint32_t background = 0xffffff;
};

// Compiles markup as if it were the file `path` (relative references resolve beside it).
inline CompiledMovie CompileMarkup(const std::u16string& markup, const fs::path& path) {
    CompiledMovie movie;
    movie.session = std::make_unique<quenvar::EngineSession>(Wide(QV_BIN_DIR "/").c_str(), 0);
    const std::u16string folder = Wide(path.parent_path().string() + "/");
    movie.session->SetMediaLocation(folder.c_str(), Wide(path.string()).c_str(), nullptr);
    EXPECT_EQ(movie.session->CompileMarkup(markup.c_str(), nullptr), 1);
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(movie.session->ProduceOutput(0, &bytes, &length), 1);
    if (bytes != nullptr) movie.swf.assign(reinterpret_cast<const char*>(bytes), length);
    // media.width and media.height hold twips.
    movie.stage.xmin = movie.stage.ymin = 0;
    movie.stage.xmax = movie.session->GetVariableInt(u"media.width", 12000);
    movie.stage.ymax = movie.session->GetVariableInt(u"media.height", 8000);
    std::uint32_t color = 0;
    if (const char16_t* text = movie.session->GetVariable(u"media.color");
        text != nullptr && quenvar::ParseColorW(text, &color) != 0) {
        movie.background = color & 0xffffff;
    }
    return movie;
}

inline CompiledMovie CompileFile(const fs::path& path) {
    std::size_t length = 0;
    std::unique_ptr<char16_t, quenvar::MemDeleter> text(
        quenvar::LoadTextFileW(Wide(path.string()).c_str(), &length));
    EXPECT_TRUE(text) << path;
    return CompileMarkup(text ? text.get() : u"", path);
}

// The movie's frame `frame` drawn at the stage's own pixel size (one pixel per 20 twips).
inline SurfacePtr RenderFrame(const CompiledMovie& movie, std::uint32_t frame = 0) {
    const quenvar::MovieDictionary& dictionary = movie.session->Dictionary();
    auto* root = static_cast<quenvar::MovieClipBin*>(dictionary.RootEntry()->bin);
    quenvar::FramePlayer player;
    player.SetClipMasks(true);
    player.SetRoot(root, nullptr, nullptr);
    player.GoToFrame(frame);
    player.BuildFrameItems();
    FrameRenderer renderer(dictionary);
    return RenderItems(renderer, player.Items(), movie.stage, movie.stage.xmax / 20,
                       movie.stage.ymax / 20, movie.background);
}

// {-1, -1, -1} outside the surface.
inline std::array<int, 3> PixelAt(cairo_surface_t* surface, int x, int y) {
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
        y >= cairo_image_surface_get_height(surface)) {
        return {-1, -1, -1};
    }
    const auto* row = cairo_image_surface_get_data(surface) +
                      static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
            static_cast<int>(pixel & 0xff)};
}

}  // namespace plotvane::testing

namespace plotvane::testing {

// The mean difference per channel of two pictures of one size, in 0..255; 255 when they
// cannot be compared.
inline double MeanDifference(const fs::path& one, const fs::path& other) {
    int status = 0;
    const std::string mae = quenvar::swf_tools::RunCommand(
        "compare -metric MAE " + one.string() + " " + other.string() + " null: 2>&1", &status);
    double normalised = 1.0;
    EXPECT_EQ(std::sscanf(mae.c_str(), "%*f (%lf)", &normalised), 1) << mae;
    return normalised * 255.0;
}

// Two pictures of width × height agree as the renderer must agree with the player: the mean
// difference per channel stays below 4 and under 2 % of the pixels differ by more than a
// quarter of the range.
inline void ExpectPicturesAgree(const fs::path& ours, const fs::path& theirs, int width, int height,
                                const std::string& what) {
    int status = 0;
    EXPECT_LT(MeanDifference(ours, theirs), 4.0) << what;
    const std::string far = quenvar::swf_tools::RunCommand(
        "compare -metric AE -fuzz 25% " + ours.string() + " " + theirs.string() + " null: 2>&1",
        &status);
    EXPECT_LT(std::atof(far.c_str()) / (static_cast<double>(width) * height), 0.02) << what;
}

// The real player's picture of `swf` at width × height agrees with `ours` (a PNG of that
// size). `playerArguments` go to the player (such as "--ms 6000").
inline void ExpectAgreesWithPlayer(const fs::path& swf, const fs::path& ours, int width, int height,
                                   const std::string& what,
                                   const std::string& playerArguments = "") {
    const fs::path theirs = fs::path(ours).replace_extension(".player.png");
    int status = 0;
    quenvar::swf_tools::RunPlayer(swf.string() + " " + theirs.string() + " --width " +
                                      std::to_string(width) + " --height " +
                                      std::to_string(height) + " " + playerArguments,
                                  &status);
    ASSERT_EQ(status, 0) << what;
    ExpectPicturesAgree(ours, theirs, width, height, what);
}

}  // namespace plotvane::testing
