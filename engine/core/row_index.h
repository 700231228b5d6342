// A hash index of row numbers for tables that keep their rows themselves: open addressing with
// linear probing over slots of (hash, row). The caller hashes its keys and says, through a
// predicate on row numbers, which stored row matches a key, so the index stores no keys and
// allocates nothing per row. An erased row leaves a mark that lookups pass over and inserts take
// again; the marks go when the slots are rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenvar {

class RowIndex {
public:
    static constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;
    // Rows run below this (it marks an erased slot).
    static constexpr std::uint32_t kErasedRow = 0xFFFFFFFEu;

    // The first row on the hash's probe run for which `matches(row)` holds, or kNoRow. Until
    // a row is erased, that is the first such row added.
    template <typename Matches>
    std::uint32_t Find(std::uint64_t hash, Matches&& matches) const {
        if (slots_.empty()) return kNoRow;
        const std::uint32_t stored = Fold(hash);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = stored & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.row == kNoRow) return kNoRow;
            if (slot.hash == stored && slot.row != kErasedRow && matches(slot.row)) {
                return slot.row;
            }
        }
    }

    // Makes room for one more row, so that the next Insert cannot fail (std::bad_alloc when
    // the index cannot grow; it is then unchanged).
    void ReserveOne() {
        // At most three quarters of the slots taken (rows and marks) keeps probe runs short and
        // some slots always empty, so that every probe ends.
        if ((used_ + 1) * 4 > slots_.size() * 3) Rebuild();
    }
    // Adds the row under `hash` without looking for an equal key (std::bad_alloc as ReserveOne).
    void Insert(std::uint64_t hash, std::uint32_t row) {
        ReserveOne();
        const std::uint32_t stored = Fold(hash);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = stored & mask;
        while (slots_[i].row < kErasedRow) i = (i + 1) & mask;
        if (slots_[i].row == kNoRow) ++used_;
        slots_[i] = {stored, row};
        ++live_;
    }
    // Takes out the row added under `hash`; false when it is not there.
    bool Erase(std::uint64_t hash, std::uint32_t row) {
        if (slots_.empty()) return false;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Fold(hash) & mask; slots_[i].row != kNoRow; i = (i + 1) & mask) {
            if (slots_[i].row == row) {
                slots_[i].row = kErasedRow;
                --live_;
                return true;
            }
        }
        return false;
    }

    // Slots held, for rows, marks and the empty ones that keep probes short.
    std::size_t SlotCount() const { return slots_.size(); }

    void Clear() {
        slots_.clear();
        slots_.shrink_to_fit();
        used_ = 0;
        live_ = 0;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t row = kNoRow;
    };

    // The stored hash picks the slot and, compared first, skips most mismatches without
    // reading the row.
    static std::uint32_t Fold(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }

    // Moves the rows into fresh slots without marks, never fewer than now (std::bad_alloc as
    // ReserveOne). Kept out of line: it runs seldom.
    void Rebuild();

    std::vector<Slot> slots_;  // size 0 or a power of two
    std::size_t used_ = 0;     // slots holding a row or a mark
    std::size_t live_ = 0;     // slots holding a row
};

}  // namespace quenvar
