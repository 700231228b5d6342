// A depth-ordered list of instance states: the stage of the root clip, or the children of one
// nested clip or button. Timeline records (PLACE, REMOVE) are applied to it one by one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace quenvar {

class Bin;
class InstanceState;
struct ButtonPlaceRecord;
struct ControlRecord;

// Nested clips and buttons deeper than this are not placed: a movie can nest clips without end
// (an imported movie can place a clip inside itself through other clips).
inline constexpr std::uint32_t kMaxNestingLevel = 64;
// At most this many states live in one player's tree; further placements are left out, so a
// few records that nest clips inside clips cannot multiply into unbounded work.
inline constexpr std::uint32_t kMaxInstanceStates = 1u << 18;

// What the states of one player's tree share: the filter of the characters the player shows
// and the count of living states.
struct PlayContext {
    // Whether a placed character is shown; empty: all are.
    std::function<bool(const Bin&)> includes;
    std::uint32_t stateCount = 0;
    std::uint32_t stateLimit = kMaxInstanceStates;
};

struct DisplayListEntry {
    std::unique_ptr<InstanceState> state;
    std::int32_t clipDepth = -1;  // -1: not a mask
};

class DisplayList {
public:
    // Entries by depth; entries that share a depth keep the newest first.
    using EntryMap = std::multimap<std::uint32_t, DisplayListEntry>;

    // `owner` is the clip or button state whose children the list holds (null for a free
    // list); `context` may be null (no filter, no state limit).
    explicit DisplayList(InstanceState* owner = nullptr, PlayContext* context = nullptr);
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;
    ~DisplayList();

    // Deletes every entry and its state.
    void Clear();
    // Advances every state in depth order; the AND of the results (all are advanced).
    int AdvanceAll();

    // The first entry at `depth`; with `matchId`, the first there whose character has `id`.
    DisplayListEntry* FindEntry(std::uint32_t depth, bool matchId, std::int32_t id);
    // A new state for the character: a clip state for a movie clip, a button state for a
    // button, a plain state otherwise, hung under the list's owner. Null when the character is
    // left out: filtered, a clip or button already on the owner's ancestor chain or nested
    // deeper than kMaxNestingLevel, or the state limit reached.
    std::unique_ptr<InstanceState> CreateState(Bin* character);
    // Inserts in front of every entry at the same or a deeper depth; 1.
    int InsertEntry(std::unique_ptr<InstanceState> state, std::uint32_t depth,
                    std::int32_t clipDepth);
    // Removes the entry FindEntry finds; 1, or 0 when none.
    int RemoveEntry(std::uint32_t depth, bool matchId, std::int32_t id);

    // A PLACE record without the move flag; 1 also when the character is left out.
    int PlaceNew(const ControlRecord& record);
    // A PLACE record with the move flag; 0 when no entry is at its depth.
    int Modify(const ControlRecord& record);
    // One of a button's records; 1 also when the character is left out.
    int PlaceButtonRecord(const ButtonPlaceRecord& record);
    // PLACE and REMOVE change the list; every other record is ignored (1).
    int ApplyControlRecord(const ControlRecord& record);

    // The list's text at an indent level of two blanks per level.
    void Dump(std::FILE* file, int level) const;

    const EntryMap& Entries() const { return entries_; }
    EntryMap& Entries() { return entries_; }
    bool Empty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }
    InstanceState* Owner() const { return owner_; }
    PlayContext* Context() const { return context_; }

    // Deletes this list's entries and takes over those of `other` (a looping clip keeps its
    // new list); `other` ends empty. Both lists must have the same owner.
    void ReplaceEntries(DisplayList& other);

private:
    EntryMap entries_;
    InstanceState* owner_ = nullptr;
    PlayContext* context_ = nullptr;
};

}  // namespace quenvar
