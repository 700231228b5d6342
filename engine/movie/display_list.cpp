/*
 * Keeps the instances shown inside one clip or button, sorted by depth, and changes them as
 * timeline records arrive. ApplyControlRecord sends a record to placing, modifying or removing,
 * while button records come in through PlaceButtonRecord. Every new instance passes through
 * CreateState, which may refuse it; a refused placement still counts as success. Results of 0 from
 * a record mean that no entry was found to modify or remove.
 */
#include "engine/movie/display_list.h"

#include <iterator>

#include "engine/movie/button_bin.h"
#include "engine/movie/control_record.h"
#include "engine/movie/instance_state.h"

namespace quenvar {
namespace {

// An instance without a character matches no id.
bool HasId(const InstanceState& state, std::int32_t id) {
    return state.Character() != nullptr && state.Character()->Id() == id;
}

}  // namespace

// Both pointers may be null. Without an owner, clips and buttons start at level 0; without a
// context there is no filter and no limit on the number of states.
DisplayList::DisplayList(InstanceState* owner, PlayContext* context)
    : owner_(owner), context_(context) {}

DisplayList::~DisplayList() = default;

void DisplayList::Clear() {
    entries_.clear();
}

int DisplayList::AdvanceAll() {
    int result = 1;
    for (auto& [depth, entry] : entries_) {
        // The loop goes on after a 0, so every instance advances even when one reports it. An
        // empty list gives 1.
        if (entry.state->Advance() == 0) result = 0;
    }
    return result;
}

// Among entries sharing a depth the newest comes first, because InsertEntry puts it in front.
// Without `matchId` the newest is therefore returned and `id` is ignored.
DisplayListEntry* DisplayList::FindEntry(std::uint32_t depth, bool matchId, std::int32_t id) {
    const auto [first, last] = entries_.equal_range(depth);
    for (auto it = first; it != last; ++it) {
        if (!matchId || HasId(*it->second.state, id)) return &it->second;
    }
    return nullptr;
}

// Null means the character is not to be shown: it is missing, filtered out, over the state limit,
// nested too deeply or already among its own ancestors.
std::unique_ptr<InstanceState> DisplayList::CreateState(Bin* character) {
    if (character == nullptr) return nullptr;
    if (context_ != nullptr) {
        if (context_->includes && !context_->includes(*character)) return nullptr;
        if (context_->stateCount >= context_->stateLimit) return nullptr;
    }
    const BinKind kind = character->Kind();
    const bool container = kind == BinKind::kMovieClip || kind == BinKind::kButton;
    // Only clips and buttons can hold further instances, so the depth and cycle checks skip other
    // kinds. An owner at the deepest level can still show those.
    if (container) {
        const std::uint32_t level = owner_ != nullptr ? owner_->Level() + 1 : 0;
        if (level > kMaxNestingLevel) return nullptr;
        // A clip that shows itself, directly or through other clips, would nest without end.
        for (const InstanceState* above = owner_; above != nullptr; above = above->Parent()) {
            if (above->Character() == character) return nullptr;
        }
    }
    std::unique_ptr<InstanceState> state;
    if (kind == BinKind::kMovieClip) {
        state = std::make_unique<SpriteInstanceState>(context_);
    } else if (kind == BinKind::kButton) {
        state = std::make_unique<ButtonInstanceState>(context_);
    } else {
        state = std::make_unique<InstanceState>();
    }
    // Reached only after all checks have passed, so a refused character is never counted in the
    // context.
    state->SetCharacter(character);
    state->SetParent(owner_);
    state->CountIn(context_);
    return state;
}

int DisplayList::InsertEntry(std::unique_ptr<InstanceState> state, std::uint32_t depth,
                             std::int32_t clipDepth) {
    // The hint puts the newcomer in front of the entries already at its depth.
    entries_.emplace_hint(entries_.lower_bound(depth), depth,
                          DisplayListEntry{std::move(state), clipDepth});
    return 1;
}

// Removes at most one entry, the newest that matches, and leaves the loop at once because erasing
// invalidates the iterator.
int DisplayList::RemoveEntry(std::uint32_t depth, bool matchId, std::int32_t id) {
    const auto [first, last] = entries_.equal_range(depth);
    for (auto it = first; it != last; ++it) {
        if (!matchId || HasId(*it->second.state, id)) {
            entries_.erase(it);
            return 1;
        }
    }
    return 0;
}

int DisplayList::PlaceNew(const ControlRecord& record) {
    if (record.character == nullptr) return 1;
    std::unique_ptr<InstanceState> state = CreateState(record.character);
    if (state == nullptr) return 1;  // left out on purpose
    const std::uint32_t flags = record.placeFlags;
    // The name and the clip actions stay owned by the record; the state is handed plain pointers.
    if ((flags & kPlaceHasName) != 0) state->SetName(record.instanceName.get());
    if ((flags & kPlaceHasMatrix) != 0) state->SetMatrix(record.matrix);
    if ((flags & kPlaceHasColorTransform) != 0) state->SetColorTransform(record.colorTransform);
    if ((flags & kPlaceHasRatio) != 0) state->SetRatio(record.ratio);
    if ((flags & kPlaceHasClipActions) != 0) state->SetClipActions(record.clipActions.get());
    // The mask keeps the value between 0 and 65535, so it can never be mistaken for -1, which
    // means no clip depth. For example, 0x10005 becomes 5.
    const std::int32_t clipDepth = (flags & kPlaceHasClipDepth) != 0
                                       ? static_cast<std::int32_t>(record.clipDepth & 0xFFFF)
                                       : -1;
    return InsertEntry(std::move(state), record.depth, clipDepth);
}

int DisplayList::Modify(const ControlRecord& record) {
    const std::uint32_t flags = record.placeFlags;
    const bool hasId = (flags & kPlaceHasCharacter) != 0;
    const auto id = static_cast<std::int32_t>(record.characterId);
    // A character meant for another output kind is left out with its whole record.
    if (hasId && record.character != nullptr && context_ != nullptr && context_->includes &&
        !context_->includes(*record.character)) {
        return 1;
    }
    // An entry that already shows the character is preferred. Otherwise the newest one at the
    // depth is taken and its character swapped: with id 7 at depth 5, a record for id 9 finds the
    // entry of 7 on the second try.
    DisplayListEntry* entry = FindEntry(record.depth, hasId, id);
    if (entry == nullptr && hasId) entry = FindEntry(record.depth, false, 0);
    if (entry == nullptr) return 0;

    if (hasId && !HasId(*entry->state, id)) {
        if (record.character == nullptr) return 1;
        // If the new character is refused, the old state stays and takes the fields below.
        if (std::unique_ptr<InstanceState> fresh = CreateState(record.character)) {
            // The swapped character stays where the old one was, with its tint.
            fresh->SetMatrix(entry->state->GetMatrix());
            fresh->SetColorTransform(entry->state->GetColorTransform());
            // The old state dies here, so its matrix and tint must be read before. Its name and
            // ratio are not carried over, but the clip depth survives, as it belongs to the entry.
            entry->state = std::move(fresh);
        }
    }
    // Bound after the swap, so the record's own fields go to the new state and override the matrix
    // and tint it inherited.
    InstanceState& state = *entry->state;
    if ((flags & kPlaceHasName) != 0) state.SetName(record.instanceName.get());
    if ((flags & kPlaceHasMatrix) != 0) state.SetMatrix(record.matrix);
    if ((flags & kPlaceHasColorTransform) != 0) state.SetColorTransform(record.colorTransform);
    if ((flags & kPlaceHasRatio) != 0) state.SetRatio(record.ratio);
    if ((flags & kPlaceHasClipDepth) != 0) {
        entry->clipDepth = static_cast<std::int32_t>(record.clipDepth & 0xFFFF);
    }
    return 1;
}

// The record's state flags are not looked at here, so choosing the records of the wanted button
// state is up to the caller.
int DisplayList::PlaceButtonRecord(const ButtonPlaceRecord& record) {
    if (record.character == nullptr) return 1;
    std::unique_ptr<InstanceState> state = CreateState(record.character);
    if (state == nullptr) return 1;  // left out on purpose
    state->SetMatrix(record.matrix);
    state->SetColorTransform(record.colorTransform);
    return InsertEntry(std::move(state), record.depth, -1);
}

int DisplayList::ApplyControlRecord(const ControlRecord& record) {
    switch (record.type) {
        case ControlType::kPlace:
            return (record.placeFlags & kPlaceMove) != 0 ? Modify(record) : PlaceNew(record);
        case ControlType::kRemove:
            return RemoveEntry(record.depth, record.hasId != 0,
                               static_cast<std::int32_t>(record.characterId));
        // The other record types do not change what is on the list, so they succeed without
        // effect.
        default:
            return 1;
    }
}

void DisplayList::Dump(std::FILE* file, int level) const {
    DumpPrintf(file, level, "= Display List =========\n");
    for (const auto& [depth, entry] : entries_) {
        DumpPrintf(file, level, "-> depth=%u", depth);
        // A clip depth of 0 is a real value and is printed; only a negative one is left out.
        if (entry.clipDepth >= 0) {
            DumpPrintf(file, 0, " clipDepth=%u", static_cast<std::uint32_t>(entry.clipDepth));
        }
        DumpPrintf(file, 0, ":\n");
        entry.state->Dump(file, level + 2);
    }
}

// Clearing first means `other` ends up empty after the swap. It must be a different list, or its
// entries would be lost. The states are moved as they are and keep the parent set when they were
// created.
void DisplayList::ReplaceEntries(DisplayList& other) {
    entries_.clear();
    entries_.swap(other.entries_);
}

}  // namespace quenvar
