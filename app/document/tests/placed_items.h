// What the last frame of a compiled movie places: every text and shape with its character's
// bounds and the matrix (and colour transform) that place it in the movie, as the SWF writer's
// player flattens the frame.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/bin.h"
#include "engine/core/color_transform.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/movie_writer.h"
#include "engine/core/rect.h"
#include "engine/movie/frame_player.h"
#include "engine/movie/instance_state.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/movie/text_bin.h"
#include "engine/movie/visual_bin.h"

namespace plotvane {

// One placed text or shape: its character's bounds (twips) and the matrix that places it.
struct Placed {
    const quenvar::Bin* character;
    quenvar::Rect bounds;
    double a, b, c, d, tx, ty;
    quenvar::ColorTransform colour;

    // A point of the character's own space in movie pixels.
    std::pair<double, double> At(double x, double y) const {
        return {(a * x + c * y + tx) / 20.0, (b * x + d * y + ty) / 20.0};
    }
    // The placed bounds in movie pixels: left, top, right, bottom.
    std::array<double, 4> Box() const {
        std::array<double, 4> box{1e9, 1e9, -1e9, -1e9};
        for (const double x : {bounds.xmin, bounds.xmax}) {
            for (const double y : {bounds.ymin, bounds.ymax}) {
                const auto [px, py] = At(x, y);
                box = {std::min(box[0], px), std::min(box[1], py), std::max(box[2], px),
                       std::max(box[3], py)};
            }
        }
        return box;
    }
    // The text's characters without blanks (line breaks drop them).
    std::u16string Text() const {
        std::u16string text;
        for (const quenvar::TextRecord& record :
             static_cast<const quenvar::TextBin*>(character)->Records()) {
            for (const char16_t code : record.codes) {
                if (code != u' ') text += code;
            }
        }
        return text;
    }
};

// Plays the movie to its last frame with what the SWF writer writes; false when it cannot.
inline bool PlayLastFrame(const quenvar::MovieDictionary& dictionary,
                          quenvar::FramePlayer& player) {
    player.SetPlaceFilter([&dictionary](const quenvar::Bin& bin) {
        return dictionary.IsIncludedFor(bin.Id(), static_cast<int>(quenvar::OutputKind::kSwf)) != 0;
    });
    quenvar::MovieClipBin* root = quenvar::RootClip(dictionary);
    if (root == nullptr || player.SetRoot(root, nullptr, nullptr) == nullptr) return false;
    const std::uint32_t frames = player.FrameCount();
    return frames != 0 && player.GoToFrame(frames - 1) && player.BuildFrameItems();
}

// The shapes and texts of the movie's last frame that the SWF writer writes, in drawing order.
inline std::vector<Placed> PlacedItems(const quenvar::MovieDictionary& dictionary) {
    quenvar::FramePlayer player;
    std::vector<Placed> placed;
    if (!PlayLastFrame(dictionary, player)) return placed;
    for (const quenvar::FrameItem& item : player.Items()) {
        const quenvar::BinKind kind = item.character->Kind();
        if (kind != quenvar::BinKind::kText && kind != quenvar::BinKind::kShape) continue;
        const quenvar::Matrix& m = item.matrix;
        const double one = quenvar::kFixedOne;
        auto* visual = static_cast<quenvar::VisualBin*>(item.character);
        placed.push_back({visual, visual->GetBounds(), m.a / one, m.b / one, m.c / one, m.d / one,
                          static_cast<double>(m.tx), static_cast<double>(m.ty),
                          item.colorTransform});
    }
    return placed;
}

// Where the last frame shows the movie clip `clip` (its matrix composed with its ancestors'),
// given the bounds it stands for; nullopt when the frame does not show it.
inline std::optional<Placed> PlacedClip(const quenvar::MovieDictionary& dictionary,
                                        const quenvar::Bin* clip, const quenvar::Rect& bounds) {
    quenvar::FramePlayer player;
    if (clip == nullptr || !PlayLastFrame(dictionary, player)) return std::nullopt;
    std::optional<Placed> placed;
    player.WalkStates([&](const quenvar::InstanceState& state, std::uint32_t, std::int32_t) {
        if (placed || state.Character() != clip) return;
        placed = Placed{clip, bounds, 1, 0, 0, 1, 0, 0, {}};
        for (const quenvar::InstanceState* s = &state; s != nullptr; s = s->Parent()) {
            // The parent's matrix applies after the child's.
            const quenvar::Matrix& m = s->GetMatrix();
            const double one = quenvar::kFixedOne;
            const double a = m.a / one, b = m.b / one, c = m.c / one, d = m.d / one;
            Placed& p = *placed;
            p = {clip,
                 bounds,
                 a * p.a + c * p.b,
                 b * p.a + d * p.b,
                 a * p.c + c * p.d,
                 b * p.c + d * p.d,
                 a * p.tx + c * p.ty + m.tx,
                 b * p.tx + d * p.ty + m.ty,
                 {}};
        }
    });
    return placed;
}

}  // namespace plotvane
