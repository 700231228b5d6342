// Replays a root movie clip frame by frame and flattens each frame into FrameItems: the
// visible leaf characters in drawing order with their composed matrices and colour
// transforms. The text listing, the PDF writer and the renderers read those items.
//
// Use: SetRoot once, Rewind, then per frame Advance and BuildFrameItems. Going to frame n is
// Rewind and n + 1 Advances.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/color_transform.h"
#include "engine/core/matrix.h"
#include "engine/movie/display_list.h"
#include "engine/movie/instance_state.h"

namespace quenvar {

class Bin;
class MovieClipBin;

// One visible leaf character of a flattened frame.
struct FrameItem {
    // The placed character, never a movie clip or a button (those are walked into); owned by
    // the dictionary.
    Bin* character = nullptr;
    // The character's matrix composed with those of all its ancestors.
    Matrix matrix;
    // The character's colour transform, then those of its ancestors, innermost first.
    ColorTransform colorTransform;
    std::uint32_t ratio = 0;         // morph ratio, 0 to 65535
    std::uint32_t depth = 0;         // within its own display list
    std::uint32_t nestingLevel = 0;  // 0 for children of the root, +1 per clip or button
    // A mask's last clipped item (the items after the mask up to this index are clipped); -1
    // for a non-mask and for a mask whose range did not close.
    std::int32_t lastClippedItem = -1;
    // A mask's items from this one on: 1 for a leaf, one per leaf of a movie clip that masks
    // (FramePlayer::SetClipMasks).
    std::uint32_t maskItems = 1;
    // The state that places the character (what scripts kept with it), valid until the tree
    // changes.
    const InstanceState* state = nullptr;
};

class FramePlayer {
public:
    FramePlayer();
    FramePlayer(const FramePlayer&) = delete;
    FramePlayer& operator=(const FramePlayer&) = delete;
    ~FramePlayer();

    // A new root state for `clip` with copies of the matrix and colour transform when given;
    // replaces the old root. Null (the old root kept) when `clip` is null.
    SpriteInstanceState* SetRoot(MovieClipBin* clip, const Matrix* matrix,
                                 const ColorTransform* colorTransform);
    // Deletes the root state and the whole tree.
    void ClearRoot();
    // Back to before frame 0 (all children dropped); 1.
    int Rewind();
    // Plays the next frame of the whole tree; 1, or 0 when a button could not show its up
    // state or there is no root.
    int Advance();
    // Rewind, then n + 1 Advances: the tree shows frame n (a looping root wraps). The AND of
    // the advances.
    int GoToFrame(std::uint32_t frame);
    // Flattens the tree into the item array (replacing the last frame's items), every item
    // composed with the root's own matrix and colour transform; 1, 0 when there is no root.
    int BuildFrameItems();

    // The items of the last BuildFrameItems, valid until the next one (or SetRoot, ClearRoot).
    std::span<const FrameItem> Items() const { return items_; }

    SpriteInstanceState* Root() { return root_.get(); }
    const SpriteInstanceState* Root() const { return root_.get(); }
    // The root clip's frame count (complete frames and the open frame); 0 without a root.
    std::uint32_t FrameCount() const;
    // The root's frame number: -1 before the first Advance or without a root.
    std::int32_t CurrentFrame() const;

    // Characters for which `includes` answers false are not placed (a writer leaves out what
    // is meant for other output kinds). Takes effect from the next placement.
    void SetPlaceFilter(std::function<bool(const Bin&)> includes);
    // Whether movie clips placed with a clip depth mask too, with the union of their leaves as
    // players draw them; off, only leaf characters mask, as the writers want.
    void SetClipMasks(bool clipMasks) { clipMasks_ = clipMasks; }

    // Calls `visit` for every state of the tree in drawing order, parents before their
    // children, with the depth of the state's entry (0 for the root) and its clip depth.
    void WalkStates(const std::function<void(const InstanceState& state, std::uint32_t depth,
                                             std::int32_t clipDepth)>& visit) const;

private:
    // Appends the items of `state`'s children, composed with P and Q.
    void FlattenState(const InstanceState& state, const Matrix& parentMatrix,
                      const ColorTransform& parentTransform, std::uint32_t nestingLevel);

    PlayContext context_;
    std::unique_ptr<SpriteInstanceState> root_;
    std::vector<FrameItem> items_;
    bool clipMasks_ = false;
};

}  // namespace quenvar
