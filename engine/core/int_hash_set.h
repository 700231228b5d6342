// A set of 32-bit integers for sets that may grow large: open addressing with linear probing
// over one flat array, so members cost no heap block each. A removed member leaves a marker
// that later inserts reuse; markers are dropped when the table is rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenvar {

class IntHashSet {
public:
    // true when the value was added, false when already present (std::bad_alloc when the table
    // cannot grow; the set is then unchanged).
    bool Insert(std::int32_t value);
    // true when the value was present.
    bool Erase(std::int32_t value);
    bool Contains(std::int32_t value) const;
    // Empties the set and keeps its table.
    void Clear();
    std::size_t Size() const { return used_; }

private:
    // Slot values outside the int32 range mark free and removed slots.
    static constexpr std::int64_t kFree = INT64_MIN;
    static constexpr std::int64_t kRemoved = INT64_MIN + 1;

    // The slot holding `value`, or slots_.size() when absent.
    std::size_t Find(std::int32_t value) const;
    std::size_t Home(std::int32_t value) const;
    void Rebuild(std::size_t capacity);

    std::vector<std::int64_t> slots_;  // a power of two in size, or empty
    std::size_t used_ = 0;             // members
    std::size_t removed_ = 0;          // removed markers
};

}  // namespace quenvar
