/*
 * Keeps the running state of characters placed in a playing movie, as a tree in which sprites and
 * buttons own display lists of child states. A step applies the control records of a clip's frame
 * to its list and then advances the children, so playback passes down the tree. Frame records are
 * changes on top of earlier frames: going forward adds to the present list, while looping or going
 * back builds a new list from frame 0 and carries matching nested clips over. A frame number of -1
 * means that no frame has been shown yet, and Reset returns to that state.
 */
#include "engine/movie/instance_state.h"

#include "engine/core/geometry_text.h"
#include "engine/core/text_strings.h"
#include "engine/movie/button_bin.h"
#include "engine/movie/movie_clip_bin.h"

namespace quenvar {

InstanceState::~InstanceState() {
    // The count is given back here, so a context must outlive the states counted in it.
    if (countedIn_ != nullptr) --countedIn_->stateCount;
}

void InstanceState::SetName(const char* name) {
    name_.reset(name != nullptr ? StrDupA(name) : nullptr);
}

int InstanceState::Reset() {
    return 1;
}

int InstanceState::Advance() {
    return 1;
}

void InstanceState::SetParent(const InstanceState* parent) {
    parent_ = parent;
    // The level is worked out once, from the parent's level at this moment. Parents therefore need
    // their own level first, and a later change above does not reach this state.
    level_ = parent != nullptr ? parent->Level() + 1 : 0;
}

void InstanceState::CountIn(PlayContext* context) {
    // Leaving the old context before joining the new one keeps each state counted at most once;
    // passing the same context again changes nothing overall, and null only leaves.
    if (countedIn_ != nullptr) --countedIn_->stateCount;
    countedIn_ = context;
    if (context != nullptr) ++context->stateCount;
}

void InstanceState::DumpBase(std::FILE* file, int level) const {
    DumpPrintf(file, level, "[ Object State ]\n");
    const Bin* character = Character();
    DumpPrintf(file, level, "id=%i (%s), instance=\"%s\", ratio=%u",
               character != nullptr ? character->Id() : -1,
               character != nullptr ? BinKindName(character->Kind()) : BinKindName(0),
               Name() != nullptr ? Name() : "(NULL)", Ratio());
    DumpPrintf(file, 0, " mat=%s cx=%s\n", MatrixText(GetMatrix()).Get(),
               ColorTransformText(GetColorTransform()).Get());
}

void InstanceState::Dump(std::FILE* file, int level) const {
    DumpBase(file, level);
}

SpriteInstanceState::SpriteInstanceState(PlayContext* context) : children_(this, context) {}

SpriteInstanceState::~SpriteInstanceState() = default;

int SpriteInstanceState::Reset() {
    children_.Clear();
    // -1 makes the next Advance show frame 0, even for a clip that has one frame or was stopped.
    frameNumber_ = -1;
    playing_ = 1;
    frameEntered_ = false;
    return 1;
}

int SpriteInstanceState::ApplyFrame(const MovieClipBin& clip, std::uint32_t frame,
                                    DisplayList& list) {
    FrameRange range;
    if (!clip.GetFrameRange(frame, &range)) return 0;
    const auto records = clip.Records();
    int result = 1;
    // A record that cannot be applied (a move of an empty depth) is left out; the frame's
    // other records still apply, as players do.
    for (std::uint32_t i = range.first; i < range.first + range.count && i < records.size(); ++i) {
        // A range that reaches past the record table is cut off at its end, and a show-frame
        // record ends the frame early.
        const ControlRecord& record = records[i];
        if (record.type == ControlType::kShowFrame) break;
        // One failure makes the result 0 for good, but the loop goes on.
        if (list.ApplyControlRecord(record) == 0) result = 0;
    }
    return result;
}

// Moves nested movie clips from `old` to `fresh` when the same character stands at the same depth,
// so that they keep playing instead of restarting whenever the parent loops or jumps back. It must
// run before ReplaceEntries, while both lists still exist.
int SpriteInstanceState::CarryOverChildren(DisplayList& old, DisplayList& fresh) {
    for (auto& [depth, entry] : fresh.Entries()) {
        const Bin* character = entry.state->Character();
        if (character == nullptr || character->Kind() != BinKind::kMovieClip) continue;
        const std::int32_t id = character->Id();
        // One depth can hold several entries, so the whole range is searched for the id.
        auto [first, last] = old.Entries().equal_range(depth);
        for (auto it = first; it != last; ++it) {
            const InstanceState& previous = *it->second.state;
            if (previous.Character() == nullptr || previous.Character()->Id() != id) continue;
            // Only the first old entry with the id is looked at, as FindEntry finds it.
            const bool sameClip = entry.clipDepth == -1 || entry.clipDepth == it->second.clipDepth;
            // A new ratio of 0 accepts any old one; otherwise they must be equal, so 3 does not
            // match 5.
            const bool sameRatio =
                entry.state->Ratio() == 0 || entry.state->Ratio() == previous.Ratio();
            if (sameClip && sameRatio) {
                // The old state is taken out before its entry is erased and keeps its own frame
                // and children, while matrix and colour come from the new placement. The erase
                // invalidates `it`, so the loop has to end right after it.
                std::unique_ptr<InstanceState> kept = std::move(it->second.state);
                kept->SetMatrix(entry.state->GetMatrix());
                kept->SetColorTransform(entry.state->GetColorTransform());
                entry.state = std::move(kept);
                old.Entries().erase(it);
            }
            break;
        }
    }
    return 1;
}

int SpriteInstanceState::Advance() {
    const Bin* character = Character();
    // Without a movie clip there are no frame records to apply, so only the children move on.
    if (character == nullptr || character->Kind() != BinKind::kMovieClip) {
        return children_.AdvanceAll();
    }
    const auto& clip = static_cast<const MovieClipBin&>(*character);
    const std::uint32_t frames = clip.FrameCount();
    const bool first = frameNumber_ < 0;
    // A one-frame clip shows its frame once and then stays; a stopped clip stays too.
    if ((frames > 1 || first) && (playing_ != 0 || first)) {
        frameEntered_ = true;
        ++frameNumber_;
        // In a clip of 3 frames, number 2 becomes 3 here, which is past the end, and the other
        // branch starts again at frame 0.
        if (static_cast<std::uint32_t>(frameNumber_) < frames) {
            ApplyFrame(clip, static_cast<std::uint32_t>(frameNumber_), children_);
        } else {
            // Frame 0 is built in a separate list because its records expect empty depths; old
            // children that are not carried over disappear with the replacement.
            DisplayList fresh(this, children_.Context());
            ApplyFrame(clip, 0, fresh);
            CarryOverChildren(children_, fresh);
            children_.ReplaceEntries(fresh);
            frameNumber_ = 0;
        }
    }
    return children_.AdvanceAll();
}

int SpriteInstanceState::GoToFrame(std::uint32_t frame) {
    const Bin* character = Character();
    if (character == nullptr || character->Kind() != BinKind::kMovieClip) return 0;
    const auto& clip = static_cast<const MovieClipBin&>(*character);
    const std::uint32_t frames = clip.FrameCount();
    if (frames == 0) return 0;
    // A target past the end becomes the last frame: 25 in a clip of 10 frames goes to 9.
    const std::uint32_t target = frame < frames ? frame : frames - 1;
    // Already being there counts as success and leaves the children and frameEntered_ untouched.
    if (frameNumber_ >= 0 && static_cast<std::uint32_t>(frameNumber_) == target) return 1;
    if (frameNumber_ >= 0 && static_cast<std::uint32_t>(frameNumber_) < target) {
        // Every frame in between has to be applied, because each holds only its changes: from 2 to
        // 5 this runs 3, 4 and 5.
        for (auto n = static_cast<std::uint32_t>(frameNumber_) + 1; n <= target; ++n) {
            ApplyFrame(clip, n, children_);
        }
    } else {
        // Changes cannot be undone, so a backward jump, or a first one from -1, replays everything
        // from frame 0.
        DisplayList fresh(this, children_.Context());
        for (std::uint32_t n = 0; n <= target; ++n) ApplyFrame(clip, n, fresh);
        CarryOverChildren(children_, fresh);
        children_.ReplaceEntries(fresh);
    }
    frameNumber_ = static_cast<std::int32_t>(target);
    frameEntered_ = true;
    // Children placed by the jump show their first frame now, as those placed by Advance do.
    for (auto& [depth, entry] : children_.Entries()) {
        InstanceState& child = *entry.state;
        const auto* sprite = dynamic_cast<const SpriteInstanceState*>(&child);
        const auto* button = dynamic_cast<const ButtonInstanceState*>(&child);
        // Only children that have never shown a frame are advanced; those already playing would
        // otherwise skip ahead by one frame.
        if ((sprite != nullptr && sprite->FrameNumber() < 0) ||
            (button != nullptr && button->FrameNumber() < 0)) {
            child.Advance();
        }
    }
    return 1;
}

void SpriteInstanceState::Dump(std::FILE* file, int level) const {
    DumpBase(file, level);
    // Before the first frame, -1 is printed as 4294967295 because of the unsigned cast.
    DumpPrintf(file, level, "frameNum=%u %s\n", static_cast<std::uint32_t>(frameNumber_),
               playing_ != 0 ? "Playing" : "Stopped");
    children_.Dump(file, level + 2);
}

ButtonInstanceState::ButtonInstanceState(PlayContext* context) : children_(this, context) {}

ButtonInstanceState::~ButtonInstanceState() = default;

int ButtonInstanceState::Reset() {
    children_.Clear();
    frameNumber_ = -1;
    return 1;
}

int ButtonInstanceState::Advance() {
    int result = 1;
    const Bin* character = Character();
    // Records are placed only on the first Advance after construction or Reset; later calls just
    // advance the children.
    if (frameNumber_ < 0 && character != nullptr && character->Kind() == BinKind::kButton) {
        for (const ButtonPlaceRecord& record :
             static_cast<const ButtonBin&>(*character).PlaceRecords()) {
            // The list shows the button's up state, so records for other states alone are left
            // out.
            if ((record.stateFlags & kButtonStateUp) == 0) continue;
            // Unlike ApplyFrame, a failed record ends the placing. The frame number still becomes
            // 0 below, so the remaining records are not tried again until Reset.
            if (children_.PlaceButtonRecord(record) == 0) {
                result = 0;
                break;
            }
        }
    }
    frameNumber_ = 0;
    if (children_.AdvanceAll() == 0) result = 0;
    return result;
}

void ButtonInstanceState::Dump(std::FILE* file, int level) const {
    DumpBase(file, level);
    DumpPrintf(file, level, "frameNum=%u\n", static_cast<std::uint32_t>(frameNumber_));
    children_.Dump(file, level + 2);
}

}  // namespace quenvar
