// The frame player's record of one placed character: where it is, how it is tinted, its
// instance name and morph ratio. A movie clip's state also plays the clip's own timeline in a
// child display list (looping at its end); a button's state shows its up state in one. The
// states form the tree that FramePlayer flattens into FrameItems.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "engine/core/bin.h"
#include "engine/core/color_transform.h"
#include "engine/core/matrix.h"
#include "engine/movie/display_list.h"

namespace quenvar {

class ButtonBin;
class MovieClipBin;
struct ClipActions;

// What a script runner keeps with a state (its variables, which events ran); deleted with it.
class StateScope {
public:
    virtual ~StateScope() = default;
};

class InstanceState {
public:
    InstanceState() = default;
    InstanceState(const InstanceState&) = delete;
    InstanceState& operator=(const InstanceState&) = delete;
    virtual ~InstanceState();

    // Replaces the name by a copy of `name`; null (or a copy that cannot be made) leaves none.
    void SetName(const char* name);
    // The instance name, or null.
    const char* Name() const { return name_.get(); }

    // Returns the state to before its first frame; leaves do not change and return 1.
    virtual int Reset();
    // Plays the next frame; leaves do not change and return 1.
    virtual int Advance();
    // The state's text at an indent level of two blanks per level.
    virtual void Dump(std::FILE* file, int level) const;

    // The child list of a clip or button state; null for a leaf.
    virtual DisplayList* Children() { return nullptr; }
    virtual const DisplayList* Children() const { return nullptr; }
    // Clip and button states hold children; every other state is a leaf.
    bool IsContainer() const { return Children() != nullptr; }

    const Matrix& GetMatrix() const { return matrix_; }
    void SetMatrix(const Matrix& matrix) { matrix_ = matrix; }
    const ColorTransform& GetColorTransform() const { return colorTransform_; }
    void SetColorTransform(const ColorTransform& transform) { colorTransform_ = transform; }
    std::uint32_t Ratio() const { return ratio_; }
    void SetRatio(std::uint32_t ratio) { ratio_ = ratio; }
    // The placed character, owned by the dictionary.
    Bin* Character() const { return character_; }
    void SetCharacter(Bin* character) { character_ = character; }

    // The clip or button state whose child list holds this state; null for a root.
    const InstanceState* Parent() const { return parent_; }
    // How many clip or button states lie above this one (0 for a root).
    std::uint32_t Level() const { return level_; }
    // Hangs the state under `parent` (null: a root).
    void SetParent(const InstanceState* parent);
    // Counts the state among the living states of `context` until it is deleted.
    void CountIn(PlayContext* context);

    // The event scripts of the PLACE record that made the state (owned by its clip), or null.
    const ClipActions* GetClipActions() const { return clipActions_; }
    void SetClipActions(const ClipActions* actions) { clipActions_ = actions; }
    // An invisible state is left out of the flattened frame with its whole subtree.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    // The script runner's data for this state; null until the runner attaches it.
    StateScope* Scope() const { return scope_.get(); }
    void SetScope(std::unique_ptr<StateScope> scope) { scope_ = std::move(scope); }

protected:
    // The base part of Dump, shared by the clip and button states.
    void DumpBase(std::FILE* file, int level) const;

private:
    Matrix matrix_;
    ColorTransform colorTransform_;
    OwnedTextA name_;
    std::uint32_t ratio_ = 0;
    Bin* character_ = nullptr;
    const InstanceState* parent_ = nullptr;
    std::uint32_t level_ = 0;
    PlayContext* countedIn_ = nullptr;
    const ClipActions* clipActions_ = nullptr;
    bool visible_ = true;
    std::unique_ptr<StateScope> scope_;
};

// The state of a movie clip: plays the clip's timeline into its children.
class SpriteInstanceState : public InstanceState {
public:
    // `context` (may be null) is shared with the child lists of the whole tree.
    explicit SpriteInstanceState(PlayContext* context);
    ~SpriteInstanceState() override;

    // No children, frame -1, playing; 1.
    int Reset() override;
    // Moves the clip on by one frame (looping at its end), then advances every child; the AND
    // of the children's results.
    int Advance() override;
    void Dump(std::FILE* file, int level) const override;

    DisplayList* Children() override { return &children_; }
    const DisplayList* Children() const override { return &children_; }

    // -1 before the first frame is shown.
    std::int32_t FrameNumber() const { return frameNumber_; }
    bool IsPlaying() const { return playing_ != 0; }
    // A stopped clip keeps showing its frame while its children play on.
    void SetPlaying(bool playing) { playing_ = playing ? 1 : 0; }
    // Shows frame `frame` (the last one when beyond it) at once, forward by applying the
    // frames between, backward by rebuilding from frame 0 (clips that stay keep playing); new
    // children show their first frame. Nothing happens at the frame already shown. 1, or 0
    // when the clip has no frames.
    int GoToFrame(std::uint32_t frame);
    // Whether a frame was entered (by Advance or GoToFrame) since the last call; clears it.
    bool TakeFrameEntered() { return std::exchange(frameEntered_, false); }

    // Applies the records of frame n of `clip` to `list`, stopping at the frame's SHOW_FRAME;
    // 1, or 0 when the frame does not exist or a record fails (the records before it stay).
    static int ApplyFrame(const MovieClipBin& clip, std::uint32_t frame, DisplayList& list);
    // On a loop: a clip newly placed in `fresh` at the depth and with the id of one in `old`
    // takes over the old state, so it plays on instead of restarting. 1.
    static int CarryOverChildren(DisplayList& old, DisplayList& fresh);

private:
    std::int32_t frameNumber_ = -1;
    std::uint32_t playing_ = 1;
    bool frameEntered_ = false;
    DisplayList children_;
};

// The state of a button: shows the up state's records; the player models no pointer events.
class ButtonInstanceState : public InstanceState {
public:
    explicit ButtonInstanceState(PlayContext* context);
    ~ButtonInstanceState() override;

    // No children, frame -1; 1.
    int Reset() override;
    // The first time places the up records; every time advances the children.
    int Advance() override;
    void Dump(std::FILE* file, int level) const override;

    DisplayList* Children() override { return &children_; }
    const DisplayList* Children() const override { return &children_; }

    std::int32_t FrameNumber() const { return frameNumber_; }

private:
    std::int32_t frameNumber_ = -1;
    DisplayList children_;
};

}  // namespace quenvar
