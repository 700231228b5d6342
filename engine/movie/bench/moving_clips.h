// Benchmark movies for the frame player and the writers that read it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/movie_dictionary.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/shape_bin.h"

namespace quenvar::bench {

inline constexpr std::uint32_t kMovingClips = 20;
inline constexpr std::uint32_t kShapesPerClip = 100;
inline constexpr std::uint32_t kClipFrames = 10;

inline std::int32_t AddSquare(MovieDictionary& dictionary) {
    auto shape = std::make_unique<ShapeBin>();
    shape->SetSolidFill(0xFFFF0000u, kFillSideLeft, 0);
    shape->Rectangle(0, 0, 200, 200, 1);
    std::int32_t id = -1;
    dictionary.AddBin(shape, 0, &id);
    return id;
}

// A root of 20 clips side by side, each with 100 squares that all move in every frame of its
// 10-frame timeline: 2,000 items a frame.
inline void BuildMovingClips(MovieDictionary& dictionary) {
    CreateRootClip(dictionary);
    MovieClipBin* root = RootClip(dictionary);
    const std::int32_t square = AddSquare(dictionary);
    Bin* squareBin = dictionary.FindById(square)->bin;
    for (std::uint32_t c = 0; c < kMovingClips; ++c) {
        auto clip = std::make_unique<MovieClipBin>();
        for (std::uint32_t frame = 0; frame < kClipFrames; ++frame) {
            for (std::uint32_t s = 0; s < kShapesPerClip; ++s) {
                Matrix matrix;
                matrix.tx = static_cast<std::int32_t>(s * 40 + frame * 20);
                matrix.ty = static_cast<std::int32_t>(frame * 20);
                const std::uint32_t flags =
                    kPlaceHasMatrix | (frame == 0 ? kPlaceHasCharacter : kPlaceMove);
                clip->AddPlace(flags, s + 1, static_cast<std::uint32_t>(square), squareBin, &matrix,
                               nullptr, nullptr, 0, 0, nullptr);
            }
            // The last frame is the open one.
            if (frame + 1 < kClipFrames) clip->ShowFrame();
        }
        MovieClipBin* raw = clip.get();
        std::int32_t id = -1;
        dictionary.AddBin(clip, 0, &id);
        Matrix matrix;
        matrix.ty = static_cast<std::int32_t>(c * 400);
        root->AddPlace(kPlaceHasCharacter | kPlaceHasMatrix, c + 1, static_cast<std::uint32_t>(id),
                       raw, &matrix, nullptr, nullptr, 0, 0, nullptr);
    }
}

// A root that places `count` squares in its first frame, the deepest first.
inline void BuildCrowdedRoot(MovieDictionary& dictionary, std::uint32_t count) {
    CreateRootClip(dictionary);
    MovieClipBin* root = RootClip(dictionary);
    const std::int32_t square = AddSquare(dictionary);
    Bin* squareBin = dictionary.FindById(square)->bin;
    for (std::uint32_t i = 0; i < count; ++i) {
        Matrix matrix;
        matrix.tx = static_cast<std::int32_t>(i % 200 * 20);
        matrix.ty = static_cast<std::int32_t>(i / 200 * 20);
        root->AddPlace(kPlaceHasCharacter | kPlaceHasMatrix, count - i,
                       static_cast<std::uint32_t>(square), squareBin, &matrix, nullptr, nullptr, 0,
                       0, nullptr);
    }
}

}  // namespace quenvar::bench
