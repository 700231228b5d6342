/*
 * Looks up, adds and removes integers by walking a circular table from each value's home slot.
 * Find serves both Contains and Erase, while Insert makes a second walk for a place once the value
 * is known to be absent. A walk for a value ends only at that value or at a free slot, so Erase
 * leaves a marker to keep values placed further along reachable. Insert keeps some slots free by
 * rebuilding in time, and without them these loops would not end.
 */
#include "engine/core/int_hash_set.h"

#include <algorithm>
#include <utility>

namespace quenvar {
namespace {

// Must be a power of two, because size - 1 serves as the bit mask for slot numbers.
constexpr std::size_t kFirstCapacity = 16;

}  // namespace

std::size_t IntHashSet::Home(std::int32_t value) const {
    // Fibonacci hashing spreads runs of neighbouring values, such as depths, over the table.
    const std::uint64_t mixed =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)) * 0x9E3779B97F4A7C15ull;
    // Takes the upper half of the product, then masks it to the table size. The table must not be
    // empty here, as size() - 1 would wrap.
    return static_cast<std::size_t>(mixed >> 32) & (slots_.size() - 1);
}

std::size_t IntHashSet::Find(std::int32_t value) const {
    // With no table 0 equals slots_.size(), so callers read it as absent.
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(value);; i = (i + 1) & mask) {
        if (slots_[i] == value) return i;
        if (slots_[i] == kFree) return slots_.size();
    }
}

bool IntHashSet::Contains(std::int32_t value) const {
    return Find(value) < slots_.size();
}

bool IntHashSet::Insert(std::int32_t value) {
    if (Contains(value)) return false;
    // At most three quarters of the slots hold members or markers, so every probe meets a free
    // slot.
    if ((used_ + removed_ + 1) * 4 > slots_.size() * 3) {
        // Doubles only for members, not markers. With 16 slots, 12 members grow the table to 32 on
        // the next insert, while 4 members and 8 markers rebuild at 16 and just shed the markers.
        std::size_t capacity = std::max(slots_.size(), kFirstCapacity);
        while ((used_ + 1) * 2 > capacity) capacity *= 2;
        Rebuild(capacity);
    }
    // Read after the possible rebuild, which may have changed the size.
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(value);
    while (slots_[i] != kFree && slots_[i] != kRemoved) i = (i + 1) & mask;
    if (slots_[i] == kRemoved) --removed_;
    slots_[i] = value;
    ++used_;
    return true;
}

bool IntHashSet::Erase(std::int32_t value) {
    const std::size_t i = Find(value);
    if (i >= slots_.size()) return false;
    slots_[i] = kRemoved;
    --used_;
    ++removed_;
    return true;
}

void IntHashSet::Clear() {
    std::fill(slots_.begin(), slots_.end(), kFree);
    used_ = 0;
    removed_ = 0;
}

void IntHashSet::Rebuild(std::size_t capacity) {
    // Allocated before anything changes, so a failed allocation leaves the set as it was. After
    // the swap this vector holds the old slots.
    std::vector<std::int64_t> old(capacity, kFree);
    std::swap(old, slots_);
    const std::size_t mask = capacity - 1;
    for (const std::int64_t value : old) {
        if (value == kFree || value == kRemoved) continue;
        std::size_t i = Home(static_cast<std::int32_t>(value));
        while (slots_[i] != kFree) i = (i + 1) & mask;
        slots_[i] = value;
    }
    // Markers were not carried over. used_ stays, since the members are the same.
    removed_ = 0;
}

}  // namespace quenvar
