/*
 * Owns the tree of states that a root movie clip builds as it plays, and turns the current frame
 * into a flat list of items. Advance and Rewind act on the root state and leave the items alone,
 * so BuildFrameItems must run after them. It walks the tree depth first, composing placements on
 * the way down and recording which items a mask clips. The items point into the tree, so replacing
 * or clearing the root also empties them.
 */
#include "engine/movie/frame_player.h"

#include <utility>

#include "engine/movie/movie_clip_bin.h"

namespace quenvar {
namespace {

constexpr std::size_t kInitialItemRoom = 128;

}  // namespace

FramePlayer::FramePlayer() {
    items_.reserve(kInitialItemRoom);
}

FramePlayer::~FramePlayer() {
    ClearRoot();
}

SpriteInstanceState* FramePlayer::SetRoot(MovieClipBin* clip, const Matrix* matrix,
                                          const ColorTransform* colorTransform) {
    if (clip == nullptr) return nullptr;
    // The state gets the address of context_, the same object that SetPlaceFilter writes to;
    // context_ is declared before root_ and so outlives it.
    auto root = std::make_unique<SpriteInstanceState>(&context_);
    root->SetCharacter(clip);
    if (matrix != nullptr) root->SetMatrix(*matrix);
    if (colorTransform != nullptr) root->SetColorTransform(*colorTransform);
    root_ = std::move(root);
    items_.clear();
    return root_.get();
}

void FramePlayer::ClearRoot() {
    items_.clear();
    root_.reset();
}

int FramePlayer::Rewind() {
    if (root_ != nullptr && root_->FrameNumber() >= 0) root_->Reset();
    return 1;
}

int FramePlayer::Advance() {
    return root_ != nullptr ? root_->Advance() : 0;
}

int FramePlayer::GoToFrame(std::uint32_t frame) {
    Rewind();
    int result = 1;
    // The 64-bit counter lets the loop end even for the largest 32-bit frame number. A failed
    // advance does not stop it, so the later frames still play.
    for (std::uint64_t i = 0; i <= frame; ++i) {
        if (Advance() == 0) result = 0;
    }
    return result;
}

int FramePlayer::BuildFrameItems() {
    items_.clear();
    if (root_ == nullptr) return 0;
    // The matrix and colour transform given to SetRoot place the whole movie.
    FlattenState(*root_, root_->GetMatrix(), root_->GetColorTransform(), 0);
    return 1;
}

void FramePlayer::FlattenState(const InstanceState& state, const Matrix& parentMatrix,
                               const ColorTransform& parentTransform, std::uint32_t nestingLevel) {
    const DisplayList* children = state.Children();
    if (children == nullptr) return;
    // The one mask whose range is still open: its clip depth and its item.
    std::int32_t pendingClipDepth = -1;
    // An index rather than a pointer, because later push_back calls may reallocate items_.
    std::size_t maskItem = 0;
    for (const auto& [depth, entry] : children->Entries()) {
        const InstanceState& child = *entry.state;
        Matrix matrix;
        // The operand orders differ: this Concat takes the child first, the colour one takes the
        // parent first.
        Matrix::Concat(child.GetMatrix(), parentMatrix, matrix);
        // The child's own terms apply first, then its ancestors'.
        ColorTransform transform;
        ColorTransform::Concat(parentTransform, child.GetColorTransform(), transform);
        if (!child.Visible()) {
            // Left out with its subtree; a mask range closing at its depth still closes.
        } else if (!child.IsContainer()) {
            items_.push_back(FrameItem{child.Character(), matrix, transform, child.Ratio(), depth,
                                       nestingLevel, -1, 1, &child});
            if (entry.clipDepth >= 0) {
                pendingClipDepth = entry.clipDepth;
                maskItem = items_.size() - 1;
            }
        } else {
            const std::size_t first = items_.size();
            FlattenState(child, matrix, transform, nestingLevel + 1);
            // A clip that yielded no items opens no range. Its first leaf stands for the whole
            // mask: with `first` at 4 and seven items afterwards, maskItems is 3.
            if (clipMasks_ && entry.clipDepth >= 0 && items_.size() > first) {
                pendingClipDepth = entry.clipDepth;
                maskItem = first;
                items_[first].maskItems = static_cast<std::uint32_t>(items_.size() - first);
            }
        }
        // Checked after the child's items are added, so the entry at the clip depth is itself
        // clipped. If item 0 is a mask with clip depth 3 and visible leaves follow at depths 2 and
        // 3, its lastClippedItem becomes 2.
        if (pendingClipDepth >= 0 && static_cast<std::uint32_t>(pendingClipDepth) == depth) {
            items_[maskItem].lastClippedItem = static_cast<std::int32_t>(items_.size() - 1);
            pendingClipDepth = -1;
        }
    }
}

std::uint32_t FramePlayer::FrameCount() const {
    if (root_ == nullptr) return 0;
    // The unchecked cast relies on SetRoot having given the root a MovieClipBin as its character.
    return static_cast<const MovieClipBin*>(root_->Character())->FrameCount();
}

std::int32_t FramePlayer::CurrentFrame() const {
    return root_ != nullptr ? root_->FrameNumber() : -1;
}

void FramePlayer::SetPlaceFilter(std::function<bool(const Bin&)> includes) {
    context_.includes = std::move(includes);
}

namespace {

using StateVisitor = std::function<void(const InstanceState&, std::uint32_t, std::int32_t)>;

void WalkChildren(const InstanceState& state, const StateVisitor& visit) {
    const DisplayList* children = state.Children();
    if (children == nullptr) return;
    for (const auto& [depth, entry] : children->Entries()) {
        // Unlike FlattenState, this reports hidden states and containers too.
        visit(*entry.state, depth, entry.clipDepth);
        WalkChildren(*entry.state, visit);
    }
}

}  // namespace

void FramePlayer::WalkStates(const StateVisitor& visit) const {
    if (root_ == nullptr) return;
    visit(*root_, 0, -1);
    WalkChildren(*root_, visit);
}

}  // namespace quenvar
