#include "engine/core/fixed_string_table.h"

#include <algorithm>

namespace quenvar {

FixedStringTable::FixedStringTable(HashKeyMode mode, std::uint32_t capacity)
    : rows_(capacity),
      index_(static_cast<std::int32_t>(std::min<std::uint32_t>(capacity, 0x7fffffff)), mode,
             false) {}

std::int32_t FixedStringTable::Add(HashKey key, const FixedStringRow& row) {
    // A row keeps its terminator even when the caller filled every unit.
    FixedStringRow stored = row;
    stored.back() = 0;
    const std::int32_t rowNumber = rows_.Append(stored);
    if (rowNumber < 0) return -1;
    if (index_.Insert(key, static_cast<std::uintptr_t>(rowNumber)) == 0) {
        rows_.Pop();
        return -1;
    }
    return rowNumber;
}

}  // namespace quenvar
