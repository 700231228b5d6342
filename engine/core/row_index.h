// A hash index of row numbers for tables that keep their rows themselves: open addressing with
// linear probing over slots of (hash, row), grown at three quarters full. The caller hashes
// its keys and says, through a predicate on row numbers, which stored row matches a key, so the
// index stores no keys and allocates nothing per row. Rows are never removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenvar {

class RowIndex {
public:
    static constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;

    // The first row added under `hash` for which `matches(row)` holds, or kNoRow.
    template <typename Matches>
    std::uint32_t Find(std::uint64_t hash, Matches&& matches) const {
        if (slots_.empty()) return kNoRow;
        const std::uint32_t stored = Fold(hash);
        for (std::size_t i = stored & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.row == kNoRow) return kNoRow;
            if (slot.hash == stored && matches(slot.row)) return slot.row;
        }
    }

    // Makes room for one more row, so that the next Insert cannot fail (std::bad_alloc when
    // the index cannot grow; it is then unchanged).
    void ReserveOne() {
        if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
    }
    // Adds the row under `hash` without looking for an equal key (std::bad_alloc as ReserveOne).
    void Insert(std::uint64_t hash, std::uint32_t row) {
        ReserveOne();
        Place({Fold(hash), row});
        ++used_;
    }

    void Clear() {
        slots_.clear();
        slots_.shrink_to_fit();
        used_ = 0;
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

    void Place(const Slot& slot) {
        std::size_t i = slot.hash & (slots_.size() - 1);
        while (slots_[i].row != kNoRow) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = slot;
    }

    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.row != kNoRow) Place(slot);
        }
    }

    std::vector<Slot> slots_;  // size 0 or a power of two
    std::size_t used_ = 0;
};

}  // namespace quenvar
